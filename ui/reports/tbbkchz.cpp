/*
 * Builds the stock movement summary window: a category picker filled from BM_SPLB, two date
 * pickers and a read-only nine-column grid fed by a SummaryModel. A run checks the dates, hands
 * the chosen category key to a StockSummary and runs it against the database, advancing a progress
 * bar once per callback. It then rebuilds the model through m_shown, an index list that maps grid
 * rows to summary lines. The date texts saved by a run feed the print header, so a print shows the
 * range of the last run, not the pickers' current dates.
 */
#include "ui/reports/tbbkchz.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rowreader.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "rules/reports/summarymodel.h"
#include "ui/report/reportprinting.h"
#include "ui/reports/reportwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Every summary column is read-only; only the field name, caption, width and kind differ.
GridColumn column(const char *field, const QString &caption, int width, ColumnKind kind)
{
    GridColumn c = GridColumn::text(QString::fromLatin1(field), caption, width).kindIs(kind);
    c.readOnly = true;
    return c;
}

} // namespace

TBBKCHZ::TBBKCHZ(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("进销存汇总表"), parent)
    , m_model(new SummaryModel(StockSummary::fields(), this))
    , m_category(new QComboBox(this))
    , m_hideZero(new QCheckBox(QStringLiteral("不显示库存为零的商品"), this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("BBKCHZ"));
    addToolButton(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printRows(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    // An empty function gives the 设计 button no action.
    addToolButton(QStringLiteral("设计[&J]"), {});

    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    m_category->setMaxVisibleItems(20);
    m_category->setMinimumWidth(160);
    categoryRow->addWidget(m_category);
    categoryRow->addStretch();
    mainLayout()->addLayout(categoryRow);
    QHBoxLayout *dates = criteriaRow(QStringLiteral("日期范围："));
    for (DateBox *box : {startDateBox(), endDateBox()}) {
        box->setCalendarPopup(false);
        box->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    }
    // Always checked and never shown: lines left with 0 are always hidden.
    m_hideZero->setChecked(true);
    m_hideZero->setVisible(false);
    dates->addWidget(m_hideZero);
    dates->addStretch();

    const QVector<GridColumn> columns{
        column("SPBM", QStringLiteral("商品编码"), 110, ColumnKind::Text),
        column("SPMC", QStringLiteral("商品名称"), 150, ColumnKind::Text),
        column("XH", QStringLiteral("型号"), 50, ColumnKind::Text),
        column("SCCJ", QStringLiteral("其他属性"), 80, ColumnKind::Text),
        column("QCSL", QStringLiteral("日期范围之前数量"), 110, ColumnKind::Number),
        column("RKSL", QStringLiteral("增加数量"), 80, ColumnKind::Number),
        column("CKSL", QStringLiteral("减少数量"), 80, ColumnKind::Number),
        column("JCSL", QStringLiteral("剩余数量"), 80, ColumnKind::Number),
        column("BZ", QStringLiteral("备注"), 140, ColumnKind::Text),
    };
    grid()->setModel(m_model, columns);
    finishLayout();
    // runReport sets the value to 21 once the run returns, so the bar ends full however many steps
    // the summary reported.
    m_progress->setRange(0, 21);
    m_progress->setVisible(false);
    mainLayout()->addWidget(m_progress);
    // Categories are read once, here, when the window is built.
    loadCategories();
}

void TBBKCHZ::loadCategories()
{
    // "全部" (key "%") first, then the categories by code, each shown by name with its code kept.
    m_category->addItem(QStringLiteral("全部"), QStringLiteral("%"));
    try {
        // The header callback is left empty; each row adds MC as the item text and BM as the item
        // data.
        RowReader::read(m_dm.db(), QStringLiteral("select BM, MC from BM_SPLB order by BM"), {},
                        [](const QVector<RowReader::Column> &) {},
                        [this](const RowReader::Cell *c) {
                            const QString code = QString::fromUtf8(c[0].utf8);
                            m_category->addItem(QString::fromUtf8(c[1].utf8), code);
                        });
    } catch (const DbError &e) {
        // On a database error the message is shown and 全部 stays, so the window can still summarise
        // all goods.
        Messages::error(e.text());
    }
    // Index 0 is 全部 whether or not the query added any rows.
    m_category->setCurrentIndex(0);
}

bool TBBKCHZ::runReport()
{
    if (!ReportWindow::checkDates(startDateBox(), endDateBox()))
        return false;
    const QDate from = startDateBox()->date();
    const QDate to = endDateBox()->date();
    // Saved before the run so pageHeader keeps this run's range even if the pickers change
    // afterwards.
    m_startText = shortDate(from);
    m_endText = shortDate(to);
    const QString key = m_category->currentData().toString();
    // The key % means all goods and becomes an empty category; any other key is the category code.
    m_summary = StockSummary(key == QLatin1String("%") ? QString() : key);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress->setValue(0);
    const bool ok = m_summary.run(m_dm.db(), from, to, [this] { m_progress->setValue(m_progress->value() + 1); });
    // Forces the bar to full whatever number of callbacks the run made.
    m_progress->setValue(21);
    QApplication::restoreOverrideCursor();
    // With the box checked, m_shown is the summary's own list of lines to show; unchecked, it
    // lists every line, e.g. 3 lines give {0,1,2}.
    m_shown = m_hideZero->isChecked() ? m_summary.shownLines() : QVector<int>();
    if (!m_hideZero->isChecked())
        for (int i = 0; i < m_summary.lines().size(); ++i)
            m_shown << i;
    m_model->reset(int(m_shown.size()), [this](int row, int column) {
        return StockSummary::value(m_summary.lines().at(m_shown.at(row)), column);
    });
    if (!m_shown.isEmpty())
        grid()->setCurrentRow(0);
    // The error is shown after the grid is refreshed, so whatever lines the summary holds stay
    // visible.
    if (!ok)
        Messages::error(m_summary.error());
    return ok;
}

QString TBBKCHZ::pageHeader() const
{
    return QStringLiteral("日期范围:") + m_startText + QStringLiteral("至") + m_endText;
}

void TBBKCHZ::exportRows()
{
    ExportDataSetToExcel(grid(), windowTitle(), QStringLiteral("黑体"), 18);
}

void TBBKCHZ::printRows()
{
    // The header is the range of the last run; the footer is "---" followed by today's date.
    PrintDataSetAsTable(windowTitle(), pageHeader(), QStringLiteral("---") + shortDate(Clock::today()),
                        grid()->tableSnapshot(), 9, true, 0, this);
}
