/*
 * Checks that each cash report in the data table opens from the main menu into an MDI subwindow
 * with the expected title, geometry and title-bar buttons. It also checks that the report closes
 * through its toolbar's exit action without raising any message. Before each row, init fixes the
 * clock, logs in user 853 and registers the back-office windows. cleanup drops the home before
 * clearing the clock.
 */
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

// The cash reports open from the main menu at their places, and "退出" frees them.
class TestCashReportWindows : public QObject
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
    void cleanup()
    {
        m_home.reset();
        Clock::set(QDateTime());
    }

    void openFromTheMenu_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size"); // empty: the client area less 6 and 4
        QTest::addColumn<bool>("minimise");
        // Profit and day book have fixed sizes and a minimise button. The journal has neither, so
        // its size follows the client area.
        QTest::newRow("profit") << "CD_LR" << "利润、现金查询" << QSize(575, 199) << true;
        QTest::newRow("day book") << "CD_RB" << "现金日报表" << QSize(658, 420) << true;
        QTest::newRow("journal") << "N1" << "流水账查询" << QSize() << false;
    }
    void openFromTheMenu()
    {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(bool, minimise);
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1100, 760);
        w.show();
        // Waits until the main window is exposed so the MDI viewport has its final size before the
        // geometry is compared.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.clickMenuItem(menu));
        QWidget *form = w.openWindow(menu);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QVERIFY(sub);
        const QSize area = w.mdiArea()->viewport()->size();
        QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), size.isEmpty() ? QSize(area.width() - 6, area.height() - 4) : size));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(bool(sub->windowFlags() & Qt::WindowMinimizeButtonHint), minimise);
        // The exit action is found by its text among the actions of the form's first toolbar; when
        // several match, the last one is kept.
        QAction *quit = nullptr;
        for (QAction *a : form->findChild<QToolBar *>()->actions())
            if (a->text() == QStringLiteral("退出(&E)"))
                quit = a;
        QVERIFY(quit);
        quit->trigger();
        // Polled because the freed window may disappear only after pending events run; openWindow
        // then returns null for that item.
        QTRY_VERIFY(!w.openWindow(menu));
        // Opening and closing the report must not raise any message box.
        QVERIFY(responder.messages().isEmpty());
    }
};

QTEST_MAIN(TestCashReportWindows)
#include "tst_cashreportwindows.moc"
