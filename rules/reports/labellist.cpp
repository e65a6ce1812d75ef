/*
 * Reads, builds, saves and expands a user's barcode label list. Lines come from the user's saved
 * list (load), from goods found by code or initials plus their stock total (findGoods, then
 * lineFor), or from every stocked goods of a category (stockLines). save writes a list back under
 * the user with fresh XH numbers, and labels turns a list into one record per printed copy. Prices
 * pass through number, so a missing price stays null rather than becoming 0.
 */
#include "rules/reports/labellist.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QSqlRecord>

namespace {

// A null or missing field gives an empty string, so codes, names and barcodes are never null.
QString text(const QSqlRecord &r, const char *field)
{
    return r.value(QLatin1String(field)).toString();
}

// A null price stays a null QVariant; any other value is converted by Database::toNumber and then
// quantised.
QVariant number(const QSqlRecord &r, const char *field)
{
    const QVariant v = r.value(QLatin1String(field));
    return v.isNull() ? QVariant() : QVariant(Decimal::quantize(Database::toNumber(v)));
}

} // namespace

namespace LabelList {

QVector<LabelLine> load(const Database &db, const QString &user)
{
    QVector<LabelLine> out;
    // Rows come in the user's saved XH order, which is the order save numbered them in.
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("select SPBM, SPMC, TXH, SL, LSJ, SJ1, TXM from BM_TXM where ID = ? order by XH"),
                 {user})) {
        LabelLine line;
        line.code = text(r, "SPBM");
        line.name = text(r, "SPMC");
        line.model = text(r, "TXH");
        // A null SL reads as 0 copies, and labels prints nothing for such a line.
        line.copies = r.value(QStringLiteral("SL")).toInt();
        line.retail = number(r, "LSJ");
        line.price1 = number(r, "SJ1");
        line.barcode = text(r, "TXM");
        out.append(line);
    }
    return out;
}

QVector<Goods> findGoods(const Database &db, const QString &typed)
{
    QVector<Goods> out;
    // The second value wraps the escaped text in % on both sides, so the initials only have to
    // contain it; escaping keeps a typed % or _ literal. Goods without a category come first, then
    // the rest by code.
    for (const QSqlRecord &r : db.rows(QStringLiteral("select BM, MC, XH, LSJ, SJ1, TXM from BM_SP "
                                                      "where (BM = ? or JP like ? escape '\\') order by LB nulls first, BM"),
                                       {typed, QLatin1Char('%') + Database::escapeLike(typed) + QLatin1Char('%')})) {
        out.append({text(r, "BM"), text(r, "MC"), text(r, "XH"), number(r, "LSJ"), number(r, "SJ1"), text(r, "TXM")});
    }
    return out;
}

// The cast loses nothing, because rounding to 0 decimals already gives a whole number.
int roundedCount(double total)
{
    // Quantised first: 1.4 + 2.8 + 3.3 is 7.5 to the shop, not 7.4999…
    return int(Decimal::roundHalfEven(Decimal::quantize(total), 0));
}

LabelLine lineFor(const Database &db, const Goods &goods)
{
    LabelLine line;
    line.code = goods.code;
    line.name = goods.name;
    line.model = goods.model;
    line.retail = goods.retail;
    line.price1 = goods.price1;
    line.barcode = goods.barcode;
    // sum over no stock rows is null, which counts as 0 below.
    const QVariant total = db.scalar(QStringLiteral("select sum(KCSL) from KC_KCDTB where SPBM = ?"), {goods.code});
    const int rounded = total.isNull() ? 0 : roundedCount(Database::toNumber(total));
    // Entered goods always get at least one label: a total of 0, a negative total or no stock rows
    // gives 1, while 2.4 gives 2.
    line.copies = rounded >= 1 ? rounded : 1;
    return line;
}

QVector<LabelLine> stockLines(const Database &db, const QString &category)
{
    // The inner join keeps only goods that have stock rows; K.SL is each goods' summed KCSL.
    QString sql = QStringLiteral("select Y.BM, Y.MC, K.SL, Y.XH, Y.LSJ, Y.SJ1, Y.TXM from BM_SP Y "
                                 "join (select SPBM, sum(KCSL) as SL from KC_KCDTB group by SPBM) K on Y.BM = K.SPBM");
    QVariantList params;
    // "%" means every category, so neither a condition nor a parameter is added; anything else is
    // a prefix match, e.g. "01" takes "01" and "0102".
    if (category != QLatin1String("%")) {
        sql += QStringLiteral(" where Y.LB like ? escape '\\'");
        params << Database::escapeLike(category) + QLatin1Char('%');
    }
    // Goods without a category first, as the file has always listed them.
    sql += QStringLiteral(" order by Y.LB nulls first, Y.BM");
    QVector<LabelLine> out;
    for (const QSqlRecord &r : db.rows(sql, params)) {
        LabelLine line;
        line.code = text(r, "BM");
        line.name = text(r, "MC");
        line.model = text(r, "XH");
        // Unlike lineFor, there is no floor here: a total of 0 or below is kept as it is.
        line.copies = roundedCount(Database::toNumber(r.value(QStringLiteral("SL"))));
        line.retail = number(r, "LSJ");
        line.price1 = number(r, "SJ1");
        line.barcode = text(r, "TXM");
        out.append(line);
    }
    return out;
}

void writeBarcode(const Database &db, const QString &code, const QString &barcode)
{
    db.execute(QStringLiteral("update BM_SP set TXM = ? where BM = ?"), {barcode, code});
}

void save(Database &db, const QString &user, const QVector<LabelLine> &lines)
{
    // The delete and every insert take effect together at commit.
    Transaction t(db);
    db.execute(QStringLiteral("delete from BM_TXM where ID = ?"), {user});
    // The statement is prepared once and run for each line.
    QSqlQuery insert = db.prepare(QStringLiteral(
        "insert into BM_TXM (ID, XH, SPBM, SPMC, TXH, SL, LSJ, SJ1, TXM) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // XH starts at 1 and follows the vector's order.
    int number = 0;
    for (const LabelLine &l : lines)
        db.run(insert, {user, ++number, l.code, l.name, l.model, l.copies, l.retail, l.price1, l.barcode});
    t.commit();
}

QVector<QVariantMap> labels(const QString &user, const QVector<LabelLine> &lines)
{
    QVector<QVariantMap> out;
    // Every line is counted, zero-copy ones included, so XH matches what save would store for the
    // same list.
    int number = 0;
    for (const LabelLine &l : lines) {
        ++number;
        const QVariantMap label{{QStringLiteral("ID"), user},          {QStringLiteral("XH"), number},
                                {QStringLiteral("SPBM"), l.code},      {QStringLiteral("SPMC"), l.name},
                                {QStringLiteral("TXH"), l.model},      {QStringLiteral("SL"), l.copies},
                                {QStringLiteral("LSJ"), l.retail},     {QStringLiteral("SJ1"), l.price1},
                                {QStringLiteral("TXM"), l.barcode}};
        // A line with copies of 0 or below adds no record.
        for (int i = 0; i < l.copies; ++i)
            out.append(label);
    }
    return out;
}

} // namespace LabelList
