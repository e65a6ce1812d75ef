#pragma once

#include "rules/documents/ruleoutcome.h"
#include "rules/members/memberaccount.h"

#include <QDate>
#include <QString>

class TDM_CS;

// One points correction: a member's total, redeemed and remaining points overwritten, logged
// with the values before and after in JF_XG. No widgets.
class PointsCorrection
{
public:
    explicit PointsCorrection(TDM_CS &dm);

    // Reads the member and its points and draws a number: done, refused (no such member, empty
    // text) or failed with the database's reason.
    RuleOutcome open(const QString &memberCode);

    QString number() const { return m_number; }
    QString memberCode() const { return m_code; }
    QString memberName() const { return m_name; }
    const MemberAccount::Points &before() const { return m_before; }

    enum class Outcome { Done, Unbalanced, Failed };
    // "确 定" with the three "修改为" texts: total − redeemed must equal remaining as decimals
    // (a text that is no number counts as unbalanced). The log row and the member are written in
    // one transaction, refused when the member's points changed since open().
    // Failed: failureText() says why when the database refused.
    Outcome confirm(const QString &total, const QString &redeemed, const QString &remaining);
    QString failureText() const { return m_failure; }

    // Today's next number for that employee: day, code and a five-digit serial. Only numbers of
    // exactly that shape count, so a longer code that starts with this one does not.
    static QString nextNumber(const Database &db, const QDate &day, const QString &employeeCode);

private:
    TDM_CS &m_dm;
    QString m_number;
    QString m_code;
    QString m_name;
    MemberAccount::Points m_before;
    QString m_failure;
};
