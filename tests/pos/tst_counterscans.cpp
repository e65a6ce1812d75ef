/*
 * Drives the sale and return screens with key presses and scanner bursts to check that a scanned
 * barcode lands in the bill wherever the keyboard is, and that a person's typing still goes to the
 * focused box. Each test starts in init() from a fresh TestHome with a fixed clock, user 853,
 * goods 0001 to 0003 with stock, and customer 0103, and creates the chooser and payment dialogs
 * under a private owner widget. A scan taken while a dialog or message box is up waits in
 * ScannerInput's pending list until that window closes; settles() waits for the list to empty and
 * the line count to match. Results are checked on screen and in the stored tables after paying or
 * saving. cleanup() requires the pending list to be empty before the owner and home are dropped.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "core/ui/messagebox.h"
#include "core/ui/scannerinput.h"
#include "pos/tbbposxsd.h"
#include "pos/tposxsd.h"
#include "tests/pos/salescreen.h"
#include "pos/tposxtd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/stampedkeys.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using WindowTesting::activate;

namespace {

// The barcode is "690" + code, so goods 0003 scans as 6900003; LSJ holds `price` and SJ1 `price -
// 1`, e.g. 7 and 6 for 0003.
void addGoods(const Database &db, const QString &code, double price)
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, JJ, LSJ, SJ1, TDZ, TJF, JFGZ) "
                              "values (?, ?, ?, ?, '个', 1, ?, ?, 1, 1, '')"),
               {code, QStringLiteral("商品") + code, QStringLiteral("690") + code, QStringLiteral("SP") + code, price,
                price - 1});
}

// One stock batch per call, quantity and value both `quantity`; two batches under one code are
// what make its scan open the quick chooser.
void addStock(const Database &db, const QString &code, const QString &batch, double quantity)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                              "values (?, ?, '2027-01-01 00:00:00', ?, ?, 1)"),
               {code, batch, quantity, quantity});
}

// Real message boxes: each runs the next step once it is up and has the keyboard; a box without
// a step of its own is closed by a person's Enter.
class BoxSteps : public QtMessageResponder
{
public:
    explicit BoxSteps(StampedKeys &keys)
        : m_keys(keys)
    {
        // Replaces the responder for the object's lifetime; the destructor puts back the one
        // captured in m_previous.
        Messages::setResponder(this);
    }
    ~BoxSteps() override { Messages::setResponder(m_previous); }
    // Records the text, then polls every 10 ms until the real QMessageBox is the active modal
    // window before running the step; the timer lives on this frame, so it can only fire while the
    // base show() is still running.
    Messages::Answer show(const Messages::Message &message) override
    {
        texts << message.text;
        // Steps are used in order, one per box; once the list is empty a box is closed with Enter.
        std::function<void()> step = steps.isEmpty() ? std::function<void()>([this] { m_keys.press(Qt::Key_Return); })
                                                      : steps.takeFirst();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&poll, step] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Waiting for isActiveWindow, not just a modal widget, lets keys sent by the step
            // reach the box.
            if (!box || !box->isActiveWindow())
                return;
            poll.stop();
            step();
        });
        poll.start();
        return QtMessageResponder::show(message);
    }
    QStringList texts;
    QList<std::function<void()>> steps;

private:
    StampedKeys &m_keys;
    // Member initializers run before the constructor body, so this is the responder in place
    // before this object installs itself.
    Messages::Responder *m_previous = Messages::responder();
};

// Runs `step` once `dialog` is up and active, for a dialog shown modally after this call.
void whenUp(QWidget *dialog, std::function<void()> step)
{
    WindowTesting::whenShown(dialog, std::move(step));
}

QWidget *openMessageBox()
{
    // Null unless the active modal widget is a QMessageBox; steps use it to tell whether the box
    // was still up after a scan.
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

} // namespace

class TestCounterScans : public QObject
{
    Q_OBJECT
private:
    // Recreated in init() and reset in cleanup() after m_owner, so the dialogs go before the data
    // module they were built with.
    std::unique_ptr<TestHome> m_home;
    // Passed as owner to each dialog's create() in init() and destroyed in cleanup() before the
    // home.
    std::unique_ptr<QWidget> m_owner;
    StampedKeys m_keys;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    std::unique_ptr<TPOSxsd> saleScreen()
    {
        return openSaleScreen(dm());
    }

    // Unlike the sale screen it opens no document; return tests press F1 before scanning.
    std::unique_ptr<Tposxtd> returnScreen()
    {
        auto screen = std::make_unique<Tposxtd>(dm());
        // With WA_DeleteOnClose off the unique_ptr stays the only owner even if the screen closes
        // itself.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        activate(screen.get(), "the return screen is not active");
        return screen;
    }

    // The goods codes of the lines shown, in order.
    static QStringList shownCodes(const GoodsDocumentForm &screen)
    {
        // Reads the record's lines in row order, which the tests compare with the order of scans.
        QStringList codes;
        for (int row = 0; row < screen.record().lines().count(); ++row)
            codes << screen.record().lines().value(row, QStringLiteral("SPBM")).toString();
        return codes;
    }

    QStringList storedCodes(const QString &table, const QString &number)
    {
        QStringList codes;
        // Ordered by SPBM, so callers compare against a sorted list.
        for (const QSqlRecord &r : db().rows(QStringLiteral("select SPBM from %1 where ID=? order by SPBM").arg(table), {number}))
            codes << r.value(0).toString();
        return codes;
    }

    // F5 and F5 in the payment dialog: the bill paid exactly and stored.
    void payExactly(TPOSxsd &screen)
    {
        // F5 opens payment; the second F5, sent once the dialog is active, settles with the amount
        // the dialog proposes.
        m_keys.press(Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([] { return XSDJZ->isVisible(); }, 2000));
        activate(XSDJZ);
        m_keys.press(Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return !XSDJZ->isVisible(); }, 2000));
        Q_UNUSED(screen)
    }

    // Waits until the scanned codes are handed over and the line count is `lines`.
    static bool settles(const GoodsDocumentForm &screen, int lines)
    {
        // Both conditions matter: an empty pending list can come before the line is added, and the
        // right count can come while a later code still waits.
        return QTest::qWaitFor([&] { return ScannerInput::pendingCodes().isEmpty() && screen.record().lines().count() == lines; },
                               3000);
    }

private slots:
    // Installed once for the whole run, before any screen is opened.
    void initTestCase() { ScannerInput::install(); }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        // A fixed clock keeps the dates the screens put on documents the same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // 0001 in two batches (the quick chooser), 0002 and 0003 in one each.
        addGoods(db(), QStringLiteral("0001"), 12);
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A1"), 50);
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A2"), 50);
        addGoods(db(), QStringLiteral("0002"), 4);
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B1"), 50);
        addGoods(db(), QStringLiteral("0003"), 7);
        addStock(db(), QStringLiteral("0003"), QStringLiteral("C1"), 50);
        // Customer 0103 carries price level 售价一; customerChosenMidBill expects choosing it to set
        // price level index 1.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) "
                                    "values ('0103', '王三', 'WS', '售价一', 1, 0, 0)"));
        m_owner = std::make_unique<QWidget>();
        // Each test gets fresh dialog instances bound to its own data module.
        TXZSP_XS::create(dm(), m_owner.get());
        Txspxxs::create(dm(), m_owner.get());
        TXZSP::create(dm(), m_owner.get());
        Txspx::create(dm(), m_owner.get());
        Tposxzkh::create(dm(), m_owner.get());
        TXSDJZ::create(dm(), m_owner.get());
    }
    void cleanup()
    {
        // A code still waiting here fails the test that left it, before the dialogs and database
        // are torn down.
        QTRY_VERIFY(ScannerInput::pendingCodes().isEmpty());
        m_owner.reset();
        m_home.reset();
    }

    void saleScanWhereverTheKeyboardIs_data()
    {
        // Each state moves the keyboard away from the entry box before the second scan, except
        // "entry", which leaves it there.
        QTest::addColumn<QString>("state");
        QTest::newRow("entry box") << "entry";
        QTest::newRow("End: the line grid") << "grid";
        QTest::newRow("F2, Esc: the name box") << "chooser closed";
        QTest::newRow("F2, 999, Enter: the name box") << "walk-in picked";
        QTest::newRow("customer code box") << "code";
    }
    // A scan goes into the bill whatever has the keyboard; no line, customer or box takes it.
    void saleScanWhereverTheKeyboardIs()
    {
        QFETCH(QString, state);
        ScriptedResponder responder;
        auto screen = saleScreen();
        // Read before any scan: the number of the bill payExactly stores.
        const QString number = screen->numberBox()->text();
        // The first scan gives one line before the keyboard is moved.
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));

        if (state == QLatin1String("grid")) {
            // End moves the keyboard from the entry box to the line grid.
            m_keys.press(Qt::Key_End);
            QCOMPARE(QApplication::focusWidget(), screen->grid()->view());
        } else if (state == QLatin1String("chooser closed") || state == QLatin1String("walk-in picked")) {
            const bool pick = state == QLatin1String("walk-in picked");
            // Armed before F2 because the customer chooser is shown modally once F2 is pressed.
            whenUp(posxzkh, [this, pick] {
                // 999 with Enter picks the walk-in customer; Esc closes the chooser without a
                // pick. Either way the keyboard ends in the name box.
                if (pick)
                    m_keys.type(QStringLiteral("999"), true);
                else
                    m_keys.press(Qt::Key_Escape);
            });
            m_keys.press(Qt::Key_F2);
            QTRY_VERIFY(!posxzkh->isVisible());
            QTRY_COMPARE(QApplication::focusWidget(), screen->customerNameBox());
        } else if (state == QLatin1String("code")) {
            screen->customerCodeBox()->setFocus();
        }
        m_keys.scan(QStringLiteral("6900002"));
        QVERIFY(settles(*screen, 2));
        // The later scan is listed first, 0002 above 0003, in every row of the data.
        QCOMPARE(shownCodes(*screen), (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
        // The walk-in customer 999 is still set, so no customer box took the barcode's digits.
        QCOMPARE(screen->customerNameBox()->text(), QStringLiteral("零售客户"));
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        // After the scan the keyboard is back in an empty entry box, wherever it was before.
        QCOMPARE(QApplication::focusWidget(), screen->quickEntryBox());
        QCOMPARE(screen->quickEntryBox()->text(), QString());

        payExactly(*screen);
        QCOMPARE(storedCodes(QStringLiteral("XSD_MX"), number), (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
        QCOMPARE(db().scalar(QStringLiteral("select KHMC from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("零售客户"));
        // SS is 11: one 0003 at 7 plus one 0002 at 4, paid exactly.
        QCOMPARE(db().scalar(QStringLiteral("select SS from XSD_ZB where ID=?"), {number}).toDouble(), 11.0);
        // SH 'T' shows paying also approved the bill.
        QCOMPARE(db().scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("T"));
    }

    // A person's typing, key by key 80 ms apart, still lands where the keyboard is.
    void salePersonTypesAsBefore()
    {
        ScriptedResponder responder;
        auto screen = saleScreen();
        const QString number = screen->numberBox()->text();
        // Goods typed into the entry box, then its quantity.
        m_keys.type(QStringLiteral("6900003"), true);
        QTRY_COMPARE(screen->document().lines().count(), 1);
        m_keys.type(QStringLiteral("2"), true);
        QTRY_COMPARE(screen->document().lines().value(0, QStringLiteral("SL")).toDouble(), 2.0);
        // The walk-in buyer's name.
        screen->customerNameBox()->setFocus();
        screen->customerNameBox()->selectAll();
        m_keys.type(QStringLiteral("LI4"));
        QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("LI4"));
        // The cash received, typed over the amount due.
        m_keys.press(Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([] { return XSDJZ->isVisible(); }, 2000));
        activate(XSDJZ);
        // The payment dialog opens with the keyboard on the cash box.
        QCOMPARE(QApplication::focusWidget(), XSDJZ->amountBox(SalePayment::Cash));
        // Selecting first makes the typed 2000 replace the proposed amount.
        XSDJZ->amountBox(SalePayment::Cash)->selectAll();
        m_keys.type(QStringLiteral("2000"));
        QTRY_COMPARE(XSDJZ->amountBox(SalePayment::Cash)->text(), QStringLiteral("2000"));
        m_keys.press(Qt::Key_F5);
        QTRY_VERIFY(!XSDJZ->isVisible());
        QCOMPARE(db().scalar(QStringLiteral("select KHMC from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("LI4"));
        QCOMPARE(db().scalar(QStringLiteral("select SS from XSD_ZB where ID=?"), {number}).toDouble(), 2000.0);
        // Change is 2000 minus the due of 2 × 7 = 14, giving 1986.
        QCOMPARE(db().scalar(QStringLiteral("select ZL from XSD_ZB where ID=?"), {number}).toDouble(), 1986.0);
        QCOMPARE(storedCodes(QStringLiteral("XSD_MX"), number), QStringList{QStringLiteral("0003")});
    }

    void saleScanWhileADialogIsUp_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("quick stock chooser") << "chooser";
        QTest::newRow("customer chooser") << "customer chooser";
        QTest::newRow("payment") << "payment";
        QTest::newRow("您输入的商品不存在！") << "unknown goods";
    }
    // A scan while a dialog is up waits for it: its Enter neither picks, nor pays, nor answers;
    // the goods come into the bill once the dialog is closed by the person at the till.
    void saleScanWhileADialogIsUp()
    {
        QFETCH(QString, dialog);
        StampedKeys &keys = m_keys;
        // Real boxes are needed here, since the scan must arrive while a box holds the keyboard;
        // BoxSteps supplies them.
        BoxSteps boxes(keys);
        auto screen = saleScreen();
        const QString number = screen->numberBox()->text();
        QStringList expected{QStringLiteral("0002")};
        bool stayedOpen = false;
        if (dialog == QLatin1String("chooser")) {
            // Goods 0001 has two batches, so its scan opens the quick chooser.
            keys.scan(QStringLiteral("6900001"));
            QTRY_VERIFY(xspxxs->isVisible());
            activate(xspxxs);
            keys.scan(QStringLiteral("6900002"));
            // 100 ms gives a wrongly delivered scan time to act before the checks that it was
            // held.
            QTest::qWait(100);
            QVERIFY(xspxxs->isVisible());
            QCOMPARE(screen->document().lines().count(), 0);
            // The held code is kept as the barcode, not as the goods code.
            QCOMPARE(ScannerInput::pendingCodes(), QStringList{QStringLiteral("6900002")});
            // Only once 0001's first batch is picked is the held 6900002 handed over, so 0002 ends
            // above 0001.
            keys.press(Qt::Key_Return); // the person picks the first batch
            expected = QStringList{QStringLiteral("0002"), QStringLiteral("0001")};
        } else if (dialog == QLatin1String("customer chooser")) {
            // Runs inside the chooser: scans, checks the chooser survived with one code held, then
            // closes it with Esc.
            whenUp(posxzkh, [&] {
                keys.scan(QStringLiteral("6900002"));
                QTest::qWait(100);
                stayedOpen = posxzkh->isVisible() && ScannerInput::pendingCodes().size() == 1;
                keys.press(Qt::Key_Escape);
            });
            keys.press(Qt::Key_F2);
            // Only the step sets stayedOpen, so false also means the step never ran.
            QVERIFY(stayedOpen);
        } else if (dialog == QLatin1String("payment")) {
            keys.scan(QStringLiteral("6900003"));
            QVERIFY(settles(*screen, 1));
            // Slash also opens the payment dialog.
            keys.press(Qt::Key_Slash);
            QTRY_VERIFY(XSDJZ->isVisible());
            activate(XSDJZ);
            // The proposed cash is kept to show the scan's digits did not land in it.
            const QString cash = XSDJZ->amountBox(SalePayment::Cash)->text();
            keys.scan(QStringLiteral("6900002"));
            QTest::qWait(100);
            QVERIFY(XSDJZ->isVisible());
            QCOMPARE(XSDJZ->amountBox(SalePayment::Cash)->text(), cash);
            QCOMPARE(screen->document().lines().count(), 1);
            // Leaving payment for the bill lets the held 0002 join above 0003.
            keys.press(Qt::Key_F4); // the person goes back to the bill
            expected = QStringList{QStringLiteral("0002"), QStringLiteral("0003")};
        } else if (dialog == QLatin1String("unknown goods")) {
            // Queued before the scan so it runs in the unknown-goods box: it scans there and
            // checks the box is still up with one code held.
            boxes.steps << [&] {
                keys.scan(QStringLiteral("6900002"));
                QTest::qWait(100);
                stayedOpen = openMessageBox() && ScannerInput::pendingCodes().size() == 1;
                keys.press(Qt::Key_Return);
            };
            // 6999999 matches no barcode, so the unknown-goods box appears.
            keys.scan(QStringLiteral("6999999"));
            QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("您输入的商品不存在！")});
            QVERIFY(stayedOpen);
        }
        // In every case the held code becomes a line once the window is gone; for unknown goods
        // that is 0002 alone.
        QVERIFY(settles(*screen, expected.size()));
        QCOMPARE(shownCodes(*screen), expected);
        QTRY_COMPARE(QApplication::focusWidget(), screen->quickEntryBox());
        QCOMPARE(screen->quickEntryBox()->text(), QString());
        payExactly(*screen);
        // Sorted to match storedCodes, which orders by SPBM.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(storedCodes(QStringLiteral("XSD_MX"), number), expected);
        // ZJE - SS of 0 shows the held line was paid for too.
        QCOMPARE(db().scalar(QStringLiteral("select ZJE - SS from XSD_ZB where ID=?"), {number}).toDouble(), 0.0);
    }

    // Esc in the quick chooser: the next scan is a code of its own, not glued to the last.
    void saleScanAfterChooserEscape()
    {
        ScriptedResponder responder;
        auto screen = saleScreen();
        m_keys.scan(QStringLiteral("6900001"));
        QTRY_VERIFY(xspxxs->isVisible());
        activate(xspxxs);
        // Esc drops the chooser with no batch picked, so 0001 never becomes a line.
        m_keys.press(Qt::Key_Escape);
        QTRY_VERIFY(!xspxxs->isVisible());
        // The next scan waits for the sale screen to be active again.
        QTRY_VERIFY(screen->isActiveWindow());
        m_keys.scan(QStringLiteral("6900002"));
        QVERIFY(settles(*screen, 1));
        // One 0002 line and no box: the second code was read on its own, not appended to the
        // first.
        QCOMPARE(shownCodes(*screen), QStringList{QStringLiteral("0002")});
        QCOMPARE(responder.texts(), QStringList{});
    }

    // The scans after "挂单成功！" and "审核通过成功！" go into the next bill once the box is closed.
    void saleScanUnderASuccessBox_data()
    {
        QTest::addColumn<bool>("suspend");
        QTest::newRow("挂单成功！") << true;
        QTest::newRow("审核通过成功！") << false;
    }
    void saleScanUnderASuccessBox()
    {
        QFETCH(bool, suspend);
        StampedKeys &keys = m_keys;
        BoxSteps boxes(keys);
        auto screen = saleScreen();
        const QString first = screen->numberBox()->text();
        keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        bool stayedOpen = false;
        // Runs in the success box after suspending or approving; the scan must wait there with one
        // code held.
        boxes.steps << [&] {
            keys.scan(QStringLiteral("6900002"));
            QTest::qWait(100);
            stayedOpen = openMessageBox() && ScannerInput::pendingCodes().size() == 1;
            keys.press(Qt::Key_Return);
        };
        if (suspend) {
            screen->suspendButton()->click();
        } else {
            keys.press(Qt::Key_F5);
            QTRY_VERIFY(XSDJZ->isVisible());
            activate(XSDJZ);
            keys.press(Qt::Key_F5);
        }
        QTRY_VERIFY(!boxes.texts.isEmpty());
        QCOMPARE(boxes.texts.value(0), suspend ? QStringLiteral("挂单成功！") : QStringLiteral("审核通过成功！"));
        QVERIFY(stayedOpen);
        // Closing the box leads to a new bill with another number; the held scan goes into that
        // bill.
        QTRY_VERIFY(screen->numberBox()->text() != first);
        QVERIFY(settles(*screen, 1));
        QCOMPARE(shownCodes(*screen), QStringList{QStringLiteral("0002")});
        // The first bill was stored with 0003 alone.
        QCOMPARE(storedCodes(QStringLiteral("XSD_MX"), first), QStringList{QStringLiteral("0003")});
    }

    void newBillAsksOverUnsavedLines_data()
    {
        QTest::addColumn<Messages::Answer>("answer");
        QTest::newRow("否") << Messages::Answer::No;
        QTest::newRow("是") << Messages::Answer::Yes;
    }
    // F1 on a bill with lines not saved asks first, with 否 preselected; 否 keeps the bill.
    void newBillAsksOverUnsavedLines()
    {
        QFETCH(Messages::Answer, answer);
        ScriptedResponder responder;
        auto screen = saleScreen();
        const QString number = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        m_keys.scan(QStringLiteral("6900002"));
        QVERIFY(settles(*screen, 2));
        // Queued before F1 so the question is answered without a real box.
        responder.enqueue(answer);
        m_keys.press(Qt::Key_F1);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否新增单据？")});
        // The question must default to No and offer exactly Yes and No.
        QCOMPARE(responder.messages().value(0).preselected, Messages::Answer::No);
        QCOMPARE(responder.messages().value(0).buttons, Messages::Buttons::YesNo);
        if (answer == Messages::Answer::No) {
            QCOMPARE(screen->numberBox()->text(), number);
            QCOMPARE(screen->document().lines().count(), 2);
        } else {
            QCOMPARE(screen->document().lines().count(), 0);
        }
        // A saved bill is replaced without a question.
        responder.clear();
        // Suspending starts a new bill; once saveDocument stores it, F1 replaces it without
        // asking.
        screen->suspendButton()->click();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        screen->saveDocument();
        // Cleared again so only texts raised by the second F1 are checked.
        responder.clear();
        m_keys.press(Qt::Key_F1);
        QCOMPARE(responder.texts(), QStringList{});
        QCOMPARE(screen->document().lines().count(), 0);
    }

    // A customer chosen in the middle of a bill: the lines scanned before keep their price, as on
    // the sales document; the goods scanned after take the member's price level.
    void customerChosenMidBill()
    {
        ScriptedResponder responder;
        auto screen = saleScreen();
        const QString number = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900002"));
        QVERIFY(settles(*screen, 1));
        screen->customerCodeBox()->setFocus();
        screen->customerCodeBox()->selectAll();
        // The code with Enter picks customer 0103, whose price level is index 1.
        m_keys.type(QStringLiteral("0103"), true);
        QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
        QCOMPARE(screen->priceLevelBox()->currentIndex(), 1);
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 2));
        payExactly(*screen);
        QCOMPARE(db().scalar(QStringLiteral("select KHMC from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("王三"));
        // 0002 was scanned before the customer and keeps its LSJ of 4.
        QCOMPARE(db().scalar(QStringLiteral("select DJ from XSD_MX where ID=? and SPBM='0002'"), {number}).toDouble(), 4.0);
        // 0003, scanned after, takes SJ1, 7 - 1 = 6; SS is then 4 + 6 = 10.
        QCOMPARE(db().scalar(QStringLiteral("select DJ from XSD_MX where ID=? and SPBM='0003'"), {number}).toDouble(), 6.0);
        QCOMPARE(db().scalar(QStringLiteral("select SS from XSD_ZB where ID=?"), {number}).toDouble(), 10.0);
    }

    // The recall window: Enter on a row loads it, as a double-click does; Esc closes it.
    void recallWindowByKeyboard()
    {
        ScriptedResponder responder;
        auto screen = saleScreen();
        const QString first = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        // Suspending stores the bill and starts another number; the recall window lists the stored
        // one as its only row.
        screen->suspendButton()->click();
        QVERIFY(screen->numberBox()->text() != first);

        screen->recallBill();
        PosDayQuery *recall = screen->daySalesWindow();
        QVERIFY(recall && recall->isVisible());
        activate(recall);
        m_keys.press(Qt::Key_Escape);
        // After Esc the window may be deleted or only hidden; both count as closed.
        QTRY_VERIFY(!screen->daySalesWindow() || !screen->daySalesWindow()->isVisible());

        screen->recallBill();
        recall = screen->daySalesWindow();
        QVERIFY(recall && recall->isVisible());
        activate(recall);
        // Enter loads a row only from the grid, so the grid gets the keyboard first.
        recall->grid()->view()->setFocus();
        QCOMPARE(recall->grid()->gridModel()->rowCount(), 1);
        // A scan while the recall window is up joins the recalled bill.
        m_keys.scan(QStringLiteral("6900002"));
        m_keys.press(Qt::Key_Return);
        // Loading the row brings back the suspended bill's number.
        QTRY_COMPARE(screen->numberBox()->text(), first);
        QTRY_VERIFY(!screen->daySalesWindow() || !screen->daySalesWindow()->isVisible());
        QTRY_VERIFY(screen->isActiveWindow());
        // Two lines: the recalled 0003 and the held 0002 above it.
        QVERIFY(settles(*screen, 2));
        QCOMPARE(shownCodes(*screen), (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
    }

    void returnScanWhereverTheKeyboardIs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("entry box") << "entry";
        QTest::newRow("line grid") << "grid";
        QTest::newRow("customer code box") << "code";
        QTest::newRow("refund box") << "refund";
        QTest::newRow("customer chooser up") << "chooser";
    }
    void returnScanWhereverTheKeyboardIs()
    {
        QFETCH(QString, state);
        ScriptedResponder responder;
        auto screen = returnScreen();
        // F1 opens the first return, since the screen opens none by itself.
        m_keys.press(Qt::Key_F1);
        QVERIFY(screen->document().isOpen());
        const QString number = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        // Starts true, since only the chooser case sets it.
        bool stayedOpen = true;
        if (state == QLatin1String("grid"))
            screen->grid()->view()->setFocus();
        else if (state == QLatin1String("code"))
            screen->customerCodeBox()->setFocus();
        else if (state == QLatin1String("refund"))
            screen->refundBox()->setFocus();
        // whenUp is armed before F2, as on the sale screen.
        if (state == QLatin1String("chooser")) {
            whenUp(posxzkh, [&] {
                m_keys.scan(QStringLiteral("6900002"));
                QTest::qWait(100);
                stayedOpen = posxzkh->isVisible();
                m_keys.press(Qt::Key_Escape);
            });
            m_keys.press(Qt::Key_F2);
        } else {
            m_keys.scan(QStringLiteral("6900002"));
        }
        QVERIFY(stayedOpen);
        QVERIFY(settles(*screen, 2));
        QCOMPARE(shownCodes(*screen), (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
        QTRY_COMPARE(QApplication::focusWidget(), screen->quickEntryBox());
        // Returns are stored with saveDocument, not paid, and land in XTD_MX.
        screen->saveDocument();
        QCOMPARE(storedCodes(QStringLiteral("XTD_MX"), number), (QStringList{QStringLiteral("0002"), QStringLiteral("0003")}));
    }

    void returnKeysAfterApproval_data()
    {
        QTest::addColumn<bool>("newAfterApproval");
        QTest::newRow("new return after approval") << true;
        QTest::newRow("approved return stays") << false;
    }
    // After "审核通过" the keyboard is in the goods entry box: the next scan is goods of the next
    // return, never a date.
    void returnKeysAfterApproval()
    {
        QFETCH(bool, newAfterApproval);
        // Set before the screen opens, and decides whether approval starts a new return on its
        // own.
        Settings::setValue(Settings::NewDocumentAfterApproval, newAfterApproval ? QStringLiteral("T") : QStringLiteral("F"));
        ScriptedResponder responder;
        auto screen = returnScreen();
        m_keys.press(Qt::Key_F1);
        const QString first = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        // Space on the focused approve button approves as a click would.
        screen->approveButton()->setFocus();
        m_keys.press(Qt::Key_Space);
        QTRY_COMPARE(db().scalar(QStringLiteral("select SH from XTD_ZB where ID=?"), {first}).toString(), QStringLiteral("T"));
        QVERIFY(responder.texts().contains(QStringLiteral("审核通过成功！")));
        if (newAfterApproval) {
            QTRY_COMPARE(QApplication::focusWidget(), screen->quickEntryBox());
        } else {
            // No return takes goods until F1: the keyboard is on the approved lines, and the scan
            // waits for F1, out of every box.
            QTRY_COMPARE(QApplication::focusWidget(), screen->grid()->view());
        }
        responder.clear();
        // Read before the scan to show no barcode digit reached the date box.
        const QString date = screen->dateBox()->text();
        m_keys.scan(QStringLiteral("6900002"));
        // With no new return, the scan waits in the pending list until F1 opens one.
        if (!newAfterApproval) {
            QTest::qWait(100);
            QCOMPARE(ScannerInput::pendingCodes(), QStringList{QStringLiteral("6900002")});
            m_keys.press(Qt::Key_F1);
        }
        // In both cases the code lands in a new return, never in the approved one.
        QVERIFY(screen->numberBox()->text() != first);
        QVERIFY(settles(*screen, 1));
        QCOMPARE(shownCodes(*screen), QStringList{QStringLiteral("0002")});
        QCOMPARE(screen->dateBox()->text(), date);
        // No box at all: neither the unknown-goods message nor the unsaved-lines question.
        QCOMPARE(responder.texts(), QStringList{});
        QCOMPARE(storedCodes(QStringLiteral("XTD_MX"), first), QStringList{QStringLiteral("0003")});
    }

    // F1 on the return screen asks too.
    void newReturnAsksOverUnsavedLines()
    {
        ScriptedResponder responder;
        auto screen = returnScreen();
        m_keys.press(Qt::Key_F1);
        const QString number = screen->numberBox()->text();
        m_keys.scan(QStringLiteral("6900003"));
        QVERIFY(settles(*screen, 1));
        // No keeps the return with its number and its one line.
        responder.enqueue(Messages::Answer::No);
        m_keys.press(Qt::Key_F1);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否新增单据？")});
        QCOMPARE(screen->numberBox()->text(), number);
        QCOMPARE(screen->document().lines().count(), 1);
    }
};

// QTEST_MAIN builds the QApplication that the screens and the real message boxes need.
QTEST_MAIN(TestCounterScans)
#include "tst_counterscans.moc"
