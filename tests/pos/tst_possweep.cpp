#include "core/clock.h"
#include "pos/tpos_form1.h"
#include "pos/tposdl.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowsweep.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

class TestPosSweep : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41))); }
    void cleanup() { Clock::set(QDateTime()); }

    void loginBoxesAreNamed()
    {
        TestHome home;
        ScriptedResponder boxes;
        Tposdl login(home.dm());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        const QStringList offenders = WindowSweep::unlabelledBoxes(&login);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
        login.reject();
        QVERIFY(boxes.messages().isEmpty());
    }

    // The counter's run-wide dialogs (choosers, payment, add member) name their boxes.
    void runWideDialogsNameTheirBoxes()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        TPOS_Form1 launcher(dm);
        TXZSP::create(dm, &launcher);
        Txspx::create(dm, &launcher);
        Txspxxs::create(dm, &launcher);
        TXZSP_XS::create(dm, &launcher);
        Tposxzkh::create(dm, &launcher);
        TXSDJZ::create(dm, &launcher);
        TTJKH::create(dm, [] {}, &launcher);
        ScriptedResponder boxes;
        QStringList problems;
        int swept = 0;
        for (QWidget *dialog : launcher.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!dialog->isWindow())
                continue;
            ++swept;
            dialog->show();
            QTest::qWait(20);
            problems << WindowSweep::unlabelledBoxes(dialog);
            dialog->hide();
        }
        QCOMPARE(swept, 7);
        problems << boxes.texts();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // The launcher and each of its screens open and close again without a message, a window left
    // behind or a box a screen reader cannot name.
    void screensOpenAndClose_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("launcher") << -1;
        QTest::newRow("sale") << 0;
        QTest::newRow("return") << 1;
    }
    void screensOpenAndClose()
    {
        QFETCH(int, screen);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        auto launcher = std::make_unique<TPOS_Form1>(dm);
        TXZSP::create(dm, launcher.get());
        Txspx::create(dm, launcher.get());
        Txspxxs::create(dm, launcher.get());
        TXZSP_XS::create(dm, launcher.get());
        Tposxzkh::create(dm, launcher.get());
        TXSDJZ::create(dm, launcher.get());
        TTJKH::create(dm, [] {}, launcher.get());
        ScriptedResponder boxes;
        launcher->show();
        QVERIFY(QTest::qWaitForWindowExposed(launcher.get()));
        QPointer<QWidget> opened = launcher.get();
        if (screen == 0) {
            launcher->openSale();
            opened = launcher->saleScreen();
        } else if (screen == 1) {
            launcher->openReturn();
            opened = launcher->returnScreen();
        }
        QVERIFY(opened && opened->isVisible());
        QTest::qWait(100);
        QStringList problems = WindowSweep::unlabelledBoxes(opened);
        if (!boxes.messages().isEmpty())
            problems << QStringLiteral("messages at opening: ") + boxes.texts().join(QStringLiteral(" | "));
        opened->close();
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (opened && launcher.get() != opened) {
            for (QWidget *w : WindowSweep::visibleWindows()) {
                if (w != launcher.get())
                    problems << QStringLiteral("left visible: ") + w->windowTitle();
            }
        }
        launcher->close();
        launcher.reset();
        for (QWidget *w : WindowSweep::visibleWindows())
            problems << QStringLiteral("left visible after the launcher: ") + w->windowTitle();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPosSweep)
#include "tst_possweep.moc"
