#pragma once

#include "rules/documents/ruleoutcome.h"

#include "rules/documents/documentrecord.h"

#include <QHash>

// The stored-value recharge (CZD_ZB): a member pays in an amount JE and gets a gift ZS and gift
// points ZSJF. Approval credits ZJE = JE + ZS to the balance and the gift points through the
// member posting, inside the approval's transaction; cancelling takes back what the stored
// approved recharge credited. Neither takes the balance ZHYE or the remaining points SYJF below
// 0 (a negative recharge pays back only what is there; a cancellation of a recharge already
// spent is refused), checked inside the transaction. 金额 and 赠送 are whole cents of one sign.
// No lines.
class RechargeDocument : public DocumentRecord
{
    Q_OBJECT
public:
    explicit RechargeDocument(TDM_CS &dm, QObject *parent = nullptr);

    static DocumentKind rechargeKind();

    // The member code box (KH).
    void setMemberCode(const QString &code);
    // A typed 金额 (JE), 赠送 (ZS) or 赠送积分 (ZSJF): a number sets the field, an empty box
    // clears it, anything else clears it and makes save and approval refuse with the reason
    // until the text or the document changes. 总金额 follows 金额 and 赠送.
    bool setNumberText(const QString &field, const QString &text);

    struct Member
    {
        QString name;
        double balance = 0; // ZHYE
        double points = 0;  // SYJF
    };
    // The member of that code: done, refused with "您所输入的编码不存在！" when there is none, or
    // failed with the database's reason.
    RuleOutcome findMember(const QString &code, Member *member) const;

    // The approval of a recharge that would take the balance or the points below 0.
    static inline const QString NegativeRechargeText = QStringLiteral("当前客户充值金额余额不足，不能扣减！");
    static inline const QString NegativeGiftPointsText = QStringLiteral("当前客户剩余积分不足，不能扣减！");
    // 金额 and 赠送 of opposite signs, refused by the save and again by the approval on the
    // stored recharge: the cash report would count 金额 while the balance moved by the sum.
    static inline const QString OppositeSignsText = QStringLiteral("充值金额与赠送金额的正负不一致！");

    // "审核通过": empty amounts become 0, then the approval.
    bool approve();

protected:
    QString validate() const override;
    bool loadsAsNew() const override;
    void initNewHeader() override;
    bool loadingMarksModified() const override { return false; }
    // A stored 金额, 赠送 or 总金额 with a fraction of a cent: "请输入正确的金额！".
    QString approvalRefusal(const Database &db, bool approve) const override;
    void applyEffects(Database &db, bool approve) override;

private:
    void updateTotal();

    QHash<QString, QString> m_problems;
};
