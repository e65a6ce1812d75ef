#include "rules/reports/approvedlines.h"

#include "core/database.h"

namespace ApprovedLines {

void read(const Database &db, const char *header, const char *lines, const QString &columns,
          const QVector<Range> &ranges, const QString &filter, const QVariantList &filterParams,
          const std::function<void(int range, const RowReader::Cell *cells)> &row)
{
    for (int r = 0; r < ranges.size(); ++r) {
        QVariantList params{Database::dateText(ranges.at(r).from), Database::dateText(ranges.at(r).to.addDays(1))};
        params << filterParams;
        RowReader::read(db,
                        QStringLiteral("select %3 from %1 Z join %2 M on M.ID=Z.ID "
                                       "where Z.SH='T' and Z.RQ>=? and Z.RQ<?%4")
                            .arg(QLatin1String(header), QLatin1String(lines), columns, filter),
                        params, [](const QVector<RowReader::Column> &) {},
                        [&](const RowReader::Cell *c) { row(r, c); });
    }
}

} // namespace ApprovedLines
