/*
 * Picks the stock row a new document line of a goods takes. An exact batch match, ignoring case,
 * wins first. Otherwise each row becomes a Key, and the row that sorts lowest under before() is
 * chosen.
 */
#include "rules/stock/stockbatch.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QDateTime>

namespace StockBatch {

namespace {

struct Key
{
    bool inStock;
    QDateTime expiry; // invalid: none
    QString batch;
};

Key keyOf(const QSqlRecord &row)
{
    // Only a quantity above 0, compared through Decimal, counts as in stock. A missing expiry
    // becomes an invalid date.
    return {Decimal::compare(Database::toNumber(row.value(QStringLiteral("KCSL"))), 0) > 0,
            Database::toDateTime(row.value(QStringLiteral("YXQZ"))), row.value(QStringLiteral("SCPH")).toString()};
}

bool before(const Key &a, const Key &b)
{
    // In-stock rows come first; after that, a valid expiry comes before none, then the earlier
    // date, then the batch ignoring case.
    if (a.inStock != b.inStock)
        return a.inStock;
    if (a.expiry.isValid() != b.expiry.isValid())
        return a.expiry.isValid();
    if (a.expiry != b.expiry)
        return a.expiry < b.expiry;
    return a.batch.compare(b.batch, Qt::CaseInsensitive) < 0;
}

} // namespace

int choose(const QVector<QSqlRecord> &rows, const std::optional<QString> &foundBatch)
{
    if (foundBatch) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).value(QStringLiteral("SCPH")).toString().compare(*foundBatch, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    int best = -1;
    Key bestKey{};
    for (int i = 0; i < rows.size(); ++i) {
        const Key k = keyOf(rows.at(i));
        // The check of best < 0 keeps the default bestKey from ever being compared. Because the
        // comparison is strict, a tie keeps the earlier index. Example: with A (quantity 0, expiry
        // Jan), B (quantity 5, no expiry) and C (quantity 2, expiry Mar), the choice is C.
        if (best < 0 || before(k, bestKey)) {
            best = i;
            bestKey = k;
        }
    }
    return best;
}

std::optional<QSqlRecord> stockRow(const Database &db, const QString &goodsCode,
                                   const std::optional<QString> &foundBatch)
{
    const QVector<QSqlRecord> rows = db.rows(QStringLiteral("select * from KC_KCDTB where SPBM=?"), {goodsCode});
    const int chosen = choose(rows, foundBatch);
    if (chosen < 0)
        return std::nullopt;
    return rows.at(chosen);
}

} // namespace StockBatch
