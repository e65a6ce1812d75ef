/*
 * Rounds and prices sales lines under a rounding policy, and holds the shared rules for price
 * levels, flags, discounts, header totals and the amount per point. SalesRounding::apply rounds by
 * mode and places. The back-office policy rounds to the goods' price decimals, while the front
 * counter uses 2 places. priceNewLine prices a fresh line and recalculate reprices after a field
 * edit; both end in finishLine, which sets margin and points and returns false when the points
 * divisor is zero. totals splits amount due less paid into debt or change.
 */
#include "rules/sales/salespricing.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/schema.h"
#include "core/textutil.h"

#include <QSqlRecord>
#include <QStringList>

double SalesRounding::apply(double value) const
{
    switch (mode) {
    case Mode::HalfUp:
        return Decimal::roundHalfUp(value, places);
    case Mode::HalfEven:
        return Decimal::roundHalfEven(value, places);
    case Mode::None:
        break;
    }
    // Mode::None only quantizes; no rounding to a number of places.
    return Decimal::quantize(value);
}

SalesPricingPolicy SalesPricingPolicy::backOffice(int priceDecimals)
{
    using M = SalesRounding::Mode;
    SalesPricingPolicy p;
    p.newLinePrice = {M::HalfUp, priceDecimals};
    p.discountedPrice = {M::HalfUp, priceDecimals};
    p.amount = {M::HalfUp, 2};
    // Back-office margins round half-even while its prices and amounts round half-up.
    p.newLineMargin = {M::HalfEven, priceDecimals};
    p.margin = {M::HalfEven, priceDecimals};
    p.costPlaces = priceDecimals;
    return p;
}

SalesPricingPolicy SalesPricingPolicy::frontCounter()
{
    using M = SalesRounding::Mode;
    SalesPricingPolicy p;
    p.newLinePrice = {M::HalfEven, 2};
    p.discountedPrice = {M::HalfUp, 2};
    p.amount = {M::HalfUp, 2};
    // The front counter leaves a new line's margin unrounded beyond quantizing.
    p.newLineMargin = {M::None, 2};
    p.margin = {M::HalfUp, 2};
    p.costPlaces = 2;
    return p;
}

SalesPricing::SalesPricing(SalesPricingPolicy policy, double amountPerPoint)
    : m_policy(policy)
    , m_amountPerPoint(amountPerPoint)
{
}

std::optional<double> SalesPricing::moneyPerPoint(const QString &pointsRule) const
{
    // A numeric points rule on the goods overrides the company's amount per point, e.g. "10" gives
    // a divisor of 10.
    const double divisor = TextUtil::IsNumericText(pointsRule) ? pointsRule.toDouble() : m_amountPerPoint;
    // A double divides by zero without complaint; the rule says such goods are incomplete.
    if (Decimal::isZero(divisor))
        return std::nullopt;
    return divisor;
}

bool SalesPricing::finishLine(SalesLineFigures &line, const SalesRounding &marginRounding) const
{
    // Margin is amount less cost × quantity, each quantized, e.g. amount 25, cost 8, quantity 3
    // gives 1.
    line.margin = marginRounding.apply(Decimal::quantize(line.amount - Decimal::quantize(line.cost * line.quantity)));
    // A line that earns no points keeps whatever pointsBase it had; with none, points come to 0.
    if (line.earnsPoints)
        line.pointsBase = line.amount;
    const std::optional<double> divisor = moneyPerPoint(line.pointsRule);
    if (!divisor)
        return false;
    // Points stay fractional here, e.g. base 25 over 10 gives 2.5; totals truncates them later.
    line.points = Decimal::quantize(line.pointsBase.value_or(0) / *divisor);
    return true;
}

bool SalesPricing::priceNewLine(SalesLineFigures &line) const
{
    // A new line is always quantity 1, so its amount equals its unit price.
    line.quantity = 1;
    line.unitPrice = m_policy.newLinePrice.apply(Decimal::quantize(line.listPrice * line.discount));
    line.amount = line.unitPrice;
    return finishLine(line, m_policy.newLineMargin);
}

bool SalesPricing::recalculate(SalesLineFigures &line, const QString &field) const
{
    const QString f = field.toUpper();
    // Only a discount edit reprices from the list price; a DJ edit keeps the typed unit price.
    if (f == QLatin1String("ZK"))
        line.unitPrice = m_policy.discountedPrice.apply(Decimal::quantize(line.listPrice * line.discount));
    // A JE edit keeps the typed amount but still finishes the line; any other field returns true
    // with nothing changed.
    if (f == QLatin1String("SL") || f == QLatin1String("ZK") || f == QLatin1String("DJ"))
        line.amount = m_policy.amount.apply(Decimal::quantize(line.unitPrice * line.quantity));
    else if (f != QLatin1String("JE"))
        return true;
    return finishLine(line, m_policy.margin);
}

namespace SalesRules {

std::optional<int> priceLevelOf(const QString &jg)
{
    static const QStringList names{QStringLiteral("原价"), QStringLiteral("售价一"), QStringLiteral("售价二"),
                                   QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")};
    // The list position is the level: 原价 0, 售价一 to 售价五 1 to 5; an unknown name gives no level.
    const qsizetype level = names.indexOf(jg);
    if (level < 0)
        return std::nullopt;
    return int(level);
}

double listPrice(const QSqlRecord &goods, int level)
{
    // Level 0 or below reads LSJ; higher levels are capped at PriceLevels − 1.
    const QString field = level <= 0 ? QStringLiteral("LSJ") : QStringLiteral("SJ%1").arg(qMin(level, PriceLevels - 1));
    return Database::toNumber(goods.value(field));
}

bool flagIsTrue(const QVariant &flag)
{
    if (flag.isNull())
        return false;
    const QString text = flag.toString().trimmed();
    // Only "1", "true" in any case, or "T" count as true.
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || text == QLatin1String("T");
}

bool flagIsFalse(const QVariant &flag)
{
    // A null number's text is "0": a missing flag is neither.
    if (flag.isNull())
        return false;
    const QString text = flag.toString().trimmed();
    return text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
           || text == QLatin1String("F");
}

double lineDiscount(double customerDiscount, const QVariant &goodsAllowsDiscount)
{
    // Only an explicit false refuses the discount; a null flag still takes the customer's.
    return flagIsFalse(goodsAllowsDiscount) ? 1.0 : customerDiscount;
}

Totals totals(double amountDue, double linePoints, const QString &customerCode, const QVariant &paid)
{
    Totals t;
    // The walk-in buyer earns no points; others get whole points, e.g. 12.9 becomes 12.
    t.points = customerCode == Schema::WalkInCustomerCode ? 0 : Decimal::truncate(linePoints, 0);
    // An empty paid field means nothing paid, so the whole amount due is debt.
    const bool unpaid = paid.isNull() || paid.toString().trimmed().isEmpty();
    const double d = unpaid ? Decimal::quantize(amountDue) : Decimal::quantize(amountDue - Database::toNumber(paid));
    // E.g. due 100, paid 120: d is −20, change 20, debt left at its default; exactly 0 counts as
    // debt 0.
    if (Decimal::compare(d, 0) >= 0) {
        t.debt = d;
    } else {
        t.change = -d;
    }
    return t;
}

double readAmountPerPoint(const Database &db)
{
    return Database::toNumber(db.scalar(QStringLiteral("select XJF from BM_GSXX")));
}

} // namespace SalesRules
