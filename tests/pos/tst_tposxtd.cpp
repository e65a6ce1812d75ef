/*
 * Drives the counter's return screen (Tposxtd) through its keys, boxes and buttons against a
 * TestHome database built anew for each test, then checks both the widgets and the rows the screen
 * wrote. init fixes the clock, logs in as 853, stores goods 0001 and member 0103, and creates the
 * chooser dialogs under m_owner. Each test opens a screen with shownScreen, usually begins a
 * return with F1 and types into it the way a cashier would. ScriptedResponder collects every
 * message box so a test can compare their texts and captions. Dialogs that a key will open are
 * scripted beforehand with whenShown, which acts on them once they appear.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "pos/tpos_form1.h"
#include "pos/tposxtd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/templatefile.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txzsp.h"
#include "ui/documents/gridnavigator.h"
#include "ui/report/reportoutput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>
#include <tuple>

using WindowTesting::whenShown;

namespace {

// The first return number drawn on the fixed clock: the date 20260314, then the login 853, then
// serial 00001. The next draw after it is saved gives ...00002, as keyboardReturn and
// keysWaitWhileCellIsEdited check.
const QString First = QStringLiteral("2026031485300001");

// Sends the text as separate keystrokes and then Return, which is how a cashier ends an entry in
// these boxes.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// Returns KCSL, KCJE and CBJJ of the stock row for goods and batch, as doubles and in that order.
// With no such row, value(0) yields an empty QSqlRecord, so the list comes back empty and a
// comparison against three numbers fails instead of reading past the end.
QVariantList stockRow(const Database &db, const QString &goods, const QString &batch)
{
    const QSqlRecord r =
        db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch}).value(0);
    QVariantList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.value(i).toDouble();
    return out;
}

} // namespace

// Each test gets a fresh TestHome from init and loses it in cleanup, so no rows, settings or
// dialogs carry over between tests or between data rows.
class TestTposxtd : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Parent of the chooser dialogs created in init. cleanup resets it before m_home, so the
    // dialogs go before the data module they were created with.
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // Builds the return screen on this test's data module, shows it and waits until it is the
    // active window, so key presses sent to it are handled by it.
    std::unique_ptr<Tposxtd> shownScreen()
    {
        auto screen = std::make_unique<Tposxtd>(dm());
        // The unique_ptr owns the screen; with WA_DeleteOnClose a close would delete the widget
        // and the unique_ptr would then delete it a second time.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        WindowTesting::activate(screen.get(), "the return screen is not active");
        return screen;
    }

    // F1, goods 0001 typed and its quantity 2, refund 20: a return of 2 × 9.22 for member 0103.
    void typeReturn(Tposxtd &screen)
    {
        // F1 begins a return: it draws First into the number box and hands the keyboard to the
        // quick entry box.
        QTest::keyClick(&screen, Qt::Key_F1);
        QCOMPARE(screen.numberBox()->text(), First);
        QVERIFY(screen.quickEntryBox()->hasFocus());
        screen.customerCodeBox()->setFocus();
        // Ctrl+A selects whatever the code box holds, so the code typed next replaces it instead
        // of being appended to it.
        QTest::keyClick(screen.customerCodeBox(), Qt::Key_A, Qt::ControlModifier);
        type(screen.customerCodeBox(), QStringLiteral("0103"));
        // The name arrives after the code's lookup; qWaitFor polls for up to 2 s so a delayed fill
        // does not fail the test.
        QVERIFY(QTest::qWaitFor([&] { return screen.customerNameBox()->text() == QStringLiteral("王三"); }, 2000));
        // Member 0103's stored price level selects index 1 of the price level box.
        QCOMPARE(screen.priceLevelBox()->currentIndex(), 1);
        QTest::keyClick(&screen, Qt::Key_F3);
        QVERIFY(screen.quickEntryBox()->hasFocus());
        // SP0001 is goods 0001's JP, so the quick entry finds it by that code and adds one line at
        // quantity 1.
        type(screen.quickEntryBox(), QStringLiteral("SP0001"));
        // With one line at quantity 1, a bare 2 is taken as that line's new quantity rather than a
        // code to search, the rule DocumentRecord::entrySetsQuantity decides.
        type(screen.quickEntryBox(), QStringLiteral("2"));
        // 10.25 × 0.9 = 9.225, half to even at the counter.
        QCOMPARE(screen.document().lines().value(0, QStringLiteral("DJ")).toDouble(), 9.22);
        // Amount due is the line's worth: 2 × 9.22 = 18.44.
        QCOMPARE(screen.amountDueBox()->text(), QStringLiteral("18.44"));
        screen.refundBox()->setFocus();
        QCOMPARE(screen.refundBox()->text(), QStringLiteral("18.44")); // entering fills the amount due
        QTest::keyClick(screen.refundBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(screen.refundBox(), QStringLiteral("10"));
        // Debt is the amount due less the refund, 18.44 − 10 = 8.44; it follows the keystrokes,
        // since no Return is sent after the 10.
        QCOMPARE(screen.debtBox()->text(), QStringLiteral("8.44"));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The clock is fixed so drawn numbers and dates are the same on every run; First and
        // ...00002 depend on it.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        // The login code 853 appears in every drawn number.
        m_home->loginAs(QStringLiteral("853"));
        // Goods 0001: JJ 8.5 is the cost the stock takes back on approval, LSJ 12 the walk-in
        // price, and SJ1 10.25 the price member 0103's level reads.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, JJ, LSJ, SJ1, TJF, JFGZ) "
                                    "values ('0001', '商品0001', '6900001', 'SP0001', '个', 8.5, 12, 10.25, 1, '')"));
        // Member 0103 has ZK 0.9, which turns 10.25 into 9.22, and ZHQK 30, which the approved
        // return of keyboardReturn lowers to 21.56.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, LJXF, ZJF, DXJF, SYJF, ZHYE, ZHQK, TSJ) "
                                    "values ('0103', '王三', 'WS', '售价一', 0.9, 100, 10, 0, 10, 0, 30, 0)"));
        m_owner = std::make_unique<QWidget>();
        // The chooser dialogs the screen opens are created once per test, each parented to
        // m_owner.
        TXZSP::create(dm(), m_owner.get());
        Txspx::create(dm(), m_owner.get());
        Tposxzkh::create(dm(), m_owner.get());
    }
    void cleanup()
    {
        // Owner first, so its dialogs are gone before the data module is.
        m_owner.reset();
        m_home.reset();
    }

    // F2 on the launcher opens the screen without a return; the keys the screen leaves inert do
    // nothing.
    void launcherOpensWithoutReturn()
    {
        // Catches any message box; the test ends by checking that none was raised by either F2.
        ScriptedResponder responder;
        TPOS_Form1 launcher(dm());
        launcher.show();
        QApplication::setActiveWindow(&launcher);
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        // F2 on the launcher opens the return screen, which the launcher then hands back through
        // returnScreen.
        QTest::keyClick(&launcher, Qt::Key_F2);
        Tposxtd *screen = launcher.returnScreen();
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        // Opened from the launcher, no document is open and no number is drawn until F1.
        QVERIFY(!screen->document().isOpen());
        QCOMPARE(screen->numberBox()->text(), QString());
        // Nothing but the number box takes input until a return is begun.
        QVERIFY(screen->customerCodeBox()->isReadOnly());
        QVERIFY(screen->grid()->isReadOnly());
        QVERIFY(!screen->quickEntryBox()->isEnabled());
        QVERIFY(!screen->numberBox()->isReadOnly());
        // A second F2 shows the same screen again instead of building another one.
        QTest::keyClick(&launcher, Qt::Key_F2);
        QCOMPARE(launcher.returnScreen(), screen);
        QVERIFY(responder.messages().isEmpty());
        // Keeps the close from deleting the screen while the launcher, a stack object, still holds
        // its pointer.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->close();
    }

    // A return typed from the keyboard, approved with the button: F5 does not approve, the stock
    // goes back under batch "0" at cost to 2 decimals, and the member's debt falls by the unpaid part.
    // With [xsd] zdkd on, a new empty return follows; otherwise the return stays, locked.
    void keyboardReturn_data()
    {
        QTest::addColumn<QString>("zdkd");
        QTest::newRow("stays locked") << "F";
        QTest::newRow("new return") << "T";
    }
    void keyboardReturn()
    {
        QFETCH(QString, zdkd);
        // The data row's value goes into the NewDocumentAfterApproval setting before the screen is
        // built.
        Settings::setValue(Settings::NewDocumentAfterApproval, zdkd);
        // A stock row already under batch 0, so the approval adds to it rather than creating one:
        // KCSL 1, KCJE 7, CBJJ 7.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0001', '0', 1, 7, 7)"));
        ScriptedResponder responder;
        auto screen = shownScreen();
        typeReturn(*screen);
        // F5, / and Delete land in the entry box; afterwards the single line is still there, the
        // return unapproved and no message raised.
        for (Qt::Key key : {Qt::Key_F5, Qt::Key_Slash, Qt::Key_Delete})
            QTest::keyClick(screen->quickEntryBox(), key);
        QCOMPARE(screen->document().lines().count(), 1);
        QVERIFY(!screen->document().isApproved());
        QVERIFY(responder.messages().isEmpty());

        // Before any approval the cancel-approval button is hidden.
        QVERIFY(!screen->cancelApprovalButton()->isVisible());
        screen->approveButton()->click();
        // Exactly one message, the approval's success text, under the caption checked next.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示："));
        // 7 + 2 × 8.5 = 24 over 3 units: 8.00.
        QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")), (QVariantList{3.0, 24.0, 8.0}));
        // Member debt ZHQK falls by the unpaid part: 30 − 8.44 = 21.56.
        QCOMPARE(db().scalar(QStringLiteral("select ZHQK from BM_KH where BM='0103'")).toDouble(), 21.56);
        // Columns in select order: SF at 0, QK at 1, ZJE at 2 (not compared), SH at 3.
        const QSqlRecord head = db().rows(QStringLiteral("select SF, QK, ZJE, SH from XTD_ZB where ID=?"), {First}).value(0);
        // SF holds the refund 10, QK the 8.44 left unpaid, and SH 'T' marks the stored return
        // approved.
        QCOMPARE(head.value(0).toDouble(), 10.0);
        QCOMPARE(head.value(1).toDouble(), 8.44);
        QCOMPARE(head.value(3).toString(), QStringLiteral("T"));

        if (zdkd == QLatin1String("T")) {
            // With zdkd T a new number is drawn at once: First's serial plus one, with no lines
            // and the entry box usable.
            QCOMPARE(screen->numberBox()->text(), QStringLiteral("2026031485300002"));
            QVERIFY(screen->document().lines().isEmpty());
            QVERIFY(screen->quickEntryBox()->isEnabled());
            return;
        }
        // With zdkd F the approved return stays on screen, and every control that could change it
        // is disabled; objectName names the widget when one is not.
        QCOMPARE(screen->numberBox()->text(), First);
        for (QWidget *w : std::initializer_list<QWidget *>{screen->approveButton(), screen->refundBox(),
                                                          screen->customerCodeBox(), screen->customerButton(),
                                                          screen->quickEntryBox(), screen->chooseGoodsButton(),
                                                          screen->navigator()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // F3 and F2 on an approved return: no focus, no chooser.
        screen->numberBox()->setFocus();
        // On an open return F3 would focus the entry box and F2 open the customer chooser; here
        // neither may happen.
        QTest::keyClick(screen.get(), Qt::Key_F3);
        QVERIFY(!screen->quickEntryBox()->hasFocus());
        QTest::keyClick(screen.get(), Qt::Key_F2);
        QVERIFY(!posxzkh->isVisible());
    }

    // While a grid cell is edited the screen's keys belong to the cell: F1 starts no new return.
    void keysWaitWhileCellIsEdited()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        // The barcode 6900001 is goods 0001's TXM; the entry adds one line.
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        // Saving stores First, so the later F1 has to draw ...00002.
        screen->saveDocument();
        // The current cell is placed on the line's SL column so the typed digit opens that cell's
        // editor.
        screen->grid()->setCurrentCell(0, screen->grid()->columnIndex(QStringLiteral("SL")));
        QTableView *view = screen->grid()->view();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_5); // typing opens the cell editor
        QWidget *editor = QApplication::focusWidget();
        // The focus widget must be an editor inside the view, not the view itself, or the F1 below
        // would not test a cell being edited.
        QVERIFY(editor && editor != view && view->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_F1);
        // Still on First: the F1 went to the cell editor and started nothing.
        QCOMPARE(screen->numberBox()->text(), First);
        QTest::keyClick(editor, Qt::Key_Escape);
        // With the editor closed, F1 from the entry box begins a new return; First is stored, so
        // the draw gives ...00002.
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F1);
        QCOMPARE(screen->numberBox()->text(), QStringLiteral("2026031485300002"));
    }

    // A code naming several customers opens the counter's chooser on it: the pick takes its
    // customer and price level. F2 and Esc leave the customer as it was.
    void customerFromChooser()
    {
        // A second member whose MC also contains 王, so the code 王 matches both 0103 and 0104.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK) values ('0104', '王四', 'WS4', '售价二', 1)"));
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        screen->customerCodeBox()->setFocus();
        QTest::keyClick(screen->customerCodeBox(), Qt::Key_A, Qt::ControlModifier);
        // Registered before the Return that opens the chooser; Return in it takes its current row,
        // which here is member 0103.
        whenShown(posxzkh, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        screen->customerCodeBox()->setText(QStringLiteral("王"));
        QTest::keyClick(screen->customerCodeBox(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return screen->customerNameBox()->text() == QStringLiteral("王三"); }, 3000));
        QCOMPARE(screen->document().header(QStringLiteral("KHBM")).toString(), QStringLiteral("0103"));
        // The pick also brings 0103's price level, index 1.
        QCOMPARE(screen->priceLevelBox()->currentIndex(), 1);

        // Made active again so the F2 sent to the screen below is handled by it.
        QApplication::setActiveWindow(screen.get());
        bool shown = false;
        // shown proves the chooser did open; Esc then closes it without a pick.
        whenShown(posxzkh, [&shown] {
            shown = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QTest::keyClick(screen.get(), Qt::Key_F2);
        QVERIFY(shown);
        // After Esc both the header's KHBM and the code box still hold 0103.
        QCOMPARE(screen->document().header(QStringLiteral("KHBM")).toString(), QStringLiteral("0103"));
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("0103"));
        QVERIFY(responder.messages().isEmpty());
    }

    void focusComesBackAfterEachDialog_data()
    {
        // dialog selects the case below: 0 is F2's customer chooser filtered to 0104, 1 the
        // chooser for a code matching two members, 2 the goods chooser opened by Return on an
        // empty entry box.
        QTest::addColumn<int>("dialog");
        QTest::newRow("customer chooser by F2") << 0;
        QTest::newRow("customer chooser for a code naming several") << 1;
        QTest::newRow("quick goods chooser") << 2;
    }
    // The dialogs belong to the launcher; the return screen gets the keyboard back, in the entry box.
    void focusComesBackAfterEachDialog()
    {
        QFETCH(int, dialog);
        // Member 0104 is the one case 0 picks and the second match case 1 needs; goods 0002 is a
        // second row in the goods chooser.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK) values ('0104', '王四', 'WS4', '售价二', 1)"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, JJ, LSJ, SJ1, TJF, JFGZ) "
                                    "values ('0002', '商品0002', '6900002', 'SP0002', '个', 1, 2, 2, 1, '')"));
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        QLineEdit *entry = screen->quickEntryBox();
        switch (dialog) {
        case 0:
            entry->setFocus();
            whenShown(posxzkh, [] {
                // Typing the code into the chooser's filter and pressing Return picks 0104, whose
                // name is then checked.
                QTest::keyClicks(posxzkh->filterBox(), QStringLiteral("0104"));
                QTest::keyClick(posxzkh->filterBox(), Qt::Key_Return);
            });
            QTest::keyClick(entry, Qt::Key_F2);
            QCOMPARE(screen->customerNameBox()->text(), QStringLiteral("王四"));
            break;
        case 1:
            screen->customerCodeBox()->setFocus();
            QTest::keyClick(screen->customerCodeBox(), Qt::Key_A, Qt::ControlModifier);
            whenShown(posxzkh, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
            screen->customerCodeBox()->setText(QStringLiteral("王"));
            QTest::keyClick(screen->customerCodeBox(), Qt::Key_Return);
            QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
            break;
        case 2:
            entry->setFocus();
            // '+' on the goods chooser's view adds its current goods as a line; the chooser then
            // closes, which the QTRY below waits for.
            whenShown(xspx, [] { QTest::keyClick(xspx->view(), '+'); });
            QTest::keyClick(entry, Qt::Key_Return);
            QTRY_COMPARE(screen->document().lines().count(), 1);
            QTRY_VERIFY(!xspx->isVisible());
            break;
        }
        // Whichever dialog ran, the screen must end up active with the keyboard in the entry box.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(screen.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(entry));
        // Counted before typing, since case 2 has already added a line.
        const int lines = screen->document().lines().count();
        // Sent to whatever has focus, so the barcode adds a line only if the focus really came
        // back to the entry box.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6900001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(screen->document().lines().count(), lines + 1);
        QVERIFY(responder.messages().isEmpty());
    }

    void refundTypedReplacesTheAmountDue_data()
    {
        // The three ways the refund box can gain focus: mouse click, Tab and Shift+Tab.
        QTest::addColumn<int>("reason");
        QTest::newRow("click") << int(Qt::MouseFocusReason);
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("back tab") << int(Qt::BacktabFocusReason);
    }
    // The refund box is filled with the amount due as the cashier enters it; the figure typed
    // then is the refund, not digits added to it.
    void refundTypedReplacesTheAmountDue()
    {
        QFETCH(int, reason);
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QLineEdit *refund = screen->refundBox();
        QCOMPARE(refund->text(), QString());
        // The click lands 4 px from the left edge at mid height, inside the text area.
        if (reason == Qt::MouseFocusReason)
            QTest::mouseClick(refund, Qt::LeftButton, {}, QPoint(4, refund->height() / 2));
        else
            refund->setFocus(Qt::FocusReason(reason));
        const QString due = screen->amountDueBox()->text();
        // Due must exceed 3 so the debt after typing 3 is positive; one unit at the walk-in price
        // 12 gives 12.00.
        QVERIFY(due.toDouble() > 3);
        // QTRY waits for the box to be filled with the amount due and the whole of it selected.
        QTRY_COMPARE(refund->selectedText(), due);
        QTest::keyClicks(refund, QStringLiteral("3"));
        QCOMPARE(refund->text(), QStringLiteral("3"));
        // Debt is due − 3 at two decimals, e.g. 12.00 − 3 = 9.00.
        QCOMPARE(screen->debtBox()->text(), QString::number(due.toDouble() - 3, 'f', 2));
        // A second click inside the box places the cursor as usual.
        QTest::mouseClick(refund, Qt::LeftButton, {}, QPoint(4, refund->height() / 2));
        // The selection is made only as focus enters; a click on the box that already has focus
        // leaves no selection.
        QCOMPARE(refund->selectedText(), QString());
    }

    // A refund typed with a stray key is no amount: refused, the refund stored from what was
    // typed before it shown again and selected, so the refund typed next replaces it.
    void refusedRefundIsSelected()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QLineEdit *refund = screen->refundBox();
        refund->setFocus(Qt::TabFocusReason);
        const QString due = screen->amountDueBox()->text();
        QTRY_COMPARE(refund->selectedText(), due);
        // '3x' is not an amount; the Return makes the screen refuse it with one message.
        QTest::keyClicks(refund, QStringLiteral("3x"));
        QTest::keyClick(refund, Qt::Key_Return);
        QCOMPARE(responder.texts().size(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(refund));
        // 3.00 is what was stored from the 3 typed before the x, shown with two decimals.
        QCOMPARE(refund->text(), QStringLiteral("3.00"));
        QTRY_COMPARE(refund->selectedText(), QStringLiteral("3.00"));
        QTest::keyClicks(refund, QStringLiteral("5"));
        QCOMPARE(refund->text(), QStringLiteral("5"));
        // The replacing 5 reaches the header's SF without any Return.
        QCOMPARE(screen->document().header(QStringLiteral("SF")).toDouble(), 5.0);
    }

    // The till never pays out more than the goods taken back: a refund typed beyond the amount
    // due is refused by the approval with the reason, and the return stays open, unapproved.
    void refundBeyondTheReturnIsRefused()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        // Walk-in price 12 for one unit, no member discount.
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("12.00"));
        QLineEdit *refund = screen->refundBox();
        refund->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(refund->selectedText(), QStringLiteral("12.00"));
        QTest::keyClicks(refund, QStringLiteral("300"));
        // The debt shown never goes below zero: 12 − 300 shows 0.00.
        QCOMPARE(screen->debtBox()->text(), QStringLiteral("0.00"));
        // Cleared so only the approval's message is compared.
        responder.clear();
        screen->approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！实付金额不能大于应收金额！")});
        QVERIFY(!screen->document().isApproved());
        QVERIFY(screen->approveButton()->isEnabled());
        // The header row exists with SH 'F': the return was stored but the approval refused it.
        QCOMPARE(db().scalar(QStringLiteral("select SH from XTD_ZB where ID=?"), {First}).toString(), QStringLiteral("F"));
        // No stock row at all was written for goods 0001.
        QVERIFY(!db().exists(QStringLiteral("select 1 from KC_KCDTB where SPBM='0001'")));
    }

    // Printing a return without a customer says so and prints nothing, not even a save.
    void printWithoutCustomer()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        // KHMC emptied while the code stays, so the customer check fails on the name alone.
        screen->document().setHeader(QStringLiteral("KHMC"), QString());
        responder.clear();
        // Printing runs the same customer check a save runs; failing it stores no header row for
        // First.
        screen->printDocument();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入客户编码和姓名!")});
        QVERIFY(!db().exists(QStringLiteral("select 1 from XTD_ZB where ID=?"), {First}));
        // The walk-in's name is what is missing: its box takes the typing.
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->customerNameBox()));
    }

    // At the counter too, a template that names cost and margin gets neither for a cashier
    // without the cost right.
    void printKeepsWithheldFieldsOut()
    {
        // Employee 007, whose QXQT lists only QX-16.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                    "values ('007', '收银员', '007', '1', '', '', '', '', 'QX-16,')"));
        m_home->loginAs(QStringLiteral("007"));
        // Two template texts: one printed per line with SPBM, SL, JJ and ML joined by /, one with
        // ZML and the sum of ML.
        QVERIFY(TemplateFile::write(QStringLiteral("前台退货小票打印格式.frf"), QStringLiteral("[SPBM]/[SL]/[JJ]/[ML]"),
                                    QStringLiteral("毛利[ZML]/[SUM(ML)]")));
        QStringList texts;
        // The handler keeps the first page's texts instead of sending them anywhere; returning
        // true lets the print report success.
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            texts = r.pages.first().texts();
            return true;
        });
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        // The document itself holds JJ 8.5 and a nonzero ML; only the printed page leaves them
        // out.
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("JJ")).toDouble(), 8.5);
        QVERIFY(screen->document().lines().value(0, QStringLiteral("ML")).toDouble() != 0);
        screen->printDocument();
        // Reset at once so the handler does not outlive this test.
        ReportOutput::setHandler({});
        QCOMPARE(responder.lastText(), QStringLiteral("打印成功"));
        // '0001/1//' prints JJ and ML empty; the second text prints nothing for ZML and 0 for the
        // ML sum.
        QCOMPARE(texts, (QStringList{"0001/1//", "毛利/0"}));
    }

    void chooserTakesTypingAsFilter_data()
    {
        // The same member, 0002, found by its DH, by its KH and by its MC.
        QTest::addColumn<QString>("typed");
        QTest::newRow("phone") << "13900000002";
        QTest::newRow("card") << "6200000002";
        QTest::newRow("name") << "钱二";
    }
    // F2 and the member's phone, card or name typed as the cashier types it: Enter picks that
    // member, never the first of the whole list, and the approved return is the member's.
    void chooserTakesTypingAsFilter()
    {
        QFETCH(QString, typed);
        // Two members with zero LJXF and ZHQK, so a pick of the wrong one shows in the codes and
        // LJXF values checked below.
        for (const auto &[code, name, card, phone] :
             {std::tuple{"0001", "赵一", "6200000001", "13900000001"}, std::tuple{"0002", "钱二", "6200000002", "13900000002"}})
            db().execute(QStringLiteral("insert into BM_KH (BM, MC, KH, DH, JP, JG, ZK, LJXF, ZJF, DXJF, SYJF, ZHYE, ZHQK) "
                                        "values (?, ?, ?, ?, '', '原价', 1, 0, 0, 0, 0, 0, 0)"),
                         {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(card), QString::fromUtf8(phone)});
        ScriptedResponder responder;
        auto screen = shownScreen();
        QTest::keyClick(screen.get(), Qt::Key_F1);
        QWidget *typedInto = nullptr;
        whenShown(posxzkh, [&] {
            typedInto = QApplication::focusWidget();
            // Each character goes as a key event carrying the text with Key_unknown, which also
            // works for characters such as 钱 that have no key code.
            for (const QChar c : typed)
                QTest::sendKeyEvent(QTest::KeyAction::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F2);
        // The typing must have landed in the chooser's filter box, the widget focused when it
        // opened.
        QCOMPARE(typedInto, static_cast<QWidget *>(posxzkh->filterBox()));
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("0002"));
        QCOMPARE(screen->customerNameBox()->text(), QStringLiteral("钱二"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->quickEntryBox()));
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        screen->approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        // The stored return names member 0002.
        QCOMPARE(db().scalar(QStringLiteral("select KHBM from XTD_ZB where ID=?"), {First}).toString(), QStringLiteral("0002"));
        QCOMPARE(db().scalar(QStringLiteral("select LJXF from BM_KH where BM='0001'")).toDouble(), 0.0);
        // Approving moved 0002's LJXF below zero while 0001's stayed at 0.
        QVERIFY(db().scalar(QStringLiteral("select LJXF from BM_KH where BM='0002'")).toDouble() < 0);
    }

    // A stored return typed into the number box of a fresh screen takes goods without a points
    // rule: the money per point is read when the screen opens and when a number loads.
    void storedReturnTakesGoods()
    {
        ScriptedResponder responder;
        {
            // A first screen saves First with one line, then goes out of scope before the second
            // one opens.
            auto screen = shownScreen();
            QTest::keyClick(screen.get(), Qt::Key_F1);
            type(screen->quickEntryBox(), QStringLiteral("6900001"));
            screen->saveDocument();
        }
        // XJF changes after that save; the second screen must read 4 when it opens or loads the
        // number.
        db().execute(QStringLiteral("update BM_GSXX set XJF=4"));
        responder.clear();
        auto screen = shownScreen();
        screen->numberBox()->setFocus();
        // Typing the stored number into the number box loads its one line.
        type(screen->numberBox(), First);
        QCOMPARE(screen->document().lines().count(), 1);
        // Adding a line to the loaded return must work without any message.
        type(screen->quickEntryBox(), QStringLiteral("SP0001"));
        QCOMPARE(screen->document().lines().count(), 2);
        QVERIFY(responder.messages().isEmpty());
        // Walk-in, retail 12: the stored line's 12 points at 1 per point, the new one's 3 at 4.
        QCOMPARE(screen->document().lines().sum(QStringLiteral("MXJF")), 15.0);
    }
};

// A full QApplication, since the tests show windows and send them keys.
QTEST_MAIN(TestTposxtd)
#include "tst_tposxtd.moc"
