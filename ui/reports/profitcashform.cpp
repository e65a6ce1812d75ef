/*
 * Builds the profit and cash query: a tool bar with the date range and the "详细" switch, two detail
 * groups of read-only boxes (one grid row per document kind), and a summary group of four boxes.
 * addBox registers every box in m_boxes under "prefix.column". runReport fills the boxes by those
 * names from one CashReports::profitCash result, so each name it uses must match one built in the
 * constructor. Toggling "详细" shows or hides the detail groups and resizes the frame between the
 * two heights. The first show places the window and sets both dates to today, and Enter moves the
 * focus on in every focusable child.
 */
#include "ui/reports/profitcashform.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "rules/reports/cashreports.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/toolbuttons.h"
#include "ui/reports/reportwindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The window's fixed width and its two heights, without and with the detail groups; showEvent and
// showDetails both pick between them by the state of "详细".
constexpr int Width = 575;
constexpr int ShortHeight = 199;
constexpr int TallHeight = 500;

// One row of a detail group: its caption, then a box (or a gap) under each column head.
struct Row
{
    // Shown in column 0 of its row; with its full-width colon stripped, it also starts the
    // accessible name of each box in the row.
    const char *caption;
    // Joined to a column name to name each box: "rkd" and "cash" give "rkd.cash", the key
    // runReport writes to.
    const char *prefix;
    QStringList boxes; // "total", "cash", "debt", "margin", "other"; empty: no box in that column
};

} // namespace

ProfitCashForm::ProfitCashForm(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_start(new QDateEdit(this))
    , m_end(new QDateEdit(this))
    , m_detail(new QCheckBox(QStringLiteral("详细"), this))
    , m_expenseGroup(new QGroupBox(QStringLiteral(" 支出情况 "), this))
    , m_incomeGroup(new QGroupBox(QStringLiteral(" 收入情况 "), this))
{
    setObjectName(QStringLiteral("bblr"));
    setWindowTitle(QStringLiteral("利润、现金查询"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The bool from runReport is dropped here, because a failure has already been reported by a
    // message.
    m_actions.insert(QStringLiteral("汇总[&H]"), ToolButtons::add(bar, this, QStringLiteral("汇总[&H]"), [this] { runReport(); }));
    m_actions.insert(QStringLiteral("退出[&E]"), ToolButtons::add(bar, this, QStringLiteral("退出[&E]"), [this] {
        ToolButtons::frameOf(this)->close();
    }));
    bar->addWidget(new QLabel(QStringLiteral("开单日期："), this));
    ReportWindow::setUpDates(m_start, m_end);
    bar->addWidget(m_start);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(m_end);
    bar->addWidget(m_detail);

    // Heads for grid columns 1 to 4; the fifth column's head is added only when fillGroup is asked
    // for it.
    const QStringList heads{QStringLiteral("总金额"), QStringLiteral("现金"), QStringLiteral("欠款"), QStringLiteral("利润")};
    const QStringList columns{QStringLiteral("total"), QStringLiteral("cash"), QStringLiteral("debt"),
                              QStringLiteral("margin"), QStringLiteral("other")};
    // Row r of rows goes to grid row r + 1, under the head row. A box named b goes to grid column
    // indexOf(b) + 1, so "total" lands in column 1 and "other" in column 5. A row may skip
    // columns, which leaves gaps.
    auto fillGroup = [&](QGroupBox *group, const QVector<Row> &rows, bool fifthColumn) {
        auto *grid = new QGridLayout(group);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(3);
        for (int c = 0; c < heads.size(); ++c)
            grid->addWidget(new QLabel(heads.at(c), group), 0, c + 1, Qt::AlignCenter);
        if (fifthColumn)
            grid->addWidget(new QLabel(QStringLiteral("充值、刷卡、代金券"), group), 0, 5, Qt::AlignCenter);
        for (int r = 0; r < rows.size(); ++r) {
            const Row &row = rows.at(r);
            grid->addWidget(new QLabel(QString::fromUtf8(row.caption), group), r + 1, 0, Qt::AlignRight);
            QString rowName = QString::fromUtf8(row.caption);
            rowName.remove(QChar(0xFF1A));
            for (const QString &b : row.boxes) {
                // "other" has index 4, past the four heads, so its box takes the fifth column's
                // head in its accessible name.
                const int c = int(columns.indexOf(b));
                QLineEdit *box = addBox(QString::fromLatin1(row.prefix) + QLatin1Char('.') + b);
                // Named by its row and column, not by the group's title.
                box->setAccessibleName(rowName + (c < heads.size() ? heads.at(c) : QStringLiteral("充值、刷卡、代金券")));
                grid->addWidget(box, r + 1, c + 1);
            }
        }
        return grid;
    };
    QGridLayout *expense = fillGroup(m_expenseGroup,
                                     {{"采购入库单：", "rkd", {"total", "cash", "debt"}},
                                      {"销售退货单：", "xtd", {"total", "cash", "debt", "margin"}},
                                      {"费用支出单：", "zcd", {"total", "cash"}},
                                      {"付款单：", "fkd", {"cash"}}},
                                     false);
    // Grid row 2 is the second detail row (the head row is 0), so the "（负值）" note sits in column 5
    // beside the 销售退货单 row.
    expense->addWidget(new QLabel(QStringLiteral("（负值）"), m_expenseGroup), 2, 5);
    // Only the income group gets the fifth column, for the sales row's "xsd.other" box.
    fillGroup(m_incomeGroup,
              {{"采购退货单：", "thd", {"total", "cash", "debt"}},
               {"销售出库单：", "xsd", {"total", "cash", "debt", "margin", "other"}},
               {"其他收入单：", "srd", {"total", "cash"}},
               {"充值：", "czd", {"total", "cash"}},
               {"收款单：", "skd", {"cash"}}},
              true);
    // Income figures show in red and expense figures in black; the palette set on each group
    // reaches the labels and boxes inside it.
    QPalette red = m_incomeGroup->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    red.setColor(QPalette::Text, Qt::red);
    m_incomeGroup->setPalette(red);
    QPalette black = m_expenseGroup->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    m_expenseGroup->setPalette(black);

    auto *summary = new QGroupBox(QStringLiteral(" 汇总情况 "), this);
    // The font set on the summary group applies to its captions and its four boxes.
    QFont big(QStringLiteral("隶书"));
    big.setPixelSize(20);
    big.setBold(true);
    summary->setFont(big);
    auto *sums = new QGridLayout(summary);
    sums->setContentsMargins(6, 2, 6, 4);
    const char *summaryRows[][2] = {{"总金额：", "total"}, {"现金：", "cash"}, {"欠款：", "debt"}, {"利润：", "profit"}};
    // Lays the four sums out two to a row: i / 2 picks the grid row and (i % 2) * 2 the caption
    // column. For example, i = 3 ("利润：") goes to row 1, with its caption in column 2 and its box
    // in column 3.
    for (int i = 0; i < 4; ++i) {
        sums->addWidget(new QLabel(QString::fromUtf8(summaryRows[i][0]), summary), i / 2, (i % 2) * 2, Qt::AlignRight);
        sums->addWidget(addBox(QStringLiteral("sum.") + QLatin1String(summaryRows[i][1])), i / 2, (i % 2) * 2 + 1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(m_expenseGroup);
    layout->addWidget(m_incomeGroup);
    layout->addWidget(summary);
    layout->addStretch();

    // The sums are named by their captions, not by the group's title.
    CaptionBuddies::attach(this);
    // The details start hidden, matching the ShortHeight used by resize below and by the first
    // show.
    m_expenseGroup->hide();
    m_incomeGroup->hide();
    connect(m_detail, &QCheckBox::toggled, this, &ProfitCashForm::showDetails);
    // Runs after every child exists, so each focusable child, the boxes included, gets the Enter
    // filter.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    resize(Width, ShortHeight);
}

QLineEdit *ProfitCashForm::addBox(const QString &name)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(70);
    // The name is both the object name and the hash key; a repeated name would replace the earlier
    // entry in m_boxes.
    m_boxes.insert(name, box);
    return box;
}

bool ProfitCashForm::runReport()
{
    // All figures come from one call before any box changes, so on a DbError none of the boxes is
    // touched.
    CashReports::ProfitCash p;
    try {
        p = CashReports::profitCash(m_dm.db(), m_start->date(), m_end->date());
    } catch (const DbError &e) {
        // The boxes keep the last run's figures: a half-filled set would not add up.
        Messages::error(e.text());
        return false;
    }
    // Shows each figure with two decimals. An unknown name would make value() return a null
    // pointer, so every name here must be one the constructor created.
    auto put = [this](const char *name, double value) {
        m_boxes.value(QString::fromLatin1(name))->setText(Decimal::toFixed(value, 2));
    };
    put("rkd.total", p.purchases.total);
    put("rkd.cash", p.purchases.cash);
    put("rkd.debt", p.purchases.debt);
    put("xtd.total", p.salesReturns.total);
    put("xtd.cash", p.salesReturns.cash);
    put("xtd.debt", p.salesReturns.debt);
    put("xtd.margin", p.salesReturns.margin);
    // Expense documents have a single figure, which is shown as both their total and their cash;
    // other income and recharges below do the same.
    put("zcd.total", p.expenses);
    put("zcd.cash", p.expenses);
    put("fkd.cash", p.payments);
    put("thd.total", p.purchaseReturns.total);
    put("thd.cash", p.purchaseReturns.cash);
    put("thd.debt", p.purchaseReturns.debt);
    put("xsd.total", p.sales.total);
    put("xsd.cash", p.sales.cash);
    put("xsd.debt", p.sales.debt);
    put("xsd.margin", p.sales.margin);
    // The stored-value, card and voucher figure goes through Decimal::toText, not the two-decimal
    // format used by every other box.
    m_boxes.value(QStringLiteral("xsd.other"))->setText(Decimal::toText(p.storedValueCardVoucher));
    put("srd.total", p.otherIncome);
    put("srd.cash", p.otherIncome);
    put("czd.total", p.recharges);
    put("czd.cash", p.recharges);
    put("skd.cash", p.receipts);
    // The four sums come from the ProfitCash result's own methods, so they match the detail boxes
    // filled from the same run.
    put("sum.total", p.total());
    put("sum.cash", p.cash());
    put("sum.debt", p.debt());
    put("sum.profit", p.profit());
    return true;
}

void ProfitCashForm::showDetails(bool shown)
{
    m_expenseGroup->setVisible(shown);
    m_incomeGroup->setVisible(shown);
    // Resizes the frame (the MDI subwindow when there is one), not the form, so the frame's border
    // fits the new height.
    ToolButtons::frameOf(this)->resize(Width, shown ? TallHeight : ShortHeight);
}

void ProfitCashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // std::exchange sets the flag and returns the old value. Placing the window and setting
    // today's dates therefore happen on the first show only, and later shows keep the user's
    // dates.
    if (std::exchange(m_shown, true))
        return;
    ReportWindow::placeFixed(this, QSize(Width, m_detail->isChecked() ? TallHeight : ShortHeight));
    m_start->setDate(Clock::today());
    m_end->setDate(Clock::today());
}

bool ProfitCashForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in any watched child moves the focus to the next child and is consumed, so the child
    // never receives it.
    if (ReportWindow::isEnterKey(event)) {
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
