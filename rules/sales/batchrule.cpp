/*
 * Builds the batch ordering as SQL text and uses it to pick one KC_KCDTB row for a goods code,
 * trying the preferred batch first.
 */
#include "rules/sales/batchrule.h"

#include "core/database.h"

namespace BatchRule {

QString order(const QString &alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // Sort keys in turn: rows with stock above zero, dated rows before undated ones, earliest
    // expiry, batch code.
    return QStringLiteral("case when %1KCSL > 0 then 0 else 1 end, case when %1YXQZ is null then 1 else 0 end, "
                          "%1YXQZ, %1SCPH")
        .arg(a);
}

std::optional<QSqlRecord> stockRow(const Database &db, const QString &goodsCode,
                                   const std::optional<QString> &preferredBatch)
{
    if (preferredBatch) {
        // coalesce lets an empty preferred batch match a row whose SCPH is null.
        const auto rows = db.rows(QStringLiteral("select * from KC_KCDTB where SPBM=? and coalesce(SCPH,'')=?"),
                                  {goodsCode, *preferredBatch});
        if (!rows.isEmpty())
            return rows.first();
    }
    const auto rows =
        db.rows(QStringLiteral("select * from KC_KCDTB where SPBM=? order by %1 limit 1").arg(order()), {goodsCode});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

} // namespace BatchRule
