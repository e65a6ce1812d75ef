#include "core/messages.h"
#include "core/ui/messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The program's message boxes: Enter presses the button the question preselects, so a
// question whose "是" throws work away is answered "否" by Enter.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void enterPressesThePreselectedButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("answer");
        using M = Messages::Answer;
        using B = Messages::Buttons;
        QTest::newRow("yes/no, the box's choice") << int(B::YesNo) << int(M::Ok) << int(M::Yes);
        QTest::newRow("yes/no, no preselected") << int(B::YesNo) << int(M::No) << int(M::No);
        QTest::newRow("yes/no/cancel, no preselected") << int(B::YesNoCancel) << int(M::No) << int(M::No);
        QTest::newRow("yes/no/cancel, cancel preselected") << int(B::YesNoCancel) << int(M::Cancel) << int(M::Cancel);
    }
    void enterPressesThePreselectedButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, preselected);
        QFETCH(int, answer);
        QtMessageResponder responder;
        Messages::setResponder(&responder);
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const Messages::Answer got = Messages::question(QStringLiteral("当前还没有保存，是否关闭当前窗口？"), QStringLiteral("提示"),
                                                        Messages::Buttons(buttons), Messages::Answer(preselected));
        Messages::setResponder(nullptr);
        QCOMPARE(shown, QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
        QCOMPARE(int(got), answer);
    }

    // A box opens above the window that caused it (the one the user clicked in), also when that
    // window stays on top (the maintenance windows, the SQL console), when no window is active the
    // moment it shows or the window manager activated another one (right after another box
    // closed); and above any window that stays on top while one is shown, as the SQL console
    // left open beside the main window. Beneath one it would leave that window looking frozen:
    // the box is modal.
    void boxOpensAboveTheWindowThatCausedIt_data()
    {
        QTest::addColumn<bool>("causeStaysOnTop");
        QTest::addColumn<bool>("otherStaysOnTop");
        QTest::addColumn<QString>("activeThen");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("plain window") << false << false << "it" << false;
        QTest::newRow("window that stays on top") << true << false << "it" << true;
        QTest::newRow("it stays on top, none active") << true << false << "none" << true;
        QTest::newRow("it stays on top, the main window active") << true << false << "main" << true;
        QTest::newRow("plain window, none active") << false << false << "none" << false;
        QTest::newRow("another window stays on top") << false << true << "it" << true;
    }
    void boxOpensAboveTheWindowThatCausedIt()
    {
        QFETCH(bool, causeStaysOnTop);
        QFETCH(bool, otherStaysOnTop);
        QFETCH(QString, activeThen);
        QFETCH(bool, onTop);
        QtMessageResponder responder;
        Messages::setResponder(&responder);
        QWidget main;
        main.setWindowTitle(QStringLiteral("main"));
        main.show();
        QDialog console(&main, Qt::Dialog | (otherStaysOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        if (otherStaysOnTop)
            console.show();
        QDialog cause(&main, Qt::Dialog | (causeStaysOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        QWidget *caused = otherStaysOnTop ? static_cast<QWidget *>(&main) : &cause;
        if (caused == &cause)
            cause.show();
        caused->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(caused));
        QTest::mouseClick(caused, Qt::LeftButton);
        if (activeThen == QLatin1String("none")) {
            QApplication::setActiveWindow(nullptr);
        } else if (activeThen == QLatin1String("main")) {
            main.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&main));
        }

        bool shown = false;
        QWidget *parent = nullptr;
        bool boxOnTop = false;
        QWindow *transient = nullptr;
        QTimer::singleShot(0, this, [&] {
            auto *seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!seen)
                return;
            shown = true;
            parent = seen->parentWidget();
            boxOnTop = seen->windowFlags() & Qt::WindowStaysOnTopHint;
            transient = seen->windowHandle() ? seen->windowHandle()->transientParent() : nullptr;
            seen->accept();
        });
        Messages::information(QStringLiteral("帐套初始化成功！"), QStringLiteral("提示："));
        Messages::setResponder(nullptr);
        QVERIFY(shown);
        QCOMPARE(parent, caused);
        QCOMPARE(transient, caused->windowHandle());
        QCOMPARE(boxOnTop, onTop);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
