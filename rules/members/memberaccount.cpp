#include "rules/members/memberaccount.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QSqlRecord>

namespace {

// TSJ is 1/0; rows from other tools may hold "T" or "True".
bool isYes(const QVariant &flag)
{
    const QString text = flag.toString().trimmed();
    if (text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return !Decimal::isZero(Database::toNumber(flag));
}

} // namespace

namespace MemberAccount {

QString unknownMemberText(const QString &memberCode)
{
    return QStringLiteral("会员编码“%1”不存在！").arg(memberCode);
}

namespace {

void checkFloor(const Database &db, const char *column, const QString &memberCode, double lowerBy,
                const QString &refusal)
{
    if (Decimal::compare(lowerBy, 0) <= 0)
        return;
    // A code without a member row holds nothing.
    const double held = Database::toNumber(
        db.scalar(QStringLiteral("select %1 from BM_KH where BM=?").arg(QLatin1String(column)), {memberCode}));
    if (Decimal::compare(lowerBy, held) > 0)
        throw DbError(refusal);
}

// The one write of the money figures: relative, so a posting by another program in between is
// kept; NULL counts as 0. The row comes back as the update left it. A posting that lowers the
// stored value may not leave it below 0; one that raises it or leaves it alone always goes
// through, even on a balance an older program left below 0. The caller's transaction level
// takes the refused write back.
QSqlRecord postFigures(Database &db, const QString &memberCode, double sign, double consumption, double debt,
                       double storedValueUsed, double points, const QString &balanceShortText)
{
    const double lowered = Decimal::quantize(sign * storedValueUsed);
    const QVector<QSqlRecord> rows = db.rows(
        QStringLiteral("update BM_KH set LJXF = COALESCE(LJXF, 0) + ?, ZJF = COALESCE(ZJF, 0) + ?, "
                       "ZHQK = COALESCE(ZHQK, 0) + ?, ZHYE = COALESCE(ZHYE, 0) - ? where BM = ? "
                       "returning LJXF, ZJF, DXJF, ZHQK, ZHYE, TSJ, JB, ZK"),
        {Decimal::quantize(sign * consumption), sign * Decimal::truncate(points, 0), Decimal::quantize(sign * debt),
         lowered, memberCode});
    if (rows.isEmpty())
        throw DbError(unknownMemberText(memberCode));
    if (Decimal::compare(lowered, 0) > 0
        && Decimal::compare(Database::toNumber(rows.first().value(QStringLiteral("ZHYE"))), 0) < 0)
        throw DbError(balanceShortText);
    return rows.first();
}

} // namespace

void CheckPointsFloor(const Database &db, const QString &memberCode, double lowerBy, const QString &refusal)
{
    checkFloor(db, "SYJF", memberCode, lowerBy, refusal);
}

Balances UpdateMemberAccount(Database &db, const QString &memberCode, bool post, double consumption,
                             double debt, double storedValueUsed, double points, const QString &balanceShortText)
{
    const double sign = post ? 1.0 : -1.0;
    Transaction tx(db);
    const QSqlRecord member =
        postFigures(db, memberCode, sign, consumption, debt, storedValueUsed, points, balanceShortText);
    const auto number = [&](const char *column) { return Database::toNumber(member.value(QLatin1String(column))); };
    const double total = number("ZJF");
    const double redeemed = number("DXJF");
    QVariant level = member.value(QStringLiteral("JB"));
    QVariant discount = member.value(QStringLiteral("ZK"));
    if (isYes(member.value(QStringLiteral("TSJ")))) {
        // The highest lower bound wins where levels overlap; an upper bound of 0 means none.
        const QVector<QSqlRecord> levels = db.rows(
            QStringLiteral("select MC, ZK from BM_KHJB where COALESCE(QJF, 0) <= ? "
                           "and (COALESCE(ZJF, 0) > ? or COALESCE(ZJF, 0) = 0) order by COALESCE(QJF, 0) desc, BM"),
            {total, total});
        if (!levels.isEmpty()) {
            level = levels.first().value(QStringLiteral("MC")).toString();
            // An empty discount means full price, as on the customer's own row.
            const QVariant zk = levels.first().value(QStringLiteral("ZK"));
            discount = zk.isNull() || zk.toString().trimmed().isEmpty() ? 1.0 : Database::toNumber(zk);
        }
    }
    db.queue(QStringLiteral("update BM_KH set LJXF = ?, ZJF = ?, DXJF = ?, SYJF = ?, ZHQK = ?, ZHYE = ?, "
                            "JB = ?, ZK = ? where BM = ?"),
             {number("LJXF"), total, redeemed, Decimal::quantize(total - redeemed), number("ZHQK"),
              number("ZHYE"), level, discount, memberCode});
    tx.commit();
    return {discount, number("ZHQK"), number("ZHYE")};
}

void SettleAccount(Database &db, const QString &memberCode, bool post, double debtSettled, double storedValueUsed,
                   const QString &balanceShortText)
{
    Transaction tx(db);
    postFigures(db, memberCode, post ? 1.0 : -1.0, 0, -debtSettled, storedValueUsed, 0, balanceShortText);
    tx.commit();
}

void RedeemPoints(Database &db, const QString &memberCode, bool post, double points)
{
    const double moved = Decimal::quantize(post ? points : -points);
    Transaction tx(db);
    const Points p = StoredPoints(db, memberCode);
    db.execute(QStringLiteral("update BM_KH set DXJF = ?, SYJF = ? where BM = ?"),
               {Decimal::quantize(p.redeemed + moved), Decimal::quantize(p.remaining - moved), memberCode});
    tx.commit();
}

Points StoredPoints(const Database &db, const QString &memberCode)
{
    const auto rows = db.rows(QStringLiteral("select ZJF, DXJF, SYJF from BM_KH where BM = ?"), {memberCode});
    if (rows.isEmpty())
        throw DbError(unknownMemberText(memberCode));
    const QSqlRecord &r = rows.first();
    return {Database::toNumber(r.value(0)), Database::toNumber(r.value(1)), Database::toNumber(r.value(2))};
}

bool SetPoints(Database &db, const QString &memberCode, const Points &before, const Points &after)
{
    Transaction tx(db);
    const Points stored = StoredPoints(db, memberCode);
    if (!Decimal::equal(stored.total, before.total) || !Decimal::equal(stored.redeemed, before.redeemed)
        || !Decimal::equal(stored.remaining, before.remaining))
        return false;
    db.execute(QStringLiteral("update BM_KH set ZJF = ?, DXJF = ?, SYJF = ? where BM = ?"),
               {Decimal::quantize(after.total), Decimal::quantize(after.redeemed), Decimal::quantize(after.remaining),
                memberCode});
    tx.commit();
    return true;
}

} // namespace MemberAccount
