/*
 * Tests the two member reminder windows built on MemberReminderWindow. TSRTX lists members by
 * their SR or SRBAK date (SRBAK is shown under the lunar-birthday title) falling within the days
 * in its box; TXFTX lists members whose ZJRQ lies at least that many days back. Each test fixes
 * the clock and seeds four members. The windows run a first query when constructed, rerun only
 * from the query button, and empty their list when closed. Typed days are checked on every change,
 * and a refused text resets the box to 1; TSRTX writes the value that stands to
 * Settings::BirthdayDaysAhead.
 */
#include "backoffice/masterdata/tsrtx.h"
#include "backoffice/masterdata/txftx.h"
#include "backoffice/shell/tform1.h"
#include "core/pagedtablelist.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Gives the codes of the rows the window's list holds so far; with a long list that is only what
// has been read, not the count shown.
QStringList shownCodes(const MemberReminderWindow &w)
{
    QStringList codes;
    for (int row = 0; row < w.list()->count(); ++row)
        codes << w.list()->value(row, QStringLiteral("BM")).toString();
    return codes;
}

// Replaces the box's text by typing, as the user does over a selection.
void typeDays(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestReminderWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // Every member gets ZJF 12.5 and LJXF 3, which the grid shows as "13" and "3.00".
    void addMember(const QString &code, const QVariant &solar, const QVariant &lunar, const QVariant &lastPurchase)
    {
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, SR, SRBAK, ZJRQ, ZJF, LJXF) values (?, ?, ?, ?, ?, 12.5, 3)"),
                     {code, QStringLiteral("会员") + code, solar, lunar, lastPurchase});
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // 2024-12-20 is lunar 2024-11-20.
        Clock::set(QDateTime(QDate(2024, 12, 20), QTime(9, 0)));
        // A null QVariant of string type, which binds as SQL NULL where a member has no date.
        const QVariant none(QMetaType(QMetaType::QString));
        // Counted from the fixed clock: 0001's SR is 5 days ahead and its ZJRQ 19 days back;
        // 0002's SR is 21 days ahead and its ZJRQ over a year back; 0003's lunar day is 2 days
        // ahead and it has no ZJRQ; 0004's SR is 43 days ahead and its ZJRQ nearly three years
        // back.
        addMember(QStringLiteral("0001"), QStringLiteral("1980-12-25 00:00:00"), none, QStringLiteral("2024-12-01 10:00:00"));
        addMember(QStringLiteral("0002"), QStringLiteral("1980-01-10 00:00:00"), none, QStringLiteral("2023-06-01 10:00:00"));
        addMember(QStringLiteral("0003"), none, QStringLiteral("1985-11-22 00:00:00"), none);
        addMember(QStringLiteral("0004"), QStringLiteral("1980-02-01 00:00:00"), none, QStringLiteral("2022-01-01 10:00:00"));
    }
    void cleanup()
    {
        m_home.reset();
        Clock::set(QDateTime());
    }

    // Made at start-up: N from [XSD] srtxS, written back, and the first query run at once.
    void birthdaysOnCreation()
    {
        Settings::setValue(Settings::BirthdayDaysAhead, QStringLiteral("30"));
        ScriptedResponder boxes;
        TSRTX w(m_home->dm());
        QCOMPARE(w.windowTitle(), QStringLiteral("生日提醒"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.daysBox()->text(), QStringLiteral("30"));
        // With 30 days, 0001 (5), 0002 (21) and 0003 (2) fall inside, while 0004 at 43 does not.
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0002", "0003"}));
        QCOMPARE(w.countBox()->text(), QStringLiteral("3"));
        QVERIFY(w.countBox()->isReadOnly());
        QVERIFY(boxes.messages().isEmpty());
        QCOMPARE(w.queryButton()->text(), QStringLiteral("查询[&H]"));
        QCOMPARE(w.exitButton()->text(), QStringLiteral("退出[&E]"));
        const DataGrid *g = w.grid();
        QCOMPARE(g->columnTitle(g->columnIndex(QStringLiteral("SRBAK"))),
                 QStringLiteral("生日（只能输入任意一个）|农历生日"));
        QCOMPARE(g->gridModel()->data(g->gridModel()->index(0, g->column(g->columnIndex(QStringLiteral("ZJF"))).sourceColumn)),
                 QVariant(QStringLiteral("13")));
        QCOMPARE(g->gridModel()->data(g->gridModel()->index(0, g->column(g->columnIndex(QStringLiteral("LJXF"))).sourceColumn)),
                 QVariant(QStringLiteral("3.00")));
    }

    // Every change is checked; a refused box is set back to 1 (focused when out of range), and
    // the text that stands is written to [XSD] srtxS.
    void dayBoxChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("focused");
        QTest::newRow("valid") << "45" << QStringList{} << "45" << false;
        QTest::newRow("not a number") << "x" << QStringList{"请输入1至180之间的整数！"} << "1" << false;
        QTest::newRow("beyond 180") << "200" << QStringList{"输入天数有误！\n请输入1至180之间的整数！"} << "1" << true;
        QTest::newRow("below 1") << "0" << QStringList{"输入天数有误！\n请输入1至180之间的整数！"} << "1" << true;
    }
    void dayBoxChecks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        QFETCH(QString, box);
        QFETCH(bool, focused);
        TSRTX w(m_home->dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Focus is put on the query button first, so the focused column shows whether the window
        // moved focus back into the box.
        w.queryButton()->setFocus();
        ScriptedResponder boxes;
        w.daysBox()->setText(text);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(w.daysBox()->text(), box);
        QCOMPARE(w.daysBox()->hasFocus(), focused);
        // The setting holds whatever text the box ends with, "1" after any refusal.
        QCOMPARE(Settings::value(Settings::BirthdayDaysAhead), box);
    }

    // Typing "200" over the box: "2" and "20" pass, "200" is refused once.
    void typingChecksEachChange()
    {
        TSRTX w(m_home->dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ScriptedResponder boxes;
        typeDays(w.daysBox(), QStringLiteral("200"));
        // Only the full "200" is refused, giving one message in all.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("输入天数有误！\n请输入1至180之间的整数！")});
        QCOMPARE(w.daysBox()->text(), QStringLiteral("1"));
    }

    // "查询[&H]" runs the days in the box; closing only hides and empties the list.
    void birthdaysQueryAndClose()
    {
        Settings::setValue(Settings::BirthdayDaysAhead, QStringLiteral("7"));
        TSRTX w(m_home->dm());
        // Seven days takes 0001 (5) and 0003 (2); the 60 typed below adds 0002 (21) and 0004 (43),
        // but only once the query button is clicked.
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0003"}));
        w.show();
        typeDays(w.daysBox(), QStringLiteral("60"));
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0003"})); // not before the button
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0002", "0003", "0004"}));
        QCOMPARE(w.countBox()->text(), QStringLiteral("4"));
        QTest::mouseClick(w.exitButton(), Qt::LeftButton);
        // Exit only hides the window; when shown again the grid is empty while the box keeps 60.
        QVERIFY(!w.isVisible());
        w.show();
        QCOMPARE(w.grid()->gridModel()->rowCount(), 0);
        QCOMPARE(w.daysBox()->text(), QStringLiteral("60"));
    }

    // Starts with 365, not stored; closing sets the box to 1 and empties the list.
    void lostCustomers()
    {
        ScriptedResponder boxes;
        TXFTX w(m_home->dm());
        QCOMPARE(w.windowTitle(), QStringLiteral("客户流失提醒"));
        QCOMPARE(w.daysBox()->text(), QStringLiteral("365"));
        // 365 days lists 0002 and 0004; 0003 has no ZJRQ and is not listed.
        QCOMPARE(shownCodes(w), (QStringList{"0002", "0004"}));
        QCOMPARE(w.countBox()->text(), QStringLiteral("2"));
        w.show();
        // The limit for this window is 1000 days instead of 180.
        w.daysBox()->setText(QStringLiteral("1001"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("输入天数有误！\n请输入1至1000之间的整数！")});
        typeDays(w.daysBox(), QStringLiteral("10"));
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        // Ten days adds 0001, whose ZJRQ is 19 days back.
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0002", "0004"}));
        QCOMPARE(w.countBox()->text(), QStringLiteral("3"));
        w.close();
        w.show();
        QCOMPARE(w.daysBox()->text(), QStringLiteral("1"));
        QCOMPARE(w.grid()->gridModel()->rowCount(), 0);
        // The 1001 refusal is the only message, and this window leaves the birthday setting unset.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(!Settings::contains(Settings::BirthdayDaysAhead));
    }

    // A long list counts every member at once and reads the rest as the grid scrolls down.
    void longListReadsOnScrolling()
    {
        {
            Transaction t(db());
            // The added codes run from "10000" to "11199", each with SR 1 day ahead; 1203 is these
            // 1200 plus the three seeded members inside the default days.
            for (int i = 0; i < 1200; ++i)
                addMember(QStringLiteral("1%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("1990-12-21 00:00:00"),
                          QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString)));
            t.commit();
        }
        TSRTX w(m_home->dm());
        w.show();
        // The count box shows the full count while the list holds only its first read.
        QCOMPARE(w.countBox()->text(), QStringLiteral("1203"));
        const int first = w.list()->count();
        QVERIFY(first < 1203);
        QTableView *view = w.grid()->view();
        // The test waits until layout gives the view a scroll range; before that, scrolling to the
        // bottom changes nothing.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        // Each scroll to the bottom, with events processed, lets the list read more rows; the test
        // stops after ten tries or once all 1203 rows are read.
        for (int i = 0; i < 10 && w.list()->count() < 1203; ++i) {
            view->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(w.list()->count(), 1203);
        // The last row, index 1202, holds the highest added code, 11199.
        QCOMPARE(w.list()->value(1202, QStringLiteral("BM")).toString(), QStringLiteral("11199"));
    }

    // The main-window items bring the run's windows up again, with what they show.
    void menuItemsShowTheRunsWindows()
    {
        m_home->loginAs(QStringLiteral("853"));
        Tform1 main(m_home->dm());
        main.SetupQX();
        // create() makes both windows as children of main and sets the SRTX and XFTX pointers;
        // both start hidden.
        TSRTX::create(m_home->dm(), &main);
        TXFTX::create(m_home->dm(), &main);
        QVERIFY(!SRTX->isVisible() && !XFTX->isVisible());
        QVERIFY(main.clickMenuItem(QStringLiteral("CD_SRTX")));
        QVERIFY(main.clickMenuItem(QStringLiteral("CD_KHLS")));
        // CD_SRTX shows SRTX and CD_KHLS shows XFTX. SRTX is a top-level window with main as its
        // parent, and XFTX lists the two members from its 365-day query.
        QVERIFY(SRTX->isVisible() && XFTX->isVisible());
        QCOMPARE(SRTX->parentWidget(), &main);
        QVERIFY(SRTX->isWindow());
        QCOMPARE(XFTX->list()->count(), 2);
        // Deleting each window leaves its pointer null, which the next check requires.
        delete SRTX;
        delete XFTX;
        QVERIFY(!SRTX && !XFTX);
    }
};

QTEST_MAIN(TestReminderWindows)
#include "tst_reminderwindows.moc"
