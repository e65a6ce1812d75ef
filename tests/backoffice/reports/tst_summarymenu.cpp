/*
 * Checks that three summary windows open from their menu items as a SummaryWindow inside an MDI
 * subwindow, with the expected title, geometry and title-bar buttons. Each must come back as the
 * same window when opened again and close through "退出". Each row starts from a fresh TestHome with
 * the clock at 2024-05-02 09:00, user 853 logged in and the back-office windows registered.
 */
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/reports/summarywindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

class TestSummaryMenu : public QObject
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
        registerBackOfficeWindows();
    }
    void cleanup() { m_home.reset(); }

    // Each summary opens from its menu item at the top left of the client area, less 6 and 4,
    // with the buttons its window has, and "退出" frees it.
    void opensFromTheMenu_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("minimizeBox");
        // Only the sales performance summary keeps a minimise button.
        QTest::newRow("ranking") << "CD_XSPH" << "商品销售排行" << false;
        QTest::newRow("performance") << "CD_XSDYJCX" << "销售业绩汇总表" << true;
        QTest::newRow("stock summary") << "N4" << "进销存汇总表" << false;
    }
    void opensFromTheMenu()
    {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(bool, minimizeBox);
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1100, 760);
        w.show();
        // Waits for exposure so the MDI viewport has its final size before the geometry check.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.clickMenuItem(menu));
        auto *form = qobject_cast<SummaryWindow *>(w.openWindow(menu));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QVERIFY(sub);
        const QSize area = w.mdiArea()->viewport()->size();
        // For example, a viewport of 1000×700 would give a subwindow of 994×696 at the origin.
        QCOMPARE(sub->geometry(), QRect(0, 0, area.width() - 6, area.height() - 4));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(bool(sub->windowFlags() & Qt::WindowMinimizeButtonHint), minimizeBox);
        // Opening it again brings the same window forward.
        QVERIFY(w.clickMenuItem(menu));
        QCOMPARE(w.openWindow(menu), form);
        form->action(QStringLiteral("退出[&E]"))->trigger();
        // Polled because the freed window may go only once pending events are processed.
        QTRY_VERIFY(!w.openWindow(menu));
    }
};

QTEST_MAIN(TestSummaryMenu)
#include "tst_summarymenu.moc"
