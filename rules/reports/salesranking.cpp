#include "rules/reports/salesranking.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/rowreader.h"
#include "core/textutil.h"
#include "rules/reports/reportrun.h"

#include <algorithm>

namespace SalesRanking {

namespace {

QString text(const RowReader::Cell &cell)
{
    return cell.kind == RowReader::Cell::Kind::Text ? QString::fromUtf8(cell.utf8)
           : cell.kind == RowReader::Cell::Kind::Number ? Decimal::toText(cell.number)
                                                        : QString();
}

double number(const RowReader::Cell &cell)
{
    return cell.kind == RowReader::Cell::Kind::Number ? Decimal::quantize(cell.number) : 0.0;
}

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
    // Grouped and ordered alike, so the rows come in goods-code order without a second sort.
    const QString sql = QStringLiteral(
        "select M.SPBM, M.SPMC, M.TXM, M.XH, M.DW, sum(M.SL), sum(M.JE), sum(M.ML) "
        "from XSD_ZB Z join XSD_MX M on M.ID=Z.ID "
        "where Z.SH='T' and Z.RQ>=? and Z.RQ<? "
        "group by M.SPBM, M.SPMC, M.TXM, M.XH, M.DW order by M.SPBM, M.SPMC, M.TXM, M.XH, M.DW");
    try {
        ReadSnapshot snapshot(db);
        RowReader::read(
            db, sql, {Database::dateText(from), Database::dateText(to.addDays(1))},
            [](const QVector<RowReader::Column> &) {},
            [&](const RowReader::Cell *c) {
                Row row;
                row.code = text(c[0]);
                row.name = TextUtil::CutToBytes(text(c[1]), 20);
                row.barcode = text(c[2]);
                row.model = TextUtil::CutToBytes(text(c[3]), 10);
                row.unit = TextUtil::CutToBytes(text(c[4]), 10);
                row.quantity = number(c[5]);
                row.amount = number(c[6]);
                row.profit = number(c[7]);
                row.runOrder = int(result.rows.size());
                result.rows.append(row);
            });
    } catch (const DbError &e) {
        result.error = e.text();
        result.rows.clear();
        return result;
    }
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
