/*
 * Unit tests for the sales pricing rules, driven by Qt Test data tables. Each *_data slot lists
 * rows, and its partner slot fetches them, builds a SalesPricing from a policy and a
 * money-per-point amount, then checks the figures written back into a SalesLineFigures. New lines
 * are filled by priceNewLine and later edits go through recalculate with a field code. The static
 * SalesRules helpers for price levels, line discounts and bill totals are checked separately. The
 * expected numbers pin down which rounding each step uses and when a line is refused.
 */
#include "rules/sales/salespricing.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

#include <optional>

namespace {

using Mode = SalesRounding::Mode;
using Points = std::optional<double>; // nothing: the line is refused

// Builds a record of six double fields whose prices 10 to 15 follow their column order, so the
// priceLevels rows can tell which field a level reads: level 3 must yield 13.
QSqlRecord goodsPrices()
{
    QSqlRecord r;
    const double prices[] = {10, 11, 12, 13, 14, 15};
    const char *names[] = {"LSJ", "SJ1", "SJ2", "SJ3", "SJ4", "SJ5"};
    for (int i = 0; i < 6; ++i) {
        r.append(QSqlField(QLatin1String(names[i]), QMetaType(QMetaType::Double)));
        r.setValue(i, prices[i]);
    }
    return r;
}

} // namespace

// Must sit at global scope, outside the anonymous namespace, so Points can serve as a column type
// for addColumn and QFETCH.
Q_DECLARE_METATYPE(Points)

class TestSalesPricing : public QObject
{
    Q_OBJECT
private slots:
    void newLine_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("listPrice");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("cost");
        QTest::addColumn<bool>("earnsPoints");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("amountPerPoint");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("margin");
        QTest::addColumn<Points>("points");

        // 12.34 × 0.9 = 11.106 rounds to 11.11, and the margin is 11.11 − 10 = 1.11.
        QTest::newRow("12.34 at 0.9, two decimals") << 2 << 12.34 << 0.9 << 10.0 << false << "" << 1.0 << 11.11 << 1.11 << Points(0);
        QTest::newRow("price half up: 2.5 at no decimals") << 0 << 2.5 << 1.0 << 0.0 << false << "" << 1.0 << 3.0 << 3.0 << Points(0);
        QTest::newRow("price half up: 2.675 at two decimals") << 2 << 2.675 << 1.0 << 0.0 << false << "" << 1.0 << 2.68 << 2.68 << Points(0);
        // Margins come from the rounded price less cost: 5 − 2.5 = 2.5 goes to 2, and 6 − 2.5 =
        // 3.5 goes to 4.
        QTest::newRow("margin half even: 2.5 to 2") << 0 << 5.0 << 1.0 << 2.5 << false << "" << 1.0 << 5.0 << 2.0 << Points(0);
        QTest::newRow("margin half even: 3.5 to 4") << 0 << 6.0 << 1.0 << 2.5 << false << "" << 1.0 << 6.0 << 4.0 << Points(0);
        // The price 10.125 rounds up to 10.13, then the margin 10.13 − 10.005 = 0.125 is rounded
        // half to even, to 0.12.
        QTest::newRow("margin half even at two decimals: 0.125 to 0.12") << 2 << 10.125 << 1.0 << 10.005 << false << "" << 1.0 << 10.13 << 0.12 << Points(0);
        // A numeric rule gives the points outright; a rule that is not a number, or is empty,
        // falls back to amount over AmountPerPoint, 25 / 10 = 2.5.
        QTest::newRow("points by the goods' rule") << 2 << 25.0 << 1.0 << 20.0 << true << "5" << 10.0 << 25.0 << 5.0 << Points(5);
        QTest::newRow("points by AmountPerPoint: rule of letters") << 2 << 25.0 << 1.0 << 20.0 << true << "abc" << 10.0 << 25.0 << 5.0 << Points(2.5);
        QTest::newRow("points by AmountPerPoint: empty rule") << 2 << 25.0 << 1.0 << 20.0 << true << "" << 10.0 << 25.0 << 5.0 << Points(2.5);
        QTest::newRow("no points: the goods earn none") << 2 << 25.0 << 1.0 << 20.0 << false << "5" << 10.0 << 25.0 << 5.0 << Points(0);
        // A rule of 0 or no money per point refuses the line; the last row shows that a zero
        // AmountPerPoint refuses even goods that earn nothing.
        QTest::newRow("refused: a rule of 0") << 2 << 25.0 << 1.0 << 20.0 << true << "0" << 10.0 << 25.0 << 5.0 << Points();
        QTest::newRow("refused: no money per point") << 2 << 25.0 << 1.0 << 20.0 << true << "" << 0.0 << 25.0 << 5.0 << Points();
        QTest::newRow("refused: no money per point, no points either") << 2 << 25.0 << 1.0 << 20.0 << false << "" << 0.0 << 25.0 << 5.0 << Points();
    }
    void newLine()
    {
        QFETCH(int, decimals);
        QFETCH(double, listPrice);
        QFETCH(double, discount);
        QFETCH(double, cost);
        QFETCH(bool, earnsPoints);
        QFETCH(QString, rule);
        QFETCH(double, amountPerPoint);
        QFETCH(double, price);
        QFETCH(double, margin);
        QFETCH(Points, points);

        const SalesPricing pricing(SalesPricingPolicy::backOffice(decimals), amountPerPoint);
        SalesLineFigures line;
        line.listPrice = listPrice;
        line.discount = discount;
        line.cost = cost;
        line.earnsPoints = earnsPoints;
        line.pointsRule = rule;
        // The return value is false exactly in the rows whose points are empty, yet price, amount
        // and margin are still checked in those rows.
        QCOMPARE(pricing.priceNewLine(line), points.has_value());
        // A new line is given quantity 1, so amount equals unit price.
        QCOMPARE(line.quantity, 1.0);
        QCOMPARE(line.unitPrice, price);
        QCOMPARE(line.amount, price);
        QCOMPARE(line.margin, margin);
        // Refused rows expect no particular points value, so points are compared only when the
        // line was accepted.
        if (points)
            QCOMPARE(line.points, *points);
        // The points base is set only for goods that earn points, whether or not the line was
        // refused.
        QCOMPARE(line.pointsBase.has_value(), earnsPoints);
    }

    // The counter's policy rounds a new line half to even; the rules are the same.
    void newLineByAnotherPolicy()
    {
        SalesPricingPolicy policy = SalesPricingPolicy::backOffice(2);
        // Only the new-line price and margin rounding change: 2.625 goes half to even to 2.62, and
        // the margin 2.62 − 1.0001 = 1.6199 is left unrounded.
        policy.newLinePrice = {Mode::HalfEven, 2};
        policy.newLineMargin = {Mode::None, 2};
        const SalesPricing pricing(policy, 1);
        SalesLineFigures line;
        line.listPrice = 2.625;
        line.cost = 1.0001;
        QVERIFY(pricing.priceNewLine(line));
        QCOMPARE(line.unitPrice, 2.62);
        QCOMPARE(line.margin, 1.6199);
    }

    // The counter: a half cent goes to the even cent when the line is filled and up when an
    // edit recomputes it; the margin of a new line is not rounded, a recomputed one is.
    void frontCounterPolicy()
    {
        const SalesPricing pricing(SalesPricingPolicy::frontCounter(), 1);
        SalesLineFigures line;
        line.listPrice = 2.625;
        line.cost = 1.0001;
        QVERIFY(pricing.priceNewLine(line));
        QCOMPARE(line.unitPrice, 2.62);
        QCOMPARE(line.amount, 2.62);
        QCOMPARE(line.margin, 1.6199);
        // Recalculating on ZK prices from the list price again, now half up: 2.625 becomes 2.63,
        // and the margin 2.63 − 1.0001 = 1.6299 is rounded to 1.63.
        QVERIFY(pricing.recalculate(line, QStringLiteral("ZK")));
        QCOMPARE(line.unitPrice, 2.63);
        QCOMPARE(line.margin, 1.63);
        // With the quantity of 1 set by priceNewLine, a typed 1.005 under DJ rounds the amount
        // half up to 1.01.
        line.unitPrice = 1.005;
        QVERIFY(pricing.recalculate(line, QStringLiteral("DJ")));
        QCOMPARE(line.amount, 1.01);
    }

    void recalculate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("newPrice");
        QTest::addColumn<double>("newAmount");
        QTest::addColumn<double>("newMargin");
        QTest::addColumn<double>("newPoints");

        // List price 12.34, cost 10, one point per 10, two price decimals.
        QTest::newRow("quantity 3 of 11.11") << "SL" << 3.0 << 0.9 << 11.11 << 11.11 << 11.11 << 33.33 << 3.33 << 3.333;
        // ZK reprices from the list price: 12.34 × 0.8 = 9.872 becomes 9.87, the amount is 2 ×
        // 9.87 = 19.74, the margin 19.74 − 20 = −0.26 and the points 19.74 / 10.
        QTest::newRow("discount 0.8: price to the price decimals") << "ZK" << 2.0 << 0.8 << 11.11 << 22.22 << 9.87 << 19.74 << -0.26 << 1.974;
        // DJ keeps the typed price and rounds only the amount: 3 × 9.999 = 29.997 becomes 30, so
        // the margin is 30 − 30 = 0.
        QTest::newRow("unit price typed: amount to two decimals") << "DJ" << 3.0 << 0.9 << 9.999 << 0.0 << 9.999 << 30.0 << 0.0 << 3.0;
        // JE takes the typed amount as is: the margin is 25 − 2 × 10 = 5 and the points 25 / 10 =
        // 2.5.
        QTest::newRow("amount typed: margin and points only") << "JE" << 2.0 << 0.9 << 11.11 << 25.0 << 11.11 << 25.0 << 5.0 << 2.5;
        // Field codes outside the handled set leave the stale margin 7 and points 9 untouched, yet
        // recalculate still returns true.
        QTest::newRow("list price: no recalculation") << "ZQDJ" << 2.0 << 0.9 << 11.11 << 22.22 << 11.11 << 22.22 << 7.0 << 9.0;
        QTest::newRow("remark: nothing") << "BZ" << 2.0 << 0.9 << 11.11 << 22.22 << 11.11 << 22.22 << 7.0 << 9.0;
    }
    void recalculate()
    {
        QFETCH(QString, field);
        QFETCH(double, quantity);
        QFETCH(double, discount);
        QFETCH(double, unitPrice);
        QFETCH(double, amount);
        QFETCH(double, newPrice);
        QFETCH(double, newAmount);
        QFETCH(double, newMargin);
        QFETCH(double, newPoints);

        // Cost is per unit: in the SL row the margin is 33.33 − 3 × 10 = 3.33, and the points are
        // amount / 10 left unrounded, 3.333.
        const SalesPricing pricing(SalesPricingPolicy::backOffice(2), 10);
        SalesLineFigures line;
        line.listPrice = 12.34;
        line.quantity = quantity;
        line.discount = discount;
        line.unitPrice = unitPrice;
        line.amount = amount;
        line.cost = 10;
        // Margin and points start at values no row's formula gives, so rows that skip
        // recalculation show them unchanged.
        line.margin = 7;
        line.points = 9;
        line.earnsPoints = true;
        QVERIFY(pricing.recalculate(line, field));
        QCOMPARE(line.unitPrice, newPrice);
        QCOMPARE(line.amount, newAmount);
        QCOMPARE(line.margin, newMargin);
        QCOMPARE(line.points, newPoints);
    }

    // A line whose points cannot be counted keeps its points; the rest of the change stands.
    void recalculateWithoutMoneyPerPoint()
    {
        const SalesPricing pricing(SalesPricingPolicy::backOffice(2), 0);
        SalesLineFigures line;
        line.unitPrice = 5;
        line.quantity = 2;
        line.points = 7;
        line.earnsPoints = true;
        // The amount 5 × 2 = 10 is written even though the call reports failure.
        QVERIFY(!pricing.recalculate(line, QStringLiteral("SL")));
        QCOMPARE(line.amount, 10.0);
        QCOMPARE(line.points, 7.0);
    }

    void priceLevels_data()
    {
        QTest::addColumn<QString>("jg");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("price");
        // Each known level name maps to an index into goodsPrices' fields; any other text, or
        // empty text, yields no level, and then listPrice is not called.
        QTest::newRow("原价") << "原价" << 0 << 10.0;
        QTest::newRow("售价一") << "售价一" << 1 << 11.0;
        QTest::newRow("售价三") << "售价三" << 3 << 13.0;
        QTest::newRow("售价五") << "售价五" << 5 << 15.0;
        QTest::newRow("other text") << "会员价" << -1 << 0.0;
        QTest::newRow("empty") << "" << -1 << 0.0;
    }
    void priceLevels()
    {
        QFETCH(QString, jg);
        QFETCH(int, level);
        QFETCH(double, price);
        const std::optional<int> found = SalesRules::priceLevelOf(jg);
        QCOMPARE(found.value_or(-1), level);
        if (found)
            QCOMPARE(SalesRules::listPrice(goodsPrices(), *found), price);
    }

    void lineDiscount_data()
    {
        QTest::addColumn<QVariant>("tdz");
        QTest::addColumn<double>("discount");
        // A flag read as true, or no flag at all, lets the 0.9 through; 0 or the text "False"
        // forces 1.0, meaning no discount.
        QTest::newRow("allowed") << QVariant(1) << 0.9;
        QTest::newRow("denied") << QVariant(0) << 1.0;
        QTest::newRow("denied in words") << QVariant(QStringLiteral("False")) << 1.0;
        QTest::newRow("empty allows") << QVariant() << 0.9;
        // A missing flag as the server's driver gives it: a null number, whose text is "0".
        QTest::newRow("null number allows") << QVariant(QMetaType::fromType<qlonglong>()) << 0.9;
    }
    void lineDiscount()
    {
        QFETCH(QVariant, tdz);
        QFETCH(double, discount);
        QCOMPARE(SalesRules::lineDiscount(0.9, tdz), discount);
    }

    void totals_data()
    {
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("linePoints");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QVariant>("paid");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("debt");
        QTest::addColumn<double>("change");

        // Points are whole, so 5.9 gives 5 and 0.999999 gives 0, and customer "999" earns none;
        // debt is due less paid, 0 once paid in full, and change is the excess, 120.3 − 100 =
        // 20.3.
        QTest::newRow("before checkout: all is debt") << 100.0 << 5.9 << "0001" << QVariant() << 5.0 << 100.0 << 0.0;
        // An empty text in the paid box counts as nothing paid, just like an invalid QVariant.
        QTest::newRow("empty paid box") << 100.0 << 5.9 << "0001" << QVariant(QString()) << 5.0 << 100.0 << 0.0;
        QTest::newRow("paid less") << 100.0 << 5.9 << "0001" << QVariant(80.5) << 5.0 << 19.5 << 0.0;
        QTest::newRow("paid exactly") << 100.0 << 5.9 << "0001" << QVariant(100) << 5.0 << 0.0 << 0.0;
        QTest::newRow("paid more: change") << 100.0 << 5.9 << "0001" << QVariant(120.3) << 5.0 << 0.0 << 20.3;
        QTest::newRow("walk-in buyer earns none") << 100.0 << 5.9 << "999" << QVariant() << 0.0 << 100.0 << 0.0;
        QTest::newRow("points just under one") << 1.0 << 0.999999 << "0001" << QVariant() << 0.0 << 1.0 << 0.0;
    }
    void totals()
    {
        QFETCH(double, due);
        QFETCH(double, linePoints);
        QFETCH(QString, customer);
        QFETCH(QVariant, paid);
        QFETCH(double, points);
        QFETCH(double, debt);
        QFETCH(double, change);
        const SalesRules::Totals t = SalesRules::totals(due, linePoints, customer, paid);
        QCOMPARE(t.points, points);
        QCOMPARE(t.debt, debt);
        QCOMPARE(t.change, change);
    }
};

// Runs the tests with a console-only application object; the .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestSalesPricing)
#include "tst_salespricing.moc"
