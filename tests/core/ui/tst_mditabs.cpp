/*
 * Drives MdiTabs over a QMdiArea and a QTabBar whose tab 0 stands for the main window. Each added
 * form gets its own tab, and activating a form selects that tab. Removing a form drops its tab and
 * brings the previous window forward. Placing a form makes its frame fill the given client size,
 * or the area's viewport, without a frame.
 */
#include "core/ui/mditabs.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

class TestMdiTabs : public QObject
{
    Q_OBJECT
private:
    // Adds a bare widget with the given caption and object name as a shown subwindow. The tab
    // tooltips are read back from that name.
    static QWidget *form(QMdiArea &area, const QString &caption, const QString &name)
    {
        auto *w = new QWidget;
        w->setWindowTitle(caption);
        w->setObjectName(name);
        area.addSubWindow(w)->show();
        return w;
    }

private slots:
    void tabsFollowTheWindows()
    {
        QMdiArea area;
        QTabBar bar;
        bar.addTab(QStringLiteral("主窗口"));
        MdiTabs tabs(&area, &bar);
        area.resize(800, 600);
        area.show();
        QWidget *a = form(area, QStringLiteral("库存报警"), QStringLiteral("kcbj"));
        QWidget *b = form(area, QStringLiteral("销售出库单"), QStringLiteral("xsd"));
        tabs.AddMdiTab(a);
        tabs.AddMdiTab(b);
        QCOMPARE(bar.count(), 3);
        // Tab 0 belongs to the main window, so the first form's tab is index 1, and its tooltip is
        // "ts_" followed by the object name.
        QCOMPARE(bar.tabToolTip(1), QStringLiteral("ts_kcbj"));
        tabs.ActivateMdiTab(a);
        QCOMPARE(bar.currentIndex(), 1);
        tabs.ActivateMdiTab(b);
        QCOMPARE(bar.currentIndex(), 2);

        // Removing the active last tab makes the one before it active and shows its window.
        a->parentWidget()->showMinimized();
        tabs.RemoveMdiTab(b);
        QCOMPARE(bar.count(), 2);
        QCOMPARE(bar.currentIndex(), 1);
        QVERIFY(!a->parentWidget()->isMinimized());
        QCOMPARE(area.activeSubWindow()->widget(), a);
    }

    void onlyRegisteredWindowLeavesTheFirstTab()
    {
        QMdiArea area;
        QTabBar bar;
        bar.addTab(QStringLiteral("主窗口"));
        MdiTabs tabs(&area, &bar);
        QWidget *a = form(area, QStringLiteral("库存报警"), QStringLiteral("kcbj"));
        tabs.AddMdiTab(a);
        bar.setCurrentIndex(0); // the first tab active: the remembered index - 1 would be -1
        tabs.RemoveMdiTab(a);
        QCOMPARE(bar.count(), 1);
        QCOMPARE(bar.currentIndex(), 0);
    }

    void placeFillsTheClientArea()
    {
        QMdiArea area;
        QTabBar bar;
        MdiTabs tabs(&area, &bar);
        area.resize(640, 480);
        area.show();
        QWidget *a = form(area, QStringLiteral("库存报警"), QStringLiteral("kcbj"));
        tabs.setClientSize(500, 300);
        tabs.PlaceMdiForm(a, QStringLiteral("F"), QStringLiteral("H"));
        // The frame is the form's parent subwindow, placed at the area's origin with exactly the
        // client size.
        QCOMPARE(a->parentWidget()->geometry(), QRect(0, 0, 500, 300));
        // No background picture: the area's own size.
        tabs.setClientSize(-6, -30);
        tabs.PlaceMdiForm(a, QStringLiteral("F"), QStringLiteral("N"));
        QCOMPARE(a->parentWidget()->size(), area.viewport()->size());
        QVERIFY(a->parentWidget()->windowFlags() & Qt::FramelessWindowHint);
    }
};

QTEST_MAIN(TestMdiTabs)
#include "tst_mditabs.moc"
