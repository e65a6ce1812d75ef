#pragma once

#include "rules/reports/reporttable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <utility>
#include <memory>

class Database;

// One statement of a report: its base, the date range, the conditions in force and the ordering,
// every value bound.
class ReportQuery
{
public:
    explicit ReportQuery(QString select = QString()) : m_select(std::move(select)) {}

    // The documents of the whole days `from` to `to`: `column` >= from 00:00:00 and < the day
    // after `to`, so a document stored at 23:59 on the last day is in. A start after the end
    // gives no rows.
    ReportQuery &dateRange(const QString &column, const QDate &from, const QDate &to);
    // One condition joined by "and", with the values of its "?".
    ReportQuery &where(const QString &condition, const QVariantList &values = {});
    ReportQuery &orderBy(const QString &ordering);

    QString sql() const;
    QVariantList values() const { return m_values; }

    // Whether the rows come in the order of the date range's column first: then the rows of
    // parts of the range, read one after another, are the rows of the whole range.
    bool ordersByDateRange() const;
    QDate rangeFrom() const { return m_from; }
    QDate rangeTo() const { return m_to; }
    // The values with the date range narrowed to the whole days `from` to `to`.
    QVariantList values(const QDate &from, const QDate &to) const;

private:
    QString m_select;
    QStringList m_conditions;
    QVariantList m_values;
    QString m_ordering;
    QString m_dateColumn;
    QDate m_from, m_to;
    int m_dateValue = -1; // where the range's first value is in m_values
};

// What a run gives the window: the rows read into memory, or why it failed.
struct ReportResult
{
    bool ok = false;
    QString error;
    std::shared_ptr<const ReportTable> table = std::make_shared<ReportTable>();
};

namespace ReportRun {

// Runs `query` on a read snapshot and reads every row into memory; the statement is finished
// before the answer, and `prepare` (when given) finishes the rows. Never throws: a failure is
// `ok` false with the database's text and no rows.
ReportResult run(Database &db, const ReportQuery &query, const std::function<void(ReportTable &)> &prepare = {});

// The days from `from` to `to` (both included) cut into runs of `length` days, the last
// shorter where the days run out, in order; none when `to` is before `from`.
QVector<std::pair<QDate, QDate>> daySlices(const QDate &from, const QDate &to, qint64 length);

} // namespace ReportRun
