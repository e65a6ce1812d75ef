/*
 * Checks that the stock-detail summary window TBBKCDTBHZ regroups its lines when the grouping box
 * changes. Each test gets a fresh TestHome seeded by fillShop with two goods and their stock rows,
 * then drives the box and reads back the group keys and the grid's first column title. A
 * ScriptedResponder records message boxes instead of showing them, so the refusal of an empty box
 * is checked by its text and caption.
 */
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/reports/stockalarmwindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Goods 002 has no category and no maker but does have a remark. Grouping by category therefore
// puts it under the empty key ":", and grouping by remark puts 001 under the empty group and 002
// under '促销'.
void fillShop(const Database &db)
{
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '饮料')"));
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, SCCJ, BZ) values ('001', '可乐', '01', '甲厂', ''), "
                              "('002', '面包', NULL, NULL, '促销')"));
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE) values "
                              "('001', 'P1', 2, 20), ('002', 'P1', 3, 30)"));
}

// Collects only each summary line's group key, in the window's order, so groupings can be compared
// without the amounts.
QStringList groups(const TBBKCDTBHZ &w)
{
    QStringList out;
    for (const StockDetailSummary::Line &l : w.lines())
        out << l.group;
    return out;
}

} // namespace

class TestStockAlarmWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

private slots:
    // A new TestHome is made for every test function and reset in cleanup, so rows inserted by
    // fillShop never pile up across tests.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        fillShop(m_home->dm().db());
    }
    void cleanup() { m_home.reset(); }

    // A listed choice changes the grouping; another text keeps it and becomes the caption;
    // an empty box is refused.
    void groupingBox()
    {
        ScriptedResponder responder;
        TBBKCDTBHZ w(m_home->dm());
        w.show();
        QCOMPARE(groups(w), (QStringList{":", "01:饮料"}));
        QCOMPARE(w.grid()->columnTitle(0), QStringLiteral("按类别"));
        // As the next checks show, index 2 is the remark grouping: 002 lands under '促销' and 001
        // under the empty key.
        w.groupingBox()->setCurrentIndex(2);
        QCOMPARE(groups(w), (QStringList{"", "促销"}));
        QCOMPARE(w.grid()->view()->model()->rowCount(), 2);
        w.groupingBox()->setEditText(QStringLiteral("按厂家"));
        QCOMPARE(w.grouping(), StockDetailSummary::Grouping::Remark);
        QCOMPARE(groups(w), (QStringList{"", "促销"}));
        QCOMPARE(w.grid()->columnTitle(0), QStringLiteral("按厂家"));
        QVERIFY(responder.messages().isEmpty());
        w.groupingBox()->setEditText(QString());
        QCOMPARE(responder.lastText(), QStringLiteral("请选择汇总方式！"));
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        QVERIFY(w.lines().isEmpty());
    }
};

QTEST_MAIN(TestStockAlarmWindows)
#include "tst_stockalarmwindows.moc"
