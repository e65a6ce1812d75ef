/*
 * Reads and writes the company record in BM_GSXX. fields() fixes the column list, and both load()
 * and save() use it. load() copies those columns from the first row the query returns. save()
 * checks XJF with checkPointsRule(), then either updates every row or inserts one, inside a
 * transaction. The supplier and customer lookups share nameOf().
 */
#include "rules/masterdata/companyinfo.h"

#include "core/database.h"
#include "core/textutil.h"

#include <QSqlRecord>

namespace {

constexpr int PointsRuleMin = 1;
constexpr int PointsRuleMax = 10000;

std::optional<QString> nameOf(const Database &db, const QString &table, const QString &code)
{
    // The table name is spliced into the SQL text, and only the two fixed names below are passed;
    // the code is a bound parameter. A matching row with a null MC gives an empty string, not
    // nothing.
    const auto rows = db.rows(QStringLiteral("select MC from %1 where BM=?").arg(table), {code});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toString();
}

// A whole number as typed, full-width digits too; nothing when it is none.
std::optional<qlonglong> wholeNumber(const QString &text)
{
    bool ok = false;
    // The text is converted to half-width before trimming. Example: "１２" becomes 12, while "12.5"
    // or "" give nothing.
    const qlonglong n = TextUtil::HalfWidthNumberText(text).trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

} // namespace

namespace CompanyInfo {

const QStringList &fields()
{
    // save() builds its assignments, placeholders and values from this order, so their positions
    // stay aligned.
    static const QStringList list{QStringLiteral("GSMC"),   QStringLiteral("DH"),     QStringLiteral("DZ"),
                                  QStringLiteral("LOG"),    QStringLiteral("BF"),     QStringLiteral("MR_GHS"),
                                  QStringLiteral("MR_GHSMC"), QStringLiteral("MR_KH"), QStringLiteral("MR_KHMC"),
                                  QStringLiteral("XJF")};
    return list;
}

QVariantMap load(const Database &db)
{
    QVariantMap values;
    // No ordering is given, so the first row is whichever the database returns first.
    const auto rows = db.rows(QStringLiteral("select * from BM_GSXX"));
    if (rows.isEmpty())
        return values;
    const QSqlRecord &r = rows.first();
    for (const QString &f : fields())
        values.insert(f, r.value(f));
    return values;
}

std::optional<QString> supplierName(const Database &db, const QString &code)
{
    return nameOf(db, QStringLiteral("BM_GHS"), code);
}

std::optional<QString> customerName(const Database &db, const QString &code)
{
    return nameOf(db, QStringLiteral("BM_KH"), code);
}

PointsRule checkPointsRule(const QString &text)
{
    const auto number = wholeNumber(text);
    if (!number)
        return PointsRule::NotInteger;
    const qlonglong n = *number;
    // Both bounds are inclusive: 1 and 10000 are Valid, while 0, 10001 and negatives are
    // OutOfRange.
    return n < PointsRuleMin || n > PointsRuleMax ? PointsRule::OutOfRange : PointsRule::Valid;
}

bool save(Database &db, const QVariantMap &texts, QString *error)
{
    const QString points = texts.value(QStringLiteral("XJF")).toString();
    // Checked before the values are built, so the dereference of wholeNumber(points) below always
    // has a number.
    if (checkPointsRule(points) != PointsRule::Valid) {
        if (error)
            *error = PointsRuleText;
        return false;
    }
    QStringList sets;
    QStringList marks;
    QVariantList values;
    for (const QString &f : fields()) {
        sets.append(f + QStringLiteral("=?"));
        marks.append(QStringLiteral("?"));
        // A field missing from `texts` is written as an empty string, not as null.
        values.append(f == QLatin1String("XJF") ? QVariant(*wholeNumber(points)) : QVariant(texts.value(f).toString()));
    }
    try {
        Transaction t(db);
        // The update has no WHERE clause, so every row takes the new values.
        if (db.exists(QStringLiteral("select 1 from BM_GSXX")))
            db.execute(QStringLiteral("update BM_GSXX set %1").arg(sets.join(QStringLiteral(", "))), values);
        else
            db.execute(QStringLiteral("insert into BM_GSXX (%1) values (%2)")
                           .arg(fields().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                       values);
        t.commit();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

bool fillEmptyBackupFolder(Database &db, const QString &folder)
{
    // True when at least one row changed. If there is no record, or its BF already holds text,
    // nothing matches and the answer is false.
    return db.execute(QStringLiteral("update BM_GSXX set BF=? where BF is null or trim(BF)=''"), {folder}) > 0;
}

} // namespace CompanyInfo
