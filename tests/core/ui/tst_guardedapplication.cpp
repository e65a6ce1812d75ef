#include "core/database.h"
#include "core/ui/guardedapplication.h"
#include "tests/support/scriptedresponder.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

// The application object both programs run on: an exception a handler lets through is shown,
// and the program goes on with the next event.
class TestGuardedApplication : public QObject
{
    Q_OBJECT
private slots:
    void failureReachingTheEventLoopIsShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("database failure") << 0 << GuardedApplication::failureText(QStringLiteral("数据库正被其他程序使用，请稍后再试！"));
        QTest::newRow("lost server") << 1 << GuardedApplication::failureText(QStringLiteral("无法连接数据库服务器 x：与服务器的连接已中断"));
        QTest::newRow("other failure") << 2 << GuardedApplication::failureText(QStringLiteral("invalid state"));
    }
    void failureReachingTheEventLoopIsShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ScriptedResponder responder;
        const std::function<void()> fail = [kind] {
            if (kind == 0)
                throw DbError(QStringLiteral("数据库正被其他程序使用，请稍后再试！"));
            if (kind == 1)
                throw DbError(QStringLiteral("无法连接数据库服务器 x：与服务器的连接已中断"), true);
            throw std::logic_error("invalid state");
        };
        // A button's click (an input event) and a timer's slot (from the event loop).
        QPushButton button;
        connect(&button, &QPushButton::clicked, this, fail);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        bool after = false;
        QTimer::singleShot(0, this, fail);
        QTimer::singleShot(5, this, [&] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(responder.texts(), (QStringList{shown, shown}));
        QCOMPARE(responder.messages().constFirst().icon, Messages::Icon::Critical);
    }
};

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
