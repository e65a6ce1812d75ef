/*
 * Builds a generic report window from a ReportDefinition: tool bar actions, a criteria row with
 * the dates and one combo per criterion, a quick filter, and a read-only grid over a ReportModel.
 * runReport passes the dates and the combo indexes to the definition's run, gives the resulting
 * table to the model, and refreshes the row count and the sums in the footer. applyFilter narrows
 * the model and recomputes the sums over the rows that are left. The first show sets the dates to
 * today, applies price formats and withholds cost fields. An event filter turns Enter into a focus
 * move and a grid double-click into opening the current row's document.
 */
#include "ui/reports/reportform.h"

#include "core/clock.h"
#include "core/datamodule.h"
#include "core/gridmodel.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "core/ui/menuwindows.h"
#include "core/ui/toolbuttons.h"
#include "rules/reports/reportmodel.h"
#include "ui/documents/documentform.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/reports/reportprint.h"
#include "ui/reports/reportwindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

ReportForm::ReportForm(TDM_CS &dm, ReportDefinition definition, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_definition(std::move(definition))
    , m_toolBar(new QToolBar(this))
    , m_criteriaPanel(new QWidget(this))
    , m_start(new DateBox(m_criteriaPanel))
    , m_end(new DateBox(m_criteriaPanel))
    , m_filter(new QLineEdit(this))
    , m_rows(new ReportModel(this))
    , m_grid(new DataGrid(this))
{
    setObjectName(m_definition.name);
    setWindowTitle(m_definition.caption);
    setAttribute(Qt::WA_DeleteOnClose);

    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolButton(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    addToolButton(QStringLiteral("设计[&J]"), [this] { designReport(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printReport(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });
    // The output actions are hidden and also disabled, so the Alt shortcut registered on the
    // window cannot trigger them.
    if (!m_definition.offersOutput) {
        for (const char *text : {"导出[&O]", "设计[&J]", "打印[&P]"}) {
            QAction *a = m_actions.value(QString::fromUtf8(text));
            a->setVisible(false);
            a->setEnabled(false); // nor by its Alt key
        }
    }

    auto *criteria = new QHBoxLayout(m_criteriaPanel);
    criteria->setContentsMargins(0, 0, 0, 0);
    auto *dateLabel = new QLabel(QStringLiteral("开单日期："), m_criteriaPanel);
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    criteria->addWidget(dateLabel);
    ReportWindow::setUpDates(m_start, m_end);
    criteria->addWidget(m_start);
    auto *toLabel = new QLabel(QStringLiteral("至"), m_criteriaPanel);
    toLabel->setObjectName(QStringLiteral("toLabel"));
    criteria->addWidget(toLabel);
    criteria->addWidget(m_end);
    // Today-only reports keep their date boxes but hide them; runReport sets both boxes to today
    // at each run.
    if (m_definition.todayOnly) {
        for (QWidget *w : std::initializer_list<QWidget *>{dateLabel, m_start, toLabel, m_end})
            w->hide();
    }
    // The run receives each combo's current index, not its text, in criteria order. The i-th index
    // must therefore match the i-th criterion's choices.
    for (const ReportCriterion &c : std::as_const(m_definition.criteria)) {
        auto *box = new QComboBox(m_criteriaPanel);
        for (const ReportChoice &choice : c.choices)
            box->addItem(choice.text);
        criteria->addSpacing(12);
        criteria->addWidget(new QLabel(c.label, m_criteriaPanel));
        criteria->addWidget(box);
        m_criteria << box;
    }
    criteria->addStretch();

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("过滤："), this));
    // Without a field choice, m_fieldChoice stays null and applyFilter uses choice 0.
    if (m_definition.hasFieldChoice()) {
        m_fieldChoice = new QComboBox(this);
        for (const ReportFilterChoice &f : std::as_const(m_definition.filterChoices))
            m_fieldChoice->addItem(f.text);
        filterRow->addWidget(m_fieldChoice);
    }
    m_filter->setMinimumWidth(220);
    m_filter->setAccessibleName(QStringLiteral("过滤")); // the caption names the field choice when there is one
    filterRow->addWidget(m_filter);
    filterRow->addStretch();

    // Sums are the window's own: taken over the filtered rows from the stored numbers.
    QVector<GridColumn> columns = m_definition.columns;
    // Each sum column has its footer label cleared and its index kept in m_summed, and showSums
    // writes its text. Every column is made read-only.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).footer == FooterKind::Sum) {
            m_summed << i;
            columns[i].footerLabel(QString());
        }
        columns[i].readOnly = true;
    }
    // Column 0 takes the definition's first footer label, and each run writes the row count into
    // that footer.
    if (!columns.isEmpty())
        columns[0].footerLabel(m_definition.firstFooter);
    m_grid->setModel(m_rows, columns);
    m_grid->setReadOnly(true);
    m_grid->setFrozenColumns(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_criteriaPanel);
    layout->addLayout(filterRow);
    layout->addWidget(m_grid, 1);

    // Tab and Enter go through the criteria, the filter and the grid in the order shown.
    QList<QWidget *> order{m_start, m_end};
    for (QComboBox *box : std::as_const(m_criteria))
        order << box;
    if (m_fieldChoice)
        order << m_fieldChoice;
    order << m_filter << m_grid->frozenView() << m_grid->view();
    // Chains each widget to the next, e.g. start date, end date, the first combo, and so on to the
    // grid's main view.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(m_filter, &QLineEdit::textChanged, this, &ReportForm::applyFilter);
    // Every focusable child, the grid views included, gets the filter that turns Enter into a
    // focus move.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            watchEnter(w);
    // Double-clicks arrive on the views' viewports, not on the views, so the viewports are watched
    // too.
    for (QTableView *v : {m_grid->view(), m_grid->frozenView()})
        v->viewport()->installEventFilter(this);
    resize(900, 520);
}

ReportForm::~ReportForm() = default;

QAction *ReportForm::addToolButton(const QString &text, const std::function<void()> &run)
{
    QAction *a = ToolButtons::add(m_toolBar, this, text, run);
    m_actions.insert(text, a);
    return a;
}

bool ReportForm::runReport()
{
    if (m_definition.todayOnly) {
        m_start->setDate(Clock::today());
        m_end->setDate(Clock::today());
    }
    // When checkDates rejects the range, the grid keeps its rows and the date texts keep the last
    // run's values.
    if (!ReportWindow::checkDates(m_start, m_end))
        return false;
    const QDate from = m_start->date();
    const QDate to = m_end->date();
    // The texts are stored before the run, so they change even when the run fails.
    m_startText = ReportWindow::shortDate(from);
    m_endText = ReportWindow::shortDate(to);
    QVector<int> choices;
    for (QComboBox *box : std::as_const(m_criteria))
        choices << box->currentIndex();
    // The last run's rows go before the new ones are read: a year of lines held twice would
    // double the window's memory. A failed run shows none of them either way.
    m_rows->setTable(nullptr);
    const ReportResult result = m_definition.run(m_dm.db(), from, to, choices);
    // A failed run shows no rows: old rows would pass for the answer.
    m_rows->setTable(result.table);
    // The flag is set from the first run on, even a failed one. From then on, showSums writes sums
    // (over no rows after a failure) instead of blanks.
    m_hasRun = true;
    // A definition without columns gets no count footer.
    if (m_grid->columnCount() > 0)
        m_grid->setFooterText(0, ReportTexts::countFooter(result.table->rowCount()));
    showSums();
    if (!result.ok)
        Messages::warning(result.error, QStringLiteral("提示"));
    return result.ok;
}

void ReportForm::applyFilter()
{
    // The chosen index selects which fields the filter text is matched against.
    const int choice = m_fieldChoice ? m_fieldChoice->currentIndex() : 0;
    m_rows->setFilter(m_filter->text(), m_definition.filterFields(choice));
    showSums();
}

void ReportForm::showSums()
{
    // Before the first run every summed footer is blank. After it, each footer shows the model's
    // sum of that column's field over the filtered rows, in the column's display format.
    for (int i : std::as_const(m_summed)) {
        const QString text = m_hasRun ? DataGridModel::formatNumber(m_rows->sum(m_grid->column(i).field),
                                                                    m_grid->column(i).displayFormat)
                                      : QString();
        m_grid->setFooterText(i, text);
    }
}

void ReportForm::exportRows()
{
    // Exports the grid as it is displayed, titled with the window title in 黑体 at size 18.
    ExportDataSetToExcel(m_grid, windowTitle(), QStringLiteral("黑体"), 18);
}

void ReportForm::designReport()
{
    // Opens the print-format designer for the definition's design code; printReport reads the
    // print code at each print.
    TGG_DJ::showForCode(m_dm.db(), m_definition.designCode, this);
}

void ReportForm::printReport()
{
    // The template gets the rows shown, without the fields this user may not see.
    ReportPrint::printOrTable(m_dm.db(), m_definition.printCode, ReportPrint::shownRows(*m_rows, *m_grid), m_grid,
                              this);
}

bool ReportForm::closeWindow()
{
    // Closing the frame, not just the form, removes the MDI subwindow too; the result tells
    // whether the close was accepted.
    return ToolButtons::frameOf(this)->close();
}

void ReportForm::openCurrentDocument()
{
    QString number;
    // currentSourceRow indexes the model, and tableRow maps that back to the table, so a filtered
    // list still reads the right record. Without a current row or an "ID" column, the number stays
    // empty and openDocument still runs.
    const int row = m_grid->currentSourceRow();
    const int id = m_rows->table().columnOf(QStringLiteral("ID"));
    if (row >= 0 && row < m_rows->rowCount() && id >= 0)
        number = m_rows->table().text(m_rows->tableRow(row), id);
    openDocument(number);
}

void ReportForm::openDocument(const QString &number)
{
    MainMenuHost *host = MainMenuHost::instance();
    // Nothing opens when there is no host or the menu item cannot be clicked.
    if (!host || !host->clickMenuItem(m_definition.documentMenuId))
        return;
    // Any document window registered for the item takes the number, however late it joined.
    if (auto *form = qobject_cast<DocumentForm *>(host->openWindow(m_definition.documentMenuId)))
        form->numberBox()->setText(number);
}

void ReportForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void ReportForm::firstShow()
{
    // Outside an MDI subwindow the window keeps its own flags and size.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
        ReportWindow::fillArea(sub);
    }
    m_start->setDate(Clock::today());
    m_end->setDate(Clock::today());
    // Price columns are found by field name; a name the grid lacks is skipped.
    for (const QString &field : std::as_const(m_definition.priceColumns)) {
        const int i = m_grid->columnIndex(field);
        if (i >= 0)
            m_grid->setDisplayFormat(i, m_dm.PriceFormat);
    }
    // Withheld, so that nothing shows them again (nor exports or prints them).
    if (!m_definition.costColumns.isEmpty())
        m_grid->setWithheldFields(Rights::withheldCostFields(m_dm, m_definition.costColumns, m_definition.costRights));
    // No run has happened yet, so this leaves the summed footers blank.
    showSums();
}

void ReportForm::watchEnter(QWidget *w)
{
    w->installEventFilter(this);
}

bool ReportForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is checked first, for every watched widget, and is consumed.
    if (ReportWindow::isEnterKey(event)) {
        focusNextChild();
        return true;
    }
    // Only double-clicks on the two grid viewports are handled; any other double-click passes on
    // to QWidget.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QTableView *view : {m_grid->view(), m_grid->frozenView()}) {
            if (watched != view->viewport())
                continue;
            // On a row it becomes current; elsewhere on the grid the current row's document opens.
            const QModelIndex at = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (at.isValid())
                m_grid->setCurrentRow(at.row());
            // The document opens even when the click missed a row, using the row that was already
            // current.
            openCurrentDocument();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
