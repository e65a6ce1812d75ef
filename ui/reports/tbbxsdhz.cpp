/*
 * Implements the sales performance summary window and its per-handler detail dialog. Tbbxsdhz runs
 * SalesPerformance::summarise over the picked dates and keeps the HandlerRow vector that backs its
 * grid. On 明细查询 it passes the current row's handler and the pickers' dates to
 * TBBTCMX::CreateForHandler. That function reads the detail first and builds the dialog only on
 * success; otherwise it shows the error and returns null. Printing turns the rows into a
 * ReportData keyed by summary field names and lays it out through the print format stored for
 * printCode(), falling back to the plain grid table when layout fails; 设计 opens that same format.
 */
#include "ui/reports/tbbxsdhz.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/report/printformats.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "core/ui/menuwindows.h"
#include "rules/reports/summarymodel.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportoutput.h"
#include "ui/report/reportprinting.h"
#include "ui/reports/reportwindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Number columns default to 80 wide; every column built by these two helpers is read-only.
GridColumn number(const char *field, const QString &caption, int width = 80)
{
    GridColumn c = GridColumn::text(QString::fromLatin1(field), caption, width).kindIs(ColumnKind::Number);
    c.readOnly = true;
    return c;
}

GridColumn text(const char *field, const QString &caption, int width)
{
    GridColumn c = GridColumn::text(QString::fromLatin1(field), caption, width).kindIs(ColumnKind::Text);
    c.readOnly = true;
    return c;
}

} // namespace

// The rows are moved in and kept in m_rows, which the model reads for as long as the dialog lives.
TBBTCMX::TBBTCMX(QVector<SalesPerformance::DetailRow> rows, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_rows(std::move(rows))
    , m_grid(new DataGrid(this))
    , m_model(new SummaryModel(SalesPerformance::detailFields(), this))
{
    setObjectName(QStringLiteral("BBTCMX"));
    setWindowTitle(QStringLiteral("明细查询"));
    // The dialog is deleted once it closes, so the pointer returned by CreateForHandler is not to
    // be used after exec returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // SORT is kept but hidden; RQ is built directly so it can be of Date kind, and it is made
    // read-only by index below.
    QVector<GridColumn> columns{
        text("SORT", QStringLiteral("SORT"), 40).hidden(),
        GridColumn::text(QStringLiteral("RQ"), QStringLiteral("单据日期"), 80).kindIs(ColumnKind::Date),
        text("LX", QStringLiteral("单据类型"), 80),
        text("ID", QStringLiteral("单据编号"), 130),
        text("SPBM", QStringLiteral("商品编码"), 110),
        text("SPMC", QStringLiteral("商品名称"), 150),
        text("XH", QStringLiteral("型号"), 50),
        text("DW", QStringLiteral("单位"), 50),
        text("SCCJ", QStringLiteral("其他属性"), 80),
        number("SL", QStringLiteral("销售数量"), 70),
        number("DJ", QStringLiteral("销售单价"), 70),
        number("JE", QStringLiteral("销售金额"), 80),
        number("LR", QStringLiteral("销售毛利"), 80),
        number("TSL", QStringLiteral("提成点数|数量"), 70),
        number("TJE", QStringLiteral("提成点数|金额"), 70),
        number("ZTSL", QStringLiteral("提成额|数量"), 70),
        number("ZTJE", QStringLiteral("提成额|金额"), 70),
        number("HJ", QStringLiteral("提成额|合计"), 70),
    };
    // Index 1 is RQ, the only column not built by the read-only helpers; inserting a column before
    // it would shift this index.
    columns[1].readOnly = true;
    m_grid->setModel(m_model, columns);
    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(false);
    m_model->reset(int(m_rows.size()), [this](int row, int column) {
        return SalesPerformance::detailValue(m_rows.at(row), column);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    setFixedSize(901, 408);
    // The total row sorts first and is current.
    if (!m_rows.isEmpty())
        m_grid->setCurrentRow(0);
}

TBBTCMX *TBBTCMX::CreateForHandler(TDM_CS &dm, QWidget *owner, const QString &handler, const QDate &from,
                                   const QDate &to)
{
    // The detail is read before any widget exists, so a failure leaves nothing to delete.
    SalesPerformance::Detail detail = SalesPerformance::detail(dm.db(), handler, from, to);
    if (!detail.ok) {
        Messages::error(detail.error);
        return nullptr;
    }
    auto *dialog = new TBBTCMX(std::move(detail.rows), owner);
    // Centred on the main window.
    QWidget *main = owner ? owner->window() : nullptr;
    if (MainMenuHost *host = MainMenuHost::instance())
        main = host->mainWindow();
    if (main) {
        const QRect frame = main->frameGeometry();
        // E.g. a frame centred at (800,450) puts the 901x408 dialog's top-left corner at
        // (350,246).
        dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog;
}

Tbbxsdhz::Tbbxsdhz(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("销售业绩汇总表"), parent)
    , m_model(new SummaryModel(SalesPerformance::summaryFields(), this))
    , m_detailButton(new QPushButton(QStringLiteral("明细查询"), this))
{
    setObjectName(QStringLiteral("bbxsdhz"));
    setMinimizeBox(true);
    addToolButton(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    addToolButton(QStringLiteral("设计[&J]"), [this] { designReport(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printRows(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });

    QHBoxLayout *row = criteriaRow(QStringLiteral("开单日期："));
    row->addSpacing(16);
    row->addWidget(m_detailButton);
    row->addStretch();
    connect(m_detailButton, &QPushButton::clicked, this, &Tbbxsdhz::showDetail);

    const QVector<GridColumn> columns{
        text("MC", QStringLiteral("经办人|名称"), 160),
        number("XSSL", QStringLiteral("销售数量")),
        number("XSJE", QStringLiteral("销售金额"), 90),
        number("THSL", QStringLiteral("退货数量")),
        number("THJE", QStringLiteral("退货金额"), 90),
        number("SJSL", QStringLiteral("总数量")),
        number("SJJE", QStringLiteral("总金额"), 90),
        number("TC_SL", QStringLiteral("数量提成")),
        number("TC_JE", QStringLiteral("金额提成")),
        number("HJ", QStringLiteral("提成合计")),
    };
    grid()->setModel(m_model, columns);
    finishLayout();
}

bool Tbbxsdhz::runReport()
{
    if (!ReportWindow::checkDates(startDateBox(), endDateBox()))
        return false;
    SalesPerformance::Summary summary =
        SalesPerformance::summarise(m_dm.db(), startDateBox()->date(), endDateBox()->date());
    // The rows are replaced even when the run failed, so the grid shows whatever the summary
    // returned.
    m_rows = std::move(summary.rows);
    m_model->reset(int(m_rows.size()), [this](int row, int column) {
        return SalesPerformance::summaryValue(m_rows.at(row), column);
    });
    if (!m_rows.isEmpty())
        grid()->setCurrentRow(0);
    if (!summary.ok)
        Messages::error(summary.error);
    return summary.ok;
}

void Tbbxsdhz::showDetail()
{
    // The row indexes m_rows; an index out of range or a row whose handler is empty opens nothing.
    const int row = grid()->currentSourceRow();
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).handler.isEmpty())
        return;
    // The dates are checked again because the pickers may have changed since the run, so the
    // detail can cover a different range than the summary shown.
    if (!ReportWindow::checkDates(startDateBox(), endDateBox()))
        return;
    // The pickers' dates at the time of the click.
    TBBTCMX *dialog = TBBTCMX::CreateForHandler(m_dm, this, m_rows.at(row).handler, startDateBox()->date(),
                                                endDateBox()->date());
    // Null means the error has already been shown.
    if (dialog)
        dialog->exec();
}

void Tbbxsdhz::exportRows()
{
    ExportDataSetToExcel(grid(), windowTitle(), QStringLiteral("黑体"), 18);
}

void Tbbxsdhz::designReport()
{
    TGG_DJ::showForCode(m_dm.db(), printCode(), this);
}

void Tbbxsdhz::printRows()
{
    ReportData data;
    const QStringList fields = SalesPerformance::summaryFields();
    data.lines.reserve(m_rows.size());
    for (const SalesPerformance::HandlerRow &row : std::as_const(m_rows)) {
        QVariantMap line;
        // Each line maps field name to value by column index, so summaryFields and summaryValue
        // must keep the same order.
        for (int c = 0; c < fields.size(); ++c)
            line.insert(fields.at(c), SalesPerformance::summaryValue(row, c));
        data.lines.append(line);
    }
    Report::RenderedReport report;
    bool laidOut = false;
    // Reading the company record and laying out share one try, so a DbError from either counts as
    // a failed layout.
    try {
        data.company = ReportData::companyRecord(m_dm.db());
        laidOut = PrintFormats::layOutCode(m_dm.db(), printCode(), data, &report);
    } catch (const DbError &) {
        laidOut = false;
    }
    if (!laidOut) {
        // The fallback prints the grid as a plain table with no header or footer text.
        PrintDataSetAsTable(windowTitle(), QString(), QString(), grid()->tableSnapshot(), 9, true, 0, this);
        return;
    }
    QString error;
    bool printed = false;
    // A false return means the output failed, and its text is in error.
    if (!ReportOutput::preview(report, this, &error, &printed)) {
        Messages::error(error, QStringLiteral("提示"));
        return;
    }
    // A preview closed without printing sent nothing.
    if (printed)
        Messages::plain(QStringLiteral("打印成功"), QStringLiteral("提示"));
}
