#pragma once

#include "rules/documents/documentrecord.h"

#include <QStringList>

#include <optional>

// The purchase receipt (RKD_ZB/RKD_MX, "采购入库单") and the purchase return (THD_ZB/THD_MX,
// "采购退货单"): one document whose sign says which way its approval moves stock and the
// supplier's account. A receipt takes its lines from the goods master at their purchase price,
// batch "0"; a return takes them from a stock row and its average cost. Approval posts the
// lines to stock (StockPosting) and the total and unpaid rest to the supplier's LJJE and ZHQK,
// all by relative updates inside the approval's transaction; cancelling takes it back, unless
// a supplier payment has settled part of the document already. No widgets.
class PurchaseDocument : public DocumentRecord
{
    Q_OBJECT
public:
    enum class Kind { Receipt, Return };
    PurchaseDocument(TDM_CS &dm, Kind kind, QObject *parent = nullptr);

    static DocumentKind kindOf(Kind kind);
    Kind purchaseKind() const { return m_kind; }
    // The header field of the amount paid on a receipt ("实付", SF) or refunded on a return
    // ("实收", SS).
    QString paidField() const;

    // Leaving the supplier code box with a code: true when BM_GHS has it, and the code and name
    // are set; else "您所输入的编码不存在！" and both are emptied.
    bool lookupSupplier(const QString &code);
    // The supplier chooser's pick.
    void setSupplierCode(const QString &code);
    void setSupplierName(const QString &name);

    // Entering the paid box turns the paid-box switch on; an empty total makes the paid amount 0,
    // an empty paid amount takes the total.
    void enterPaidBox();
    // The paid box's text: a number sets the paid amount (and, while the switch is on, the
    // unpaid rest), an empty box clears it, anything else clears it and makes the save refuse
    // with the reason until the text changes.
    void setPaidText(const QString &text);
    // "T" once the paid box was entered, "f" after "新增"; no other number resets it.
    QString paidSwitch() const { return m_paidSwitch; }

    // What the save's checks refuse, empty when they pass (the print checks before it saves).
    QString saveProblem() const { return validate(); }

    // "一键入库" (receipts): one line per goods of the goods master, in its order, each as a typed
    // code would fill it; one query, and the totals once. Nothing is saved. The number of lines
    // added; 0 on a return, on an approved receipt or when none is open.
    int addEveryGoods();

    static const QString NegativeStockText;  // "当前行数量不足，销售库存为负！"
    static const QString UnknownCodeText;    // "您输入的编码不存！"

protected:
    QString validate() const override;
    void initNewHeader() override;
    void applyDefaults() override;
    void applyEffects(Database &db, bool approve) override;
    QString approvalRefusal(const Database &db, bool approve) const override;
    void approvalCommitted(bool approved) override;
    void lineFieldChanged(int row, const QString &field) override;
    std::optional<LineRule> lineRule() const override;
    void recomputeTotals() override;
    QVector<QSqlRecord> searchGoods(const QString &text) override;
    void startLineFromGoods(int row, const QSqlRecord &goods) override;
    QString goodsNotFoundText() const override;

private:
    // The receipt line a goods row gives, field by field: price JJ, quantity 1, batch "0",
    // expiry in two years.
    QVector<QVariant> receiptLine(const QSqlRecord &goods) const;
    void fillReceiptLine(int row);
    void fillReturnLine(int row, const std::optional<QString> &batch);
    void refuseLine(int row);
    void computeLine(int row, const QString &field);
    void computeUnpaid(bool paidChanged);
    // +1 when stock and the supplier's account go up.
    double effectSign(bool approve) const;

    Kind m_kind;
    QString m_paidSwitch;
    QString m_paidProblem;
    QString m_expiry; // YXQZ of new receipt lines: today and two years
    std::optional<QString> m_foundBatch; // the batch the return's search found, for the next fill
    QStringList m_warnings;
};
