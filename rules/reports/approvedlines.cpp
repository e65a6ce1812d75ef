#include "rules/reports/approvedlines.h"

#include "core/database.h"
#include "rules/reports/groupedsums.h"

namespace ApprovedLines {

namespace {

QVariantList bounds(const Range &r)
{
    return {Database::dateText(r.from), Database::dateText(r.to.addDays(1))};
}

// Whether reading the whole line table beats looking the ranges' lines up: the ranges hold at
// least a third of the documents.
bool scanWhole(const Database &db, const char *header, const QVector<Range> &ranges)
{
    if (db.isServer())
        return false;
    // Counted through the date index, in a few milliseconds.
    const double all = Database::toNumber(db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(header))));
    double inRanges = 0;
    for (const Range &r : ranges)
        inRanges += Database::toNumber(
            db.scalar(QStringLiteral("select count(*) from %1 where RQ>=? and RQ<?").arg(QLatin1String(header)),
                      bounds(r)));
    return inRanges * 3 >= all;
}

} // namespace

void read(const Database &db, const char *header, const char *lines, const QString &columns,
          const QVector<Range> &ranges, const QString &filter, const QVariantList &filterParams,
          const std::function<void(int range, const RowReader::Cell *cells)> &row)
{
    const auto noColumns = [](const QVector<RowReader::Column> &) {};
    if (!scanWhole(db, header, ranges)) {
        for (int r = 0; r < ranges.size(); ++r) {
            QVariantList params = bounds(ranges.at(r));
            params << filterParams;
            RowReader::read(db,
                            QStringLiteral("select %3 from %1 Z join %2 M on M.ID=Z.ID "
                                           "where Z.SH='T' and Z.RQ>=? and Z.RQ<?%4")
                                .arg(QLatin1String(header), QLatin1String(lines), columns, filter),
                            params, noColumns, [&](const RowReader::Cell *c) { row(r, c); });
        }
        return;
    }
    // The documents of each range by their number, which the lines' ID matches as the shop's
    // text columns compare (ASCII case folded).
    RowOfKey rangeOf;
    for (int r = 0; r < ranges.size(); ++r)
        RowReader::read(db,
                        QStringLiteral("select ID from %1 where SH='T' and RQ>=? and RQ<?").arg(QLatin1String(header)),
                        bounds(ranges.at(r)), noColumns, [&](const RowReader::Cell *c) {
                            if (c[0].kind == RowReader::Cell::Kind::Text)
                                rangeOf.insert_or_assign(GroupedSums::folded(c[0].utf8), r);
                        });
    // A document's lines mostly follow one another: its number is looked up once for them.
    QByteArray last;
    bool lastKnown = false;
    int lastRange = -1;
    QString where = filter.trimmed();
    if (where.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        where = QStringLiteral(" where ") + where.mid(4);
    RowReader::read(db, QStringLiteral("select M.ID, %2 from %1 M%3").arg(QLatin1String(lines), columns, where),
                    filterParams, noColumns, [&](const RowReader::Cell *c) {
                        if (c[0].kind != RowReader::Cell::Kind::Text)
                            return;
                        if (!lastKnown || c[0].utf8 != QByteArrayView(last)) {
                            last = c[0].utf8.toByteArray();
                            lastKnown = true;
                            const auto found = rangeOf.find(GroupedSums::folded(c[0].utf8));
                            lastRange = found == rangeOf.end() ? -1 : found->second;
                        }
                        if (lastRange >= 0)
                            row(lastRange, c + 1);
                    });
}

} // namespace ApprovedLines
