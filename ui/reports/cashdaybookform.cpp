/*
 * A cash day-book window. It sums, for a date range, the amounts each kind of document moved, plus
 * the cash brought in. It shows these as ten read-only boxes and prints them through a fixed
 * template file. Each box is registered in m_boxes under its report variable name by addBox.
 * runReport fills the boxes from CashReports::cashSums, and reportData turns their texts and the
 * two date pickers into the template's variables. designReport and printReport both locate the
 * template with templatePath, so the designer and the print use the same file. Enter in any
 * focusable child moves focus to the next one through eventFilter.
 */
#include "ui/reports/cashdaybookform.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/report/printformats.h"
#include "core/report/reportdata.h"
#include "core/report/reporttemplate.h"
#include "core/ui/datebox.h"
#include "core/ui/toolbuttons.h"
#include "rules/reports/cashreports.h"
#include "ui/report/reportdesigner.h"
#include "ui/report/reportprinting.h"
#include "ui/reports/reportwindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Days since 1899-12-30, as the template's date variables are given.
double dayNumber(const QDate &day)
{
    // Counts days from 1899-12-30 to the given date; for example 1900-01-01 gives 2. Earlier dates
    // give negative numbers.
    return double(QDate(1899, 12, 30).daysTo(day));
}

} // namespace

CashDayBookForm::CashDayBookForm(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_start(new DateBox(this))
    , m_end(new DateBox(this))
{
    setObjectName(QStringLiteral("bbrb"));
    setWindowTitle(QStringLiteral("现金日报表"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const QString &text, const std::function<void()> &run) {
        // Each toolbar action is stored under its button text, which is how action() finds it.
        m_actions.insert(text, ToolButtons::add(bar, this, text, run));
    };
    button(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    button(QStringLiteral("设计[&J]"), [this] { designReport(); });
    button(QStringLiteral("打印[&P]"), [this] { printReport(); });
    button(QStringLiteral("退出[&E]"), [this] { ToolButtons::frameOf(this)->close(); });

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("收款日期："), this));
    ReportWindow::setUpDates(m_start, m_end);
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(m_end);
    dates->addStretch();

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const char *left[][2] = {{"采购入库单：", "RKJE"}, {"采购退货单：", "THJE"}, {"收款单：", "SKJE"},
                             {"付款单：", "FKJE"},     {"充值单：", "CZ"}};
    const char *right[][2] = {{"销售出库单：", "XSJE"}, {"销售退货单：", "XTJE"}, {"其他收入单：", "QTSJE"},
                              {"其它支出单：", "QTFJE"}};
    // Five rows fill the left pair of columns (label 0, box 1) and four rows the right pair (label
    // 3, box 4). Column 2 is left empty as a gap, with its minimum width set below.
    for (int r = 0; r < 5; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(left[r][0]), this), r, 0, Qt::AlignRight);
        grid->addWidget(addBox(QString::fromLatin1(left[r][1])), r, 1);
    }
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(right[r][0]), this), r, 3, Qt::AlignRight);
        grid->addWidget(addBox(QString::fromLatin1(right[r][1])), r, 4);
    }
    grid->setColumnMinimumWidth(2, 30);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    // The rule sits on row 5 across all five columns, separating the per-document figures from the
    // total on row 6. The total box spans columns 1 to 4.
    grid->addWidget(rule, 5, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("本日现金收入："), this), 6, 0, Qt::AlignRight);
    grid->addWidget(addBox(QStringLiteral("TZJE")), 6, 1, 1, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(dates);
    layout->addSpacing(10);
    auto *centre = new QHBoxLayout;
    centre->addSpacing(20);
    centre->addLayout(grid);
    centre->addSpacing(20);
    layout->addLayout(centre);
    layout->addStretch();

    // Covers every focusable child created so far, the toolbar's buttons included, so any widget
    // created later gets no Enter handling.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    resize(658, 420);
}

QLineEdit *CashDayBookForm::addBox(const QString &variable)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(variable);
    // Read-only because the boxes only show results; reportData reads their text as the template's
    // values.
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    m_boxes.insert(variable, box);
    return box;
}

QString CashDayBookForm::templatePath(QString *error)
{
    return PrintFormats::templatePath(QStringLiteral("现金报表打印格式.frf"), error);
}

bool CashDayBookForm::runReport()
{
    // Invalid or reversed dates stop the run before any query. The boxes then keep their previous
    // figures.
    if (!ReportWindow::checkDates(m_start, m_end))
        return false;
    CashReports::CashSums s;
    try {
        s = CashReports::cashSums(m_dm.db(), m_start->date(), m_end->date());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return false;
    }
    const std::pair<const char *, double> figures[] = {
        {"RKJE", s.purchases}, {"THJE", s.purchaseReturns}, {"XSJE", s.sales},      {"XTJE", s.salesReturns},
        {"SKJE", s.receipts},  {"FKJE", s.payments},        {"QTSJE", s.otherIncome}, {"QTFJE", s.expenses},
        {"CZ", s.recharges},   {"TZJE", s.cash()},
    };
    // Every name in `figures` was registered by addBox in the constructor. m_boxes.value would
    // return null for any other name, and setText would then crash. Values are fixed to two
    // decimals, so 12.5 shows as "12.50".
    for (const auto &[name, value] : figures)
        m_boxes.value(QString::fromLatin1(name))->setText(Decimal::toFixed(value, 2));
    return true;
}

ReportData CashDayBookForm::reportData() const
{
    ReportData data;
    // The box texts go in as strings, exactly as displayed, so a box never filled by runReport
    // gives an empty string.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        data.variables.insert(it.key(), it.value()->text());
    // The pickers at print time, whatever the last run used.
    data.variables.insert(QStringLiteral("kdrq1"), dayNumber(m_start->date()));
    // kdrq1 and kdrq2 use dayNumber, so the template receives day counts, not dates or text.
    data.variables.insert(QStringLiteral("kdrq2"), dayNumber(m_end->date()));
    return data;
}

void CashDayBookForm::designReport()
{
    // The fixed file must be there: the designer would start an empty template instead.
    Report::ReportTemplate tmpl;
    QString error;
    const QString path = templatePath(&error);
    // Loading here only checks that the file exists and is readable; the loaded template is thrown
    // away. A failed lookup leaves `path` empty with the reason already in `error`.
    if (path.isEmpty() || !Report::ReportTemplate::load(path, &tmpl, &error)) {
        Messages::error(error);
        return;
    }
    const ReportData sample = reportData();
    // The current box texts and dates serve as the designer's preview data.
    ReportDesigner::design(path, this, &sample);
}

void CashDayBookForm::printReport()
{
    // The print carries the pickers' dates.
    if (!ReportWindow::checkDates(m_start, m_end))
        return;
    ReportData data = reportData();
    QString error;
    try {
        // The company record is read just before printing. If that read fails, no print is
        // started.
        data.company = ReportData::companyRecord(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    const QString path = templatePath(&error);
    if (path.isEmpty()
        || !PrintFormats::printTemplate(path, data, PrintFormats::Output::Preview, this, &error, windowTitle())) {
        Messages::error(error);
        return;
    }
    Messages::plain(QStringLiteral("打印成功"));
}

void CashDayBookForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // std::exchange returns the old flag, so placement and the default dates happen on the first
    // show only. Later shows keep whatever dates the user picked.
    if (std::exchange(m_shown, true))
        return;
    ReportWindow::placeFixed(this, QSize(658, 420));
    m_start->setDate(Clock::today());
    m_end->setDate(Clock::today());
}

bool CashDayBookForm::eventFilter(QObject *watched, QEvent *event)
{
    if (ReportWindow::isEnterKey(event)) {
        // The key is consumed, so Enter never reaches the focused widget; it only moves focus in
        // tab order.
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
