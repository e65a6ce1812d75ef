#include "backoffice/documents/tnewbm_sp.h"
#include "backoffice/documents/txz_xm.h"
#include "backoffice/masterdata/choosers.h"
#include "backoffice/masterdata/tsrtx.h"
#include "backoffice/masterdata/txftx.h"
#include "backoffice/shell/tdl.h"
#include "backoffice/shell/tform1.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/mainmenu.h"
#include "core/settings.h"
#include "core/ui/appstartup.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowsweep.h"
#include "ui/documents/documentform.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/payment/txsdjz.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The smallest screen the back office runs on, and what a window manager's title bar and borders
// take of it around the maximised main window.
const QSize SmallScreen(1024, 768);
const QSize Frame(8, 38);

// Items the sweep leaves alone: each ends the program or hands over to another program.
const QStringList leavesTheProgram{
    QStringLiteral("CD_RJSJ"), // 软件升级: quits so the updater can run
    QStringLiteral("CD_PB"),   // 屏幕保护: the desktop's screen saver program
    QStringLiteral("POS1"),    // 前台销售POS: starts the front counter program
    QStringLiteral("CD_SC"),   // 操作手册: opens the manual in another program
    QStringLiteral("CD_TC"),   // 退出: closes the main window
};

// Answers, and records, a modal dialog that holds the sweep up (one run with exec() that is not a
// message box): the sweep must not hang on it, and none is expected. A modal window that is only
// shown is closed by the sweep itself.
class ModalWatch
{
public:
    ModalWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal != m_modal) {
                m_modal = modal;
                m_since.start();
                return;
            }
            if (!modal || m_since.elapsed() < 1000)
                return;
            m_blocked << modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_timer.start(50);
    }
    QStringList blocked() const { return m_blocked; }

private:
    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_since;
    QStringList m_blocked;
};

// The main window of the administrator on the smallest screen, shown, without the birthday
// reminder at login.
std::unique_ptr<Tform1> smallMainWindow(TestHome &home)
{
    home.loginAs(QStringLiteral("853"));
    Settings::setValue(Settings::BirthdayReminderAtLogin, QStringLiteral("F"));
    auto main = std::make_unique<Tform1>(home.dm());
    main->resize(SmallScreen - Frame);
    main->show();
    return main;
}

QString describe(QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(w->windowTitle(), QString::fromLatin1(w->metaObject()->className()));
}

} // namespace

class TestMenuSweep : public QObject
{
    Q_OBJECT
private slots:
    // The keys every box shares, as the program installs them at start.
    void initTestCase() { AppStartup::prepare(); }
    void init() { Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))); }
    void cleanup()
    {
        FileDialogs::setHandler({});
        Clock::set(QDateTime());
    }

    void loginBoxesAreNamed()
    {
        TestHome home;
        ScriptedResponder boxes;
        Tdl login(home.dm());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        const QStringList offenders = WindowSweep::unlabelledBoxes(&login);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
        login.reject();
        QVERIFY(boxes.messages().isEmpty());
    }

    // The main window's own boxes and buttons (the banner's folder button) have names too.
    void mainWindowControlsAreNamed()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        Settings::setValue(Settings::BirthdayReminderAtLogin, QStringLiteral("F"));
        Tform1 main(home.dm());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QStringList problems = WindowSweep::unlabelledBoxes(&main) + WindowSweep::unnamedControls(&main);
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        main.close();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // The dialogs the program makes at start-up for the whole run (choosers, payment, add member,
    // goods picture, ...) name their boxes as well.
    void runWideDialogsNameTheirBoxes()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        Tform1 main(dm);
        createChoosers(dm, &main);
        new Txz_xm(dm, &main);
        new TNEWBM_SP(dm, &main);
        createAddMemberDialog(dm, &main);
        TXSDJZ::create(dm, &main);
        TBM_TP::create(dm, &main);
        ScriptedResponder boxes;
        ModalWatch modals;
        QStringList problems;
        int swept = 0;
        for (QWidget *dialog : main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!dialog->isWindow())
                continue;
            ++swept;
            dialog->show();
            QTest::qWait(20);
            problems << WindowSweep::unlabelledBoxes(dialog);
            // Opened and left untouched, it closes on Esc.
            QApplication::setActiveWindow(dialog);
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused && dialog->isAncestorOf(focused) ? focused : dialog, Qt::Key_Escape);
            QTest::qWait(20);
            if (dialog->isVisible())
                problems << QStringLiteral("Esc leaves it open: ") + dialog->windowTitle();
            dialog->hide();
        }
        QVERIFY(swept >= 5);
        problems << boxes.texts() << modals.blocked();
        boxes.enqueue(Messages::Answer::No);
        main.close();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // On a 1024×768 screen the document grids show their money columns without a scroll.
    void moneyColumnsInSight_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("销售出库单") << "CD_XSD" << QStringList{"SL", "JE"};
        QTest::newRow("销售退货单") << "CD_XTD" << QStringList{"SL", "JE"};
        QTest::newRow("采购入库单") << "CD_RKD" << QStringList{"SL", "JE"};
        QTest::newRow("采购退货单") << "CD_THD" << QStringList{"SL", "JE"};
        QTest::newRow("库存明细") << "CD_KCMX" << QStringList{"KCSL"};
        QTest::newRow("盘点单") << "CD_PDD" << QStringList{"XJE", "YKJE", "JE"};
    }
    void moneyColumnsInSight()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, fields);
        TestHome home;
        auto main = smallMainWindow(home);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        ScriptedResponder boxes;
        main->showWindow(item);
        QWidget *opened = main->openWindow(item);
        QVERIFY(opened);
        QTest::qWait(50);
        const QList<DataGrid *> grids = opened->findChildren<DataGrid *>();
        QVERIFY(!grids.isEmpty());
        const QStringList hidden = WindowSweep::columnsOutOfSight(grids.first(), fields);
        for (int i = 0; i < 3; ++i)
            boxes.enqueue(Messages::Answer::No);
        main->close();
        main.reset();
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    // In every document window Tab follows the screen: the header's boxes row by row, each row
    // left to right, then the lines, then the buttons below them. The approval is never within
    // two Tabs and a Space of the box a new document opens in.
    void documentTabOrderFollowsTheScreen_data()
    {
        QTest::addColumn<QString>("item");
        for (const char *id : {"CD_RKD", "CD_THD", "CD_XSD", "CD_XTD", "CD_PDD", "CD_SKD", "CD_FKD", "CD_SRD",
                               "CD_ZCD", "CD_CZD", "CD_DXJF"})
            QTest::newRow(id) << QString::fromLatin1(id);
    }
    void documentTabOrderFollowsTheScreen()
    {
        QFETCH(QString, item);
        TestHome home;
        auto main = smallMainWindow(home);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QApplication::setActiveWindow(main.get());
        ScriptedResponder boxes;
        main->showWindow(item);
        auto *form = qobject_cast<DocumentForm *>(main->openWindow(item));
        QVERIFY(form);
        QTest::qWait(50);
        form->action(QStringLiteral("新增[&A]"))->trigger();
        QTest::qWait(50);
        QWidget *opening = QApplication::focusWidget();
        QVERIFY(opening && form->isAncestorOf(opening));

        // The walk from the number box round to it again.
        QList<QWidget *> walk;
        form->numberBox()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 80; ++i) {
            QWidget *now = QApplication::focusWidget();
            if (!now || (!walk.isEmpty() && now == walk.first()))
                break;
            if (walk.isEmpty() || walk.last() != now)
                walk << now;
            QTest::keyClick(now, Qt::Key_Tab);
        }
        QStringList problems;
        const auto place = [form](QWidget *w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
        const auto name = [](QWidget *w) {
            return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        };
        for (qsizetype i = 0; i + 1 < walk.size(); ++i) {
            const QRect a = place(walk.at(i));
            const QRect b = place(walk.at(i + 1));
            // One row: they share at least half the height of the lower one (a taller remark
            // beside boxes is not centred on them).
            const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const bool sameRow = shared >= std::min(a.height(), b.height()) / 2;
            if (sameRow ? b.left() <= a.left() : b.top() < a.top())
                problems << QStringLiteral("%1 (%2,%3) → %4 (%5,%6)")
                                .arg(name(walk.at(i)))
                                .arg(a.left())
                                .arg(a.top())
                                .arg(name(walk.at(i + 1)))
                                .arg(b.left())
                                .arg(b.top());
        }
        for (QPushButton *approve : form->findChildren<QPushButton *>()) {
            if (approve->text() != QStringLiteral("审核通过") || !approve->isVisible() || !approve->isEnabled())
                continue;
            QWidget *now = opening;
            now->setFocus(Qt::TabFocusReason);
            for (int tabs = 1; tabs <= 2; ++tabs) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (QApplication::focusWidget() == approve)
                    problems << QStringLiteral("审核通过 %1 Tabs from the opening focus").arg(tabs);
            }
        }
        for (int i = 0; i < 3; ++i)
            boxes.enqueue(Messages::Answer::No);
        main->close();
        main.reset();
        QVERIFY2(walk.size() > 2, qPrintable(QString::number(walk.size())));
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // Every item the administrator may click opens its window on a 1024×768 screen, within the
    // work area and with the focus inside it, and closes again from the keyboard: by its own
    // "退出", or by Esc when it is a dialog or has no "退出", without a crash, a window left
    // behind or a message nobody asked for; its boxes all have a name a screen reader can say,
    // Tab leaves every multi-line box and every grid with rows, its grids a reader gets as they
    // are shown, and its tool buttons answer the Alt letters they show.
    void everyItemOpensAndCloses_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("openingTexts"); // message boxes the item asks, each answered "no"
        QTest::addColumn<QString>("fileDialog");       // the file dialog it asks for, answered "cancel"
        QTest::addColumn<QStringList>("closingTexts"); // message boxes its window shows when closed
        for (const MainMenu::Item &item : MainMenu::items()) {
            if (item.isSeparator() || leavesTheProgram.contains(item.id))
                continue;
            QStringList texts;
            QString dialog;
            QStringList closing;
            if (item.id == QLatin1String("CD_YSXF"))
                texts << QStringLiteral("您确信要压缩、修复帐套吗？");
            else if (item.id == QLatin1String("CD_ZTBF"))
                dialog = QStringLiteral("账套备份");
            else if (item.id == QLatin1String("CD_ZTHF"))
                dialog = QStringLiteral("账套恢复");
            // The seed's company has no background picture: closing the form says so.
            else if (item.id == QLatin1String("CD_GSXX"))
                closing << QStringLiteral("背景图片路径不正确  ");
            QTest::newRow(qPrintable(item.id + QLatin1Char(' ') + item.caption)) << item.id << texts << dialog << closing;
        }
        // Windows without an item of their own, opened by buttons and keys of other windows.
        for (const QString &id : {MenuWindows::NavigatorId, MenuWindows::SqlConsoleId, MenuWindows::PointsCorrectionId,
                                  MenuWindows::StockDetailSummaryId})
            QTest::newRow(qPrintable(id)) << id << QStringList() << QString() << QStringList();
    }
    void everyItemOpensAndCloses()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, openingTexts);
        QFETCH(QString, fileDialog);
        QFETCH(QStringList, closingTexts);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        // A quiet start: the birthday reminder has an item of its own here.
        Settings::setValue(Settings::BirthdayReminderAtLogin, QStringLiteral("F"));
        // Rows in the master lists and the stock, so Tab is tried in grids that hold some.
        Database &db = home.dm().db();
        db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '乳品')"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, JP, LB, SJ1) values ('0001', '牛奶', 'NN', '01', 3)"));
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0001', 'A', 10, 50, 5)"));
        db.execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('001', '光明')"));
        db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', '房租')"));
        QStringList dialogsAsked;
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &title, const QString &, const QString &) {
            dialogsAsked << title;
            return QString();
        });
        auto main = std::make_unique<Tform1>(home.dm());
        TDM_CS &dm = home.dm();
        // The run-wide dialogs the program makes at start-up.
        createChoosers(dm, main.get());
        new Txz_xm(dm, main.get());
        new TNEWBM_SP(dm, main.get());
        TSRTX::create(dm, main.get());
        createAddMemberDialog(dm, main.get());
        TXFTX::create(dm, main.get());
        TXSDJZ::create(dm, main.get());
        TBM_TP::create(dm, main.get());
        main->resize(SmallScreen - Frame);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QApplication::setActiveWindow(main.get());
        // An item the administrator's rights leave disabled ("导入导出" of the seed) is opened as a
        // user allowed to would, so its window is swept too.
        QAction *action = main->menuAction(item);
        if (action && !action->isEnabled())
            action = nullptr;
        const QList<QWidget *> before = WindowSweep::visibleWindows();

        QStringList problems;
        ModalWatch modals;
        {
            ScriptedResponder boxes;
            for (qsizetype i = 0; i < openingTexts.size(); ++i)
                boxes.enqueue(Messages::Answer::No);
            if (action)
                QVERIFY(main->clickMenuItem(item));
            else
                main->showWindow(item);
            QTest::qWait(100);
            if (boxes.texts() != openingTexts)
                problems << QStringLiteral("messages at opening: ") + boxes.texts().join(QStringLiteral(" | "));
        }
        if (dialogsAsked != (fileDialog.isEmpty() ? QStringList() : QStringList{fileDialog}))
            problems << QStringLiteral("file dialogs: ") + dialogsAsked.join(QStringLiteral(" | "));

        QList<QPointer<QWidget>> opened;
        if (QWidget *child = main->openWindow(item))
            opened << child;
        for (QWidget *w : WindowSweep::visibleWindows()) {
            if (!before.contains(w))
                opened << w;
        }
        if (opened.isEmpty() && openingTexts.isEmpty() && fileDialog.isEmpty())
            problems << QStringLiteral("no window opened");
        const QSize workArea = main->mdiArea()->viewport()->size();
        for (QWidget *w : std::as_const(opened)) {
            if (w->isWindow())
                QApplication::setActiveWindow(w);
            else if (QApplication::activeWindow() == main.get()) {
                QWidget *focused = QApplication::focusWidget();
                if (!focused || !w->isAncestorOf(focused))
                    problems << QStringLiteral("no focus inside: ") + describe(w);
            }
            problems << WindowSweep::unlabelledBoxes(w) << WindowSweep::unnamedControls(w) << WindowSweep::misreadGrids(w)
                     << WindowSweep::unboundLetters(w) << WindowSweep::offScreen(w, workArea, SmallScreen) << WindowSweep::tabTraps(w)
                     << WindowSweep::gridTabTraps(w);
        }

        {
            // A closing question is answered "no": nothing was changed that should be kept.
            ScriptedResponder boxes;
            for (int i = 0; i < 5; ++i)
                boxes.enqueue(Messages::Answer::No);
            // A dialog closes on Esc, as does a window without "退出"; a window's own "退出" closes
            // it with its frame in the work area.
            for (const QPointer<QWidget> &w : std::as_const(opened)) {
                if (!w)
                    continue;
                if (!qobject_cast<QDialog *>(w) && WindowSweep::pressExitButton(w))
                    continue;
                if (w->isWindow())
                    QApplication::setActiveWindow(w);
                QWidget *focused = QApplication::focusWidget();
                QTest::keyClick(focused && w->isAncestorOf(focused) ? focused : w.data(), Qt::Key_Escape);
                QTest::qWait(20);
                if (w && w->isVisible()) {
                    problems << QStringLiteral("Esc leaves it open: ") + describe(w);
                    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                        sub->close();
                    else
                        w->close();
                }
            }
            QTest::qWait(50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (boxes.texts() != closingTexts)
                problems << QStringLiteral("messages at closing: ") + boxes.texts().join(QStringLiteral(" | "));
        }
        for (QWidget *w : WindowSweep::visibleWindows()) {
            if (!before.contains(w))
                problems << QStringLiteral("left visible: ") + describe(w);
        }
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            problems << QStringLiteral("left in the work area: ") + describe(sub);
        if (!modals.blocked().isEmpty())
            problems << QStringLiteral("modal dialogs held the sweep: ") + modals.blocked().join(QStringLiteral(" | "));

        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No); // no backup on the way out
        QVERIFY(main->close());
        main.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMenuSweep)
#include "tst_menusweep.moc"
