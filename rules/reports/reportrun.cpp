#include "rules/reports/reportrun.h"

#include "core/database.h"
#include "core/parallelreads.h"

#include <algorithm>
#include <iterator>
#include <vector>


ReportQuery &ReportQuery::dateRange(const QString &column, const QDate &from, const QDate &to)
{
    m_dateColumn = column;
    m_from = from;
    m_to = to;
    m_dateValue = int(m_values.size());
    return where(QStringLiteral("%1>=? and %1<?").arg(column),
                 {Database::dateText(from), Database::dateText(to.addDays(1))});
}

bool ReportQuery::ordersByDateRange() const
{
    if (m_dateValue < 0)
        return false;
    const QStringList first = m_ordering.section(QLatin1Char(','), 0, 0).simplified().split(QLatin1Char(' '));
    return first.constFirst().compare(m_dateColumn, Qt::CaseInsensitive) == 0
           && (first.size() == 1 || (first.size() == 2 && first.at(1).compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0));
}

QVariantList ReportQuery::values(const QDate &from, const QDate &to) const
{
    QVariantList values = m_values;
    if (m_dateValue >= 0) {
        values[m_dateValue] = Database::dateText(from);
        values[m_dateValue + 1] = Database::dateText(to.addDays(1));
    }
    return values;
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

namespace {

// The query's rows read on the connections of `reads`, the date range cut into slices of equal
// days: [from, to) on the date's text is a partition, and as the rows come by date first the
// slices' rows one after another are the range's rows in their order. False when the parts
// could not be joined (a column read as a number in one part and as a text in another).
bool readInSlices(ParallelReads &reads, const ReportQuery &query, ReportTable &table)
{
    const qint64 days = query.rangeFrom().daysTo(query.rangeTo()) + 1;
    const qint64 pieces = std::min<qint64>(reads.usefulParts(), days);
    const auto slices = daySlices(query.rangeFrom(), query.rangeTo(), (days + pieces - 1) / pieces);
    const QString sql = query.sql();
    std::vector<ReportTable> tables(static_cast<std::size_t>(slices.size()));
    reads.run(int(slices.size()), [&](int part, const ParallelReads::Reader &reader) {
        const QVariantList values = query.values(slices.at(part).first, slices.at(part).second);
        tables[std::size_t(part)].read([&](const RowReader::Begin &begin, const RowReader::Row &row) {
            reader.read(sql, values, begin, row);
        });
    });
    // The first part with rows holds the columns as one read would have taken them; parts with
    // no rows before it add nothing.
    std::size_t base = 0;
    while (base + 1 < tables.size() && tables[base].rowCount() == 0)
        ++base;
    std::vector<ReportTable> rest(std::make_move_iterator(tables.begin() + std::ptrdiff_t(base) + 1),
                                  std::make_move_iterator(tables.end()));
    table = std::move(tables[base]);
    return table.join(rest);
}

} // namespace

QVector<std::pair<QDate, QDate>> daySlices(const QDate &from, const QDate &to, qint64 length)
{
    QVector<std::pair<QDate, QDate>> out;
    for (QDate first = from; first <= to; first = first.addDays(length))
        out.append({first, std::min(first.addDays(length - 1), to)});
    return out;
}

ReportResult run(Database &db, const ReportQuery &query, const std::function<void(ReportTable &)> &prepare)
{
    ReportResult result;
    auto table = std::make_shared<ReportTable>();
    try {
        const bool sliced = query.ordersByDateRange() && query.rangeFrom().isValid()
                            && query.rangeFrom() < query.rangeTo();
        if (sliced) {
            ParallelReads reads(db);
            if (!reads.parallel() || !readInSlices(reads, query, *table)) {
                *table = ReportTable();
                table->read(db, query.sql(), query.values());
            }
        } else {
            ReadSnapshot snapshot(db);
            table->read(db, query.sql(), query.values());
        }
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
