/*
 * Sums the money moved by approved documents over whole days and lists each such document for the
 * journal. Amounts are read and added as whole millionths (Micros) and turned back into doubles
 * only at the end, so totals over many documents stay exact. cashSums() and profitCash() add up
 * columns with one aggregate statement per document table. journal() reads every document of the
 * nine kinds in Kinds, then adds brought-forward and carried-forward balances through
 * readCashSums(). Each public reader opens a ReadSnapshot first, so all its statements see the
 * same data.
 */
#include "rules/reports/cashreports.h"

#include "core/database.h"
#include "core/gbk.h"
#include "rules/reports/reportrun.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace CashReports {

namespace {

using Micros = qint64;

// Approved documents only; the covering cash indexes hold the approved headers alone.
const QString Approved = QStringLiteral("SH=?");

double money(Micros micros)
{
    // The inverse of micros(): 1500000 gives 1.5.
    return double(micros) / 1e6;
}

Micros micros(const QVariant &value)
{
    // Rounds to the nearest millionth, so a stored 0.1 becomes 100000 whatever binary error the
    // double carries; a null counts as 0.
    return value.isNull() ? 0 : Micros(std::llround(value.toDouble() * 1e6));
}

// A sum in whole millionths: exact however many documents it adds (a missing value adds 0).
// bigint, as the server's integer is 32 bits and would end at 2147.483647.
QString exactSum(const char *column)
{
    // Each document's value is rounded to millionths before the server adds them, so 0.1 and 0.2
    // sum to exactly 300000.
    return QStringLiteral("sum(cast(round(%1*1000000) as bigint))").arg(QLatin1String(column));
}

// One document kind's sums over the whole days, approved documents only unless `everySaved`.
QVector<Micros> sums(const Database &db, const char *table, std::initializer_list<const char *> columns,
                     const QDate &from, const QDate &to, bool everySaved = false)
{
    QStringList parts;
    for (const char *c : columns)
        parts << exactSum(c);
    ReportQuery query(QStringLiteral("select %1 from %2").arg(parts.join(QLatin1Char(',')), QLatin1String(table)));
    // Other income and expense documents count once saved, whether approved or not.
    if (!everySaved)
        query.where(Approved, {QStringLiteral("T")});
    query.dateRange(QStringLiteral("RQ"), from, to);
    QSqlQuery q = db.exec(query.sql(), query.values());
    // Zeros by default, so a statement that returns no row leaves every sum at 0.
    QVector<Micros> out(int(columns.size()), 0);
    if (q.next()) {
        for (int i = 0; i < out.size(); ++i)
            out[i] = q.value(i).toLongLong(); // already millionths; a null sum is 0
    }
    q.finish();
    return out;
}

CashSums readCashSums(const Database &db, const QDate &from, const QDate &to)
{
    CashSums s;
    s.purchases = money(sums(db, "RKD_ZB", {"SF"}, from, to).at(0));
    s.purchaseReturns = money(sums(db, "THD_ZB", {"SS"}, from, to).at(0));
    const QVector<Micros> sales = sums(db, "XSD_ZB", {"SS", "ZL"}, from, to);
    // The change is taken off in millionths before converting: SS 100.00 and ZL 3.50 give 96.50.
    s.sales = money(sales.at(0) - sales.at(1));
    s.salesReturns = money(sums(db, "XTD_ZB", {"SF"}, from, to).at(0));
    s.receipts = money(sums(db, "SKD_ZB", {"SS"}, from, to).at(0));
    s.payments = money(sums(db, "FKD_ZB", {"SS"}, from, to).at(0));
    s.otherIncome = money(sums(db, "SRD_ZB", {"JE"}, from, to, true).at(0));
    s.expenses = money(sums(db, "ZCD_ZB", {"JE"}, from, to, true).at(0));
    s.recharges = money(sums(db, "CZD_ZB", {"JE"}, from, to).at(0));
    return s;
}

Micros m(double value)
{
    // The same rounding as micros(), for a value that is already a double.
    return Micros(std::llround(value * 1e6));
}

// "code-name" with a missing part empty, as the original joined them.
QString joined(const QVariant &code, const QVariant &name)
{
    return code.toString() + QLatin1Char('-') + name.toString();
}

// Cut to `bytes` GBK bytes (a Chinese character takes two) without splitting a character.
QString cutToBytes(const QString &text, int bytes)
{
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII takes one byte and any other single unit two. A surrogate pair counts as four and
        // is stepped over whole. With 3 bytes, "ab中" stops before 中 (2 + 2 > 3) and gives "ab".
        const int width = c.unicode() < 0x80 ? 1 : (c.isHighSurrogate() ? 4 : 2);
        if (used + width > bytes)
            return text.left(i);
        used += width;
        if (c.isHighSurrogate())
            ++i;
    }
    return text;
}

// The short date, with the time only when the stored value carries one: "2024-05-01 09:05:00"
// gives "2024/5/1 9:05:00". Read by position, as the stored form is fixed; a list of a month
// makes tens of thousands of them.
QString dateText(const QVariant &stored)
{
    const QString text = stored.toString();
    const QStringView v(text);
    // Anything not shaped like four digits, dash, two digits, dash is returned unchanged.
    if (v.size() < 10 || v[4] != u'-' || v[7] != u'-')
        return text;
    QString out = QString::number(v.mid(0, 4).toInt()) + QLatin1Char('/') + QString::number(v.mid(5, 2).toInt())
                  + QLatin1Char('/') + QString::number(v.mid(8, 2).toInt());
    // toInt drops the hour's leading zero, and minutes and seconds are copied as text, so
    // "09:05:00" gives "9:05:00". A time of exactly midnight is left out.
    if (v.size() >= 19 && v.mid(11, 8) != u"00:00:00")
        out += QLatin1Char(' ') + QString::number(v.mid(11, 2).toInt()) + text.mid(13, 6);
    return out;
}

// One kind of the journal: which table, its label, how the detail is made and what it moves.
struct JournalKind
{
    const char *table;
    const char *label;
    const char *code; // empty: the detail is `name` alone
    const char *name;
    const char *income;  // column, or empty
    const char *expense; // column, or empty
    const char *change;  // taken off the income (a sale's change)
    bool everySaved;
};

// The order here is the journal's line order, kind by kind. An empty column name is selected as
// NULL, which reads as 0.
const JournalKind Kinds[] = {
    {"RKD_ZB", "采购入库单", "GHSBM", "GHSMC", "", "SF", "", false},
    {"THD_ZB", "采购退货单", "GHSBM", "GHSMC", "SS", "", "", false},
    {"XSD_ZB", "销售出库单", "KHBM", "KHMC", "SS", "", "ZL", false},
    {"XTD_ZB", "销售退货单", "KHBM", "KHMC", "", "SF", "", false},
    {"FKD_ZB", "付款单", "GHSBM", "GHSMC", "", "SS", "", false},
    {"SKD_ZB", "收款单", "KHBM", "KHMC", "SS", "", "", false},
    {"CZD_ZB", "充值单", "", "KH", "JE", "", "", false},
    {"SRD_ZB", "其他收入单", "", "XM", "JE", "", "", true},
    {"ZCD_ZB", "费用支出单", "", "XM", "", "JE", "", true},
};

void readKind(const Database &db, const JournalKind &kind, const QDate &from, const QDate &to,
              QVector<JournalLine> *lines, Micros *income, Micros *expense)
{
    // Empty names become NULL so the positions never shift: 0 ID, 1 RQ, 2 code, 3 name, 4 income,
    // 5 expense, 6 change.
    auto column = [](const char *name) { return *name ? QLatin1String(name) : QLatin1String("NULL"); };
    ReportQuery query(QStringLiteral("select ID, RQ, %1, %2, %3, %4, %5 from %6")
                          .arg(column(kind.code), column(kind.name), column(kind.income), column(kind.expense),
                               column(kind.change), QLatin1String(kind.table)));
    if (!kind.everySaved)
        query.where(Approved, {QStringLiteral("T")});
    query.dateRange(QStringLiteral("RQ"), from, to);
    query.orderBy(QStringLiteral("RQ, ID"));
    QSqlQuery q = db.exec(query.sql(), query.values());
    const QString label = QString::fromUtf8(kind.label);
    while (q.next()) {
        JournalLine line;
        line.kind = label;
        line.id = q.value(0).toString();
        line.date = dateText(q.value(1));
        // Kinds without a code column show the name value alone, with no dash.
        line.detail = cutToBytes(*kind.code ? joined(q.value(2), q.value(3)) : q.value(3).toString(), 60);
        // A sale's change is taken off its income; for every other kind column 6 is NULL and takes
        // off 0.
        const Micros in = micros(q.value(4)) - micros(q.value(6));
        const Micros out = micros(q.value(5));
        line.income = money(in);
        line.expense = money(out);
        *income += in;
        *expense += out;
        lines->append(line);
    }
    q.finish();
}

} // namespace

double CashSums::income() const
{
    // Each double goes back to millionths before the adding, so the doubles' rounding errors do
    // not pile up.
    return money(m(purchaseReturns) + m(sales) + m(receipts) + m(recharges) + m(otherIncome));
}

double CashSums::expense() const
{
    return money(m(purchases) + m(salesReturns) + m(payments) + m(expenses));
}

double CashSums::cash() const
{
    // Worked from the already rounded income and expense, so it equals the difference of the two
    // figures shown.
    return money(m(income()) - m(expense()));
}

CashSums cashSums(Database &db, const QDate &from, const QDate &to)
{
    ReadSnapshot snapshot(db);
    return readCashSums(db, from, to);
}

double ProfitCash::total() const
{
    // The total counts the document kinds with a total column plus recharges, other income and
    // expenses; receipts and payments enter only cash().
    return money(m(purchaseReturns.total) + m(recharges) + m(sales.total) + m(otherIncome) - m(purchases.total)
                 - m(salesReturns.total) - m(expenses));
}

double ProfitCash::cash() const
{
    return money(m(purchaseReturns.cash) + m(recharges) + m(sales.cash) + m(otherIncome) + m(receipts)
                 - m(purchases.cash) - m(payments) - m(salesReturns.cash) - m(expenses));
}

double ProfitCash::debt() const
{
    // Only the four kinds with a QK column take part.
    return money(m(purchaseReturns.debt) + m(sales.debt) - m(purchases.debt) - m(salesReturns.debt));
}

double ProfitCash::profit() const
{
    // Both margins are used as read, so a negative returns margin raises the profit.
    return money(m(sales.margin) - m(salesReturns.margin));
}

ProfitCash profitCash(Database &db, const QDate &from, const QDate &to)
{
    ReadSnapshot snapshot(db);
    ProfitCash p;
    QVector<Micros> s = sums(db, "RKD_ZB", {"ZJE", "SF", "QK"}, from, to);
    p.purchases = {money(s[0]), money(s[1]), money(s[2])};
    s = sums(db, "XTD_ZB", {"ZJE", "SF", "QK", "ZML"}, from, to);
    p.salesReturns = {money(s[0]), money(s[1]), money(s[2]), money(s[3])};
    p.expenses = money(sums(db, "ZCD_ZB", {"JE"}, from, to, true).at(0));
    s = sums(db, "THD_ZB", {"ZJE", "SS", "QK"}, from, to);
    p.purchaseReturns = {money(s[0]), money(s[1]), money(s[2])};
    p.recharges = money(sums(db, "CZD_ZB", {"JE"}, from, to).at(0));
    s = sums(db, "XSD_ZB", {"ZJE", "SS", "ZL", "SS_CZ", "SS_SK", "SS_DJQ", "QK", "ZML"}, from, to);
    // Sales take ZJE as total, SS less ZL as cash, QK (index 6) as debt and ZML (index 7) as
    // margin. SS_CZ, SS_SK and SS_DJQ are summed apart below.
    p.sales = {money(s[0]), money(s[1] - s[2]), money(s[6]), money(s[7])};
    p.storedValueCardVoucher = money(s[3] + s[4] + s[5]);
    p.otherIncome = money(sums(db, "SRD_ZB", {"JE"}, from, to, true).at(0));
    p.payments = money(sums(db, "FKD_ZB", {"SS"}, from, to).at(0));
    p.receipts = money(sums(db, "SKD_ZB", {"SS"}, from, to).at(0));
    return p;
}

bool JournalLine::hasAmount() const
{
    return m(income) != 0 || m(expense) != 0;
}

double JournalBalance::balance() const
{
    return money(m(income) - m(expense));
}

QDate broughtForwardStart()
{
    return QDate(1905, 6, 20);
}

JournalBalance balanceOf(const CashSums &sums)
{
    return {sums.income(), sums.expense()};
}

Journal journal(Database &db, const QDate &from, const QDate &to, const QDate &today)
{
    // One snapshot covers the lines and both balances, so they agree with each other.
    ReadSnapshot snapshot(db);
    Journal j;
    Micros income = 0;
    Micros expense = 0;
    for (const JournalKind &kind : Kinds)
        readKind(db, kind, from, to, &j.lines, &income, &expense);
    j.range = {money(income), money(expense)};
    j.broughtForward = balanceOf(readCashSums(db, broughtForwardStart(), from.addDays(-1)));
    // When `to` is `today` or later, this range starts after it ends and gives zero sums.
    j.carriedForward = balanceOf(readCashSums(db, to.addDays(1), today));
    return j;
}

QVector<int> journalRows(const QVector<JournalLine> &lines, JournalOrder order, bool hideZero)
{
    QVector<int> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Hiding zero lines only drops indexes; each kept index still refers to `lines`.
        if (!hideZero || lines.at(i).hasAmount())
            rows << i;
    }
    if (order == JournalOrder::ByNumber) {
        // Numbers compare as text, so "100" sorts before "99". The stable sort keeps the kind,
        // date and number order of equal numbers.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return lines.at(a).id < lines.at(b).id; });
        return rows;
    }
    // Labels compare as their GBK bytes, which put the common characters in pinyin order, as
    // the shop's Chinese Windows sorted them.
    QHash<QString, QByteArray> keys;
    // Each label is encoded once, since the comparator asks for keys many times per row.
    for (const JournalLine &l : lines) {
        if (!keys.contains(l.kind))
            keys.insert(l.kind, Gbk::encode(l.kind));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return keys.value(lines.at(a).kind) < keys.value(lines.at(b).kind); });
    return rows;
}

} // namespace CashReports
