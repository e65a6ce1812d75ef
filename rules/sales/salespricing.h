#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class Database;
class QSqlRecord;

// One rounding of a sales screen: half up (add half a unit, cut), half to even, or none.
struct SalesRounding
{
    enum class Mode { None, HalfUp, HalfEven };
    Mode mode = Mode::None;
    int places = 2;

    double apply(double value) const;
};

// How a sales screen rounds its line figures. The back office rounds by the run's price
// decimals; the front counter prices through the same rules with a policy of its own.
struct SalesPricingPolicy
{
    SalesRounding newLinePrice;    // DJ and JE of a new line: ZQDJ × ZK
    SalesRounding discountedPrice; // DJ after a change of ZK
    SalesRounding amount;          // JE after a change of SL, ZK or DJ: DJ × SL
    SalesRounding newLineMargin;   // ML of a new line
    SalesRounding margin;          // ML after a change: JE − JJ × SL
    int costPlaces = 2;            // CBJJ of a stock row after an approval, rounded half up

    static SalesPricingPolicy backOffice(int priceDecimals);
    // The front counter: a new line to 2 decimals half to even, every later change and margin
    // to 2 decimals half up, whatever the price decimals say.
    static SalesPricingPolicy frontCounter();
};

// The figures of one sales line (XSD_MX, XTD_MX) that pricing reads and writes.
struct SalesLineFigures
{
    double listPrice = 0;  // ZQDJ
    double quantity = 0;   // SL
    double discount = 1;   // ZK
    double unitPrice = 0;  // DJ
    double amount = 0;     // JE
    double cost = 0;       // JJ
    double margin = 0;     // ML
    bool earnsPoints = false;        // TJF
    std::optional<double> pointsBase; // TJFJE; unset until the line earns points
    double points = 0;     // MXJF
    QString pointsRule;    // JFGZ
};

// Line pricing, points and totals of the sales documents. No widgets, no database.
class SalesPricing
{
public:
    SalesPricing(SalesPricingPolicy policy, double amountPerPoint);

    const SalesPricingPolicy &policy() const { return m_policy; }
    double amountPerPoint() const { return m_amountPerPoint; }
    void setAmountPerPoint(double value) { m_amountPerPoint = value; }

    // A new line from its list price, discount and cost, quantity 1: DJ = JE, margin, points.
    // False when its points cannot be counted (no money per point, a rule of 0): the line is
    // refused.
    bool priceNewLine(SalesLineFigures &line) const;
    // The cascade after the user or the program changed `field` (SL, ZK, DJ or JE); other fields
    // change nothing. False when the points cannot be counted; the points are then left as they
    // were and the rest stands.
    bool recalculate(SalesLineFigures &line, const QString &field) const;
    // Margin, points base and points: what every change ends with.
    bool finishLine(SalesLineFigures &line, const SalesRounding &marginRounding) const;

    // Money per point: a numeric rule of the goods, otherwise AmountPerPoint. Nothing when 0.
    std::optional<double> moneyPerPoint(const QString &pointsRule) const;

private:
    SalesPricingPolicy m_policy;
    double m_amountPerPoint;
};

namespace SalesRules {

// The price-level combo: 0 retail LSJ, 1..5 SJ1..SJ5.
constexpr int PriceLevels = 6;
// A customer's JG as a level: "原价" 0, "售价一" 1 ... "售价五" 5; nothing for any other text.
std::optional<int> priceLevelOf(const QString &jg);
// The goods' price at `level` (0 when empty).
double listPrice(const QSqlRecord &goods, int level);

// A goods or line yes/no field as stored (1/0, or "True"/"False" from older files).
bool flagIsTrue(const QVariant &flag);
// Only a stored "no" denies; an empty TDZ allows the customer's discount.
bool flagIsFalse(const QVariant &flag);
// ZK of a new line: the customer's discount unless the goods deny it.
double lineDiscount(double customerDiscount, const QVariant &goodsAllowsDiscount);

// Header totals besides the sums: points JF (truncated sum of MXJF, 0 for the walk-in buyer),
// then debt QK and change ZL against the paid total SS (unset before checkout).
struct Totals
{
    double points = 0;
    double debt = 0;
    double change = 0;
};
Totals totals(double amountDue, double linePoints, const QString &customerCode, const QVariant &paid);

// XJF of the company record: money per point of goods without a numeric rule. Throws DbError.
double readAmountPerPoint(const Database &db);

} // namespace SalesRules
