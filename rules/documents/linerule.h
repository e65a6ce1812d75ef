#pragma once

#include <QString>
#include <QVariantMap>
#include <QVector>

#include <optional>

class Database;

// What the lines of a document kind hold, whoever wrote them: no price below 0, and an amount
// that is its price times its quantity, as the kind's own pricing rounds it. The windows check a
// line as it is typed; the save and the approval check the rows as stored, inside their
// transaction. No widgets.
struct LineRule
{
    struct Figure
    {
        QString field;   // the line table's column
        QString caption; // as the grid shows it
    };

    QVector<Figure> prices; // never below 0
    // amount = price × quantity; no amount field: the kind has no such arithmetic.
    Figure amount;
    Figure price;
    Figure quantity;
    // The decimals the kind rounds a unit price to, and the largest rounding its rules apply to
    // an amount on its own (half a cent; a weighing-scale label's amount is rounded to a tenth).
    int pricePlaces = 2;
    double amountSlack = 0.005;
    // The decimals a quantity worked out from a given amount is rounded to (a scale label's
    // weight from its amount); none: quantities are only typed.
    std::optional<int> quantityPlaces;
    // Whether an amount may stand without a quantity (a stocktake's revaluation of a batch whose
    // count is right).
    bool amountWithoutQuantity = false;

    // Whether `amount` is what `price` × `quantity` gives under the kind's roundings.
    bool amountAgrees(double price, double quantity, double amount) const;
    // The unit price an amount given for `quantity` stands for, rounded to the price places;
    // nothing for a quantity of 0.
    std::optional<double> priceFor(double amount, double quantity) const;

    // The first fault of a line (its 1-based number `lineNumber`), named with the line and its
    // goods code; empty when sound.
    QString lineProblem(const QVariantMap &line, int lineNumber) const;
    // The stored lines of `number` in `lineTable`, checked in their order. Throws DbError with the
    // first fault.
    void checkStored(const Database &db, const QString &lineTable, const QString &number) const;
};
