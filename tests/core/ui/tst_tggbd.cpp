/*
 * Tests TGGBD, the column-layout dialog for a DataGrid, against a two-row, three-column model in a
 * test database. The dialog copies the grid's columns into a GridLayoutModel of caption, width and
 * shown flag ("T" or "F"). Its exit button requires at least two shown columns and applies the
 * edits to the grid without storing them. The save button writes them to GG_BD under the report
 * name, and the clear button empties only the dialog's rows. The withheld-column tests check that
 * a DataGrid's withheld fields override every way of showing a column.
 */
#include "core/gridlayout.h"
#include "core/ui/datagrid.h"
#include "core/ui/gridservices.h"
#include "core/ui/tggbd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

namespace {
// Each test builds its own Fixture, so the database, the grid and the responder start fresh. The
// responder records the messages the code shows, which are read back through messages() and
// lastText().
struct Fixture
{
    TestHome home;
    QStandardItemModel source{2, 3};
    DataGrid grid;
    ScriptedResponder responder;
    Fixture()
    {
        source.setHorizontalHeaderLabels({"SPBM", "SPMC", "SL"});
        // Each column binds a source field to a caption and a width. These become the dialog's
        // three rows, in this order.
        grid.setModel(&source, {GridColumn::text("SPBM", "商品编码", 90), GridColumn::text("SPMC", "商品名称", 150),
                                GridColumn::text("SL", "数量", 60)});
        grid.setFrozenColumns(1);
    }
    Database &db() { return home.dm().db(); }
};
} // namespace

class TestTGGBD : public QObject
{
    Q_OBJECT
private slots:
    void startsFromTheGridsColumns()
    {
        Fixture f;
        TGGBD dialog(&f.grid, "XSD", f.db());
        // The tester checks the rows model's signals and indexes against Qt's model rules for as
        // long as the dialog lives.
        QAbstractItemModelTester tester(dialog.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(dialog.windowTitle(), QString("表栏"));
        QCOMPARE(dialog.size(), QSize(520, 345));
        QCOMPARE(dialog.rows()->rowCount(), 3);
        QCOMPARE(dialog.rows()->rows().at(1).caption, QString("商品名称"));
        QCOMPARE(dialog.rows()->rows().at(1).width, 150);
        QCOMPARE(dialog.rowsGrid()->columnTitle(0), QString("表栏"));
        QCOMPARE(dialog.rowsGrid()->columnTitle(1), QString("宽度"));
        QCOMPARE(dialog.rowsGrid()->columnTitle(2), QString("显示"));
        QVERIFY(!f.db().exists("select 1 from GG_BD where BBName=?", {"XSD"})); // cached, not saved
    }

    void tooFewShownColumnsKeepTheDialogOpen()
    {
        Fixture f;
        TGGBD dialog(&f.grid, "XSD", f.db());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *rows = dialog.rows();
        // Hiding all three rows leaves no shown column, below the minimum of two that the exit
        // button enforces.
        for (int r = 0; r < 3; ++r)
            rows->setData(rows->index(r, GridLayoutModel::Shown), "F");
        dialog.exitButton()->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.responder.messages().size(), 1);
        QCOMPARE(f.responder.lastText(), QString("显示列不能少于2！"));
        QCOMPARE(f.responder.messages().last().caption, QString("提示："));
        QCOMPARE(f.responder.messages().last().icon, Messages::Icon::Warning);
        QVERIFY(f.grid.isColumnVisible(0)); // nothing applied yet

        // Showing rows 0 and 2 while row 1 stays hidden gives two shown columns, enough to let the
        // dialog close.
        rows->setData(rows->index(0, GridLayoutModel::Shown), "T");
        rows->setData(rows->index(2, GridLayoutModel::Shown), "T");
        rows->setData(rows->index(2, GridLayoutModel::Width), 77);
        dialog.exitButton()->click();
        QVERIFY(!dialog.isVisible());
        // closing without saving applies to the open grid, and hides the field of a query too
        QVERIFY(!f.grid.isColumnVisible(1));
        QVERIFY(!f.grid.column(1).fieldVisible);
        QCOMPARE(f.grid.columnWidth(2), 77);
        QVERIFY(!f.db().exists("select 1 from GG_BD where BBName=?", {"XSD"}));
    }

    // A column the user's rights withhold stays hidden whatever the dialog, a saved layout or a
    // later call says, and stays out of exports and prints.
    void withheldColumnStaysHidden_data()
    {
        QTest::addColumn<QString>("door");
        QTest::newRow("ticked in the dialog") << "dialog";
        QTest::newRow("saved layout applied") << "layout";
        QTest::newRow("shown by a call") << "call";
        QTest::newRow("columns set again") << "columns";
    }
    void withheldColumnStaysHidden()
    {
        QFETCH(QString, door);
        Fixture f;
        // The field is matched without regard to case: "sl" withholds the column bound to "SL",
        // which is index 2.
        f.grid.setWithheldFields({"sl"});
        QVERIFY(f.grid.isWithheld(2));
        QVERIFY(!f.grid.isColumnVisible(2));
        if (door == "dialog") {
            TGGBD dialog(&f.grid, "XSD", f.db());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.rows()->rows().at(2).shown, QString("F"));
            dialog.rows()->setData(dialog.rows()->index(2, GridLayoutModel::Shown), "T");
            dialog.exitButton()->click();
            QVERIFY(!dialog.isVisible());
        } else if (door == "layout") {
            GridLayout::save(f.db(), "XSD", {{"XSD", 0, "商品编码", 90, "T"}, {"XSD", 1, "商品名称", 150, "T"},
                                              {"XSD", 2, "数量", 60, "T"}});
            ApplyGridColumnLayout(f.db(), &f.grid, "XSD");
        } else if (door == "call") {
            f.grid.setColumnVisible(2, true);
            f.grid.setFieldVisible(2, true);
        } else {
            // This column set drops SPMC, so SL moves to index 1. That is why the index is looked
            // up by field below.
            f.grid.setColumns({GridColumn::text("SPBM", "商品编码", 90), GridColumn::text("SL", "数量", 60)});
        }
        const int i = f.grid.columnIndex("SL");
        QVERIFY(!f.grid.isColumnVisible(i));
        QVERIFY(!f.grid.column(i).fieldVisible);
        // No column of the table snapshot may carry the SL field, in any case.
        for (const TableColumn &c : f.grid.tableSnapshot().columns)
            QVERIFY(c.field.compare("SL", Qt::CaseInsensitive) != 0);
        // Giving the right back lets the column be shown again.
        f.grid.setWithheldFields({});
        f.grid.setColumnVisible(i, true);
        QVERIFY(f.grid.isColumnVisible(i));
    }

    void saveStoresAndClearRemoves()
    {
        Fixture f;
        {
            TGGBD dialog(&f.grid, "XSD", f.db());
            dialog.rows()->setData(dialog.rows()->index(1, GridLayoutModel::Width), 200);
            dialog.saveButton()->click();
            QCOMPARE(f.responder.lastText(), QString("保存成功！"));
            QCOMPARE(f.responder.messages().last().caption, QString("提示："));
            // Closing as accepted applies the edited width to the grid, and the last check of this
            // test relies on that.
            dialog.done(QDialog::Accepted);
        }
        const auto rows = GridLayout::load(f.db(), "XSD");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).width, 200);
        QCOMPARE(rows.at(2).shown, QString("T"));
        {
            TGGBD dialog(&f.grid, "XSD", f.db()); // opens on the saved rows
            QCOMPARE(dialog.rows()->rows().at(1).width, 200);
            dialog.clearButton()->click();
            QCOMPARE(dialog.rows()->rowCount(), 0);
            QCOMPARE(GridLayout::load(f.db(), "XSD").size(), 3); // cleared only in the dialog
            dialog.saveButton()->click();
            dialog.done(QDialog::Accepted); // no rows: nothing to check, nothing applied
        }
        // Saving with no rows removes the stored layout for XSD. The grid still keeps the width of
        // 200 that the first dialog applied.
        QVERIFY(GridLayout::load(f.db(), "XSD").isEmpty());
        QCOMPARE(f.grid.columnWidth(1), 200);
    }

    void failedSaveIsReportedAndKeepsTheEdits()
    {
        Fixture f;
        GridLayout::save(f.db(), "XSD", {{"XSD", 0, "旧", 10, "T"}});
        // Makes the database refuse GG_BD inserts whose new T_KD is 0, with the text "width zero".
        TestFaults::refuse(f.db(), "no_zero", "GG_BD", "insert", "width zero", "new.T_KD=0");
        TGGBD dialog(&f.grid, "XSD", f.db());
        dialog.rows()->setData(dialog.rows()->index(0, GridLayoutModel::Width), 0);
        dialog.saveButton()->click();
        QVERIFY(f.responder.lastText().startsWith("保存失败！原因："));
        QVERIFY(f.responder.lastText().contains("width zero"));
        QCOMPARE(f.responder.messages().last().icon, Messages::Icon::Warning);
        // The stored row still has width 10, so the refused save leaves the earlier layout in
        // place while the dialog keeps its edit.
        QCOMPARE(GridLayout::load(f.db(), "XSD").at(0).width, 10);
        QCOMPARE(dialog.rows()->rows().at(0).width, 0);
    }
};

QTEST_MAIN(TestTGGBD)
#include "tst_tggbd.moc"
