#include "rules/reports/reportrun.h"

#include "core/database.h"


ReportQuery &ReportQuery::dateRange(const QString &column, const QDate &from, const QDate &to)
{
    return where(QStringLiteral("%1>=? and %1<?").arg(column),
                 {Database::dateText(from), Database::dateText(to.addDays(1))});
}

ReportQuery &ReportQuery::where(const QString &condition, const QVariantList &values)
{
    m_conditions << condition;
    m_values << values;
    return *this;
}

ReportQuery &ReportQuery::orderBy(const QString &ordering)
{
    m_ordering = ordering;
    return *this;
}

QString ReportQuery::sql() const
{
    QString sql = m_select;
    if (!m_conditions.isEmpty())
        sql += QStringLiteral(" where ") + m_conditions.join(QStringLiteral(" and "));
    if (!m_ordering.isEmpty())
        sql += QStringLiteral(" order by ") + m_ordering;
    return sql;
}

namespace ReportRun {

ReportResult run(Database &db, const ReportQuery &query, const std::function<void(ReportTable &)> &prepare)
{
    ReportResult result;
    auto table = std::make_shared<ReportTable>();
    try {
        ReadSnapshot snapshot(db);
        table->read(db, query.sql(), query.values());
    } catch (const DbError &e) {
        result.error = e.text();
        return result;
    }
    if (prepare)
        prepare(*table);
    result.ok = true;
    result.table = std::move(table);
    return result;
}

} // namespace ReportRun
