/*
 * Tests the stock windows reached from the main menu. These are the stock alarm in an MDI
 * subwindow with its own tab, the expiry alarm as a single top-level window, the logged-in user's
 * label list, and the summary opened from the stock detail table. Each test starts from a fresh
 * TestHome with the clock at 2024-05-02 09:00, user 853 logged in, the shop data from fillShop and
 * the back-office windows registered. Closing the expiry alarm only hides it, so cleanup deletes
 * its instance.
 */
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/mditabs.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/reports/stockalarmwindows.h"
#include "ui/reports/tbb_txm.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Fills one category, 01, with two goods. Good 001 holds 2 against a lower limit KCXX of 5, and
// its batch expires 2024-05-05. Good 002 holds 3 against a limit of 1 and expires 2024-09-01.
void fillShop(const Database &db)
{
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '饮料')"));
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, KCXX) values ('001', '可乐', '01', 5), "
                              "('002', '面包', '01', 1)"));
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE) values "
                              "('001', 'P1', '2024-05-05 00:00:00', 2, 20), ('002', 'P1', '2024-09-01 00:00:00', 3, 30)"));
}

} // namespace

class TestStockAlarmMenu : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        fillShop(m_home->dm().db());
        registerBackOfficeWindows();
    }
    void cleanup()
    {
        // Deleted so the next test builds its own alarm; deleting a null pointer does nothing.
        delete TYXQ::instance();
        m_home.reset();
    }

    // The stock alarm sits in the tab bar while open, at 750 by 500 in the top left corner.
    void stockAlarmFromTheMenu()
    {
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1100, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The tab count is taken first so the later checks are relative to it.
        const int tabs = MdiTabsInstance->bar()->count();
        QVERIFY(w.clickMenuItem(QStringLiteral("N2")));
        auto *form = qobject_cast<TBBKCBJ *>(w.openWindow(QStringLiteral("N2")));
        QVERIFY(form);
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QCOMPARE(sub->geometry(), QRect(0, 0, 750, 500));
        QCOMPARE(MdiTabsInstance->bar()->count(), tabs + 1);
        form->action(QStringLiteral("汇总[&H]"))->trigger();
        // Only 001 is below its limit: 2 < 5, while 002 has 3 ≥ 1.
        QCOMPARE(form->grid()->view()->model()->rowCount(), 1);
        QCOMPARE(form->lines().first().code, QStringLiteral("001"));
        form->action(QStringLiteral("退出[&E]"))->trigger();
        QTRY_VERIFY(!w.openWindow(QStringLiteral("N2")));
        QCOMPARE(MdiTabsInstance->bar()->count(), tabs);
    }

    // The expiry alarm runs when made; closing hides it with "1" days and an empty grid, and
    // the menu shows the same window again.
    void expiryAlarmFromTheMenu()
    {
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_XQBJ")));
        TYXQ *alarm = TYXQ::instance();
        QVERIFY(alarm);
        QVERIFY(alarm->isWindow());
        QVERIFY(alarm->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(alarm->size(), QSize(794, 512));
        // 2024/6/1 is 30 days past the fixed date 2024-05-02. Only 001's batch, expiring
        // 2024-05-05, falls before it; 002's batch expires 2024-09-01.
        QCOMPARE(alarm->rowCount(), 1);
        QCOMPARE(alarm->lastDayText(), QStringLiteral("2024/6/1"));
        alarm->action(QStringLiteral("退出[&E]"))->trigger();
        QVERIFY(!alarm->isVisible());
        // Exit hides the window, resets the day count to "1" and empties the rows.
        QCOMPARE(alarm->dayBox()->text(), QStringLiteral("1"));
        QCOMPARE(alarm->rowCount(), 0);
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_XQBJ")));
        QCOMPARE(TYXQ::instance(), alarm);
        QVERIFY(alarm->isVisible());
        // Showing it again from the menu does not rerun the query.
        QCOMPARE(alarm->rowCount(), 0);
        alarm->dayBox()->setText(QStringLiteral("三"));
        alarm->action(QStringLiteral("查询[&H]"))->trigger();
        // A day count that is not an integer is refused with a message.
        QCOMPARE(responder.lastText(), QStringLiteral("“三”不是有效的整数！"));
    }

    // "条码打印" opens the logged-in user's own label list.
    void labelsFromTheMenu()
    {
        ScriptedResponder responder;
        Database &db = m_home->dm().db();
        // Label rows exist for 853 and for 85. Only the logged-in user's row may be listed, not
        // one whose ID is a prefix of it.
        db.execute(QStringLiteral("insert into BM_TXM (ID, XH, SPBM, SL) values ('853', 1, '001', 2), "
                                  "('85', 1, '002', 1)"));
        Tform1 w(m_home->dm());
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_TMDY")));
        auto *labels = qobject_cast<TBB_TXM *>(w.openWindow(QStringLiteral("CD_TMDY")));
        QVERIFY(labels);
        QCOMPARE(labels->windowTitle(), QStringLiteral("条型码打印"));
        QCOMPARE(labels->lines().size(), 1);
        QCOMPARE(labels->lines().first().code, QStringLiteral("001"));
    }

    // "汇总统计" of the stock detail table opens the summary once; it goes with the table.
    void summaryFromTheStockDetailTable()
    {
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1100, 760);
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_KCMX")));
        QWidget *table = w.openWindow(QStringLiteral("CD_KCMX"));
        QVERIFY(table);
        QPushButton *button = nullptr;
        for (QPushButton *b : table->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("汇总统计"))
                button = b;
        QVERIFY(button);
        button->click();
        // The summary is reached through its own MenuWindows id rather than a menu item.
        auto *summary = qobject_cast<TBBKCDTBHZ *>(w.openWindow(MenuWindows::StockDetailSummaryId));
        QVERIFY(summary);
        QCOMPARE(summary->windowTitle(), QStringLiteral("库存明细汇总"));
        QCOMPARE(summary->lines().size(), 1);
        // Both goods are in category 01, giving one summary line labelled with the category's code
        // and name.
        QCOMPARE(summary->lines().first().group, QStringLiteral("01:饮料"));
        button->click();
        // A second click brings the same summary forward instead of making another.
        QCOMPARE(w.openWindow(MenuWindows::StockDetailSummaryId), summary);
        // Closing the table's subwindow must take the summary with it.
        qobject_cast<QMdiSubWindow *>(table->parentWidget())->close();
        QTRY_VERIFY(!w.openWindow(MenuWindows::StockDetailSummaryId));
    }
};

QTEST_MAIN(TestStockAlarmMenu)
#include "tst_stockalarmmenu.moc"
