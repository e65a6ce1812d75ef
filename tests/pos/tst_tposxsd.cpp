/*
 * Drives the counter sale screen from the keyboard from start to finish: scanning and quantities
 * in the goods entry box, customer lookup and the member chooser, checkout into the payment
 * dialog, and what approval writes to XSD_ZB, XSD_MX, KC_KCDTB and BM_KH. It also checks the
 * receipt and drawer output, sent to files that ports point at. init builds a fresh TestHome for
 * each test with the clock fixed, user 853 logged in, three goods (0003 without stock) and member
 * 0103. Most tests collect messages through ScriptedResponder, while AnsweredBoxes shows real
 * boxes and presses Enter on them. Many tests also check where the keyboard lands after each step.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "core/ui/messagebox.h"
#include "pos/tposxsd.h"
#include "tests/pos/salescreen.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <tuple>

using WindowTesting::activate;
using WindowTesting::whenShown;

namespace {

// The name and short code are 商品 and SP followed by the code. discount is stored as TDZ 1 or 0: at
// 0, a member's ZK is not applied, so 0002 stays at 3.00 under a 0.9 discount.
void addGoods(const Database &db, const QString &code, const QString &barcode, double price, double level1, bool discount)
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                              "values (?, ?, ?, ?, '个', ?, ?, ?, 1, '')"),
               {code, QStringLiteral("商品") + code, barcode, QStringLiteral("SP") + code, price, level1, discount ? 1 : 0});
}

// KCJE is quantity × cost, so 50 at cost 6 holds 300, and selling 3 leaves 47 and 282.
void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double cost)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                              "values (?, ?, '2027-01-01 00:00:00', ?, ?, ?)"),
               {code, batch, quantity, quantity * cost, cost});
}

// Return follows the text so the box acts on all of it at once.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// A port name of the settings pointed at `device`, made as an empty file when `make`.
void pointPort(const QString &port, const QString &device, bool make)
{
    // Opening for writing creates the file empty, so the port names an existing file. With make
    // false, the path is recorded but nothing is created there.
    if (make) {
        QFile f(device);
        f.open(QIODevice::WriteOnly);
    }
    // The port name maps to the device path in the ports section of the settings file.
    IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), port, device);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker instead of empty bytes, so a comparison shows
    // the file was missing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Typed as a cashier types: each character to whatever has the keyboard at that moment (CJK
// text too, which keyClicks cannot send).
void typeAtFocus(const QString &text)
{
    // The focus widget is looked up again for each character, so the text follows any focus change
    // the screen makes while it is being typed. Key_unknown with the character as its text lets
    // any character reach the widget.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

void enterAtFocus()
{
    // Return goes to whatever has the focus when this is called.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Typed over what the box holds.
void retype(QWidget *box, const QString &text)
{
    // Ctrl+A selects the whole text, so the typed text replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Real message boxes, each answered with its default button once it is up.
class AnsweredBoxes : public QtMessageResponder
{
public:
    // m_previous is initialised before this body runs, so it holds the responder that was in place
    // before this one, and the destructor puts it back.
    AnsweredBoxes() { Messages::setResponder(this); }
    ~AnsweredBoxes() override { Messages::setResponder(m_previous); }
    // Records the text, then starts a repeating 10 ms timer and shows the box through the base
    // class. The timer lives on this frame, so it keeps firing while the box is up and stops once
    // show returns. The isActiveWindow check holds back the Return until the box can take it.
    Messages::Answer show(const Messages::Message &message) override
    {
        texts << message.text;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isActiveWindow())
                QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start();
        return QtMessageResponder::show(message);
    }
    // Each message text, in the order the messages were shown.
    QStringList texts;

private:
    Messages::Responder *m_previous = Messages::responder();
};

// The dialog that focusComesBackAfterEachDialog opens. It travels through the test data as an int.
enum class Dialog { ChooserMember, ChooserWalkIn, ChooserClosed, CodeNotFound, AddMember, QuickStock, Payment, PaymentCustomerFirst };
// The box that should have the keyboard once the dialog is gone: goods entry, customer name or
// customer code.
enum class Focus { Entry, Name, Code };

} // namespace

class TestTPOSxsd : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init for each test and dropped in cleanup. dm() and db() reach it.
    std::unique_ptr<TestHome> m_home;
    // Parent of the dialogs the tests create. It is reset before m_home, so they go before the
    // data module they were made with.
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // Members the chooser tells apart by phone, card and name; the first one is listed first.
    void addMembers()
    {
        // Both members have JG 原价 and ZK 1. Their phones and cards differ only in the last digit,
        // so a filter on the full value matches one member.
        for (const auto &[code, name, card, phone] :
             {std::tuple{"0001", "赵一", "6200000001", "13900000001"}, std::tuple{"0002", "钱二", "6200000002", "13900000002"}})
            db().execute(QStringLiteral("insert into BM_KH (BM, MC, KH, DH, JP, JG, ZK) values (?, ?, ?, ?, '', '原价', 1)"),
                         {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(card), QString::fromUtf8(phone)});
    }

    // A shown sale screen on this test's data module.
    std::unique_ptr<TPOSxsd> shownScreen()
    {
        return openSaleScreen(dm());
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Bill numbers start from this day and user 853, as walkInScanQuantityCheckout expects.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // A price the counter rounds: 12.34 × 0.9 = 11.106.
        addGoods(db(), QStringLiteral("0001"), QStringLiteral("6900001"), 12.34, 10, true);
        // 0001 has 50 in batch A1 at cost 6.
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A1"), 50, 6);
        // 0002 allows no discount, so members pay its SJ1 of 3.00 as it stands.
        addGoods(db(), QStringLiteral("0002"), QStringLiteral("6900002"), 4, 3, false);
        // Only 5 of 0002, at cost 1.
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B1"), 5, 1);
        addGoods(db(), QStringLiteral("0003"), QStringLiteral("6900003"), 7, 7, true); // no stock row
        // Member on 售价一 with a 0.9 discount, a 20.00 balance and 5.5 owed. After a cash and card
        // sale, memberSalePaidCashAndCard expects the balance and debt unchanged.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) "
                                    "values ('0103', '王三', 'WS', '售价一', 0.9, 20, 5.5)"));
        m_owner = std::make_unique<QWidget>();
        // The choosers the screen opens, created for each test under m_owner.
        TXZSP_XS::create(dm(), m_owner.get());
        Txspxxs::create(dm(), m_owner.get());
        Tposxzkh::create(dm(), m_owner.get());
    }
    void cleanup()
    {
        m_owner.reset();
        m_home.reset();
    }

    // A walk-in sale typed at the desk: scan, quantity, "/" saves the bill for the payment.
    void walkInScanQuantityCheckout()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        // The first bill's number is the clock's day, then login 853, then a sequence ending in
        // 00001.
        QCOMPARE(number, QStringLiteral("2026031485300001"));
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QVERIFY(screen->quickEntryBox()->hasFocus());
        // The scan adds one line at list price 12.34.
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().count(), 1);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 12.34);
        // "3" right after a fresh line is its quantity.
        type(screen->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(screen->document().lines().count(), 1);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("SL")).toDouble(), 3.0);
        // 12.34 × 3 = 37.02.
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("37.02"));
        // No payment dialog is created in this test. "/" still stores the header with ZJE 37.02
        // and its one line, and shows no message.
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        QCOMPARE(screen->quickEntryBox()->text(), QString()); // "/" is never typed
        QCOMPARE(responder.texts(), QStringList{});
        QCOMPARE(db().scalar(QStringLiteral("select ZJE from XSD_ZB where ID=?"), {number}).toDouble(), 37.02);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {number}).toInt(), 1);
        // The counter keeps no time of day.
        QVERIFY(db().scalar(QStringLiteral("select coalesce(SJ, '') from XSD_ZB where ID=?"), {number}).toString().isEmpty());
    }

    void walkInCashSale_data()
    {
        // Each row gives the PrintAfterPayment flag, whether the printer's file exists, and the
        // messages expected when the printer is ready.
        QTest::addColumn<QString>("printAfterPayment");
        QTest::addColumn<bool>("printerReady");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no print") << "F" << true << QStringList{QStringLiteral("审核通过成功！")};
        QTest::newRow("receipt printed") << "T" << true
                                         << QStringList{QStringLiteral("审核通过成功！"), QStringLiteral("打印成功")};
        // The printer's path is under off/ and never created. The approval message still comes
        // first.
        QTest::newRow("receipt printer off") << "T" << false << QStringList{QStringLiteral("审核通过成功！")};
    }
    // The whole sale from the keyboard: scan, quantity, "/", the cash received typed in the
    // payment dialog, F5. The sale is approved, the drawer opens and a new bill follows, also when
    // the receipt cannot be printed.
    void walkInCashSale()
    {
        QFETCH(QString, printAfterPayment);
        QFETCH(bool, printerReady);
        QFETCH(QStringList, messages);
        // A minimal receipt format with the single field [id], so the printer file can be searched
        // for the bill number.
        QFile piv(m_home->file(QStringLiteral("PrintFormat/xpjlt.piv")));
        QVERIFY(piv.open(QIODevice::WriteOnly) && piv.write("[Title]\nCount=1\nT0=[id]\n") > 0);
        piv.close();
        Settings::setValue(Settings::RawReceipt, QStringLiteral("T"));
        Settings::setValue(Settings::PrintAfterPayment, printAfterPayment);
        // LPT1 points at the printer file.
        const QString printer = m_home->file(printerReady ? QStringLiteral("lp0") : QStringLiteral("off/lp0"));
        pointPort(QStringLiteral("LPT1"), printer, printerReady);
        // LPT2 points at the drawer file. The drawer opens after each sale with command 01.
        const QString drawer = m_home->file(QStringLiteral("lp1"));
        pointPort(QStringLiteral("LPT2"), drawer, true);
        Settings::setValue(Settings::OpenDrawerAfterSale, QStringLiteral("T"));
        Settings::setValue(Settings::DrawerPort, QStringLiteral("LPT2"));
        Settings::setValue(Settings::DrawerCommand, QStringLiteral("01"));

        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get()); // as the start-up makes it
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        // "/" opens the payment dialog for the saved bill.
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        QVERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        QCOMPARE(PaymentCaller, QString());
        QCOMPARE(XSDJZ->dueLabel()->text(), QStringLiteral("37.02"));
        QLineEdit *cash = XSDJZ->amountBox(SalePayment::Cash);
        // 50 cash against 37.02 leaves 12.98 change. F5 in the cash box confirms the payment.
        retype(cash, QStringLiteral("50"));
        QCOMPARE(XSDJZ->changeBox()->text(), QStringLiteral("12.98"));
        QTest::keyClick(cash, Qt::Key_F5);

        // With no printer file, the second message names its path, and the sale is approved
        // anyway.
        if (printerReady) {
            QCOMPARE(responder.texts(), messages);
        } else {
            QCOMPARE(responder.texts().size(), 2);
            QCOMPARE(responder.texts().value(0), messages.value(0));
            QVERIFY2(responder.lastText().contains(printer), qPrintable(responder.lastText()));
        }
        QVERIFY(!XSDJZ->isVisible());
        // ZJE, SS, SS_CZ, ZL and QK are read back as 37.02, 50, 0, 12.98 and 0.
        const QSqlRecord head =
            db().rows(QStringLiteral("select SH, KHBM, ZJE, SS, SS_CZ, ZL, QK from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("T"));
        QCOMPARE(head.value(1).toString(), QStringLiteral("999"));
        QList<double> paid;
        for (int i = 2; i < head.count(); ++i)
            paid << head.value(i).toDouble();
        QCOMPARE(paid, QList<double>({37.02, 50, 0, 12.98, 0}));
        // One line from batch A1: 3 at 12.34 = 37.02, with JJ the batch cost 6.
        const auto lines = db().rows(QStringLiteral("select SPBM, SCPH, SL, DJ, JE, JJ from XSD_MX where ID=?"), {number});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(0).toString(), QStringLiteral("0001"));
        QCOMPARE(lines[0].value(1).toString(), QStringLiteral("A1"));
        QCOMPARE((QList<double>{lines[0].value(2).toDouble(), lines[0].value(3).toDouble(), lines[0].value(4).toDouble(),
                                lines[0].value(5).toDouble()}),
                 (QList<double>{3, 12.34, 37.02, 6}));
        // Stock drops by 3 in quantity and by 3 × 6 = 18 in value, to 47 and 282, while the cost
        // stays 6.
        const QSqlRecord stock =
            db().rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM='0001' and SCPH='A1'")).value(0);
        QCOMPARE((QList<double>{stock.value(0).toDouble(), stock.value(1).toDouble(), stock.value(2).toDouble()}),
                 (QList<double>{47, 282, 6}));
        // Only a printed receipt leaves the bill number in the printer file.
        if (printerReady && printAfterPayment == QLatin1String("T"))
            QVERIFY(fileBytes(printer).contains(number.toLatin1()));
        // The drawer file must hold exactly these three bytes, in every row of the data.
        QCOMPARE(fileBytes(drawer), QByteArray("\x1B\x70\x07", 3));

        // The next customer's bill, walk-in again.
        QVERIFY(screen->document().isNewNumber());
        // The next bill's number ends in 00002, and no row exists for it until something saves it.
        QCOMPARE(screen->numberBox()->text(), QStringLiteral("2026031485300002"));
        QCOMPARE(screen->document().lines().count(), 0);
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QVERIFY(!db().exists(QStringLiteral("select 1 from XSD_ZB where ID='2026031485300002'")));
    }

    // A member's sale from the keyboard: the customer code typed, level-1 prices with the member's
    // discount, points by the goods' rule, and "联合结账" paid part cash, part card. The bill, its
    // lines, the stock and the member's account are posted, and the next bill is on screen.
    void memberSalePaidCashAndCard()
    {
        // One point per 2.00 on the first goods, the shop's rate on the second.
        db().execute(QStringLiteral("update BM_SP set JFGZ='2' where BM='0001'"));
        // Starting totals of 100 spent and 40 points, so the posting visibly adds to them.
        db().execute(QStringLiteral("update BM_KH set LJXF=100, ZJF=40, ZJRQ='2026-01-02 00:00:00' where BM='0103'"));
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        screen->customerCodeBox()->setFocus();
        screen->customerCodeBox()->selectAll();
        // The code is typed over 999 and committed. QTRY waits for the lookup to fill in the name.
        type(screen->customerCodeBox(), QStringLiteral("0103"));
        screen->quickEntryBox()->setFocus();
        QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        // 售价一 10 × 0.9 × 3, and 3.00 for goods that allow no discount.
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("30.00"));
        // The points shown before checkout, to compare with what is stored.
        const QString points = screen->pointsBox()->text();
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        QVERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        // 联合结账 splits the 30.00 into 12.50 cash and 17.50 card, which leaves no change.
        XSDJZ->choiceButton(SalePayment::Choice::Combined)->click();
        retype(XSDJZ->amountBox(SalePayment::Cash), QStringLiteral("12.5"));
        retype(XSDJZ->amountBox(SalePayment::Card), QStringLiteral("17.50"));
        QCOMPARE(XSDJZ->changeBox()->text(), QStringLiteral("0.00"));
        QTest::keyClick(XSDJZ->amountBox(SalePayment::Card), Qt::Key_F5);

        // Exactly one message, the approval.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QVERIFY(!XSDJZ->isVisible());
        const QSqlRecord head = db().rows(QStringLiteral("select SH, KHBM, KHMC, ZJE, SS, SS_SK, SS_CZ, ZL, QK, JF "
                                                         "from XSD_ZB where ID=?"),
                                          {number})
                                    .value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("T"));
        QCOMPARE(head.value(1).toString(), QStringLiteral("0103"));
        QCOMPARE(head.value(2).toString(), QStringLiteral("王三"));
        QList<double> paid;
        for (int i = 3; i < head.count(); ++i)
            paid << head.value(i).toDouble();
        // Points: 27.00 / 2 and 3.00 at the shop's rate, whole points only.
        QCOMPARE(paid, QList<double>({30, 12.5, 17.5, 0, 0, 0, 16}));
        QCOMPARE(points, QStringLiteral("16"));
        // Per line: 0001 at ZQDJ 10 and ZK 0.9 gives 3 × 9 = 27 and earns 13.5 points; 0002 keeps
        // ZK 1 at 3.00 and earns 3. Together that is 16.5, which the header rounds down to 16.
        const auto lines = db().rows(QStringLiteral("select SPBM, SCPH, ZQDJ, ZK, SL, DJ, JE, JJ, MXJF from XSD_MX "
                                                    "where ID=? order by SPBM"),
                                     {number});
        QCOMPARE(lines.size(), 2);
        QList<QList<QVariant>> got;
        for (const QSqlRecord &r : lines) {
            QList<QVariant> row{r.value(0).toString(), r.value(1).toString()};
            for (int i = 2; i < r.count(); ++i)
                row << r.value(i).toDouble();
            got << row;
        }
        QCOMPARE(got, (QList<QList<QVariant>>{{QStringLiteral("0001"), QStringLiteral("A1"), 10.0, 0.9, 3.0, 9.0, 27.0, 6.0, 13.5},
                                              {QStringLiteral("0002"), QStringLiteral("B1"), 3.0, 1.0, 1.0, 3.0, 3.0, 1.0, 3.0}}));
        // 0001 drops to 47 and 282 as in the cash sale. 0002 goes from 5 at cost 1 to 4 and 4.
        QList<double> stock;
        for (const QSqlRecord &r : db().rows(QStringLiteral("select KCSL, KCJE from KC_KCDTB order by SPBM")))
            stock << r.value(0).toDouble() << r.value(1).toDouble();
        QCOMPARE(stock, QList<double>({47, 282, 4, 4}));
        // LJXF is 100 + 30, and ZJF and SYJF are 40 + 16. The balance and debt are untouched
        // because nothing was paid from them. ZJRQ moves to the clock's day.
        const QSqlRecord member =
            db().rows(QStringLiteral("select LJXF, ZJF, SYJF, ZHYE, ZHQK, ZJRQ from BM_KH where BM='0103'")).value(0);
        QCOMPARE((QList<double>{member.value(0).toDouble(), member.value(1).toDouble(), member.value(2).toDouble(),
                                member.value(3).toDouble(), member.value(4).toDouble()}),
                 (QList<double>{130, 56, 56, 20, 5.5}));
        QCOMPARE(Database::toDate(member.value(5)), QDate(2026, 3, 14));

        // The screen resets to the walk-in at level 0 with the keyboard back in goods entry.
        QVERIFY(screen->document().isNewNumber());
        QCOMPARE(screen->numberBox()->text(), QStringLiteral("2026031485300002"));
        QCOMPARE(screen->document().lines().count(), 0);
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("0"));
        QCOMPARE(screen->amountDueBox()->text(), QString());
        QCOMPARE(screen->focusWidget(), screen->quickEntryBox());
    }

    void focusComesBackAfterEachDialog_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("focus");
        // Each row gives the dialog to open and the box that should have the keyboard afterwards.
        QTest::newRow("customer chooser, a member") << int(Dialog::ChooserMember) << int(Focus::Entry);
        // Choosing the walk-in leaves the keyboard in the name box. Choosing a member leaves it in
        // goods entry.
        QTest::newRow("customer chooser, the walk-in") << int(Dialog::ChooserWalkIn) << int(Focus::Name);
        // The chooser's button always looks the code up again: here the walk-in's.
        QTest::newRow("customer chooser, nothing picked") << int(Dialog::ChooserClosed) << int(Focus::Name);
        // An unknown code, answered through a real box, sends the keyboard back to the code box.
        QTest::newRow("unknown customer code") << int(Dialog::CodeNotFound) << int(Focus::Code);
        QTest::newRow("add member closed") << int(Dialog::AddMember) << int(Focus::Entry);
        QTest::newRow("quick stock chooser") << int(Dialog::QuickStock) << int(Focus::Entry);
        QTest::newRow("payment") << int(Dialog::Payment) << int(Focus::Entry);
        // With FocusCustomerOnNew set, the new bill after payment starts in the code box.
        QTest::newRow("payment, customer first") << int(Dialog::PaymentCustomerFirst) << int(Focus::Code);
    }
    // The dialogs belong to the launcher; the screen that opened one gets the keyboard back.
    void focusComesBackAfterEachDialog()
    {
        QFETCH(int, dialog);
        QFETCH(int, focus);
        const auto d = Dialog(dialog);
        // Set before the screen opens, so the screen sees it from its first bill.
        if (d == Dialog::PaymentCustomerFirst)
            Settings::setValue(Settings::FocusCustomerOnNew, QStringLiteral("T"));
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        TTJKH::create(dm(), {}, m_owner.get());
        auto screen = shownScreen();
        QLineEdit *entry = screen->quickEntryBox();
        // Only CodeNotFound uses real message boxes. Every other case answers through the scripted
        // responder.
        std::unique_ptr<AnsweredBoxes> boxes;
        // Prepares the chooser to filter by code and pick with Enter once it shows. The F2 below
        // opens it.
        const auto pickCustomer = [](const QString &code) {
            whenShown(posxzkh, [code] {
                QTest::keyClicks(posxzkh->filterBox(), code);
                QTest::keyClick(posxzkh->filterBox(), Qt::Key_Return);
            });
        };
        switch (d) {
        case Dialog::ChooserMember:
        case Dialog::ChooserWalkIn:
            entry->setFocus();
            pickCustomer(d == Dialog::ChooserMember ? QStringLiteral("0103") : QStringLiteral("999"));
            QTest::keyClick(entry, Qt::Key_F2);
            QCOMPARE(screen->customerCodeBox()->text(), d == Dialog::ChooserMember ? QStringLiteral("0103") : QStringLiteral("999"));
            break;
        case Dialog::ChooserClosed:
            entry->setFocus();
            // Escape closes the chooser with nothing picked.
            whenShown(posxzkh, [] { QTest::keyClick(posxzkh->filterBox(), Qt::Key_Escape); });
            QTest::keyClick(entry, Qt::Key_F2);
            break;
        case Dialog::CodeNotFound:
            boxes = std::make_unique<AnsweredBoxes>();
            screen->customerCodeBox()->setFocus();
            // zzz matches no customer.
            retype(screen->customerCodeBox(), QStringLiteral("zzz"));
            QTest::keyClick(screen->customerCodeBox(), Qt::Key_Return);
            QTRY_COMPARE(boxes->texts, QStringList{QStringLiteral("您所输入的编码不存在！")});
            break;
        case Dialog::AddMember:
            // The add-member dialog is cancelled as soon as it shows.
            whenShown(TJKH, [] { TJKH->reject(); });
            screen->addCustomerButton()->click();
            break;
        case Dialog::QuickStock:
            entry->setFocus();
            // Enter on the empty entry box opens the stock chooser. '+' in its list should add one
            // line and close it.
            whenShown(xspxxs, [] { QTest::keyClick(xspxxs->view(), '+'); });
            QTest::keyClick(entry, Qt::Key_Return);
            QTRY_COMPARE(screen->document().lines().count(), 1);
            QTRY_VERIFY(!xspxxs->isVisible());
            break;
        case Dialog::Payment:
        case Dialog::PaymentCustomerFirst:
            entry->setFocus();
            // Leaving the code box looked the walk-in up, which put the focus in the name box.
            QTest::qWait(20);
            // Focus is set again after the wait, because the lookup moved it.
            entry->setFocus();
            // One line, then "/" to open payment, then F5 with the cash the dialog fills in.
            type(entry, QStringLiteral("6900001"));
            QTest::keyClick(entry, Qt::Key_Slash);
            QVERIFY(XSDJZ->isVisible());
            activate(XSDJZ);
            QTest::keyClick(XSDJZ->amountBox(SalePayment::Cash), Qt::Key_F5);
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
            QVERIFY(!XSDJZ->isVisible());
            break;
        }
        // The widget this row expects to get the keyboard back.
        QWidget *const expected = focus == int(Focus::Entry) ? static_cast<QWidget *>(entry)
            : focus == int(Focus::Name)                      ? screen->customerNameBox()
                                                             : screen->customerCodeBox();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(screen.get()));
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        // The next scan lands on the bill.
        if (expected == entry) {
            // Scanning 6900002 adds exactly one line only if goods entry really receives the keys.
            const int lines = screen->document().lines().count();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6900002"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(screen->document().lines().count(), lines + 1);
        }
    }

    // Stored value beyond the balance shown (20.00) is refused at OK: nothing approved, nothing
    // posted, the dialog stays on the bill.
    void storedValueAboveTheBalanceIsRefused()
    {
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        // takeNewMember sets 0103 directly, without the chooser.
        screen->takeNewMember(QStringLiteral("0103"));
        QCOMPARE(screen->balanceBox()->text().toDouble(), 20.0);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("27.00")); // 售价一 10 × 0.9
        // F5 in goods entry also opens payment.
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F5);
        QVERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        // Stored value fills in the whole 27.00, which is above the 20.00 balance.
        XSDJZ->choiceButton(SalePayment::Choice::StoredValue)->click();
        QCOMPARE(XSDJZ->amountBox(SalePayment::StoredValue)->text(), QStringLiteral("27.00"));
        QTest::keyClick(XSDJZ->amountBox(SalePayment::StoredValue), Qt::Key_F5);

        // Refused with StoredValueShortText. The bill stays F, stock stays at 50, the balance at
        // 20, and the number is unchanged. The dialog remains open.
        QCOMPARE(responder.texts(), QStringList{SalePayment::StoredValueShortText});
        QVERIFY(XSDJZ->isVisible());
        QCOMPARE(db().scalar(QStringLiteral("select coalesce(SH, 'F') from XSD_ZB where ID=?"), {number}).toString(),
                 QStringLiteral("F"));
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001'")).toDouble(), 50.0);
        QCOMPARE(db().scalar(QStringLiteral("select ZHYE from BM_KH where BM='0103'")).toDouble(), 20.0);
        QCOMPARE(screen->numberBox()->text(), number);
        QVERIFY(!screen->document().isApproved());
    }

    // "2" on a line of 3 is a code to search, not a quantity: it finds the goods "6900002" again
    // and starts a second line before the current one.
    void quantityOnlyOnAFreshLine()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        type(screen->quickEntryBox(), QStringLiteral("2"));
        // The found goods go in at row 0 with quantity 1, and the earlier line, now row 1, keeps
        // its 3.
        QCOMPARE(screen->document().lines().count(), 2);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("SL")).toDouble(), 1.0);
        QCOMPARE(screen->document().lines().value(1, QStringLiteral("SL")).toDouble(), 3.0);
        QCOMPARE(responder.texts(), QStringList{});
    }

    // A scanner types faster than a line is priced: a scan, "3" and another scan arrive as one
    // burst of queued key events and are handled in the order typed.
    void keysTypedDuringPricingKeepTheirOrder()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        QLineEdit *box = screen->quickEntryBox();
        // Every key of the three entries is posted before any is handled. Key_0 plus digitValue
        // gives each digit's key code, and each entry ends with Return.
        for (const QString &text : {QStringLiteral("6900001"), QStringLiteral("3"), QStringLiteral("6900002")}) {
            for (const QChar c : text)
                for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(box, new QKeyEvent(t, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c)));
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(box, new QKeyEvent(t, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
        }
        QCOMPARE(screen->document().lines().count(), 0); // nothing handled yet
        QTRY_COMPARE(screen->document().lines().count(), 2);
        // One more pass for any events left after the second line.
        QCoreApplication::processEvents();
        const CounterSale &d = screen->document();
        // New lines go in at row 0, so 0002 comes first and 0001 with the 3 second: 12.34 × 3 + 4
        // = 41.02.
        QCOMPARE((QStringList{d.lines().value(0, QStringLiteral("SPBM")).toString(),
                              d.lines().value(1, QStringLiteral("SPBM")).toString()}),
                 (QStringList{QStringLiteral("0002"), QStringLiteral("0001")}));
        QCOMPARE((QList<double>{d.lines().value(0, QStringLiteral("SL")).toDouble(),
                                d.lines().value(1, QStringLiteral("SL")).toDouble()}),
                 (QList<double>{1, 3}));
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("41.02"));
        QCOMPARE(box->text(), QString());
        QCOMPARE(responder.texts(), QStringList{});
    }

    void goodsWithoutStockAreRefused()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        // A code typed into the grid's goods column.
        screen->appendLine();
        // 0003 has no stock row, so the line is dropped and one message is shown.
        screen->document().lines().setValue(0, QStringLiteral("SPBM"), QStringLiteral("0003"));
        QCOMPARE(screen->document().lines().count(), 0);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
    }

    // A member's level and discount price the lines (half to even on the fill, half up after a
    // change); the next bill is the walk-in buyer's at retail price again.
    void memberPricesThenTheNextBillIsRetail()
    {
        ScriptedResponder responder;
        // With SJ1 equal to the list price, 0103's 0.9 turns 12.34 into 11.106, stored as 11.11.
        db().execute(QStringLiteral("update BM_SP set SJ1=12.34 where BM='0001'"));
        auto screen = shownScreen();
        screen->customerCodeBox()->setFocus();
        screen->customerCodeBox()->selectAll();
        type(screen->customerCodeBox(), QStringLiteral("0103"));
        screen->quickEntryBox()->setFocus();
        QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("1"));
        QCOMPARE(screen->balanceBox()->text(), QStringLiteral("20.00"));
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 11.11);
        type(screen->quickEntryBox(), QStringLiteral("3"));
        // 3 × 11.11 = 33.33. ML is that amount less 3 × 6 cost, so 15.33.
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("JE")).toDouble(), 33.33);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("ML")).toDouble(), 15.33);
        // Goods that allow no discount keep their list price.
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        // 0002 goes in at row 0 at its SJ1 of 3.00.
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 3.0);

        responder.enqueue(Messages::Answer::Yes); // leave the unsaved bill
        // F1 starts a new bill, which asks first because the current one is unsaved.
        QTest::keyClick(screen.get(), Qt::Key_F1);
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("0"));
        QCOMPARE(screen->document().priceLevel(), 0);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 12.34);
    }

    void checkoutNeedsCustomerAndLines_data()
    {
        QTest::addColumn<bool>("withName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Each row gives whether a line is typed and the name cleared, the message expected, and
        // where the keyboard should end.
        QTest::newRow("no lines") << true << QStringLiteral("请先选择商品！") << int(Focus::Entry);
        QTest::newRow("no name") << false << QStringLiteral("请输入客户编码和姓名!") << int(Focus::Name);
    }
    // Refused with the box it concerns ready for typing.
    void checkoutNeedsCustomerAndLines()
    {
        QFETCH(bool, withName);
        QFETCH(QString, message);
        QFETCH(int, focus);
        ScriptedResponder responder;
        auto screen = shownScreen();
        if (!withName) {
            type(screen->quickEntryBox(), QStringLiteral("6900001"));
            // A line is typed, so only the missing name is reported.
            screen->document().setHeader(QStringLiteral("KHMC"), QString());
        }
        // F5 in goods entry asks for checkout.
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{message});
        // Nothing is stored in either case.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 0);
        QCOMPARE(QApplication::focusWidget(),
                 focus == int(Focus::Entry) ? static_cast<QWidget *>(screen->quickEntryBox()) : screen->customerNameBox());
    }

    void chooserTakesTypingAsFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onList"); // the list has the keyboard when the typing starts
        QTest::addColumn<QString>("customer");
        QTest::newRow("phone") << "13900000002" << false << "0002";
        QTest::newRow("card") << "6200000002" << false << "0002";
        QTest::newRow("name") << "钱二" << false << "0002";
        QTest::newRow("phone typed on the list") << "13900000002" << true << "0002";
        // A number nobody has: the list empties and the bill stays on 999.
        QTest::newRow("nobody") << "13999999999" << false << "999";
    }
    // F2, the member's phone, card or name typed and Enter: the list narrows to the member and
    // Enter picks it, never the first member of the whole list. Enter on an empty list picks
    // nothing. The sale is then scanned and paid from the keyboard.
    void chooserTakesTypingAsFilter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, onList);
        QFETCH(QString, customer);
        addMembers();
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        QWidget *typedInto = nullptr;
        QStringList listed;
        bool stayedOpen = false;
        // Runs inside the chooser once it shows. It types at the focus (or on the list), records
        // the rows left, presses Enter and, if the chooser is still up, escapes it.
        whenShown(posxzkh, [&] {
            if (onList)
                posxzkh->view()->setFocus();
            else
                typedInto = QApplication::focusWidget();
            typeAtFocus(typed);
            for (int r = 0; r < posxzkh->view()->model()->rowCount(); ++r)
                listed << posxzkh->view()->model()->index(r, 0).data().toString();
            enterAtFocus();
            stayedOpen = posxzkh->isVisible();
            if (stayedOpen)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F2);
        // When the list did not have the keyboard, typing starts in the filter box.
        if (!onList)
            QCOMPARE(typedInto, static_cast<QWidget *>(posxzkh->filterBox()));
        // The filtered list holds just the member, or nothing at all for an unknown number.
        QCOMPARE(listed, customer == QLatin1String("999") ? QStringList{} : QStringList{customer});
        // The chooser stays open only when nothing was listed.
        QCOMPARE(stayedOpen, listed.isEmpty());
        QCOMPARE(screen->customerCodeBox()->text(), customer);
        // The filter is cleared for the next time the chooser opens.
        QVERIFY(posxzkh->filterBox()->text().isEmpty());

        // The next scan, then "/" and F5 in the payment dialog.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(screen.get()));
        // F3 puts the keyboard back in goods entry.
        QTest::keyClick(screen.get(), Qt::Key_F3);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->quickEntryBox()));
        typeAtFocus(QStringLiteral("6900002"));
        enterAtFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash);
        QVERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        const QSqlRecord head =
            db().rows(QStringLiteral("select SH, KHBM, ZJE, SS, ZL from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("T"));
        QCOMPARE(head.value(1).toString(), customer);
        // One 0002 at 4.00, paid exactly: 4, 4 and no change.
        QCOMPARE((QList<double>{head.value(2).toDouble(), head.value(3).toDouble(), head.value(4).toDouble()}),
                 (QList<double>{4, 4, 0}));
        // Only the member served earns points.
        QCOMPARE(db().scalar(QStringLiteral("select coalesce(ZJF, 0) from BM_KH where BM='0001'")).toDouble(), 0.0);
        // 0002 earns 4 points for 4.00 only when served; 0001, first in the list, earns none.
        QCOMPARE(db().scalar(QStringLiteral("select coalesce(ZJF, 0) from BM_KH where BM='0002'")).toDouble(),
                 customer == QLatin1String("0002") ? 4.0 : 0.0);
    }

    void customerTypedThenScans_data()
    {
        QTest::addColumn<bool>("nameBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Each row gives which box is typed into, what is typed, and the customer code and name
        // expected.
        QTest::newRow("member's card") << false << "6200000002" << "0002" << "钱二";
        // A name in the name box keeps the walk-in's code 999 and stores the typed name.
        QTest::newRow("walk-in's name") << true << "张先生" << "999" << "张先生";
    }
    // A member's card typed into 客户 and Enter, or the walk-in buyer's name and Enter: the
    // keyboard is in the goods entry box, so the next scans are lines of the sale (not digits
    // choosing a price level).
    void customerTypedThenScans()
    {
        QFETCH(bool, nameBox);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, name);
        addMembers();
        ScriptedResponder responder;
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        QLineEdit *box = nameBox ? screen->customerNameBox() : screen->customerCodeBox();
        // The whole box is selected, so the typed text replaces what is there.
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        typeAtFocus(typed);
        enterAtFocus();
        // QTRY waits for the lookup. The keyboard must then be in goods entry.
        QTRY_COMPARE(screen->customerNameBox()->text(), name);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->quickEntryBox()));
        // Two scans of 0002 make two lines, with the price level staying at 0.
        for (int i = 0; i < 2; ++i) {
            typeAtFocus(QStringLiteral("6900002"));
            enterAtFocus();
        }
        QCOMPARE(screen->document().lines().count(), 2);
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("0"));
        QCOMPARE(responder.texts(), QStringList{});
        screen->suspendButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("挂单成功！")});
        // The header keeps the code found and the name typed. ZJE is 4 + 4 = 8.
        const QSqlRecord head = db().rows(QStringLiteral("select KHBM, KHMC, ZJE from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(head.value(0).toString(), code);
        QCOMPARE(head.value(1).toString(), name);
        QCOMPARE(head.value(2).toDouble(), 8.0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {number}).toInt(), 2);
    }

    // End, Delete: the line goes and the keyboard is back in the goods entry box, so the next
    // scan is a new line, not a code typed into the line below.
    void scanAfterDeletingALine()
    {
        ScriptedResponder responder;
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        // End moves the keyboard into the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->grid()->view()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // into 数量's neighbourhood
        // Delete removes one line and hands the keyboard back to goods entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(screen->document().lines().count(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->quickEntryBox()));
        // The rescan adds a line instead of landing in a grid cell.
        typeAtFocus(QStringLiteral("6900002"));
        enterAtFocus();
        QCoreApplication::processEvents();
        QCOMPARE(responder.texts(), QStringList{});
        QCOMPARE(screen->document().lines().count(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash);
        activate(XSDJZ);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QStringList goods;
        // The stored lines show 0001 and 0002 once each, so ZJE is 12.34 + 4.00 = 16.34.
        for (const QSqlRecord &r : db().rows(QStringLiteral("select SPBM, SL from XSD_MX where ID=? order by SPBM"), {number}))
            goods << r.value(0).toString() + QLatin1Char('x') + QString::number(r.value(1).toDouble());
        QCOMPARE(goods, (QStringList{"0001x1", "0002x1"}));
        QCOMPARE(db().scalar(QStringLiteral("select ZJE from XSD_ZB where ID=?"), {number}).toDouble(), 16.34);
    }

    // A scan typed into a line's goods code in the grid is refused and the line keeps its goods;
    // the keyboard is then back in the goods entry box, so the next scan is a line and no line
    // is lost to it.
    void scanIntoAGoodsCellGivesTheEntryBoxBack()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTableView *view = screen->grid()->view();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
        // Row 0's SPBM cell becomes current. The grid's column is mapped to the model column it
        // shows.
        view->setCurrentIndex(view->model()->index(0, screen->grid()->column(screen->grid()->columnIndex(QStringLiteral("SPBM"))).sourceColumn));
        typeAtFocus(QStringLiteral("6900003")); // goods without stock
        enterAtFocus();
        // QTRY waits for the refusal.
        QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
        const auto goodsOfTheBill = [&] {
            QStringList goods;
            for (int r = 0; r < screen->document().lines().count(); ++r)
                goods << screen->document().lines().value(r, QStringLiteral("SPBM")).toString();
            goods.sort();
            return goods;
        };
        // The lines still hold 0001 and 0002, and the grid's row 0 shows the same code as the
        // document's row 0.
        QCOMPARE(goodsOfTheBill(), (QStringList{"0001", "0002"}));
        QCOMPARE(screen->grid()->view()->model()->index(0, screen->grid()->column(screen->grid()->columnIndex(QStringLiteral("SPBM"))).sourceColumn).data().toString(),
                 screen->document().lines().value(0, QStringLiteral("SPBM")).toString());
        // The keyboard comes back to goods entry.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->quickEntryBox()));
        typeAtFocus(QStringLiteral("6900002"));
        enterAtFocus();
        QCoreApplication::processEvents();
        // The next scan adds a third line and shows no new message.
        QCOMPARE(responder.texts().size(), 1);
        QCOMPARE(goodsOfTheBill(), (QStringList{"0001", "0002", "0002"}));
    }

    // "付款金额不能小于应付金额！": the cash typed is selected, so the amount typed next replaces
    // it and the sale stores what the cashier saw. Real message boxes, answered with Enter.
    void shortCashIsReplacedByTheNextAmount()
    {
        ScriptedResponder quiet; // the approval's message, before the boxes below take over
        TXSDJZ::create(dm(), m_owner.get());
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        activate(XSDJZ);
        QLineEdit *cash = XSDJZ->amountBox(SalePayment::Cash);
        // The dialog opens with the cash box focused and the due 37.02 selected, so typing
        // replaces it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cash));
        QTRY_COMPARE(cash->selectedText(), QStringLiteral("37.02"));
        typeAtFocus(QStringLiteral("30"));
        QCOMPARE(cash->text(), QStringLiteral("30"));
        {
            // Real boxes are used only for the short-payment warning. Leaving the block hands
            // messages back to quiet.
            AnsweredBoxes boxes;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
            // 30 is below 37.02, so the payment is refused.
            QCOMPARE(boxes.texts, QStringList{SalePayment::ShortPaymentText});
        }
        activate(XSDJZ);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cash));
        // After the box, 30 is selected again, so 50 replaces it instead of making 3050.
        QCOMPARE(cash->selectedText(), QStringLiteral("30"));
        typeAtFocus(QStringLiteral("50"));
        QCOMPARE(cash->text(), QStringLiteral("50"));
        QCOMPARE(XSDJZ->changeBox()->text(), QStringLiteral("12.98"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        // Only the approval reached quiet.
        QCOMPARE(quiet.texts(), QStringList{QStringLiteral("审核通过成功！")});
        const QSqlRecord head = db().rows(QStringLiteral("select SH, SS, ZL from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("T"));
        // The stored SS 50 and ZL 12.98 match what the cashier saw.
        QCOMPARE((QList<double>{head.value(1).toDouble(), head.value(2).toDouble()}), (QList<double>{50, 12.98}));
    }
};

QTEST_MAIN(TestTPOSxsd)
#include "tst_tposxsd.moc"
