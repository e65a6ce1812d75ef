/*
 * Runs three stock reports over the stock rows (KC_KCDTB) joined to the goods table (BM_SP): the
 * minimum-stock alarm, the expiry alarm and the stock summary per category, attribute or remark.
 * Each run builds its SQL and reads cells through RowReader, turning them into texts and numbers
 * with the shared helpers. The alarms build one line per row as it arrives, while the summary lets
 * GroupedSums add up and order its groups. A DbError from any read empties the result and keeps
 * the error text, so a caller checks ok before using the rows.
 */
#include "rules/reports/stockalarms.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/rowreader.h"
#include "core/textutil.h"
#include "rules/reports/groupedsums.h"

#include <algorithm>

namespace {

using Kind = RowReader::Cell::Kind;

QString text(const RowReader::Cell &cell)
{
    // A null cell gives an empty text; a number becomes its decimal text.
    return cell.kind == Kind::Text ? QString::fromUtf8(cell.utf8)
           : cell.kind == Kind::Number ? Decimal::toText(cell.number)
                                      : QString();
}

double number(const RowReader::Cell &cell)
{
    // A null cell counts as 0, so a goods item with no stock rows (the subselect's sum is null)
    // gets quantity 0.
    if (cell.kind == Kind::Number)
        return cell.number;
    if (cell.kind == Kind::Text)
        return Database::toNumber(QString::fromUtf8(cell.utf8));
    return 0;
}

// Column callback for reads that take their cells by position only.
void ignoreColumns(const QVector<RowReader::Column> &) {}

// Whole days as texts that compare right against dates stored with or without a time.
QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Stored as "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd": the day is the first ten characters.
QVariant expiry(const RowReader::Cell &cell)
{
    if (cell.kind != Kind::Text)
        return {};
    // Only the first ten bytes are parsed as an ISO date; when they do not parse, the whole text
    // goes to Database::toDate instead.
    const QDate day = QDate::fromString(QString::fromLatin1(cell.utf8.first(qMin<qsizetype>(10, cell.utf8.size()))), Qt::ISODate);
    return day.isValid() ? QVariant(day) : QVariant(Database::toDate(QString::fromUtf8(cell.utf8)));
}

// A failed read keeps no rows: part of a list would pass for the whole.
template <typename Result>
void fail(Result &r, const DbError &e)
{
    // Result starts with ok true, so this is the only place ok turns false; the lines read before
    // the error are dropped with the reset.
    r = Result();
    r.ok = false;
    r.error = e.text();
}

} // namespace

namespace StockAlarm {

Result run(const Database &db, const QString &category)
{
    Result r;
    // The root's "%" matches every goods with a category; a code matches by its beginning.
    const QString pattern = category == QLatin1String("%") ? QStringLiteral("%")
                                                           : Database::escapeLike(category) + QLatin1Char('%');
    // With escapeLike and the backslash escape, a % or _ inside a category code matches only
    // itself, so "01" finds 01, 0101 and 01A but not 1.
    try {
        RowReader::read(db,
                        QStringLiteral("select B.BM, B.MC, B.XH, B.DW, B.SCCJ, B.KCXX, "
                                       "(select sum(K.KCSL) from KC_KCDTB K where K.SPBM = B.BM) "
                                       "from BM_SP B where B.KCXX > 0 and B.LB like ? escape '\\' order by B.BM"),
                        {pattern}, ignoreColumns, [&](const RowReader::Cell *c) {
                            // c[5] is KCXX and c[6] the summed KCSL; both are quantised before the
                            // comparison, so the test uses the figures the list shows.
                            const double minimum = Decimal::quantize(number(c[5]));
                            const double quantity = Decimal::quantize(number(c[6]));
                            // Strictly below, on quantised figures (0.1 + 0.7 is not below 0.8).
                            if (Decimal::compare(minimum, quantity) <= 0)
                                return;
                            Line line;
                            line.code = text(c[0]);
                            // The texts are cut to the byte widths the header gives; the code
                            // stays whole.
                            line.name = TextUtil::CutToBytes(text(c[1]), 50);
                            line.model = TextUtil::CutToBytes(text(c[2]), 5);
                            line.unit = TextUtil::CutToBytes(text(c[3]), 5);
                            line.attribute = TextUtil::CutToBytes(text(c[4]), 15);
                            line.minimum = minimum;
                            line.quantity = quantity;
                            // Rows arrive ordered by B.BM, so the lines stay in goods-code order
                            // without sorting.
                            r.lines.append(line);
                        });
    } catch (const DbError &e) {
        fail(r, e);
    }
    return r;
}

QStringList fields()
{
    return {QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("XH"),  QStringLiteral("DW"),
            QStringLiteral("SCCJ"), QStringLiteral("KCXX"), QStringLiteral("KCSL")};
}

QVariant value(const Line &line, int column)
{
    switch (column) {
    case 0: return line.code;
    case 1: return line.name;
    case 2: return line.model;
    case 3: return line.unit;
    case 4: return line.attribute;
    case 5: return line.minimum;
    case 6: return line.quantity;
    }
    return {};
}

} // namespace StockAlarm

namespace ExpiryAlarm {

bool parseDays(const QString &text, int *days, QString *error)
{
    bool ok = false;
    // Surrounding spaces are trimmed; "3.5" fails, and a negative count is accepted (−1 makes both
    // bounds today, an empty range).
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        // The error text is optional, and days is written only on success.
        if (error)
            *error = QStringLiteral("“%1”不是有效的整数！").arg(text);
        return false;
    }
    *days = n;
    return true;
}

Result run(const Database &db, const QDate &today, int days, bool expired)
{
    Result r;
    QString sql = QStringLiteral("select Y.BM, Y.MC, Y.TXM, Y.XH, Y.DW, Y.SCCJ, K.YXQZ, K.KCSL, Y.LSJ, Y.LB, Y.BZ "
                                 "from KC_KCDTB K join BM_SP Y on K.SPBM = Y.BM where K.KCSL <> 0");
    QVariantList params;
    // Whole days: the last day of the range counts to its end.
    if (expired) {
        sql += QStringLiteral(" and K.YXQZ < ?");
        // Below tomorrow's day text, so a batch stored as today with any time of day counts as
        // expired.
        params << dayText(today.addDays(1));
    } else {
        sql += QStringLiteral(" and K.YXQZ >= ? and K.YXQZ < ?");
        // With days 7 the bounds are today and today + 8, which takes in the whole seventh day;
        // qint64 keeps a very large count from overflowing int.
        params << dayText(today) << dayText(today.addDays(qint64(days) + 1));
    }
    // A goods item's batches by expiry, then as they were stocked, on either engine.
    sql += QStringLiteral(" order by Y.BM, K.YXQZ, K.%1").arg(db.insertionOrder());
    try {
        // The column callback fills this before the first row, and its size gives the number of
        // cells per row.
        QVector<RowReader::Column> columns;
        RowReader::read(
            db, sql, params, [&](const QVector<RowReader::Column> &c) { columns = c; },
            [&](const RowReader::Cell *c) {
                QVariantList row;
                for (int i = 0; i < columns.size(); ++i) {
                    // Column 6 (YXQZ) becomes a date and columns 7 and 8 (KCSL, LSJ) quantised
                    // numbers with null kept empty; every other column is text.
                    if (i == 6)
                        row << expiry(c[i]);
                    else if (i == 7 || i == 8)
                        row << (c[i].kind == Kind::Null ? QVariant() : QVariant(Decimal::quantize(number(c[i]))));
                    else
                        row << text(c[i]);
                }
                r.rows.append(row);
            });
    } catch (const DbError &e) {
        fail(r, e);
    }
    return r;
}

QStringList fields()
{
    return {QStringLiteral("BM"),   QStringLiteral("MC"),   QStringLiteral("TXM"), QStringLiteral("XH"),
            QStringLiteral("DW"),   QStringLiteral("SCCJ"), QStringLiteral("YXQZ"), QStringLiteral("KCSL"),
            QStringLiteral("LSJ"),  QStringLiteral("LB"),   QStringLiteral("BZ")};
}

} // namespace ExpiryAlarm

namespace StockDetailSummary {

QStringList choices()
{
    return {QStringLiteral("按类别"), QStringLiteral("按其他属性"), QStringLiteral("按备注")};
}

bool groupingOf(const QString &choice, Grouping *grouping)
{
    // The choice's index is taken as the Grouping, so choices() must keep the enum's order.
    const int i = int(choices().indexOf(choice));
    // An unknown text leaves *grouping untouched.
    if (i < 0)
        return false;
    *grouping = Grouping(i);
    return true;
}

Result run(const Database &db, Grouping grouping)
{
    Result r;
    // Indexed by Grouping, in the enum's order.
    static const char *const columns[] = {"B.LB", "B.SCCJ", "B.BZ"};
    // Added up in memory as the column compares its values (without regard to case), on either
    // engine; a missing and an empty value make one group, and categories get their names in
    // the same read.
    const QString sql = QStringLiteral("select COALESCE(%1, ''), %2, K.KCSL, K.KCJE from KC_KCDTB K "
                                       "join BM_SP B on B.BM = K.SPBM%3")
                            .arg(QLatin1String(columns[int(grouping)]),
                                 grouping == Grouping::Category ? QStringLiteral("C.MC") : QStringLiteral("null"),
                                 grouping == Grouping::Category ? QStringLiteral(" left join BM_SPLB C on C.BM = B.LB")
                                                                : QString());
    // Two key columns (the grouped value and the category name) and two sums (KCSL, KCJE),
    // matching the select's four columns in order.
    GroupedSums groups(2, 2);
    try {
        groups.read(db, sql, {});
    } catch (const DbError &e) {
        fail(r, e);
        return r;
    }
    for (int g : groups.ordered()) {
        Line line;
        line.group = grouping == Grouping::Category ? groups.key(g, 0) + QLatin1Char(':') + groups.key(g, 1)
                                                    : groups.key(g, 0);
        // Cut to 50 bytes after the name is joined, so a long category name loses its end.
        line.group = TextUtil::CutToBytes(line.group, 50);
        line.quantity = groups.sum(g, 0);
        line.value = groups.sum(g, 1);
        r.lines.append(line);
    }
    return r;
}

QStringList fields()
{
    return {QStringLiteral("MC"), QStringLiteral("ZSL"), QStringLiteral("ZJE")};
}

QVariant value(const Line &line, int column)
{
    switch (column) {
    case 0: return line.group;
    case 1: return line.quantity;
    case 2: return line.value;
    }
    return {};
}

} // namespace StockDetailSummary
