/*
 * Checks document lines against the rule's fields: lineProblem refuses any listed price below 0,
 * then tests the amount with amountAgrees, which allows for the rounding that price and quantity
 * may carry. checkStored reads the same fields of one document's stored rows in insertion order
 * and throws on the first line that fails, numbering lines from 1.
 */
#include "rules/documents/linerule.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QSqlRecord>

#include <cmath>

namespace {

double halfUnit(int places)
{
    // Half of one unit in the last of `places` decimals: 2 places gives 0.005, 0 places gives 0.5.
    return 0.5 * std::pow(10.0, -places);
}

QString lineName(const QVariantMap &line, int lineNumber)
{
    const QString code = line.value(QStringLiteral("SPBM")).toString();
    // A line without a goods code is named by its number alone.
    return code.isEmpty() ? QStringLiteral("第%1行").arg(lineNumber)
                          : QStringLiteral("第%1行（%2）").arg(lineNumber).arg(code);
}

} // namespace

bool LineRule::amountAgrees(double price, double quantity, double amount) const
{
    // A price rounded to its places may stand for an amount given first (a typed amount or a
    // scale label's), so each unit may be off by half the price's last place.
    double slack = amountSlack + std::abs(quantity) * halfUnit(pricePlaces);
    // Example: quantity 3 at 2 price places gives 0.005 + 3 × 0.005 = 0.02. A kind that rounds
    // quantities adds the price times half their last place: price 10 at 3 places adds 0.005.
    if (quantityPlaces)
        slack += std::abs(price) * halfUnit(*quantityPlaces);
    const double gap = std::abs(amount - price * quantity);
    return Decimal::compare(gap, Decimal::quantize(slack)) <= 0;
}

std::optional<double> LineRule::priceFor(double amount, double quantity) const
{
    if (Decimal::isZero(quantity))
        return std::nullopt;
    // Example: amount 10 for quantity 3 gives 3.333…, rounded half up to 3.33 at 2 price places.
    return Decimal::roundHalfUp(Decimal::quantize(amount / quantity), pricePlaces);
}

QString LineRule::lineProblem(const QVariantMap &line, int lineNumber) const
{
    const auto number = [&](const QString &field) { return Database::toNumber(line.value(field)); };
    for (const Figure &p : prices) {
        if (Decimal::compare(number(p.field), 0) < 0)
            return QStringLiteral("%1：%2不能小于0！").arg(lineName(line, lineNumber), p.caption);
    }
    if (amount.field.isEmpty())
        return {};
    const double a = number(amount.field);
    const double p = number(price.field);
    const double q = number(quantity.field);
    // A zero quantity passes only when the kind lets an amount stand alone; otherwise amount 5
    // with quantity 0 is refused.
    if (amountAgrees(p, q, a) || (amountWithoutQuantity && Decimal::isZero(q)))
        return {};
    return QStringLiteral("%1：%2%3不等于%4%5×%6%7！")
        .arg(lineName(line, lineNumber), amount.caption, Decimal::toText(a), price.caption, Decimal::toText(p),
             quantity.caption, Decimal::toText(q));
}

void LineRule::checkStored(const Database &db, const QString &lineTable, const QString &number) const
{
    QStringList fields{QStringLiteral("SPBM")};
    for (const Figure &p : prices)
        fields << p.field;
    if (!amount.field.isEmpty())
        fields << amount.field << price.field << quantity.field;
    // The amount, price and quantity fields may also be among the prices, so duplicates are
    // dropped from the select list.
    fields.removeDuplicates();
    const QVector<QSqlRecord> rows = db.rows(QStringLiteral("select %1 from %2 where ID=? order by %3")
                                                 .arg(fields.join(QLatin1Char(',')), lineTable, db.insertionOrder()),
                                             {number});
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap line;
        for (int c = 0; c < rows.at(i).count(); ++c)
            line.insert(rows.at(i).fieldName(c).toUpper(), rows.at(i).value(c));
        if (const QString problem = lineProblem(line, i + 1); !problem.isEmpty())
            throw DbError(problem);
    }
}
