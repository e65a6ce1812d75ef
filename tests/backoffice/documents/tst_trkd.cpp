/*
 * Drives the purchase receipt Trkd and the purchase return Tthd, both on their own and inside the
 * main window Tform1, against a fresh test database. init creates three goods in two categories
 * and supplier G01 with totals 100 and 20, and makes G01 the default supplier. cleanup deletes the
 * new-goods window, drops the home and clears the clock. Slots enter goods and quantities by
 * keyboard, mouse and Alt letters, while a ScriptedResponder records or answers the messages. They
 * then check the document record, the grid, widget states and the rows written to KC_KCDTB,
 * BM_GHS, RKD_ZB, RKD_MX and THD_ZB. Some slots queue a lambda before opening a modal window so
 * that the lambda acts inside it.
 */
#include "backoffice/documents/tnewbm_sp.h"
#include "backoffice/documents/trkd.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "rules/documents/documenttexts.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/txzsp.h"
#include "ui/documents/gridnavigator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using WindowTesting::whenShown;

namespace {

// The approval text, shared by the receipt, return and F12 checks.
const QString Approved = QStringLiteral("审核通过成功！");

// Replaces the box's text without pressing Return, so only the text, or a later focus change, can
// trigger the box's handling.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

void enter(QLineEdit *box, const QString &text)
{
    typeInto(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString stock(const Database &db, const QString &goods, const QString &batch)
{
    // Only the quantity, as text, so stock of 5 or 0 compares as "5" or "0".
    return db.scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch}).toString();
}

QString account(const Database &db)
{
    // G01's LJJE and ZHQK, each in arg(double)'s shortest form, e.g. "112.5/22.5".
    const auto r = db.rows(QStringLiteral("select LJJE, ZHQK from BM_GHS where BM='G01'")).value(0);
    return QStringLiteral("%1/%2").arg(r.value(0).toDouble()).arg(r.value(1).toDouble());
}

QStringList codes(const DocumentRecord &doc)
{
    // One "code x quantity" entry per line, in line order; a line with neither value gives just
    // "x".
    QStringList out;
    for (int i = 0; i < doc.lines().count(); ++i)
        out << doc.lines().value(i, QStringLiteral("SPBM")).toString() + QLatin1Char('x')
                   + doc.lines().value(i, QStringLiteral("SL")).toString();
    return out;
}

bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestPurchaseForms : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Const is enough, since the slots call execute, scalar and rows on it.
    const Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The expected document number 2024030585300001 is 20240305, then 853, then 00001,
        // matching this date and this login.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &d = db();
        // Category 01 has goods and a JFGZ value; category 02 has neither.
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '乳品', '10'), ('02', '粮油', '')"));
        // NN is 0001 at 2.5, NL is 0199 at 30, and MB is 0201 at 4 with no category.
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, JP, JJ, LB) values ('0001', '牛奶', 'NN', 2.5, '01'), "
                                 "('0199', '奶酪', 'NL', 30, '01'), ('0201', '面包', 'MB', 4, NULL)"));
        d.execute(QStringLiteral("insert into BM_GHS (BM, MC, LJJE, ZHQK) values ('G01', '丰收批发', 100, 20)"));
        // Makes G01 the default supplier that 新增 fills in.
        d.execute(QStringLiteral("update BM_GSXX set MR_GHS='G01', MR_GHSMC='丰收批发'"));
    }
    void cleanup()
    {
        // The new-goods window is deleted while m_home, whose dm it was given, still exists.
        delete TNEWBM_SP::current();
        m_home.reset();
        Clock::set({});
    }

    void receiptByKeyboard()
    {
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        QCOMPARE(form.windowTitle(), QStringLiteral("采购入库单"));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300001"));
        QCOMPARE(form.supplierCodeBox()->text(), QStringLiteral("G01"));
        QCOMPARE(form.supplierNameBox()->text(), QStringLiteral("丰收批发"));
        // QTRY, since focus reaches the entry box through later events.
        QTRY_VERIFY(form.quickEntryBox()->hasFocus());
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        // After a goods entry, a number sets that line's quantity: 0001x5, with a total of 5×2.5 =
        // 12.50.
        enter(form.quickEntryBox(), QStringLiteral("5"));
        QCOMPARE(codes(form.record()), QStringList{QStringLiteral("0001x5")});
        QCOMPARE(form.totalBox()->text(), QStringLiteral("12.50"));
        QCOMPARE(form.unpaidBox()->text(), QStringLiteral("12.50"));
        // Entering the paid box offers the total; what is typed there sets the rest.
        form.paidBox()->setFocus();
        QTRY_COMPARE(form.paidBox()->text(), QStringLiteral("12.50"));
        // Paying the whole total leaves 0.00 unpaid.
        QCOMPARE(form.unpaidBox()->text(), QStringLiteral("0.00"));
        typeInto(form.paidBox(), QStringLiteral("10"));
        // 12.50 − 10 = 2.50 still unpaid.
        QCOMPARE(form.unpaidBox()->text(), QStringLiteral("2.50"));
        // An unknown supplier code is refused when the box is left.
        typeInto(form.supplierCodeBox(), QStringLiteral("G9"));
        // Moving the focus away is what makes the form check the supplier code.
        form.quickEntryBox()->setFocus();
        QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("您所输入的编码不存在！")});
        QCOMPARE(form.supplierNameBox()->text(), QString());
        QTRY_VERIFY(form.supplierCodeBox()->hasFocus());
        typeInto(form.supplierCodeBox(), QStringLiteral("G01"));
        QTest::keyClick(form.supplierCodeBox(), Qt::Key_Return);
        QCOMPARE(form.supplierNameBox()->text(), QStringLiteral("丰收批发"));

        responder.clear();
        // F12 from the quick entry box approves the receipt.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_F12);
        QCOMPARE(responder.texts(), QStringList{Approved});
        // The receipt's stock for 0001 lands in batch "0".
        QCOMPARE(stock(db(), QStringLiteral("0001"), QStringLiteral("0")), QStringLiteral("5"));
        // LJJE grows by the total and ZHQK by the unpaid part: 100+12.5 and 20+2.5.
        QCOMPARE(account(db()), QStringLiteral("112.5/22.5"));
        // After approval each of these inputs is disabled; a failure prints the widget's
        // objectName.
        for (QWidget *w : std::initializer_list<QWidget *>{form.paidBox(), form.supplierCodeBox(), form.supplierButton(),
                                                          form.quickEntryBox(), form.quickNewGoodsButton(),
                                                          form.everyGoodsButton(), form.approveButton()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(form.cancelApprovalButton()->isEnabled());
        // The navigator can still move through lines but cannot insert one.
        QVERIFY(form.navigator()->button(GridNavigator::Next)->isEnabled());
        QVERIFY(!form.navigator()->button(GridNavigator::Insert)->isEnabled());
        responder.clear();
        QTest::keyClick(form.numberBox(), Qt::Key_F12); // approved: F12 does nothing
        QVERIFY(responder.messages().isEmpty());

        form.cancelApprovalButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("取消审核成功！")});
        // Cancelling removes the received stock and puts the supplier's totals back.
        QCOMPARE(stock(db(), QStringLiteral("0001"), QStringLiteral("0")), QStringLiteral("0"));
        QCOMPARE(account(db()), QStringLiteral("100/20"));
        QVERIFY(form.paidBox()->isEnabled());
    }

    // Delete in the line grid is the navigator's "−" here too. "删除" of a document never stored
    // says so and deletes nothing; of a stored one it asks first, "否" preselected.
    void deleteKeysAndQuestion()
    {
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        // Alt+A runs 新增[&A] from the number box.
        QTest::keyClick(form.numberBox(), Qt::Key_A, Qt::AltModifier);
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        enter(form.quickEntryBox(), QStringLiteral("MB"));
        QCOMPARE(form.record().lines().count(), 2);
        form.setCurrentLine(0);
        const QStringList before = codes(form.record());
        form.grid()->view()->setFocus();
        QTest::keyClick(form.grid()->view(), Qt::Key_Delete);
        QCOMPARE(codes(form.record()), before.mid(1));
        QVERIFY(form.quickEntryBox()->hasFocus());

        const QString number = form.numberBox()->text();
        // Alt+D runs 删除; on a document never saved it only shows the message, keeping the number
        // and the line.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前单据还没有保存，没有可删除的内容！")});
        QCOMPARE(form.numberBox()->text(), number);
        QCOMPARE(form.record().lines().count(), 1);

        // Alt+S saves, which writes one detail row for the one line left.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from RKD_MX where ID=?"), {number}).toInt(), 1);
        responder.clear();
        // The queued answer is given to the next question the form asks.
        responder.enqueue(Messages::Answer::No);
        QTest::keyClick(form.quickEntryBox(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from RKD_ZB where ID=?"), {number}).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from RKD_MX where ID=?"), {number}).toInt(), 1);
        QCOMPARE(form.numberBox()->text(), number);

        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        QTest::keyClick(form.quickEntryBox(), Qt::Key_D, Qt::AltModifier);
        // Answering yes removes both the header and detail rows and empties the number box.
        QCOMPARE(responder.lastText(), QStringLiteral("删除成功!"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from RKD_ZB where ID=?"), {number}).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from RKD_MX where ID=?"), {number}).toInt(), 0);
        QCOMPARE(form.numberBox()->text(), QString());
    }

    // A date typed into the header's 日期 that does not exist never becomes another date: leaving
    // the box says so and keeps the typed text, and the save refuses until a real date is typed.
    // The saved document holds the date shown.
    void headerDateIsTheDateShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        // Five texts that are not dates, including half-typed and undashed ones, and two real
        // dates, one of them a leap day.
        QTest::newRow("30 February") << "2026-02-30" << false;
        QTest::newRow("month 13") << "2026-13-01" << false;
        QTest::newRow("all zeros") << "0000-00-00" << false;
        QTest::newRow("without dashes") << "20260230" << false;
        QTest::newRow("half typed") << "2026-02-2" << false;
        QTest::newRow("28 February") << "2026-02-28" << true;
        QTest::newRow("29 February of a leap year") << "2028-02-29" << true;
    }
    void headerDateIsTheDateShown()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        QDateEdit *box = form.dateBox();
        // The date box's inner line edit, read for its selection.
        auto *text = box->findChild<QLineEdit *>();
        // The focus arrives as a Tab would bring it, which is the entry that selects the whole
        // date.
        box->setFocus(Qt::TabFocusReason);
        // Entering the box selects the whole date: what is typed replaces it.
        QTRY_COMPARE(text->selectedText(), QStringLiteral("2024-03-05"));
        QTest::keyClicks(box, typed);
        // The box shows the typed text as it is, even when it is no date.
        QCOMPARE(box->text(), typed);
        // Leaving the box by Tab is when the date is checked.
        QTest::keyClick(box, Qt::Key_Tab);
        const QString number = form.numberBox()->text();
        // Reads the stored header date RQ for the current number.
        const auto storedDate = [&] {
            return Database::toDate(db().scalar(QStringLiteral("select RQ from RKD_ZB where ID=?"), {number}));
        };
        if (exists) {
            QVERIFY(responder.messages().isEmpty());
            form.action(QStringLiteral("保存[&S]"))->trigger();
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
            // The saved date is the typed text parsed with the same yyyy-MM-dd format.
            QCOMPARE(storedDate(), QDate::fromString(typed, QStringLiteral("yyyy-MM-dd")));
            return;
        }
        // QTRY, since the message comes after the focus has left the box.
        QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的日期！")});
        QCOMPARE(box->text(), typed);
        QTRY_VERIFY(box->hasFocus());
        // The tool button's save, with the box still showing no date.
        responder.clear();
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的日期！")});
        // The refused save wrote no header row.
        QVERIFY(db().rows(QStringLiteral("select ID from RKD_ZB where ID=?"), {number}).isEmpty());
        QCOMPARE(box->text(), typed);
        // Moving about in it keeps the text; a real date typed over it is what is saved, even the
        // date the box held before.
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Right);
        QCOMPARE(box->text(), typed);
        responder.clear();
        // Ctrl+A selects the whole text so that the typed date replaces it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("2024-03-05"));
        QCOMPARE(box->text(), QStringLiteral("2024-03-05"));
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        // The date equals the clock's date set in init, which the box held before the bad text.
        QCOMPARE(storedDate(), QDate(2024, 3, 5));
    }

    // Opened without a document, the window takes nothing but a number or "新增": a supplier
    // typed there would do nothing and be cleared by "新增".
    void emptyWindowTakesNoInputUntilNew_data()
    {
        QTest::addColumn<bool>("byNumber");
        QTest::newRow("新增") << false;
        QTest::newRow("a typed number") << true;
    }
    void emptyWindowTakesNoInputUntilNew()
    {
        QFETCH(bool, byNumber);
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        // The window starts with no document open.
        QVERIFY(!form.record().isOpen());
        // Eight flags, each true while that input is locked: read-only for the boxes and the grid,
        // disabled for the entry box and the buttons.
        const auto held = [&form] {
            return QList<bool>{form.supplierCodeBox()->isReadOnly(), form.dateBox()->isReadOnly(),
                               form.remarkBox()->isReadOnly(), form.handlerBox()->lineEdit()->isReadOnly(),
                               form.grid()->isReadOnly(), !form.quickEntryBox()->isEnabled(),
                               !form.supplierButton()->isEnabled(), !form.quickNewGoodsButton()->isEnabled()};
        };
        QCOMPARE(held(), QList<bool>(8, true));
        typeInto(form.supplierCodeBox(), QStringLiteral("G01"));
        // The locked supplier box takes none of the typed text.
        QCOMPARE(form.supplierCodeBox()->text(), QString());
        QVERIFY(!form.numberBox()->isReadOnly());
        QVERIFY(form.action(QStringLiteral("新增[&A]"))->isEnabled());
        if (byNumber)
            typeInto(form.numberBox(), QStringLiteral("2024030585300009"));
        else
            form.action(QStringLiteral("新增[&A]"))->trigger();
        QCOMPARE(held(), QList<bool>(8, false));
        typeInto(form.supplierCodeBox(), QStringLiteral("G9"));
        // Once unlocked, the supplier box keeps what is typed.
        QCOMPARE(form.supplierCodeBox()->text(), QStringLiteral("G9"));
    }

    // The proposal "0100" is a number below 101: handed over, it still adds the goods instead
    // of becoming the current line's quantity.
    void newGoodsLandOnTheReceipt()
    {
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        // The window is made ahead so that the queued lambda can reach it.
        TNEWBM_SP *window = TNEWBM_SP::instance(m_home->dm());
        QStringList seen;
        // Queued before the click so that it runs from the event loop the click starts; seen holds
        // what it found for the checks afterwards.
        QTimer::singleShot(0, window, [&] {
            QComboBox *list = window->categoryList();
            // The category count, then, after 乳品 is chosen, its code and the proposed goods code.
            seen << QString::number(list->count());
            list->setCurrentIndex(list->findText(QStringLiteral("乳品")));
            window->chooseCategory(list->currentText());
            seen << window->categoryCodeBox()->text() << window->codeBox()->text();
            typeInto(window->nameBox(), QStringLiteral("酸奶"));
            typeInto(window->purchasePriceBox(), QStringLiteral("3.2"));
            window->addButton()->click();
        });
        form.quickNewGoodsButton()->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("2"), QStringLiteral("01"), QStringLiteral("0100")}));
        QVERIFY(responder.messages().isEmpty());
        // The new goods come first with quantity 1, before the NN line.
        QCOMPARE(codes(form.record()), (QStringList{QStringLiteral("0100x1"), QStringLiteral("0001x1")}));
        // The purchase price typed in the window becomes the line's price.
        QCOMPARE(form.record().lines().value(0, QStringLiteral("DJ")).toDouble(), 3.2);
        QCOMPARE(form.quickEntryBox()->text(), QString());
        QCOMPARE(window->codeBox()->text(), QString()); // "添加并退出" empties the window
        QCOMPARE(window->categoryList()->currentText(), QString());
    }

    void newGoodsWindowRefusesAnEmptyCode()
    {
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        TNEWBM_SP *window = TNEWBM_SP::instance(m_home->dm());
        QTimer::singleShot(0, window, [&] {
            // A category without goods proposes nothing.
            window->categoryList()->setCurrentIndex(window->categoryList()->findText(QStringLiteral("粮油")));
            window->chooseCategory(QStringLiteral("粮油"));
            window->addButton()->click();
            QVERIFY(window->isVisible());
            // 0201 already exists, which gives the second refusal.
            window->codeBox()->setText(QStringLiteral("0201")); // in use
            window->addButton()->click();
            QVERIFY(window->isVisible());
            window->nameBox()->setText(QStringLiteral("名称"));
            window->reject(); // the title bar keeps the entries
        });
        form.quickNewGoodsButton()->click();
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("请输入商品编码！"),
                                                 QStringLiteral("当行编码已存在，请换用别的编码后继续添加！")}));
        QCOMPARE(window->nameBox()->text(), QStringLiteral("名称"));
        QCOMPARE(window->categoryCodeBox()->text(), QStringLiteral("02"));
        QVERIFY(form.record().lines().isEmpty());
        // Still only the three goods from init.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
    }

    void goodsCellChooser()
    {
        ScriptedResponder responder;
        // Creates the XZSP chooser before the form opens.
        TXZSP::create(m_home->dm(), nullptr);
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        QTableView *view = form.grid()->view();
        // The model column is taken from the record's column order.
        const QModelIndex cell = view->model()->index(0, form.record().lines().columns().indexOf(QStringLiteral("SPBM")));
        view->setCurrentIndex(cell);
        view->edit(cell);
        QToolButton *button = nullptr;
        // The ellipsis button is a child of the view once the cell editor exists.
        QTRY_VERIFY((button = view->findChild<QToolButton *>(QStringLiteral("ellipsis"))));
        // When XZSP appears, the lambda filters it to 奶酪 and picks the current row.
        whenShown(XZSP, [] {
            XZSP->filterBox()->setText(QStringLiteral("奶酪"));
            XZSP->pickCurrent();
        });
        button->click();
        // QTRY, since the line takes 0199 only after the chooser has closed.
        QTRY_COMPARE(codes(form.record()), QStringList{QStringLiteral("0199x1")});
        QCOMPARE(form.record().lines().value(0, QStringLiteral("SPMC")).toString(), QStringLiteral("奶酪"));
        // Deletes the chooser that this slot created.
        delete XZSP;
    }

    // The tool bar and F12 take no focus from the grid: a quantity still being typed counts.
    void cellBeingTypedCounts_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::newRow("保存") << false;
        QTest::newRow("F12") << true;
    }
    void cellBeingTypedCounts()
    {
        QFETCH(bool, approve);
        ScriptedResponder responder;
        Trkd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        QTableView *view = form.grid()->view();
        const QModelIndex cell = view->model()->index(0, form.record().lines().columns().indexOf(QStringLiteral("SL")));
        view->setCurrentIndex(cell);
        view->edit(cell);
        QLineEdit *editor = nullptr;
        // The cell editor is the focus widget once editing has opened.
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        // The text is set but not committed; the save or F12 has to take it from the editor.
        editor->setText(QStringLiteral("4"));
        if (approve)
            QTest::keyClick(editor, Qt::Key_F12);
        else
            form.action(QStringLiteral("保存[&S]"))->trigger();
        // RKD_MX holds only this document's single line.
        QCOMPARE(db().scalar(QStringLiteral("select SL from RKD_MX")).toDouble(), 4.0);
        QCOMPARE(responder.lastText(), approve ? Approved : QStringLiteral("保存成功！"));
    }

    void returnWindow()
    {
        // Batch P1 of 0201, with 10 at cost 4, for the return to draw on.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                    "values ('0201', 'P1', '2024-09-01 00:00:00', 10, 40, 4)"));
        ScriptedResponder responder;
        Tthd form(m_home->dm());
        QVERIFY(showActive(form));
        QCOMPARE(form.windowTitle(), QStringLiteral("采购退货单"));
        // The return form has neither the new-goods button nor the one-click receipt button.
        for (QPushButton *b : form.findChildren<QPushButton *>())
            QVERIFY(b->text() != QStringLiteral("快速添加新商品") && b->text() != QStringLiteral("一键入库"));
        const DataGrid *grid = form.grid();
        // In the return grid SL comes before DJ, DJ shows three decimals, and there is no ZK
        // column.
        QVERIFY(grid->columnIndex(QStringLiteral("SL")) < grid->columnIndex(QStringLiteral("DJ")));
        QCOMPARE(grid->column(grid->columnIndex(QStringLiteral("DJ"))).displayFormat, QStringLiteral("#0.000"));
        QCOMPARE(grid->columnIndex(QStringLiteral("ZK")), -1);
        form.action(QStringLiteral("新增[&A]"))->trigger();
        enter(form.quickEntryBox(), QStringLiteral("MB"));
        enter(form.quickEntryBox(), QStringLiteral("3"));
        // 3 × 4 = 12.00.
        QCOMPARE(form.totalBox()->text(), QStringLiteral("12.00"));
        // "Button1" starts an empty line before the current one.
        form.emptyLineButton()->click();
        QCOMPARE(codes(form.record()), (QStringList{QStringLiteral("x"), QStringLiteral("0201x3")}));
        // The navigator's delete removes the empty current line.
        form.navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(form.record().lines().count(), 1);
        // F12 does nothing on the return form.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_F12); // no F12 here
        QVERIFY(responder.messages().isEmpty());
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{Approved});
        // 10 − 3 = 7 left in P1.
        QCOMPARE(stock(db(), QStringLiteral("0201"), QStringLiteral("P1")), QStringLiteral("7"));
        // Both totals drop by the return's 12: 100−12 = 88 and 20−12 = 8.
        QCOMPARE(account(db()), QStringLiteral("88/8"));
        QVERIFY(!form.emptyLineButton()->isEnabled());
        // A payment settled part of it: the cancellation is refused.
        db().execute(QStringLiteral("update THD_ZB set QK = QK - 2, HK = 2"));
        responder.clear();
        form.cancelApprovalButton()->click();
        QCOMPARE(responder.texts(), QStringList{DocumentTexts::SettledCancelRefused});
        // The refused cancellation leaves the button enabled.
        QVERIFY(form.cancelApprovalButton()->isEnabled());
    }

    // The letters the tool buttons show are Alt keys of the active window only; a disabled
    // button's letter does nothing, and the letter is never typed into the box with the focus.
    void altLettersRunTheActiveWindowsButtons()
    {
        // Registers the windows so that menu codes such as CD_THD can open them.
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_THD")));
        // The receipt is opened second, so it is the active sub-window.
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_RKD")));
        auto *returns = qobject_cast<Tthd *>(w.openWindow(QStringLiteral("CD_THD")));
        auto *receipt = qobject_cast<Trkd *>(w.openWindow(QStringLiteral("CD_RKD")));
        QVERIFY(returns && receipt);
        auto *area = w.findChild<QMdiArea *>();
        QTRY_COMPARE(area->activeSubWindow()->widget(), receipt);
        receipt->numberBox()->setFocus();
        // Alt+A numbers only the active receipt; the return window stays empty.
        QTest::keyClick(receipt->numberBox(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(receipt->numberBox()->text(), QStringLiteral("2024030585300001"));
        QVERIFY(returns->numberBox()->text().isEmpty());

        // With 新增 disabled, Alt+A does nothing and its letter is not typed into the box.
        receipt->action(QStringLiteral("新增[&A]"))->setEnabled(false);
        receipt->numberBox()->clear();
        QTest::keyClick(receipt->numberBox(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(receipt->numberBox()->text().isEmpty());
        QVERIFY(returns->numberBox()->text().isEmpty());

        // Alt+E closes the receipt with its frame; the return window stays.
        QTest::keyClick(receipt->numberBox(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QCOMPARE(area->subWindowList().first()->widget(), returns);
        QVERIFY(responder.messages().isEmpty());
    }

    void mainMenuAndToolButton()
    {
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *button = nullptr;
        // Finds the tool bar action by its text.
        for (QAction *a : w.buttonBar()->actions())
            if (a->text() == QStringLiteral("采购入库"))
                button = a;
        QVERIFY(button);
        button->trigger();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_THD")));
        auto *area = w.findChild<QMdiArea *>();
        QStringList titles;
        for (QMdiSubWindow *sub : area->subWindowList())
            titles << sub->widget()->windowTitle();
        QCOMPARE(titles, (QStringList{QStringLiteral("采购入库单"), QStringLiteral("采购退货单")}));
        QMdiSubWindow *receipt = area->subWindowList().first();
        // The receipt opens at the origin, filling the viewport less 6 by 4.
        QCOMPARE(receipt->geometry(), QRect(QPoint(0, 0), area->viewport()->size() - QSize(6, 4)));
        // The button shows the open receipt again.
        button->trigger();
        // A second trigger brings the open receipt forward instead of opening another.
        QCOMPARE(area->subWindowList().size(), 2);
        QCOMPARE(area->activeSubWindow(), receipt);
    }
};

QTEST_MAIN(TestPurchaseForms)
#include "tst_trkd.moc"
