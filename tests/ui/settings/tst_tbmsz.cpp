/*
 * Exercises the system settings dialog TBMSZ and the scale barcode layout dialog TBMDZC against a
 * per-test settings file. Tests seed and read that file through IniFile and save by the tool
 * button or save(). Comparing the file's bytes before and after proves a refused action wrote
 * nothing. A pseudo-terminal pair, started once for the case, receives what the drawer test sends
 * to the port mapped to COM1, and a Launcher start handler records commands instead of running
 * them. Other tests open the dialog through Tform1's menu, through
 * SettingsWindows::showSystemSettings, or as a top-level window, checking that one instance exists
 * and that the menu right gates the editable boxes.
 */
#include "backoffice/shell/tform1.h"
#include "core/inifile.h"
#include "core/launcher.h"
#include "core/settings.h"
#include "core/ui/menuwindows.h"
#include "rules/sales/scalebarcode.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/settings/settingswindows.h"
#include "ui/settings/tbmdzc.h"
#include "ui/settings/tbmsz.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Sends each character as its own key click carrying the character as text. A line edit inserts it
// as if typed, while focus stays wherever it is.
void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Returns whether the window became active, which the focus and key checks depend on.
bool showAndActivate(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// Returns the tool button showing the given action, or null when no tool button carries it.
QToolButton *toolButtonOf(QWidget &w, QAction *action)
{
    for (QToolButton *b : w.findChildren<QToolButton *>()) {
        if (b->defaultAction() == action)
            return b;
    }
    return nullptr;
}

// Reads a key from the 'xsd' section and returns '<missing>' when it is absent, so an unwritten
// key fails the comparison visibly.
QString xsd(const char *key)
{
    return IniFile::read(Settings::file(), QStringLiteral("xsd"), QLatin1String(key), QStringLiteral("<missing>"));
}

// Returns the whole file's bytes, or '<missing>' when it cannot be opened, so before and after
// also match when no file exists.
QByteArray fileBytes()
{
    QFile f(Settings::file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Counts MDI subwindows whose widget inherits the named class; a subwindow without a widget adds
// 0.
int openCount(const QMdiArea *area, const char *className)
{
    int n = 0;
    for (QMdiSubWindow *sub : area->subWindowList())
        n += sub->widget() && sub->widget()->inherits(className);
    return n;
}

} // namespace

class TestSettingsDialogs : public QObject
{
    Q_OBJECT
private:
    PtyPair m_pty;

private slots:
    // Starts the pair once for the whole case and shows its error text if it cannot be opened.
    void initTestCase() { QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString())); }

    // A fresh file: the dialog's own defaults, and "保 存" writes them at once.
    void freshFileShowsDefaultsAndSaves()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        TBMSZ w(home.dm());
        QCOMPARE(w.windowTitle(), QStringLiteral("系统设置"));
        QCOMPARE(w.pages()->tabText(0), QStringLiteral("常用设置"));
        QCOMPARE(w.pages()->tabText(1), QStringLiteral("其他设置"));
        QVERIFY(w.newDocumentAfterApprovalBox()->isChecked());
        QVERIFY(w.printWithoutPreviewBox()->isChecked());
        QVERIFY(w.printAfterPaymentBox()->isChecked());
        QVERIFY(!w.rawReceiptBox()->isChecked());
        QVERIFY(!w.shortBillNumbersBox()->isChecked());
        QCOMPARE(w.drawerPortBox()->currentText(), QString());
        // The drawer command box offers seven commands.
        QCOMPARE(w.drawerCommandBox()->count(), 7);
        QCOMPARE(w.introducerPointsBox()->text(), QStringLiteral("0"));
        QCOMPARE(w.priceDecimalsBox()->currentText(), QStringLiteral("2"));
        QCOMPARE(w.poleDisplayModelBox()->currentText(), QString());
        QVERIFY(showAndActivate(w));
        // Clicking the tool button saves by the same path a mouse user takes.
        QTest::mouseClick(toolButtonOf(w, w.saveAction()), Qt::LeftButton);
        // A save confirms with exactly one message.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(xsd("yl"), QStringLiteral("T"));
        QCOMPARE(xsd("zdkd"), QStringLiteral("T"));
        QCOMPARE(xsd("jsjf"), QStringLiteral("0"));
        QCOMPARE(xsd("TXSW"), QStringLiteral("2"));
    }

    // The boxes show the file and the changes go back to it; the run's short-number switch
    // follows at once.
    void editedValuesAreSaved()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        // Values are seeded before the dialog is built, because it shows the file's contents from
        // construction on.
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("XSD"), QStringLiteral("TCQX1"), QStringLiteral("COM2")));
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("xsd"), QStringLiteral("GXXH"), QStringLiteral("LANPOS IC-851")));
        TBMSZ w(home.dm());
        QCOMPARE(w.drawerPortBox()->currentText(), QStringLiteral("COM2"));
        QCOMPARE(w.poleDisplayModelBox()->currentText(), QStringLiteral("LANPOS IC-851"));
        w.shortBillNumbersBox()->setChecked(true);
        w.priceDecimalsBox()->setCurrentText(QStringLiteral("3"));
        w.drawerBaudBox()->setEditText(QStringLiteral("38400"));
        w.introducerPointsBox()->setText(QStringLiteral("50"));
        QVERIFY(w.save());
        // Each box has its own key: short numbers go to DDH, price decimals to TXSW, baud to tcqx2
        // and introducer points to JSJF.
        QCOMPARE(xsd("DDH"), QStringLiteral("T"));
        QCOMPARE(xsd("TXSW"), QStringLiteral("3"));
        QCOMPARE(xsd("tcqx2"), QStringLiteral("38400"));
        QCOMPARE(xsd("JSJF"), QStringLiteral("50"));
        QCOMPARE(xsd("GXXH"), QStringLiteral("LANPOS IC-851"));
        // The running data module takes the short-number mode as soon as the save is done.
        QCOMPARE(home.dm().ShortBillNoMode, QStringLiteral("T"));
    }

    // Short numbers leave out the employee code: on a server, where several desktops draw
    // numbers, ticking the box warns; on the file, and when unticking, nothing is said.
    void shortNumbersWarnOnServer()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        TBMSZ w(home.dm());
        QVERIFY(showAndActivate(w));
        w.pages()->setCurrentIndex(1);
        w.shortBillNumbersBox()->click();
        QVERIFY(w.shortBillNumbersBox()->isChecked());
        const QStringList warning{QStringLiteral(
            "数据库在服务器上（网络版）：短单号不含操作员编号，几台电脑同时开单时会开出相同的单号，请勿勾选！")};
        // The warning depends on where the test database lives, so TestHome::onServer() chooses
        // the expected list.
        QCOMPARE(boxes.texts(), TestHome::onServer() ? warning : QStringList());
        w.shortBillNumbersBox()->click();
        QVERIFY(!w.shortBillNumbersBox()->isChecked());
        // Unticking adds no second message, so the list is unchanged.
        QCOMPARE(boxes.texts(), TestHome::onServer() ? warning : QStringList());
        // The choice is the user's: ticked, it is saved.
        w.shortBillNumbersBox()->click();
        QVERIFY(w.save());
        QCOMPARE(xsd("DDH"), QStringLiteral("T"));
    }

    // "保 存" straight after typing into the introducer box: the tool button takes no focus, so
    // the box is never left; the save itself refuses.
    void saveRefusesTypedPointsThatAreNotANumber()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        const QByteArray before = fileBytes(); // on the server the home's file names it
        TBMSZ w(home.dm());
        QVERIFY(showAndActivate(w));
        w.pages()->setCurrentIndex(1);
        QLineEdit *points = w.introducerPointsBox();
        points->setFocus();
        // Focus arrives through the event loop, so QTRY waits for it.
        QTRY_VERIFY(points->hasFocus());
        points->clear();
        typeText(points, QStringLiteral("abc"));
        QTest::mouseClick(toolButtonOf(w, w.saveAction()), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入1至10000之间的整数！")});
        // The refused text is replaced with 1, the low end of the stated range, and focus stays in
        // the box.
        QCOMPARE(points->text(), QStringLiteral("1"));
        QVERIFY(points->hasFocus());
        // A refused save writes nothing.
        QCOMPARE(fileBytes(), before);
    }

    // Leaving the introducer box for another box checks it.
    void leavingIntroducerBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // With nothing typed, the box keeps its default 0, which is below the range and is
        // refused.
        QTest::newRow("default 0") << "" << true;
        QTest::newRow("letters") << "abc" << true;
        // 10001 is one past the top of the range.
        QTest::newRow("above range") << "10001" << true;
        QTest::newRow("in range") << "20" << false;
    }
    void leavingIntroducerBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        const QByteArray before = fileBytes();
        TBMSZ w(home.dm());
        QVERIFY(showAndActivate(w));
        w.pages()->setCurrentIndex(1);
        QLineEdit *points = w.introducerPointsBox();
        points->setFocus();
        QTRY_VERIFY(points->hasFocus());
        if (!typed.isEmpty()) {
            points->clear();
            typeText(points, typed);
        }
        // Tab leaves the box, which runs its check.
        QTest::keyClick(points, Qt::Key_Tab);
        if (refused) {
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入1至10000之间的整数！")});
            QCOMPARE(points->text(), QStringLiteral("1"));
            // Focus is pulled back after the Tab has moved it, hence the QTRY.
            QTRY_VERIFY(points->hasFocus());
        } else {
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(points->text(), typed);
            QVERIFY(!points->hasFocus());
        }
        // Leaving the box never writes the file, whether its value is accepted or refused.
        QCOMPARE(fileBytes(), before);
    }

    // "测试钱箱" opens the drawer with the boxes as they stand and saves nothing.
    void testDrawerSendsThePulse()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        // Maps COM1 in the ports section to the pty device, so opening the drawer on COM1 writes
        // to the pty.
        QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("COM1"), m_pty.device()));
        const QByteArray before = fileBytes();
        TBMSZ w(home.dm());
        w.drawerPortBox()->setEditText(QStringLiteral("COM1"));
        w.drawerBaudBox()->setCurrentText(QStringLiteral("9600"));
        w.drawerCommandBox()->setCurrentIndex(0);
        // Command 0 is picked and its text checked, so the bytes read back belong to that command.
        QCOMPARE(w.drawerCommandBox()->currentText(), QStringLiteral("01:chr(27)+'p'+chr(7)"));
        QTest::mouseClick(w.testDrawerButton(), Qt::LeftButton);
        // Reads three bytes from the pty's other end; these must equal what the drawer test sent.
        QCOMPARE(m_pty.readPeer(3), QByteArray::fromHex("1b7007"));
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(fileBytes(), before);
    }

    // The sales window's "打印设置" and the menu item share the main window's one instance, and
    // the button opens it whatever the menu rights.
    void opensOnceFromMenuAndButton()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        Tform1 main(home.dm());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The menu item is enabled for user 853, so the clickMenuItem below can open the window.
        QVERIFY(main.menuAction(SettingsWindows::SystemSettingsId)->isEnabled());
        SettingsWindows::showSystemSettings(home.dm());
        SettingsWindows::showSystemSettings(home.dm());
        // Two direct calls and a menu click all land on the same instance.
        QVERIFY(main.clickMenuItem(SettingsWindows::SystemSettingsId));
        QCOMPARE(openCount(main.mdiArea(), "TBMSZ"), 1);
        auto *sub = qobject_cast<QMdiSubWindow *>(main.openWindow(SettingsWindows::SystemSettingsId)->parentWidget());
        QVERIFY(sub);
        // The subwindow settles at the origin with a fixed 491×326 size; QTRY waits for the MDI
        // area to lay it out.
        QTRY_COMPARE(sub->geometry(), QRect(0, 0, 491, 326));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        sub->close();
        QTRY_COMPARE(openCount(main.mdiArea(), "TBMSZ"), 0);
        ScriptedResponder boxes;
        // An answer of No is queued for the question that closing the main window asks.
        boxes.enqueue(Messages::Answer::No);
        main.close();
    }

    // Every door to the settings: the menu item and the sales window's "打印设置" (through the
    // main window, or a window of its own without one). Without the menu right the window only
    // shows the settings: a command line typed as the drawer's is neither run nor saved.
    void otherDoorsKeepTheMenuRight_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("menu1");
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<bool>("allowed");
        // 007 rows insert an employee whose QX1 is menu1; among them only '119,' is marked
        // allowed. The 853 row skips the insert and ignores menu1.
        QTest::newRow("sales only, button in the main window") << "007" << "null" << true << false;
        QTest::newRow("sales only, window of its own") << "007" << "null" << false << false;
        QTest::newRow("other items of the menu") << "007" << "110,111," << true << false;
        QTest::newRow("holds the menu item") << "007" << "119," << true << true;
        QTest::newRow("administrator, window of its own") << "853" << "" << false << true;
    }
    void otherDoorsKeepTheMenuRight()
    {
        QFETCH(QString, user);
        QFETCH(QString, menu1);
        QFETCH(bool, mainWindow);
        QFETCH(bool, allowed);
        TestHome home;
        TDM_CS &dm = home.dm();
        if (user != QLatin1String("853"))
            dm.db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                           "values (?, '收银员', ?, '', ?, 'null', '', 'null', 'QX-')"),
                            {user, user, menu1});
        home.loginAs(user);
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("xsd"), QStringLiteral("TCQX1"), QStringLiteral("LPT1")));
        // The port is set both in the file and in the running module, so a refused save can be
        // shown to have changed neither.
        dm.DrawerPort = QStringLiteral("LPT1");
        const QByteArray before = fileBytes();
        QStringList started;
        // Records each program with its arguments instead of starting it.
        Launcher::setStartHandler([&](const QString &program, const QStringList &arguments, const QString &) {
            started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return true;
        });

        std::unique_ptr<Tform1> main;
        TBMSZ *w = nullptr;
        if (mainWindow) {
            main = std::make_unique<Tform1>(dm);
            main->show();
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
            QCOMPARE(main->menuAction(SettingsWindows::SystemSettingsId)->isEnabled(), allowed);
            SettingsWindows::showSystemSettings(dm);
            // With a main window, the dialog is fetched as its open window; without one, it is
            // found among the visible top-level widgets.
            w = qobject_cast<TBMSZ *>(main->openWindow(SettingsWindows::SystemSettingsId));
        } else {
            SettingsWindows::showSystemSettings(dm);
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *settings = qobject_cast<TBMSZ *>(top); settings && settings->isVisible())
                    w = settings;
            }
        }
        QVERIFY(w);
        QCOMPARE(w->mayChange(), allowed);
        // Each listed control is enabled exactly when the user holds the right.
        for (QWidget *box : std::initializer_list<QWidget *>{w->drawerPortBox(), w->drawerCommandBox(), w->testDrawerButton(),
                                                             w->printWithoutPreviewBox(), w->introducerPointsBox(),
                                                             w->shortBillNumbersBox()})
            QCOMPARE(box->isEnabled(), allowed);

        const QString marker = home.file(QStringLiteral("ran"));
        // With the port set to '指令', testDrawer hands the command text to the Launcher. The
        // allowed case shows this by recording '/usr/bin/touch' with the marker path.
        w->drawerPortBox()->setEditText(QStringLiteral("指令"));
        w->drawerCommandBox()->setEditText(QStringLiteral("touch ") + marker);
        ScriptedResponder boxes;
        w->testDrawer();
        w->saveAction()->trigger();
        if (allowed) {
            QCOMPARE(started, QStringList{QStringLiteral("/usr/bin/touch ") + marker});
            QCOMPARE(xsd("TCQX1"), QStringLiteral("指令"));
        } else {
            // Without the right, both testDrawer and the save answer with NoRightText, giving two
            // identical messages.
            QCOMPARE(boxes.texts(), QStringList(2, TBMSZ::NoRightText));
            QVERIFY(started.isEmpty());
            QCOMPARE(fileBytes(), before);
            QCOMPARE(dm.DrawerPort, QStringLiteral("LPT1"));
        }
        // The handler only records, so the marker file never appears in either case.
        QVERIFY(!QFile::exists(marker));
        Launcher::setStartHandler({});

        // The QPointer turns null once the dialog is deleted, proving that closing destroys it.
        QPointer<TBMSZ> window = w;
        if (main) {
            boxes.enqueue(Messages::Answer::No);
            main->close();
            main.reset();
        } else {
            w->close();
        }
        QTRY_VERIFY(!window);
    }

    // Without a main window (the front counter) it is a window of its own, still only one.
    void opensAloneWithoutMainWindow()
    {
        TestHome home;
        // No main menu host exists here, so showSystemSettings opens a top-level window.
        QVERIFY(!MainMenuHost::instance());
        SettingsWindows::showSystemSettings(home.dm());
        SettingsWindows::showSystemSettings(home.dm());
        QList<TBMSZ *> open;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *settings = qobject_cast<TBMSZ *>(w); settings && settings->isVisible())
                open << settings;
        }
        QCOMPARE(open.size(), 1);
        QPointer<TBMSZ> window = open.first();
        window->close();
        QTRY_VERIFY(!window);
    }

    // Opening loads the layout into the boxes and the run; saving writes the file and loads the
    // run's layout at once, so the next label is read at the saved positions.
    void scaleLayoutDialog()
    {
        TestHome home;
        ScriptedResponder boxes;
        TDM_CS &dm = home.dm();
        // Section CZ holds the scale layout: BZ fills the prefix box and TM the goods code
        // positions.
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("CZ"), QStringLiteral("BZ"), QStringLiteral("21")));
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("CZ"), QStringLiteral("TM"), QStringLiteral("3,5")));
        TBMDZC w(dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("权限设置"));
        QCOMPARE(w.prefixBox()->text(), QStringLiteral("21"));
        QCOMPARE(w.goodsCodeBox()->text(), QStringLiteral("3,5"));
        QCOMPARE(w.quantityBox()->text(), QString());
        // Building the dialog already loads the layout into the data module.
        QCOMPARE(dm.ScaleBarcode.prefix, QStringLiteral("21"));
        QVERIFY(w.helpText()->isReadOnly());
        QVERIFY(w.helpText()->toPlainText().contains(QStringLiteral("2212345002319")));

        w.prefixBox()->setText(QStringLiteral("22"));
        w.quantityBox()->setText(QStringLiteral("8,5"));
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(Settings::value(Settings::ScalePrefix), QStringLiteral("22"));
        QCOMPARE(Settings::value(Settings::ScaleWeight), QStringLiteral("8,5"));
        QCOMPARE(dm.ScaleBarcode.prefix, QStringLiteral("22"));
        QCOMPARE(dm.ScaleBarcode.quantity, QStringLiteral("8,5"));
        // With prefix 22, positions 3,5 of 2212345002319 give 12345 as the goods barcode.
        // Positions 8,5 give the digits 00231, read as quantity 0.231.
        const auto reading = ScaleBarcode::read(QStringLiteral("2212345002319"), dm.ScaleBarcode);
        QVERIFY(reading && reading->quantity);
        QCOMPARE(*reading->quantity, 0.231);
        QCOMPARE(ScaleBarcode::goodsBarcode(QStringLiteral("2212345002319"), dm.ScaleBarcode), QStringLiteral("12345"));
        // A second dialog reloads from the saved file and leaves the module's layout as saved.
        TBMDZC again(dm);
        QCOMPARE(dm.ScaleBarcode.prefix, QStringLiteral("22"));
        QCOMPARE(dm.ScaleBarcode.quantity, QStringLiteral("8,5"));
    }
};

QTEST_MAIN(TestSettingsDialogs)
#include "tst_tbmsz.moc"
