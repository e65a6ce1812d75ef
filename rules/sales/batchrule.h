#pragma once

#include <QSqlRecord>
#include <QString>

#include <optional>

class Database;

// Which stock row (KC_KCDTB, goods and batch) a new line takes. The row the search found or
// the chooser picked, when it is still there; otherwise the earliest expiry among the batches
// with stock above zero, then the earliest expiry of the rest, then the batch code. A batch
// without an expiry date counts as the latest.
namespace BatchRule {

// The stock row of the goods `goodsCode`; `preferredBatch` when given and present. Nothing
// when the goods have no stock row. Throws DbError.
std::optional<QSqlRecord> stockRow(const Database &db, const QString &goodsCode,
                                   const std::optional<QString> &preferredBatch = std::nullopt);

// "order by" of the rule over KC_KCDTB named `alias`.
QString order(const QString &alias = QString());

} // namespace BatchRule
