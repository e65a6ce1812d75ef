/*
 * Exercises the TBM_KH customer editor: the count box, defaults for a new row, saving while a sale
 * is posted from another connection, discount validation, read-only account columns, the
 * points-correction right and hand-off, the single-member refresh, and the recent-card query. init
 * logs in as 853, fixes the clock and seeds two gold-card members that differ only in code, name
 * and registration time. cleanup unregisters the points correction, clears PointsAdjustMember and
 * resets the clock. That way a registration or handed member from one test cannot reach the next.
 */
#include "backoffice/masterdata/tbm_kh.h"
#include "backoffice/shell/tform1.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/membertable.h"
#include "rules/members/memberaccount.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Edits a cell through the view's own editor, so the same delegate checks run as for a user.
// Return commits the text and closes the editor.
void typeIntoCell(MasterEditor &e, int row, const QString &field, const QString &text)
{
    DataGrid *grid = e.grid();
    grid->setCurrentCell(row, grid->columnIndex(field));
    QTableView *view = grid->view();
    view->setFocus();
    view->edit(view->currentIndex());
    // A QPointer is used because the view deletes the editor after commit, and the wait at the end
    // relies on it reading null then.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY(editor);
    editor->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The cell takes the text on the next pass of the event loop.
    QTRY_VERIFY(!editor);
}

// Collects every item text of a combo box in order, so whole item lists can be compared.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestTBM_KH : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        // The clock is set to later on the day 0002 was registered, while 0001 is older, which the
        // recent-card query relies on.
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
        const QString sql = QStringLiteral("insert into BM_KH (BM, MC, JB, RQ, JG, ZK, ZJF, DXJF, SYJF, LJXF, ZHYE, ZHQK) "
                                           "values (?, ?, ?, ?, '售价一', 0.9, 10, 0, 10, 100, 50, 0)");
        db().execute(sql, {QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("金卡"),
                           QDateTime(QDate(2026, 1, 5), QTime(9, 0))});
        db().execute(sql, {QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("金卡"),
                           QDateTime(QDate(2026, 3, 10), QTime(10, 0))});
    }
    void cleanup()
    {
        MenuWindows::unregister(MenuWindows::PointsCorrectionId);
        PointsAdjustMember.clear();
        Clock::set({});
        m_home.reset();
    }

    // The count box holds every customer, the walk-in one included, and an item per level;
    // a save counts again.
    void countsOnOpenAndAfterSave()
    {
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        // The table shows two rows, but the count reads 3 because the walk-in customer is counted
        // too.
        QCOMPARE(w.table().rowCount(), 2);
        QCOMPARE(w.countBox()->currentText(), QStringLiteral("3"));
        QCOMPARE(items(w.countBox()), (QStringList{"有1个", "有2个金卡"}));

        w.navigator()->button(GridNavigator::Insert)->click();
        // Insert gives the next code after the highest existing one, price level 原价 and discount
        // 1.
        QCOMPARE(w.table().value(2, QStringLiteral("BM")).toString(), QStringLiteral("0003"));
        QCOMPARE(w.table().value(2, QStringLiteral("JG")).toString(), QStringLiteral("原价"));
        QCOMPARE(w.table().value(2, QStringLiteral("ZK")).toDouble(), 1.0);
        typeIntoCell(w, 2, QStringLiteral("MC"), QStringLiteral("王五"));
        typeIntoCell(w, 2, QStringLiteral("JB"), QStringLiteral("银卡"));
        w.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        // Saving recounts: the new silver-card member raises the total to 4 and adds a level item.
        QCOMPARE(w.countBox()->currentText(), QStringLiteral("4"));
        QCOMPARE(items(w.countBox()), (QStringList{"有1个", "有2个金卡", "有1个银卡"}));
    }

    // A sale approved at the front counter while the editor is open: the save of a typed phone
    // number and level leaves the sale's spending, points, balance and debt as posted.
    void salePostedMeanwhileSurvivesSave()
    {
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        typeIntoCell(w, 0, QStringLiteral("DH"), QStringLiteral("13800000000"));
        typeIntoCell(w, 0, QStringLiteral("JB"), QStringLiteral("钻石卡"));
        // A second connection posts a sale for 0001 while the editor holds unsaved edits to that
        // same row.
        Database till(QStringLiteral("till"));
        QVERIFY(m_home->openDatabase(till));
        MemberAccount::UpdateMemberAccount(till, QStringLiteral("0001"), true, 200, 30, 20, 20,
                                           MemberAccount::StoredValueShortText);
        w.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        const QSqlRecord saved = db().rows(QStringLiteral("select * from BM_KH where BM='0001'")).value(0);
        QCOMPARE(saved.value(QStringLiteral("DH")).toString(), QStringLiteral("13800000000"));
        QCOMPARE(saved.value(QStringLiteral("JB")).toString(), QStringLiteral("钻石卡"));
        // The posted figures survive the save. Spending goes from 100 to 300, total and usable
        // points from 10 to 30, balance from 50 to 30 and debt from 0 to 30. So the save writes
        // only the typed columns.
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("LJXF"))), 300.0);
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("ZJF"))), 30.0);
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("SYJF"))), 30.0);
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("ZHYE"))), 30.0);
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("ZHQK"))), 30.0);
        // The saved row shows the posted figures.
        QCOMPARE(Database::toNumber(w.table().value(0, QStringLiteral("ZJF"))), 30.0);
    }

    // A discount rate out of its range is refused with its reason where it is typed: the cell
    // shows the rate it had, and the save writes nothing of it.
    void discountOutOfRange_data()
    {
        QTest::addColumn<QString>("typed");
        // -0.5 and 0 fail the "greater than 0" rule, and 90, typed as a percentage, fails the "at
        // most 1" rule.
        QTest::newRow("-0.5") << "-0.5";
        QTest::newRow("0") << "0";
        QTest::newRow("90 per cent") << "90";
    }
    void discountOutOfRange()
    {
        QFETCH(QString, typed);
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        DataGrid *grid = w.grid();
        // The grid column is mapped to its model column through sourceColumn, since grid order
        // need not match model order.
        const QModelIndex cell = grid->gridModel()->index(0, grid->column(grid->columnIndex(QStringLiteral("ZK"))).sourceColumn);
        const QString shown = cell.data().toString();
        typeIntoCell(w, 0, QStringLiteral("ZK"), typed);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("折扣率须是大于0且不大于1的数（1表示不打折，0.9表示九折）！")});
        QCOMPARE(cell.data().toString(), shown);
        // The refused rate never reaches the table, which still holds 0.9.
        QCOMPARE(w.table().value(0, QStringLiteral("ZK")).toDouble(), 0.9);
        w.action(QStringLiteral("保存[&S]"))->trigger();
        // Saving after the refusal leaves the stored rate at 0.9.
        QCOMPARE(db().scalar(QStringLiteral("select ZK from BM_KH where BM='0001'")).toDouble(), 0.9);
    }

    // Points, spending, balance and debt are shown read-only; level and discount are typed.
    void accountColumnsReadOnly()
    {
        TBM_KH w(dm());
        const QAbstractItemModel *m = w.grid()->gridModel();
        const auto editable = [&](const QString &field) {
            return bool(m->index(0, w.grid()->column(w.grid()->columnIndex(field)).sourceColumn).flags() & Qt::ItemIsEditable);
        };
        // Every field in MemberTable::accountFields must be non-editable; the field name is
        // printed on failure.
        for (const QString &field : MemberTable::accountFields())
            QVERIFY2(!editable(field), qPrintable(field));
        for (const char *field : {"JB", "ZK", "JG", "JSRJF", "ZJRQ"})
            QVERIFY2(editable(QLatin1String(field)), field);
    }

    // "积分修改" needs right 15 of the logged-in employee (by code); it hands the member under the
    // cursor to what is registered as the points correction.
    void pointsCorrection_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("handed");
        QTest::newRow("right 15") << "101" << true << QStringList() << "0002";
        // Holding the right with no action registered gives no message and hands nothing.
        QTest::newRow("right 15, no correction yet") << "101" << false << QStringList() << "";
        QTest::newRow("namesake holds it") << "102" << true << QStringList{"您没有权操作，请联系管理员！"} << "";
    }
    void pointsCorrection()
    {
        QFETCH(QString, user);
        QFETCH(bool, registered);
        QFETCH(QStringList, messages);
        QFETCH(QString, handed);
        // Two employees share a name but not rights: 101 holds QX-15 and 102 holds QX-13. Since
        // rights are found by code, logging in as 102 is refused.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '张三', 'QX-15,'), ('102', '张三', 'QX-13,')"));
        m_home->loginAs(user);
        Tform1 main(dm());
        QString opened;
        if (registered)
            MenuWindows::registerAction(MenuWindows::PointsCorrectionId,
                                        [&](MainMenuHost &) { opened = PointsAdjustMember; });
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        // Row 1 is member 0002, the code the registered action should read from
        // PointsAdjustMember.
        w.grid()->setCurrentRow(1);
        w.action(QStringLiteral("积分修改"))->trigger();
        QCOMPARE(boxes.texts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(boxes.messages().first().caption, QStringLiteral("提示："));
        QCOMPARE(opened, handed);
    }

    // After a correction only that member's points are read again; edits elsewhere stay.
    void correctionRefreshKeepsEdits()
    {
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        typeIntoCell(w, 1, QStringLiteral("MC"), QStringLiteral("李四四"));
        // The points are changed directly in the database, as a correction would leave them,
        // before only 0001 is refreshed.
        db().execute(QStringLiteral("update BM_KH set ZJF=80, DXJF=20, SYJF=60 where BM='0001'"));
        w.refreshMemberPoints(QStringLiteral("0001"));
        QCOMPARE(Database::toNumber(w.table().value(0, QStringLiteral("SYJF"))), 60.0);
        QCOMPARE(w.table().value(1, QStringLiteral("MC")).toString(), QStringLiteral("李四四"));
        // The unsaved rename of 0002 is still pending after the refresh.
        QVERIFY(w.table().isChanged());
    }

    // "查询" lists today's cards for 1; 1.5 is refused and the list stays; the counts stay.
    void queryRecentCards()
    {
        ScriptedResponder boxes;
        TBM_KH w(dm());
        w.show();
        QCOMPARE(w.daysBox()->text(), QStringLiteral("0"));
        // One day covers today only, so just 0002, registered on the clock's day, is listed.
        w.daysBox()->setText(QStringLiteral("1"));
        w.queryButton()->click();
        QCOMPARE(w.table().rowCount(), 1);
        QCOMPARE(w.table().value(0, QStringLiteral("BM")).toString(), QStringLiteral("0002"));
        w.daysBox()->setText(QStringLiteral("1.5"));
        w.queryButton()->click();
        // 1.5 is not a whole number of days: one message, the earlier list stays, and the count
        // box still shows all 3 customers.
        QCOMPARE(boxes.messages().size(), 1);
        QCOMPARE(w.table().rowCount(), 1);
        QCOMPARE(w.countBox()->currentText(), QStringLiteral("3"));
    }
};

QTEST_MAIN(TestTBM_KH)
#include "tst_tbm_kh.moc"
