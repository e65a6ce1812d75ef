/*
 * Checks the shop's cash reports against figures worked by hand from one small fixture: the
 * per-kind sums of the day book (cashSums), the profit-and-cash breakdown (profitCash) and the
 * journal with its brought- and carried-forward balances. init gives each test a fresh TestHome,
 * which insertShop fills with the same documents, so rows that one test adds never reach another.
 * One test checks that the three reports count the same cash. Later tests add their own rows to
 * check exact decimal sums, amounts past 32 bits, line order with zero lines hidden, and how long
 * details are cut.
 */
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "rules/reports/cashreports.h"
#include "tests/support/testenv.h"

#include <QTest>

using namespace CashReports;

namespace {

// Today is two days after Day2, so the receipt SK2 dated 2024-05-04 falls after any range that
// ends on Day2 and shows up only in the carried-forward balance.
const QDate Day1(2024, 5, 1);
const QDate Day2(2024, 5, 2);
const QDate Today(2024, 5, 4);

// Two days of every document kind that moves money, approved or not, and one receipt two days
// later for the carried-forward balance. Figures worked out by hand in the tests below.
void insertShop(const Database &db)
{
    // The expected figures below leave out XS4, RK2, CZ2 and CZ4, whose SH is 'F', '' or NULL.
    // SRD_ZB and ZCD_ZB rows carry no SH column at all and are counted.
    const char *statements[] = {
        // Day 1: a sale of 98.00 paid with 100.00, a purchase half on credit, other income at
        // midnight, a recharge and a cancelled one.
        "insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, SS, ZL, SS_CZ, SS_SK, SS_DJQ, QK, ZML, SH) values "
        "('XS1', '2024-05-01 09:00:00', 'K01', '张三', 98, 100, 2, 0, 0, 0, 0, 20, 'T')",
        "insert into RKD_ZB (ID, RQ, GHSBM, GHSMC, ZJE, SF, QK, SH) values "
        "('RK1', '2024-05-01 10:00:00', 'G01', '供货商甲', 500, 300, 200, 'T')",
        "insert into SRD_ZB (ID, XM, RQ, JE) values ('SR1', '房租收入', '2024-05-01 00:00:00', 50)",
        "insert into CZD_ZB (ID, KH, RQ, JE, SH) values ('CZ1', 'VIP001', '2024-05-01 11:00:00', 200, 'T'), "
        "('CZ2', 'VIP002', '2024-05-01 12:00:00', 1000, 'F')",
        // Day 2: a sale on credit at the last minute, a sale partly on stored value, card and
        // voucher with change, an unapproved sale, a return with a negative margin, a purchase
        // return, a payment, a receipt, an expense, a recharge, an unsaved-flag recharge and an
        // unapproved purchase.
        "insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, SS, ZL, SS_CZ, SS_SK, SS_DJQ, QK, ZML, SH) values "
        "('XS2', '2024-05-02 23:59:30', 'K02', '李四', 60, 0, 0, 0, 0, 0, 60, 10, 'T'), "
        "('XS3', '2024-05-02 10:00:00', 'K01', '张三', 30.3, 20.2, 0.1, 5.05, 5.05, 0.1, 0, 3.3, 'T'), "
        "('XS4', '2024-05-02 11:00:00', 'K01', '张三', 999, 999, 0, 0, 0, 0, 0, 99, 'F')",
        "insert into XTD_ZB (ID, RQ, KHBM, KHMC, ZJE, SF, QK, ZML, SH) values "
        "('XT1', '2024-05-02 12:00:00', NULL, '散客', 15, 15, 0, -4, 'T')",
        "insert into THD_ZB (ID, RQ, GHSBM, GHSMC, ZJE, SS, QK, SH) values "
        "('TH1', '2024-05-02 13:00:00', 'G01', '供货商甲', 40, 30, 10, 'T')",
        "insert into FKD_ZB (ID, RQ, GHSBM, GHSMC, SS, SH) values "
        "('FK1', '2024-05-02 14:00:00', 'G01', '供货商甲', 120, 'T')",
        "insert into SKD_ZB (ID, RQ, KHBM, KHMC, SS, SH) values "
        "('SK1', '2024-05-02 15:00:00', 'K02', '李四', 45, 'T'), "
        "('SK2', '2024-05-04 08:00:00', 'K02', '李四', 8, 'T')",
        "insert into ZCD_ZB (ID, XM, RQ, JE) values ('ZC1', '水电费', '2024-05-02 16:00:00', 12.5)",
        "insert into CZD_ZB (ID, KH, RQ, JE, SH) values ('CZ3', 'VIP001', '2024-05-02 17:00:00', 100, 'T'), "
        "('CZ4', 'VIP003', '2024-05-02 18:00:00', 77, NULL)",
        "insert into RKD_ZB (ID, RQ, GHSBM, GHSMC, ZJE, SF, QK, SH) values "
        "('RK2', '2024-05-02 19:00:00', 'G02', '供货商乙', 999, 999, 0, '')",
    };
    // Each statement runs on its own. The shop is the same in every test because init calls this
    // on a new home each time.
    for (const char *sql : statements)
        db.execute(QString::fromUtf8(sql));
}

// Prints two decimals, so expectations read as money and do not depend on the last binary digits
// of the doubles.
QString fixed(double v)
{
    return Decimal::toFixed(v, 2);
}

} // namespace

class TestCashReports : public QObject
{
    Q_OBJECT
private:
    // Created in init and dropped in cleanup, so each test slot starts from an untouched fixture.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        insertShop(db());
    }
    void cleanup() { m_home.reset(); }

    // The day book's boxes: a sale counts what was taken less the change.
    void cashSumsByRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // purchases, purchase returns, sales, sales returns, receipts, payments, other income,
        // expenses, recharges, cash
        QTest::addColumn<QStringList>("boxes");
        // Day 1: the sale counts 100 taken less 2 change = 98.00. Purchases count RK1's 300 paid,
        // not its 200 on credit. Cash is 98 + 50 + 200 - 300 = 48.00.
        QTest::newRow("day 1") << Day1 << Day1
                               << QStringList{"300.00", "0.00", "98.00", "0.00", "0.00", "0.00", "50.00", "0.00",
                                              "200.00", "48.00"};
        // Day 2: XS3 gives 20.20 - 0.10 = 20.10, and XS2 at 23:59:30 is still on the day but adds
        // nothing because it is all on credit. Cash in is 20.10 + 30 + 45 + 100 = 195.10, cash out
        // is 15 + 120 + 12.50 = 147.50, and 47.60 is left.
        QTest::newRow("day 2, its last minute in") << Day2 << Day2
                               << QStringList{"0.00", "30.00", "20.10", "15.00", "45.00", "120.00", "0.00", "12.50",
                                              "100.00", "47.60"};
        // Each box is the sum of the two days, e.g. sales 98 + 20.10 = 118.10 and cash 48 + 47.60
        // = 95.60.
        QTest::newRow("both days") << Day1 << Day2
                                   << QStringList{"300.00", "30.00", "118.10", "15.00", "45.00", "120.00", "50.00",
                                                  "12.50", "300.00", "95.60"};
        // A reversed range matches no document and gives zeros in every box.
        QTest::newRow("start after end") << Day2 << Day1
                                         << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                                        "0.00", "0.00"};
    }
    void cashSumsByRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, boxes);
        // s.cash() is compared as a box of its own, so its way of netting the other boxes is
        // checked against the hand figure.
        const CashSums s = cashSums(db(), from, to);
        const QStringList shown{fixed(s.purchases), fixed(s.purchaseReturns), fixed(s.sales), fixed(s.salesReturns),
                                fixed(s.receipts),  fixed(s.payments),        fixed(s.otherIncome), fixed(s.expenses),
                                fixed(s.recharges), fixed(s.cash())};
        QCOMPARE(shown, boxes);
    }

    void profitAndCashOfBothDays()
    {
        // Purchases 500/300/200 come from RK1 alone. Sales total 98 + 60 + 30.30 = 188.30, with 60
        // of debt from XS2 and margin 20 + 10 + 3.30 = 33.30. storedValueCardVoucher is XS3's 5.05
        // + 5.05 + 0.10 = 10.2, printed without padding.
        const ProfitCash p = profitCash(db(), Day1, Day2);
        const QStringList shown{
            fixed(p.purchases.total), fixed(p.purchases.cash), fixed(p.purchases.debt),
            fixed(p.salesReturns.total), fixed(p.salesReturns.cash), fixed(p.salesReturns.debt),
            fixed(p.salesReturns.margin), fixed(p.expenses), fixed(p.payments),
            fixed(p.purchaseReturns.total), fixed(p.purchaseReturns.cash), fixed(p.purchaseReturns.debt),
            fixed(p.sales.total), fixed(p.sales.cash), fixed(p.sales.debt), fixed(p.sales.margin),
            Decimal::toText(p.storedValueCardVoucher), fixed(p.otherIncome), fixed(p.recharges), fixed(p.receipts)};
        QCOMPARE(shown, (QStringList{"500.00", "300.00", "200.00", "15.00", "15.00", "0.00", "-4.00", "12.50", "120.00",
                                     "40.00", "30.00", "10.00", "188.30", "118.10", "60.00", "33.30", "10.2", "50.00",
                                     "300.00", "45.00"}));
        QCOMPARE(fixed(p.total()), QStringLiteral("50.80"));
        QCOMPARE(fixed(p.cash()), QStringLiteral("95.60"));
        // Debt -130.00 = sales debt 60 - purchase debt 200 + purchase-return debt 10. The sales
        // return XT1 owes nothing.
        QCOMPARE(fixed(p.debt()), QStringLiteral("-130.00"));
        // A negative return margin raises the profit.
        QCOMPARE(fixed(p.profit()), QStringLiteral("37.30"));
        // The three windows count the same cash.
        const CashSums s = cashSums(db(), Day1, Day2);
        // Exact double equality, so the two reports must reach the same value and not merely round
        // to the same text.
        QCOMPARE(p.cash(), s.cash());
        // Today (May 4) is after Day2, so SK2 stays outside the range and cannot upset the match.
        const Journal j = journal(db(), Day1, Day2, Today);
        QCOMPARE(j.range.balance(), p.cash());
    }

    void journalOfDay2()
    {
        const Journal j = journal(db(), Day2, Day2, Today);
        QStringList lines;
        for (const JournalLine &l : j.lines)
            lines << QStringList{l.kind, l.id, l.date, l.detail, Decimal::toText(l.income), Decimal::toText(l.expense)}
                         .join(QLatin1Char('|'));
        // Detail is the code and name joined by '-'. XT1's NULL code leaves just "-散客", a recharge
        // shows only its card, and an expense shows its item. Amounts print with trailing zeros
        // dropped, as in 20.1 and 12.5.
        QCOMPARE(lines, (QStringList{
                            "采购退货单|TH1|2024/5/2 13:00:00|G01-供货商甲|30|0",
                            "销售出库单|XS3|2024/5/2 10:00:00|K01-张三|20.1|0",
                            "销售出库单|XS2|2024/5/2 23:59:30|K02-李四|0|0",
                            "销售退货单|XT1|2024/5/2 12:00:00|-散客|0|15",
                            "付款单|FK1|2024/5/2 14:00:00|G01-供货商甲|0|120",
                            "收款单|SK1|2024/5/2 15:00:00|K02-李四|45|0",
                            "充值单|CZ3|2024/5/2 17:00:00|VIP001|100|0",
                            "费用支出单|ZC1|2024/5/2 16:00:00|水电费|0|12.5",
                        }));
        auto balance = [](const JournalBalance &b) {
            return QStringList{Decimal::toText(b.income), Decimal::toText(b.expense), Decimal::toText(b.balance())};
        };
        // Income 20.1 + 30 + 45 + 100 = 195.1 and expense 15 + 120 + 12.5 = 147.5, the same as the
        // Day 2 box above.
        QCOMPARE(balance(j.range), (QStringList{"195.1", "147.5", "47.6"}));
        // Day 1 brought forward: the sale's 98.00, the recharge and the income against the purchase.
        QCOMPARE(balance(j.broughtForward), (QStringList{"348", "300", "48"}));
        // Only SK2's 8 on May 4 lies between Day2 and Today.
        QCOMPARE(balance(j.carriedForward), (QStringList{"8", "0", "8"}));
    }

    void journalEdges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QStringList>("broughtForward");
        QTest::addColumn<QStringList>("carriedForward");
        // With SR0 from 1905 left out, nothing comes before Day1. Carried forward is Day 2's 195.1
        // / 147.5 plus SK2's 8, giving 203.1 in and 55.6 left.
        QTest::newRow("day 1: the rest carried forward")
            << Day1 << Day1 << QStringList{"348", "300", "48"} << QStringList{"0", "0", "0"}
            << QStringList{"203.1", "147.5", "55.6"};
        // Ending on Today takes all three days: 348 + 195.1 + 8 = 551.1 in, 300 + 147.5 = 447.5
        // out, 103.6 left, and nothing after it is carried.
        QTest::newRow("ends today") << Day1 << Today << QStringList{"551.1", "447.5", "103.6"}
                                    << QStringList{"0", "0", "0"} << QStringList{"0", "0", "0"};
        // These are the same figures as the Day 1 row, so a range opening at broughtForwardStart
        // still leaves SR0's 1000 out: 1905-06-19 comes before that start.
        QTest::newRow("starts on the first counted day")
            << CashReports::broughtForwardStart() << Day1 << QStringList{"348", "300", "48"}
            << QStringList{"0", "0", "0"} << QStringList{"203.1", "147.5", "55.6"};
    }
    void journalEdges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, range);
        QFETCH(QStringList, broughtForward);
        QFETCH(QStringList, carriedForward);
        // A document before the first counted day never counts.
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('SR0', '旧账', '1905-06-19 10:00:00', 1000)"));
        const Journal j = journal(db(), from, to, Today);
        auto balance = [](const JournalBalance &b) {
            return QStringList{Decimal::toText(b.income), Decimal::toText(b.expense), Decimal::toText(b.balance())};
        };
        QCOMPARE(balance(j.range), range);
        QCOMPARE(balance(j.broughtForward), broughtForward);
        QCOMPARE(balance(j.carriedForward), carriedForward);
    }

    // Amounts that do not add up exactly in binary still balance to nothing.
    void sumsAreExact()
    {
        // In doubles, 0.1 + 0.2 - 0.3 leaves a tiny remainder, so the exact 0.0 expected below
        // holds only if these sums avoid that error.
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('SR8', 'a', '2024-05-03 09:00:00', 0.1), "
                                    "('SR9', 'b', '2024-05-03 09:00:00', 0.2)"));
        db().execute(QStringLiteral("insert into ZCD_ZB (ID, XM, RQ, JE) values ('ZC9', 'c', '2024-05-03 09:00:00', 0.3)"));
        const QDate day(2024, 5, 3);
        QCOMPARE(cashSums(db(), day, day).cash(), 0.0);
        const Journal j = journal(db(), day, day, day);
        QCOMPARE(Decimal::toText(j.range.balance()), QStringLiteral("0"));
        // Checked both as text and as an exact double, so a remainder too small to print would
        // still fail.
        QCOMPARE(j.range.balance(), 0.0);
        // Brought forward to May 3 holds both fixture days: 348 + 195.1 = 543.1.
        QCOMPARE(Decimal::toText(j.broughtForward.income), QStringLiteral("543.1"));
    }

    // Millionths beyond 32 bits (over 2147.483647) add up exactly on either engine.
    void largeAmountsAreSummedWhole()
    {
        // Sales is 123460 taken less 3.22 change = 123456.78. In millionths that is 123456780000,
        // far past the 32-bit limit.
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, ZJE, SS, ZL, SH) values "
                                    "('XB1', '2024-05-03 09:00:00', 123456.78, 123460, 3.22, 'T')"));
        db().execute(QStringLiteral("insert into ZCD_ZB (ID, XM, RQ, JE) values ('ZB1', '设备', '2024-05-03 10:00:00', 2500000.01)"));
        const QDate day(2024, 5, 3);
        const CashSums s = cashSums(db(), day, day);
        QCOMPARE(fixed(s.sales), QStringLiteral("123456.78"));
        QCOMPARE(fixed(s.expenses), QStringLiteral("2500000.01"));
        // 123456.78 - 2500000.01 = -2376543.23, with no sign of rounding in the cents.
        QCOMPARE(fixed(s.cash()), QStringLiteral("-2376543.23"));
        QCOMPARE(fixed(profitCash(db(), day, day).sales.total), QStringLiteral("123456.78"));
    }

    void orderAndHiddenZeros_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("hideZero");
        QTest::addColumn<QStringList>("ids");
        // Sorted by document number as text, so the kind prefixes decide: CZ before FK before SK
        // and so on.
        QTest::newRow("by number") << int(JournalOrder::ByNumber) << false
                                   << QStringList{"CZ3", "FK1", "SK1", "TH1", "XS2", "XS3", "XT1", "ZC1"};
        // XS2 brings in and pays out nothing on this day because it is all on credit, so hiding
        // zero lines removes only it.
        QTest::newRow("by number, no zero amounts") << int(JournalOrder::ByNumber) << true
                                                    << QStringList{"CZ3", "FK1", "SK1", "TH1", "XS3", "XT1", "ZC1"};
        // One kind's lines together, labels in GBK (pinyin) order, the list's order among equals.
        QTest::newRow("by kind") << int(JournalOrder::ByKind) << false
                                 << QStringList{"TH1", "CZ3", "ZC1", "FK1", "SK1", "XS3", "XS2", "XT1"};
    }
    void orderAndHiddenZeros()
    {
        QFETCH(int, order);
        QFETCH(bool, hideZero);
        QFETCH(QStringList, ids);
        const Journal j = journal(db(), Day2, Day2, Today);
        QStringList shown;
        // journalRows returns indexes into j.lines in display order; the lines themselves stay
        // where they are.
        for (int row : journalRows(j.lines, JournalOrder(order), hideZero))
            shown << j.lines.at(row).id;
        QCOMPARE(shown, ids);
    }

    // A long detail is cut at a whole character, a number never.
    void detailCutNumberWhole()
    {
        // 40 characters of two GBK bytes each make an 80-byte name.
        const QString name = QString(40, QChar(0x5546)); // 80 GBK bytes
        db().execute(QStringLiteral("insert into FKD_ZB (ID, RQ, GHSBM, GHSMC, SS, SH) values "
                                    "('FK-2024-05-03-000001', '2024-05-03 09:00:00', 'G1', ?, 1, 'T')"),
                     {name});
        const QDate day(2024, 5, 3);
        const Journal j = journal(db(), day, day, day);
        QCOMPARE(j.lines.size(), 1);
        QCOMPARE(j.lines.at(0).id, QStringLiteral("FK-2024-05-03-000001"));
        // 28 of the 40 characters are kept, 3 + 28 × 2 = 59 bytes, while the 20-character document
        // ID is kept whole.
        QCOMPARE(j.lines.at(0).detail, QStringLiteral("G1-") + QString(28, QChar(0x5546)));
    }
};

// Gives the test a main that runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCashReports)
#include "tst_cashreports.moc"
