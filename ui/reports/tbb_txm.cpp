/*
 * The barcode label window: a user's list of label lines, edited in a grid over LabelModel, saved
 * per user and printed with the "TXM" print format. Lines come from the saved list on opening,
 * from a typed or chosen goods code, or from the stock of a category appended by "提取库存". Typed
 * codes and barcodes pass from the model's setData to the window through two callbacks; the window
 * looks the goods up, picks among several matches and writes barcodes straight to the goods.
 * Printing saves first, silently, then previews; "设计" opens the editor for the same format.
 */
#include "ui/reports/tbb_txm.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/report/reportdata.h"
#include "core/textutil.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txzsp.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportprinting.h"
#include "core/ui/toolbuttons.h"
#include "ui/reports/reportwindow.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The title of every message box in this window.
const QString Caption = QStringLiteral("提示：");
// The key under which this window registers for goods codes and names itself as the quick
// chooser's caller.
const QString Tag = QStringLiteral("tTXM");
// The print format code that printing and design both use.
const QString PrintCode = QStringLiteral("TXM");

} // namespace

// The label lines as the grid edits them. A typed goods code and a typed barcode are handed to
// the window, which decides what becomes of the line.
class LabelModel : public QAbstractTableModel
{
public:
    // The column order matches headerData's field names and the grid's columns; Count is the
    // number of columns, not a column.
    enum Column { Code, Name, Model, Copies, Retail, Price1, Barcode, Count };

    // The callbacks may be left empty, and setData then drops typed codes and barcodes.
    std::function<void(int row, const QString &code)> codeTyped;
    std::function<void(int row, const QString &barcode)> barcodeTyped;
    QVector<LabelLine> lines;

    using QAbstractTableModel::QAbstractTableModel;

    void resetLines(QVector<LabelLine> l)
    {
        beginResetModel();
        lines = std::move(l);
        endResetModel();
    }
    // Announces every column of one row, for when the window replaces a whole line directly.
    void changed(int row) { emit dataChanged(index(row, 0), index(row, Count - 1)); }
    void insertLine(int row)
    {
        beginInsertRows({}, row, row);
        lines.insert(row, LabelLine());
        endInsertRows();
    }
    // Nothing is announced for an empty list, since beginInsertRows needs a last row not below the
    // first. For example, 3 lines plus 2 more inserts rows 3 to 4.
    void appendLines(const QVector<LabelLine> &more)
    {
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(lines.size()), int(lines.size() + more.size()) - 1);
        lines += more;
        endInsertRows();
    }
    void removeLine(int row)
    {
        beginRemoveRows({}, row, row);
        lines.removeAt(row);
        endRemoveRows();
    }

    // A flat table: any valid parent has no rows and no columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lines.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : Count; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The header labels are the field names, in the order of Column.
        static const char *const fields[] = {"SPBM", "SPMC", "TXH", "SL", "LSJ", "SJ1", "TXM"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Count)
            return QString::fromLatin1(fields[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Every cell is marked editable; setData decides what an edit does.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const LabelLine &l = lines.at(index.row());
        switch (index.column()) {
        case Code: return l.code;
        case Name: return l.name;
        case Model: return l.model;
        case Copies: return l.copies;
        case Retail: return l.retail;
        case Price1: return l.price1;
        case Barcode: return l.barcode;
        }
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        const int row = index.row();
        LabelLine &l = lines[row];
        const QString text = value.toString();
        switch (index.column()) {
        // Code and barcode edits store nothing here and return false. The code goes trimmed and
        // the barcode as typed to the window, which fills the line or writes the barcode itself
        // and announces the change.
        case Code:
            if (codeTyped)
                codeTyped(row, text.trimmed());
            return false;
        case Barcode:
            if (barcodeTyped)
                barcodeTyped(row, text);
            return false;
        case Name: l.name = text; break;
        case Model: l.model = text; break;
        case Copies: {
            bool ok = false;
            // Full-width digits are turned half-width before parsing, so "１２" is taken as 12; a
            // failed parse warns and keeps the old count.
            const int n = TextUtil::HalfWidthNumberText(text).trimmed().toInt(&ok);
            if (!ok) {
                Messages::warning(QStringLiteral("“%1”不是有效的整数！").arg(text), Caption);
                return false;
            }
            l.copies = n;
            break;
        }
        case Retail:
        case Price1: {
            QVariant stored;
            // A blank price stores an invalid QVariant, clearing the price. Any other text must
            // pass ParseTypedNumber as an amount, whose message is shown on failure.
            if (!text.trimmed().isEmpty()) {
                double v = 0;
                QString error;
                if (!TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Amount, &v, &error)) {
                    Messages::warning(error, Caption);
                    return false;
                }
                stored = v;
            }
            (index.column() == Retail ? l.retail : l.price1) = stored;
            break;
        }
        default: return false;
        }
        // Only the edited cell is announced.
        emit dataChanged(index, index);
        return true;
    }
};

TBB_TXM::TBB_TXM(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_toolBar(new QToolBar(this))
    , m_category(new QComboBox(this))
    , m_takeStock(new QPushButton(QStringLiteral("提取库存"), this))
    , m_grid(new DataGrid(this))
    , m_model(new LabelModel(this))
{
    setObjectName(QStringLiteral("BB_TXM"));
    setWindowTitle(QStringLiteral("条型码打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Save(false) confirms with a message; printing calls Save(true) instead.
    addToolButton(QStringLiteral("保存[&S]"), [this] { Save(false); });
    addToolButton(QStringLiteral("删除[&D]"), [this] { clearList(); });
    addToolButton(QStringLiteral("设计[&J]"), [this] { designLabels(); });
    addToolButton(QStringLiteral("打印[&P]"), [this] { printLabels(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });

    auto *panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    m_category->setMaxVisibleItems(20);
    m_category->setMinimumWidth(160);
    panel->addWidget(m_category);
    panel->addWidget(m_takeStock);
    panel->addSpacing(12);
    struct Nav
    {
        const char *hint;
        const char *glyph;
    };
    // Six navigator buttons, kept under their hint text so the handlers below and navigatorButton
    // find them.
    for (const Nav &n : {Nav{"首行", "|<"}, Nav{"上行", "<"}, Nav{"下行", ">"}, Nav{"尾行", ">|"}, Nav{"增加", "+"},
                         Nav{"删除", "-"}}) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromLatin1(n.glyph));
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setAutoRaise(true);
        panel->addWidget(b);
        m_navigator.insert(QString::fromUtf8(n.hint), b);
    }
    panel->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_toolBar);
    layout->addLayout(panel);
    layout->addWidget(m_grid, 1);

    auto price = [](const char *field, const QString &caption) {
        return GridColumn::text(QString::fromLatin1(field), caption, 70).kindIs(ColumnKind::Number).format(
            QStringLiteral("#0.00"));
    };
    GridColumn code = GridColumn::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 110);
    // The ellipsis on the code column opens the goods chooser through ellipsisClicked below.
    code.editor = ColumnEditor::Ellipsis;
    m_grid->setModel(m_model, {code, GridColumn::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 200),
                               GridColumn::text(QStringLiteral("TXH"), QStringLiteral("型号"), 100),
                               GridColumn::text(QStringLiteral("SL"), QStringLiteral("数量"), 60).kindIs(
                                   ColumnKind::Integer),
                               price("LSJ", QStringLiteral("零售价")), price("SJ1", QStringLiteral("售价一")),
                               GridColumn::text(QStringLiteral("TXM"), QStringLiteral("条型码"), 130)});
    m_grid->setReadOnly(false);
    m_grid->setFooterVisible(false);

    // The edited row is made current first because enterGoodsCode writes into the grid's current
    // source row.
    m_model->codeTyped = [this](int row, const QString &code) {
        m_grid->setCurrentRow(row);
        enterGoodsCode(code);
    };
    m_model->barcodeTyped = [this](int row, const QString &barcode) { setBarcode(row, barcode); };
    connect(m_grid, &DataGrid::ellipsisClicked, this, [this](int row, const QString &field) {
        // The field is compared without case; only the code column opens the chooser.
        if (field.compare(QLatin1String("SPBM"), Qt::CaseInsensitive) == 0) {
            m_grid->setCurrentRow(row);
            chooseGoods();
        }
    });
    connect(m_takeStock, &QPushButton::clicked, this, &TBB_TXM::takeStock);
    connect(m_navigator.value(QStringLiteral("首行")), &QToolButton::clicked, this,
            [this] { m_grid->setCurrentRow(0); });
    connect(m_navigator.value(QStringLiteral("上行")), &QToolButton::clicked, this,
            [this] { m_grid->setCurrentRow(qMax(0, m_grid->currentRow() - 1)); });
    connect(m_navigator.value(QStringLiteral("下行")), &QToolButton::clicked, this, [this] {
        // Clamped at the last row; on an empty list the bound is -1.
        m_grid->setCurrentRow(qMin(m_model->rowCount() - 1, m_grid->currentRow() + 1));
    });
    connect(m_navigator.value(QStringLiteral("尾行")), &QToolButton::clicked, this,
            [this] { m_grid->setCurrentRow(m_model->rowCount() - 1); });
    connect(m_navigator.value(QStringLiteral("增加")), &QToolButton::clicked, this, [this] {
        // With no current row the blank line goes in at the top; otherwise it goes before the
        // current row and becomes current. For example, with row 2 current in 5 lines, the blank
        // line becomes row 2 of 6.
        const int row = qMax(0, m_grid->currentSourceRow());
        m_model->insertLine(qMin(row, m_model->rowCount()));
        m_grid->setCurrentRow(qMin(row, m_model->rowCount() - 1));
    });
    connect(m_navigator.value(QStringLiteral("删除")), &QToolButton::clicked, this, [this] {
        // Removes the line only from the list; the stored list changes at the next save.
        const int row = m_grid->currentSourceRow();
        if (row >= 0 && row < m_model->rowCount())
            m_model->removeLine(row);
    });

    // Registers this window under Tag as a target for goods codes, keeping what add returns in
    // m_entry.
    m_entry = ChooserTargets::goodsCodeEntries().add(Tag, this);
    loadCategories();
    try {
        // Loads the current user's saved lines; after a database error the list stays empty.
        m_model->resetLines(LabelList::load(m_dm.db(), m_dm.CurrentUserCode));
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    resize(900, 520);
}

TBB_TXM::~TBB_TXM() = default;

QAction *TBB_TXM::addToolButton(const QString &text, const std::function<void()> &run)
{
    QAction *a = ToolButtons::add(m_toolBar, this, text, run);
    m_actions.insert(text, a);
    return a;
}

QToolButton *TBB_TXM::navigatorButton(const QString &hint) const
{
    return m_navigator.value(hint);
}

const QVector<LabelLine> &TBB_TXM::lines() const
{
    return m_model->lines;
}

void TBB_TXM::loadCategories()
{
    // "全部" (key "%") first, then the categories by code.
    m_category->addItem(QStringLiteral("全部"), QStringLiteral("%"));
    try {
        // Each item shows the category name and keeps its code as data, which takeStock passes on.
        for (const QSqlRecord &r : m_dm.db().rows(QStringLiteral("select BM, MC from BM_SPLB order by BM")))
            m_category->addItem(r.value(1).toString(), r.value(0).toString());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    m_category->setCurrentIndex(0);
}

void TBB_TXM::enterGoodsCode(const QString &code)
{
    // An empty code is ignored, leaving the line as it was.
    if (code.isEmpty())
        return;
    QVector<LabelList::Goods> found;
    try {
        // One code may match several goods. On a database error or no match, the line is left as
        // it was.
        found = LabelList::findGoods(m_dm.db(), code);
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    if (found.isEmpty()) {
        Messages::warning(QStringLiteral("编码不存在！"), Caption);
        return;
    }
    int pick = 0;
    if (found.size() > 1) {
        // The matches in a chooser of their own; anything but OK leaves the line as it was.
        QStandardItemModel matches(int(found.size()), 6);
        matches.setHorizontalHeaderLabels({QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("型号"),
                                           QStringLiteral("零售价"), QStringLiteral("售价一"), QStringLiteral("条形码")});
        for (int i = 0; i < found.size(); ++i) {
            const LabelList::Goods &g = found.at(i);
            const QVariantList cells{g.code, g.name, g.model, g.retail, g.price1, g.barcode};
            for (int c = 0; c < cells.size(); ++c)
                matches.setData(matches.index(i, c), cells.at(c));
        }
        std::unique_ptr<Txspx> chooser(Txspx::CreateChooser(m_dm, this));
        chooser->setWindowTitle(QStringLiteral("商品选择"));
        chooser->useList(&matches);
        // Set before exec so the chooser knows which window called it.
        QuickGoodsChooserCaller = Tag;
        if (chooser->exec() != QDialog::Accepted)
            return;
        pick = chooser->currentRow();
        // A current row out of range leaves the line as it was.
        if (pick < 0 || pick >= found.size())
            return;
    }
    LabelLine line;
    try {
        // lineFor builds the whole line from the chosen goods, replacing whatever the row held.
        line = LabelList::lineFor(m_dm.db(), found.at(pick));
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    int row = m_grid->currentSourceRow();
    // With no rows or no current row the line is appended as a new row; otherwise it overwrites
    // the current row. For example, an empty list gets the line as row 0.
    if (m_model->rowCount() == 0 || row < 0) {
        row = m_model->rowCount();
        m_model->insertLine(row);
    }
    // The copied barcode is the goods' own, so writing it back would change nothing.
    m_model->lines[row] = line;
    // The line was written directly rather than through setData, so the row is announced here.
    m_model->changed(row);
    m_grid->setCurrentRow(row);
}

void TBB_TXM::setBarcode(int row, const QString &barcode)
{
    LabelLine &line = m_model->lines[row];
    // The same barcode again writes nothing.
    if (line.barcode == barcode)
        return;
    // The grid shows the new barcode before the database write; if the write fails, the error is
    // shown and the grid keeps the typed value.
    line.barcode = barcode;
    m_model->changed(row);
    // At once and outside any transaction: closing without saving keeps it in the goods.
    try {
        LabelList::writeBarcode(m_dm.db(), line.code, barcode);
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}

void TBB_TXM::chooseGoods()
{
    // With no chooser object, nothing happens.
    if (XZSP)
        XZSP->choose(Tag);
}

void TBB_TXM::takeStock()
{
    QVector<LabelLine> more;
    try {
        // The category's data ("%" for "全部") selects the goods. On a database error nothing is
        // appended.
        more = LabelList::stockLines(m_dm.db(), m_category->currentData().toString());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    // Appended after the lines already there; the barcodes are the goods' own.
    m_model->appendLines(more);
    // Selects the first row of the list, not the first appended one.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

bool TBB_TXM::Save(bool silent)
{
    // Commits the open editor first, so a cell still being typed is part of the lines saved.
    m_grid->commitEdit();
    try {
        // Replaces the current user's stored list with the lines shown; clearList saves an empty
        // list the same way. A failure warns and returns false whether silent or not.
        LabelList::save(m_dm.db(), m_dm.CurrentUserCode, m_model->lines);
    } catch (const DbError &e) {
        Messages::warning(QStringLiteral("保存失败！") + e.text(), Caption);
        return false;
    }
    if (!silent)
        Messages::information(QStringLiteral("保存成功！"), Caption);
    return true;
}

void TBB_TXM::clearList()
{
    // The stored list is emptied first, and the grid only after that save succeeds, so a failed
    // delete leaves both as they were.
    if (!Messages::confirmLoss(QStringLiteral("您确信要删除全部商品吗?"), Caption))
        return;
    try {
        LabelList::save(m_dm.db(), m_dm.CurrentUserCode, {});
    } catch (const DbError &e) {
        Messages::warning(QStringLiteral("删除失败！") + e.text(), Caption);
        return;
    }
    m_model->resetLines({});
    Messages::information(QStringLiteral("删除成功！"), Caption);
}

void TBB_TXM::printLabels()
{
    // A failed save stops printing after its warning; a successful one shows no message.
    if (!Save(true))
        return;
    ReportData data;
    // The labels are made from the current user's lines, with the company record for the template.
    data.lines = LabelList::labels(m_dm.CurrentUserCode, m_model->lines);
    data.company = ReportData::companyRecord(m_dm.db());
    QString error;
    // The template row is read at each print, so a design chosen meanwhile is used.
    bool printed = false;
    // A false return shows the error from printWithCode and ends there.
    if (!PrintFormats::printWithCode(m_dm.db(), PrintCode, data, PrintFormats::Output::Preview, this, &error, &printed)) {
        Messages::error(error);
        return;
    }
    // A preview closed without printing sent nothing.
    if (printed)
        Messages::information(QStringLiteral("打印完成！"), Caption);
}

void TBB_TXM::designLabels()
{
    TGG_DJ::showForCode(m_dm.db(), PrintCode, this);
}

void TBB_TXM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show places the window.
    if (m_placed)
        return;
    m_placed = true;
    // Top left of the client area, the background picture's size less 6 and 4; close box only.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // Both the maximise and minimise boxes go, unlike in SummaryWindow, where the minimise box
        // can stay.
        sub->setWindowFlags(sub->windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        ReportWindow::fillArea(sub);
    }
}

bool TBB_TXM::closeWindow()
{
    // Closes the frame, which is the MDI subwindow or, outside an MDI area, the window itself;
    // nothing is saved on the way.
    return ToolButtons::frameOf(this)->close();
}
