#pragma once

#include "rules/sales/salesdocument.h"

// Where the front counter's return differs from the back office's: its rounding (the counter's
// pricing, average cost to 2 decimals instead of 3) and its print code.
struct SalesReturnPolicy
{
    SalesPricingPolicy pricing;
    QString printCode;

    static SalesReturnPolicy backOffice(int priceDecimals);
    static SalesReturnPolicy frontCounter();
};

// The sales return "销售退货单": goods taken back from a customer at the price of the customer's
// level, or copied from an approved sale at its prices and costs. Its approval puts every line
// back into stock under batch "0" and takes the returned value off the member's spending, points
// and debt; a cancellation takes the same back. The back-office form and the counter's return
// screen both show it, each with its own policy. No widgets.
class SalesReturn : public SalesDocument
{
    Q_OBJECT
public:
    SalesReturn(TDM_CS &dm, const SalesReturnPolicy &policy, QObject *parent = nullptr);

    static const QString LineRefusedText; // "您输入的编码不存！"
    static const QString ReturnBatch;     // "0": returned goods go back under this batch
    // The approval of a return whose stored refund SF is more than its stored amount due ZJE.
    static inline const QString RefundBeyondReturnText = QStringLiteral("实付金额不能大于应收金额！");

    // "确 定" after "销售出库单单号：": the lines of the approved sale `saleNumber` appended at
    // its unit prices, quantities and costs. Nothing for a number that is not an approved sale.
    // Returns the number of lines appended.
    int copyFromSale(const QString &saleNumber);

    // Entering the refund box "实付：": an empty refund starts as the amount due.
    void beginRefund();
    // A typed refund; empty counts as the whole amount due in the debt. False when refused
    // (an approved return).
    bool setRefund(const QVariant &refund);

protected:
    void initNewHeader() override;
    bool stepsPastUsedNumbers() const override { return false; }
    QString paidField() const override { return QStringLiteral("SF"); }
    void applyEffects(Database &db, bool approve) override;
    void lineFieldChanged(int row, const QString &field) override;
    QVector<QSqlRecord> searchGoods(const QString &text) override;
    QString goodsNotFoundText() const override { return QStringLiteral("您输入的编码不存在！"); }
    bool enterBeforeSearch(const QString &, int, EntryResult &) override { return false; }
    QString lineRefusedText(bool) const override { return LineRefusedText; }

private:
    void fillFromGoods(int row);
    // The refund of the return as stored: of the amount due's sign, in cents and no more than it.
    // Throws DbError with the reason.
    static void checkRefund(const QSqlRecord &stored);
};
