#include "backoffice/masterdata/tsrtx.h"
#include "backoffice/masterdata/txftx.h"
#include "backoffice/shell/startup.h"
#include "backoffice/shell/tdl.h"
#include "backoffice/shell/tform1.h"
#include "core/pagedtablelist.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/settings.h"
#include "core/ui/appstartup.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The titles (_NET_WM_NAME) of the windows shown on an X display, as a window manager reads them.
QStringList shownTitles(const QByteArray &display)
{
    QStringList titles;
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return titles;
    }
    auto atom = [c](const char *name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t name = atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_query_tree_children(tree.get())[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_property_reply_t> title(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, utf8, 0, 1024), nullptr));
        if (title)
            titles << QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(title.get())),
                                        xcb_get_property_value_length(title.get()));
    }
    xcb_disconnect(c);
    titles.sort();
    return titles;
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

    // Both reminders are made at start-up with their first lists; the birthdays come up with
    // the main window while [dl] srtx is "T" (the login box's default).
    void remindersAfterLogin()
    {
        TestHome home;
        Settings::setValue(Settings::LoginCount, QStringLiteral("1"));
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        home.dm().db().execute(QStringLiteral("insert into BM_KH (BM, MC, SR, ZJRQ) values "
                                              "('0001', '张三', '1990-03-06 00:00:00', '2022-01-01 00:00:00')"));
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        bool birthdayShown = false;
        bool lostMadeHidden = false;
        whenShown<Tform1>([&](Tform1 *main) {
            birthdayShown = SRTX && SRTX->isVisible() && SRTX->list()->count() == 1;
            lostMadeHidden = XFTX && !XFTX->isVisible() && XFTX->list()->count() == 1;
            main->close();
        });
        whenShown<Tdl>([](Tdl *login) { login->loginButton()->click(); });
        QCOMPARE(runBackOffice(*qApp), 0);
        QVERIFY(birthdayShown);
        QVERIFY(lostMadeHidden);
        QVERIFY(!SRTX && !XFTX);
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

    // Captions are exactly the program's texts in the title the X server holds: the login
    // dialog's, and "提示" of the box a second copy shows.
    void captionsOnTheXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        QProcess server;
        // -displayfd: the server picks a free display and writes its number when ready;
        // -noreset: it stays up between our short look-ups.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 10000);
        const QByteArray display = ':' + server.readLine().trimmed();

        TestHome home;
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.insert(QStringLiteral("TALVORO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess first;
        QProcess second;
        for (QProcess *p : {&first, &second})
            p->setProcessEnvironment(env);
        const QString program = QStringLiteral(TALVORO_BACKOFFICE_PROGRAM);
        const QString login = QStringLiteral("Corvane超市管理系统(专业版) v15.0615");
        first.start(program);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitles(display), QStringList{login}, 10000);
        second.start(program);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitles(display), (QStringList{login, QStringLiteral("提示")}), 10000);

        for (QProcess *p : {&second, &first, &server}) {
            p->kill();
            p->waitForFinished();
        }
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
