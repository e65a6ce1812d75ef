#pragma once

#include "core/rawreceipt.h"
#include "rules/documents/documentrecord.h"
#include "rules/members/memberaccount.h"
#include "rules/sales/salespricing.h"
#include "rules/stock/stockposting.h"

#include <optional>
#include <utility>

// The sales document "销售出库单": one customer or walk-in buyer, lines taken from stock by goods
// and batch, priced by the customer's price level and discount, with points per line and the
// totals, debt and change of the header. The window shows it and turns keys into calls; the
// front counter prices through the same rules with a policy of its own. No widgets.
class SalesDocument : public DocumentRecord
{
    Q_OBJECT
public:
    explicit SalesDocument(TDM_CS &dm, QObject *parent = nullptr);
    SalesDocument(TDM_CS &dm, DocumentKind kind, SalesPricingPolicy policy, QObject *parent = nullptr);

    const SalesPricing &pricing() const { return m_pricing; }
    // XJF of the company record, read when the document is made, by every new document and
    // every load.
    double amountPerPoint() const { return m_pricing.amountPerPoint(); }

    // CustomerDiscount: ZK of the customer, 1 when it has none.
    double customerDiscount() const { return m_customerDiscount; }
    // The price-level combo: 0 retail, 1..5 SJ1..SJ5.
    int priceLevel() const { return m_priceLevel; }
    void setPriceLevel(int level);
    // The customer's stored value ZHYE and debt ZHQK, for the balance boxes.
    double customerBalance() const { return m_balance; }
    double customerDebt() const { return m_debt; }

    // The customer lookup's rows for a typed code: those whose code, card number, name, pinyin
    // initials or phone contain it, or, when `exact` or for the walk-in code "999", the row of
    // that code. Throws DbError.
    QVector<QSqlRecord> findCustomers(const QString &code, bool exact) const;
    // The customer found or picked: code and name, the price level of its JG (the walk-in buyer
    // "999": 0), and the points again when there are lines.
    void takeCustomer(const QSqlRecord &customer);
    // LoadSalesCustomerInfo: discount and balances of the header's customer; nothing while the
    // name is empty.
    void loadCustomerInfo();

    // "双倍积分" and "取消双倍": the header's points times 2 or over 2, as plain numbers.
    void doublePoints();
    void halvePoints();

    // Loads `number`, or the first number after it that has no lines.
    void loadUnusedNumber(const QString &number);

    // The shown document as the raw receipt prints it, the title with `currentLine`'s values.
    ReceiptDocument receipt(int currentLine) const;

    // The cancellation of a sale that paid money back into the stored value (a negative sale
    // paid by 充值), spent since: the balance would go below 0.
    static inline const QString StoredValueTakenBackText =
        QStringLiteral("当前客户充值金额余额不足，该单存入的充值金额已被使用！");

    // The approval's stop under [xsd] NOFKC when a line would leave its batch below 0.
    static QString negativeStockText() { return QStringLiteral("当前行数量不足，操作后库存将为负！"); }

signals:
    void customerInfoChanged();
    void priceLevelChanged(int level);

protected:
    void initNewHeader() override;
    void applyDefaults() override;
    QString approvalRefusal(const Database &db, bool approve) const override;
    void applyEffects(Database &db, bool approve) override;
    void approvalCommitted(bool approved) override;
    void lineFieldChanged(int row, const QString &field) override;
    void recomputeTotals() override;
    std::optional<LineRule> lineRule() const override;
    QVector<QSqlRecord> searchGoods(const QString &text) override;
    void startLineFromGoods(int row, const QSqlRecord &goods) override;
    QString goodsNotFoundText() const override { return QStringLiteral("您输入的商品不存在！"); }
    bool enterBeforeSearch(const QString &text, int currentRow, EntryResult &result) override;
    // Why a line was refused while it filled: its goods have no stock row (`noStock`), or its
    // figures cannot be counted.
    virtual QString lineRefusedText(bool noStock) const;
    // Whether "新增" steps past numbers that already hold lines.
    virtual bool stepsPastUsedNumbers() const { return true; }
    // The header field of the amount paid that debt and change are counted against.
    virtual QString paidField() const { return QStringLiteral("SS"); }

    // What an approval posts (the shown header and lines) or its cancellation takes back (the
    // stored ones): the header's `headerFields` and one stock move per line with goods, valued
    // at JJ × SL. Throws DbError.
    struct PostedDocument
    {
        QVariantMap header;
        QVector<StockLine> moves;
    };
    PostedDocument postedDocument(const Database &db, bool approve, const QStringList &headerFields) const;

    // The row the goods search found for the line being started, once.
    std::optional<QSqlRecord> takeFoundRow() { return std::exchange(m_found, std::nullopt); }
    // A goods row read with others, for the line about to take its code.
    void offerFoundRow(const QSqlRecord &row) { m_found = row; }

    // The member account as the approval's posting left it, for the refresh after the commit
    // (a rolled-back posting is never shown).
    void keepPostedBalances(const QString &code, const MemberAccount::Balances &balances);
    // Why the member posting refuses to take the stored value below 0: a posting (approval of a
    // sale) spends more than is there, its reverse takes back value spent since.
    static QString balanceShortText(bool post)
    {
        return post ? MemberAccount::StoredValueShortText : StoredValueTakenBackText;
    }

    void writeFigures(int row, const SalesLineFigures &f);
    // The message, then the line goes.
    void refuseLine(int row, const QString &text);

private:
    void takeOwnCustomer();
    void stepPastUsedNumbers();
    void readAmountPerPoint();
    int levelOfCustomer(const QString &code) const;
    void fillLine(int row);
    // The goods and the stock row of a new line: those the search found, or read for a typed code.
    // Throws DbError.
    bool readGoodsAndStock(const QString &code, std::optional<QSqlRecord> found, QSqlRecord *goods,
                           std::optional<QSqlRecord> *stock) const;
    void takeBatch(int row);
    void recalculate(int row, const QString &field);
    bool scaleEntry(const QString &text, int currentRow, EntryResult &result);
    SalesLineFigures figures(int row) const;

    SalesPricing m_pricing;
    double m_customerDiscount = 1;
    int m_priceLevel = 0;
    double m_balance = 0;
    double m_debt = 0;
    // The row the goods search found (the goods joined with a stock row, or the goods alone),
    // for the line it starts: the line takes its figures from it without reading them again.
    std::optional<QSqlRecord> m_found;
    // The member account as the approval's posting left it: set inside its transaction, kept
    // once it committed, for the refresh after it.
    struct PostedCustomer
    {
        QString code;
        MemberAccount::Balances balances;
    };
    std::optional<PostedCustomer> m_posted;
    std::optional<PostedCustomer> m_committed;
};
