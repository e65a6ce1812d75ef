#pragma once

#include <QString>
#include <QVariant>

class Database;

// The member account of BM_KH as documents change it.
namespace MemberAccount {

// Posts one approved document (post true) or takes back its cancelled approval (post false):
// spending LJXF, total points ZJF (whole points only, cut toward zero), debt ZHQK and stored-value
// balance ZHYE move, SYJF becomes ZJF − DXJF, and a member whose level follows the points (TSJ)
// takes the level of the new total; when no level fits, the member keeps level and discount.
// Every change of ZHYE passes here (or through SettleAccount below): a posting that lowers ZHYE
// and would leave it below 0, as stored at that moment, is refused with `balanceShortText`,
// which says what used the value. Points may go below 0 (a redemption before a cancellation).
// Runs in its own transaction level, nested in the caller's when one is open. Throws DbError on a
// database failure, for a code without a member row and for the refusal, with nothing written.
// Gives what it wrote of the member's discount ZK, debt ZHQK and stored value ZHYE, which stand
// once the caller commits.
struct Balances
{
    QVariant discount; // ZK as written, NULL or empty included
    double debt = 0;
    double balance = 0;
};
Balances UpdateMemberAccount(Database &db, const QString &memberCode, bool post, double consumption,
                             double debt, double storedValueUsed, double points, const QString &balanceShortText);

// A receipt's posting (post true) or its cancellation: debt ZHQK falls by `debtSettled` and the
// stored value ZHYE by `storedValueUsed`; spending, points and level stay. The floor of ZHYE as
// UpdateMemberAccount. Nested like it; throws DbError likewise.
void SettleAccount(Database &db, const QString &memberCode, bool post, double debtSettled, double storedValueUsed,
                   const QString &balanceShortText);

// Moves points from remaining SYJF to redeemed DXJF (post true) or back; total ZJF and level stay.
// Nested like UpdateMemberAccount; throws DbError for a code without a member row.
void RedeemPoints(Database &db, const QString &memberCode, bool post, double points);

struct Points
{
    double total = 0;    // ZJF
    double redeemed = 0; // DXJF
    double remaining = 0; // SYJF
};
// The member's points as stored; throws DbError for a code without a member row.
Points StoredPoints(const Database &db, const QString &memberCode);
// Overwrites the three points of a member whose stored points are still `before`; false, with
// nothing written, when they changed. Spending, level and discount stay.
bool SetPoints(Database &db, const QString &memberCode, const Points &before, const Points &after);

// The refusal of a stored-value payment beyond the balance.
inline const QString StoredValueShortText = QStringLiteral("当前客户充值金额余额不足已支付！");

// A change that lowers the remaining points SYJF by `lowerBy` (nothing to check at or below 0)
// must leave them at or above 0 as stored now, inside the caller's transaction. Throws DbError
// with `refusal`. Only where a document's own points may not run into debt (the recharge's gift).
void CheckPointsFloor(const Database &db, const QString &memberCode, double lowerBy, const QString &refusal);
// A cancellation that would take back stored value or points the member has spent since.
inline const QString StoredValueSpentText = QStringLiteral("当前客户充值金额余额不足，该充值已被使用！");
inline const QString PointsSpentText = QStringLiteral("当前客户剩余积分不足，该充值赠送的积分已被使用！");

// The refusal for a member code that has no row.
QString unknownMemberText(const QString &memberCode);

} // namespace MemberAccount
