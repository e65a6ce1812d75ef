/*
 * Tests the other-income form TSRD and the expense form TZCD, both reached as TOtherMoneyForm,
 * with their item chooser Txz_xm, their saving, loading and deleting, their printing and their
 * place in the main window's menu. init gives each test a fresh TestHome logged in as 853 at a
 * fixed date, with three items of which two are listed for income and one for expense. Printing is
 * observed through a ReportOutput handler or scripted PreviewTesting answers, and every message
 * through ScriptedResponder, so no dialog waits for a person.
 */
#include "backoffice/documents/tsrd.h"
#include "backoffice/documents/txz_xm.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/report/renderedreport.h"
#include "tests/support/scriptedresponder.h"
#include "core/settings.h"
#include "tests/support/ui/previewtesting.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QAbstractItemModel>
#include <QLineEdit>
#include "core/ui/datagrid.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>

class TestOtherMoneyForms : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    // Selects the box's text and replaces it with one key event carrying the whole string, so the
    // box reacts as to typing rather than to setText.
    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
        // SZ decides which chooser lists an item: the two with 0 appear for TSRD and the one with
        // 1 for TZCD.
        db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('01', '房租收入', 0)"));
        db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('02', '水电费', 1)"));
        db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('03', '废品收入', 0)"));
    }
    void cleanup()
    {
        // The chooser instance is deleted before the home and its data module go, so a later test
        // does not reach one made against this home.
        delete Txz_xm::instance(m_home->dm());
        m_home.reset();
    }

    void newSaveLoadDelete()
    {
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("其它收入单"));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // The number joins the clock's date 20240305, the user code 853 and the serial 00001.
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300001"));
        QCOMPARE(form.dateBox()->date(), QDate(2024, 3, 5));

        // Saving without an item is refused with just this message and writes nothing.
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入项目名称!")});

        // The chooser lists income items only and writes the name into the item box.
        auto *chooser = Txz_xm::instance(m_home->dm());
        // chooseItem only returns once the chooser has been picked from, so the pick is scripted
        // on a zero timer that runs inside the event loop it waits in. The two rows shown are the
        // income items, and the filter narrows them to one.
        QTimer::singleShot(0, chooser, [chooser] {
            QCOMPARE(chooser->shownRows(), 2);
            chooser->filterBox()->setText(QStringLiteral("废品"));
            QCOMPARE(chooser->shownRows(), 1);
            chooser->pick(0);
        });
        form.chooseItem();
        QCOMPARE(form.itemBox()->text(), QStringLiteral("废品收入"));
        // A negative income amount is accepted and saved as it stands.
        type(form.amountBox(), QStringLiteral("-50"));
        form.remarkBox()->setPlainText(QStringLiteral("三月"));

        responder.clear();
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        const auto rows = m_home->dm().db().rows(QStringLiteral("select * from SRD_ZB"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("XM")).toString(), QStringLiteral("废品收入"));
        QCOMPARE(rows.first().value(QStringLiteral("JE")).toDouble(), -50.0);
        QCOMPARE(rows.first().value(QStringLiteral("BZ")).toString(), QStringLiteral("三月"));
        // This first save raises the stored count of SRD documents in GG_XZ to 1.
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='SRD'")).toInt(), 1);

        // Loading shows a negative amount in red, a positive one in the normal colour.
        TSRD other(m_home->dm());
        // Setting the number box loads the stored document with that number into the second form.
        other.numberBox()->setText(form.numberBox()->text());
        QCOMPARE(other.amountBox()->text(), QStringLiteral("-50"));
        QCOMPARE(other.amountBox()->palette().color(QPalette::Text), QColor(Qt::red));
        // A positive record inserted directly, to see the colour go back to normal when it loads.
        m_home->dm().db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('X1', '房租收入', '2024-03-01 00:00:00', 80)"));
        other.numberBox()->setText(QStringLiteral("X1"));
        QVERIFY(other.amountBox()->palette().color(QPalette::Text) != QColor(Qt::red));
        QCOMPARE(other.dateBox()->date(), QDate(2024, 3, 1));
        QVERIFY(!other.document().isModified()); // loading does not count as a change

        responder.clear();
        // Deleting asks first, with No preselected, and then reports success. The form is left
        // with an empty number, and only X1 remains.
        form.action(QStringLiteral("删除[&D]"))->trigger();
        QCOMPARE(responder.texts().size(), 2);
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        QCOMPARE(responder.lastText(), QStringLiteral("删除成功!"));
        QCOMPARE(form.numberBox()->text(), QString());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select count(*) from SRD_ZB")).toInt(), 1);
    }

    // What the amount box holds when "保存" is pressed: a number (full-width digits read as the
    // number they show) is saved, anything else is refused with a reason and nothing is written.
    void typedAmounts_data()
    {
        // stored is left invalid for refused rows, meaning no SRD_ZB row may exist afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("plain") << "88.5" << "保存成功！" << QVariant(88.5);
        // Full-width digits, full-width point and full-width minus give 88.5 and −50.0, while a
        // comma is not read as a decimal point.
        QTest::newRow("full-width") << "８８．５" << "保存成功！" << QVariant(88.5);
        QTest::newRow("full-width minus") << "－５０" << "保存成功！" << QVariant(-50.0);
        QTest::newRow("comma") << "12,5" << "请输入正确的金额！" << QVariant();
        QTest::newRow("letters") << "12abc" << "请输入正确的金额！" << QVariant();
        QTest::newRow("past the range") << "12345678901234" << "金额超出范围！" << QVariant();
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // The item is typed rather than chosen, since saving only needs the box filled.
        type(form.itemBox(), QStringLiteral("房租收入"));
        type(form.amountBox(), typed);
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{message});
        const auto rows = m_home->dm().db().rows(QStringLiteral("select JE from SRD_ZB"));
        QCOMPARE(rows.size(), stored.isValid() ? 1 : 0);
        if (stored.isValid())
            QCOMPARE(rows.first().value(0).toDouble(), stored.toDouble());
    }

    // Full-width minus counts as negative for the colour as well as for the saved value.
    void fullWidthMinusShowsRed()
    {
        TSRD form(m_home->dm());
        form.show();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        type(form.amountBox(), QStringLiteral("－５０"));
        // Sending the focus-out event straight to the box means the test needs no active window.
        QFocusEvent leave(QEvent::FocusOut); // leaving the amount box applies the colour
        QApplication::sendEvent(form.amountBox(), &leave);
        QCOMPARE(form.amountBox()->palette().color(QPalette::Text), QColor(Qt::red));
    }

    // Without 新增 the form has no number, so the save is refused with one message and ZCD_ZB stays
    // empty.
    void emptyNumberIsNotSaved()
    {
        ScriptedResponder responder;
        TZCD form(m_home->dm());
        form.show();
        type(form.itemBox(), QStringLiteral("水电费"));
        type(form.amountBox(), QStringLiteral("12"));
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.messages().size(), 1);
        QVERIFY(responder.lastText() != QStringLiteral("保存成功！"));
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select count(*) from ZCD_ZB")).toInt(), 0);
    }

    void expenseChooserListsExpenseItems()
    {
        TZCD form(m_home->dm());
        auto *chooser = Txz_xm::instance(m_home->dm());
        // Clears any filter left on the chooser, so the count depends only on the item kind: the
        // one expense item, 水电费.
        chooser->filterBox()->clear();
        QTimer::singleShot(0, chooser, [chooser] {
            QCOMPARE(chooser->shownRows(), 1);
            chooser->pick(0);
        });
        form.chooseItem();
        QCOMPARE(form.itemBox()->text(), QStringLiteral("水电费"));
    }

    void chooserEditsAreWrittenAtOnce()
    {
        auto *chooser = Txz_xm::instance(m_home->dm());
        // Shown on its own with ItemChooserKind set to "F", not opened through chooseItem.
        chooser->ItemChooserKind = QStringLiteral("F");
        chooser->show();
        QAbstractItemModel *model = chooser->grid()->gridModel();
        const int name = chooser->grid()->columnIndex(QStringLiteral("MC"));
        // Changes item 01's name through the grid's model as an editor would commit it; the QTRY
        // then polls the database, since the write follows the row change.
        QVERIFY(model->setData(model->index(0, name), QStringLiteral("租金收入"), Qt::EditRole));
        chooser->grid()->setCurrentRow(1); // leaving the row writes it
        QTRY_COMPARE(m_home->dm().db().scalar(QStringLiteral("select MC from BM_XM where BM='01'")).toString(),
                     QStringLiteral("租金收入"));
        chooser->hide();
    }

    void closeQuestion()
    {
        ScriptedResponder responder;
        {
            // A new, untouched document closes quietly.
            auto *form = new TSRD(m_home->dm());
            form->show();
            form->action(QStringLiteral("新增[&A]"))->trigger();
            QVERIFY(form->close());
            QVERIFY(responder.messages().isEmpty());
        }
        auto *form = new TSRD(m_home->dm());
        form->show();
        // The window must be exposed before focus changes between its boxes take effect.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->action(QStringLiteral("新增[&A]"))->trigger();
        // Leaving the item box once is a change, even without typing.
        form->itemBox()->setFocus();
        QTRY_VERIFY(form->itemBox()->hasFocus());
        form->amountBox()->setFocus();
        QTRY_VERIFY(form->document().isModified());
        // The queued No makes the close question refuse, so close returns false; the queued Yes on
        // the second try lets the window close without saving.
        responder.enqueue(Messages::Answer::No);
        QVERIFY(!form->close());
        QCOMPARE(responder.lastText(), QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
        responder.enqueue(Messages::Answer::Yes);
        QVERIFY(form->close());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select count(*) from SRD_ZB")).toInt(), 0);
    }

    void printPreviewsEvenWhenTheSaveFails()
    {
        // Without the template copied into PrintFormat no preview could be rendered.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/其他收入单打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/其他收入单打印格式.frf"))));
        QList<ReportOutput::Action> shown;
        ReportOutput::setHandler([&](ReportOutput::Action a, const Report::RenderedReport &) {
            shown << a;
            return true;
        });
        Settings::setValue(Settings::PrintWithoutPreview, QStringLiteral("T")); // not read here
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // Print first tries to save, which fails for lack of an item. The preview still follows
        // and reports 打印成功, and the document stays unsaved.
        form.action(QStringLiteral("打印[&P]"))->trigger();
        ReportOutput::setHandler({});
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("请输入项目名称!"), QStringLiteral("打印成功")}));
        QCOMPARE(shown, QList<ReportOutput::Action>{ReportOutput::Action::Preview});
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select count(*) from SRD_ZB")).toInt(), 0);
    }

    // A print from the preview that cannot be written is reported instead of "打印成功".
    void failedPrintIsReported()
    {
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/其他收入单打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/其他收入单打印格式.frf"))));
        // The "missing" folder is never created, so the PDF cannot be written there.
        const QString pdf = m_home->file(QStringLiteral("missing/income.pdf"));
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // Scripts the next preview to print to that file.
        PreviewTesting::answerNextPreview(pdf);
        form.action(QStringLiteral("打印[&P]"))->trigger();
        // The save refusal comes first, then a write failure naming the path, with a critical icon
        // in place of the success message.
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("请输入项目名称!"), QStringLiteral("无法写入文件：") + pdf}));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Critical);
    }

    // Esc on the real preview prints nothing: no "打印成功"; printing from it is told.
    void previewClosedWithoutPrintingIsNoSuccess()
    {
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/其他收入单打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/其他收入单打印格式.frf"))));
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // With no file given, the scripted preview closes without printing.
        PreviewTesting::answerNextPreview();
        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入项目名称!")});
        responder.clear();
        const QString pdf = m_home->file(QStringLiteral("income.pdf"));
        PreviewTesting::answerNextPreview(pdf);
        form.action(QStringLiteral("打印[&P]"))->trigger();
        // Only the second preview, which prints to income.pdf, writes a non-empty file and gets
        // 打印成功. Each print attempt still repeats the save refusal.
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("请输入项目名称!"), QStringLiteral("打印成功")}));
    }

    void missingTemplateIsReported()
    {
        ScriptedResponder responder;
        TZCD form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // The item goes into both the box and the document header, so the save succeeds and the
        // print goes on to look for a template this test never copied.
        form.itemBox()->setText(QStringLiteral("水电费"));
        form.document().assignHeader(QStringLiteral("XM"), QStringLiteral("水电费"));
        form.action(QStringLiteral("打印[&P]"))->trigger();
        // Two messages: the save success, then a critical print error.
        QCOMPARE(responder.messages().size(), 2);
        QCOMPARE(responder.texts().first(), QStringLiteral("保存成功！"));
        QVERIFY(responder.lastText() != QStringLiteral("打印成功"));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Critical);
    }

    void designOpensThePrintFormatsOfItsCode()
    {
        QStringList codes;
        // Replaces showing the print-format designer with recording the code it was asked for.
        // Each form's 设计 action passes its own code, SRD and ZCD, and the handler is cleared
        // before comparing.
        TGG_DJ::setShowHandler([&](const QString &code) { codes << code; });
        TSRD income(m_home->dm());
        TZCD expense(m_home->dm());
        income.action(QStringLiteral("设计[&J]"))->trigger();
        expense.action(QStringLiteral("设计[&J]"))->trigger();
        TGG_DJ::setShowHandler({});
        QCOMPARE(codes, (QStringList{QStringLiteral("SRD"), QStringLiteral("ZCD")}));
    }

    void mainMenuOpensEachFormOnce()
    {
        // Registers the back-office windows so that menu items can open them.
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_SRD")));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_ZCD")));
        // A second click on CD_SRD makes no new window, so only two sub-windows exist.
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_SRD")));
        auto *area = w.findChild<QMdiArea *>();
        QVERIFY(area);
        QStringList titles;
        for (QMdiSubWindow *sub : area->subWindowList())
            titles << sub->widget()->windowTitle();
        titles.sort();
        QCOMPARE(titles, (QStringList{QStringLiteral("其它收入单"), QStringLiteral("费用支出单")}));
        // Placed at the top left, 550 by 325.
        QMdiSubWindow *income = nullptr;
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sub->widget()->windowTitle() == QStringLiteral("其它收入单"))
                income = sub;
        QCOMPARE(income->geometry(), QRect(0, 0, 550, 325));
        QVERIFY(!(income->windowFlags() & Qt::WindowMaximizeButtonHint));
        // "退出" closes the window and its frame; the menu item makes a new one.
        static_cast<TSRD *>(income->widget())->toolBar()->actions().last()->trigger();
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QTRY_VERIFY(!w.openWindow(QStringLiteral("CD_SRD")));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_SRD")));
        QCOMPARE(area->subWindowList().size(), 2);
    }

    void mainMenuFormsWorkOnTheMainWindowsDataModule()
    {
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.show();
        // A data module made later is the run's global one; the menu's windows still take the
        // main window's.
        TDM_CS other;
        // DM_CS follows the newest data module, so from here on it no longer points at the home's.
        QCOMPARE(DM_CS, &other);
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_SRD")));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_ZCD")));
        for (const QString &id : {QStringLiteral("CD_SRD"), QStringLiteral("CD_ZCD")}) {
            // openWindow returns the open window for a menu id, and each must hold the main
            // window's data module rather than DM_CS.
            auto *form = qobject_cast<TOtherMoneyForm *>(w.openWindow(id));
            QVERIFY(form);
            QCOMPARE(&form->document().dm(), &m_home->dm());
        }
    }

    void storedRecordWithoutItemIsNewAgain()
    {
        // A stored record whose item is empty.
        m_home->dm().db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('S1', '', '2024-01-01 00:00:00', 5)"));
        ScriptedResponder responder;
        TSRD form(m_home->dm());
        form.numberBox()->setText(QStringLiteral("S1"));
        // Loading such a record leaves the number counted as new and the date at the fixed clock
        // date, not the record's 2024-01-01.
        QVERIFY(form.document().isNewNumber());
        QCOMPARE(form.dateBox()->date(), QDate(2024, 3, 5));
    }
};

QTEST_MAIN(TestOtherMoneyForms)
#include "tst_tsrd.moc"
