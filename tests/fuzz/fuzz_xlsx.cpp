// A workbook to import. An input beginning "PK" is the file itself; any other is the XML of the
// sheet and, after a line "--", of its shared strings, put in a workbook here, so the fuzzer
// works on what the XML readers see rather than on deflate.
#include "core/sheetreader.h"
#include "tests/fuzz/fuzzsupport.h"

#include <zip.h>

#include <cstdlib>

namespace {

bool writeBook(const QString &path, const QByteArray &sheet, const QByteArray &shared)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const QList<QPair<const char *, QByteArray>> entries{
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", shared},
    };
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        ok = ok && zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0) == ZIP_OK
             && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString path;
    if (input.startsWith("PK")) {
        path = fuzzFile(".xlsx", data, size);
    } else {
        path = fuzzFile(".xlsx", nullptr, 0);
        const qsizetype cut = input.indexOf("\n--\n");
        if (!writeBook(path, cut < 0 ? input : input.left(cut), cut < 0 ? QByteArray() : input.mid(cut + 4)))
            return 0;
    }
    QString error;
    SheetReader::readXlsx(path, QStringLiteral("sheet1"), checkSheetRow, &error);
    return 0;
}
