/*
 * Corrects one member's points in two steps. open() reads the member's name and stored points into
 * the object and draws a log number; confirm() writes the typed points only while the stored ones
 * still equal those read by open(). The member's new points and the JF_XG log row, holding the old
 * and new three figures, are written in one transaction. confirm() needs a successful open()
 * first: until then m_code is empty and it fails.
 */
#include "rules/members/pointscorrection.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/textutil.h"

#include <QSqlRecord>

namespace {

constexpr int SerialWidth = 5;

} // namespace

PointsCorrection::PointsCorrection(TDM_CS &dm)
    : m_dm(dm)
{
}

QString PointsCorrection::nextNumber(const Database &db, const QDate &day, const QString &employeeCode)
{
    const QString prefix = day.toString(QStringLiteral("yyyyMMdd")) + employeeCode;
    const QString highest =
        db.scalar(QStringLiteral("select max(ID) from JF_XG where ID like ? escape '\\' and length(ID) = ?"),
                  {Database::escapeLike(prefix) + QLatin1Char('%'), prefix.size() + SerialWidth})
            .toString();
    bool ok = false;
    // The last five characters of the highest matching ID give the serial: one ending in 00041
    // yields 00042, while no match gives empty text, toInt fails and the serial starts at 00001.
    const int serial = highest.right(SerialWidth).toInt(&ok);
    return prefix + QString::number(ok ? serial + 1 : 1).rightJustified(SerialWidth, QLatin1Char('0'));
}

RuleOutcome PointsCorrection::open(const QString &memberCode)
{
    try {
        const auto rows = m_dm.db().rows(QStringLiteral("select MC from BM_KH where BM=?"), {memberCode});
        // An unknown code is refused with an empty text and leaves the state from an earlier
        // open() untouched.
        if (rows.isEmpty())
            return RuleOutcome::refused(QString());
        m_code = memberCode;
        m_name = rows.first().value(0).toString();
        // These stored points are what confirm() later hands to SetPoints as the values that must
        // still hold.
        m_before = MemberAccount::StoredPoints(m_dm.db(), memberCode);
        m_number = nextNumber(m_dm.db(), Clock::today(), m_dm.CurrentUserCode);
        return RuleOutcome::done();
    } catch (const DbError &e) {
        return RuleOutcome::readFailed(e);
    }
}

PointsCorrection::Outcome PointsCorrection::confirm(const QString &total, const QString &redeemed,
                                                    const QString &remaining)
{
    MemberAccount::Points after;
    if (!TextUtil::ParseTypedNumber(total, TextUtil::NumberBox::Number, &after.total)
        || !TextUtil::ParseTypedNumber(redeemed, TextUtil::NumberBox::Number, &after.redeemed)
        || !TextUtil::ParseTypedNumber(remaining, TextUtil::NumberBox::Number, &after.remaining))
        return Outcome::Unbalanced;
    try {
        // Quantizing the difference keeps float noise from refusing a balanced entry: total 120
        // and redeemed 20 pass against remaining 100, but against 90 give Unbalanced.
        if (!Decimal::equal(Decimal::quantize(after.total - after.redeemed), after.remaining))
            return Outcome::Unbalanced;
    } catch (const Decimal::RangeError &) {
        return Outcome::Unbalanced;
    }
    m_failure.clear();
    if (m_code.isEmpty())
        return Outcome::Failed;
    try {
        Transaction tx(m_dm.db());
        // Drawn again here: another correction of this employee may have taken the number.
        const QString number = nextNumber(m_dm.db(), Clock::today(), m_dm.CurrentUserCode);
        // Points changed since open() give Failed with an empty failureText(), and returning
        // before commit() writes no log row either.
        if (!MemberAccount::SetPoints(m_dm.db(), m_code, m_before, after))
            return Outcome::Failed;
        m_dm.db().execute(QStringLiteral("insert into JF_XG (ID, RQ, KHBM, KHMC, ZJF, DXJF, SYJF, X_ZJF, X_DXJF, X_SYJF) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {number, Clock::today(), m_code, m_name, m_before.total, m_before.redeemed,
                           m_before.remaining, after.total, after.redeemed, after.remaining});
        tx.commit();
        // The shown number moves to the one used only once the commit has gone through.
        m_number = number;
    } catch (const DbError &e) {
        m_failure = e.text();
        return Outcome::Failed;
    }
    return Outcome::Done;
}
