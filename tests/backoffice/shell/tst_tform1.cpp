#include "backoffice/shell/tform1.h"
#include "core/clock.h"
#include "core/launcher.h"
#include "core/settings.h"
#include "core/ui/mditabs.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

namespace {

// Inserts an employee whose login name equals its code, with an empty password and QXQT 'QX-'. The
// entries of menus fill QX1 to QX4 in order. QStringList::value gives a default QString for
// indexes past the end, so a shorter list leaves the later columns with that default.
void addEmployee(TDM_CS &dm, const QString &code, const QStringList &menus)
{
    dm.db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                   "values (?, ?, ?, '', ?, ?, ?, ?, 'QX-')"),
                    {code, QStringLiteral("收银员") + code, code, menus.value(0), menus.value(1), menus.value(2),
                     menus.value(3)});
}

// Returns the button-bar action whose text equals caption exactly, or nullptr when no caption
// matches.
QAction *button(Tform1 &w, const QString &caption)
{
    for (QAction *a : w.buttonBar()->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

// A stand-in for a window a later part of the program registers.
int createdWindows = 0;
// Registers a factory under id that adds one to createdWindows for each window it builds and
// returns a plain widget titled with id. Tests compare the count to tell a newly built window from
// one that is shown again.
void registerStandIn(const QString &id)
{
    // id is captured by value because the factory is called long after this function has returned.
    MenuWindows::registerWindow(id, [id](MainMenuHost &) -> QWidget * {
        ++createdWindows;
        auto *w = new QWidget;
        w->setWindowTitle(id);
        return w;
    });
}

// A window with unsaved changes whose question is answered "no" while `refuse` is set.
class StubbornWindow : public QWidget
{
public:
    // Keeps a reference rather than a copy, so the test can flip refuse after the window exists.
    // The bool must outlive the window.
    explicit StubbornWindow(const bool &refuse)
        : m_refuse(refuse)
    {
    }

protected:
    // Leaving the event unaccepted keeps this MDI child open. The main window's close then fails
    // too, before the backup question is asked.
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!m_refuse); }

private:
    const bool &m_refuse;
};

} // namespace

class TestTform1 : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        createdWindows = 0;
    }
    void cleanup()
    {
        MenuWindows::unregister(QStringLiteral("CD_XSD"));
        MenuWindows::unregister(QStringLiteral("CD_SRTX"));
        MenuWindows::unregister(MenuWindows::NavigatorId);
        Launcher::setStartHandler({});
        Launcher::setOpenHandler({});
        Clock::set(QDateTime());
    }

    // Month, day and hour are not padded, minutes and seconds always have two digits, and the
    // Chinese weekday follows. For example, 9:05:07 on 2024-03-05 is a Tuesday (星期二), and
    // 2023-12-31 is a Sunday (星期日).
    void clockText_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("tuesday morning") << QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)) << "2024/3/5 9:05:07 星期二";
        QTest::newRow("sunday evening") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 0)) << "2023/12/31 23:59:00 星期日";
    }
    void clockText()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(Tform1::clockText(moment), text);
    }

    // The administrator 853 shows as 系统管理员. LOG names a file that does not exist, so the company
    // name still shows and the client width falls back to the MDI viewport's own width.
    void captionStatusAndCompany()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        home.dm().db().execute(QStringLiteral("update BM_GSXX set GSMC=?, LOG=?"),
                               {QStringLiteral("测试超市"), QStringLiteral("\\nothere.jpg")});
        Tform1 w(home.dm());
        // The main caption has two spaces before the version; the test pins that exact spacing.
        QCOMPARE(w.windowTitle(), QStringLiteral("Corvane超市管理系统(专业版)  v15.0615"));
        QCOMPARE(w.operatorLabel()->text(), QStringLiteral("操作员：系统管理员"));
        QCOMPARE(w.clockLabel()->text(), QStringLiteral("2024/3/5 9:05:07 星期二"));
        // The picture is missing: the name still shows and the client size is the area's own.
        QCOMPARE(w.companyLabel()->text(), QStringLiteral("测试超市"));
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(MdiTabsInstance);
        QCOMPARE(MdiTabsInstance->clientWidth(), w.mdiArea()->viewport()->width());
        QVERIFY(MdiTabsInstance->clientHeight() > 0);
        // Only the clock value changes here; the label must pick it up without being told, within
        // the 3000 ms that QTRY allows.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 8)));
        QTRY_COMPARE_WITH_TIMEOUT(w.clockLabel()->text(), QStringLiteral("2024/3/5 9:05:08 星期二"), 3000);
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        QVERIFY(w.close());
    }

    // A new shop backs up into the program's own folder from its first start, so the evening
    // backup finds its folder instead of warning about it; a folder already chosen stays.
    void emptyBackupFolderTakesTheProgramsOwn_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("empty") << false;
        QTest::newRow("chosen") << true;
    }
    // In the empty row, the constructor writes the program's backup folder, with a trailing slash,
    // into BM_GSXX.BF. In the chosen row, the existing value stays. Answering Yes then writes a
    // copy named after the fixed date, 20240305.bak, into that folder.
    void emptyBackupFolderTakesTheProgramsOwn()
    {
        QFETCH(bool, chosen);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        QDir(home.path()).mkdir(QStringLiteral("elsewhere"));
        const QString other = home.file(QStringLiteral("elsewhere")) + QLatin1Char('/');
        home.dm().db().execute(QStringLiteral("update BM_GSXX set BF=?"), {chosen ? other : QString()});
        Tform1 w(home.dm());
        const QString folder = chosen ? other : home.file(QStringLiteral("backup")) + QLatin1Char('/');
        QCOMPARE(home.dm().db().scalar(QStringLiteral("select BF from BM_GSXX")).toString(), folder);
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？")});
        QVERIFY(QFile::exists(folder + QStringLiteral("20240305.bak")));
    }

    // LOG is stored as "\back.jpg" and the picture is written into the home folder, so a path with
    // a leading backslash resolves against it. From the 400x300 picture, the client area is
    // expected to be 394x270, that is 6 px narrower and 30 px lower.
    void backgroundPictureSetsClientSize()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(home.file(QStringLiteral("back.jpg"))));
        home.dm().db().execute(QStringLiteral("update BM_GSXX set LOG=?"), {QStringLiteral("\\back.jpg")});
        Tform1 w(home.dm());
        QCOMPARE(MdiTabsInstance->clientWidth(), 394);
        QCOMPARE(MdiTabsInstance->clientHeight(), 270);
    }

    // Every item sits at its place, separators and the hidden item included.
    void menusFollowTheTable()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        Tform1 w(home.dm());
        // Menu 1 has 14 entries and menu 4 has 30. Separators count as entries, so the indexes
        // below are positions in the action list, not among visible items.
        QCOMPARE(w.menuActions(1).size(), 14);
        QCOMPARE(w.menuActions(4).size(), 30);
        QCOMPARE(w.menuActions(1).at(6)->text(), QStringLiteral("压缩修复"));
        QVERIFY(w.menuActions(1).at(3)->isSeparator());
        QVERIFY(w.menuActions(1).at(11)->isSeparator());
        QCOMPARE(w.menuActions(3).at(3)->text(), QStringLiteral("销售出库单"));
        QCOMPARE(w.menuActions(4).at(29)->text(), QStringLiteral("客户流失提醒"));
        // CD_DRDC sits at index 7 of menu 1 but starts hidden. Ctrl+F12 on the shown window makes
        // it visible.
        QAction *importExport = w.menuAction(QStringLiteral("CD_DRDC"));
        QCOMPARE(w.menuActions(1).at(7), importExport);
        QVERIFY(!importExport->isVisible());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_F12, Qt::ControlModifier);
        QVERIFY(importExport->isVisible());
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        w.close();
    }

    // An item is open only when its window exists and the rights allow it; a button clicks its
    // item, so it does nothing either while the item is disabled.
    void rightsAndRegistrationDecide_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("qx3");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << "853" << "null" << true;
        QTest::newRow("menu allowed") << "001" << "" << true;
        QTest::newRow("item allowed") << "001" << "313," << true;
        QTest::newRow("other item only") << "001" << "310," << false;
        QTest::newRow("menu refused") << "001" << "null" << false;
    }
    // The administrator row sets QX3 to "null" and still opens, so rights do not limit 853. For
    // user 001, an empty QX3 allows the whole menu, and "313," lists the item of CD_XSD. "310,"
    // lists another item only, and "null" refuses the menu.
    void rightsAndRegistrationDecide()
    {
        QFETCH(QString, user);
        QFETCH(QString, qx3);
        QFETCH(bool, opens);
        TestHome home;
        if (user == QLatin1String("853"))
            home.dm().db().execute(QStringLiteral("update BM_YG set QX3=? where BM='853'"), {qx3});
        else
            addEmployee(home.dm(), user, {QString(), QString(), qx3, QString()});
        home.loginAs(user);
        registerStandIn(QStringLiteral("CD_XSD"));
        Tform1 w(home.dm());
        // "初始化" stands for a window that is not built: nothing registered under its name.
        MenuWindows::unregister(QStringLiteral("CD_CSH"));
        w.SetupQX();
        // Windows that do not exist yet stay disabled whatever the rights say.
        QVERIFY(!w.menuAction(QStringLiteral("CD_CSH"))->isEnabled());
        QVERIFY(!w.clickMenuItem(QStringLiteral("CD_CSH")));
        QVERIFY(w.menuAction(QStringLiteral("CD_TC"))->isEnabled());

        QCOMPARE(w.menuAction(QStringLiteral("CD_XSD"))->isEnabled(), opens);
        // The button only clicks its item, so when the item is disabled nothing is built and no
        // MDI child appears.
        button(w, QStringLiteral("销售出库"))->trigger();
        QCOMPARE(createdWindows, opens ? 1 : 0);
        QCOMPARE(w.mdiArea()->subWindowList().size(), opens ? 1 : 0);
        // A second click shows the open window again.
        w.clickMenuItem(QStringLiteral("CD_XSD"));
        QCOMPARE(createdWindows, opens ? 1 : 0);
        if (opens) {
            // parentWidget is the QMdiSubWindow frame. Closing it ends the window, QTRY waits
            // until openWindow no longer finds it, and the next click builds a second one.
            w.openWindow(QStringLiteral("CD_XSD"))->parentWidget()->close();
            QTRY_VERIFY(!w.openWindow(QStringLiteral("CD_XSD")));
            w.clickMenuItem(QStringLiteral("CD_XSD"));
            QCOMPARE(createdWindows, 2);
        }
    }

    // A window opens at the top left in a frame of the size it was designed with.
    void windowsKeepTheirSize_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("size");
        QTest::newRow("rights editor") << "CD_QXSZ" << QSize(761, 379);
        QTest::newRow("other income") << "CD_SRD" << QSize(550, 325);
    }
    // The frame must sit at (0,0) with exactly the listed size, for example 761x379 for CD_QXSZ.
    // QTRY repeats the check until the geometry matches.
    void windowsKeepTheirSize()
    {
        QFETCH(QString, item);
        QFETCH(QSize, size);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        Tform1 w(home.dm());
        w.resize(1280, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.clickMenuItem(item));
        auto *frame = qobject_cast<QMdiSubWindow *>(w.openWindow(item)->parentWidget());
        QVERIFY(frame);
        QTRY_COMPARE(frame->geometry(), QRect(QPoint(0, 0), size));
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        QVERIFY(w.close());
    }

    // The navigator button leaves the main window open and asks nothing. It builds one window,
    // which is then registered under NavigatorId.
    void navigatorButtonKeepsTheProgramOpen()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        registerStandIn(MenuWindows::NavigatorId);
        Tform1 w(home.dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ScriptedResponder boxes;
        button(w, QStringLiteral("导航窗口"))->trigger();
        QVERIFY(w.isVisible());
        QVERIFY(boxes.messages().isEmpty());
        QCOMPARE(createdWindows, 1);
        QVERIFY(w.openWindow(MenuWindows::NavigatorId));
        boxes.enqueue(Messages::Answer::No);
        w.close();
    }

    // A window that refuses to close keeps the program open before the backup question is asked
    // or any copy written.
    void openWindowsAreAskedBeforeTheBackup()
    {
        // While refuse is true, close returns false before any message is shown or the weekday
        // copy is written, and the child stays open. Once refuse is cleared, close asks the backup
        // question and writes 星期二.bak, even though the answer is No.
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        bool refuse = true;
        MenuWindows::registerWindow(QStringLiteral("CD_XSD"),
                                    [&refuse](MainMenuHost &) -> QWidget * { return new StubbornWindow(refuse); });
        Tform1 w(home.dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_XSD")));
        const QString weekdayCopy = home.file(QStringLiteral("backup/星期二.bak"));
        ScriptedResponder boxes;
        QVERIFY(!w.close());
        QVERIFY(boxes.messages().isEmpty());
        QVERIFY(!QFileInfo::exists(weekdayCopy));
        QVERIFY(w.openWindow(QStringLiteral("CD_XSD")));

        refuse = false;
        boxes.enqueue(Messages::Answer::No);
        QVERIFY(w.close());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？")});
        QVERIFY(QFileInfo::exists(weekdayCopy));
    }

    // The employee row is deleted after login. SetupQX then disables CD_ZTBF and POS1 but keeps
    // the help item CD_SC enabled.
    void vanishedUserGetsOnlyHelp()
    {
        TestHome home;
        addEmployee(home.dm(), QStringLiteral("001"), {});
        home.loginAs(QStringLiteral("001"));
        home.dm().db().execute(QStringLiteral("delete from BM_YG where BM='001'"));
        Tform1 w(home.dm());
        w.SetupQX();
        QVERIFY(!w.menuAction(QStringLiteral("CD_ZTBF"))->isEnabled());
        QVERIFY(!w.menuAction(QStringLiteral("POS1"))->isEnabled());
        QVERIFY(w.menuAction(QStringLiteral("CD_SC"))->isEnabled());
    }

    void birthdayReminderOnShow_data()
    {
        QTest::addColumn<QString>("qx2");
        QTest::addColumn<QString>("srtx");
        QTest::addColumn<int>("opened");
        QTest::newRow("allowed") << "" << "T" << 1;
        QTest::newRow("switched off") << "" << "F" << 0;
        QTest::newRow("no right") << "210," << "T" << 0;
    }
    // The reminder opens only when the user's QX2 allows it and the BirthdayReminderAtLogin
    // setting is "T". A QX2 listing only 210 leaves it closed.
    void birthdayReminderOnShow()
    {
        QFETCH(QString, qx2);
        QFETCH(QString, srtx);
        QFETCH(int, opened);
        TestHome home;
        addEmployee(home.dm(), QStringLiteral("001"), {QString(), qx2, QString(), QString()});
        home.loginAs(QStringLiteral("001"));
        Settings::setValue(Settings::BirthdayReminderAtLogin, srtx);
        registerStandIn(QStringLiteral("CD_SRTX"));
        Tform1 w(home.dm());
        w.show();
        // The count is read right after show(), with no event loop in between, so the reminder
        // must be built during show itself.
        QCOMPARE(createdWindows, opened);
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        w.close();
    }

    // The start and open handlers are replaced so that nothing really launches; they only record
    // the paths they get.
    void launchItems()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        Tform1 w(home.dm());
        w.SetupQX();
        QStringList started;
        Launcher::setStartHandler([&](const QString &p, const QStringList &, const QString &) {
            started << p;
            return true;
        });
        Launcher::setOpenHandler([&](const QString &p) {
            started << p;
            return true;
        });
        ScriptedResponder boxes;
        // clickMenuItem returns true even when the target is missing. Each missing file gives one
        // message naming its full path; for POS1 that message names Talvoro_POS.exe.
        QVERIFY(w.clickMenuItem(QStringLiteral("POS1")));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_SC")));
        QCOMPARE(started, QStringList());
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("找不到程序：") + home.file(QStringLiteral("Talvoro_POS.exe")),
                                             QStringLiteral("找不到文件：") + home.file(QStringLiteral("操作手册.doc"))}));

        // Empty files are enough, since only their presence changes the outcome. After they exist,
        // POS1 hands the path of Talvoro_POS, without .exe, to the start handler.
        for (const char *name : {"Talvoro_POS", "操作手册.doc"}) {
            QFile f(home.file(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        boxes.clear();
        w.clickMenuItem(QStringLiteral("POS1"));
        w.clickMenuItem(QStringLiteral("CD_SC"));
        QCOMPARE(started, (QStringList{home.file(QStringLiteral("Talvoro_POS")), home.file(QStringLiteral("操作手册.doc"))}));
        QVERIFY(boxes.messages().isEmpty());
    }

    // The updater starts only when the window has really closed.
    void upgradeWaitsForTheClose()
    {
        // The updater file UPDate is created empty, so only its presence matters.
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        QFile updater(home.file(QStringLiteral("UPDate")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        Tform1 w(home.dm());
        w.show();
        QStringList started;
        Launcher::setStartHandler([&](const QString &p, const QStringList &, const QString &) {
            started << p;
            return true;
        });
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::Yes);    // 升级前需要先退出软件
        // Yes agrees to quit, but Cancel on the backup question keeps the window. Nothing is
        // started, yet the weekday copy has already been written.
        boxes.enqueue(Messages::Answer::Cancel); // backup question: stay
        w.clickMenuItem(QStringLiteral("CD_RJSJ"));
        QCOMPARE(boxes.texts().first(), QStringLiteral("升级前需要先退出软件，是否现在退出？"));
        QVERIFY(w.isVisible());
        QVERIFY(started.isEmpty());
        // The weekday copy is written even though the window stays.
        QVERIFY(QFileInfo::exists(home.file(QStringLiteral("backup/星期二.bak"))));

        // A plain close afterwards does not start it either.
        boxes.enqueue(Messages::Answer::Cancel);
        w.close();
        QVERIFY(started.isEmpty());

        // Yes to quitting and No to the backup let the window close, and only then does the start
        // handler get UPDate.
        boxes.enqueue(Messages::Answer::Yes);
        boxes.enqueue(Messages::Answer::No);
        w.clickMenuItem(QStringLiteral("CD_RJSJ"));
        QVERIFY(!w.isVisible());
        QCOMPARE(started, QStringList{home.file(QStringLiteral("UPDate"))});
    }
};

QTEST_MAIN(TestTform1)
#include "tst_tform1.moc"
