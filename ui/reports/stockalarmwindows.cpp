/*
 * Three report windows built on SummaryWindow. Each keeps the last run's lines and feeds them to a
 * SummaryModel through the row-and-column lambda given to reset. The stock alarm window runs for
 * the key of the current item of a hidden category tree, which is filled on first show. The expiry
 * alarm is one lazily created top-level window, held in a guarded pointer and hidden rather than
 * deleted on close. The stock detail summary reruns whenever its grouping text changes. Each
 * runReport resets the model before reporting a failed result.
 */
#include "ui/reports/stockalarmwindows.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rowreader.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "core/ui/mditabs.h"
#include "rules/reports/summarymodel.h"
#include "ui/report/reportprinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QMdiArea>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Every report column is read-only; the kind defaults to text, so only number and date columns
// pass one.
GridColumn column(const char *field, const QString &caption, int width, ColumnKind kind = ColumnKind::Text)
{
    GridColumn c = GridColumn::text(QString::fromLatin1(field), caption, width).kindIs(kind);
    c.readOnly = true;
    return c;
}

// These windows have no date range.
void dropDatePickers(SummaryWindow &w)
{
    w.startDateBox()->hide();
    w.endDateBox()->hide();
}

// Resizes first, then puts the window's centre on the centre of the primary screen's available
// area. For example, 794×512 on an area of 1920×1040 at the origin, whose centre is (959, 519),
// puts the top left at (562, 263). With no primary screen the window keeps its position.
void centreOnScreen(QWidget *w, int width, int height)
{
    w->resize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(width / 2, height / 2));
    }
}

// A QPointer becomes null if the window is destroyed, so showFor then builds a new one.
QPointer<TYXQ> ExpiryWindow;

} // namespace

// ---- Stock alarm ----

TBBKCBJ::TBBKCBJ(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("商品库存报警表"), parent)
    , m_model(new SummaryModel(StockAlarm::fields(), this))
    , m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("BBKCBJ"));
    dropDatePickers(*this);
    addToolButton(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printRows(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    addToolButton(QStringLiteral("设计[&J]"), {});
    // Hidden with its root selected, so every run covers all categories.
    m_tree->setHeaderHidden(true);
    m_tree->setVisible(false);
    const QVector<GridColumn> columns{
        column("SPBM", QStringLiteral("商品编码"), 15 * 8),
        column("SPMC", QStringLiteral("商品名称"), 20 * 8),
        column("XH", QStringLiteral("型号"), 64),
        column("DW", QStringLiteral("单位"), 64),
        column("SCCJ", QStringLiteral("其他属性"), 15 * 8),
        column("KCXX", QStringLiteral("最低库存"), 64, ColumnKind::Number),
        column("KCSL", QStringLiteral("库存数量"), 64, ColumnKind::Number),
    };
    grid()->setModel(m_model, columns);
    finishLayout();
    resize(750, 500);
}

TBBKCBJ::~TBBKCBJ()
{
    // Removes the tab that showEvent added; the tab bar object is checked for null here as it is
    // there.
    if (MdiTabsInstance)
        MdiTabsInstance->RemoveMdiTab(this);
}

void TBBKCBJ::showEvent(QShowEvent *event)
{
    SummaryWindow::showEvent(event);
    // m_placed limits placing, tab registration and tree building to the first show; later shows
    // only pass through to the base.
    if (m_placed)
        return;
    m_placed = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (MdiTabsInstance) {
            MdiTabsInstance->AddMdiTab(this);
            // Activating the subwindow selects this window's tab; the connection has this window
            // as its context, so it ends with the window.
            connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
                if (MdiTabsInstance)
                    MdiTabsInstance->ActivateMdiTab(this);
            });
        }
        // Overrides the base placement: SummaryWindow::showEvent ran first and filled the client
        // area, and this then sets a fixed 750×500 at the top left.
        sub->setGeometry(0, 0, 750, 500);
    }
    // The tree is built here, not in the constructor, so the category query runs only once the
    // window is shown.
    buildTree();
}

void TBBKCBJ::buildTree()
{
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("商品类别")});
    root->setData(0, Qt::UserRole, QStringLiteral("%"));
    try {
        // The header callback does nothing. Each row gives its first cell as the code and its
        // second as the name, both read as UTF-8; a child shows "code.name" and keeps the bare
        // code as its key.
        RowReader::read(m_dm.db(), QStringLiteral("select BM, MC from BM_SPLB order by BM"), {},
                        [](const QVector<RowReader::Column> &) {},
                        [root](const RowReader::Cell *c) {
                            const QString code = QString::fromUtf8(c[0].utf8);
                            auto *item = new QTreeWidgetItem(
                                root, {code + QLatin1Char('.') + QString::fromUtf8(c[1].utf8)});
                            item->setData(0, Qt::UserRole, code);
                        });
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    m_tree->setCurrentItem(root);
}

bool TBBKCBJ::runReport()
{
    const QTreeWidgetItem *node = m_tree->currentItem();
    // With no current item, "%" is used, the same key the root holds.
    const QString key = node ? node->data(0, Qt::UserRole).toString() : QStringLiteral("%");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StockAlarm::Result r = StockAlarm::run(m_dm.db(), key);
    // The lines are moved into m_lines before reset because the model's lambda reads m_lines by
    // row; a failed run still shows whatever lines the result holds.
    m_lines = std::move(r.lines);
    m_model->reset(int(m_lines.size()),
                   [this](int row, int column) { return StockAlarm::value(m_lines.at(row), column); });
    // The cursor is restored before any message box, so the box does not come up under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!r.ok)
        Messages::error(r.error);
    return r.ok;
}

void TBBKCBJ::exportRows()
{
    ExportDataSetToExcel(grid(), windowTitle(), QStringLiteral("黑体"), 18);
}

void TBBKCBJ::printRows()
{
    // Prints a snapshot of the grid as it is displayed, under the window title.
    PrintDataSetAsTable(windowTitle(), QString(), QString(), grid()->tableSnapshot(), 9, false, 0, this);
}

// ---- Expiry alarm ----

TYXQ::TYXQ(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("有效期报警"), parent)
    , m_model(new SummaryModel(ExpiryAlarm::fields(), this))
    , m_notExpired(new QRadioButton(QStringLiteral("未过期"), this))
    , m_dayCheck(new QCheckBox(QStringLiteral("查询离过期天数<="), this))
    , m_days(new QLineEdit(QStringLiteral("30"), this))
    , m_expired(new QRadioButton(QStringLiteral("已过期药品"), this))
{
    setObjectName(QStringLiteral("YXQ"));
    // Hidden by closing, never freed: it lives for the run.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Replaces the flags: a top-level window that stays on top with close, minimise and maximise
    // boxes, while still owned by the main window given as parent.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint);
    dropDatePickers(*this);
    addToolButton(QStringLiteral("查询[&H]"), [this] { runReport(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { close(); });
    auto *row = new QHBoxLayout;
    m_notExpired->setChecked(true);
    m_dayCheck->setChecked(true); // labels the day box, changes nothing
    m_days->setObjectName(QStringLiteral("Edit1"));
    // The checkbox text names the day box for accessibility.
    m_days->setAccessibleName(m_dayCheck->text());
    m_days->setMaximumWidth(60);
    row->addWidget(m_notExpired);
    row->addWidget(m_dayCheck);
    row->addWidget(m_days);
    row->addSpacing(20);
    row->addWidget(m_expired);
    row->addStretch();
    mainLayout()->addLayout(row);
    QVector<GridColumn> columns{
        column("BM", QStringLiteral("商品编码"), 77),   column("MC", QStringLiteral("商品名称"), 79),
        column("TXM", QStringLiteral("条形码"), 50),    column("XH", QStringLiteral("型号"), 36),
        column("DW", QStringLiteral("单位"), 31),       column("SCCJ", QStringLiteral("生产厂家"), 71),
        column("YXQZ", QStringLiteral("有效期至"), 70, ColumnKind::Date),
        column("KCSL", QStringLiteral("库存数量"), 56, ColumnKind::Number),
        column("LSJ", QStringLiteral("零售价"), 43, ColumnKind::Number),
        column("LB", QStringLiteral("类别"), 37),       column("BZ", QStringLiteral("备注"), 56),
    };
    // Index 6 is the "有效期至" column, whose text is painted red.
    columns[6].foreground = QColor(Qt::red);
    grid()->setModel(m_model, columns);
    finishLayout();
    centreOnScreen(this, 794, 512);
    // The first query runs in the constructor, with the default of 30 days, so the first showFor
    // shows results at once.
    runReport();
}

int TYXQ::rowCount() const
{
    return m_model->rowCount();
}

void TYXQ::showRows(const QVector<QVariantList> &rows)
{
    m_rows = rows;
    // The rows are copied into m_rows, which the lambda reads; a column past a row's end gives an
    // invalid QVariant through value().
    m_model->reset(int(m_rows.size()), [this](int row, int column) { return m_rows.at(row).value(column); });
}

bool TYXQ::runReport()
{
    int days = 0;
    QString error;
    // parseDays decides what a valid day count is and writes the message; on failure the grid
    // keeps its previous rows.
    if (!ExpiryAlarm::parseDays(m_days->text(), &days, &error)) {
        Messages::error(error);
        return false;
    }
    const QDate today = Clock::today();
    m_todayText = shortDate(today);
    // The last day is today plus the day count, in the same short format as todayText.
    m_lastDayText = shortDate(today.addDays(days));
    // Only the "已过期药品" radio is read; the two radios share a parent, so they exclude each other.
    // The day count is passed in both modes.
    const ExpiryAlarm::Result r = ExpiryAlarm::run(m_dm.db(), today, days, m_expired->isChecked());
    // The grid is refilled before any warning, so a failed run replaces the previous rows with
    // whatever the result holds.
    showRows(r.rows);
    // A failure must not read as "nothing expires".
    if (!r.ok)
        Messages::warning(r.error, QStringLiteral("提示"));
    return r.ok;
}

void TYXQ::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window alive. It is hidden with an empty grid and "1" in the
    // day box, so the next showFor shows it in that state, and a query then uses one day.
    showRows({});
    m_days->setText(QStringLiteral("1"));
    hide();
    event->ignore();
}

void TYXQ::showFor(TDM_CS &dm, QWidget *mainWindow)
{
    // Built once with the main window as parent; later calls reuse it, and no query runs on reuse.
    if (!ExpiryWindow)
        ExpiryWindow = new TYXQ(dm, mainWindow);
    ExpiryWindow->show();
    ExpiryWindow->raise();
    ExpiryWindow->activateWindow();
}

TYXQ *TYXQ::instance()
{
    // Null before the first showFor, or after the window has been destroyed.
    return ExpiryWindow;
}

// ---- Stock detail summary ----

TBBKCDTBHZ::TBBKCDTBHZ(TDM_CS &dm, QWidget *parent)
    : SummaryWindow(dm, QStringLiteral("库存明细汇总"), parent)
    , m_model(new SummaryModel(StockDetailSummary::fields(), this))
    , m_grouping(new QComboBox(this))
{
    setObjectName(QStringLiteral("BBKCDTBHZ"));
    // Unlike the other two windows, this one keeps its minimise box when SummaryWindow::showEvent
    // trims the subwindow's boxes.
    setMinimizeBox(true);
    dropDatePickers(*this);
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("汇总方式："), this));
    // Editable with NoInsert: typed text is never added as a choice, but it still reaches
    // groupingChanged through currentTextChanged.
    m_grouping->setEditable(true);
    m_grouping->setInsertPolicy(QComboBox::NoInsert);
    m_grouping->addItems(StockDetailSummary::choices());
    m_grouping->setMinimumWidth(140);
    row->addWidget(m_grouping);
    row->addStretch();
    mainLayout()->addLayout(row);
    setCaptions(m_grouping->currentText());
    finishLayout();
    resize(776, 482);
    connect(m_grouping, &QComboBox::currentTextChanged, this, &TBBKCDTBHZ::groupingChanged);
    // Called by hand because the choices were added before the connection, so no signal announced
    // the first text. This runs the query in the constructor, before the window is shown.
    groupingChanged(m_grouping->currentText());
}

void TBBKCDTBHZ::setCaptions(const QString &groupCaption)
{
    const QVector<GridColumn> columns{
        column("MC", groupCaption, 20 * 8),
        column("ZSL", QStringLiteral("库存数量"), 100, ColumnKind::Number),
        column("ZJE", QStringLiteral("库存金额"), 100, ColumnKind::Number),
    };
    // The first call installs the model; later calls only replace the columns, so the model is not
    // set again on each grouping change.
    if (grid()->sourceModel() == m_model)
        grid()->setColumns(columns);
    else
        grid()->setModel(m_model, columns);
}

void TBBKCDTBHZ::groupingChanged(const QString &text)
{
    // Any other text keeps the grouping of the last listed choice.
    StockDetailSummary::groupingOf(text, &m_group);
    // The old lines are cleared and the model emptied before the captions change, so no row of the
    // previous grouping shows under the new caption.
    m_lines.clear();
    m_model->reset(0, {});
    setCaptions(text);
    runReport();
}

bool TBBKCDTBHZ::runReport()
{
    // Checks the box's text rather than m_group, which always holds a grouping.
    if (m_grouping->currentText().isEmpty()) {
        Messages::warning(QStringLiteral("请选择汇总方式！"), QStringLiteral("提示："));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StockDetailSummary::Result r = StockDetailSummary::run(m_dm.db(), m_group);
    m_lines = std::move(r.lines);
    m_model->reset(int(m_lines.size()),
                   [this](int row, int column) { return StockDetailSummary::value(m_lines.at(row), column); });
    QApplication::restoreOverrideCursor();
    if (!r.ok)
        Messages::error(r.error);
    return r.ok;
}

void TBBKCDTBHZ::showEvent(QShowEvent *event)
{
    SummaryWindow::showEvent(event);
    // On the first show only, the subwindow is sized 776×482 and centred in the viewport,
    // overriding the base placement. For example, a viewport of 1000×600 gives (112, 59); a
    // smaller viewport clamps to 0. The query then runs again after the constructor's run.
    if (m_ranOnShow)
        return;
    m_ranOnShow = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->resize(776, 482);
        if (QMdiArea *area = sub->mdiArea())
            sub->move(qMax(0, (area->viewport()->width() - 776) / 2), qMax(0, (area->viewport()->height() - 482) / 2));
    }
    runReport();
}

void TBBKCDTBHZ::exportRows()
{
    ExportDataSetToExcel(grid(), windowTitle(), QStringLiteral("黑体"), 18);
}
