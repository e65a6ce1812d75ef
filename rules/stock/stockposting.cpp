#include "rules/stock/stockposting.h"

#include "core/database.h"
#include "core/decimal.h"

#include <stdexcept>

namespace {

// Whether a stored figure differs from its quantised value (or is NULL or text) and must be
// written back.
bool needsWrite(const QVariant &stored, double quantised)
{
    if (stored.isNull() || stored.typeId() == QMetaType::QString)
        return true;
    return stored.toDouble() != quantised;
}

} // namespace

StockPosting::StockPosting(const Database &db, Options options)
    : m_db(db)
    , m_options(std::move(options))
{
    // Reading and writing the rows must happen under the caller's BEGIN IMMEDIATE.
    if (m_db.transactionDepth() == 0)
        throw std::logic_error("StockPosting needs an open transaction");
    // NULL figures of older rows count as 0. All SET expressions see the row before the update,
    // so the stocktake's test of KCSL is against the book quantity.
    m_add = m_db.prepare(QStringLiteral(
        "update KC_KCDTB set KCSL = COALESCE(KCSL, 0) + ?, KCJE = COALESCE(KCJE, 0) + ?, YXQZ = ? "
        "where SPBM = ? and SCPH = ?"));
    m_addCounted = m_db.prepare(QStringLiteral(
        "update KC_KCDTB set KCJE = CASE WHEN COALESCE(KCSL, 0) = ? THEN ? ELSE COALESCE(KCJE, 0) + ? END, "
        "KCSL = COALESCE(KCSL, 0) + ?, YXQZ = ? where SPBM = ? and SCPH = ?"));
    m_insert = m_db.prepare(QStringLiteral(
        "insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"));
    m_read = m_db.prepare(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM = ? and SCPH = ?"));
    m_write = m_db.prepare(QStringLiteral(
        "update KC_KCDTB set KCSL = ?, KCJE = ?, CBJJ = ? where SPBM = ? and SCPH = ?"));
}

void StockPosting::post(const QVector<StockLine> &lines)
{
    for (const StockLine &line : lines)
        post(line);
}

void StockPosting::post(const StockLine &line)
{
    const double sign = m_options.direction == Direction::In ? 1.0 : -1.0;
    const double quantity = Decimal::quantize(sign * line.quantity);
    const double value = Decimal::quantize(sign * line.value);
    // A null text binds as NULL, which matches no row.
    const QString goods = line.goodsCode.isNull() ? QStringLiteral("") : line.goodsCode;
    const QString batch = line.batch.isNull() ? QStringLiteral("") : line.batch;

    bool found = false;
    if (line.bookQuantity) {
        m_db.run(m_addCounted, {Decimal::quantize(*line.bookQuantity), Decimal::quantize(line.bookValue + value),
                                value, quantity, line.expiry, goods, batch});
        found = m_addCounted.numRowsAffected() > 0;
    } else {
        m_db.run(m_add, {quantity, value, line.expiry, goods, batch});
        found = m_add.numRowsAffected() > 0;
    }

    // A missing row holds 0: the counted value is set only when 0 was the book quantity.
    double kcsl = quantity;
    double kcje = line.bookQuantity && Decimal::isZero(*line.bookQuantity) ? Decimal::quantize(line.bookValue + value)
                                                                          : value;
    double cbjj = 0;
    QVariant storedKcsl, storedKcje, storedCbjj;
    if (found) {
        m_db.run(m_read, {goods, batch});
        if (m_read.next()) {
            storedKcsl = m_read.value(0);
            storedKcje = m_read.value(1);
            storedCbjj = m_read.value(2);
        }
        m_read.finish();
        kcsl = Database::toNumber(storedKcsl);
        kcje = Database::toNumber(storedKcje);
        cbjj = Database::toNumber(storedCbjj);
    }

    if (Decimal::compare(kcsl, 0) < 0) {
        switch (m_options.negative) {
        case Negative::Accept:
            break;
        case Negative::Warn:
            m_warnings << m_options.negativeText;
            break;
        case Negative::Stop:
            // A cancellation that raises a row already below 0 is never stopped.
            if (Decimal::compare(quantity, 0) < 0)
                throw DbError(m_options.negativeText);
            break;
        }
    }

    if (Decimal::compare(kcsl, 0) > 0)
        cbjj = Decimal::roundHalfUp(kcje / kcsl, m_options.costDecimals);

    if (!found)
        m_db.run(m_insert, {goods, batch, line.expiry, kcsl, kcje, cbjj});
    else if (needsWrite(storedKcsl, kcsl) || needsWrite(storedKcje, kcje) || needsWrite(storedCbjj, cbjj))
        m_db.run(m_write, {kcsl, kcje, cbjj, goods, batch});
}
