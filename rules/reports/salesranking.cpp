#include "rules/reports/salesranking.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/parallelreads.h"
#include "core/textutil.h"
#include "rules/reports/approvedlines.h"
#include "rules/reports/groupedsums.h"
#include "rules/reports/reportrun.h"

#include <algorithm>

namespace SalesRanking {

namespace {

double valueOf(const Row &row, By by)
{
    switch (by) {
    case By::Quantity: return row.quantity;
    case By::Amount: return row.amount;
    case By::Profit: return row.profit;
    }
    return 0;
}

} // namespace

Result run(Database &db, const QDate &from, const QDate &to)
{
    Result result;
    // Summed in memory: grouping a year of lines by five texts in the database sorts them all.
    GroupedSums groups(5, 3);
    try {
        // A year is read a few days at a time on several connections, on one snapshot.
        ParallelReads reads(db);
        const QVector<ApprovedLines::Slice> slices = ApprovedLines::slices(db, "XSD_ZB", {{from, to}}, reads.usefulParts());
        groups.read(reads, int(slices.size()), [&](int part, const ParallelReads::Reader &reader, const RowReader::Row &row) {
            ApprovedLines::read(reader, "XSD_ZB", "XSD_MX", QStringLiteral("M.SPBM, M.SPMC, M.TXM, M.XH, M.DW, M.SL, M.JE, M.ML"),
                                slices.at(part), QString(), {}, row);
        });
    } catch (const DbError &e) {
        result.error = e.text();
        return result;
    }
    // In goods-code order (then name, barcode, model and unit).
    const QVector<int> order = groups.ordered();
    result.rows.resize(order.size());
    Row *rows = result.rows.data();
    // The rows of a year's goods are made in shares on several threads.
    const int shares = order.size() < 10000 ? 1 : 4 * ParallelReads::threads();
    ParallelReads::onThreads(shares, [&](int share) {
        const qsizetype end = order.size() * (share + 1) / shares;
        for (qsizetype i = order.size() * share / shares; i < end; ++i) {
            const int g = order.at(i);
            Row &row = rows[i];
            row.code = groups.key(g, 0);
            row.name = TextUtil::CutToBytes(groups.key(g, 1), 20);
            row.barcode = groups.key(g, 2);
            row.model = TextUtil::CutToBytes(groups.key(g, 3), 10);
            row.unit = TextUtil::CutToBytes(groups.key(g, 4), 10);
            row.quantity = groups.sum(g, 0);
            row.amount = groups.sum(g, 1);
            row.profit = groups.sum(g, 2);
            row.runOrder = int(i);
        }
    });
    result.ok = true;
    return result;
}

void rank(QVector<Row> &rows, By by)
{
    // The sums are quantised already, so equal decimals compare equal.
    std::sort(rows.begin(), rows.end(), [by](const Row &a, const Row &b) {
        const int c = Decimal::compare(valueOf(a, by), valueOf(b, by));
        if (c != 0)
            return c > 0;
        const int code = a.code.compare(b.code, Qt::CaseInsensitive);
        if (code != 0)
            return code < 0;
        return a.runOrder < b.runOrder;
    });
    for (int i = 0; i < rows.size(); ++i)
        rows[i].place = i + 1;
}

QStringList fields()
{
    return {QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("TXM"),  QStringLiteral("XH"),
            QStringLiteral("DW"),   QStringLiteral("SXSL"), QStringLiteral("SXJE"), QStringLiteral("SXML"),
            QStringLiteral("MC")};
}

QVariant value(const Row &row, int column)
{
    switch (column) {
    case 0: return row.code;
    case 1: return row.name;
    case 2: return row.barcode;
    case 3: return row.model;
    case 4: return row.unit;
    case 5: return row.quantity;
    case 6: return row.amount;
    case 7: return row.profit;
    case 8: return row.place > 0 ? QVariant(row.place) : QVariant();
    }
    return {};
}

} // namespace SalesRanking
