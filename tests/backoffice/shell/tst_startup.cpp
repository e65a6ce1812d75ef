#include "backoffice/shell/startup.h"
#include "backoffice/shell/tdl.h"
#include "backoffice/shell/tform1.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui/appstartup.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

template<typename T>
T *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Calls `step` as soon as a visible top-level window of type T exists.
template<typename T>
void whenShown(std::function<void(T *)> step)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (T *w = topLevel<T>()) {
            timer->deleteLater();
            step(w);
        }
    });
    timer->start(20);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
    // The lock of the single instance lives here, apart from any other run on the machine.
    QTemporaryDir m_runtime;

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); }
    void cleanup() { Clock::set(QDateTime()); }

    // Login, then the main window; closing it asks for the backup and writes the weekday copy.
    void loginThenMainWindowThenClose()
    {
        TestHome home;
        Settings::setValue(Settings::LoginCount, QStringLiteral("1")); // no desktop shortcut from a test
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        bool sawMain = false;
        whenShown<Tdl>([](Tdl *login) { login->loginButton()->click(); });
        whenShown<Tform1>([&sawMain](Tform1 *main) {
            sawMain = main->isMaximized() && main->windowTitle().startsWith(QStringLiteral("Corvane"));
            main->close();
        });
        QCOMPARE(runBackOffice(*qApp), 0);
        QVERIFY(sawMain);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？")});
        QVERIFY(QFileInfo::exists(home.file(QStringLiteral("backup/星期二.bak"))));
    }

    // After start-up Qt's own texts are Chinese and the windows, MDI children included, carry
    // the program's icon instead of Qt's.
    void qtTextsAndIconAfterStartUp()
    {
        TestHome home;
        Settings::setValue(Settings::LoginCount, QStringLiteral("1"));
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        QString undo;
        QImage childIcon;
        whenShown<Tdl>([](Tdl *login) { login->loginButton()->click(); });
        whenShown<Tform1>([&](Tform1 *main) {
            undo = QCoreApplication::translate("QLineEdit", "&Undo");
            main->clickMenuItem(QStringLiteral("CD_QXSZ"));
            auto *frame = qobject_cast<QMdiSubWindow *>(main->openWindow(QStringLiteral("CD_QXSZ"))->parentWidget());
            childIcon = frame->windowIcon().pixmap(16).toImage();
            main->close();
        });
        QCOMPARE(runBackOffice(*qApp), 0);
        QCOMPARE(undo, QStringLiteral("撤消(&U)"));
        QVERIFY(!childIcon.isNull());
        QCOMPARE(childIcon, AppStartup::programIcon().pixmap(16).toImage());
    }

    // A cancelled login ends the program without the close question or any backup.
    void cancelledLoginEndsQuietly()
    {
        TestHome home;
        Settings::setValue(Settings::LoginCount, QStringLiteral("1"));
        ScriptedResponder boxes;
        whenShown<Tdl>([](Tdl *login) { login->exitButton()->click(); });
        QCOMPARE(runBackOffice(*qApp), 0);
        QVERIFY(boxes.messages().isEmpty());
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("backup"))));
        QVERIFY(!topLevel<Tform1>());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
