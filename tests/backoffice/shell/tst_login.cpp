/*
 * Tests the back-office login dialog through its widgets. The checks cover the values it starts
 * with from the settings, the messages it shows for refused names and passwords, and the end of
 * the login after three wrong passwords. They also cover what a successful login writes into `dm`
 * and the settings, the desktop shortcut, database open failures and the single-instance lock.
 * Each test builds a `TestHome`, then a `ScriptedResponder`, before the `TDM_CS` and `Tdl`, so
 * messages shown while these are constructed are recorded too. `main` doubles as a helper process:
 * given `--hold-lock` it holds the single-instance lock until its stdin closes, which
 * `secondStartShowsAlreadyRunning` relies on.
 */
#include "backoffice/shell/startup.h"
#include "backoffice/shell/tdl.h"
#include "core/inifile.h"
#include "core/product.h"
#include "core/settings.h"
#include "core/singleinstance.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {
// Expected texts are compared character for character with what the responder records, so the mix
// of full-width and ASCII quotes and punctuation must match the dialog's exactly.
const QString Caption = QStringLiteral("提示");
const QString EmptyName = QStringLiteral("请先填写“登录名称”!");
const QString UnknownName = QStringLiteral("\"登录名称\"不存在,请重新填写!");
const QString WrongPassword = QStringLiteral("“登录密码”有误,请重新填写!");
const QString TooMany = QStringLiteral("错误次数过多，系统将自动退出！");
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so the `HOME` set in `initTestCase` and the shortcut path
    // built from it stay valid for every test.
    QTemporaryDir m_home;

    // Fills both boxes and clicks the login button; the responder answers any message box, so the
    // click returns and the result and messages can be checked straight after.
    void attempt(Tdl &dialog, const QString &user, const QString &password)
    {
        dialog.userBox()->setText(user);
        dialog.passwordBox()->setText(password);
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The desktop shortcut goes to $HOME/Desktop; keep it inside the test.
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // Only constructs the dialog without showing it; the seeded home's settings supply the user,
    // password and both checked boxes, and construction already opens the database.
    void dialogShowsTheSettings()
    {
        TestHome home;
        TDM_CS dm;
        Tdl dialog(dm);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Corvane超市管理系统(专业版) v15.0615"));
        QCOMPARE(dialog.size(), QSize(470, 201));
        QCOMPARE(dialog.userBox()->text(), QStringLiteral("sa"));
        QCOMPARE(dialog.passwordBox()->text(), QStringLiteral("735"));
        QCOMPARE(dialog.passwordBox()->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.rememberBox()->isChecked());
        QVERIFY(dialog.birthdayBox()->isChecked());
        QVERIFY(!dialog.picture()->isEnabled()); // no log.jpg in the program folder
        QVERIFY(dm.db().isOpen());
        QCOMPARE(dm.GoodsLibraryOpen, QString());
    }

    // An empty message means no message at all and an accepted dialog. The name matches without
    // regard to case, but the password does not: a trailing space is refused. A NULL stored
    // password matches only an empty box.
    void loginFlows_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty name") << "" << "735" << EmptyName << false;
        QTest::newRow("unknown name") << "nobody" << "735" << UnknownName << false;
        QTest::newRow("wrong password") << "sa" << "736" << WrongPassword << false;
        QTest::newRow("password is exact") << "sa" << "735 " << WrongPassword << false;
        QTest::newRow("name without regard to case") << "SA" << "735" << QString() << true;
        QTest::newRow("null password with empty box") << "clerk" << "" << QString() << true;
        QTest::newRow("null password with a typed one") << "clerk" << "1" << WrongPassword << false;
    }
    void loginFlows()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        TestHome home;
        // The clerk row goes in through the home's `dm` before the tested `dm` and dialog are
        // made, so the dialog sees it.
        home.dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QXQT) values ('007', '王五', 'clerk', NULL, 'QX-10')"));
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        attempt(dialog, user, password);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (message.isEmpty()) {
            QVERIFY(responder.messages().isEmpty());
        } else {
            QCOMPARE(responder.texts(), QStringList{message});
            QCOMPARE(responder.messages().first().caption, Caption);
            // A refused attempt leaves the dialog open for another try.
            QVERIFY(dialog.isVisible());
        }
    }

    void refusedBoxIsSelected_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passwordRefused");
        QTest::newRow("wrong password") << "sa" << "736" << true;
        QTest::newRow("unknown name") << "nobody" << "735" << false;
    }
    // After the refusal the refused box has the keyboard with its text selected: what is typed
    // next replaces it, and the login goes through.
    void refusedBoxIsSelected()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, passwordRefused);
        TestHome home;
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        // The dialog must be the active window, or `QApplication::focusWidget()` would not report
        // the box the refusal moves the focus to.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        attempt(dialog, user, password);
        // A wrong password refuses the password box; an unknown name refuses the user box.
        QLineEdit *refused = passwordRefused ? dialog.passwordBox() : dialog.userBox();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(refused));
        QCOMPARE(refused->selectedText(), refused->text());
        // Typing replaces the selected text, so the box ends as exactly "735" or "sa", while the
        // other box still holds the valid value from the first attempt.
        QTest::keyClicks(refused, passwordRefused ? QStringLiteral("735") : QStringLiteral("sa"));
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
        // One message only, the refusal: the successful second click shows none.
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Traced count: "sa"/"1" is wrong password 1, the unknown name and the empty name are refused
    // without counting, "sa"/"2" is 2 and the dialog stays, and "sa"/"3" is 3. That third one
    // shows the too-many message and rejects the dialog.
    void thirdWrongPasswordEndsTheLogin()
    {
        TestHome home;
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("1"));
        attempt(dialog, QStringLiteral("nobody"), QStringLiteral("1")); // unknown names do not count
        attempt(dialog, QString(), QString());
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("2"));
        QVERIFY(dialog.isVisible());
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("3"));
        QCOMPARE(responder.texts(), (QStringList{WrongPassword, UnknownName, EmptyName, WrongPassword, TooMany}));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // No attempt succeeded, so no user code was filled in.
        QCOMPARE(dm.CurrentUserCode, QString());
    }

    void successFillsTheRunValuesAndSettings()
    {
        TestHome home;
        // These keys are written before `dm` is made so the login reads them into the run values;
        // the sections are spelled "XSD" and "xsd", and all three keys are expected to be read.
        IniFile::write(Settings::file(), QStringLiteral("XSD"), QStringLiteral("ddh"), QStringLiteral("T"));
        IniFile::write(Settings::file(), QStringLiteral("xsd"), QStringLiteral("GXXH"), QStringLiteral("DIY PD-LED8"));
        IniFile::write(Settings::file(), QStringLiteral("xsd"), QStringLiteral("GXDK"), QStringLiteral("COM2"));
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        // Unchecked before the login so the saved settings hold "F" and the next dialog starts
        // with both boxes unchecked.
        dialog.rememberBox()->setChecked(false);
        dialog.birthdayBox()->setChecked(false);
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dm.CurrentUserCode, QStringLiteral("853"));
        QCOMPARE(dm.CurrentUserName, QStringLiteral("系统管理员"));
        QCOMPARE(dm.CurrentUserRights, QStringLiteral("QX-1011121314151617"));
        QCOMPARE(dm.ShortBillNoMode, QStringLiteral("T"));
        QCOMPARE(dm.PoleDisplayModel, QStringLiteral("DIY PD-LED8"));
        QCOMPARE(dm.PoleDisplayPort, QStringLiteral("COM2"));
        QCOMPARE(Settings::value(Settings::LoginUser), QStringLiteral("sa"));
        // Not remembered: the password is not kept in the file.
        QVERIFY(Settings::contains(Settings::LoginPassword));
        QCOMPARE(Settings::value(Settings::LoginPassword), QString());
        QCOMPARE(Settings::value(Settings::RememberPassword), QStringLiteral("F"));
        QCOMPARE(Settings::value(Settings::BirthdayReminderAtLogin), QStringLiteral("F"));
        // The first successful login in a fresh home leaves the count at "1".
        QCOMPARE(Settings::value(Settings::LoginCount), QStringLiteral("1"));

        // The next start offers an empty password box.
        TDM_CS dm2;
        Tdl again(dm2);
        QCOMPARE(again.passwordBox()->text(), QString());
        QVERIFY(!again.rememberBox()->isChecked());
        QVERIFY(!again.birthdayBox()->isChecked());
    }

    void rememberedPasswordIsOffered()
    {
        TestHome home;
        ScriptedResponder responder;
        {
            TDM_CS dm;
            Tdl dialog(dm);
            dialog.show();
            attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        }
        TDM_CS dm;
        Tdl again(dm);
        QCOMPARE(again.passwordBox()->text(), QStringLiteral("735"));
        QVERIFY(again.rememberBox()->isChecked());
    }

    void shortcutOnlyBeforeTheFirstLogin()
    {
        TestHome home;
        ScriptedResponder responder;
        // The path lies under the temporary `HOME`, and removing it first shows that this dialog
        // is what creates it.
        const QString shortcut = QDir(m_home.path()).filePath(QStringLiteral("Desktop/Corvane超市管理系统(专业版).desktop"));
        QFile::remove(shortcut);
        {
            TDM_CS dm;
            Tdl dialog(dm);
            dialog.show();
            // The shortcut exists once the dialog is shown, before any login.
            QVERIFY(QFile::exists(shortcut));
            // Its icon is the program's, put beside the program.
            QFile entry(shortcut);
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QString icon;
            for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("Icon=")))
                    icon = line.mid(5);
            }
            // The icon is expected beside the test executable as its base name plus ".png",
            // 256×256 and writable; it is removed so it does not stay beside the program.
            const QFileInfo program(QCoreApplication::applicationFilePath());
            QCOMPARE(icon, program.absoluteDir().filePath(program.completeBaseName() + QStringLiteral(".png")));
            QCOMPARE(QImage(icon).size(), QSize(256, 256));
            QVERIFY(QFileInfo(icon).isWritable());
            QFile::remove(icon);
            // This successful login is why the later dialog, in the same home, makes no shortcut.
            attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        }
        QFile::remove(shortcut);
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        QVERIFY(!QFile::exists(shortcut));
    }

    void enterMovesToTheNextControl()
    {
        TestHome home;
        TDM_CS dm;
        Tdl dialog(dm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.userBox()->setFocus();
        // `QTRY_VERIFY` waits, because the focus change arrives through events rather than at
        // once.
        QTRY_VERIFY(dialog.userBox()->hasFocus());
        QTest::keyClick(dialog.userBox(), Qt::Key_Return);
        QTRY_VERIFY(!dialog.userBox()->hasFocus());
        // Return only moves the focus; it does not submit the login, so the dialog stays open.
        QVERIFY(dialog.isVisible());
    }

    void brokenDatabaseIsReported()
    {
        // With the database on a server, the `[pg]` settings replace the file setting below, so a
        // missing file cannot be set up.
        if (TestHome::onServer())
            QSKIP("a missing database file; [pg] takes the place of the file's setting");
        TestHome home;
        // These two keys point the database at a file in the home that does not exist.
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("sfdz"), QStringLiteral("T"));
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("Tdbdz"), home.file(QStringLiteral("missing.mdb")));
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        // The failure is reported while `dm` and the dialog are constructed, and the message names
        // the file.
        QCOMPARE(responder.messages().size(), 1);
        QVERIFY(responder.lastText().contains(QStringLiteral("missing.mdb")));
        dialog.show();
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        QCOMPARE(responder.messages().size(), 2); // the login fails with the database error
        QVERIFY(dialog.isVisible());
    }

    // Why the database did not open is shown as the dialog opens: the server of [pg] that does
    // not answer, or a file on a network share, each with where to look.
    void openFailureIsReported_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("server does not answer") << true;
        QTest::newRow("file on a network share") << false;
    }
    void openFailureIsReported()
    {
        QFETCH(bool, server);
        TestHome home;
        if (TestHome::onServer())
            QSKIP("sets the database up as a file or an unreachable server itself");
        QString expectedStart;
        QString expectedEnd;
        if (server) {
            // Listening and then closing frees a port on which nothing answers, so the connection
            // is refused rather than left waiting.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            Settings::setValue(Settings::ServerHost, QStringLiteral("127.0.0.1"));
            Settings::setValue(Settings::ServerPort, QString::number(port));
            Settings::setValue(Settings::ServerDatabase, QStringLiteral("shop"));
            expectedStart = QStringLiteral("无法连接数据库服务器 shop@127.0.0.1:%1：").arg(port);
            expectedEnd = TDM_CS::ServerSettingsHint;
        } else {
            // Static so the captureless lambda can read it; the probe reports "cifs" only for the
            // home's data folder and "ext4" for any other.
            static QString share;
            share = home.file(QStringLiteral("data"));
            Database::setFileSystemProbe([](const QString &folder) {
                return folder == share ? QByteArray("cifs") : QByteArray("ext4");
            });
            // The expected text is the whole message, so the start and end checks both compare
            // against it.
            expectedStart = expectedEnd = Database::networkFileText(TDM_CS::configuredDatabasePath(), QStringLiteral("cifs"));
        }
        // Restores the default probe when the test returns, also when a check fails early; in the
        // server case it resets a probe that was never set.
        struct ProbeBack
        {
            ~ProbeBack() { Database::setFileSystemProbe(nullptr); }
        } probeBack;
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().caption, QStringLiteral("错误"));
        QVERIFY2(responder.lastText().startsWith(expectedStart), qPrintable(responder.lastText()));
        QVERIFY2(responder.lastText().endsWith(expectedEnd), qPrintable(responder.lastText()));
        QVERIFY(!dm.db().isOpen());
    }

    // A server that did not answer as the dialog opened is tried again at the login: while it
    // stays away the login says so as the opening did; on the test server, the login goes in once
    // the server answers.
    void loginTriesTheServerAgain()
    {
        TestHome home;
        // The reachable host is kept so the server case can restore it after the failing attempt.
        const QString reachable = Settings::value(Settings::ServerHost);
        Settings::setValue(Settings::ServerHost, home.file(QStringLiteral("no-server")));
        Settings::setValue(Settings::ServerPort, QStringLiteral("5439"));
        if (!TestHome::onServer())
            Settings::setValue(Settings::ServerDatabase, QStringLiteral("shop"));
        ScriptedResponder responder;
        TDM_CS dm;
        Tdl dialog(dm);
        QCOMPARE(responder.messages().size(), 1);
        const QString text = responder.lastText();
        QVERIFY2(text.endsWith(TDM_CS::ServerSettingsHint), qPrintable(text));
        dialog.show();
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        // The login's retry fails with the same text the opening showed.
        QCOMPARE(responder.texts(), (QStringList{text, text}));
        QVERIFY(dialog.isVisible());
        if (!TestHome::onServer())
            return;
        Settings::setValue(Settings::ServerHost, reachable);
        attempt(dialog, QStringLiteral("sa"), QStringLiteral("735"));
        // Still two messages: the second, successful login adds none.
        QCOMPARE(responder.messages().size(), 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dm.db().isServer());
    }

    void secondStartShowsAlreadyRunning()
    {
        TestHome home;
        QTemporaryDir locks;
        // The child inherits this `TMPDIR`, so both processes use the same temporary folder, kept
        // apart from other runs.
        qputenv("TMPDIR", locks.path().toLocal8Bit());
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Waiting for the child's "locked" line guarantees the lock is held before `runBackOffice`
        // starts.
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock")});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("locked"));

        ScriptedResponder responder;
        // The second start shows only the already-running message and returns 0 without showing a
        // window.
        QCOMPARE(runBackOffice(*qApp), 0);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("程序已运行！")});
        QCOMPARE(responder.messages().first().caption, Caption);
        QVERIFY(QApplication::topLevelWidgets().isEmpty() || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(), [](QWidget *w) { return w->isVisible(); }));

        // Closing the child's stdin ends its read loop, so it exits and frees the lock.
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
        // Once the first copy has ended, the lock is free again.
        SingleInstance again(Product::BackOfficeApplicationTitle);
        QVERIFY(again.acquire());
        qunsetenv("TMPDIR");
    }
};

int main(int argc, char *argv[])
{
    // Helper mode: a console application that takes the lock, exiting with 2 if another process
    // already holds it.
    if (argc > 1 && std::strcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance instance(Product::BackOfficeApplicationTitle);
        if (!instance.acquire())
            return 2;
        std::printf("locked\n");
        std::fflush(stdout);
        char buffer[16];
        // Blocks reading stdin, discarding the data, until end of file.
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        return 0;
    }
    // Without the helper argument, the program runs the test suite as usual.
    QApplication app(argc, argv);
    TestLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
