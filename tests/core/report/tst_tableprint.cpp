/*
 * Tests TablePrint, which turns a TablePrintJob into a PDF file or into an in-memory
 * Report::RenderedReport. stockJob builds a three-column table with numbered rows, and its second
 * column width can be changed. Most tests read the written PDF back through PdfTools to check the
 * page count, the page size in points, the order of the text, and the header and footer on later
 * pages. The orientation test checks the rendered pages directly. A data-driven test makes the
 * disk fill up during a write and checks that the earlier PDF survives byte for byte, with no
 * extra file left in the folder.
 */
#include "core/report/tableprint.h"
#include <QRegularExpression>
#include "tests/support/pdftools.h"
#include "tests/support/testfaults.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Row i gets a four-digit zero-padded code, a name with i in it and the quantity i * 1.5. Row 2
// therefore holds "0002", its name and 1.5 * 2 = 3, which the "0.00" format of the third column
// prints as 3.00.
TablePrintJob stockJob(int rows, int nameWidth = 160)
{
    TablePrintJob job;
    job.title = QStringLiteral("库存报警");
    job.data.columns = {{QStringLiteral("商品编码"), 80, Qt::AlignLeft, {}},
                        {QStringLiteral("商品名称"), nameWidth, Qt::AlignLeft, {}},
                        {QStringLiteral("库存数量"), 70, Qt::AlignRight, QStringLiteral("0.00")}};
    for (int i = 1; i <= rows; ++i)
        job.data.rows.append({QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), i * 1.5});
    return job;
}

} // namespace

class TestTablePrint : public QObject
{
    Q_OBJECT
private slots:
    void pdfHoldsTitleRowsAndPageNumber()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QString error;
        // QVERIFY2 shows the error text from toPdf if the write fails.
        QVERIFY2(TablePrint::toPdf(stockJob(3), pdf, &error), qPrintable(error));
        QCOMPARE(PdfTools::pageCount(pdf), 1);
        QCOMPARE(PdfTools::pageSize(pdf), QStringLiteral("595 x 842"));
        const QString text = PdfTools::text(pdf);
        QVERIFY(text.contains(QStringLiteral("库存报警")));
        QVERIFY(text.contains(QStringLiteral("第1页")));
        const int r1 = text.indexOf(QStringLiteral("0001"));
        const int r3 = text.indexOf(QStringLiteral("0003"));
        // The column heading comes before the first row, and the rows come out in data order.
        QVERIFY(text.indexOf(QStringLiteral("商品编码")) < r1 && r1 < r3);
        // The row's cells are matched with \s+ between them, because the text extractor's spacing
        // between cells is not fixed.
        QVERIFY(QRegularExpression(QStringLiteral("0002\\s+商品2\\s+3\\.00")).match(text).hasMatch());
    }

    // A PDF that does not fit on the disk is a failure that says so, and the earlier file stays
    // as it was: never a cut file reported as written.
    void fullDiskKeepsTheEarlierPdf_data()
    {
        // Two ways to run out of space: a faked size limit, or a real small filesystem mounted
        // over the folder.
        QTest::addColumn<bool>("realFilesystem");
        QTest::newRow("file size limit") << false;
        QTest::newRow("small filesystem") << true;
    }
    void fullDiskKeepsTheEarlierPdf()
    {
        QFETCH(bool, realFilesystem);
        QTemporaryDir dir;
        std::unique_ptr<TestFaults::SmallFilesystem> small;
        if (realFilesystem) {
            // Mounts a 256 KiB filesystem on the temporary folder. When it cannot be mounted, the
            // row is skipped with the helper's reason.
            small = std::make_unique<TestFaults::SmallFilesystem>(dir.path(), 256 * 1024);
            if (!small->isMounted())
                QSKIP(qPrintable(small->reason()));
        }
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QVERIFY(TablePrint::toPdf(stockJob(3), pdf));
        // Snapshot of the good three-row PDF, which every later check compares against.
        const QByteArray before = contents(pdf);
        QString error;
        bool written = true;
        if (small) {
            small->fill();
            // 600 rows make a PDF much bigger than the three-row one, so the write cannot finish
            // in the space left after fill().
            written = TablePrint::toPdf(stockJob(600), pdf, &error);
        } else {
            // The limit allows only the old file's size plus 1024 bytes, so the 600-row PDF cannot
            // be written in full.
            TestFaults::FullDisk full(before.size() + 1024);
            written = TablePrint::toPdf(stockJob(600), pdf, &error);
        }
        QVERIFY(!written);
        // Both rows need the save-failure prefix with the path. Only the real filesystem row must
        // also give the out-of-space reason.
        QVERIFY2(error.startsWith(QStringLiteral("无法保存文件 %1：").arg(pdf)), qPrintable(error));
        if (small)
            QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
        QCOMPARE(contents(pdf), before);
        // Hidden files are listed too, so a leftover temporary dot-file would make the comparison
        // fail. The helper's filler file is not counted.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList{QStringLiteral("t.pdf")});
    }

    void headerRepeatsOnEveryPage()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        // 120 rows are enough for more than one page, which the check below needs.
        TablePrintJob job = stockJob(120);
        job.pageFooter = QStringLiteral("制表日期:2024-05-06");
        job.pageHeader = QStringLiteral("仓库：总店");
        QVERIFY(TablePrint::toPdf(job, pdf));
        const int pages = PdfTools::pageCount(pdf);
        QVERIFY(pages >= 2);
        // Page numbers start at 1, so pages..pages reads only the last page.
        const QString last = PdfTools::text(pdf, pages, pages);
        QVERIFY(last.contains(QStringLiteral("商品编码")));
        QVERIFY(last.contains(QStringLiteral("仓库：总店")));
        // The title is printed on the first page only, while the column headings and the page
        // header repeat on every page.
        QVERIFY(!last.contains(QStringLiteral("库存报警")));
        QVERIFY(QRegularExpression(QStringLiteral("制表日期:2024-05-06\\s+第%1页").arg(pages)).match(last).hasMatch());
        // Four blanks between the footer text and the page number.
        QVERIFY(TablePrint::render(job).pages.last().texts().contains(
            QStringLiteral("制表日期:2024-05-06    第%1页").arg(pages)));
        QVERIFY(last.contains(QStringLiteral("0120")));
    }

    void orientation_data()
    {
        // 160 fits on portrait paper. 550 is too wide but still stays portrait. 900 turns to
        // landscape. Asking for landscape is always honoured.
        QTest::addColumn<int>("nameWidth");
        QTest::addColumn<bool>("landscapeAsked");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("fits") << 160 << false << false;
        QTest::newRow("a little too wide") << 550 << false << false;
        QTest::newRow("much wider turns") << 900 << false << true;
        QTest::newRow("asked") << 160 << true << true;
    }
    void orientation()
    {
        QFETCH(int, nameWidth);
        QFETCH(bool, landscapeAsked);
        QFETCH(bool, landscape);
        TablePrintJob job = stockJob(2, nameWidth);
        job.landscape = landscapeAsked;
        // render lays out the pages without writing a file, so each item's rectangle can be
        // checked against the paper size.
        const Report::RenderedReport r = TablePrint::render(job);
        QCOMPARE(r.landscape, landscape);
        // Columns never run off the paper.
        for (const Report::RenderItem &item : r.pages.first().items)
            QVERIFY(item.rect.right() <= r.paperMm.width() + 1e-6);
    }
};

// QTEST_MAIN creates a full application object, unlike the GUI-less main used by the cash drawer
// tests.
QTEST_MAIN(TestTablePrint)
#include "tst_tableprint.moc"
