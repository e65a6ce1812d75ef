/*
 * Tests how the counter sale screen suspends and recalls bills, and the day query windows it
 * opens: the day's sales, the day's lines and the recall window. Each test gets a fresh TestHome
 * from init, with the clock fixed on Today, user 853 logged in, two goods with stock and member
 * 0103. The chooser dialogs hang off m_owner, which cleanup drops before the home. Helpers type
 * into the screen the way a cashier would, read the IDs of the rows a query window shows, and
 * write finished sales straight into XSD_ZB and XSD_MX. Tests read every message back from a
 * ScriptedResponder.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "pos/tbbposxsd.h"
#include "pos/tposxsd.h"
#include "rules/reports/reportmodel.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/payment/txsdjz.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

// The day init sets the clock to. addSale's day strings for today and the day before are written
// to match it, and openAcrossMidnight moves the clock one day past it.
const QDate Today(2026, 3, 14);

// Return follows the text so the box acts on all of it at once, as a scan ending in Enter does.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// Walks only the rows the grid shows, in shown order, so rows a filter hides are left out. The ID
// column is looked up by name, not by position.
QStringList shownIds(const PosDayQuery *form)
{
    QStringList out;
    const ReportTable &table = form->rows().table();
    const int c = table.columnOf(QStringLiteral("ID"));
    for (int r : form->rows().shownRows())
        out << table.text(r, c);
    return out;
}

// The footer under the grid column bound to field. The sums sit in these footers, while column 0's
// footer holds the row count.
QString footer(const PosDayQuery *form, const QString &field)
{
    return form->grid()->footerText(form->grid()->columnIndex(field));
}

// Double-clicks the middle of the row's cell in the first visible column.
void doubleClickRow(PosDayQuery *form, int row)
{
    QTableView *v = form->grid()->view();
    int column = 0;
    // QTableView returns an empty visualRect for a hidden column, and a click at the centre of
    // that rect would miss the row, so hidden columns are skipped.
    while (column < v->model()->columnCount() && v->isColumnHidden(column))
        ++column;
    const QRect r = v->visualRect(v->model()->index(row, column));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

// A sale written as a till leaves it: header and lines.
void addSale(const Database &db, const QString &id, const QString &day, const QVariant &approved, double debt,
             const QList<std::pair<double, double>> &quantityAndAmount)
{
    // ZJE is the sum of the line amounts: {2, 8} and {1, 12.34} give 20.34.
    double total = 0;
    for (const auto &[sl, je] : quantityAndAmount)
        total += je;
    // Every sale goes to customer 999. approved is written to SH as passed, and dayQueries passes
    // an empty QVariant for a bill that has no flag.
    db.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, QK, SH) values (?, ?, '999', '零售客户', ?, ?, ?)"),
               {id, day, total, debt, approved});
    // Line codes run 0001, 0002, and so on, within each sale. DJ is amount over quantity, and with
    // JJ fixed at 1, ML is amount minus quantity: {2, 8} gives DJ 4 and ML 6.
    int n = 0;
    for (const auto &[sl, je] : quantityAndAmount)
        db.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, SCPH, SL, DJ, JE, JJ, ML) values (?, ?, '商品', 'A1', ?, ?, ?, 1, ?)"),
                   {id, QStringLiteral("000%1").arg(++n), sl, je / sl, je, je - sl});
}

} // namespace

// Each private slot runs on the state init builds and cleanup tears down, so no test sees
// another's bills.
class TestTbbposxsd : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init for each test and dropped in cleanup. dm() and db() reach its data module
    // and database.
    std::unique_ptr<TestHome> m_home;
    // Parent of the chooser and payment dialogs the tests create. It is reset before m_home, so
    // those dialogs go before the data module they were built with.
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // Takes the data module as a parameter so a test can run a second till on its own TDM_CS.
    std::unique_ptr<TPOSxsd> shownScreen(TDM_CS &till)
    {
        auto screen = std::make_unique<TPOSxsd>(till);
        // The returned unique_ptr owns the screen. If closing deleted it, the pointer would be
        // left holding a deleted object.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        WindowTesting::activate(screen.get(), "the sale screen is not active");
        // Started after activation, so every test begins on a blank bill with a new number.
        screen->newDocument();
        return screen;
    }

    // A bill of the customer `code` with one line of each goods, on screen and unsaved.
    void typeBill(TPOSxsd *screen, const QString &code)
    {
        // The code box is selected first so the typed code replaces the walk-in code 999 instead
        // of being appended to it.
        screen->customerCodeBox()->setFocus();
        screen->customerCodeBox()->selectAll();
        type(screen->customerCodeBox(), code);
        // For 0103 the test waits until the lookup fills in the name, so the scans below are
        // priced for that member.
        screen->quickEntryBox()->setFocus();
        if (code == QLatin1String("0103"))
            QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
        // One line of each seeded goods, by barcode.
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
    }

    QString suspendTyped(TPOSxsd *screen, const QString &code)
    {
        typeBill(screen, code);
        // Read before suspending, since a successful suspend puts the next bill's number on
        // screen.
        const QString number = screen->numberBox()->text();
        screen->suspendButton()->click();
        return number;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Set before the login, so bill numbers and day queries depend on Today and not on the day
        // the run happens.
        Clock::set(QDateTime(Today, QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two goods, each with 50 in stock in batch A1. The fourth value is SJ1, the price for
        // customers on level 售价一: 10.0 and 3.0.
        for (auto [code, barcode, price, level1] : {std::tuple{"0001", "6900001", 12.34, 10.0}, std::tuple{"0002", "6900002", 4.0, 3.0}}) {
            db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                                        "values (?, ?, ?, ?, '个', ?, ?, 1, 1, '')"),
                         {QString::fromLatin1(code), QStringLiteral("商品"), QString::fromLatin1(barcode),
                          QStringLiteral("SP"), price, level1});
            db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                        "values (?, 'A1', '2027-01-01 00:00:00', 50, 300, 6)"),
                         {QString::fromLatin1(code)});
        }
        // Member 0103 on level 售价一 with ZK 1, so the member's lines price at SJ1 with no discount:
        // 10 + 3 = 13.00.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) "
                                    "values ('0103', '王三', 'WS', '售价一', 1, 20, 0)"));
        // The cashier the second till logs in as in suspendOnOneTillRecallOnAnother.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '收银员', '')"));
        m_owner = std::make_unique<QWidget>();
        // The choosers the screen opens, created for each test under m_owner.
        TXZSP_XS::create(dm(), m_owner.get());
        Txspxxs::create(dm(), m_owner.get());
        Tposxzkh::create(dm(), m_owner.get());
    }
    void cleanup()
    {
        // Dialogs go first, then the home they were built on.
        m_owner.reset();
        m_home.reset();
    }

    // A member's bill put aside on one till is finished on another: listed in the recall
    // window, loaded with its lines, customer and the customer's price level, paid and approved.
    void suspendOnOneTillRecallOnAnother()
    {
        ScriptedResponder responder;
        QString number;
        {
            // The first screen lives only inside this block, so it is gone before the other till
            // opens the bill.
            auto first = shownScreen(dm());
            typeBill(first.get(), QStringLiteral("0103"));
            number = first->numberBox()->text();
            // The key clicks the button as the mouse would, a moment later.
            QTest::keyClick(first->quickEntryBox(), Qt::Key_G, Qt::AltModifier);
            // QTRY waits for the delayed click. The only message is the suspend confirmation.
            QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("挂单成功！")});
            // The next customer: the next number, walk-in, at list prices.
            QVERIFY(first->document().isNewNumber());
            QVERIFY(first->numberBox()->text() > number);
            QCOMPARE(first->customerCodeBox()->text(), QStringLiteral("999"));
            QCOMPARE(first->document().lines().count(), 0);
            QCOMPARE(first->priceLevelBox()->currentIndex(), 0);
            QVERIFY(first->quickEntryBox()->hasFocus());
        }
        // A suspended bill is stored with SH F and both of its lines.
        QCOMPARE(db().scalar(QStringLiteral("select coalesce(SH, '') from XSD_ZB where ID=?"), {number}).toString(),
                 QStringLiteral("F"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {number}).toInt(), 2);

        // The other till has its own data module on the main database and is logged in as cashier
        // 101.
        TDM_CS other;
        QVERIFY(other.openMainDatabase());
        other.CurrentUserCode = QStringLiteral("101");
        other.CurrentUserName = QStringLiteral("收银员");
        // The payment dialog is created on the other till's data module before its screen opens.
        TXSDJZ::create(other, m_owner.get());
        auto second = shownScreen(other);
        // Kept so the end of the test can check that loading and paying a recalled bill leaves
        // this till's own next number in place.
        const QString own = second->numberBox()->text();
        responder.clear();
        // Alt+T opens the recall window. QTRY allows it to appear after the key has been handled.
        QTest::keyClick(second->quickEntryBox(), Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(second->daySalesWindow());
        QPointer<PosDayQuery> recall = second->daySalesWindow();
        QVERIFY(recall->isVisible());
        QCOMPARE(recall->windowTitle(), QStringLiteral("提单窗口"));
        // The recall window is the day's sales query with its criteria hidden and the state
        // criterion set to 未审核, so only the suspended bill is listed.
        QVERIFY(recall->criteriaPanel()->isHidden());
        QCOMPARE(recall->criterionBox(0)->currentText(), QStringLiteral("未审核"));
        QCOMPARE(shownIds(recall), QStringList{number});
        QCOMPARE(recall->grid()->footerText(0), QStringLiteral("合计:(1条)"));

        // Double-clicking the one row loads the bill and closes the window. QTRY waits until the
        // QPointer reports the window deleted.
        doubleClickRow(recall, 0);
        QTRY_VERIFY(!recall);
        QCOMPARE(second->numberBox()->text(), number);
        QCOMPARE(second->document().lines().count(), 2);
        QCOMPARE(second->customerCodeBox()->text(), QStringLiteral("0103"));
        QCOMPARE(second->customerNameBox()->text(), QStringLiteral("王三"));
        // Index 1 and 13.00 show that the customer's price level came back with the bill: SJ1 10 +
        // 3 at ZK 1.
        QCOMPARE(second->priceLevelBox()->currentIndex(), 1);
        QCOMPARE(second->amountDueBox()->text(), QStringLiteral("13.00"));

        // Paying 20 cash against 13.00 approves the bill, so SH becomes T.
        second->checkoutButton()->click();
        QVERIFY(XSDJZ->isVisible());
        XSDJZ->amountBox(SalePayment::Cash)->setText(QStringLiteral("20"));
        XSDJZ->okButton()->click();
        QCOMPARE(db().scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("T"));
        // The other cashier's numbering goes on from its own.
        QCOMPARE(second->numberBox()->text(), own);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
    }

    void suspendRefused_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QString>("message");
        // Each row gives the customer left on the bill (empty clears both code and name), whether
        // a line is typed, and the one message expected.
        QTest::newRow("no lines") << "999" << false << "请先选择商品！";
        QTest::newRow("no customer") << "" << true << "请输入客户编码和姓名!";
    }
    // A bill without a customer or without lines is neither saved nor replaced.
    void suspendRefused()
    {
        QFETCH(QString, customer);
        QFETCH(bool, withLines);
        QFETCH(QString, message);
        ScriptedResponder responder;
        auto screen = shownScreen(dm());
        if (withLines)
            type(screen->quickEntryBox(), QStringLiteral("6900001"));
        // A new bill already carries the walk-in customer, so the headers are cleared directly.
        if (customer.isEmpty()) {
            screen->document().setHeader(QStringLiteral("KHBM"), QString());
            screen->document().setHeader(QStringLiteral("KHMC"), QString());
        }
        const QString number = screen->numberBox()->text();
        screen->suspendButton()->click();
        QCOMPARE(responder.texts(), QStringList{message});
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Information);
        // A refused suspend keeps the number and the lines, and writes no header row at all.
        QCOMPARE(screen->numberBox()->text(), number);
        QCOMPARE(screen->document().lines().count(), withLines ? 1 : 0);
        QVERIFY(!db().exists(QStringLiteral("select 1 from XSD_ZB")));
    }

    // The plain day's query opened before midnight and left open: after midnight "提单" lists the
    // bill suspended today and not yesterday's.
    void openAcrossMidnight()
    {
        ScriptedResponder responder;
        // Ten minutes before midnight on Today.
        Clock::set(QDateTime(Today, QTime(23, 50)));
        auto screen = shownScreen(dm());
        const QString yesterdays = suspendTyped(screen.get(), QStringLiteral("999"));
        // Opened while it is still Today, the window lists the bill just suspended.
        screen->daySalesButton()->click();
        QPointer<PosDayQuery> query = screen->daySalesWindow();
        QCOMPARE(shownIds(query), QStringList{yesterdays});

        // Twenty minutes later, on the next day. The query window stays open across the change.
        Clock::set(QDateTime(Today.addDays(1), QTime(0, 10)));
        screen->newDocument();
        const QString todays = suspendTyped(screen.get(), QStringLiteral("999"));
        // The recall reuses the same window and runs it again for the new day, so the earlier bill
        // drops out.
        screen->recallButton()->click();
        QCOMPARE(screen->daySalesWindow(), query.data());
        QCOMPARE(shownIds(query), QStringList{todays});
        // Typing a number still loads yesterday's bill.
        query->close();
        // Setting the number box text loads the bill it names whatever its day: both lines come
        // back.
        screen->numberBox()->setText(yesterdays);
        QCOMPARE(screen->document().lines().count(), 2);
    }

    // Two cash sales and one suspended bill today, one sale yesterday: the day's sales list
    // today's three, the lines only those of the approved two, with their sums.
    void dayQueries()
    {
        // D1 is 8.00 + 12.34. D2 is 1.25 with 3 owed. D3 has no approval flag. D0 is a day earlier
        // and belongs in neither window.
        addSale(db(), QStringLiteral("D1"), QStringLiteral("2026-03-14 00:00:00"), QStringLiteral("T"), 0,
                {{2, 8}, {1, 12.34}});
        addSale(db(), QStringLiteral("D2"), QStringLiteral("2026-03-14 00:00:00"), QStringLiteral("T"), 3, {{0.5, 1.25}});
        addSale(db(), QStringLiteral("D3"), QStringLiteral("2026-03-14 00:00:00"), QVariant(), 0, {{7, 70}});
        addSale(db(), QStringLiteral("D0"), QStringLiteral("2026-03-13 00:00:00"), QStringLiteral("T"), 0, {{9, 90}});
        ScriptedResponder responder;
        auto screen = shownScreen(dm());

        // The day's sales window opens with a fixed size and stays on top of the screen.
        screen->daySalesButton()->click();
        PosDayQuery *sales = screen->daySalesWindow();
        QCOMPARE(sales->windowTitle(), QStringLiteral("销售出库单查询"));
        QCOMPARE(sales->size(), QSize(776, 482));
        QVERIFY(sales->windowFlags() & Qt::WindowStaysOnTopHint);
        // Today's three bills in ID order; D0 is left out by its day.
        QCOMPARE(shownIds(sales), (QStringList{"D1", "D2", "D3"}));
        const ReportTable &t = sales->rows().table();
        // The states are read over every table row, not only the shown ones. An empty SH reads as
        // 未审核.
        QStringList states;
        for (int r = 0; r < t.rowCount(); ++r)
            states << t.text(r, t.columnOf(QStringLiteral("SH")));
        QCOMPARE(states, (QStringList{"已审核", "已审核", "未审核"}));
        // ZML is a column but hidden; SJ is not a column at all.
        QVERIFY(!sales->grid()->isColumnVisible(sales->grid()->columnIndex(QStringLiteral("ZML"))));
        QCOMPARE(sales->grid()->columnIndex(QStringLiteral("SJ")), -1);
        QVERIFY(sales->startDateBox()->isHidden());
        QCOMPARE(sales->criterionBox(1)->currentText(), QStringLiteral("全部"));
        // Choosing 欠款单据 and running 汇总 keeps only D2, the one bill with a debt.
        sales->criterionBox(1)->setCurrentText(QStringLiteral("欠款单据"));
        sales->action(QStringLiteral("汇总[&H]"))->trigger();
        QCOMPARE(shownIds(sales), QStringList{"D2"});

        screen->dayLinesButton()->click();
        PosDayQuery *lines = screen->dayLinesWindow();
        QCOMPARE(lines->windowTitle(), QStringLiteral("销售出库明细"));
        // Only lines of approved bills are listed: D1's two and D2's one. D3's line is left out
        // even though its header is listed in the sales window.
        QCOMPARE(shownIds(lines), (QStringList{"D1", "D1", "D2"}));
        QCOMPARE(lines->grid()->footerText(0), QStringLiteral("合计:(3条)"));
        // Quantities 2 + 1 + 0.5 = 3.5, and amounts 8 + 12.34 + 1.25 = 21.59.
        QCOMPARE(footer(lines, QStringLiteral("SL")), QStringLiteral("3.5"));
        QCOMPARE(footer(lines, QStringLiteral("JE")), QStringLiteral("21.59"));
        // JJ and ML are present but hidden. The lowercase khbm is no column.
        for (const char *field : {"JJ", "ML"})
            QVERIFY(!lines->grid()->isColumnVisible(lines->grid()->columnIndex(QString::fromLatin1(field))));
        QCOMPARE(lines->grid()->columnIndex(QStringLiteral("khbm")), -1);
        // The sums follow the filter, the count stays the run's.
        lines->fieldChoiceBox()->setCurrentText(QStringLiteral("单号"));
        // Filtering the 单号 field for D2 leaves one shown row: the JE footer drops to 1.25, while
        // column 0 still counts all 3 rows of the run.
        QTest::keyClicks(lines->filterBox(), QStringLiteral("D2"));
        QCOMPARE(footer(lines, QStringLiteral("JE")), QStringLiteral("1.25"));
        QCOMPARE(lines->grid()->footerText(0), QStringLiteral("合计:(3条)"));

        // Nothing is exported, designed or printed here.
        for (PosDayQuery *w : {sales, lines}) {
            // Each of the three actions must be both hidden and disabled in both windows, so
            // neither a menu nor a shortcut reaches it.
            for (const char *text : {"导出[&O]", "设计[&J]", "打印[&P]"}) {
                QVERIFY(!w->action(QString::fromUtf8(text))->isVisible());
                QVERIFY(!w->action(QString::fromUtf8(text))->isEnabled());
            }
        }
        // The recall lists the bill without a flag as unapproved.
        screen->recallButton()->click();
        // The recall reuses the sales window and now lists only D3.
        QCOMPARE(screen->daySalesWindow(), sales);
        QCOMPARE(shownIds(sales), QStringList{"D3"});
        // Both go with the sale screen.
        QPointer<PosDayQuery> a = sales, b = lines;
        // QPointer becomes null once a window is deleted, which is how the test sees that closing
        // the screen took both windows with it.
        screen->close();
        QTRY_VERIFY(!a && !b);
        // No step of this test shows a message.
        QVERIFY(responder.texts().isEmpty());
    }

    void doubleClick_data()
    {
        QTest::addColumn<bool>("linesWindow");
        QTest::addColumn<bool>("staysOpen");
        // Each row gives which window is double-clicked and whether that window should stay open
        // after loading the bill.
        QTest::newRow("day's sales close") << false << false;
        QTest::newRow("day's lines stay") << true << true;
    }
    void doubleClick()
    {
        QFETCH(bool, linesWindow);
        QFETCH(bool, staysOpen);
        // One approved sale with a single line.
        addSale(db(), QStringLiteral("D1"), QStringLiteral("2026-03-14 00:00:00"), QStringLiteral("T"), 0, {{2, 8}});
        ScriptedResponder responder;
        auto screen = shownScreen(dm());
        (linesWindow ? screen->dayLinesButton() : screen->daySalesButton())->click();
        // w is a QPointer so a closed and deleted window reads as null.
        QPointer<PosDayQuery> w = linesWindow ? screen->dayLinesWindow() : screen->daySalesWindow();
        doubleClickRow(w, 0);
        // Either window loads the approved bill D1 onto the screen.
        QCOMPARE(screen->numberBox()->text(), QStringLiteral("D1"));
        QVERIFY(screen->document().isApproved());
        QCOMPARE(screen->document().lines().count(), 1);
        if (staysOpen) {
            // Deferred deletions are flushed first, so a pending deleteLater would already have
            // made w null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(w && w->isVisible());
            // Still in front, for the next line to look at.
            QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
            // A short wait lets activation settle before the test checks that the lines window,
            // not the sale screen, is active.
            QTest::qWait(20);
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w.data()));
        } else {
            // The sales window closes after the load.
            QTRY_VERIFY(!w);
            // The sale screen takes the keyboard back (the approved bill has no goods entry).
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(screen.get()));
            // Any widget of the screen may hold the focus.
            QVERIFY(screen->isAncestorOf(QApplication::focusWidget()));
        }
    }

    // A double-click over an empty list changes nothing.
    void doubleClickOnEmptyList()
    {
        ScriptedResponder responder;
        auto screen = shownScreen(dm());
        const QString number = screen->numberBox()->text();
        screen->recallButton()->click();
        QPointer<PosDayQuery> w = screen->daySalesWindow();
        // No bill is suspended, so the recall lists nothing.
        QCOMPARE(w->rows().rowCount(), 0);
        // A point near the viewport's corner, where no row is drawn.
        QTest::mouseDClick(w->grid()->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // Flushed so that a close would show as a null w.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w && w->isVisible());
        QCOMPARE(screen->numberBox()->text(), number);
    }

    void unsavedLinesAskFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes loads") << true;
        QTest::newRow("no keeps the bill") << false;
    }
    // Recalling over typed, unsaved lines asks the close question; No keeps them and the window.
    void unsavedLinesAskFirst()
    {
        QFETCH(bool, yes);
        ScriptedResponder responder;
        auto screen = shownScreen(dm());
        // First a suspended bill, then one line typed on the next bill and left unsaved.
        const QString suspended = suspendTyped(screen.get(), QStringLiteral("999"));
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        const QString typed = screen->numberBox()->text();
        responder.clear();
        // The queued answer goes to the close question that the load asks.
        responder.enqueue(yes ? Messages::Answer::Yes : Messages::Answer::No);
        screen->recallButton()->click();
        QPointer<PosDayQuery> w = screen->daySalesWindow();
        QCOMPARE(shownIds(w), QStringList{suspended});
        doubleClickRow(w, 0);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否关闭当前窗口？")});
        // Yes loads the suspended bill with its two lines. No keeps the typed bill with its one
        // line.
        QCOMPARE(screen->numberBox()->text(), yes ? suspended : typed);
        QCOMPARE(screen->document().lines().count(), yes ? 2 : 1);
        if (yes) {
            QTRY_VERIFY(!w);
        } else {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(w && w->isVisible());
        }
    }

    // The payment dialog opened for one bill does not pay the bill a recall put on screen.
    void paymentOpenedBeforeRecallRefusesOk()
    {
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen(dm());
        const QString suspended = suspendTyped(screen.get(), QStringLiteral("999"));
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        const QString checkedOut = screen->numberBox()->text();
        // Checkout stores this bill and opens payment for it. The recall then lists it beside the
        // suspended bill.
        screen->checkoutButton()->click();
        QVERIFY(XSDJZ->isVisible());
        screen->recallButton()->click();
        PosDayQuery *w = screen->daySalesWindow();
        QCOMPARE(shownIds(w), (QStringList{suspended, checkedOut}));
        // The suspended bill is loaded while the payment dialog still waits on the other one.
        doubleClickRow(w, 0);
        QCOMPARE(screen->numberBox()->text(), suspended);
        responder.clear();
        XSDJZ->amountBox(SalePayment::Cash)->setText(QStringLiteral("100"));
        // OK is refused with CallerChangedText, and no bill is approved.
        XSDJZ->okButton()->click();
        QCOMPARE(responder.texts(), QStringList{SalePayment::CallerChangedText});
        QVERIFY(!db().exists(QStringLiteral("select 1 from XSD_ZB where SH='T'")));
    }

    // A failed run says why and lists nothing rather than the last run's rows.
    void failedRecallRunShowsItsReason()
    {
        ScriptedResponder responder;
        auto screen = shownScreen(dm());
        suspendTyped(screen.get(), QStringLiteral("999"));
        screen->recallButton()->click();
        PosDayQuery *w = screen->daySalesWindow();
        // The first run lists the suspended bill.
        QCOMPARE(w->rows().rowCount(), 1);
        // Renaming the header table makes the next run's query fail.
        db().execute(QStringLiteral("alter table XSD_ZB rename to XSD_ZB_OLD"));
        responder.clear();
        screen->recallButton()->click();
        // A single warning whose text names the table. The grid is emptied, and the footer counts
        // 0.
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        QVERIFY2(responder.lastText().contains(QStringLiteral("XSD_ZB"), Qt::CaseInsensitive), qPrintable(responder.lastText()));
        QCOMPARE(w->rows().rowCount(), 0);
        QCOMPARE(w->grid()->footerText(0), QStringLiteral("合计:(0条)"));
    }
};

QTEST_MAIN(TestTbbposxsd)
#include "tst_tbbposxsd.moc"
