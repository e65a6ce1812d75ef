/*
 * Builds a sales-performance report for a date range: each handler's sales and returns in quantity
 * and amount, the net of the two, and a commission from per-goods rates, plus the line-by-line
 * detail for one handler. summarise reads the commission rates, then reads approved sales and
 * return lines in date slices on several connections. handlerSums adds up each slice by handler,
 * merged combines the slices, and the returns are then subtracted from the sales rows. detail
 * reads one handler's sales and return lines on a single snapshot and puts a total row first. The
 * *Fields lists and the *Value switches must stay in the same column order.
 */
#include "rules/reports/salesperformance.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/gbk.h"
#include "core/parallelreads.h"
#include "core/rowreader.h"
#include "core/textutil.h"
#include "rules/reports/approvedlines.h"
#include "rules/reports/groupedsums.h"
#include "rules/reports/reportrun.h"

#include <QHash>

#include <algorithm>

namespace SalesPerformance {

namespace {

using Kind = RowReader::Cell::Kind;

QString text(const RowReader::Cell &cell)
{
    // A number cell is written out by Decimal::toText; a null cell or any other kind of cell gives
    // an empty text.
    return cell.kind == Kind::Text ? QString::fromUtf8(cell.utf8)
           : cell.kind == Kind::Number ? Decimal::toText(cell.number)
                                      : QString();
}

// A text cell is parsed with Database::toNumber before it is quantised, so only a cell that is
// neither a number nor a text gives no figure.
Figure figure(const RowReader::Cell &cell)
{
    if (cell.kind == Kind::Number)
        return Decimal::quantize(cell.number);
    if (cell.kind == Kind::Text)
        return Decimal::quantize(Database::toNumber(QString::fromUtf8(cell.utf8)));
    return std::nullopt;
}

// Unlike figure, the value is not quantised, and a null cell counts as 0, so a missing quantity or
// amount adds nothing to a sum.
double raw(const RowReader::Cell &cell)
{
    if (cell.kind == Kind::Number)
        return cell.number;
    return cell.kind == Kind::Text ? Database::toNumber(QString::fromUtf8(cell.utf8)) : 0.0;
}

double orZero(const Figure &f)
{
    return f.value_or(0.0);
}

// A missing figure becomes an invalid QVariant, which shows as an empty cell.
QVariant shown(const Figure &f)
{
    return f ? QVariant(*f) : QVariant();
}

// A missing figure stays missing instead of turning into 0.
Figure negated(const Figure &f)
{
    return f ? Figure(Decimal::quantize(-*f)) : std::nullopt;
}

// A product is missing when either factor is missing, such as a line whose goods have no rate.
Figure product(const Figure &a, const Figure &b)
{
    return a && b ? Figure(Decimal::quantize(*a * *b)) : std::nullopt;
}

QVariantList bounds(const QDate &from, const QDate &to)
{
    // The upper bound is the day after `to`, and the statements test RQ < ?, so every time of day
    // on `to` is included.
    return {Database::dateText(from), Database::dateText(to.addDays(1))};
}

// Each line's handler, goods code, quantity and amount.
QString summaryStatement(const char *header, const char *lines)
{
    // The columns must stay in this order, because handlerSums reads c[0] to c[3] by position.
    // Only headers with SH='T' are counted, and a null handler becomes '' so those lines are
    // grouped under an empty handler.
    return QStringLiteral("select coalesce(Z.JBR,''), M.SPBM, M.SL, M.JE from %1 Z join %2 M on M.ID=Z.ID "
                          "where Z.SH='T' and Z.RQ>=? and Z.RQ<?")
        .arg(QLatin1String(header), QLatin1String(lines));
}

struct Rates
{
    // The commission per unit of quantity.
    double unit = 0;   // TSL
    // The commission per unit of amount.
    double amount = 0; // TJE
};

// The goods that earn a commission, by code. Goods without one, and goods no longer in the
// table, add nothing: their lines keep their quantities and amounts.
using RatesOf = std::unordered_map<QByteArray, Rates, BytesHash>;

RatesOf commissionRates(const Database &db)
{
    RatesOf rates;
    RowReader::read(db,
                    QStringLiteral("select BM, TSL, TJE from BM_SP "
                                   "where coalesce(TSL,0)<>0 or coalesce(TJE,0)<>0"),
                    {}, [](const QVector<RowReader::Column> &) {},
                    [&](const RowReader::Cell *c) {
                        // The code is keyed by GroupedSums::folded, and handlerSums looks codes up
                        // after turning A–Z into a–z. When a code appears twice, the last row's
                        // rates win, and a null rate counts as 0.
                        rates.insert_or_assign(GroupedSums::folded(c[0].utf8),
                                     Rates{c[1].kind == Kind::Null ? 0.0 : figure(c[1]).value_or(0.0),
                                           c[2].kind == Kind::Null ? 0.0 : figure(c[2]).value_or(0.0)});
                    });
    return rates;
}

// Per handler: quantity, amount, quantity commission, amount commission.
struct HandlerSums
{
    QString handler;
    QByteArray spelt; // the handler as shown, in UTF-8
    double values[4] = {0, 0, 0, 0};
};

// Adds up one part's lines in memory line by line: the database would sort a year of lines by
// handler first.
QVector<HandlerSums> handlerSums(const ParallelReads::Reader &reader, const QString &sql, const QVariantList &params,
                                 const RatesOf &rates)
{
    QVector<HandlerSums> out;
    // Maps the folded handler to its index in `out`, so handlers that differ only in letter case
    // share a row.
    QHash<QByteArray, int> rowOf;
    QByteArray last;  // the previous line's handler as stored: a document's lines share it
    int current = -1;
    QByteArray code;
    reader.read(sql, params, [](const QVector<RowReader::Column> &) {},
                    [&](const RowReader::Cell *c) {
                        // The hash lookup runs only when the handler's bytes change from the
                        // previous line, and always on the first line, when current is still -1.
                        if (current < 0 || c[0].utf8 != QByteArrayView(last)) {
                            last = c[0].utf8.toByteArray();
                            const QByteArray key = GroupedSums::folded(c[0].utf8);
                            current = rowOf.value(key, -1);
                            if (current < 0) {
                                current = int(out.size());
                                rowOf.insert(key, current);
                                // A new handler starts with the spelling of its first line.
                                out.append(HandlerSums{text(c[0]), last, {0, 0, 0, 0}});
                            } else if (last < out.at(current).spelt) {
                                // Of spellings that differ in case only the first in byte
                                // order, whatever order the lines come in.
                                out[current].handler = text(c[0]);
                                out[current].spelt = last;
                            }
                        }
                        // Stored values are quantised; the sums are quantised once at the end.
                        const double quantity = raw(c[2]);
                        const double amount = raw(c[3]);
                        double *v = out[current].values;
                        v[0] += quantity;
                        v[1] += amount;
                        // Without rates, or without a text code, a line adds only its quantity and
                        // amount.
                        if (rates.empty() || c[1].kind != Kind::Text)
                            return;
                        // The code is lowercased (ASCII only) into one reused buffer, so no key is
                        // allocated per line. Non-ASCII bytes are left unchanged.
                        code.resize(c[1].utf8.size());
                        char *p = code.data();
                        for (char ch : c[1].utf8)
                            *p++ = ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch;
                        const auto r = rates.find(code);
                        if (r != rates.end()) {
                            // For example, a quantity of 3 with a TSL of 0.5 adds 1.5 to the
                            // quantity commission.
                            v[2] += quantity * r->second.unit;
                            v[3] += amount * r->second.amount;
                        }
                    });
    return out;
}

// The parts' sums per handler, added in the parts' order and quantised.
QVector<HandlerSums> merged(const QVector<QVector<HandlerSums>> &parts)
{
    QVector<HandlerSums> out;
    QHash<QByteArray, int> rowOf;
    for (const QVector<HandlerSums> &part : parts) {
        for (const HandlerSums &h : part) {
            // Slices are merged by the same folded key and the same earliest-in-byte-order
            // spelling rule that handlerSums uses, so the result does not depend on how the lines
            // were cut into parts.
            const QByteArray key = GroupedSums::folded(h.spelt);
            int i = rowOf.value(key, -1);
            if (i < 0) {
                rowOf.insert(key, int(out.size()));
                out.append(h);
                continue;
            }
            HandlerSums &row = out[i];
            if (h.spelt < row.spelt) {
                row.handler = h.handler;
                row.spelt = h.spelt;
            }
            for (int k = 0; k < 4; ++k)
                row.values[k] += h.values[k];
        }
    }
    for (HandlerSums &h : out)
        for (double &v : h.values)
            v = Decimal::quantize(v);
    return out;
}

QString detailStatement(const Database &db, const char *header, const char *lines)
{
    // The columns are read by position in detail, c[0] to c[12]. The left join gives null rates
    // for goods that have no BM_SP row. The handler is compared with the database's =, and lines
    // come in date, document and insertion order.
    return QStringLiteral("select Z.ID, Z.RQ, M.SPBM, M.SPMC, M.XH, M.DW, M.SCCJ, M.SL, M.DJ, M.JE, M.ML, "
                          "S.TSL, S.TJE from %1 Z join %2 M on M.ID=Z.ID left join BM_SP S on S.BM=M.SPBM "
                          "where Z.SH='T' and Z.RQ>=? and Z.RQ<? and Z.JBR=? order by Z.RQ, Z.ID, M.%3")
        .arg(QLatin1String(header), QLatin1String(lines), db.insertionOrder());
}

// The day of a stored "yyyy-MM-dd ..." date, read from its digits: a month of lines repeats a few
// dozen days, and the general date parser takes far longer than the rest of a line.
QDate dayOf(QByteArrayView utf8)
{
    // Returns -1 on any non-digit. QDate then gets an invalid part and is invalid, so such a value
    // takes the general parser below.
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = utf8.at(i);
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    // Year from bytes 0–3, month from bytes 5–6, day from bytes 8–9.
    if (utf8.size() >= 10 && utf8.at(4) == '-' && utf8.at(7) == '-') {
        const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
        if (d.isValid())
            return d;
    }
    // The fallback for other layouts, and for valid layouts whose numbers do not form a real day.
    return Database::toDate(QString::fromUtf8(utf8));
}

Figure unlessZero(const Figure &f)
{
    return f && !Decimal::isZero(*f) ? f : std::nullopt;
}

} // namespace

Summary summarise(Database &db, const QDate &from, const QDate &to)
{
    Summary result;
    QVector<HandlerSums> sales, returns;
    try {
        // The sales and the returns are read a few days at a time on several connections, on
        // one snapshot.
        ParallelReads reads(db);
        // The rates are read once and shared by every part, and the parts only read them.
        const RatesOf rates = commissionRates(db);
        const QVector<ApprovedLines::Slice> salesSlices = ApprovedLines::slices(db, "XSD_ZB", {{from, to}}, reads.usefulParts());
        const QVector<ApprovedLines::Slice> returnSlices = ApprovedLines::slices(db, "XTD_ZB", {{from, to}}, reads.usefulParts());
        const qsizetype sliced = salesSlices.size();
        // Sales slices take indexes 0 to sliced-1, and return slices follow, which is how `sale`
        // tells them apart.
        QVector<QVector<HandlerSums>> parts(sliced + returnSlices.size());
        // Each part writes only its own slot of `parts`.
        reads.run(int(parts.size()), [&](int part, const ParallelReads::Reader &reader) {
            const bool sale = part < sliced;
            const ApprovedLines::Slice &slice = sale ? salesSlices.at(part) : returnSlices.at(part - sliced);
            parts[part] = handlerSums(reader, sale ? summaryStatement("XSD_ZB", "XSD_MX") : summaryStatement("XTD_ZB", "XTD_MX"),
                                      bounds(slice.from, slice.to), rates);
        });
        // Sales and returns are merged separately, each in slice order.
        sales = merged(parts.mid(0, sliced));
        returns = merged(parts.mid(sliced));
    } catch (const DbError &e) {
        // The error text is returned with no rows, and ok is left as it was.
        result.error = e.text();
        return result;
    }
    // Keyed on the exact chosen spelling, unlike the folded keys above. A return whose spelling
    // differs from the sales row's spelling only by case gets a row of its own.
    QHash<QString, int> rowOf;
    for (const HandlerSums &s : std::as_const(sales)) {
        HandlerRow row;
        row.handler = s.handler;
        // Net figures start as the sales figures, and returns are subtracted below.
        row.salesQuantity = row.netQuantity = s.values[0];
        row.salesAmount = row.netAmount = s.values[1];
        row.quantityCommission = s.values[2];
        row.amountCommission = s.values[3];
        rowOf.insert(row.handler, int(result.rows.size()));
        result.rows.append(row);
    }
    // A return goes to the row of exactly its handler, or makes one.
    for (const HandlerSums &s : std::as_const(returns)) {
        int i = rowOf.value(s.handler, -1);
        if (i < 0) {
            i = int(result.rows.size());
            rowOf.insert(s.handler, i);
            // A handler with only returns has empty sales figures, and its net becomes minus the
            // returns.
            result.rows.append(HandlerRow{s.handler, {}, {}, {}, {}, {}, {}, {}, {}, {}});
        }
        HandlerRow &row = result.rows[i];
        row.returnQuantity = s.values[0];
        row.returnAmount = s.values[1];
        // A missing figure counts as 0 before the return is subtracted, and each result is
        // quantised.
        row.netQuantity = Decimal::quantize(orZero(row.netQuantity) - s.values[0]);
        row.netAmount = Decimal::quantize(orZero(row.netAmount) - s.values[1]);
        row.quantityCommission = Decimal::quantize(orZero(row.quantityCommission) - s.values[2]);
        row.amountCommission = Decimal::quantize(orZero(row.amountCommission) - s.values[3]);
    }
    for (HandlerRow &row : result.rows)
        row.commission = Decimal::quantize(orZero(row.quantityCommission) + orZero(row.amountCommission));
    // Names in the order of the shop's GBK text, which puts common Chinese names in pinyin order.
    // Names GBK cannot tell apart go by their own text, so the order never depends on the lines'.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const HandlerRow &a, const HandlerRow &b) {
        // Each comparison encodes both names again. The text tiebreak keeps the order fixed for
        // names that encode alike.
        const QByteArray ga = Gbk::encode(a.handler);
        const QByteArray gb = Gbk::encode(b.handler);
        return ga != gb ? ga < gb : a.handler < b.handler;
    });
    result.ok = true;
    return result;
}

QStringList summaryFields()
{
    // These names must stay in the order of summaryValue's cases 0 to 9.
    return {QStringLiteral("MC"),   QStringLiteral("XSSL"), QStringLiteral("XSJE"),  QStringLiteral("THSL"),
            QStringLiteral("THJE"), QStringLiteral("SJSL"), QStringLiteral("SJJE"),  QStringLiteral("TC_SL"),
            QStringLiteral("TC_JE"), QStringLiteral("HJ")};
}

QVariant summaryValue(const HandlerRow &row, int column)
{
    switch (column) {
    case 0: return row.handler;
    case 1: return shown(row.salesQuantity);
    case 2: return shown(row.salesAmount);
    case 3: return shown(row.returnQuantity);
    case 4: return shown(row.returnAmount);
    case 5: return shown(row.netQuantity);
    case 6: return shown(row.netAmount);
    case 7: return shown(row.quantityCommission);
    case 8: return shown(row.amountCommission);
    case 9: return shown(row.commission);
    }
    // A column outside 0 to 9 gives an invalid QVariant.
    return {};
}

Detail detail(Database &db, const QString &handler, const QDate &from, const QDate &to)
{
    Detail result;
    // The parameters are from, the day after `to`, and the handler, matching the three ? of
    // detailStatement.
    QVariantList params = bounds(from, to);
    params << handler;
    auto reader = [&](int sort) {
        // Sort 1 marks sales lines and sort 2 marks return lines. Each row callback appends to
        // `result`, which it holds by reference.
        return [&result, sort](const RowReader::Cell *c) {
            DetailRow row;
            row.sort = sort;
            // A date that is not text leaves the row with an invalid date.
            row.date = c[1].kind == Kind::Text ? dayOf(c[1].utf8) : QDate();
            row.kind = sort == 1 ? QStringLiteral("销售出库单") : QStringLiteral("销售退货单");
            row.number = text(c[0]);
            row.code = text(c[2]);
            // The texts are cut by TextUtil::CutToBytes with limits of 30, 5, 5 and 10.
            row.name = TextUtil::CutToBytes(text(c[3]), 30);
            row.model = TextUtil::CutToBytes(text(c[4]), 5);
            row.unit = TextUtil::CutToBytes(text(c[5]), 5);
            row.attribute = TextUtil::CutToBytes(text(c[6]), 10);
            const Figure quantity = figure(c[7]);
            const Figure price = figure(c[8]);
            const Figure amount = figure(c[9]);
            const Figure margin = figure(c[10]);
            // Rates from the left join are empty when the goods have no BM_SP row.
            row.unitRate = figure(c[11]);
            row.amountRate = figure(c[12]);
            if (sort == 1) {
                row.quantity = quantity;
                // A sales line's price, amount and margin stay empty when 0.
                row.price = unlessZero(price);
                row.amount = unlessZero(amount);
                row.margin = unlessZero(margin);
                // For example, a quantity of 4 with a TSL of 0.25 gives a quantity commission of
                // 1.
                row.quantityCommission = product(quantity, row.unitRate);
                row.amountCommission = product(amount, row.amountRate);
            } else {
                // A return's quantity, amount, margin and commissions are negated, so the totals
                // net out against sales. Its price keeps its sign and is kept even when 0.
                row.quantity = negated(quantity);
                row.price = price;
                row.amount = negated(amount);
                row.margin = negated(margin);
                row.quantityCommission = negated(product(quantity, row.unitRate));
                row.amountCommission = negated(product(amount, row.amountRate));
            }
            row.commission = Decimal::quantize(orZero(row.quantityCommission) + orZero(row.amountCommission));
            result.rows.append(row);
        };
    };
    try {
        // Both statements read the same state of the database.
        ReadSnapshot snapshot(db);
        RowReader::read(db, detailStatement(db, "XSD_ZB", "XSD_MX"), params,
                        [](const QVector<RowReader::Column> &) {}, reader(1));
        RowReader::read(db, detailStatement(db, "XTD_ZB", "XTD_MX"), params,
                        [](const QVector<RowReader::Column> &) {}, reader(2));
    } catch (const DbError &e) {
        result.error = e.text();
        // Rows already read from the sales statement are dropped along with the error.
        result.rows.clear();
        return result;
    }
    DetailRow total;
    // The total row has sort 0 and no date, and only its commission columns are filled.
    total.kind = QStringLiteral("合  计");
    double quantityTotal = 0, amountTotal = 0, commissionTotal = 0;
    for (const DetailRow &row : std::as_const(result.rows)) {
        // Each running total is quantised at every step.
        quantityTotal = Decimal::quantize(quantityTotal + orZero(row.quantityCommission));
        amountTotal = Decimal::quantize(amountTotal + orZero(row.amountCommission));
        commissionTotal = Decimal::quantize(commissionTotal + orZero(row.commission));
    }
    total.quantityCommission = quantityTotal;
    total.amountCommission = amountTotal;
    total.commission = commissionTotal;
    // The detail's order "RQ;SORT;ID": the total row has no date and comes first.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const DetailRow &a, const DetailRow &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return a.number < b.number;
    });
    // Added after the sort, so the total is always the first row.
    result.rows.prepend(total);
    result.ok = true;
    return result;
}

QStringList detailFields()
{
    // These names must stay in the order of detailValue's cases 0 to 17.
    return {QStringLiteral("SORT"), QStringLiteral("RQ"),  QStringLiteral("LX"),   QStringLiteral("ID"),
            QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("XH"),  QStringLiteral("DW"),
            QStringLiteral("SCCJ"), QStringLiteral("SL"),  QStringLiteral("DJ"),   QStringLiteral("JE"),
            QStringLiteral("LR"),   QStringLiteral("TSL"), QStringLiteral("TJE"),  QStringLiteral("ZTSL"),
            QStringLiteral("ZTJE"), QStringLiteral("HJ")};
}

QVariant detailValue(const DetailRow &row, int column)
{
    switch (column) {
    // Sort 0 belongs only to the total row, and it shows empty.
    case 0: return row.sort > 0 ? QVariant(row.sort) : QVariant();
    case 1: return row.date.isValid() ? QVariant(row.date) : QVariant();
    case 2: return row.kind;
    case 3: return row.number;
    case 4: return row.code;
    case 5: return row.name;
    case 6: return row.model;
    case 7: return row.unit;
    case 8: return row.attribute;
    case 9: return shown(row.quantity);
    case 10: return shown(row.price);
    case 11: return shown(row.amount);
    case 12: return shown(row.margin);
    case 13: return shown(row.unitRate);
    case 14: return shown(row.amountRate);
    case 15: return shown(row.quantityCommission);
    case 16: return shown(row.amountCommission);
    case 17: return shown(row.commission);
    }
    return {};
}

} // namespace SalesPerformance
