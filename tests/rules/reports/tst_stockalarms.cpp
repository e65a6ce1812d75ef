/*
 * Tests the stock, expiry and detail-summary alarm reports against one small shop. init() builds
 * the shop in a fresh TestHome before each test and cleanup() drops it. Each test runs a report
 * over that database and flattens its lines into short strings of code and figures. It then
 * compares those strings with values worked out by hand from fillShop. Data-driven tests pair a
 * _data table of category, day count or grouping with the body that fetches those columns.
 */
#include "core/database.h"
#include "core/decimal.h"
#include "rules/reports/stockalarms.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

// Fixed so expiry results never depend on the clock: 001 P1 expires on this day, 002 P1 the day
// before and 001 P2 three days after.
const QDate Today(2024, 5, 10);
// Longer than the original's 40-byte list column.
const QString LongCode = QStringLiteral("690000000001700000000000000000000000000000042");

// The shop of every case below; the figures are worked out by hand from it.
void fillShop(const Database &db)
{
    // A default QVariant is written as NULL, which the cases keep apart from the empty strings
    // given to goods 002.
    const QVariant null;
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '饮料'), ('02', '食品')"));
    struct G
    {
        QString bm, mc;
        QVariant lb, sccj, bz, kcxx;
    };
    // Minimums are KCXX: 001 has 0.8 against stock 0.1 + 0.7, which is 0.7999999999999999 in
    // binary and so only stays off the list once quantised; 004 has no category; 005 has a minimum
    // of 0.
    const G goods[] = {
        {"001", "可乐", "01", "甲厂", null, 0.8},
        {"002", "面包", "01", "", "", 5},
        {"003", "饼干", "02", null, null, 2},
        {"004", "散装糖", null, "乙厂", "促销", 10},
        {"005", "盐", "02", null, null, 0},
        {LongCode, "长码商品", "02", null, null, 5},
    };
    for (const G &g : goods)
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, SCCJ, BZ, KCXX) values (?,?,?,?,?,?)"),
                   {g.bm, g.mc, g.lb, g.sccj, g.bz, g.kcxx});
    struct S
    {
        QString spbm, scph;
        QVariant yxqz;
        double kcsl, kcje;
    };
    // Stock per batch: 002 sums -2 + 0 + 5 = 3, 003 and 005 have no rows, and the long code's 6 is
    // above its minimum of 5.
    const S stock[] = {
        {"001", "P1", "2024-05-10 00:00:00", 0.1, 1.1},  {"001", "P2", "2024-05-13 00:00:00", 0.7, 7.7},
        {"002", "P1", "2024-05-09 00:00:00", -2, -20},   {"002", "P2", "2024-05-11 00:00:00", 0, 0},
        {"002", "P3", null, 5, 50},                      {"004", "P1", null, 1, 10},
        {LongCode, "P1", "2024-08-01 00:00:00", 6, 60},
    };
    for (const S &s : stock)
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE) values (?,?,?,?,?)"),
                   {s.spbm, s.scph, s.yxqz, s.kcsl, s.kcje});
}

} // namespace

class TestStockAlarms : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        // A fresh home per test function, so rows added by expiryAlarmOrder or
        // detailSummaryWithoutCase never reach another case.
        m_home = std::make_unique<TestHome>();
        fillShop(db());
    }
    void cleanup() { m_home.reset(); }

    // Strictly below the minimum on quantised totals; no stock counts 0; no minimum or no
    // category is never listed; long codes find their stock.
    void stockAlarm_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("expected");
        // 002 has 3 below 5 and 003 has 0 below 2; 001 reaches its 0.8, 004 has no category and
        // 005 is not below its 0.
        QTest::newRow("all") << QStringLiteral("%") << QStringList{"002 3 5", "003 0 2"};
        QTest::newRow("one category") << QStringLiteral("02") << QStringList{"003 0 2"};
        // "0_" matches no category code, because the underscore is taken as a plain character
        // rather than as an SQL wildcard.
        QTest::newRow("wildcards are literal") << QStringLiteral("0_") << QStringList{};
    }
    void stockAlarm()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, expected);
        const StockAlarm::Result r = StockAlarm::run(db(), category);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const StockAlarm::Line &l : r.lines)
            got << QStringLiteral("%1 %2 %3").arg(l.code, Decimal::toText(l.quantity), Decimal::toText(l.minimum));
        QCOMPARE(got, expected);
    }

    // Whole days: the last day of the range is in, an expiry of today is in both lists,
    // negative stock is listed and none is not.
    void expiryAlarm_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("expected");
        // 001 P2 on 05-13 is within 30 days; 002 P2 on 05-11 holds 0 and is left out; the long
        // code's 08-01 is too far.
        QTest::newRow("30 days") << false << 30 << QStringList{"001 2024-05-10 0.1", "001 2024-05-13 0.7"};
        QTest::newRow("last day in") << false << 3 << QStringList{"001 2024-05-10 0.1", "001 2024-05-13 0.7"};
        QTest::newRow("day before") << false << 2 << QStringList{"001 2024-05-10 0.1"};
        QTest::newRow("today only") << false << 0 << QStringList{"001 2024-05-10 0.1"};
        // Expired takes today's 001 P1 as well as 002 P1 of the day before, whose stock of -2 is
        // still listed.
        QTest::newRow("expired") << true << 30 << QStringList{"001 2024-05-10 0.1", "002 2024-05-09 -2"};
    }
    void expiryAlarm()
    {
        QFETCH(bool, expired);
        QFETCH(int, days);
        QFETCH(QStringList, expected);
        const ExpiryAlarm::Result r = ExpiryAlarm::run(db(), Today, days, expired);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        // Column 0 is the code, 6 the expiry date and 7 the quantity; sorting drops row order,
        // which expiryAlarmOrder checks on its own.
        for (const QVariantList &row : r.rows)
            got << QStringLiteral("%1 %2 %3").arg(row.at(0).toString(), row.at(6).toDate().toString(Qt::ISODate),
                                                  Decimal::toText(row.at(7).toDouble()));
        got.sort();
        QCOMPARE(got, expected);
    }

    // One goods item's batches by their expiry, whatever order they were stocked in.
    void expiryAlarmOrder()
    {
        // P0 is stocked after P2 but expires between P1 and P2, so a report that kept insertion
        // order would fail the comparison.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE) values "
                                    "('001', 'P0', '2024-05-11 00:00:00', 1, 11)"));
        const ExpiryAlarm::Result r = ExpiryAlarm::run(db(), Today, 30, false);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const QVariantList &row : r.rows)
            got << QStringLiteral("%1 %2").arg(row.at(0).toString(), row.at(6).toDate().toString(Qt::ISODate));
        QCOMPARE(got, (QStringList{"001 2024-05-10", "001 2024-05-11", "001 2024-05-13"}));
    }

    void expiryDays()
    {
        int days = -1;
        QString error;
        QVERIFY(ExpiryAlarm::parseDays(QStringLiteral("30"), &days, &error));
        QCOMPARE(days, 30);
        // A decimal text is refused and leaves the message in *error; days still holds 30 from the
        // earlier call.
        QVERIFY(!ExpiryAlarm::parseDays(QStringLiteral("3.5"), &days, &error));
        QCOMPARE(error, QStringLiteral("“3.5”不是有效的整数！"));
    }

    // Missing and empty values make one group; categories show as code:name, a goods
    // without one as ":".
    void detailSummary_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("expected");
        // Worked: 01 is 001 (0.8, 8.8) plus 002 (3, 30), giving 3.8 and 38.8; 004 has no category
        // and shows as ":".
        QTest::newRow("category") << QStringLiteral("按类别")
                                  << QStringList{": 1 10", "01:饮料 3.8 38.8", "02:食品 6 60"};
        // The empty group joins 002's empty factory with the NULLs of 003, 005 and the long code:
        // 3 + 6 = 9 and 30 + 60 = 90.
        QTest::newRow("attribute") << QStringLiteral("按其他属性") << QStringList{" 9 90", "乙厂 1 10", "甲厂 0.8 8.8"};
        QTest::newRow("remark") << QStringLiteral("按备注") << QStringList{" 9.8 98.8", "促销 1 10"};
    }
    // Remarks that differ in case only are one group, as the column compares them, shown in the
    // spelling first in byte order.
    void detailSummaryWithoutCase()
    {
        // "RENT" comes before "Rent" in bytes ('E' is 0x45, 'e' 0x65), so the merged group of 1 +
        // 2 shows as RENT 3 30.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, BZ) values ('101', '甲', 'Rent'), ('102', '乙', 'RENT')"));
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE) values "
                                    "('101', 'P1', 1, 10), ('102', 'P1', 2, 20)"));
        const StockDetailSummary::Result r = StockDetailSummary::run(db(), StockDetailSummary::Grouping::Remark);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const StockDetailSummary::Line &l : r.lines)
            got << QStringLiteral("%1 %2 %3").arg(l.group, Decimal::toText(l.quantity), Decimal::toText(l.value));
        QCOMPARE(got, (QStringList{" 9.8 98.8", "RENT 3 30", "促销 1 10"}));
    }

    void detailSummary()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, expected);
        StockDetailSummary::Grouping grouping;
        // groupingOf turns the shown choice text into the enum; an unknown text fails here before
        // any report runs.
        QVERIFY(StockDetailSummary::groupingOf(choice, &grouping));
        const StockDetailSummary::Result r = StockDetailSummary::run(db(), grouping);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const StockDetailSummary::Line &l : r.lines)
            got << QStringLiteral("%1 %2 %3").arg(l.group, Decimal::toText(l.quantity), Decimal::toText(l.value));
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestStockAlarms)
#include "tst_stockalarms.moc"
