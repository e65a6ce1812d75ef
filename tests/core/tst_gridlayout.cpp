/*
 * Checks the grid-column layout helpers: the close check on frozen versus shown columns, applying
 * saved or edited layout rows to column states, storing and reloading rows in the database, and
 * the editable table model over the rows. Every test starts from the same four column states given
 * by fourColumns(), and rows come from the local row() helper. Database tests run in a fresh
 * TestHome, and each save for a name is expected to replace that name's stored rows whole.
 */
#include "core/gridlayout.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {
// Builds one row for the "XSD" layout whose caption is derived from its index; shown is the "T" or
// "F" flag kept as text.
GridLayoutRow row(int index, int width, const char *shown)
{
    return {"XSD", index, QString("列%1").arg(index), width, QString(shown)};
}
// Widths 80, 120, 60, 100. The third field is visibility: the fourth column starts hidden and
// fromColumns stores it as "F". The fourth field is false only for the third column, which
// applySaved leaves untouched.
QVector<GridColumnState> fourColumns()
{
    return {{"编码", 80, true, true}, {"名称", 120, true, true}, {"单价", 60, true, false}, {"备注", 100, false, true}};
}
} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT
private slots:
    // Each case gives a frozen count, one shown flag per row and the expected message; an empty
    // message means the layout may be closed.
    void closeCheck_data()
    {
        QTest::addColumn<int>("frozen");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("one frozen, none shown") << 1 << QStringList{"F", "F", "F"} << "显示列不能少于2！";
        QTest::newRow("one frozen, one shown") << 1 << QStringList{"T", "F", "F"} << "显示列不能少于2！";
        // With one frozen column, two shown rows are enough.
        QTest::newRow("one frozen, two shown") << 1 << QStringList{"T", "F", "T"} << "";
        // With two frozen columns, two shown rows fail and the message asks for 3, so the required
        // count grows with the frozen count.
        QTest::newRow("two frozen, two shown") << 2 << QStringList{"T", "T", "F"} << "显示列不能少于3！";
        // With nothing frozen, even zero shown rows pass.
        QTest::newRow("no frozen columns") << 0 << QStringList{"F", "F"} << "";
        // With no rows at all, the check passes whatever the frozen count.
        QTest::newRow("no rows") << 1 << QStringList{} << "";
    }
    void closeCheck()
    {
        QFETCH(int, frozen);
        QFETCH(QStringList, shown);
        QFETCH(QString, message);
        QVector<GridLayoutRow> rows;
        // Every row gets width 50, so only the shown flags vary between cases.
        for (int i = 0; i < shown.size(); ++i)
            rows.append(row(i, 50, qPrintable(shown.at(i))));
        QCOMPARE(GridLayout::closeCheck(rows, frozen), message);
    }

    void savedLayoutSetsWidthsAndVisibility()
    {
        auto cols = fourColumns();
        // fewer rows than columns: the rest stay; XH 2 is a calculated column and is left alone
        GridLayout::applySaved(cols, "XSD", {row(0, 33, "F"), row(2, 44, "F"), row(3, 55, "T")});
        // Row index 0 sets width 33 and hides the first column.
        QCOMPARE(cols.at(0).width, 33);
        QVERIFY(!cols.at(0).visible);
        // No row has index 1, so the second column keeps 120 and stays visible.
        QCOMPARE(cols.at(1).width, 120);
        QVERIFY(cols.at(1).visible);
        // The row for index 2 is ignored, so the third column keeps 60.
        QCOMPARE(cols.at(2).width, 60);
        QVERIFY(cols.at(2).visible);
        QCOMPARE(cols.at(3).width, 55);
        QVERIFY(cols.at(3).visible);
    }

    void emptyNameChangesNothing()
    {
        auto cols = fourColumns();
        // An empty layout name leaves every column as it was, even when a row matches.
        GridLayout::applySaved(cols, "", {row(0, 33, "F")});
        QCOMPARE(cols.at(0).width, 80);
        QVERIFY(cols.at(0).visible);
    }

    void editedRowsApplyByPosition()
    {
        auto cols = fourColumns();
        // rows kept in XH order; the i-th row sets the i-th column, calculated or not
        GridLayout::applyEdited(cols, {row(5, 11, "T"), row(1, 22, "F")});
        // The second row, index 1, lands on the first column: position decides, not the index
        // field.
        QCOMPARE(cols.at(0).width, 22);
        QVERIFY(!cols.at(0).visible);
        QCOMPARE(cols.at(1).width, 11);
        // There is no third row, so the third column keeps 60.
        QCOMPARE(cols.at(2).width, 60);
    }

    void saveReplacesTheStoredRows()
    {
        TestHome home;
        Database &db = home.dm().db();
        // A row saved under a second name shows that names are stored apart.
        GridLayout::save(db, "XSD", GridLayout::fromColumns("XSD", fourColumns()));
        GridLayout::save(db, "RKD", {{"RKD", 0, "编码", 70, "T"}});
        auto rows = GridLayout::load(db, "XSD");
        // All four columns are stored, the hidden one with "F".
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(3).caption, QString("备注"));
        QCOMPARE(rows.at(3).shown, QString("F"));
        QCOMPARE(rows.at(1).width, 120);

        // Edit one width and drop the last row; saving again must replace the rows rather than
        // merge them, so the reload returns three.
        rows[1].width = 99;
        rows.removeLast();
        GridLayout::save(db, "XSD", rows);
        rows = GridLayout::load(db, "XSD");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).width, 99);
        // Saving an empty list clears "XSD" only; "RKD" keeps its single row.
        GridLayout::save(db, "XSD", {});
        QVERIFY(GridLayout::load(db, "XSD").isEmpty());
        QCOMPARE(GridLayout::load(db, "RKD").size(), 1);
    }

    void failedSaveLeavesTheStoredRows()
    {
        TestHome home;
        Database &db = home.dm().db();
        GridLayout::save(db, "XSD", {{"XSD", 0, "编码", 70, "T"}});
        // Refuses inserts into GG_BD whose T_Name equals the second row's caption, so the save
        // fails after the first row is written.
        TestFaults::refuse(db, "no_bad", "GG_BD", "insert", "refused", "new.T_Name='坏'");
        QVERIFY_THROWS_EXCEPTION(DbError, GridLayout::save(db, "XSD", {{"XSD", 0, "好", 1, "T"}, {"XSD", 1, "坏", 2, "T"}}));
        const auto rows = GridLayout::load(db, "XSD");
        // The earlier single row survives the failed save, and a transaction depth of 0 shows that
        // no transaction was left open.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).caption, QString("编码"));
        QCOMPARE(db.transactionDepth(), 0);
    }

    void modelEditsAndClears()
    {
        GridLayoutModel m;
        // The tester checks the model's invariants on every change and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setRows(GridLayout::fromColumns("XSD", fourColumns()));
        QCOMPARE(m.rowCount(), 4);
        QVERIFY(m.setData(m.index(0, GridLayoutModel::Width), "150"));
        // Text that is not a number is refused, and the width stays at 150.
        QVERIFY(!m.setData(m.index(0, GridLayoutModel::Width), "宽")); // not a number: refused
        QCOMPARE(m.rows().at(0).width, 150);
        QVERIFY(m.setData(m.index(0, GridLayoutModel::Shown), "F"));
        QCOMPARE(m.rows().at(0).shown, QString("F"));
        m.clear();
        QCOMPARE(m.rowCount(), 0);
    }
};

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
