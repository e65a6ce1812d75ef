/*
 * Implements the goods sales ranking window. A run checks the dates, saves their short text,
 * replaces m_rows with the rows of SalesRanking::run and redraws them in the order returned. Each
 * of the three radio buttons, when it turns on, sorts the same m_rows in place with
 * SalesRanking::rank and redraws, with no new query. The button's index is its By value, so the
 * order of the texts must match the By enumeration. A radio reacts only when it turns on, so after
 * a new run the choice already selected does not rank again until another is picked.
 */
#include "ui/reports/tbbxsdmxtj.h"

#include "core/clock.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "rules/reports/summarymodel.h"
#include "ui/report/reportprinting.h"
#include "ui/reports/reportwindow.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

using SalesRanking::By;

Tbbxsdmxtj::Tbbxsdmxtj(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("商品销售排行"), parent)
    , m_model(new SummaryModel(SalesRanking::fields(), this))
{
    setObjectName(QStringLiteral("bbxsdmxtj"));
    setEnterMovesFocus(false);
    addToolButton(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    // An empty function gives 设计 no action.
    addToolButton(QStringLiteral("设计[&J]"), {});
    addToolButton(QStringLiteral("打印[&P]"), [this] { printRows(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });

    QHBoxLayout *row = criteriaRow(QStringLiteral("日期范围："));
    row->addSpacing(16);
    // None is selected when the window opens; choosing one ranks the rows by it.
    const QString texts[] = {QStringLiteral("销售数排行"), QStringLiteral("销售金额排行"),
                             QStringLiteral("销售利润排行")};
    for (int i = 0; i < 3; ++i) {
        m_choices[i] = new QRadioButton(texts[i], this);
        row->addWidget(m_choices[i]);
        // i is captured by value, so each button ranks by its own index: button 2, 销售利润排行, calls
        // rankBy(By(2)).
        connect(m_choices[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                rankBy(By(i));
        });
    }
    row->addStretch();

    QVector<GridColumn> columns{
        GridColumn::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 110),
        GridColumn::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 150),
        // Wide enough for a whole 13-digit barcode.
        GridColumn::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 110),
        GridColumn::text(QStringLiteral("XH"), QStringLiteral("型号"), 80),
        GridColumn::text(QStringLiteral("DW"), QStringLiteral("单位"), 60),
        GridColumn::text(QStringLiteral("SXSL"), QStringLiteral("销售数量"), 80).kindIs(ColumnKind::Number),
        GridColumn::text(QStringLiteral("SXJE"), QStringLiteral("销售金额"), 90).kindIs(ColumnKind::Number),
        GridColumn::text(QStringLiteral("SXML"), QStringLiteral("销售利润"), 90).kindIs(ColumnKind::Number),
        GridColumn::text(QStringLiteral("MC"), QStringLiteral("名次"), 50).kindIs(ColumnKind::Integer),
    };
    // Every column is read-only; any left at Auto becomes Text, while the number and rank columns
    // keep their kinds.
    for (GridColumn &c : columns) {
        c.readOnly = true;
        if (c.kind == ColumnKind::Auto)
            c.kind = ColumnKind::Text;
    }
    grid()->setModel(m_model, columns);
    finishLayout();
}

QRadioButton *Tbbxsdmxtj::rankingChoice(By by) const
{
    // No range check: by must be 0, 1 or 2, the indexes of m_choices.
    return m_choices[int(by)];
}

bool Tbbxsdmxtj::runReport()
{
    if (!ReportWindow::checkDates(startDateBox(), endDateBox()))
        return false;
    const QDate from = startDateBox()->date();
    const QDate to = endDateBox()->date();
    // Kept for startDateText and endDateText.
    m_startText = shortDate(from);
    m_endText = shortDate(to);
    SalesRanking::Result result = SalesRanking::run(m_dm.db(), from, to);
    m_rows = std::move(result.rows);
    // Rows are shown even when the run failed, before the error message.
    showRows();
    if (!result.ok)
        Messages::error(result.error);
    return result.ok;
}

void Tbbxsdmxtj::rankBy(By by)
{
    // Sorts in place and keeps the same rows; only their order changes.
    SalesRanking::rank(m_rows, by);
    showRows();
}

void Tbbxsdmxtj::showRows()
{
    // The model reads m_rows directly, so every change to them needs this reset.
    m_model->reset(int(m_rows.size()), [this](int row, int column) {
        return SalesRanking::value(m_rows.at(row), column);
    });
    if (!m_rows.isEmpty())
        grid()->setCurrentRow(0);
}

void Tbbxsdmxtj::exportRows()
{
    ExportDataSetToExcel(grid(), windowTitle(), QStringLiteral("黑体"), 18);
}

void Tbbxsdmxtj::printRows()
{
    // The footer is today's date alone, with no header text.
    PrintDataSetAsTable(windowTitle(), QString(), shortDate(Clock::today()), grid()->tableSnapshot(), 9, true, 0,
                        this);
}
