/*
 * Drives the maintenance windows through their widgets: TCSH's two initialisations, TGGDC's import
 * and export and copy to the server, Tggmm's password change, the TSQL_YJ console and the rights
 * needed to open it, Tup's upgrade scripts, and the TGY About box reached from Tform1's menu. init
 * gives each test a fresh TestHome logged in as 853, with member 0001 and one sale XSD0001 that
 * the initialisation tests watch. ScriptedResponder answers message boxes from a queue, and
 * cleanup clears any file dialog handler a test installed before the home is dropped. Screenshots
 * are saved to the temp folder for viewing only and are not compared.
 */
#include "backoffice/admin/tcsh.h"
#include "backoffice/admin/tggdc.h"
#include "backoffice/admin/tggmm.h"
#include "backoffice/admin/tgy.h"
#include "backoffice/admin/tsql_yj.h"
#include "backoffice/admin/tup.h"
#include "backoffice/masterdata/tbm_gsxx.h"
#include "backoffice/shell/tform1.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/product.h"
#include "core/settings.h"
#include "core/ui/menuwindows.h"
#include "rules/maintenance/tabletransfer.h"
#include "core/ui/filedialogs.h"
#include "core/ui/messagebox.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QPushButton *button(QWidget *window, const QString &caption)
{
    // Matches the caption exactly, including inner spaces as in "确 定"; returns null when none
    // matches, and clicking null fails the test.
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// A screenshot beside the test's temporary files, for a look by eye.
void grab(QWidget *w, const QString &name)
{
    // Saved to the system temp folder under the given name; nothing compares it.
    w->grab().save(QDir::temp().filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestMaintenanceWindows : public QObject
{
    Q_OBJECT
private:
    // Replaced in every init, so no state carries over between tests.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        // Member 0001 with balance and spending figures; initialisationFailure checks LJXF to see
        // that nothing was committed.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZHYE, LJXF) values ('0001', '张三', 50, 800)"));
        // One sale, so the tests can see whether document tables were emptied.
        db().execute(QStringLiteral("insert into XSD_ZB (ID, KHBM) values ('XSD0001', '999')"));
    }
    void cleanup()
    {
        FileDialogs::setHandler({});
        m_home.reset();
    }

    void initialisation_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("question");
        // The member count afterwards includes 999, which both cases expect to remain; only
        // clearing the documents also keeps 0001.
        QTest::newRow("documents") << "初 始 化 业 务 单 据" << "帐套初始化成功！" << 2 << "您确信要初始化业务单据吗？";
        QTest::newRow("everything") << "初始化所有数据（包括业务单据和基础资料）" << "帐套初始化！" << 1
                                    << "您确信要初始化所有数据（包括业务单据和基础资料）吗？";
    }
    void initialisation()
    {
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(int, members);
        QFETCH(QString, question);
        TCSH w(m_home->dm());
        QCOMPARE(w.windowTitle(), QStringLiteral("帐套初始化"));
        QVERIFY(w.findChild<QLabel *>()->text() == QStringLiteral("初始化前请先备份好，以免数据丢失！"));
        w.show();
        grab(&w, QStringLiteral("tcsh"));
        ScriptedResponder responder;
        // Asked first; "否" (Enter's answer) keeps everything.
        responder.enqueue(Messages::Answer::No);
        QTest::mouseClick(button(&w, caption), Qt::LeftButton);
        // On 否 there is exactly one box, the question, and no data change: the sale is still
        // there.
        QCOMPARE(responder.texts(), QStringList{question});
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 1);
        responder.clear();
        QTest::mouseClick(button(&w, caption), Qt::LeftButton);
        // Asked again, and this time it proceeds: the question is followed by the result text.
        QCOMPARE(responder.texts(), (QStringList{question, message}));
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_KH")).toInt(), members);
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_KH where BM='999'")));
    }

    void initialisationFailure()
    {
        // A stock row, so the refused delete on KC_KCDTB is actually reached partway through the
        // initialisation.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, KCSL) values ('0001', 3)"));
        TestFaults::refuse(db(), QStringLiteral("refuse"), QStringLiteral("KC_KCDTB"), QStringLiteral("delete"),
                           QStringLiteral("库存被锁定"));
        TCSH w(m_home->dm());
        w.show();
        ScriptedResponder responder;
        QTest::mouseClick(w.documentsButton(), Qt::LeftButton);
        // The question and then the failure; the failure's text carries the refusal's reason.
        QCOMPARE(responder.messages().size(), 2);
        QVERIFY(responder.lastText().startsWith(QStringLiteral("帐套初始化失败！原因：")));
        QVERIFY(responder.lastText().contains(QStringLiteral("库存被锁定")));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Warning);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 1);
        // The sale and the member's LJXF are unchanged, so the work done before the refusal was
        // not kept.
        QCOMPARE(db().scalar(QStringLiteral("select LJXF from BM_KH where BM='0001'")).toDouble(), 800.0);
    }

    // 帐套初始化 stays on top: its question and its result open above it, as the window's own
    // boxes (not beneath it, modal, leaving it looking frozen).
    void initialisationBoxesOpenAboveIt()
    {
        QWidget main;
        main.show();
        TCSH w(m_home->dm(), &main);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Real Qt message boxes this time, because parent and window flags can only be checked on
        // them.
        QtMessageResponder boxes;
        Messages::setResponder(&boxes);
        // Restores the scripted responder even when a failed comparison leaves the test early.
        const auto back = qScopeGuard([] { Messages::setResponder(nullptr); });
        struct Seen
        {
            QString text;
            QWidget *parent;
            bool onTop;
        };
        QList<Seen> seen;
        QTimer answer;
        // Every 20 ms the timer takes the active modal box, records its text, parent and
        // stay-on-top flag, then presses Yes or, when there is no Yes, accepts it.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append({box->text(), box->parentWidget(), bool(box->windowFlags() & Qt::WindowStaysOnTopHint)});
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        });
        answer.start(20);
        QTest::mouseClick(w.documentsButton(), Qt::LeftButton);
        answer.stop();
        // Two boxes: the question and the success text, both parented to the TCSH window and kept
        // on top.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).text, QStringLiteral("帐套初始化成功！"));
        for (const Seen &box : seen) {
            QCOMPARE(box.parent, &w);
            QVERIFY(box.onTop);
        }
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 0);
    }

    void importExport()
    {
        QTemporaryDir files;
        db().execute(QStringLiteral("update GG_XTB set XZ='T'"));
        TGGDC w(m_home->dm());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("数据导入导出"));
        // The folder box starts at the resolved Backup folder, compared as absolute paths.
        QCOMPARE(QDir(w.folderBox()->text()).absolutePath(), QDir(Paths::resolve(QStringLiteral("Backup"))).absolutePath());
        QVERIFY(w.exportChoice()->isChecked());
        QVERIFY(w.datChoice()->isChecked());
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from GG_XTB where XZ='T'")).toInt(), 0);
        grab(&w, QStringLiteral("tggdc"));

        ScriptedResponder responder;
        w.folderBox()->setText(files.path());
        w.excelChoice()->setChecked(true);
        QTest::mouseClick(button(&w, QStringLiteral("开始")), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("导出成功！")});
        // The progress bar is back at 0 once the export finishes.
        QCOMPARE(w.progressBar()->value(), 0);
        // The Excel export writes one file per table, named after the table.
        QVERIFY(QFile::exists(QDir(files.path()).filePath(QStringLiteral("XSD_ZB.xlsx"))));

        // The sale is deleted so that the replacing import has something to bring back.
        db().execute(QStringLiteral("delete from XSD_ZB"));
        w.replaceChoice()->setChecked(true);
        // Replacing empties tables: asked first, and "否" leaves them.
        responder.clear();
        responder.enqueue(Messages::Answer::No);
        QTest::mouseClick(button(&w, QStringLiteral("开始")), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("导入替换将先清空有导入文件的表，再导入文件中的数据，确定吗？")});
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 0);
        // Nothing is queued this time, so the question is answered without 否 and the import runs.
        QTest::mouseClick(button(&w, QStringLiteral("开始")), Qt::LeftButton);
        QCOMPARE(responder.lastText(), QStringLiteral("导入成功！"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 1);

        // Adding the same rows again meets the unique codes: the reason is shown.
        w.addChoice()->setChecked(true);
        // Adding the exported rows again collides with codes already present, and the failure
        // reason is shown with a warning icon.
        QTest::mouseClick(button(&w, QStringLiteral("开始")), Qt::LeftButton);
        QVERIFY(responder.lastText().startsWith(QStringLiteral("导入失败！原因：")));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Warning);

        QTest::mouseClick(button(&w, QStringLiteral("退出")), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // Leaving the window stores the chosen folder in the settings.
        QCOMPARE(Settings::value(Settings::ExportFolder), files.path());
    }

    void exportFailure()
    {
        TGGDC w(m_home->dm());
        w.show();
        // A folder that does not exist makes the export fail, and the progress bar returns to 0.
        w.folderBox()->setText(m_home->file(QStringLiteral("no/such/folder")));
        ScriptedResponder responder;
        QTest::mouseClick(button(&w, QStringLiteral("开始")), Qt::LeftButton);
        QVERIFY(responder.lastText().startsWith(QStringLiteral("导出失败！原因：")));
        QCOMPARE(w.progressBar()->value(), 0);
    }

    // "复制数据库文件到服务器" is offered only on a server: after the question, the shop's file
    // takes the place of the server's data.
    void copyFileToServer()
    {
        TGGDC w(m_home->dm());
        w.show();
        // The button is visible only on a server; elsewhere the test ends here.
        QCOMPARE(w.copyToServerButton()->isVisible(), TestHome::onServer());
        if (!TestHome::onServer())
            return;
        QTemporaryDir files;
        const QString file = QDir(files.path()).filePath(QStringLiteral("shop.mdb"));
        QVERIFY(QFile::copy(TestHome::seedDatabase(), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            Database shop(QStringLiteral("shop"));
            QVERIFY(shop.open(file));
            // A member only the file has, so after the copy its presence, and 0001's absence,
            // shows the data were replaced.
            shop.execute(QStringLiteral("insert into BM_KH (BM, MC) values ('0777', '李四')"));
        }
        QStringList titles;
        // Every file dialog returns the prepared file; the titles record which dialogs were
        // opened.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &title, const QString &, const QString &) {
            titles << title;
            return file;
        });
        ScriptedResponder responder;
        responder.enqueue(Messages::Answer::No);
        QTest::mouseClick(w.copyToServerButton(), Qt::LeftButton);
        QCOMPARE(titles, QStringList{QStringLiteral("复制数据库文件到服务器")});
        QCOMPARE(responder.texts(),
                 QStringList{QStringLiteral("数据库服务器上现有的全部数据将换成文件“%1”中的数据，确定吗？").arg(file)});
        // After 否 the server still holds its own data.
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_KH where BM='0001'")));

        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        QTest::mouseClick(w.copyToServerButton(), Qt::LeftButton);
        FileDialogs::setHandler({});
        QCOMPARE(responder.lastText(),
                 QStringLiteral("复制成功！数据库服务器上现在是文件“%1”中的数据，请重新启动程序。").arg(file));
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_KH where BM='0777'")));
        QVERIFY(!db().exists(QStringLiteral("select 1 from BM_KH where BM='0001'")));
        QCOMPARE(w.progressBar()->value(), 0);
    }

    void password()
    {
        m_home->dm().CurrentUserName = QStringLiteral("系统管理员");
        Tggmm w(m_home->dm());
        w.show();
        // The window's title carries the user name set just above.
        QCOMPARE(w.windowTitle(), QStringLiteral("修改密码 :系统管理员"));
        QCOMPARE(w.oldBox()->echoMode(), QLineEdit::Password);
        // New passwords are limited to 12 characters.
        QCOMPARE(w.newBox()->maxLength(), 12);
        grab(&w, QStringLiteral("tggmm"));
        ScriptedResponder responder;
        QTest::keyClicks(w.oldBox(), QStringLiteral("735"));
        QTest::keyClicks(w.newBox(), QStringLiteral("x1"));
        QTest::keyClicks(w.repeatBox(), QStringLiteral("x2"));
        QTest::mouseClick(button(&w, QStringLiteral("确 定")), Qt::LeftButton);
        // A repeat that differs from the new password is refused before anything is stored.
        QCOMPARE(responder.lastText(), QStringLiteral("新密码与验证密码不一致！"));
        w.repeatBox()->setText(QStringLiteral("x1"));
        QTest::mouseClick(button(&w, QStringLiteral("确 定")), Qt::LeftButton);
        QCOMPARE(responder.lastText(), QStringLiteral("密码修改成功！"));
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        // The window stays open after a successful change.
        QVERIFY(w.isVisible());
        // The new password is read back from BM_YG.MM exactly as typed.
        QCOMPARE(db().scalar(QStringLiteral("select MM from BM_YG where BM='853'")).toString(), QStringLiteral("x1"));
    }

    // Enter runs the statement without typing a line break.
    void sqlConsole()
    {
        TSQL_YJ w(m_home->dm());
        w.show();
        QApplication::setActiveWindow(&w);
        w.statementBox()->setFocus();
        QTest::keyClicks(w.statementBox(), QStringLiteral("1+2"));
        // Return runs the statement, and the statement box keeps its text without a line break.
        QTest::keyClick(w.statementBox(), Qt::Key_Return);
        QCOMPARE(w.statementBox()->toPlainText(), QStringLiteral("1+2"));
        // An expression is echoed, followed by its value.
        QCOMPARE(w.resultBox()->toPlainText(), QStringLiteral("1+2\n=3"));
        w.statementBox()->setPlainText(QStringLiteral("select BM, MC from BM_KH where BM='0001'"));
        QTest::mouseClick(button(&w, QStringLiteral("执 行")), Qt::LeftButton);
        // The lines from the fourth on are compared: column names, a rule of equals signs, then
        // the member row.
        QCOMPARE(w.resultBox()->toPlainText().split(QLatin1Char('\n')).mid(3),
                 (QStringList{"BM   MC ", "========", "0001 张三 "}));
        grab(&w, QStringLiteral("tsql_yj"));
        ScriptedResponder responder;
        w.statementBox()->setPlainText(QStringLiteral("select * from nowhere"));
        // Keypad Enter runs the statement too; a bad statement gives a single error box.
        QTest::keyClick(w.statementBox(), Qt::Key_Enter);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("命令有误！")});
        // "删 除" clears the box that has the focus.
        QTRY_VERIFY(w.statementBox()->hasFocus());
        QTest::mouseClick(button(&w, QStringLiteral("删 除")), Qt::LeftButton);
        QVERIFY(w.statementBox()->toPlainText().isEmpty());
        QVERIFY(!w.resultBox()->toPlainText().isEmpty());
    }

    // The console reads and rewrites every table, the passwords and rights too: it opens only for
    // who may set rights already, whichever door shows it (Ctrl+F12 in 公司信息, or the window's
    // own show()). An employee whose menu columns are empty holds every menu, 权限设置 too.
    void sqlConsoleOnlyForWhoMaySetRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("menu1");
        QTest::addColumn<QString>("menu2");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << "853" << "" << "" << true;
        // Rows 007 carry the menu columns given here; "null" is stored as text, not as an empty
        // value.
        QTest::newRow("holds 权限设置") << "007" << "118," << "210," << true;
        QTest::newRow("new employee, every menu") << "007" << "" << "" << true;
        QTest::newRow("公司信息 and the other maintenance items") << "007" << "110,111,112,119,122," << "210," << false;
        QTest::newRow("公司信息 only") << "007" << "null" << "210," << false;
    }
    void sqlConsoleOnlyForWhoMaySetRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, menu1);
        QFETCH(QString, menu2);
        QFETCH(bool, opens);
        if (user != QLatin1String("853")) {
            // An employee with an empty first menu column also gets empty QX3 and QX4, so every
            // menu column is empty; the others get "null" text there.
            const bool fresh = menu1.isEmpty();
            db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                        "values (?, '店员', ?, '1', ?, ?, ?, ?, 'QX-')"),
                         {user, user, menu1, menu2, fresh ? QString() : QStringLiteral("null"),
                          fresh ? QString() : QStringLiteral("null")});
        }
        m_home->loginAs(user);
        const QString refusal = QStringLiteral("您没有权操作，请联系管理员！");
        auto shownConsoles = [] {
            int n = 0;
            // Counts consoles that are shown as top-level windows anywhere in the application.
            for (QWidget *top : QApplication::topLevelWidgets())
                n += qobject_cast<TSQL_YJ *>(top) && top->isVisible();
            return n;
        };

        Tform1 w(m_home->dm());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Builds the menu from the logged-in user's rights before any item is clicked.
        w.SetupQX();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_GSXX")));
        auto *form = qobject_cast<TBM_GSXX *>(w.openWindow(QStringLiteral("CD_GSXX")));
        QVERIFY(form);
        QLineEdit *name = form->box(QStringLiteral("GSMC"));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        ScriptedResponder responder;
        // Ctrl+F12 in 公司信息's name box is the first way to open the console.
        QTest::keyClick(name, Qt::Key_F12, Qt::ControlModifier);
        QCOMPARE(shownConsoles(), opens ? 1 : 0);
        QCOMPARE(responder.texts(), opens ? QStringList() : QStringList{refusal});
        if (!opens)
            QCOMPARE(responder.messages().first().caption, QStringLiteral("提示："));
        if (TSQL_YJ *console = w.findChild<TSQL_YJ *>())
            console->close();

        // Another door: the window shown directly, also once more after a refusal.
        responder.clear();
        TSQL_YJ direct(m_home->dm());
        direct.show();
        QCOMPARE(direct.isVisible(), opens);
        // setVisible(true) is refused just like show(), each time with its own refusal box.
        direct.setVisible(true);
        QCOMPARE(direct.isVisible(), opens);
        QCOMPARE(responder.texts(), opens ? QStringList() : (QStringList{refusal, refusal}));
        direct.close();
        if (!opens) {
            // Nor modally: refused, it returns at once.
            QCOMPARE(direct.exec(), int(QDialog::Rejected));
            QCOMPARE(responder.texts().size(), 3);
        }

        responder.clear();
        // Closing the main window asks a question, and 否 is queued as its answer.
        responder.enqueue(Messages::Answer::No);
        w.close();
    }

    void upgrade()
    {
        Tup w(m_home->dm());
        w.show();
        // The window opens at 135 pixels high with the script panel hidden.
        QCOMPARE(w.height(), 135);
        QVERIFY(!w.scriptPanel()->isVisible());
        ScriptedResponder responder;
        QTest::mouseClick(button(&w, QStringLiteral("开 始")), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("帐套升级成功！")});
        // The upgrade lists 50 script lines.
        QCOMPARE(w.scriptList()->count(), 50);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F12, Qt::ControlModifier);
        QVERIFY(w.scriptPanel()->isVisible());
        // Ctrl+F12 shows the script panel and raises the window to 360 pixels.
        QCOMPARE(w.height(), 360);
        QCOMPARE(w.scriptList()->item(3)->checkState(), Qt::Unchecked); // alter table CZD_ZB add ZSJF ...
        QCOMPARE(w.scriptList()->item(1)->checkState(), Qt::Checked);   // blank line
        grab(&w, QStringLiteral("tup"));
    }

    // The About box opens with the focus on "确定", which Enter and Space press; Esc closes it too.
    void aboutClosesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void aboutClosesFromTheKeyboard()
    {
        QFETCH(int, key);
        Tform1 w(m_home->dm());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.SetupQX();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_GY")));
        QPointer<QWidget> about = w.openWindow(QStringLiteral("CD_GY"));
        QVERIFY(about);
        auto *ok = about->findChild<QPushButton *>();
        // Waits until the focus reaches the box's only push button.
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The key closes the box, and the box is destroyed rather than merely hidden.
        QTRY_VERIFY(!about);
        // Closing leaves no empty MDI subwindow frame behind.
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
        ScriptedResponder responder;
        responder.enqueue(Messages::Answer::No);
        w.close();
    }

    // The menu opens the tools; the About box's Ctrl+Numpad0 opens the stock detail.
    void fromTheMenu()
    {
        Tform1 w(m_home->dm());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.SetupQX();
        if (!MenuWindows::isRegistered(QStringLiteral("CD_KCMX")))
            MenuWindows::registerWindow(QStringLiteral("CD_KCMX"), [](MainMenuHost &) { return new QWidget; });
        // Built again so the menu includes the window registered just above.
        w.SetupQX();
        for (const QString id : {"CD_ZTSJ", "CD_CSH", "CD_MM"})
            QVERIFY2(w.clickMenuItem(id), qPrintable(id));
        QVERIFY(w.findChild<Tup *>()->isVisible());
        QVERIFY(w.findChild<TCSH *>()->isVisible());
        QVERIFY(w.findChild<Tggmm *>()->isVisible());
        // The console is opened through its registered action, not through a menu item.
        MenuWindows::action(MenuWindows::SqlConsoleId)(w);
        QVERIFY(w.findChild<TSQL_YJ *>()->isVisible());
        w.findChild<TSQL_YJ *>()->close();

        QVERIFY(w.clickMenuItem(QStringLiteral("CD_GY")));
        auto *about = qobject_cast<TGY *>(w.openWindow(QStringLiteral("CD_GY")));
        QVERIFY(about);
        QCOMPARE(about->findChild<QLabel *>(QStringLiteral("title"))->text(), Product::BackOfficeTitle);
        // At the top left of the client area, 550 by 340 with its frame.
        auto *aboutFrame = qobject_cast<QMdiSubWindow *>(about->parentWidget());
        QVERIFY(aboutFrame);
        QTRY_COMPARE(aboutFrame->geometry(), QRect(0, 0, 550, 340));
        grab(about, QStringLiteral("tgy"));
        // Numpad 0 with Ctrl; the keypad modifier is part of the shortcut.
        QTest::keyClick(about, Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(w.openWindow(QStringLiteral("CD_KCMX")));
        ScriptedResponder responder;
        responder.enqueue(Messages::Answer::No);
        w.close();
    }
};

QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
