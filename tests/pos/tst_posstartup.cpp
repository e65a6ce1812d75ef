/*
 * Checks the counter program's login dialog and launcher against a temporary HOME: the dialog's
 * fixed caption, size and defaults, the desktop entry it writes, the password it keeps or not, the
 * exit after three wrong passwords, and the launcher's F1 and close handling. runPos runs its own
 * event loop, so the tests act from polling timers that search the visible top-level windows.
 * answerLogins stops its timer once its callback returns false. Message boxes go to a
 * ScriptedResponder, which records their texts and returns queued answers.
 */
#include "core/datamodule.h"
#include "core/product.h"
#include "core/settings.h"
#include "pos/startup.h"
#include "pos/tpos_form1.h"
#include "pos/tposdl.h"
#include "pos/tposxsd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on each login dialog the program shows, until it returns false.
void answerLogins(std::function<bool(Tposdl *)> answer)
{
    // Parented to the application so it outlives this call; it deletes itself later once the
    // callback returns false.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, answer = std::move(answer)] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *login = qobject_cast<Tposdl *>(w);
            // Answers only a visible dialog, and at most one per tick, because it returns after
            // the first one it finds.
            if (login && login->isVisible()) {
                if (!answer(login)) {
                    timer->stop();
                    timer->deleteLater();
                }
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class TestPosStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Redirects HOME so the desktop entry lands in the temporary directory.
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // The counter's dialog is the back office's with its own caption and size, and no goods
    // library; its desktop entry carries the counter's title.
    void loginDialogOfTheCounter()
    {
        TestHome home;
        ScriptedResponder responder;
        const QString shortcut = QDir(m_home.path()).filePath(QStringLiteral("Desktop/") + Product::PosTitle
                                                              + QStringLiteral(".desktop"));
        // Removed first, so the existence check after show proves that showing the dialog wrote
        // it.
        QFile::remove(shortcut);
        TDM_CS dm;
        Tposdl dialog(dm);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Corvane超市管理系统(专业版)_前台POS v15.0408"));
        QCOMPARE(dialog.size(), QSize(470, 195));
        QCOMPARE(dialog.userBox()->text(), QStringLiteral("sa"));
        QCOMPARE(dialog.passwordBox()->text(), QStringLiteral("735"));
        // Merely building the dialog has already opened the database.
        QVERIFY(dm.db().isOpen());
        QCOMPARE(dm.GoodsLibraryOpen, QString());
        dialog.show();
        QVERIFY(QFile::exists(shortcut));
        dialog.rememberBox()->setChecked(false);
        // The default user and password are left in place, so this login succeeds and the user
        // becomes 853.
        QTest::mouseClick(dialog.loginButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dm.CurrentUserCode, QStringLiteral("853"));
        // Unticked "记住密码": no password is kept.
        QCOMPARE(Settings::value(Settings::LoginPassword), QString());
        // One successful login in a fresh TestHome gives a count of 1.
        QCOMPARE(Settings::value(Settings::LoginCount), QStringLiteral("1"));
    }

    void threeWrongPasswordsEndTheProgram()
    {
        TestHome home;
        ScriptedResponder responder;
        int tries = 0;
        answerLogins([&tries](Tposdl *login) {
            login->passwordBox()->setText(QStringLiteral("wrong"));
            login->loginButton()->click();
            // Returns true after the first and second tries and false after the third, so the
            // timer stops there; the responder must hold two password errors and then the exit
            // notice.
            return ++tries < 3;
        });
        // A run that ends on failed logins still returns 0.
        QCOMPARE(runPos(*qApp), 0);
        QCOMPARE(tries, 3);
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("“登录密码”有误,请重新填写!"),
                                                 QStringLiteral("“登录密码”有误,请重新填写!"),
                                                 QStringLiteral("错误次数过多，系统将自动退出！")}));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TPOS_Form1 *>(w));
    }

    // A login shows the launcher; F1 opens the sale screen with a new bill, F1 again starts
    // another; closing the launcher asks about the unsaved bill and "No" keeps both open.
    void launcherOpensTheSaleScreenAndClosesThroughIt()
    {
        TestHome home;
        ScriptedResponder responder;
        answerLogins([](Tposdl *login) {
            login->loginButton()->click();
            // One login with the defaults, then the timer stops.
            return false;
        });
        TPOS_Form1 *launcher = nullptr;
        auto *watch = new QTimer(qApp);
        watch->setInterval(10);
        bool checked = false;
        // The lambda captures locals by reference, which holds because runPos blocks until its
        // loop ends.
        connect(watch, &QTimer::timeout, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *l = qobject_cast<TPOS_Form1 *>(w); l && l->isVisible())
                    launcher = l;
            if (!launcher || checked)
                return;
            // Set before anything else so later ticks, or a failing check that returns early,
            // never run the checks twice.
            checked = true;
            watch->stop();
            QCOMPARE(launcher->windowTitle(), QStringLiteral("Corvane超市管理系统(专业版)_前台POS  v15.0408"));
            QCOMPARE(launcher->size(), QSize(540, 300));
            QCOMPARE(launcher->titleLabel()->text(), Product::PosTitle);
            // Hot area 2 is the small top-right square clicked at the end to close the launcher.
            QCOMPARE(launcher->hotArea(0)->geometry(), QRect(98, 96, 129, 129));
            QCOMPARE(launcher->hotArea(2)->geometry(), QRect(506, 9, 19, 19));
            QTest::keyClick(launcher, Qt::Key_F1);
            TPOSxsd *screen = launcher->saleScreen();
            QVERIFY(screen);
            QTRY_VERIFY(!screen->numberBox()->text().isEmpty());
            const QString first = screen->numberBox()->text();
            QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
            QVERIFY(screen->isVisible());
            QCOMPARE(screen->windowTitle(), QStringLiteral("前台销售"));
            // A second F1 reuses the same screen, and since the first bill was never saved its
            // number is drawn again.
            QTest::keyClick(launcher, Qt::Key_F1);
            QCOMPARE(launcher->saleScreen(), screen);
            QTRY_VERIFY(screen->document().isNewNumber());
            QCOMPARE(screen->numberBox()->text(), first); // never saved: drawn again

            // An unsaved change: the launcher asks through the screen; No keeps everything.
            screen->document().setHeader(QStringLiteral("KHMC"), QStringLiteral("路人"));
            // The queued No answers the unsaved-bill question, so close must fail and both windows
            // stay up.
            responder.enqueue(Messages::Answer::No);
            QVERIFY(!launcher->close());
            QCOMPARE(responder.lastText(), QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
            QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
            QVERIFY(launcher->isVisible());
            QVERIFY(screen->isVisible());
            responder.enqueue(Messages::Answer::Yes);
            // With Yes queued, clicking hot area 2 closes the launcher through the screen, which
            // is expected to let runPos return 0.
            QTest::mouseClick(launcher->hotArea(2), Qt::LeftButton, {}, QPoint(5, 5));
        });
        watch->start();
        QCOMPARE(runPos(*qApp), 0);
        QVERIFY(checked);
    }
};

QTEST_MAIN(TestPosStartup)
#include "tst_posstartup.moc"
