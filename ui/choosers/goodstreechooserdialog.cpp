/*
 * Builds the goods chooser with a category tree: the tree's current item picks a category key, and
 * the key reloads the list through the subclass's loadList. Each showing empties the filter,
 * refreshes the price format and columns, rebuilds the tree from the database and lists the root's
 * goods. reloadList and rebuildTree both turn a DbError into a message, so a failed read leaves an
 * empty list or a root-only tree rather than an open exception. The top-bar buttons save and
 * export.
 */
#include "ui/choosers/goodstreechooserdialog.h"

#include "core/chooserlist.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "ui/choosers/chooserworkbook.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>

namespace {
// Item data role that holds a node's category key, kept apart from the caption shown in the
// display role.
constexpr int KeyRole = Qt::UserRole;
}

GoodsTreeChooserDialog::GoodsTreeChooserDialog(TDM_CS &dm, ChooserList *list, QWidget *parent)
    : ChooserDialog(EnterKey::NextControl, parent)
    , m_dm(dm)
    , m_list(list)
    , m_bar(new QHBoxLayout)
    , m_tree(new QTreeWidget)
{
    // The dialog becomes the list's QObject parent, so the list is deleted with the dialog.
    list->setParent(this);
    setWindowTitle(QStringLiteral("商品选择"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    connect(addButton(m_bar, QStringLiteral("保存[&S]")), &QPushButton::clicked, this, &GoodsTreeChooserDialog::save);
    connect(addButton(m_bar, QStringLiteral("导出[&O]")), &QPushButton::clicked, this,
            &GoodsTreeChooserDialog::exportList);
    connect(addButton(m_bar, QStringLiteral("退出[&E]")), &QPushButton::clicked, this, &QDialog::reject);
    m_bar->addStretch(1);
    layout->addLayout(m_bar);
    // The filter text goes straight to the list, so the rows narrow as the user types without a
    // database read.
    m_filter = addFilterBar(layout);
    connect(m_filter, &QLineEdit::textChanged, m_list, &ChooserList::setFilterText);

    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setColumnCount(1);
    // Only a non-null item reloads: clearing the tree can report a null current item, and that
    // must not load anything.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            reloadList(item->data(0, KeyRole).toString());
    });
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_tree);
    split->addWidget(grid());
    // The grid takes the extra width when the dialog grows; 180 and 700 are only the starting
    // widths of the tree and the list.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 700});
    layout->addWidget(split, 1);
    setListModel(m_list, m_list->gridColumns());
}

void GoodsTreeChooserDialog::reloadList(const QString &key)
{
    // The key is stored before loading, so categoryKey() names the chosen category even when the
    // load fails.
    m_key = key;
    try {
        loadList(key);
    } catch (const DbError &e) {
        m_list->clear();
        Messages::error(e.text());
    }
}

void GoodsTreeChooserDialog::rebuildTree()
{
    QVector<GoodsCategoryNode> nodes;
    try {
        nodes = GoodsChooserTree::nodes(m_dm.db());
    } catch (const DbError &e) {
        // On a failed read the tree falls back to a single root node with the root key, so
        // showEvent still finds a top-level item to select.
        nodes = {{GoodsChooserTree::RootKey, QStringLiteral("商品类别")}};
        Messages::error(e.text());
    }
    // The blocker keeps clear() and the refill from sending currentItemChanged, so no load runs
    // for a half-built tree.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    // The first node is the root and every later node becomes its direct child, so the tree is
    // always two levels deep.
    auto *root = new QTreeWidgetItem(m_tree, {nodes.first().caption});
    root->setData(0, KeyRole, nodes.first().key);
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        auto *child = new QTreeWidgetItem(root, {nodes.at(i).caption});
        child->setData(0, KeyRole, nodes.at(i).key);
    }
    root->setExpanded(true);
}

void GoodsTreeChooserDialog::showEvent(QShowEvent *event)
{
    // The filter is emptied before the list is reloaded, so the new rows are not narrowed by the
    // previous showing's text.
    m_filter->clear();
    move(0, 0);
    resize(900, 565);
    m_list->setPriceFormat(m_dm.PriceFormat);
    setListColumns(m_list->gridColumns());
    rebuildTree();
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    m_tree->setCurrentItem(root);
    reloadList(root->data(0, KeyRole).toString());
    ChooserDialog::showEvent(event);
}

void GoodsTreeChooserDialog::save()
{
    try {
        Transaction t(m_dm.db());
        t.commit();
    } catch (const DbError &) {
        Messages::warning(QStringLiteral("编码存在重复无法保存，请删除重复后重试"));
        return;
    }
    Messages::information(QStringLiteral("保存成功！"));
}

void GoodsTreeChooserDialog::exportList()
{
    // Export saves first, so the save message comes before the file dialog.
    save();
    const QString path = FileDialogs::saveFile(this, QString(), QStringLiteral("商品资料.xlsx"),
                                               QStringLiteral("Microsoft Excel 文件 (*.xlsx)"));
    // An empty path means the file dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!ChooserWorkbook::write(*m_list, path, &error)) {
        Messages::warning(QStringLiteral("文件导出失败！") + QLatin1Char('\n') + error);
        return;
    }
    Messages::information(QStringLiteral("导出成功!"));
}
