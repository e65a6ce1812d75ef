/*
 * Runs XlsxExport::write end to end. A DataGridModel over a QStandardItemModel is snapshotted,
 * written into a temporary folder and read back with XlsxBook, which checks the title, labels,
 * cell types, number formats, borders and column widths. Other slots cover cancel, refused cells,
 * a full disk and a missing folder. In the first three, the earlier file at the target must stay
 * byte for byte and no scratch file may be left beside it. The new file's mode is checked against
 * the umask, and Writer's row limit is checked directly.
 */
#include "core/gridmodel.h"
#include "core/xlsxexport.h"
#include "tests/support/testfaults.h"
#include "tests/support/xlsxbook.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Goods rows: a code that must stay text, a name, an amount, a count, a date and a cost
// column the user may not see.
struct Fixture
{
    QStandardItemModel source;
    DataGridModel model;
    Fixture(int rows)
    {
        source.setColumnCount(6);
        source.setHorizontalHeaderLabels({"BM", "MC", "JE", "SL", "RQ", "JJ"});
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem *> row;
            auto item = [](const QVariant &v) {
                auto *i = new QStandardItem;
                i->setData(v, Qt::EditRole);
                return i;
            };
            // Row r holds code r+1 zero-padded to four digits (r = 0 gives "0001"), an amount of
            // 12.5+r, a count of 3+r, a fixed date and a cost of 7.25.
            row << item(QString("%1").arg(r + 1, 4, 10, QChar('0'))) << item(QString("进口商品长名称%1").arg(r))
                << item(12.5 + r) << item(qlonglong(3 + r)) << item("2024-03-05 00:00:00") << item(7.25);
            source.appendRow(row);
        }
        model.setSourceModel(&source);
        QVector<GridColumn> cols{
            GridColumn::text("BM", "商品编码"), GridColumn::text("MC", "商品名称"),
            GridColumn::text("JE", "金额").kindIs(ColumnKind::Number), GridColumn::text("SL", "数量").kindIs(ColumnKind::Integer),
            GridColumn::text("RQ", "日期").kindIs(ColumnKind::Date), GridColumn::text("JJ", "进价").kindIs(ColumnKind::Number)};
        // Hiding the cost column makes each export from this fixture five columns wide, A to E.
        // The title merge is therefore A1:E1 and column F stays empty.
        cols[5].fieldVisible = false;
        model.setColumns(cols);
    }
};

// An export's target as an earlier export left it.
bool writeEarlierFile(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Twelve is the marker's length, so true means it was written whole. Later checks compare the
    // target with this marker to see that it was left alone.
    const bool written = file.write("earlier file") == 12;
    file.close();
    return written;
}

} // namespace

class TestXlsxExport : public QObject
{
    Q_OBJECT
private slots:
    void writesTitleLabelsAndTypedCells()
    {
        Fixture f(2);
        // While the slot runs, the tester checks the model against the item-model rules and fails
        // the test on any breach.
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        QString error;
        QCOMPARE(XlsxExport::write(path, f.model.snapshot(), "商品信息", "黑体", 18, {}, &error),
                 XlsxExport::Result::Written);

        XlsxBook book;
        QVERIFY2(book.open(path), qPrintable(book.error()));
        QCOMPARE(book.merges(), QStringList{"A1:E1"}); // five shown fields, the cost column left out
        QCOMPARE(book.text("A1"), QString("商品信息"));
        QCOMPARE(book.fontName("A1"), QString("黑体"));
        QCOMPARE(book.fontSize("A1"), 18.0);
        QCOMPARE(book.cellsOfRow(2), (QStringList{"A2", "B2", "C2", "D2", "E2"}));
        QCOMPARE(book.text("A2"), QString("商品编码"));
        QCOMPARE(book.text("E2"), QString("日期"));

        // Row 1 is the merged title, row 2 the labels, and data starts at row 3. The code is a
        // shared string with text format @, so its leading zeros survive. The date is a day serial
        // counted from 1899-12-30.
        QCOMPARE(book.type("A3"), QString("s"));
        QCOMPARE(book.text("A3"), QString("0001"));
        QCOMPARE(book.numberFormat("A3"), QString("@"));
        QCOMPARE(book.text("B4"), QString("进口商品长名称1"));
        QVERIFY(book.type("C3") != "s");
        QCOMPARE(book.text("C3"), QString("12.5"));
        QCOMPARE(book.numberFormat("C3"), QString("0.00"));
        QCOMPARE(book.text("D4"), QString("4"));
        QCOMPARE(book.numberFormat("D4"), QString("0_ "));
        QCOMPARE(book.text("E3").toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5))));
        QCOMPARE(book.numberFormat("E3"), QString("yyyy.mm.dd"));
        QVERIFY(book.bordered("A2"));
        QVERIFY(book.bordered("E4"));
        QCOMPARE(book.lastRow(), 4);
        QVERIFY(!book.has("F2") && !book.has("F3"));
        // fitted: the Chinese name is wider than the four-digit code
        QVERIFY(book.columnWidth(2) > book.columnWidth(1));
    }

    // A workbook is written with the mode the user's umask gives any saved file, not the private
    // mode of the scratch file it is made in.
    void workbookModeFollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // The mode is 0666 with the mask's bits cleared: 0666 & ~022 = 0644.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("027") << 027 << 0640;
        QTest::newRow("002") << 002 << 0664;
    }
    void workbookModeFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        Fixture f(2);
        QTemporaryDir dir;
        const QString path = dir.filePath("goods.xlsx");
        // The umask is process-wide, so it is restored straight after the write, before any check
        // can end the slot.
        const mode_t before = ::umask(mode_t(mask));
        const auto result = XlsxExport::write(path, f.model.snapshot(), "商品", "黑体", 18);
        ::umask(before);
        QCOMPARE(result, XlsxExport::Result::Written);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), mode);
    }

    void emptyDataSetGivesTheTwoHeaderRows()
    {
        // With no rows only the title and label rows are written, and the title still spans the
        // five shown columns.
        Fixture f(0);
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.xlsx");
        QCOMPARE(XlsxExport::write(path, f.model.snapshot(), "空表", "黑体", 18), XlsxExport::Result::Written);
        XlsxBook book;
        QVERIFY(book.open(path));
        QCOMPARE(book.lastRow(), 2);
        QCOMPARE(book.text("A1"), QString("空表"));
        QCOMPARE(book.text("D2"), QString("数量"));
        QCOMPARE(book.merges(), QStringList{"A1:E1"});
    }

    void cancelledExportWritesNothing()
    {
        Fixture f(1000);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        QFile old(path);
        QVERIFY(writeEarlierFile(old));
        int calls = 0;
        // Returning false stops the export at half the rows. More than one call shows that
        // progress is reported along the way.
        const auto result = XlsxExport::write(path, f.model.snapshot(), "t", "黑体", 18, [&](int done, int total) {
            ++calls;
            return done < total / 2;
        });
        QCOMPARE(result, XlsxExport::Result::Cancelled);
        QVERIFY(calls > 1);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier file"));
        // Hidden files are listed too, so any scratch file left behind would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.xlsx"});
    }

    // A cell the writer refuses fails the export instead of leaving a workbook without it; the
    // earlier file stays and no scratch file is left.
    void refusedCellsFailTheExport_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text over 32,767 characters") << 1 << "第3行第2列：文字超过32767个字符";
        QTest::newRow("more rows than a sheet holds") << 1048575 << "共1048575行，超出工作表的行数（最多1048574行）";
    }
    void refusedCellsFailTheExport()
    {
        QFETCH(int, rows);
        QFETCH(QString, reason);
        Fixture f(1);
        TableSnapshot table = f.model.snapshot();
        // The count is raised without adding rows, because the wrapped value function answers
        // every row with row 0, except column 1, which becomes 40000 characters. With one row, the
        // text limit is hit at sheet row 3, column 2. With 1048575 rows, data plus the two header
        // rows pass a sheet's 1048576, and the count is what the error names.
        table.rowCount = rows;
        const auto value = table.value;
        table.value = [value](int, int column) {
            return column == 1 ? QVariant(QString(40000, QLatin1Char('x'))) : value(0, column);
        };
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        QFile old(path);
        QVERIFY(writeEarlierFile(old));
        QString error;
        QCOMPARE(XlsxExport::write(path, table, "t", "黑体", 18, {}, &error), XlsxExport::Result::Failed);
        QCOMPARE(error, reason);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xlsx"});
    }

    // A workbook that does not fit on the disk fails saying so; the earlier file stays and no
    // scratch file is left. With a little more room the library's own temporary sheet is cut
    // while the zip around it is sound: that is no workbook either.
    void fullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("room");
        QTest::newRow("the workbook does not fit") << 4 * 1024;
        QTest::newRow("a sheet does not fit") << 8 * 1024;
    }
    void fullDiskKeepsTheEarlierFile()
    {
        QFETCH(int, room);
        Fixture f(3000);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        QFile old(path);
        QVERIFY(writeEarlierFile(old));
        QString error;
        XlsxExport::Result result = XlsxExport::Result::Written;
        {
            // The limit lasts only for this block, so the earlier file can be read afterwards.
            TestFaults::FullDisk full(room);
            result = XlsxExport::write(path, f.model.snapshot(), "t", "黑体", 18, {}, &error);
        }
        QCOMPARE(result, XlsxExport::Result::Failed);
        // The error must give the cause and name the target path.
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")) && error.contains(path), qPrintable(error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xlsx"});
    }

    void rowPastTheSheetIsRefused()
    {
        QTemporaryDir dir;
        XlsxExport::Writer book(dir.filePath("w.xlsx"));
        // Writer rows are zero-based: 1048575 is the last of 1048576 rows. The refused 1048576 is
        // reported as row 1048577.
        QVERIFY(book.text(1048575, 0, "last row"));
        QVERIFY(book.cellsOk());
        QVERIFY(!book.text(1048576, 0, "past it"));
        QCOMPARE(book.cellError(), QString("第1048577行第1列：超出工作表的行列范围（最多1048576行）"));
    }

    void unwritableFolderFails()
    {
        Fixture f(1);
        QString error;
        // The folder does not exist, so the file cannot be made. Only a non-empty error is
        // required, not its wording.
        QCOMPARE(XlsxExport::write("/nonexistent-folder/x.xlsx", f.model.snapshot(), "t", "黑体", 18, {}, &error),
                 XlsxExport::Result::Failed);
        QVERIFY(!error.isEmpty());
    }

    void singleColumnIsNotMerged()
    {
        QStandardItemModel source(1, 1);
        source.setHorizontalHeaderLabels({"BM"});
        source.setData(source.index(0, 0), "007");
        DataGridModel model;
        model.setSourceModel(&source);
        model.setColumns({GridColumn::text("BM", "编码")});
        QTemporaryDir dir;
        const QString path = dir.filePath("one.xlsx");
        QCOMPARE(XlsxExport::write(path, model.snapshot(), "标题", "黑体", 18), XlsxExport::Result::Written);
        XlsxBook book;
        QVERIFY(book.open(path));
        // One column gets no merge, yet the title is still in A1.
        QVERIFY(book.merges().isEmpty());
        QCOMPARE(book.text("A1"), QString("标题"));
        QCOMPARE(book.text("A3"), QString("007"));
    }
};

QTEST_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
