/*
 * Tests the report engine end to end. A JSON slip template and ReportData go through
 * ReportEngine::render into a RenderedReport, which is then written to PDF and read back through
 * PdfTools, painted onto a QImage, or shown through ReportOutput::preview. Each preview call here
 * is preceded by PreviewTesting::answerNextPreview, which supplies the print target and may run
 * code on the preview widget. Other tests call formatValue and ExpressionContext::expand directly,
 * check template JSON parsing and its numeric and file-size limits, and load every shipped print
 * format.
 */
#include "core/clock.h"
#include "core/report/reportengine.h"
#include "core/schema.h"
#include "tests/support/pdftools.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"
#include "tests/support/ui/previewtesting.h"
#include "ui/report/reportoutput.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

namespace {

// A sales slip: header fields, one band per line, a footer sum, a barcode and page numbers.
const char *slipJson = R"({
  "format": "talvoro-report", "version": 1,
  "page": {"paper": "A4", "orientation": "portrait", "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "bands": [
    {"type": "title", "height": 12, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 190, "height": 10, "text": "[company.GSMC]", "align": "center",
       "font": {"family": "宋体", "size": 16, "bold": true}}]},
    {"type": "masterData", "height": 30, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 90, "height": 7, "text": "单号：[ID]"},
      {"type": "text", "x": 90, "y": 0, "width": 100, "height": 7, "text": "日期：[RQ]", "format": "yyyy-MM-dd"},
      {"type": "text", "x": 0, "y": 7, "width": 90, "height": 7, "text": "客户：[KHMC]"},
      {"type": "barcode", "x": 100, "y": 8, "width": 60, "height": 20, "text": "[CODE]", "barcode": "EAN13"}]},
    {"type": "columnHeader", "height": 7, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 80, "height": 7, "text": "商品名称", "frame": true},
      {"type": "text", "x": 80, "y": 0, "width": 30, "height": 7, "text": "数量", "frame": true},
      {"type": "text", "x": 110, "y": 0, "width": 40, "height": 7, "text": "金额", "frame": true}]},
    {"type": "detail", "height": 6, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 80, "height": 6, "text": "[SPMC]", "frame": true},
      {"type": "text", "x": 80, "y": 0, "width": 30, "height": 6, "text": "[SL]", "align": "right", "frame": true},
      {"type": "text", "x": 110, "y": 0, "width": 40, "height": 6, "text": "[JE]", "align": "right", "format": "0.00", "frame": true}]},
    {"type": "footer", "height": 7, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 110, "height": 7, "text": "合计金额"},
      {"type": "text", "x": 110, "y": 0, "width": 40, "height": 7, "text": "[SUM(JE)]", "align": "right", "format": "#,##0.00"}]},
    {"type": "pageFooter", "height": 8, "objects": [
      {"type": "text", "x": 0, "y": 0, "width": 190, "height": 8, "text": "第[PAGE]页 共[PAGES]页", "align": "center"}]}
  ]})";

ReportData slipData(int lineCount = 3)
{
    ReportData d;
    // CODE is a full 13-digit EAN-13 value for the slip's barcode object.
    d.header = {{"ID", "XS20240506001"}, {"RQ", "2024-05-06 14:30:00"}, {"KHMC", "张三"}, {"CODE", "6901234567892"}};
    d.company = {{"GSMC", "好又多便利店"}};
    const char *names[] = {"可口可乐", "康师傅方便面", "农夫山泉"};
    const double amounts[] = {3.5, 1200, 8.25};
    for (int i = 0; i < lineCount; ++i)
        d.lines.append({{"SPMC", i < 3 ? QString::fromUtf8(names[i]) : QStringLiteral("商品%1").arg(i + 1)},
                        {"SL", i + 1},
                        {"JE", i < 3 ? amounts[i] : 1.0}});
    return d;
}

ReportTemplate slipTemplate()
{
    ReportTemplate t;
    QString error;
    // A fixture that fails to parse stops the whole run, since every test builds on it.
    if (!ReportTemplate::fromJson(QByteArray(slipJson), &t, &error))
        qFatal("fixture: %s", qPrintable(error));
    return t;
}

// A page of one text of 20 points in the template's default font.
RenderedReport oneText(const QString &text, bool bold)
{
    RenderItem item;
    item.text = text;
    // The box lies inside the 40 by 12 mm page set below.
    item.rect = QRectF(2, 1, 36, 10);
    item.font = QFont(QStringLiteral("宋体"));
    item.font.setPointSizeF(20);
    item.font.setBold(bold);
    RenderedReport r;
    r.paperMm = QSizeF(40, 12);
    r.pages.append(RenderedPage{{item}});
    return r;
}

// Dark pixels.
int ink(const QImage &image)
{
    // Counts pixels darker than mid grey, below 128 of 255, after converting to 8-bit grayscale;
    // each comparison adds 0 or 1.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            n += line[x] < 128;
    }
    return n;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void pdfHoldsFieldsLinesAndSum()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
        QString error;
        QVERIFY2(ReportEngine::render(slipTemplate(), slipData()).writePdf(pdf, &error), qPrintable(error));
        QCOMPARE(PdfTools::pageCount(pdf), 1);
        const QString text = PdfTools::text(pdf);
        for (const char *expected : {"好又多便利店", "XS20240506001", "2024-05-06", "张三", "第1页 共1页"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The "yyyy-MM-dd" format on RQ must drop the time of day.
        QVERIFY(!text.contains(QStringLiteral("14:30")));
        // Lines in their order, each with its formatted amount.
        const int a = text.indexOf(QStringLiteral("可口可乐"));
        const int b = text.indexOf(QStringLiteral("康师傅方便面"));
        const int c = text.indexOf(QStringLiteral("农夫山泉"));
        // Since a is at least 0 and b and c come after it, all three names were found and in line
        // order.
        QVERIFY(a >= 0 && a < b && b < c);
        QVERIFY(text.contains(QStringLiteral("3.50")));
        QVERIFY(text.contains(QStringLiteral("8.25")));
        // A line amount uses "0.00" without grouping, so 1200 prints as "1200.00", while the sum
        // uses "#,##0.00": 3.5 + 1200 + 8.25 gives "1,211.75".
        QVERIFY(text.contains(QStringLiteral("1200.00")));
        // Any whitespace the PDF text extraction puts between the label and the sum is accepted.
        const QRegularExpression sum(QStringLiteral("合计金额\\s+1,211\\.75"));
        QVERIFY2(sum.match(text).hasMatch(), qPrintable(text));
    }

    // A field of a hundred thousand characters prints its beginning in its box, as the
    // preview shows it: the whole text's layout takes the program down.
    void longFieldPrintsItsBeginning()
    {
        ReportData data = slipData(1);
        // The customer name becomes one "长" followed by 100000 'x' characters.
        data.header.insert(QStringLiteral("KHMC"), QStringLiteral("长") + QString(100000, QLatin1Char('x')));
        const RenderedReport report = ReportEngine::render(slipTemplate(), data);
        QVERIFY(report.pages.first().texts().join(QString()).size() > 100000); // the value itself stays whole
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        QString error;
        QVERIFY2(report.writePdf(pdf, &error), qPrintable(error));
        const QString text = PdfTools::text(pdf);
        QVERIFY(text.contains(QStringLiteral("客户：长xxx")));
        // At most 4000 'x' characters may reach the PDF's text; on failure the actual count is
        // shown.
        QVERIFY2(text.count(QLatin1Char('x')) <= 4000, qPrintable(QString::number(text.count(QLatin1Char('x')))));
        // An empty answer closes the preview without printing, which preview reports as success.
        PreviewTesting::answerNextPreview(QString());
        QVERIFY(ReportOutput::preview(report, nullptr, &error));
    }

    void barcodeDecodes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("EAN-13 with check digit") << "EAN13" << "6901234567892" << "EAN-13:6901234567892";
        // Twelve digits: the engine adds the check digit, giving the same code as the row above.
        QTest::newRow("EAN-13 check digit added") << "EAN13" << "690123456789" << "EAN-13:6901234567892";
        QTest::newRow("Code 128") << "CODE128" << "SP-000123" << "CODE-128:SP-000123";
    }
    void barcodeDecodes()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        ReportTemplate t = slipTemplate();
        // Band 1 is masterData and its object 3 is the barcode, whose type each row replaces.
        t.bands[1].objects[3].barcodeType = type;
        ReportData d = slipData();
        d.header[QStringLiteral("CODE")] = data;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("code.pdf"));
        QVERIFY(ReportEngine::render(t, d).writePdf(pdf));
        // PdfTools decodes the barcodes on page 1, using the directory for its working files, and
        // returns each as "TYPE:data".
        QCOMPARE(PdfTools::barcodes(pdf, 1, dir.path()), QStringList{expected});
    }

    void refusedBarcodeDataPrintsAsText()
    {
        ReportData d = slipData();
        // Letters are not EAN-13 data, so the value is rendered as text and no Barcode item
        // appears.
        d.header[QStringLiteral("CODE")] = QStringLiteral("12AB");
        const RenderedReport r = ReportEngine::render(slipTemplate(), d);
        QVERIFY(r.pages.first().texts().contains(QStringLiteral("12AB")));
        for (const RenderItem &item : r.pages.first().items)
            QVERIFY(item.kind != RenderItem::Kind::Barcode);
    }

    void longDocumentBreaksPages()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        // Sixty lines of 6 mm each are 360 mm, more than one A4 page holds, so the slip breaks
        // onto a second page.
        QVERIFY(ReportEngine::render(slipTemplate(), slipData(60)).writePdf(pdf));
        QCOMPARE(PdfTools::pageCount(pdf), 2);
        const QString second = PdfTools::text(pdf, 2, 2);
        QVERIFY2(second.contains(QStringLiteral("第2页 共2页")), qPrintable(second));
        // The column header repeats above the lines that continue; the title does not.
        QVERIFY(second.contains(QStringLiteral("商品名称")));
        QVERIFY(!second.contains(QStringLiteral("好又多便利店")));
        QVERIFY(second.contains(QStringLiteral("商品60")));
        QVERIFY(second.contains(QStringLiteral("合计金额")));
        // The footer sum appears only after the last line, on the last page.
        QVERIFY(!PdfTools::text(pdf, 1, 1).contains(QStringLiteral("合计金额")));
    }

    void labelsSideBySide()
    {
        ReportTemplate t;
        Band b;
        b.type = BandType::Detail;
        b.height = 20;
        // Three columns place three labels side by side per row.
        b.columns = 3;
        ReportObject o;
        o.rect = QRectF(0, 0, 50, 10);
        o.text = QStringLiteral("[SPMC]");
        b.objects.append(o);
        t.bands.append(b);
        const RenderedReport r = ReportEngine::render(t, slipData(4));
        const auto &items = r.pages.first().items;
        // One item per line: items 0 to 2 fill the first row, and item 3 starts a second row under
        // item 0.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].rect.y(), items[2].rect.y());
        QVERIFY(items[1].rect.x() > items[0].rect.x());
        QVERIFY(items[3].rect.y() > items[0].rect.y());
        QCOMPARE(items[3].rect.x(), items[0].rect.x());
    }

    void formatValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain number") << QVariant(12.5) << "" << "12.5";
        // Binary 2.675 lies slightly below 2.675, so a plain double rounding would give 2.67; the
        // expected 2.68 requires half-up rounding of the decimal value.
        QTest::newRow("two places half up") << QVariant(2.675) << "0.00" << "2.68";
        QTest::newRow("grouping") << QVariant(-1234567.5) << "#,##0.00" << "-1,234,567.50";
        QTest::newRow("optional places") << QVariant(3.0) << "0.##" << "3";
        QTest::newRow("optional places kept") << QVariant(3.25) << "0.##" << "3.25";
        // Numeric text is formatted as a number, while non-numeric text passes through unchanged.
        QTest::newRow("number text") << QVariant("7.1") << "0.00" << "7.10";
        QTest::newRow("stored date") << QVariant("2024-05-06 14:30:00") << "yyyy-MM-dd" << "2024-05-06";
        QTest::newRow("day number") << QVariant(45418.0) << "yyyy-MM-dd" << "2024-05-06";
        QTest::newRow("text untouched") << QVariant("abc") << "0.00" << "abc";
        // A null value formats to an empty string whatever the format.
        QTest::newRow("null") << QVariant() << "0.00" << "";
    }
    void formatValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(Report::formatValue(value, format), expected);
    }

    void expressionsFindTheirScope()
    {
        ReportData d = slipData();
        // Lookups ignore case: the header key "spmc" answers [header.SPMC], and [csrq] finds the
        // variable CSRQ.
        d.header[QStringLiteral("spmc")] = QStringLiteral("表头");
        d.variables[QStringLiteral("CSRQ")] = QStringLiteral("2024-01-01");
        ExpressionContext ctx;
        ctx.data = &d;
        // The line index is 0-based, so [SPMC] gives the second line's name and [LINE] gives 2,
        // while [COUNT] gives the three lines.
        ctx.line = 1;
        QCOMPARE(ctx.expand(QStringLiteral("[SPMC]/[header.SPMC]/[csrq]/[LINE]/[COUNT]")),
                 QStringLiteral("康师傅方便面/表头/2024-01-01/2/3"));
        // With no current line, [SPMC] falls back to the header's spmc. An unknown field expands
        // to nothing, and an unclosed bracket is kept as written.
        ctx.line = -1;
        QCOMPARE(ctx.expand(QStringLiteral("[SPMC]|[NOPE]|[unclosed")), QStringLiteral("表头||[unclosed"));
        // In design mode an unknown field is left as written instead of vanishing.
        ctx.designMode = true;
        QCOMPARE(ctx.expand(QStringLiteral("[NOPE]")), QStringLiteral("[NOPE]"));
        // Clock::set fixes the time that [DATE] reads, so the formatted date is predictable.
        Clock::set(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        QCOMPARE(ctx.expand(QStringLiteral("[DATE]"), QStringLiteral("yyyy年M月d日")), QStringLiteral("2024年5月6日"));
        Clock::set(QDateTime());
    }

    void sumBeyondTheRangeIsPrintedAsSuch()
    {
        ReportData d = slipData(2);
        // Together the lines sum to 1e10, and expanding the sum gives the out-of-range message
        // instead of a number.
        d.lines[0][QStringLiteral("JE")] = 8000000000.0;
        d.lines[1][QStringLiteral("JE")] = 2000000000.0;
        ExpressionContext ctx;
        ctx.data = &d;
        QCOMPARE(ctx.expand(QStringLiteral("[SUM(JE)]"), QStringLiteral("#,##0.00")), QStringLiteral("金额超出范围！"));
    }

    void templateJsonRoundTrip()
    {
        const ReportTemplate t = slipTemplate();
        ReportTemplate again;
        QString error;
        // Writing the template to JSON, parsing it back and writing it again must give identical
        // JSON and an equal template.
        QVERIFY(ReportTemplate::fromJson(t.toJson(), &again, &error));
        QCOMPARE(again.toJson(), t.toJson());
        QVERIFY(again == t);
    }

    void badTemplateFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The rows cover input that is not JSON, JSON without the format marker, and a band of an
        // unknown type.
        QTest::newRow("not json") << QByteArray("[Report]\nfrf binary");
        QTest::newRow("other json") << QByteArray("{\"bands\": []}");
        QTest::newRow("unknown band") << QByteArray(R"({"format":"talvoro-report","bands":[{"type":"x"}]})");
    }
    void badTemplateFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        ReportTemplate t;
        QString error;
        QVERIFY(!ReportTemplate::fromJson(content, &t, &error));
        QVERIFY(!error.isEmpty());
    }

    // Numbers past what the designer makes (a font of a million points crashed the preview) are
    // refused with the place and the attribute; the template is left as it was.
    void absurdNumbersAreRefused_data()
    {
        // Each row replaces one exact snippet of slipJson, so the snippet must appear there byte
        // for byte.
        QTest::addColumn<QByteArray>("from"); // a part of the slip's JSON
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("reason");
        QTest::newRow("font of a million points")
            << QByteArray(R"("size": 16)") << QByteArray(R"("size": 1e6)")
            << QStringLiteral("第 1 个区域（报表标题）第 1 个对象的字号“1000000”超出范围（1～200）");
        QTest::newRow("font of no size") << QByteArray(R"("size": 16)") << QByteArray(R"("size": 0)")
                                         << QStringLiteral("第 1 个区域（报表标题）第 1 个对象的字号“0”超出范围（1～200）");
        // A string in place of a number is quoted in the message as its JSON text, quotes
        // included.
        QTest::newRow("font size as text") << QByteArray(R"("size": 16)") << QByteArray(R"("size": "NaN")")
                                           << QStringLiteral("第 1 个区域（报表标题）第 1 个对象的字号“\"NaN\"”超出范围（1～200）");
        QTest::newRow("band of 1e308 mm")
            << QByteArray(R"("type": "detail", "height": 6)") << QByteArray(R"("type": "detail", "height": 1e308)")
            << QStringLiteral("第 4 个区域（明细）的高度“1e+308”超出范围（0～2000）");
        QTest::newRow("negative band")
            << QByteArray(R"("type": "title", "height": 12)") << QByteArray(R"("type": "title", "height": -12)")
            << QStringLiteral("第 1 个区域（报表标题）的高度“-12”超出范围（0～2000）");
        QTest::newRow("labels by the billion")
            << QByteArray(R"("type": "detail", "height": 6)") << QByteArray(R"("type": "detail", "height": 6, "columns": 1000000000)")
            << QStringLiteral("第 4 个区域（明细）的列数“1000000000”超出范围（1～20）");
        QTest::newRow("object far right")
            << QByteArray(R"("x": 90, "y": 0)") << QByteArray(R"("x": 1e300, "y": 0)")
            << QStringLiteral("第 2 个区域（主数据（单据表头））第 2 个对象的横坐标 x“1e+300”超出范围（0～2000）");
        QTest::newRow("object above its band")
            << QByteArray(R"("x": 90, "y": 0)") << QByteArray(R"("x": 90, "y": -5)")
            << QStringLiteral("第 2 个区域（主数据（单据表头））第 2 个对象的纵坐标 y“-5”超出范围（0～2000）");
        QTest::newRow("object of huge width")
            << QByteArray(R"("width": 190, "height": 8)") << QByteArray(R"("width": 1e9, "height": 8)")
            << QStringLiteral("第 6 个区域（页脚）第 1 个对象的宽度“1000000000”超出范围（0～2000）");
        QTest::newRow("line of huge width")
            << QByteArray(R"("text": "合计金额")") << QByteArray(R"("text": "合计金额", "lineWidth": 1e7)")
            << QStringLiteral("第 5 个区域（明细合计）第 1 个对象的线宽“10000000”超出范围（0～10）");
        QTest::newRow("page of 1e308 mm")
            << QByteArray(R"("paper": "A4",)") << QByteArray(R"("paper": "Custom", "width": 1e308,)")
            << QStringLiteral("纸张宽度“1e+308”超出范围（0～2000）");
        QTest::newRow("negative margin")
            << QByteArray(R"("left": 10)") << QByteArray(R"("left": -1e6)")
            << QStringLiteral("左边距“-1000000”超出范围（0～200）");
    }
    void absurdNumbersAreRefused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, reason);
        QByteArray json(slipJson);
        // Fails early if the snippet no longer appears in the fixture, instead of loading an
        // unchanged, valid template.
        QVERIFY(json.contains(from));
        // Only the first occurrence of the snippet is replaced.
        json.replace(json.indexOf(from), from.size(), to);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.frf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        // t starts as the valid slip, so the check after the failed load shows it was left as it
        // was.
        ReportTemplate t = slipTemplate();
        const ReportTemplate before = t;
        QString error;
        QVERIFY(!ReportTemplate::load(path, &t, &error));
        // The message is the unreadable-file text with the path, then the reason on the next line;
        // areas and objects are numbered from 1.
        QCOMPARE(error, QStringLiteral("打印格式文件无法读取：%1\n%2").arg(path, reason));
        QVERIFY(t == before);
    }

    // A template path naming a device or a file past any template's size is refused before it
    // is read: /dev/zero never ends.
    void templateFilesAreReadWithALimit()
    {
        ReportTemplate t;
        QString error;
        // /dev/zero is refused as not being a regular file, before anything is read.
        QVERIFY(!ReportTemplate::load(QStringLiteral("/dev/zero"), &t, &error));
        QCOMPARE(error, QStringLiteral("打印格式文件无法打开：/dev/zero\n不是普通文件，不能读取：/dev/zero"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.frf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over TemplateLimits::FileBytes, which the message gives as 4096 KB.
        QVERIFY(file.resize(TemplateLimits::FileBytes + 1)); // sparse: no disk, no memory
        file.close();
        QVERIFY(!ReportTemplate::load(path, &t, &error));
        QCOMPARE(error, QStringLiteral("打印格式文件无法打开：%1\n文件过大（超过 4096 KB），不能读取：%1").arg(path));
    }

    // A print started from the preview that cannot be written fails with its reason; closing
    // the preview, printed or not, is no failure.
    void previewReportsItsPrint_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("ok");
        // An empty target closes the preview unprinted; the third row writes into a directory that
        // does not exist.
        QTest::newRow("closed without printing") << "" << true;
        QTest::newRow("printed") << "slip.pdf" << true;
        QTest::newRow("file cannot be written") << "missing/slip.pdf" << false;
    }
    void previewReportsItsPrint()
    {
        QFETCH(QString, target);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString pdf = target.isEmpty() ? QString() : dir.filePath(target);
        PreviewTesting::answerNextPreview(pdf);
        QString error;
        QCOMPARE(ReportOutput::preview(ReportEngine::render(slipTemplate(), slipData()), nullptr, &error), ok);
        // Success leaves the error empty, and failure names the file that could not be written.
        QCOMPARE(error, ok ? QString() : QStringLiteral("无法写入文件：") + pdf);
        if (ok && !pdf.isEmpty())
            QCOMPARE(PdfTools::pageCount(pdf), 1);
    }

    // A print to a PDF file that the disk cannot hold is a failure, not "printed": Qt's PDF
    // engine reports no failed write, so the file is checked for its end.
    void previewPrintToAFullDisk()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
        PreviewTesting::answerNextPreview(pdf);
        QString error;
        bool printed = true;
        {
            // The simulated full disk lasts only for this block, so it ends before the checks
            // below.
            TestFaults::FullDisk full(2048);
            printed = ReportOutput::preview(ReportEngine::render(slipTemplate(), slipData()), nullptr, &error);
        }
        QVERIFY(!printed);
        QVERIFY2(error.startsWith(QStringLiteral("无法保存文件 %1：").arg(pdf)), qPrintable(error));
    }

    // A faked bold (a family without a bold face, as the Chinese one) shows in the preview as
    // in the PDF, also zoomed in, where the glyphs are drawn as outlines.
    void previewShowsBoldAsThePdf()
    {
        // Shows the report in the preview, grabs the widget at zoom 3 from the callback given to
        // answerNextPreview, and counts its dark pixels.
        auto previewInk = [](const RenderedReport &r) {
            QImage shot;
            PreviewTesting::answerNextPreview(QString(), [&shot](QPrintPreviewWidget &view) {
                view.setZoomFactor(3);
                shot = view.grab().toImage();
            });
            ReportOutput::preview(r);
            return ink(shot);
        };
        QTemporaryDir dir;
        auto pdfInk = [&dir](const RenderedReport &r) {
            const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
            r.writePdf(pdf);
            // Rasterises page 1 of the PDF at 300 dpi and counts its dark pixels.
            return ink(QImage(PdfTools::pageImage(pdf, 1, dir.filePath(QStringLiteral("text")), 300)));
        };
        const QString text = QStringLiteral("粗体文字");
        // The ink of a preview with empty bold text is subtracted from both preview counts, so the
        // widget's own page and frame don't dilute the ratio.
        const int page = previewInk(oneText(QString(), true));
        const double preview = double(previewInk(oneText(text, true)) - page) / (previewInk(oneText(text, false)) - page);
        // The PDF ratio divides whole-page counts and subtracts no blank baseline.
        const double pdf = double(pdfInk(oneText(text, true))) / pdfInk(oneText(text, false));
        const QByteArray ratios = QStringLiteral("bold/regular ink: preview %1, PDF %2").arg(preview).arg(pdf).toUtf8();
        // Without the bold the ratio is 1.00; the exact figure drifts with the preview's own
        // rendering, so heavier is what counts.
        QVERIFY2(pdf > 1.1, ratios);
        QVERIFY2(preview > 1.1, ratios);
    }

    // Bold text in a script that no installed font covers (a company named with a Bengali digit;
    // every starter template prints the company in bold) is drawn plainly, on paper and in the
    // preview zoomed in, and the Chinese beside it still comes out.
    void boldTextNoFontCoversIsDrawn_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::newRow("Bengali") << QStringLiteral("\u09EF");
        QTest::newRow("Devanagari") << QStringLiteral("\u0915\u093F");
        QTest::newRow("Tamil") << QStringLiteral("\u0BA4\u0BAE");
        QTest::newRow("Khmer") << QStringLiteral("\u1780\u17B6");
    }
    void boldTextNoFontCoversIsDrawn()
    {
        QFETCH(QString, tail);
        const QString company = QStringLiteral("好又多超市");
        auto paperInk = [](const RenderedReport &r) {
            QImage page(472, 142, QImage::Format_RGB32); // 40 x 12 mm at 300 dpi
            // 11811 dots per metre is 300 dots per inch, since 300 / 0.0254 ≈ 11811.
            page.setDotsPerMeterX(11811);
            page.setDotsPerMeterY(11811);
            page.fill(Qt::white);
            QPainter painter(&page);
            r.paintPage(painter, 0);
            return ink(page);
        };
        const int plainName = paperInk(oneText(company, true));
        QVERIFY(plainName > 0);
        // Adding the uncovered tail must not remove any ink from the Chinese name.
        QVERIFY(paperInk(oneText(company + tail, true)) >= plainName);
        // Drawn as the regular text draws it (a box outlined), not as a block of ink.
        const int boldTail = paperInk(oneText(tail, true));
        const int regularTail = paperInk(oneText(tail, false));
        // A bold tail drawn as a solid block would far outweigh its regular form; under twice the
        // regular ink it counts as drawn plainly.
        QVERIFY2(boldTail > 0 && boldTail < 2 * regularTail, qPrintable(QStringLiteral("%1 %2").arg(boldTail).arg(regularTail)));

        auto previewInk = [](const RenderedReport &r) {
            QImage shot;
            PreviewTesting::answerNextPreview(QString(), [&shot](QPrintPreviewWidget &view) {
                view.setZoomFactor(3);
                shot = view.grab().toImage();
            });
            QString error;
            // A failed preview is only logged; the ink of whatever was grabbed is still returned.
            if (!ReportOutput::preview(r, nullptr, &error))
                qWarning() << error;
            return ink(shot);
        };
        // The preview of the company plus tail must show more ink than a preview with no text.
        QVERIFY(previewInk(oneText(company + tail, true)) > previewInk(oneText(QString(), true)));

        // The slip's title, the company in bold, as a report window's "打印" lays it out.
        ReportData data = slipData();
        data.company.insert(QStringLiteral("GSMC"), company + tail);
        const RenderedReport slip = ReportEngine::render(slipTemplate(), data);
        QVERIFY(slip.pages.first().texts().contains(company + tail));
        QImage a4(827, 1169, QImage::Format_RGB32); // A4 at 100 dpi
        // 3937 dots per metre is 100 dots per inch, matching the 827 by 1169 A4 image.
        a4.setDotsPerMeterX(3937);
        a4.setDotsPerMeterY(3937);
        a4.fill(Qt::white);
        QPainter painter(&a4);
        slip.paintPage(painter, 0);
        QVERIFY(ink(a4) > 0);
    }

    void everyShippedCodeHasAWorkingTemplate()
    {
        // Each print format listed in Schema must load from the starter directory and render the
        // slip data with at least one item on its first page.
        for (const Schema::PrintFormatRow &row : Schema::printFormats()) {
            const QString path = QStringLiteral(TALVORO_STARTER_TEMPLATES "/") + row.file;
            ReportTemplate t;
            QString error;
            QVERIFY2(ReportTemplate::load(path, &t, &error), qPrintable(error));
            const RenderedReport r = ReportEngine::render(t, slipData());
            QVERIFY2(!r.pages.isEmpty() && !r.pages.first().items.isEmpty(), qPrintable(row.file));
        }
        // The cash report's template is also loaded by its file name.
        ReportTemplate cash;
        QString error;
        QVERIFY2(ReportTemplate::load(QStringLiteral(TALVORO_STARTER_TEMPLATES "/现金报表打印格式.frf"), &cash, &error),
                 qPrintable(error));
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
