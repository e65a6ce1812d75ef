/*
 * Goods master editor: a MasterEditor over a GoodsTable with the goods columns, a category tree as
 * side panel and extra buttons on the tool and filter bars. The tree's current node decides which
 * goods are listed; before the list changes the row being worked on is posted, and a refusal puts
 * the tree back on the previous node. Copy keeps the code of the current row and paste hands that
 * code to GoodsTable::pasteRow for the current row, so paste is enabled only after a copy. A
 * double-click opens the shared picture window, and when it reports a picture stored for caller
 * "SP" only that row's TP field is read again.
 */
#include "backoffice/masterdata/tformsp.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/launcher.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/product.h"
#include "core/rights.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "core/ui/menuwindows.h"
#include "rules/masterdata/goodstable.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/report/reportprinting.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Item data role holding the category key of a tree node; the root holds GoodsTable::RootKey.
constexpr int KeyRole = Qt::UserRole;

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.filter = true;
    o.exportButton = true;
    // Nothing is loaded on open: buildTree makes the root current, and categoryChosen lists its
    // goods.
    o.loadOnOpen = false;
    // Fields the filter box works on: code, name, barcode, other attributes and short pinyin.
    o.filterFields = {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("TXM"), QStringLiteral("SCCJ"),
                      QStringLiteral("JP")};
    return o;
}

QVector<GridColumn> columns()
{
    // Field names are Latin-1 while the Chinese captions are UTF-8 literals, hence the two
    // conversions.
    auto t = [](const char *field, const char *caption, int width) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf8(caption), width);
    };
    // The discount and points columns are check boxes with the values 1 and 0.
    return {t("BM", "商品编码", 90),
            t("MC", "商品名称", 160),
            t("TXM", "条形码", 110),
            t("XH", "型号", 70),
            t("DW", "单位", 45),
            t("SCCJ", "其他属性", 110),
            t("BZ", "备注", 90),
            t("TDZ", "打折", 40).checkBox(1, 0),
            t("TJF", "积分", 40).checkBox(1, 0),
            t("KCXX", "库存下限", 60),
            t("JJ", "进价", 65),
            t("LSJ", "零售价", 65),
            t("SJ1", "售价一", 65),
            t("SJ2", "售价二", 65),
            t("SJ3", "售价三", 65),
            t("SJ4", "售价四", 65),
            t("SJ5", "售价五", 65),
            t("TSL", "销售提成|按数量", 60),
            t("TJE", "销售提成|按金额%", 65),
            t("JP", "简拼", 70),
            t("JFGZ", "积分规则", 60),
            t("LB", "类别", 50)};
}

} // namespace

TFormSP::TFormSP(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, new GoodsTable(dm), QStringLiteral("商品资料"), columns(), options(), parent)
    , m_tree(new QTreeWidget(this))
    , m_count(new QLineEdit(this))
    , m_copy(new QPushButton(QStringLiteral("整行复制"), this))
    , m_paste(new QPushButton(QStringLiteral("整行粘贴"), this))
    , m_clear(new QPushButton(QStringLiteral("清空商品资料（注：操作前请先备份！）"), this))
{
    setObjectName(QStringLiteral("FormSP"));
    addToolButton(QStringLiteral("简拼[&J]"), [this] { rebuildPinyin(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printList(); });
    toolBar()->addWidget(new QLabel(QStringLiteral("直接在\"条形码\"处扫描即可自动识别对应名称等等"), this));
    addToolButton(QStringLiteral("根据条形码识别商品"), [this] { recogniseBarcodes(); });

    // 过滤：[box] 共有 [n] 行商品 整行复制 整行粘贴 navigator 清空商品资料
    m_count->setObjectName(QStringLiteral("countBox"));
    // Display only; categoryChosen fills it with the number of listed goods.
    m_count->setEnabled(false);
    // Narrow, so the bar fits the work area of a 1024×768 screen.
    m_count->setFixedWidth(50);
    // Stays disabled until copyRow has kept a code to paste.
    m_paste->setEnabled(false);
    filterBar()->removeWidget(navigator());
    // Taken after the navigator was removed, so the new widgets go in before the trailing stretch;
    // each insert moves `at` on, keeping the order shown.
    int at = filterBar()->count() - 1; // before the stretch
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("共有"), this), m_count,
                                                       new QLabel(QStringLiteral("行商品"), this), m_copy, m_paste,
                                                       navigator(), m_clear})
        filterBar()->insertWidget(at++, w);
    connect(m_copy, &QPushButton::clicked, this, &TFormSP::copyRow);
    connect(m_paste, &QPushButton::clicked, this, &TFormSP::pasteRow);
    connect(m_clear, &QPushButton::clicked, this, &TFormSP::clearGoods);

    // Purchase, retail and the five sale prices are all shown in the data module's price format.
    for (const char *price : {"JJ", "LSJ", "SJ1", "SJ2", "SJ3", "SJ4", "SJ5"})
        grid()->setDisplayFormat(QString::fromLatin1(price), dm.PriceFormat);
    connect(grid(), &DataGrid::rowDoubleClicked, this, &TFormSP::showPicture);

    m_tree->setObjectName(QStringLiteral("categoryTree"));
    m_tree->setAccessibleName(QStringLiteral("商品类别"));
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(180);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSidePanel(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TFormSP::categoryChosen);
    // Runs after the tree's signal is connected, so making the root current fires categoryChosen
    // and fills the list.
    buildTree();
}

GoodsTable &TFormSP::goods() const
{
    return static_cast<GoodsTable &>(table());
}

void TFormSP::buildTree()
{
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("商品类别")});
    root->setData(0, KeyRole, GoodsTable::RootKey);
    // If the categories cannot be read only the root remains, still expanded and current.
    try {
        for (const GoodsCategory &c : GoodsTable::categories(dataModule().db())) {
            auto *item = new QTreeWidgetItem(root, {c.code + QLatin1Char('.') + c.name});
            item->setData(0, KeyRole, c.code);
        }
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
}

bool TFormSP::selectCategory(const QString &key)
{
    // Only the root and its direct children are searched, the two levels buildTree makes.
    QList<QTreeWidgetItem *> items{m_tree->topLevelItem(0)};
    for (int i = 0; i < items.first()->childCount(); ++i)
        items.append(items.first()->child(i));
    for (QTreeWidgetItem *item : std::as_const(items)) {
        if (item->data(0, KeyRole).toString() == key) {
            m_tree->setCurrentItem(item);
            // True only when the node stayed current (categoryChosen may put the previous one
            // back) and the table now has that category (its selection may have failed).
            return m_tree->currentItem() == item && goods().categoryKey() == key;
        }
    }
    return false;
}

void TFormSP::categoryChosen(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    // A null current item gives nothing to list.
    if (!item)
        return;
    // The row being worked on is written before the list changes; a refusal keeps the category.
    if (!postCurrentRow()) {
        // Blocks the tree's signals so going back to `previous` does not run categoryChosen again.
        const QSignalBlocker quiet(m_tree);
        m_tree->setCurrentItem(previous);
        return;
    }
    try {
        goods().selectCategory(item->data(0, KeyRole).toString());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    // Runs even after a failed selection: the first row becomes current and the count is read from
    // the table.
    setCurrentSourceRow(0);
    m_count->setText(QString::number(goods().listedCount()));
}

void TFormSP::startNewRow(int sourceRow, const QString &lastCode, bool wasChanged)
{
    // When the table refuses the new row, its changed flag is set back to what it was before and
    // the user is asked to choose a category.
    if (goods().startNewRow(sourceRow, lastCode))
        return;
    goods().setChanged(wasChanged);
    Messages::plain(QStringLiteral("请选择类别！"));
}

void TFormSP::copyRow()
{
    // The edit is committed first so the code kept is the one typed, not the one before it; with
    // no current row nothing is kept and the paste button stays as it was.
    commitEdit();
    const int row = grid()->currentSourceRow();
    if (row < 0)
        return;
    m_copiedCode = goods().value(row, QStringLiteral("BM")).toString();
    m_paste->setEnabled(true);
}

void TFormSP::pasteRow()
{
    commitEdit();
    const int row = grid()->currentSourceRow();
    if (row < 0)
        return;
    try {
        // The code pasted is the one from the last copy, which may belong to a row changed since.
        goods().pasteRow(row, m_copiedCode);
    } catch (const DbError &e) {
        showWriteFailure(e);
    }
}

void TFormSP::clearGoods()
{
    if (!Rights::granted(dataModule(), Rights::ClearGoods, Rights::Copy::Now)) {
        Messages::plain(QStringLiteral("您没有权操作，请联系管理员！"));
        return;
    }
    // One key must not empty the goods table: Enter answers "否".
    if (!Messages::confirmLoss(QStringLiteral("您确信要清空全部商品资料吗？"), QStringLiteral("提示")))
        return;
    try {
        // On failure the message is shown and there is neither a success message nor a reload.
        GoodsTable::clearAll(dataModule().db());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    Messages::plain(QStringLiteral("清空成功！"));
    try {
        // Reloads so the grid stops showing the goods just cleared.
        goods().reload();
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}

void TFormSP::recogniseBarcodes()
{
    // With the barcode library present the barcode column turns red and a hint is shown; otherwise
    // the update program in the program folder is started.
    if (QFileInfo::exists(Paths::goodsLibrary())) {
        grid()->setTextColor(QStringLiteral("TXM"), Qt::red);
        Messages::plain(QStringLiteral("添加商品后输入商品编码，然后直接在条形码处直接扫描条码即可！"));
        return;
    }
    Messages::plain(QStringLiteral("请在自动打开的“软件升级”界面中点击“下载条码库”,下载成功后重启软件，如果没有此按钮请联系QQ客服：")
                    + Product::SupportContact);
    Launcher::startFolderProgram(QStringLiteral("\\UPDate.exe"));
}

void TFormSP::printList()
{
    commitEdit();
    // If the whole list cannot be read, nothing is printed.
    if (!readWholeList())
        return;
    PrintDataSetAsTable(windowTitle(), QString(), QString(), grid()->tableSnapshot(), 9, false, 0, this);
}

void TFormSP::showPicture(int sourceRow)
{
    if (sourceRow < 0)
        return;
    // Both run values are set before the picture window is shown; pictureStored later checks the
    // same caller "SP".
    PreviewGoodsCode = goods().value(sourceRow, QStringLiteral("BM")).toString();
    PictureCaller = QStringLiteral("SP");
    // The picture window belongs to the main window when there is a menu host, otherwise to this
    // window's top level.
    QWidget *owner = MainMenuHost::instance() ? MainMenuHost::instance()->mainWindow() : window();
    TBM_TP *pictures = TBM_TP::instance(dataModule(), owner);
    // UniqueConnection keeps repeated double-clicks from connecting again, so a stored picture is
    // handled once.
    connect(pictures, &TBM_TP::pictureStored, this, &TFormSP::pictureStored, Qt::UniqueConnection);
    pictures->showPreview();
}

void TFormSP::pictureStored(const QString &goodsCode, const QString &caller)
{
    // The picture window is shared, so pictures stored for another caller are ignored.
    if (caller != QLatin1String("SP"))
        return;
    // Only that row is read again: a requery would drop what is being typed in another row.
    try {
        goods().refreshFields(goods().rowOfKey(goodsCode), {QStringLiteral("TP")});
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}
