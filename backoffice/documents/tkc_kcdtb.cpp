/*
 * Shows a read-only stock detail list beside a goods category tree. On the first show the window
 * fills its MDI area, withholds the fields this user may not see, and builds the tree. Choosing a
 * node or a range calls HZ, which reads the list again, replaces the ReportModel's table and
 * rewrites the footers. The filter box only filters the model in memory. Export and print work
 * from m_rows and m_grid, so they follow what is shown. "删除零库存" ends by calling HZ again.
 * m_categoryKey always holds the key of the node whose rows are listed, starting at the root key.
 */
#include "backoffice/documents/tkc_kcdtb.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/gridmodel.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/gridservices.h"
#include "core/ui/menuwindows.h"
#include "rules/reports/reportdefinition.h"
#include "rules/reports/reportmodel.h"
#include "ui/printformats/tgg_dj.h"
#include "core/ui/toolbuttons.h"
#include "ui/reports/reportprint.h"
#include "ui/reports/reportwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
const QString PrintCode = QStringLiteral("kc_kcdtb");

} // namespace

TKC_KCDTB::TKC_KCDTB(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_toolBar(new QToolBar(this))
    , m_tree(new QTreeWidget(this))
    , m_filter(new QLineEdit(this))
    , m_range(new QComboBox(this))
    , m_summary(new QPushButton(QStringLiteral("汇总统计"), this))
    , m_deleteZero(new QPushButton(QStringLiteral("删除零库存"), this))
    , m_rows(new ReportModel(this))
    , m_grid(new DataGrid(this))
    , m_categoryKey(GoodsChooserTree::RootKey)
{
    setObjectName(QStringLiteral("KC_KCDTB"));
    setWindowTitle(QStringLiteral("库存明细表"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is stored in m_actions under its exact text, mnemonic included, so action() must
    // be asked with the same string.
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });
    addToolButton(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printList(); });
    addToolButton(QStringLiteral("设计[&J]"), [this] { designPrint(); });
    addToolButton(QStringLiteral("汇总[&H]"), [this] { HZ(); });

    m_tree->setHeaderHidden(true);
    m_tree->setAccessibleName(QStringLiteral("商品类别"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumWidth(160);
    m_range->addItems(StockDetail::rangeTexts());
    // HZ casts currentIndex() straight back to StockDetail::Range, so the texts from rangeTexts()
    // must stay in the enum's order.
    m_range->setCurrentIndex(int(StockDetail::InitialRange));
    m_filter->setMinimumWidth(200);
    for (QPushButton *b : {m_summary, m_deleteZero})
        b->setAutoDefault(false);

    QVector<GridColumn> columns = StockDetail::columns();
    // Every column is made read-only on top of the grid-wide setting, so no cell in the list can
    // be edited.
    for (GridColumn &c : columns)
        c.readOnly = true;
    m_grid->setModel(m_rows, columns);
    m_grid->setReadOnly(true);
    m_grid->setFrozenColumns(0);

    auto *criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("过滤："), this));
    criteria->addWidget(m_filter);
    criteria->addSpacing(12);
    criteria->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    criteria->addWidget(m_range);
    criteria->addSpacing(12);
    criteria->addWidget(m_summary);
    criteria->addWidget(m_deleteZero);
    criteria->addStretch();

    auto *list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addLayout(criteria);
    listLayout->addWidget(m_grid, 1);

    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(list);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_toolBar);
    layout->addWidget(split, 1);

    // A null item, which the tree can report when it loses its current item, leaves both the key
    // and the list unchanged.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        m_categoryKey = item->data(0, Qt::UserRole).toString();
        HZ();
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { m_grid->setCurrentRow(0); });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] { HZ(); });
    connect(m_filter, &QLineEdit::textChanged, this, &TKC_KCDTB::applyFilter);
    connect(m_summary, &QPushButton::clicked, this, &TKC_KCDTB::showSummary);
    connect(m_deleteZero, &QPushButton::clicked, this, &TKC_KCDTB::deleteZeroStock);
    resize(1000, 600);
}

TKC_KCDTB::~TKC_KCDTB() = default;

QAction *TKC_KCDTB::addToolButton(const QString &text, const std::function<void()> &run)
{
    QAction *a = ToolButtons::add(m_toolBar, this, text, run);
    m_actions.insert(text, a);
    return a;
}

void TKC_KCDTB::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown limits the setup to the first show; later shows keep the tree, the selected node and
    // the loaded list.
    if (m_shown)
        return;
    m_shown = true;
    // At the top left with the size of the document windows.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        ReportWindow::fillArea(sub);
    // Rights by the employee's code as stored now; a hidden field stays out of the export too.
    try {
        // If this read fails, only a message is shown, no withheld fields are set here, and the
        // tree still loads.
        m_grid->setWithheldFields(StockDetail::hiddenColumns(m_dm));
    } catch (const DbError &e) {
        Messages::error(e.text(), Caption);
    }
    fillTree();
    m_grid->setCurrentRow(0);
}

void TKC_KCDTB::fillTree()
{
    // The tree's signals are blocked while it is rebuilt and its root made current, so HZ runs
    // once at the end rather than for each current-item change.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    QVector<GoodsCategoryNode> nodes;
    try {
        nodes = GoodsChooserTree::nodes(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text(), Caption);
        // A failed read still yields a single root node, so the tree has an item to select and the
        // list can be read for the root key.
        nodes = {{GoodsChooserTree::RootKey, QStringLiteral("商品类别")}};
    }
    QTreeWidgetItem *root = nullptr;
    for (const GoodsCategoryNode &node : std::as_const(nodes)) {
        // The first node becomes the only top item and every later node is placed directly under
        // it. For example, nodes root, A, B give root with children A and B.
        auto *item = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.caption);
        item->setToolTip(0, node.caption);
        item->setData(0, Qt::UserRole, node.key);
        if (!root)
            root = item;
    }
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    // Set here because the blocked signals did not reach the currentItemChanged handler.
    m_categoryKey = GoodsChooserTree::RootKey;
    HZ();
}

void TKC_KCDTB::HZ()
{
    // The wait cursor covers only the read and the redraw.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReportResult result =
        StockDetail::run(m_dm.db(), m_categoryKey, StockDetail::Range(m_range->currentIndex()));
    // A failed read shows no rows: old rows would pass for the answer.
    m_rows->setTable(result.table);
    showFooter();
    m_grid->setCurrentRow(0);
    QApplication::restoreOverrideCursor();
    // The error is shown after the cursor is restored, so the message box does not appear under
    // the wait cursor.
    if (!result.ok)
        Messages::error(result.error, Caption);
}

void TKC_KCDTB::showFooter()
{
    // Footer 0 counts the rows of the whole table. KCSL and KCJE get their sums, formatted with
    // each column's own display format.
    m_grid->setFooterText(0, ReportTexts::countFooter(m_rows->table().rowCount()));
    for (const QString &field : {QStringLiteral("KCSL"), QStringLiteral("KCJE")}) {
        const int i = m_grid->columnIndex(field);
        m_grid->setFooterText(i, DataGridModel::formatNumber(m_rows->sum(field), m_grid->column(i).displayFormat));
    }
}

void TKC_KCDTB::applyFilter()
{
    // The count stays the list's; the sums follow the rows shown.
    m_rows->setFilter(m_filter->text(), StockDetail::filterFields());
    // showFooter also rewrites footer 0, so its text is saved first and put back afterwards.
    const QString count = m_grid->footerText(0);
    showFooter();
    m_grid->setFooterText(0, count);
}

void TKC_KCDTB::exportRows()
{
    ExportDataSetToExcel(m_grid, windowTitle(), QStringLiteral("黑体"), 18);
}

void TKC_KCDTB::designPrint()
{
    // Uses the same PrintCode as printList, so the template edited here is the one printing uses.
    TGG_DJ::showForCode(m_dm.db(), PrintCode, this);
}

void TKC_KCDTB::printList()
{
    // The template gets the rows shown, without the fields this user may not see.
    ReportPrint::printOrTable(m_dm.db(), PrintCode, ReportPrint::shownRows(*m_rows, *m_grid), m_grid, this);
}

void TKC_KCDTB::showSummary()
{
    // The summary window joins under its own name; until then the button does nothing.
    MainMenuHost *host = MainMenuHost::instance();
    // Both the main menu host and the registration are checked, so a missing host or an
    // unregistered summary makes the click a no-op.
    if (host && MenuWindows::isRegistered(MenuWindows::StockDetailSummaryId))
        host->showWindow(MenuWindows::StockDetailSummaryId);
}

void TKC_KCDTB::deleteZeroStock()
{
    // Every zero row goes at once: asked first, Enter answers "否".
    if (!Messages::confirmLoss(QStringLiteral("您确信要删除全部零库存记录吗？"), Caption))
        return;
    try {
        // A failed delete only shows its message; the rows stored so far are then read back below.
        StockDetail::deleteZeroStock(m_dm.db());
    } catch (const DbError &e) {
        Messages::error(e.text(), Caption);
    }
    // Runs whether or not the delete succeeded, so the list shows what the database now holds.
    HZ();
}

bool TKC_KCDTB::closeWindow()
{
    // Closes the frame found by ToolButtons::frameOf rather than this widget alone, and returns
    // whether that close went through.
    return ToolButtons::frameOf(this)->close();
}
