/*
 * Exercises the TBM_GSXX company form, which edits the single BM_GSXX row through named boxes. It
 * covers loading, code lookups when a box is left, the points-per-money check, Enter navigation,
 * the chooser and file-dialog hooks, saving, the main-window refresh on close, and the Ctrl+F12
 * console hook. init builds a fresh TestHome logged in as employee 853 and seeds two suppliers and
 * one customer. cleanup removes the file-dialog handler and the SQL console registration so hooks
 * do not carry over into the next test. A ScriptedResponder in each test records message boxes and
 * supplies answers, so no dialog waits for a user.
 */
#include "backoffice/masterdata/tbm_gsxx.h"
#include "backoffice/shell/tform1.h"
#include "core/database.h"
#include "core/ui/filedialogs.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Types into a box and leaves it with Tab, as a user moves on.
void typeAndLeave(QLineEdit *box, const QString &text)
{
    // The checks depend on the focus-out handling that Tab triggers, so the box must really hold
    // focus before typing. QTRY_VERIFY spins the event loop until it does.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    // A key event with empty text would type nothing, so the selected text is cleared with Delete
    // instead.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    // Tab moves focus away, which is what fires the form's leave-box handling.
    QTest::keyClick(box, Qt::Key_Tab);
}

// Writes a small solid-colour picture to a real file, so the main window has something it can load
// as a background.
void savePicture(const QString &path, const QColor &colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(picture.save(path));
}

} // namespace

class TestCompanyForm : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // The form is returned as a unique_ptr so each test owns it. It is activated because focus
    // checks only work in an active window. A failed activation only warns, so the focus
    // assertions report the real failure.
    std::unique_ptr<TBM_GSXX> openForm()
    {
        auto form = std::make_unique<TBM_GSXX>(m_home->dm(), nullptr);
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("company form not active");
        return form;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        // The second supplier code contains a double quote, which codeLookup uses to show a quote
        // in a code is looked up like any other character.
        db().execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G01', '甲供货商'), ('G\"2', '引号供货商')"));
        db().execute(QStringLiteral("insert into BM_KH (BM, MC) values ('0001', '张三')"));
    }
    void cleanup()
    {
        FileDialogs::setHandler({});
        MenuWindows::unregister(MenuWindows::SqlConsoleId);
        m_home.reset();
    }

    // A null column leaves only its own box empty.
    void opensTheRecord()
    {
        // MR_KH is left untouched here, and the check below shows the form displays 999 for it.
        db().execute(QStringLiteral("update BM_GSXX set DH=null, DZ='北街1号', LOG='back.jpg', BF='/mnt/usb/', "
                                    "MR_GHS='G01', MR_GHSMC='甲供货商', XJF=5"));
        TBM_GSXX form(m_home->dm(), nullptr);
        QCOMPARE(form.windowTitle(), QStringLiteral("公司信息"));
        QCOMPARE(form.box(QStringLiteral("DH"))->text(), QString());
        QCOMPARE(form.box(QStringLiteral("DZ"))->text(), QStringLiteral("北街1号"));
        QCOMPARE(form.box(QStringLiteral("LOG"))->text(), QStringLiteral("back.jpg"));
        QCOMPARE(form.box(QStringLiteral("BF"))->text(), QStringLiteral("/mnt/usb/"));
        QCOMPARE(form.box(QStringLiteral("MR_GHSMC"))->text(), QStringLiteral("甲供货商"));
        QCOMPARE(form.box(QStringLiteral("MR_KH"))->text(), QStringLiteral("999"));
        QCOMPARE(form.box(QStringLiteral("XJF"))->text(), QStringLiteral("5"));
        // Both name boxes are disabled, so names reach them only through a lookup or a chooser.
        QVERIFY(!form.box(QStringLiteral("MR_GHSMC"))->isEnabled());
        QVERIFY(!form.box(QStringLiteral("MR_KHMC"))->isEnabled());
        // The captions carry a leading space and inner spaces, so the comparison is exact.
        QCOMPARE(form.saveButton()->text(), QStringLiteral(" 保 存"));
        QCOMPARE(form.exitButton()->text(), QStringLiteral(" 退 出"));
    }

    // Leaving a code box looks the code up as typed; an unknown one empties both boxes.
    void codeLookup_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("codeAfter");
        QTest::addColumn<QString>("name");
        // The lowercase "g01" finds the supplier stored as G01, yet the box keeps the text as
        // typed rather than the stored code.
        QTest::newRow("supplier") << "MR_GHS" << "g01" << "g01" << "甲供货商";
        QTest::newRow("supplier with a quote") << "MR_GHS" << "G\"2" << "G\"2" << "引号供货商";
        // A code made of quotes and an equality finds no supplier. This shows the typed text is
        // compared as a value and does not change the query.
        QTest::newRow("unknown supplier") << "MR_GHS" << "\" or \"\"=\"" << "" << "";
        QTest::newRow("customer") << "MR_KH" << "0001" << "0001" << "张三";
        QTest::newRow("unknown customer") << "MR_KH" << "0002" << "" << "";
    }
    void codeLookup()
    {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QFETCH(QString, codeAfter);
        QFETCH(QString, name);
        ScriptedResponder responder;
        auto form = openForm();
        QLineEdit *codeBox = form->box(field);
        QLineEdit *nameBox = form->box(field + QStringLiteral("MC"));
        // A name is preset so the test can tell whether the lookup overwrote it or emptied it.
        nameBox->setText(QStringLiteral("旧名称"));
        typeAndLeave(codeBox, code);
        QCOMPARE(codeBox->text(), codeAfter);
        QCOMPARE(nameBox->text(), name);
        if (name.isEmpty()) {
            // An unknown code gives exactly one message, and focus goes back to the code box so
            // the user can retype it.
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("您所输入的编码不存在！")});
            QTRY_VERIFY(codeBox->hasFocus());
        } else {
            QVERIFY(responder.messages().isEmpty());
        }
    }

    // Money per point: the range message once and the value 1; only a number out of range takes
    // the focus back.
    void pointsBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("focusBack");
        QTest::newRow("valid") << "20" << "20" << false << false;
        // Zero and 10001 are integers outside 1 to 10000: each shows the message once, resets the
        // box to 1 and pulls focus back.
        QTest::newRow("zero") << "0" << "1" << true << true;
        QTest::newRow("above") << "10001" << "1" << true << true;
        // Letters and an empty box also reset to 1 with the message, but focus stays where Tab
        // sent it.
        QTest::newRow("letters") << "abc" << "1" << true << false;
        QTest::newRow("emptied") << "" << "1" << true << false;
    }
    void pointsBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, message);
        QFETCH(bool, focusBack);
        ScriptedResponder responder;
        auto form = openForm();
        QLineEdit *points = form->box(QStringLiteral("XJF"));
        typeAndLeave(points, typed);
        QCOMPARE(points->text(), after);
        QCOMPARE(responder.texts(), message ? QStringList{QStringLiteral("“消费多少元积一分”请输入1至10000之间的整数！")} : QStringList{});
        // A short wait lets any queued focus change land before focus is compared.
        QTest::qWait(20);
        QCOMPARE(points->hasFocus(), focusBack);
    }

    void enterMovesToTheNextControl()
    {
        auto form = openForm();
        form->box(QStringLiteral("GSMC"))->setFocus();
        QTRY_VERIFY(form->box(QStringLiteral("GSMC"))->hasFocus());
        QTest::keyClick(form->box(QStringLiteral("GSMC")), Qt::Key_Return);
        // Return behaves like Tab here, moving from GSMC to DH.
        QVERIFY(form->box(QStringLiteral("DH"))->hasFocus());
    }

    // The choosers write code and name under the caller tag "TGSXX".
    void choosersFillTheDefaults()
    {
        TBM_GSXX form(m_home->dm(), nullptr);
        Txzghs::create(m_home->dm(), &form);
        Txzkh::create(m_home->dm(), &form);
        // The supplier chooser runs modally, so the filter text and the Return key are queued to
        // run inside its loop.
        QTimer::singleShot(0, xzghs, [] {
            xzghs->filterBox()->setText(QStringLiteral("甲"));
            QTest::keyClick(xzghs->filterBox(), Qt::Key_Return);
        });
        form.supplierButton()->click();
        QCOMPARE(SupplierChooserCaller, QStringLiteral("TGSXX"));
        QCOMPARE(form.box(QStringLiteral("MR_GHS"))->text(), QStringLiteral("G01"));
        QCOMPARE(form.box(QStringLiteral("MR_GHSMC"))->text(), QStringLiteral("甲供货商"));
        QTimer::singleShot(0, xzkh, [] {
            xzkh->filterBox()->setText(QStringLiteral("张三"));
            QTest::keyClick(xzkh->filterBox(), Qt::Key_Return);
        });
        form.customerButton()->click();
        QCOMPARE(CustomerChooserCaller, QStringLiteral("TGSXX"));
        QCOMPARE(form.box(QStringLiteral("MR_KH"))->text(), QStringLiteral("0001"));
        QCOMPARE(form.box(QStringLiteral("MR_KHMC"))->text(), QStringLiteral("张三"));
    }

    // The picture keeps only its file name; the folder gets its final separator.
    void pictureAndFolderChoices()
    {
        QStringList asked;
        // The handler replaces the real dialogs and records each title. It returns a folder path
        // without a trailing separator and a full picture path, so the form's trimming can be
        // seen.
        FileDialogs::setHandler([&](FileDialogs::Kind kind, const QString &title, const QString &, const QString &) {
            asked << title;
            return kind == FileDialogs::Kind::Folder ? QStringLiteral("/mnt/usb") : QStringLiteral("/home/shop/图片/门店.jpg");
        });
        TBM_GSXX form(m_home->dm(), nullptr);
        form.pictureButton()->click();
        form.folderButton()->click();
        QCOMPARE(asked, (QStringList{QStringLiteral("背景图文件"), QStringLiteral("请指定存放位置")}));
        QCOMPARE(form.box(QStringLiteral("LOG"))->text(), QStringLiteral("门店.jpg"));
        QCOMPARE(form.box(QStringLiteral("BF"))->text(), QStringLiteral("/mnt/usb/"));
    }

    void save_data()
    {
        QTest::addColumn<bool>("emptyTable");
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("saved");
        // With the single row present, save updates it in place. With the table emptied first,
        // save inserts a new row. Either way exactly one row holds the new name.
        QTest::newRow("record") << false << "20" << true;
        QTest::newRow("empty table") << true << "20" << true;
        // An empty points box makes save return false, and the stored row keeps its seeded company
        // name.
        QTest::newRow("points never entered") << false << "" << false;
    }
    void save()
    {
        QFETCH(bool, emptyTable);
        QFETCH(QString, points);
        QFETCH(bool, saved);
        if (emptyTable)
            db().execute(QStringLiteral("delete from BM_GSXX"));
        ScriptedResponder responder;
        TBM_GSXX form(m_home->dm(), nullptr);
        form.box(QStringLiteral("GSMC"))->setText(QStringLiteral("新店"));
        form.box(QStringLiteral("XJF"))->setText(points);
        QCOMPARE(form.save(), saved);
        const auto rows = db().rows(QStringLiteral("select * from BM_GSXX"));
        if (saved) {
            // The success text ends in four spaces, and the comparison includes them.
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！    ")});
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value(QStringLiteral("GSMC")).toString(), QStringLiteral("新店"));
            QCOMPARE(rows.first().value(QStringLiteral("XJF")).toDouble(), 20.0);
        } else {
            QVERIFY(!responder.texts().contains(QStringLiteral("保存成功！    ")));
            QCOMPARE(rows.first().value(QStringLiteral("GSMC")).toString(), QStringLiteral("Corvane超市"));
        }
    }

    // Closing shows the stored picture and name in the main window; text typed but not saved is
    // not used; a picture that cannot be shown falls back to image.jpg with a message.
    void closingRefreshesTheMainWindow_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("imageJpg");
        QTest::addColumn<bool>("saveName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QStringList>("messages");
        const QStringList wrong{QStringLiteral("背景图片路径不正确  ")};
        // Label and background per row. A stored and loadable picture sets a textured background.
        // A name typed after the save is ignored. A missing file falls back to image.jpg with the
        // message. An empty picture name gives the message and no textured background.
        QTest::newRow("stored picture") << "back.jpg" << false << true << "新店" << true << QStringList{};
        QTest::newRow("name not saved") << "back.jpg" << false << false << "Corvane超市" << true << QStringList{};
        QTest::newRow("picture missing") << "nothere.jpg" << true << true << "Corvane超市" << true << wrong;
        QTest::newRow("no picture at all") << "" << false << true << "Corvane超市" << false << wrong;
    }
    void closingRefreshesTheMainWindow()
    {
        QFETCH(QString, log);
        QFETCH(bool, imageJpg);
        QFETCH(bool, saveName);
        QFETCH(QString, label);
        QFETCH(bool, background);
        QFETCH(QStringList, messages);
        // back.jpg exists in every row; image.jpg is written only for the row that expects the
        // fallback.
        savePicture(m_home->file(QStringLiteral("back.jpg")), Qt::darkCyan);
        if (imageJpg)
            savePicture(m_home->file(QStringLiteral("image.jpg")), Qt::darkRed);
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // SetupQX is called before any menu item is clicked, as every main-window test in this
        // suite does.
        w.SetupQX();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_GSXX")));
        auto *form = qobject_cast<TBM_GSXX *>(w.openWindow(QStringLiteral("CD_GSXX")));
        QVERIFY(form);
        form->box(QStringLiteral("LOG"))->setText(log);
        if (saveName)
            form->box(QStringLiteral("GSMC"))->setText(QStringLiteral("新店"));
        QVERIFY(form->save());
        // For the "name not saved" row the name is typed only after saving, so the label must
        // still show the stored name.
        if (!saveName)
            form->box(QStringLiteral("GSMC"))->setText(QStringLiteral("新店"));
        // Earlier messages, such as the save confirmation, are dropped so only those raised by
        // closing are compared.
        responder.clear();
        QVERIFY(form->closeWindow());
        QTRY_VERIFY(!w.openWindow(QStringLiteral("CD_GSXX")));
        QCOMPARE(responder.texts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(responder.messages().first().icon, Messages::Icon::Information);
        QCOMPARE(w.companyLabel()->text(), label);
        // A TexturePattern brush means a picture was set as the MDI area background.
        QCOMPARE(w.mdiArea()->background().style() == Qt::TexturePattern, background);
        // An answer is queued for the question the main window asks on close, so no box waits for
        // a user.
        responder.enqueue(Messages::Answer::No);
        w.close();
    }

    // Ctrl+F12 opens the SQL console once it is registered; the main window's own Ctrl+F12
    // (showing 导入导出) still runs.
    void ctrlF12OpensTheSqlConsole()
    {
        Tform1 w(m_home->dm());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.SetupQX();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_GSXX")));
        auto *form = qobject_cast<TBM_GSXX *>(w.openWindow(QStringLiteral("CD_GSXX")));
        QLineEdit *name = form->box(QStringLiteral("GSMC"));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // Nothing is registered yet, so this press only runs the main window's own Ctrl+F12
        // handling.
        QTest::keyClick(name, Qt::Key_F12, Qt::ControlModifier); // opens the console and shows the import menu item
        QVERIFY(w.menuAction(QStringLiteral("CD_DRDC"))->isVisible());

        int opened = 0;
        // The registered action checks it is handed the main window as its host and counts its
        // calls.
        MenuWindows::registerAction(MenuWindows::SqlConsoleId, [&opened, &w](MainMenuHost &host) {
            QCOMPARE(&host, static_cast<MainMenuHost *>(&w));
            ++opened;
        });
        QTest::keyClick(name, Qt::Key_F12, Qt::ControlModifier);
        // One press opens the console exactly once.
        QCOMPARE(opened, 1);
        ScriptedResponder responder;
        responder.enqueue(Messages::Answer::No);
        w.close();
    }
};

QTEST_MAIN(TestCompanyForm)
#include "tst_tbm_gsxx.moc"
