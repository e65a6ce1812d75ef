/*
 * Reads the lines of approved documents, joined to their headers, for one or several whole-day
 * ranges, either one range at a time or cut into slices for parallel readers. Both paths build the
 * statement and its bound parameters through the same two helpers, so a slice reads exactly the
 * rows its part of a range would. slices() asks for the earliest and latest approved header date,
 * so the work is spread over the days that actually hold documents.
 */
#include "rules/reports/approvedlines.h"

#include "core/database.h"
#include "rules/reports/reportrun.h"

#include <algorithm>

namespace ApprovedLines {

namespace {

QString statement(const char *header, const char *lines, const QString &columns, const QString &filter)
{
    // %1 is the header table as Z, %2 the line table as M, %3 the selected columns and %4 the
    // optional extra condition, which must begin with " and".
    return QStringLiteral("select %3 from %1 Z join %2 M on M.ID=Z.ID where Z.SH='T' and Z.RQ>=? and Z.RQ<?%4")
        .arg(QLatin1String(header), QLatin1String(lines), columns, filter);
}

QVariantList bounds(const QDate &from, const QDate &to, const QVariantList &filterParams)
{
    // The upper bound is the day after `to`, exclusive, so every time of day on `to` itself still
    // falls inside.
    QVariantList params{Database::dateText(from), Database::dateText(to.addDays(1))};
    params << filterParams;
    return params;
}

QDate approvedDay(const Database &db, const char *header, const char *order)
{
    return Database::toDate(db.scalar(
        QStringLiteral("select RQ from %1 where SH='T' order by RQ %2 limit 1").arg(QLatin1String(header), QLatin1String(order))));
}

} // namespace

void read(const Database &db, const char *header, const char *lines, const QString &columns,
          const QVector<Range> &ranges, const QString &filter, const QVariantList &filterParams,
          const std::function<void(int range, const RowReader::Cell *cells)> &row)
{
    const QString sql = statement(header, lines, columns, filter);
    // The ranges are read one after another, and the callback gets the index of the range that
    // produced each row.
    for (int r = 0; r < ranges.size(); ++r)
        RowReader::read(db, sql, bounds(ranges.at(r).from, ranges.at(r).to, filterParams),
                        [](const QVector<RowReader::Column> &) {}, [&](const RowReader::Cell *c) { row(r, c); });
}

QVector<Slice> slices(const Database &db, const char *header, const QVector<Range> &ranges, int pieces)
{
    QVector<Slice> out;
    QDate first, last; // the days with lines; slices are cut over these only
    // With one piece or fewer nothing is looked up: first and last stay invalid, length stays 0
    // and every range becomes a single slice.
    if (pieces > 1) {
        first = approvedDay(db, header, "asc");
        last = approvedDay(db, header, "desc");
    }
    qint64 days = 0;
    auto clipped = [&](const Range &r) {
        return std::pair(std::max(r.from, first), std::min(r.to, last));
    };
    if (first.isValid() && last.isValid()) {
        for (const Range &r : ranges) {
            const auto [from, to] = clipped(r);
            // Only the days between the first and last approved document count. A year range with
            // documents over 100 of its days, cut into 4 pieces, gives a length of 25 days.
            days += std::max<qint64>(0, from.daysTo(to) + 1);
        }
    }
    // Rounded up and at least one day: 10 days in 3 pieces gives a length of 4.
    const qint64 length = days > 0 ? std::max<qint64>(1, (days + pieces - 1) / pieces) : 0;
    for (int i = 0; i < ranges.size(); ++i) {
        const Range &r = ranges.at(i);
        // The first slice begins on the range's first day and the last ends on its last, so a
        // document dated outside the days seen here is read all the same.
        const qsizetype begun = out.size();
        if (length > 0) {
            const auto [from, to] = clipped(r);
            for (const auto &[first, last] : ReportRun::daySlices(from, to, length))
                out.append(Slice{i, first, last});
        }
        // A range with no counted day, or one the slicer gives nothing for, still yields one slice
        // that spans all of it.
        if (out.size() == begun)
            out.append(Slice{i, r.from, r.to});
        out[begun].from = r.from;
        out.last().to = r.to;
    }
    return out;
}

void read(const ParallelReads::Reader &reader, const char *header, const char *lines, const QString &columns,
          const Slice &slice, const QString &filter, const QVariantList &filterParams, const RowReader::Row &row)
{
    // The same statement and bounds as the per-range read, only limited to the slice's days.
    reader.read(statement(header, lines, columns, filter), bounds(slice.from, slice.to, filterParams),
                [](const QVector<RowReader::Column> &) {}, row);
}

} // namespace ApprovedLines
