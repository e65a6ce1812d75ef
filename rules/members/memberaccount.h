#pragma once

#include <QString>

class Database;

// The member account of BM_KH as documents change it.
namespace MemberAccount {

// Posts one approved document (post true) or takes back its cancelled approval (post false):
// spending LJXF, total points ZJF (whole points only, cut toward zero), debt ZHQK and stored-value
// balance ZHYE move, SYJF becomes ZJF − DXJF, and a member whose level follows the points (TSJ)
// takes the level of the new total; when no level fits, the member keeps level and discount.
// Runs in its own transaction level, nested in the caller's when one is open. Throws DbError on a
// database failure and for a code without a member row, with nothing written.
void UpdateMemberAccount(Database &db, const QString &memberCode, bool post, double consumption,
                         double debt, double storedValueUsed, double points);

// The refusal for a member code that has no row.
QString unknownMemberText(const QString &memberCode);

} // namespace MemberAccount
