#pragma once

#include "rules/documents/documentrecord.h"

#include <QHash>
#include <QStringList>

// The customer receipt (SKD_ZB/SKD_MX, "收款单") and the supplier payment (FKD_ZB/FKD_MX,
// "付款单"): one line per open document of the partner, with the amount settled now (BCSK).
// Approval lowers each settled document's open debt QK and raises its settled amount HK by the
// sum of its lines (a return the other way), and lowers the partner's ZHQK by exactly what the
// documents were lowered by; a receipt paid from stored value (CS) lowers the customer's ZHYE
// too, never below what it holds at that moment. Cancelling is the exact reverse. Both read the
// stored receipt inside their transaction and refuse a line whose document is gone, unapproved
// or another partner's, and a line settled against its open amount's sign (which would raise a
// debt or invent stored value). Typed amounts are cents; an open amount loaded with a fraction of a
// cent is settled as it stands, and the header amounts are the lines' exact sum. No widgets.
class SettlementDocument : public DocumentRecord
{
    Q_OBJECT
public:
    enum class Side { Customer, Supplier };

    // One kind of document a settlement line names.
    struct Source
    {
        QString kindText;  // DJLX: "销售出库单"
        QString table;     // XSD_ZB
        QString paidField; // the header's amount paid, shown as the line's SS
        int sign;          // +1: settling lowers QK; -1 (returns): the line carries −QK
    };

    SettlementDocument(TDM_CS &dm, Side side, QObject *parent = nullptr);

    Side side() const { return m_side; }
    // BM_KH or BM_GHS, KHBM/KHMC or GHSBM/GHSMC.
    QString partnerTable() const;
    QString partnerCodeField() const { return kind().partnerCodeField; }
    QString partnerNameField() const { return kind().partnerNameField; }
    const QVector<Source> &sources() const;
    // Whether the header has the stored-value amount CS (receipts).
    bool hasStoredValue() const { return m_side == Side::Customer; }

    // The window's reload switch (ReceiptReloadBills / PaymentReloadBills): while it is not "F",
    // a partner name arriving loads the partner's open documents.
    QString reloadSwitch() const;
    void setReloadSwitch(const QString &value);

    // Leaving the code box with a code: true when the partner exists; the switch turns "T", the
    // name arrives (which loads the open documents) and the balance is read. Otherwise
    // "您所输入的编码不存在！" and code and name are emptied.
    bool lookupPartner(const QString &code);
    // The chooser's pick (and the code box's typing).
    void setPartnerCode(const QString &code);
    void setPartnerName(const QString &name);
    // The customer's stored-value balance (预存款), not stored with the receipt. A balance
    // handed over for the customer just chosen that is below the stored-value amount of the
    // receipt being typed moves that amount to 实收, with "当前客户充值金额余额不足已支付！".
    double balance() const { return m_balance; }
    void setBalance(double balance);
    // Reads the customer's balance again (on opening, after an approval that used it).
    void refreshBalance();

    // The stored lines again, then every approved document of the partner with an open debt
    // that is not on the receipt yet. Unsaved line edits are dropped. Nothing while approved.
    void loadOpenBills();

    // "使用预存款抵扣欠款": ticked, the lines' sum goes into CS and SS is 0; cleared, the other
    // way. False (nothing changes) on a payment or an approved receipt, and, with
    // "当前客户充值金额余额不足已支付！", when the sum is beyond the balance. While ticked, a
    // typed 本次收款 that would take the sum beyond the balance is refused the same way and the
    // line keeps its amount.
    bool setUseStoredValue(bool use);
    bool usesStoredValue() const { return m_useStoredValue; }

    // The cancellation of a receipt that put returns' money into the stored value, spent since.
    static inline const QString StoredValueTakenBackText =
        QStringLiteral("当前客户充值金额余额不足，该收款存入的预存款已被使用！");

    // The save's checks, for print.
    QString saveProblem() const { return validate(); }

signals:
    void balanceChanged(double balance);
    void storedValueUseChanged(bool use);

protected:
    void initNewHeader() override;
    // A stored line whose 本次收款 runs against its open amount QK: "请输入正确的金额！".
    QString approvalRefusal(const Database &db, bool approve) const override;
    void applyEffects(Database &db, bool approve) override;
    void lineFieldChanged(int row, const QString &field) override;
    void recomputeTotals() override;

private:
    // `settled`: the sum of the stored lines the documents were settled by.
    void settlePartner(Database &db, const QString &partner, double sign, double settled);
    // The stored-value amount back to 实收, with the message, when it is beyond the balance.
    void keepWithinBalance();
    void takeBalance(double balance);

    Side m_side;
    double m_balance = 0;
    bool m_useStoredValue = false;
};
