#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVector>

#include <optional>

class Database;

// Which stock row (KC_KCDTB, one per goods and batch) a new document line of a goods takes.
namespace StockBatch {

// Over the stock rows of one goods (with SCPH, YXQZ and KCSL): the row whose batch is
// `foundBatch` (the row a search found or a chooser picked) when it is among them; otherwise the
// earliest expiry among the rows with a quantity above 0, then the earliest expiry of the rest,
// then the lowest batch code. A row without an expiry date counts as the latest; batches compare
// without regard to case, as the stored codes do. The index of the row, -1 when there is none.
int choose(const QVector<QSqlRecord> &rows, const std::optional<QString> &foundBatch = std::nullopt);

// The stock row of the goods `goodsCode` that choose() takes; nothing when the goods have no
// stock row. Throws DbError.
std::optional<QSqlRecord> stockRow(const Database &db, const QString &goodsCode,
                                   const std::optional<QString> &foundBatch = std::nullopt);

} // namespace StockBatch
