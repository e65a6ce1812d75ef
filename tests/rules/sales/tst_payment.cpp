/*
 * Tests the sales payment dialog logic and the approval of a sale, driving both without a GUI
 * against a fresh test database per test. Each test gets a saved sale from savedSale(), and many
 * register a SaleWindow under a tag so the dialog can reach the document as its PaymentTarget. A
 * SaleWindow must exist before show() because show() ends with takeCaller on the back-office tag.
 * Scripted cashier steps go through run(), then confirm(). The test then checks the dialog's texts
 * and refusal, the stored XSD_ZB row, the member's balances in BM_KH and the texts collected by
 * ScriptedResponder.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "rules/sales/payment.h"
#include "rules/sales/salesdocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// Number of the sale every test loads and saves; stored() reads its header row by this ID.
const QString Number = QStringLiteral("2026031485300001");
// Exact message text the tests expect after a successful approval; failures are checked against
// other texts.
const QString ApprovedText = QStringLiteral("审核通过成功！");

// The sales window's side of the payment, over its document.
class SaleWindow : public PaymentTarget
{
public:
    // The registration is made in the initializer list and kept in m_tag, so the window can be
    // found by tag for as long as the registration is held.
    SaleWindow(SalesDocument &doc, const QString &tag)
        : m_doc(doc), m_tag(PaymentTargets::callers().add(tag, this))
    {
    }
    // Releasing the registration lets staleCaller check that a dialog whose caller has gone
    // refuses with CallerClosedText.
    void closeWindow() { m_tag.release(); }

    QString paymentDocumentNumber() const override { return m_doc.number(); }
    bool paymentDocumentApproved() const override { return m_doc.isApproved(); }
    // The total due is read from the ZJE header field at the moment it is asked for, so a line
    // added after the dialog opened gives a different total.
    double paymentDocumentTotal() const override { return Database::toNumber(m_doc.header(QStringLiteral("ZJE"))); }
    double paymentCustomerBalance() const override { return m_doc.customerBalance(); }
    // Writing goes through the same SalePayment::writeInto the approval tests call directly, so
    // both paths store the figures identically.
    void writePayment(const PaymentFigures &payment) override { SalePayment::writeInto(m_doc, payment); }
    // Approval is delegated to the document; any refusal and its message come from setApproved,
    // not from this window.
    void approvePayment() override { m_doc.setApproved(true); }

private:
    // Held by reference: the SalesDocument must outlive the window.
    SalesDocument &m_doc;
    // Declared after m_doc, so the document reference is bound before the registration hands out
    // this pointer.
    TargetRegistration<PaymentTarget> m_tag;
};

// Maps a step's box name to SalePayment::Box by list position, so the list order must match the
// enum order of the boxes.
SalePayment::Box boxNamed(const QString &name)
{
    // Five boxes; unlike the choice list there is no "combined" entry, so debt sits at index 4
    // here.
    static const QStringList names{QStringLiteral("cash"), QStringLiteral("sv"), QStringLiteral("card"),
                                   QStringLiteral("voucher"), QStringLiteral("debt")};
    // A name missing from the list gives index -1, cast as it is.
    return SalePayment::Box(names.indexOf(name));
}

// Same position-based mapping for the way to pay; "combined" comes before "debt", so indexes
// differ from boxNamed from the fifth name on.
SalePayment::Choice choiceNamed(const QString &name)
{
    static const QStringList names{QStringLiteral("cash"), QStringLiteral("sv"), QStringLiteral("card"),
                                   QStringLiteral("voucher"), QStringLiteral("combined"), QStringLiteral("debt")};
    return SalePayment::Choice(names.indexOf(name));
}

// "choose:<kind>", "<box>=<text>" (typed or set), "leave:<box>".
void run(SalePayment &payment, const QStringList &steps)
{
    // Steps run in order, and each one acts on the dialog as the previous steps left it.
    for (const QString &step : steps) {
        // The prefix lengths 7 and 6 cut "choose:" and "leave:" off to get the name. Any other
        // step is split at the first '=' into box name and text; "cash=" sets an empty text.
        if (step.startsWith(QLatin1String("choose:")))
            payment.choose(choiceNamed(step.mid(7)));
        else if (step.startsWith(QLatin1String("leave:")))
            payment.leave(boxNamed(step.mid(6)));
        else
            payment.setText(boxNamed(step.section(QLatin1Char('='), 0, 0)), step.section(QLatin1Char('='), 1));
    }
}

using Figures = QList<double>; // SS, SS_CZ, SS_SK, SS_DJQ, ZL, QK

} // namespace

class TestPayment : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and dropped in cleanup, so every test function and data row starts from
    // the same database.
    std::unique_ptr<TestHome> m_home;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // The saved sale of 35.50 to member 0101, whose stored value is 20.
    std::unique_ptr<SalesDocument> savedSale()
    {
        // Loading an unused number starts a new sale under Number; the customer and one line of
        // item 0001 follow, which makes the 35.50 total from its price.
        auto doc = std::make_unique<SalesDocument>(dm());
        doc->load(Number);
        doc->takeCustomer(db().rows(QStringLiteral("select * from BM_KH where BM='0101'")).value(0));
        doc->quickEntry(QStringLiteral("0001"), -1);
        // A failed save yields null; callers QVERIFY the pointer before using it.
        if (!doc->save())
            return nullptr;
        // Customer info is loaded after the save, so the document holds the member's stored-value
        // balance of 20 that the dialog and approval use.
        doc->loadCustomerInfo();
        return doc;
    }
    // The dialog shown by the window: "现金", then the caller's due into the label and cash box.
    static void show(SalePayment &payment, const QString &due)
    {
        // Choosing cash first puts the due into the cash box and locks the others. Setting the
        // cash text again after the due text makes the change start at 0.00, e.g. 35.50 paid
        // against 35.50 due.
        payment.choose(SalePayment::Choice::Cash);
        payment.setDueText(due);
        payment.setText(SalePayment::Cash, due);
        // Binds the dialog to whichever window is registered under the back-office tag; confirm
        // later checks that this caller still shows the same document.
        payment.takeCaller(PaymentTargets::BackOfficeTag);
    }
    // The query is parameterized with Number; value(0) gives an empty record if the row is
    // missing.
    QSqlRecord stored() { return db().rows(QStringLiteral("select * from XSD_ZB where ID=?"), {Number}).value(0); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The clock is fixed so anything dated by the sale is the same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two price decimals, matching the cent rounding the payment rows expect.
        dm().PriceDecimals = 2;
        // Item 0001 priced 35.5, the single line of the saved sale.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, TDZ, TJF, JFGZ) "
                                    "values ('0001', '大米', '6900001', 'DM', '袋', 35.5, 1, 0, '')"));
        // Stock of 50 for item 0001; approvalRefusesPartsAgainstTheDue expects it to move by the
        // line quantity only when approval succeeds.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                    "values ('0001', 'A1', '2027-01-01 00:00:00', 50, 1000, 20)"));
        // Member 0101 with a stored-value balance (ZHYE) of 20 and debt (ZHQK) of 0, the limits
        // the stored-value rows test against.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) "
                                    "values ('0101', '王一', 'WY', '原价', 1, 20, 0)"));
    }
    void cleanup() { m_home.reset(); }

    void payment_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("changeShown");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("changeAtOk");
        // The six figures follow the order of PaymentFigures fields assigned in
        // approvalRefusesPartsAgainstTheDue: cash, stored value, card, voucher, change, debt. An
        // empty list is used where nothing may be written.
        QTest::addColumn<Figures>("written");

        const QString shortText = SalePayment::ShortPaymentText;
        // Typing 5 then 50 leaves 50 in the box: 50 - 35.50 = 14.50 change, which is stored as ZL.
        QTest::newRow("cash with change") << QStringList{"cash=5", "cash=50", "leave:cash"} << "14.50" << ""
                                          << "14.50" << Figures{50, 0, 0, 0, 14.5, 0};
        // Choosing debt puts the whole 35.50 into the debt box, stored as QK.
        QTest::newRow("on account") << QStringList{"choose:debt"} << "0.00" << "" << "0.00"
                                    << Figures{0, 0, 0, 0, 0, 35.5};
        QTest::newRow("by card") << QStringList{"choose:card"} << "0.00" << "" << "0.00" << Figures{0, 0, 35.5, 0, 0, 0};
        QTest::newRow("combined cash and card")
            << QStringList{"choose:combined", "cash=20", "card=15.50", "leave:card"} << "0.00" << "" << "0.00"
            << Figures{20, 0, 15.5, 0, 0, 0};
        QTest::newRow("stored value within the balance")
            << QStringList{"choose:combined", "cash=15.5", "sv=20"} << "0.00" << "" << "0.00"
            << Figures{15.5, 20, 0, 0, 0, 0};
        // 30 against 35.50 shows -5.50 and is refused as short.
        QTest::newRow("short cash") << QStringList{"cash=30"} << "-5.50" << shortText << "-5.50" << Figures{};
        // While typing, an emptied box leaves the change as it was; OK works it out again.
        QTest::newRow("cash box emptied") << QStringList{"cash=50", "cash="} << "14.50" << shortText << "-35.50"
                                          << Figures{};
        // Leaving the emptied box does not refresh the change either; only confirm counts the
        // empty box as 0, giving -35.50.
        QTest::newRow("cash box emptied and left")
            << QStringList{"cash=50", "cash=", "leave:cash"} << "14.50" << shortText << "-35.50" << Figures{};
        // A box set back to 0.00 keeps the shown change at 0.00, as an emptied box does. At OK,
        // 25.50 against 35.50 gives -10.00 and a short refusal.
        QTest::newRow("card back to 0.00 under 联合结账")
            << QStringList{"choose:combined", "cash=25.50", "card=10", "card=0.00"} << "0.00" << shortText << "-10.00"
            << Figures{};
        // Choosing stored value puts the full 35.50 into that box, more than the balance of 20.
        QTest::newRow("stored value above the balance")
            << QStringList{"choose:sv"} << "0.00" << SalePayment::StoredValueShortText << "0.00" << Figures{};
        // A number this large is refused as out of range, and the change keeps the 0.00 left by
        // show.
        QTest::newRow("a scanned barcode in the cash box")
            << QStringList{"cash=6901234567890"} << "0.00" << "金额超出范围！" << "0.00" << Figures{};
        QTest::newRow("letters in the voucher box")
            << QStringList{"choose:combined", "voucher=12abc"} << "0.00" << "请输入正确的金额！" << "0.00" << Figures{};
        // A part against the amount due would invent money: refused as an amount that is wrong.
        QTest::newRow("stored value below 0 beside more cash")
            << QStringList{"choose:combined", "cash=70", "sv=-50"} << "-15.50" << "请输入正确的金额！" << "-15.50"
            << Figures{};
        // 55.50 - 20 = 35.50 matches the due, yet the negative debt part is refused.
        QTest::newRow("debt below 0 beside more cash")
            << QStringList{"choose:combined", "cash=55.50", "debt=-20"} << "0.00" << "请输入正确的金额！" << "0.00"
            << Figures{};
        // Choosing card fills it with 35.50; -35.50 then gives -35.50 - 35.50 = -71.00.
        QTest::newRow("card below 0") << QStringList{"choose:card", "card=-35.50"} << "-71.00" << "请输入正确的金额！"
                                      << "-71.00" << Figures{};
        // Money is typed in cents: each box is rounded once (half up) as typed, and the change
        // and every figure stored follow from those cents.
        QTest::newRow("cash with half a cent") << QStringList{"cash=50.005", "leave:cash"} << "14.51" << "" << "14.51"
                                               << Figures{50.01, 0, 0, 0, 14.51, 0};
        // 50.004 rounds down to 50.00, so the change is the same as for 50.
        QTest::newRow("cash below half a cent") << QStringList{"cash=50.004"} << "14.50" << "" << "14.50"
                                                << Figures{50, 0, 0, 0, 14.5, 0};
        // 15.504 rounds to 15.50 and 19.995 to 20.00, exactly the due and exactly the balance.
        QTest::newRow("the whole balance typed with a fraction")
            << QStringList{"choose:combined", "cash=15.504", "sv=19.995", "leave:sv"} << "0.00" << "" << "0.00"
            << Figures{15.5, 20, 0, 0, 0, 0};
        // 20.005 rounds up to 20.01, one cent beyond the balance; the change 15.50 + 20.01 - 35.50
        // = 0.01 is shown, but the payment is refused.
        QTest::newRow("stored value half a cent beyond the balance")
            << QStringList{"choose:combined", "cash=15.5", "sv=20.005"} << "0.01" << SalePayment::StoredValueShortText
            << "0.01" << Figures{};
        // 20.125 rounds to 20.13 and 15.374 to 15.37, which together make the 35.50 due.
        QTest::newRow("card and voucher with fractions")
            << QStringList{"choose:combined", "cash=0", "card=20.125", "voucher=15.374"} << "0.00" << "" << "0.00"
            << Figures{0, 0, 20.13, 15.37, 0, 0};
    }
    // The cashier's steps, then OK: the payment written and approved, or refused with nothing
    // written.
    void payment()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, changeShown);
        QFETCH(QString, refusal);
        QFETCH(QString, changeAtOk);
        QFETCH(Figures, written);
        // Created before any dialog step so it records every message text shown during the test.
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        // The window must be registered before show(), whose takeCaller looks it up by tag.
        SaleWindow window(*doc, PaymentTargets::BackOfficeTag);
        SalePayment payment;
        show(payment, QStringLiteral("35.50"));
        run(payment, steps);
        QCOMPARE(payment.changeText(), changeShown);

        // The change is read again after confirm because confirm recomputes it, e.g. an emptied
        // box then counts as 0.
        QCOMPARE(payment.confirm().refusal, refusal);
        QCOMPARE(payment.changeText(), changeAtOk);
        // This calls the stored() method; the local list named stored declared further down
        // shadows it only from there on.
        const QSqlRecord row = stored();
        // A refused payment must leave the row unapproved with no cash figure written and no
        // approval message shown.
        if (!refusal.isEmpty()) {
            QCOMPARE(row.value(QStringLiteral("SH")).toString(), QStringLiteral("F"));
            QVERIFY(row.value(QStringLiteral("SS")).isNull());
            QVERIFY(!responder.texts().contains(ApprovedText));
            return;
        }
        // On success the approval message is the only text shown.
        QCOMPARE(responder.texts(), QStringList{ApprovedText});
        QCOMPARE(row.value(QStringLiteral("SH")).toString(), QStringLiteral("T"));
        Figures stored;
        // Numbers are read through Database::toNumber in the column order of the written list.
        for (const char *field : {"SS", "SS_CZ", "SS_SK", "SS_DJQ", "ZL", "QK"})
            stored << Database::toNumber(row.value(QLatin1String(field)));
        QCOMPARE(stored, written);
        // Every money figure stored, the member's balances included, is whole cents.
        const QSqlRecord member = db().rows(QStringLiteral("select ZHYE, ZHQK from BM_KH where BM='0101'")).value(0);
        // The member's balance and debt are appended so the whole-cents check covers them too.
        stored << Database::toNumber(member.value(0)) << Database::toNumber(member.value(1));
        for (double figure : std::as_const(stored))
            QVERIFY2(Decimal::isWholeCents(figure), qPrintable(Decimal::toText(figure)));
    }

    // Leaving the stored-value box keeps what was typed, unless it held a fraction of a cent:
    // then it shows the cents it pays.
    void storedValueBoxShowsItsCents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "20" << "20";
        QTest::newRow("cents") << "12.50" << "12.50";
        QTest::newRow("half a cent") << "12.505" << "12.51";
        QTest::newRow("not an amount") << "12a" << "12a";
    }
    void storedValueBoxShowsItsCents()
    {
        QFETCH(QString, typed);
        SalePayment payment;
        // No window or caller is needed: the box text is handled inside the dialog alone.
        payment.setDueText(QStringLiteral("35.50"));
        payment.choose(SalePayment::Choice::Combined);
        payment.setText(SalePayment::StoredValue, typed);
        // Leaving the box is what rewrites a fractional amount to its cents, e.g. 12.505 becomes
        // 12.51. A text that is not an amount is left as typed.
        payment.leave(SalePayment::StoredValue);
        QTEST(payment.text(SalePayment::StoredValue), "shown");
    }

    // A stored payment part with a fraction of a cent, whatever window wrote it, is refused by
    // the approval inside its transaction; nothing changes.
    void approvalRefusesAFractionOfACent()
    {
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        // Saved once before writing, so the later save only adds the payment figures.
        QVERIFY(doc->save());
        PaymentFigures p;
        // 15.495 + 20.005 = 35.50 matches the due, so only the fractions of a cent can cause the
        // refusal.
        p.cash = 15.495;
        p.storedValue = 20.005;
        SalePayment::writeInto(*doc, p);
        QVERIFY(doc->save());
        // Cleared so that only the approval's message is compared.
        responder.clear();
        // A text snapshot of the whole database, compared after the refused approval to show that
        // nothing changed.
        const QString before = DatabaseText::read(db());
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！请输入正确的金额！")});
        QCOMPARE(DatabaseText::read(db()), before);
    }

    void shortPaymentNamesTheChosenBox_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("box");
        QTest::newRow("cash") << QStringList{"cash=30"} << int(SalePayment::Cash);
        // Choosing card fills its box with the due; typing 30 then makes it short.
        QTest::newRow("card") << QStringList{"choose:card", "card=30"} << int(SalePayment::Card);
        QTest::newRow("voucher") << QStringList{"choose:voucher", "voucher=30"} << int(SalePayment::Voucher);
        // Paid in parts, no one part is short: the dialog keeps the box being typed in.
        QTest::newRow("in parts") << QStringList{"choose:combined", "cash=30"} << -1;
    }
    // A short payment concerns the box of the way chosen to pay.
    void shortPaymentNamesTheChosenBox()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, box);
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        SaleWindow window(*doc, PaymentTargets::BackOfficeTag);
        SalePayment payment;
        show(payment, QStringLiteral("35.50"));
        run(payment, steps);
        const SalePayment::Outcome outcome = payment.confirm();
        QCOMPARE(outcome.refusal, SalePayment::ShortPaymentText);
        QCOMPARE(outcome.box, box);
    }

    // The box a refused part concerns, for the dialog to put the focus back on.
    void refusedPartNamesItsBox()
    {
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        SaleWindow window(*doc, PaymentTargets::BackOfficeTag);
        SalePayment payment;
        show(payment, QStringLiteral("35.50"));
        // 45.50 - 10 = 35.50 matches the due; the refusal comes from the negative voucher part
        // alone.
        run(payment, {QStringLiteral("choose:combined"), QStringLiteral("cash=45.50"), QStringLiteral("voucher=-10")});
        const SalePayment::Outcome outcome = payment.confirm();
        QCOMPARE(outcome.refusal, SalePayment::InvalidAmountText);
        QCOMPARE(outcome.box, int(SalePayment::Voucher));
    }

    void approvalRefusesPartsAgainstTheDue_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<Figures>("parts"); // SS, SS_CZ, SS_SK, SS_DJQ, ZL, QK
        QTest::addColumn<bool>("approved");
        QTest::addColumn<double>("balanceAfter");
        QTest::addColumn<double>("debtAfter");
        // 85.5 - 50 = 35.5 matches the due, but a negative stored-value part would raise the
        // balance. It is refused, so the balance stays 20 and the debt 0.
        QTest::newRow("stored value raised") << 1.0 << Figures{85.5, -50, 0, 0, 0, 0} << false << 20.0 << 0.0;
        QTest::newRow("debt lowered") << 1.0 << Figures{55.5, 0, 0, 0, 0, -20} << false << 20.0 << 0.0;
        QTest::newRow("voucher below 0") << 1.0 << Figures{40, 0, 0, -4.5, 0, 0} << false << 20.0 << 0.0;
        // 15.5 cash plus the whole balance of 20 pays 35.5, leaving the balance at 0.
        QTest::newRow("paid as due") << 1.0 << Figures{15.5, 20, 0, 0, 0, 0} << true << 0.0 << 0.0;
        // A sale of negative quantities pays back, as before: its parts are below 0.
        QTest::newRow("negative sale back to stored value")
            << -1.0 << Figures{0, -35.5, 0, 0, 0, 0} << true << 55.5 << 0.0;
        QTest::newRow("negative sale with debt above 0")
            << -1.0 << Figures{-45.5, 0, 0, 0, 0, 10} << false << 20.0 << 0.0;
    }
    // Whatever window wrote the payment, the approval refuses parts against the amount due in
    // its transaction, with its failure message and the reason; nothing changes.
    void approvalRefusesPartsAgainstTheDue()
    {
        QFETCH(double, quantity);
        QFETCH(Figures, parts);
        QFETCH(bool, approved);
        QFETCH(double, balanceAfter);
        QFETCH(double, debtAfter);
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        // Only the negative-quantity rows change the line and save again, which makes the due
        // negative before the parts are written.
        if (quantity != 1) {
            QVERIFY(doc->lines().setValue(0, QStringLiteral("SL"), quantity));
            QVERIFY(doc->save());
        }
        // Read fresh on each call, so it can be compared before and after the approval.
        const auto stock = [&] { return db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001'")).toDouble(); };
        const double stockBefore = stock();
        PaymentFigures p;
        p.cash = parts[0];
        p.storedValue = parts[1];
        p.card = parts[2];
        p.voucher = parts[3];
        p.change = parts[4];
        p.debt = parts[5];
        // Parts are written straight into the document with no dialog, so the approval's own check
        // is the only one applied.
        SalePayment::writeInto(*doc, p);
        responder.clear();
        QCOMPARE(doc->setApproved(true), approved);
        QCOMPARE(responder.texts(), QStringList{approved ? ApprovedText
                                                         : QStringLiteral("审核通过失败！") + SalePayment::PartSignText});
        QCOMPARE(stored().value(QStringLiteral("SH")).toString(), approved ? QStringLiteral("T") : QStringLiteral("F"));
        const QSqlRecord member = db().rows(QStringLiteral("select ZHYE, ZHQK from BM_KH where BM='0101'")).value(0);
        QCOMPARE(Database::toNumber(member.value(0)), balanceAfter);
        QCOMPARE(Database::toNumber(member.value(1)), debtAfter);
        // Approval moves stock by the line quantity: 50 becomes 49 for a sale of 1, and 51 for a
        // sale of -1.
        QCOMPARE(stock(), approved ? stockBefore - quantity : stockBefore);
    }

    // The choice rule: one kind's box with the amount due, the rest "0.00" and locked;
    // "联合结账" opens all five as they are.
    void choices()
    {
        SalePayment payment;
        payment.setDueText(QStringLiteral("35.50"));
        // Choosing one kind fills only its box with the due and sets the rest to "0.00".
        payment.choose(SalePayment::Choice::Voucher);
        for (int b = 0; b < SalePayment::BoxCount; ++b) {
            QCOMPARE(payment.isEnabled(SalePayment::Box(b)), b == SalePayment::Voucher);
            QCOMPARE(payment.text(SalePayment::Box(b)),
                     b == SalePayment::Voucher ? QStringLiteral("35.50") : QStringLiteral("0.00"));
        }
        // Switching to combined keeps the voucher box at 35.50, so the change stays 0.00.
        payment.choose(SalePayment::Choice::Combined);
        for (int b = 0; b < SalePayment::BoxCount; ++b)
            QVERIFY(payment.isEnabled(SalePayment::Box(b)));
        QCOMPARE(payment.text(SalePayment::Voucher), QStringLiteral("35.50"));
        QCOMPARE(payment.changeText(), QStringLiteral("0.00"));
    }

    void staleCaller_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("window closed") << "close" << SalePayment::CallerClosedText;
        QTest::newRow("another document shown") << "load" << SalePayment::CallerChangedText;
        QTest::newRow("approved meanwhile") << "approve" << SalePayment::CallerChangedText;
        QTest::newRow("another total") << "line" << SalePayment::CallerChangedText;
    }
    // The dialog waits without blocking the window: at OK the window must still show the same
    // unapproved document with the amount due, or nothing is written.
    void staleCaller()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        SaleWindow window(*doc, PaymentTargets::BackOfficeTag);
        SalePayment payment;
        show(payment, QStringLiteral("35.50"));
        // 50 typed in cash would be acceptable, so any refusal comes from what happens to the
        // window meanwhile.
        payment.setText(SalePayment::Cash, QStringLiteral("50"));

        if (meanwhile == QLatin1String("close"))
            window.closeWindow();
        else if (meanwhile == QLatin1String("load"))
            doc->load(QStringLiteral("2026031485300002"));
        else if (meanwhile == QLatin1String("approve"))
            QVERIFY(doc->setApproved(true));
        else
            doc->quickEntry(QStringLiteral("DM"), 0);
        // Cleared so messages from the approval done meanwhile are not counted.
        responder.clear();

        QCOMPARE(payment.confirm().refusal, refusal);
        // A stale caller is refused silently: no message at all, not only no approval text.
        QVERIFY(responder.messages().isEmpty());
        QVERIFY(stored().value(QStringLiteral("SS")).isNull());
        // Checks the document in memory as well, since a write into it without a save would not
        // show in the database.
        QVERIFY(Database::toNumber(doc->header(QStringLiteral("SS"))) == 0);
    }

    // The front counter never names itself: every tag but "THT" reaches its sale screen.
    void callerTags()
    {
        auto doc = savedSale();
        QVERIFY(doc);
        SaleWindow counter(*doc, PaymentTargets::FrontCounterTag);
        // A window under the front-counter tag is found both by an empty tag and by "POS".
        QCOMPARE(PaymentTargets::find(QString()), &counter);
        QCOMPARE(PaymentTargets::find(QStringLiteral("POS")), &counter);
        // The back-office tag does not reach the front-counter window, so a back-office dialog
        // cannot write into it.
        QCOMPARE(PaymentTargets::find(PaymentTargets::BackOfficeTag), nullptr);
    }

    // Two tills: the window showed a balance of 20, another till spent 15 of it since. The
    // approval reads the balance again inside its transaction and refuses; nothing changes.
    void storedValueSpentMeanwhile()
    {
        ScriptedResponder responder;
        auto doc = savedSale();
        QVERIFY(doc);
        // The balance the dialog will check against is the 20 loaded by savedSale.
        QCOMPARE(doc->customerBalance(), 20.0);
        SaleWindow window(*doc, PaymentTargets::BackOfficeTag);
        SalePayment payment;
        show(payment, QStringLiteral("35.50"));
        // 20.50 + 15 = 35.50, with 15 within the balance the window shows.
        run(payment, {QStringLiteral("choose:combined"), QStringLiteral("cash=20.50"), QStringLiteral("sv=15")});

        // A second, separate connection to the test database stands for the other till; its update
        // lowers the stored balance to 5.
        Database otherTill(QStringLiteral("other till"));
        QVERIFY(m_home->openDatabase(otherTill));
        otherTill.execute(QStringLiteral("update BM_KH set ZHYE = ZHYE - 15 where BM='0101'"));

        // The dialog checks against the balance of 20 it was shown, so confirm passes and the
        // refusal comes from the approval.
        QVERIFY(payment.confirm().refusal.isEmpty()); // the shown balance still allowed it
        QCOMPARE(responder.texts(),
                 QStringList{QStringLiteral("审核通过失败！") + SalePayment::StoredValueShortText});
        QCOMPARE(stored().value(QStringLiteral("SH")).toString(), QStringLiteral("F"));
        QVERIFY(!doc->isApproved());

        // Within what is left it goes through.
        responder.clear();
        // Reloading the customer info makes the document show the remaining balance of 5.
        doc->loadCustomerInfo();
        // 5 + 30.50 = 35.50, within the new balance. The same dialog is confirmed again after the
        // failed approval.
        payment.setText(SalePayment::StoredValue, QStringLiteral("5"));
        payment.setText(SalePayment::Cash, QStringLiteral("30.50"));
        QVERIFY(payment.confirm().refusal.isEmpty());
        QCOMPARE(responder.texts(), QStringList{ApprovedText});
        QCOMPARE(Database::toNumber(stored().value(QStringLiteral("SS_CZ"))), 5.0);
    }
};

// Runs the tests with a core application only, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestPayment)
#include "tst_payment.moc"
