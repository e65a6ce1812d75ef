#include "rules/members/rechargedocument.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/textutil.h"
#include "rules/members/memberaccount.h"

#include <QSqlRecord>

namespace {

const QString AmountField = QStringLiteral("JE");
const QString Gift = QStringLiteral("ZS");
const QString Total = QStringLiteral("ZJE");
const QString GiftPoints = QStringLiteral("ZSJF");
const QString MemberField = QStringLiteral("KH");

// 金额 and 赠送 of opposite signs: money handed out while the balance stays, or the other way.
bool oppositeSigns(const QVariant &amount, const QVariant &gift)
{
    return Decimal::compare(Database::toNumber(amount), 0) * Decimal::compare(Database::toNumber(gift), 0) < 0;
}

} // namespace

RechargeDocument::RechargeDocument(TDM_CS &dm, QObject *parent)
    : DocumentRecord(dm, rechargeKind(), parent)
{
    // A loaded recharge shows its stored figures, so an earlier bad text no longer counts.
    connect(this, &DocumentRecord::loaded, this, [this] { m_problems.clear(); });
}

DocumentKind RechargeDocument::rechargeKind()
{
    return *DocumentKinds::find(QStringLiteral("CZD"));
}

void RechargeDocument::setMemberCode(const QString &code)
{
    assignHeader(MemberField, code);
}

bool RechargeDocument::setNumberText(const QString &field, const QString &text)
{
    const QString name = field.toUpper();
    if (name != AmountField && name != Gift && name != GiftPoints)
        return false;
    m_problems.remove(name);
    double value = 0;
    QString problem;
    bool taken = false;
    if (text.trimmed().isEmpty()) {
        taken = assignHeader(name, QVariant());
    } else if (name == GiftPoints ? TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Number, &value, &problem)
                                  : TextUtil::ParseTypedMoney(text, &value, &problem)) {
        taken = assignHeader(name, value);
    } else {
        taken = assignHeader(name, QVariant());
        if (taken)
            m_problems.insert(name, problem);
    }
    if (taken && name != GiftPoints)
        updateTotal();
    return taken;
}

void RechargeDocument::updateTotal()
{
    const QVariant je = header(AmountField);
    const QVariant zs = header(Gift);
    if (je.isNull() && zs.isNull()) {
        assignHeader(Total, QVariant());
        return;
    }
    try {
        assignHeader(Total, Decimal::quantize(Database::toNumber(je) + Database::toNumber(zs)));
    } catch (const Decimal::RangeError &) {
        assignHeader(Total, QVariant());
        m_problems.insert(Total, Decimal::RangeError::text());
    }
}

RuleOutcome RechargeDocument::findMember(const QString &code, Member *member) const
{
    try {
        const auto rows = dm().db().rows(QStringLiteral("select MC, ZHYE, SYJF from BM_KH where BM=?"), {code});
        if (rows.isEmpty())
            return RuleOutcome::refused(QStringLiteral("您所输入的编码不存在！"));
        member->name = rows.first().value(0).toString();
        member->balance = Database::toNumber(rows.first().value(1));
        member->points = Database::toNumber(rows.first().value(2));
        return RuleOutcome::done();
    } catch (const DbError &e) {
        return RuleOutcome::readFailed(e);
    }
}

bool RechargeDocument::approve()
{
    if (isOpen() && !isApproved() && !header(MemberField).toString().isEmpty() && m_problems.isEmpty()) {
        for (const QString &field : {AmountField, Gift, GiftPoints}) {
            if (header(field).isNull())
                assignHeader(field, 0.0);
        }
        updateTotal();
    }
    return setApproved(true);
}

QString RechargeDocument::validate() const
{
    if (header(MemberField).toString().isEmpty())
        return QStringLiteral("请输入姓名!");
    for (const QString &field : {AmountField, Gift, Total, GiftPoints}) {
        if (m_problems.contains(field))
            return m_problems.value(field);
    }
    if (oppositeSigns(header(AmountField), header(Gift)))
        return OppositeSignsText;
    return {};
}

bool RechargeDocument::loadsAsNew() const
{
    return header(AmountField).isNull() || header(AmountField).toString().isEmpty();
}

void RechargeDocument::initNewHeader()
{
    for (const QString &field : {MemberField, AmountField, Gift, Total, GiftPoints})
        setHeaderQuietly(field, QVariant());
    setHeaderQuietly(QStringLiteral("RQ"), Clock::today());
}

QString RechargeDocument::approvalRefusal(const Database &db, bool approve) const
{
    if (!approve)
        return {};
    // Money goes into the balance in cents, whatever wrote the stored recharge.
    const QSqlRecord r = db.rows(QStringLiteral("select JE, ZS, ZJE from CZD_ZB where ID=?"), {number()}).value(0);
    for (int i = 0; i < 3; ++i) {
        if (!Decimal::isWholeCents(Database::toNumber(r.value(i))))
            return TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount);
    }
    if (oppositeSigns(r.value(0), r.value(1)))
        return OppositeSignsText;
    return {};
}

void RechargeDocument::applyEffects(Database &db, bool approve)
{
    // What the stored recharge says, not the boxes: the approval saved it just before, and a
    // cancel takes back exactly what its approval credited.
    const auto rows = db.rows(QStringLiteral("select KH, ZJE, ZSJF from CZD_ZB where ID=?"), {number()});
    if (rows.isEmpty())
        throw DbError(QString());
    const QSqlRecord &r = rows.first();
    const QString member = r.value(0).toString();
    const double sign = approve ? 1.0 : -1.0;
    const double total = Database::toNumber(r.value(1));
    const double points = Database::toNumber(r.value(2));
    // Neither the balance nor the gift points go below 0: a negative recharge only pays back what
    // is there, and a cancellation takes back only what has not been spent (the balance's floor
    // is the member posting's own).
    MemberAccount::CheckPointsFloor(db, member, -sign * Decimal::truncate(points, 0),
                                    approve ? NegativeGiftPointsText : MemberAccount::PointsSpentText);
    // Credited stored value counts as stored value used with the opposite sign.
    MemberAccount::UpdateMemberAccount(db, member, approve, 0, 0, -total, points,
                                       approve ? NegativeRechargeText : MemberAccount::StoredValueSpentText);
}
