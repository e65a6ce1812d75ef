/*
 * Tests the route from a print-format code to output. PrintFormats::printWithCode looks up the
 * code's template, renders the data into it and hands the rendered report to ReportOutput, whose
 * handler is replaced here so nothing reaches a real preview or printer. Further tests check that
 * stored names leading out of PrintFormat/ are refused by printWithCode, templatePath and
 * ReportTemplate load and save. Others check that PrintDataSetAsTable previews through the same
 * seam and that ReportOutput::paint stops once its progress callback returns false.
 */
#include "core/report/reporttemplate.h"
#include "core/report/tableprint.h"
#include "core/settings.h"
#include "tests/support/testenv.h"
#include "ui/report/reportoutput.h"
#include "ui/report/reportprinting.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

namespace {

// Builds sale-slip data: header fields keyed by the template's field names, a company map and a
// single line. The assertions look for the ID and the line's SPMC in the rendered text.
ReportData slipData()
{
    ReportData d;
    d.header = {{"ID", "XS20240506001"}, {"RQ", "2024-05-06 14:30:00"}, {"KHMC", "张三"}, {"CODE", "6901234567892"}};
    d.company = {{"GSMC", "好又多便利店"}};
    d.lines.append({{"SPMC", "可口可乐"}, {"SL", 1}, {"JE", 3.5}});
    return d;
}

// Builds a table of three columns with widths and alignments, the last formatted "0.00". Row i
// gets i zero-padded to four digits, 商品i and i*1.5; row 3, for example, is "0003", "商品3", 4.5.
TablePrintJob stockJob(int rows)
{
    TablePrintJob job;
    job.title = QStringLiteral("库存报警");
    job.data.columns = {{QStringLiteral("商品编码"), 80, Qt::AlignLeft, {}},
                        {QStringLiteral("商品名称"), 160, Qt::AlignLeft, {}},
                        {QStringLiteral("库存数量"), 70, Qt::AlignRight, QStringLiteral("0.00")}};
    for (int i = 1; i <= rows; ++i)
        job.data.rows.append({QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), i * 1.5});
    return job;
}

} // namespace

// Laid-out reports and tables on their way to the preview and the printer.
class TestReportPrinting : public QObject
{
    Q_OBJECT
private slots:
    void printWithCode()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/销售单打印格式.frf"),
                            home.file(QStringLiteral("PrintFormat/销售单打印格式.frf"))));
        QList<ReportOutput::Action> actions;
        QStringList texts;
        ReportOutput::setHandler([&](ReportOutput::Action a, const RenderedReport &r) {
            actions << a;
            texts = r.pages.first().texts();
            return true;
        });
        QString error;
        // The code is matched without regard to case; [xsd] yl decides preview or print.
        QVERIFY2(PrintFormats::printWithCode(dm.db(), QStringLiteral("XSD"), slipData(),
                                             PrintFormats::Output::BySettings, nullptr, &error),
                 qPrintable(error));
        // The first BySettings call previews. After PrintWithoutPreview is set to "T", the second
        // call prints, so the handler sees Preview and then Print.
        QVERIFY(Settings::setValue(Settings::PrintWithoutPreview, QStringLiteral("T")));
        QVERIFY(PrintFormats::printWithCode(dm.db(), QStringLiteral("xsd"), slipData(),
                                            PrintFormats::Output::BySettings, nullptr, &error));
        QCOMPARE(actions, (QList<ReportOutput::Action>{ReportOutput::Action::Preview, ReportOutput::Action::Print}));
        QVERIFY(texts.contains(QStringLiteral("单号：XS20240506001")));
        QVERIFY(texts.contains(QStringLiteral("可口可乐")));

        // No row for the code, and a row whose file is missing, fail with a reason.
        QVERIFY(!PrintFormats::printWithCode(dm.db(), QStringLiteral("nosuch"), slipData(),
                                             PrintFormats::Output::Preview, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("nosuch")));
        // rkd has a row, but its file was never copied into PrintFormat, so the error names the
        // file. Neither failing call reaches the handler, which leaves the action count at two.
        QVERIFY(!PrintFormats::printWithCode(dm.db(), QStringLiteral("rkd"), slipData(),
                                             PrintFormats::Output::Preview, nullptr, &error));
        QVERIFY(error.contains(QStringLiteral("采购入库单打印格式.frf")));
        QCOMPARE(actions.size(), 2);
        ReportOutput::setHandler({});
    }

    // A stored name that leads out of PrintFormat/ (set by another door than the settings window)
    // is neither printed nor written: the one resolver refuses it, and a template is never read or
    // saved through a link that leads out of its folder.
    void templatesStayInsideTheirFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reason");
        // "@home" is replaced with the real home path in the test, so the absolute name points at
        // a working template and can only be refused for its form.
        QTest::newRow("up and out") << "../h.frf"
                                    << "打印格式文件“../h.frf”不是文件名：只能填写 PrintFormat 文件夹中的文件名，不能含路径。";
        QTest::newRow("absolute") << "@home/h.frf"
                                  << "打印格式文件“@home/h.frf”不是文件名：只能填写 PrintFormat 文件夹中的文件名，不能含路径。";
        QTest::newRow("link out") << "link.frf" << "打印格式文件“link.frf”指向 PrintFormat 文件夹以外，不能使用。";
    }
    void templatesStayInsideTheirFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        TestHome home;
        TDM_CS &dm = home.dm();
        // A working template beside the program folder, where the names lead.
        const QString outside = home.file(QStringLiteral("h.frf"));
        // The target is a readable template, so any refusal must come from where the name leads,
        // not from a broken file.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/销售单打印格式.frf"), outside));
        QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(QFile::link(outside, home.file(QStringLiteral("PrintFormat/link.frf"))));
        stored.replace(QStringLiteral("@home"), home.path());
        reason.replace(QStringLiteral("@home"), home.path());
        // The name is written into DZ directly, bypassing the settings dialog's checks.
        dm.db().execute(QStringLiteral("update GG_DJ set DZ=? where DM='xsd'"), {stored});
        int shown = 0;
        ReportOutput::setHandler([&](ReportOutput::Action, const RenderedReport &) { return ++shown, true; });
        QString error;
        QVERIFY(!PrintFormats::printWithCode(dm.db(), QStringLiteral("xsd"), slipData(), PrintFormats::Output::Preview,
                                             nullptr, &error));
        ReportOutput::setHandler({});
        // printWithCode fails with exactly this reason without calling the handler, and
        // templatePath returns an empty string for the same name.
        QCOMPARE(error, reason);
        QCOMPARE(shown, 0);
        QVERIFY(PrintFormats::templatePath(stored).isEmpty());

        // Through the link, the template itself is neither read nor written.
        const QString link = home.file(QStringLiteral("PrintFormat/link.frf"));
        const QByteArray before = [&] { QFile f(outside); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        ReportTemplate t;
        // Called on the link itself, load and save report that it leads out of its own folder, not
        // out of PrintFormat. Loading the target directly works, but saving the emptied template
        // through the link fails, the target's bytes stay the same and the link remains a link.
        const QString linkReason = QStringLiteral("打印格式文件“link.frf”指向所在文件夹以外，不能使用。");
        QVERIFY(!ReportTemplate::load(link, &t, &error));
        QCOMPARE(error, linkReason);
        QVERIFY(ReportTemplate::load(outside, &t, &error));
        t.bands.clear();
        QVERIFY(!t.save(link, &error));
        QCOMPARE(error, linkReason);
        QFile after(outside);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void previewGoesThroughTheSeam()
    {
        int previews = 0;
        QStringList texts;
        ReportOutput::setHandler([&](ReportOutput::Action a, const Report::RenderedReport &r) {
            previews += a == ReportOutput::Action::Preview;
            texts = r.pages.first().texts();
            return true;
        });
        // A one-row table goes to the handler as a single preview whose first page carries 第1页 and
        // the row's name.
        QVERIFY(PrintDataSetAsTable(QStringLiteral("库存报警"), QString(), QString(), stockJob(1).data, 9, false, 0));
        ReportOutput::setHandler({});
        QCOMPARE(previews, 1);
        QVERIFY(texts.contains(QStringLiteral("第1页")));
        QVERIFY(texts.contains(QStringLiteral("商品1")));
    }

    void cancellingStopsPainting()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("c.pdf")));
        // 300 rows render to more than three pages.
        const Report::RenderedReport r = TablePrint::render(stockJob(300));
        QVERIFY(r.pages.size() > 3);
        int calls = 0;
        // The callback returns false once done reaches 2. paint then reports false after three
        // calls, far fewer than one per page.
        QVERIFY(!ReportOutput::paint(r, &printer, [&](int done, int) { ++calls; return done < 2; }));
        QCOMPARE(calls, 3);
    }
};

QTEST_MAIN(TestReportPrinting)
#include "tst_reportprinting.moc"
