#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class Database;

// The money the documents moved over whole days: the profit and cash query, the cash day book
// and the journal. All three count a sale's cash as the money taken less the change given back,
// approved documents only (other income and expenses once saved), and every sum is exact to the
// millionth, so their figures agree with each other and with the documents. No widgets; the
// functions throw DbError and run their statements on one read snapshot.
namespace CashReports {

// The nine sums behind the cash of a range, each 0 when no document matches.
struct CashSums
{
    double purchases = 0;       // 采购入库单: paid (SF)
    double purchaseReturns = 0; // 采购退货单: received (SS)
    double sales = 0;           // 销售出库单: taken less change (SS - ZL)
    double salesReturns = 0;    // 销售退货单: paid back (SF)
    double receipts = 0;        // 收款单 (SS)
    double payments = 0;        // 付款单 (SS)
    double otherIncome = 0;     // 其他收入单 (JE)
    double expenses = 0;        // 费用支出单 / 其它支出单 (JE)
    double recharges = 0;       // 充值单 (JE)

    double income() const;  // purchase returns, sales, receipts, recharges, other income
    double expense() const; // purchases, sales returns, payments, expenses
    double cash() const;    // income - expense: the cash the range brought in
};

// The cash sums of the whole days `from` to `to` (none when `from` is after `to`).
CashSums cashSums(Database &db, const QDate &from, const QDate &to);

// The profit and cash query: the boxes of " 支出情况 " and " 收入情况 " and the four results.
struct ProfitCash
{
    struct Purchase { double total = 0, cash = 0, debt = 0; };
    struct Sale { double total = 0, cash = 0, debt = 0, margin = 0; };

    Purchase purchases;       // 采购入库单
    Sale salesReturns;        // 销售退货单
    double expenses = 0;      // 费用支出单 (total and cash)
    double payments = 0;      // 付款单 (cash)
    Purchase purchaseReturns; // 采购退货单
    Sale sales;               // 销售出库单, cash = SS - ZL
    double storedValueCardVoucher = 0; // 充值、刷卡、代金券 of the sales
    double otherIncome = 0;   // 其他收入单 (total and cash)
    double recharges = 0;     // 充值 (total and cash)
    double receipts = 0;      // 收款单 (cash)

    double total() const;  // 总金额
    double cash() const;   // 现金
    double debt() const;   // 欠款
    double profit() const; // 利润: sales margin less the returns' margin, whatever their signs
};

ProfitCash profitCash(Database &db, const QDate &from, const QDate &to);

// One line of the journal: a document that moved money.
struct JournalLine
{
    QString kind;   // 单据类型: the document kind's label
    QString id;     // 单号, never cut
    QString date;   // 开单日期: "2024/5/1", with the time when the document carries one
    QString detail; // 明细内容: code "-" name (or the card or the item), cut to 60 GBK bytes
    double income = 0;
    double expense = 0;

    bool hasAmount() const; // income or expense other than 0
};

struct JournalBalance
{
    double income = 0;
    double expense = 0;
    double balance() const;
};

struct Journal
{
    QVector<JournalLine> lines; // kind by kind, in the order of the kinds
    JournalBalance range;          // 日期范围内: every line of the list
    JournalBalance broughtForward; // 承上: 1905-06-20 to the day before `from`
    JournalBalance carriedForward; // 承下: the day after `to` to `today`
};

// The first day the brought-forward balance counts.
QDate broughtForwardStart();

// The journal of the whole days `from` to `to`, its balances carried to `today`.
Journal journal(Database &db, const QDate &from, const QDate &to, const QDate &today);
// The balance of the cash sums: their income, expense and difference.
JournalBalance balanceOf(const CashSums &sums);

// The two orders of the list: by number, or by kind (label, in pinyin order), each keeping the list's order among
// equals; and the rows left when lines without an amount are hidden.
enum class JournalOrder { ByNumber, ByKind };
QVector<int> journalRows(const QVector<JournalLine> &lines, JournalOrder order, bool hideZero);

} // namespace CashReports
