// A receipt template from the shop's PrintFormat folder, printed for a small sale.
#include "core/rawreceipt.h"
#include "tests/fuzz/fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once per process and shared by every input; only the template varies between runs.
    static const ReceiptDocument document = [] {
        ReceiptDocument d;
        d.header = {{"ID", "XS01"}, {"KHBM", "001"}, {"KHMC", "张三"}, {"ZJE", 13.0}, {"SS", 20.0}, {"QK", 0.0}, {"JF", 13.0}};
        d.lines = {{{"SPBM", "6901"}, {"SPMC", "可口可乐"}, {"SL", 2.0}, {"DJ", 3.5}, {"JE", 7.0}, {"BZ", "[x]"}},
                   {{"SPBM", "02"}, {"SPMC", "Milk"}, {"SL", 0.5}, {"DJ", 12.0}, {"JE", 6.0}}};
        d.userCode = QStringLiteral("853");
        return d;
    }();
    const ReceiptTemplate layout = ReceiptTemplate::load(fuzzFile(".piv", data, size));
    QByteArray bytes;
    QString error;
    // A successful render may exceed RawReceipt::MaxReceiptBytes by at most 4 bytes; anything
    // longer aborts.
    if (RawReceipt::render(layout, document, &bytes, &error) && bytes.size() > RawReceipt::MaxReceiptBytes + 4)
        std::abort();
    // The template's text as one line too.
    QString out;
    // The first 4096 input bytes at most are decoded as UTF-8 and converted with the first sale
    // line; the result is ignored, so only a crash counts.
    RawReceipt::convertLine(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(std::min<size_t>(size, 4096))),
                            document, document.lines.first(), &out, &error);
    return 0;
}
