#include "rules/stock/stockposting.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QHash>
#include <QSqlRecord>

#include <numeric>
#include <stdexcept>
#include <tuple>

namespace {

// Keys or rows per statement: well under SQLite's 500 terms of a compound select, and few
// enough values that SQLite's lookup of each named parameter stays cheap.
constexpr int PerStatement = 50;

using Key = QPair<QString, QString>; // SPBM, SCPH as a line names them

// A stock row as stored, and its identity for the write.
struct Stored
{
    qint64 id = 0;
    QVariant kcsl, kcje, cbjj;
};

// A stored figure as SQL adds to it: NULL counts as 0.
double addend(const QVariant &stored)
{
    return stored.isNull() ? 0.0 : stored.toDouble();
}

} // namespace

StockPosting::StockPosting(const Database &db, Options options)
    : m_db(db)
    , m_options(std::move(options))
{
    // Reading and writing the rows must happen under the caller's write transaction.
    if (m_db.transactionDepth() == 0)
        throw std::logic_error("StockPosting needs an open transaction");
}

void StockPosting::post(const StockLine &line)
{
    post(QVector<StockLine>{line});
}

// The rows of `keys` (indexes into `all`), each looked up by the database's own comparison of
// codes, so two spellings of one code find the same row. One statement per PerStatement keys.
static QHash<int, Stored> readRows(const Database &db, const QVector<Key> &all, const QVector<int> &keys)
{
    QHash<int, Stored> out;
    for (qsizetype from = 0; from < keys.size(); from += PerStatement) {
        QStringList selects;
        QVariantList values;
        for (qsizetype i = from; i < std::min<qsizetype>(keys.size(), from + PerStatement); ++i) {
            selects << QStringLiteral("select %1, %2, KCSL, KCJE, CBJJ from KC_KCDTB where SPBM = ? and SCPH = ?")
                           .arg(keys.at(i))
                           .arg(db.insertionOrder());
            values << all.at(keys.at(i)).first << all.at(keys.at(i)).second;
        }
        for (const QSqlRecord &r : db.rows(selects.join(QLatin1String(" union all ")), values))
            out.insert(r.value(0).toInt(), Stored{r.value(1).toLongLong(), r.value(2), r.value(3), r.value(4)});
    }
    return out;
}

// Each line's effect is worked out in the order of the lines, exactly as if each moved its row
// by a relative update, was read back and written quantised; the rows are read once before and
// written once after, all under the caller's write lock, so no other program writes in between.
void StockPosting::post(const QVector<StockLine> &lines)
{
    if (lines.isEmpty())
        return;
    const double sign = m_options.direction == Direction::In ? 1.0 : -1.0;

    // Each spelling of goods and batch once, in the order of first use. A null text matches no
    // row as a bound value would, so it is taken as empty.
    QVector<Key> keys;
    QHash<Key, int> keyIndex;
    QVector<int> keyOfLine;
    QVector<int> firstLineOfKey;
    for (int i = 0; i < lines.size(); ++i) {
        const StockLine &line = lines.at(i);
        const Key key{line.goodsCode.isNull() ? QStringLiteral("") : line.goodsCode,
                      line.batch.isNull() ? QStringLiteral("") : line.batch};
        auto it = keyIndex.find(key);
        if (it == keyIndex.end()) {
            it = keyIndex.insert(key, int(keys.size()));
            keys << key;
            firstLineOfKey << i;
        }
        keyOfLine << *it;
    }
    QVector<int> allKeys(keys.size());
    std::iota(allKeys.begin(), allKeys.end(), 0);
    QHash<int, Stored> rows = readRows(m_db, keys, allKeys);

    const auto moved = [&](const StockLine &line) {
        return std::pair{Decimal::quantize(sign * line.quantity), Decimal::quantize(sign * line.value)};
    };
    // What a line that finds no row inserts: its own quantity and value (the counted value when
    // 0 was the book quantity), cost 0 or the average.
    const auto newRow = [&](const StockLine &line) {
        const auto [quantity, value] = moved(line);
        const double kcje = line.bookQuantity && Decimal::isZero(*line.bookQuantity)
                                ? Decimal::quantize(line.bookValue + value)
                                : value;
        const double cbjj = Decimal::compare(quantity, 0) > 0 ? Decimal::roundHalfUp(kcje / quantity, m_options.costDecimals)
                                                              : 0.0;
        return std::tuple{quantity, kcje, cbjj};
    };

    // Rows for the spellings that found none, made by the first line of each. Two spellings that
    // the database takes as one code make one row, as two lines posted one by one would.
    QHash<qint64, int> madeByLine;
    QVector<int> missing;
    for (int k = 0; k < keys.size(); ++k) {
        if (!rows.contains(k))
            missing << k;
    }
    for (qsizetype from = 0; from < missing.size(); from += PerStatement) {
        QStringList tuples;
        QVariantList values;
        for (qsizetype i = from; i < std::min<qsizetype>(missing.size(), from + PerStatement); ++i) {
            const StockLine &line = lines.at(firstLineOfKey.at(missing.at(i)));
            const auto [kcsl, kcje, cbjj] = newRow(line);
            tuples << QStringLiteral("(?, ?, ?, ?, ?, ?)");
            values << keys.at(missing.at(i)).first << keys.at(missing.at(i)).second << line.expiry << kcsl << kcje << cbjj;
        }
        // Goes with the read of the rows it made.
        m_db.queue(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values %1 "
                                  "on conflict (SPBM, SCPH) do nothing")
                       .arg(tuples.join(QLatin1String(", "))),
                   values);
    }
    if (!missing.isEmpty()) {
        const QHash<int, Stored> made = readRows(m_db, keys, missing);
        for (const int k : missing) {
            if (!made.contains(k))
                throw DbError(QStringLiteral("无法建立库存行：%1 %2").arg(keys.at(k).first, keys.at(k).second));
            const Stored row = made.value(k);
            if (!madeByLine.contains(row.id))
                madeByLine.insert(row.id, firstLineOfKey.at(k));
            rows.insert(k, row);
        }
    }

    // Each row as it stands after the lines so far, and which rows the lines moved.
    QHash<qint64, Stored> state;
    QHash<qint64, QVariant> expiry;
    QVector<qint64> written; // rows a line moved after they stood, in the order first moved
    for (const Stored &row : rows)
        state.insert(row.id, row);

    for (int i = 0; i < lines.size(); ++i) {
        const StockLine &line = lines.at(i);
        const qint64 id = rows.value(keyOfLine.at(i)).id;
        Stored &row = state[id];
        const auto [quantity, value] = moved(line);
        double kcsl = 0;
        double kcje = 0;
        double cbjj = 0;
        const bool found = madeByLine.value(id, -1) != i;
        if (found) {
            // KCSL = COALESCE(KCSL, 0) + quantity; the stocktake's value only while the row
            // still holds the counted book quantity.
            const double before = addend(row.kcsl);
            kcsl = Database::toNumber(before + quantity);
            kcje = Database::toNumber(line.bookQuantity && before == Decimal::quantize(*line.bookQuantity)
                                          ? Decimal::quantize(line.bookValue + value)
                                          : addend(row.kcje) + value);
            cbjj = Database::toNumber(row.cbjj);
            if (!expiry.contains(id))
                written << id;
            expiry.insert(id, line.expiry);
        } else {
            std::tie(kcsl, kcje, cbjj) = newRow(line);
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

        if (found && Decimal::compare(kcsl, 0) > 0)
            cbjj = Decimal::roundHalfUp(kcje / kcsl, m_options.costDecimals);
        // One by one, each line's row was written back quantised (or held those figures already).
        row.kcsl = kcsl;
        row.kcje = kcje;
        row.cbjj = cbjj;
    }

    for (qsizetype from = 0; from < written.size(); from += PerStatement) {
        QStringList tuples;
        QVariantList values;
        for (qsizetype i = from; i < std::min<qsizetype>(written.size(), from + PerStatement); ++i) {
            const qint64 id = written.at(i);
            const Stored &row = state.value(id);
            tuples << QStringLiteral("(?, ?, ?, ?, ?)");
            values << id << row.kcsl << row.kcje << row.cbjj << expiry.value(id);
        }
        // Goes with the caller's next statement.
        m_db.queue(QStringLiteral("update KC_KCDTB set KCSL = v.column2, KCJE = v.column3, CBJJ = v.column4, "
                                  "YXQZ = v.column5 from (values %1) as v where KC_KCDTB.%2 = v.column1")
                       .arg(tuples.join(QLatin1String(", ")), m_db.insertionOrder()),
                   values);
    }
}
