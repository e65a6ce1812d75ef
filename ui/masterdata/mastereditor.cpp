#include "ui/masterdata/mastereditor.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/gridservices.h"
#include "core/ui/toolbuttons.h"
#include "rules/masterdata/mastertable.h"
#include "ui/masterdata/tformspzx.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {
const QString DuplicateCodeText = QStringLiteral("编码存在重复无法保存，请删除重复后重试");
const QString DiscardRowQuestion = QStringLiteral("当前行没有保存，是否放弃当前行的修改并关闭窗口？");
}

void MasterEditor::showWriteFailure(const DbError &e)
{
    if (e.duplicateKey())
        Messages::warning(DuplicateCodeText, QStringLiteral("提示"));
    else
        Messages::error(e.text(), QStringLiteral("提示"));
}

MasterEditor::MasterEditor(TDM_CS &dm, MasterTable *table, const QString &caption,
                           const QVector<GridColumn> &columns, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_table(table)
    , m_options(options)
    , m_toolBar(new QToolBar(this))
    , m_filterBar(new QHBoxLayout)
    , m_body(new QHBoxLayout)
    , m_grid(new DataGrid(this))
{
    m_table->setParent(this);
    setWindowTitle(caption);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolButton(QStringLiteral("保存[&S]"), [this] { save(); });
    if (options.exportButton)
        addToolButton(QStringLiteral("导出[&O]"), [this] { exportList(); });
    addToolButton(QStringLiteral("退出[&E]"), [this] { closeWindow(); });

    m_navigator = new GridNavigator(m_grid, this);
    if (!options.moveButtons) {
        for (auto b : {GridNavigator::First, GridNavigator::Prior, GridNavigator::Next, GridNavigator::Last})
            m_navigator->button(b)->hide();
    }
    connect(m_navigator, &GridNavigator::insertClicked, this, &MasterEditor::insertRow);
    // The last record is the list's last, read or not: pressed comes before the click moves.
    connect(m_navigator->button(GridNavigator::Last), &QToolButton::pressed, this, [this] { readWholeList(); });
    connect(m_navigator, &GridNavigator::deleteClicked, this, &MasterEditor::deleteRow);
    m_filterBar->addWidget(m_navigator);
    if (options.filter) {
        m_table->setSearchFields(options.filterFields);
        m_filter = new QLineEdit(this);
        m_filter->setObjectName(QStringLiteral("filterBox"));
        m_filter->setFixedWidth(160);
        m_filterBar->addSpacing(12);
        m_filterBar->addWidget(new QLabel(QStringLiteral("过滤："), this));
        m_filterBar->addWidget(m_filter);
        connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
            // The filter looks through every row; after a failed read, through those read.
            if (!text.isEmpty())
                readWholeList();
            m_grid->setQuickFilter(text, m_options.filterFields);
        });
    }
    m_filterBar->addStretch();

    // Each column shows and edits its field as the table declares it.
    QVector<GridColumn> typed = columns;
    for (GridColumn &c : typed)
        if (c.kind == ColumnKind::Auto && c.editor != ColumnEditor::CheckBox)
            c.kind = DataGridModel::fieldKind(m_table->definition().table, c.field);
    m_grid->setFooterVisible(false);
    // A removal moves the cursor off the rows while they are still there. Posting the row left
    // then would remove a row inside the table's own removal (an empty new row is dropped), and
    // the table would go on removing at a place that no longer holds the row. These come
    // before the grid's own connections, so they see the removal first.
    connect(m_table, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_removals; });
    connect(m_table, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (--m_removals == 0 && !m_moving)
            m_editing = m_table->index(m_grid->currentSourceRow(), 0);
    });
    m_grid->setModel(m_table, typed);
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { currentRowMoved(); });
    for (QWidget *pane : {static_cast<QWidget *>(m_grid->view()), static_cast<QWidget *>(m_grid->frozenView())})
        pane->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addLayout(m_filterBar);
    m_body->setSpacing(2);
    m_body->addWidget(m_grid, 1);
    layout->addLayout(m_body, 1);
    if (options.size.isValid())
        resize(options.size);

    if (options.loadOnOpen) {
        try {
            m_table->reload();
        } catch (const DbError &e) {
            Messages::error(e.text());
        }
        setCurrentSourceRow(0);
    }
}

void MasterEditor::setSidePanel(QWidget *panel)
{
    m_body->insertWidget(0, panel);
}

void MasterEditor::commitEdit()
{
    m_grid->commitEdit();
}

bool MasterEditor::postCurrentRow()
{
    m_grid->commitEdit();
    if (!m_editing.isValid())
        return true;
    try {
        m_table->postRow(m_editing.row());
    } catch (const DbError &e) {
        showWriteFailure(e);
        return false;
    }
    return true;
}

void MasterEditor::startNewRow(int, const QString &, bool)
{
}

bool MasterEditor::readWholeList()
{
    if (m_table->isComplete())
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_table->readRest();
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        Messages::error(e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

QAction *MasterEditor::addToolButton(const QString &text, std::function<void()> run)
{
    QAction *a = ToolButtons::add(m_toolBar, this, text, run);
    m_actions.insert(text, a);
    return a;
}

QSize MasterEditor::mainPictureSize(QWidget *mdiChild)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(mdiChild->parentWidget());
    if (!sub || !sub->mdiArea())
        return mdiChild->size();
    return sub->mdiArea()->viewport()->size() - QSize(6, 4);
}

void MasterEditor::setCurrentSourceRow(int sourceRow)
{
    const bool moving = std::exchange(m_moving, true);
    const QModelIndex shown = m_grid->gridModel()->mapFromSource(m_table->index(sourceRow, 0));
    if (shown.isValid())
        m_grid->setCurrentRow(shown.row());
    m_editing = m_table->index(m_grid->currentSourceRow(), 0);
    m_moving = moving;
}

void MasterEditor::currentRowMoved()
{
    if (m_moving || m_removals > 0)
        return;
    const QPersistentModelIndex left = m_editing;
    if (left.isValid() && left.row() != m_grid->currentSourceRow()) {
        const int row = left.row();
        try {
            m_table->postRow(row);
        } catch (const DbError &e) {
            // The row stays in editing until the database takes it, or Esc drops it.
            showWriteFailure(e);
            setCurrentSourceRow(row);
            return;
        }
    }
    m_editing = m_table->index(m_grid->currentSourceRow(), 0);
}

bool MasterEditor::saveQuietly()
{
    m_grid->commitEdit();
    try {
        m_table->save(m_editing.isValid() ? m_editing.row() : -1);
    } catch (const MasterTable::RowGone &e) {
        Messages::warning(e.text(), QStringLiteral("提示"));
        return false;
    } catch (const DbError &e) {
        showWriteFailure(e);
        return false;
    }
    afterSave();
    return true;
}

bool MasterEditor::save()
{
    if (!saveQuietly())
        return false;
    Messages::plain(QStringLiteral("保存成功！"), QStringLiteral("提示"));
    return true;
}

void MasterEditor::exportList()
{
    m_grid->commitEdit();
    if (!readWholeList())
        return;
    ExportDataSetToExcel(m_grid, windowTitle(), QStringLiteral("黑体"), 18);
}

void MasterEditor::insertRow()
{
    m_grid->commitEdit();
    // The new code follows the list's last row.
    if (!readWholeList())
        return;
    // An untouched new row goes when the cursor leaves it, so the last row is the one before.
    QString lastCode;
    for (int r = m_grid->gridModel()->rowCount() - 1; r >= 0; --r) {
        const int source = m_grid->gridModel()->mapToSource(m_grid->gridModel()->index(r, 0)).row();
        if (!m_table->isUntouched(source)) {
            lastCode = m_table->value(source, m_table->definition().keyField).toString();
            break;
        }
    }
    const bool wasChanged = m_table->isChanged();
    const int src = m_table->appendRow();
    // Leaving an untouched new row drops it, which moves the rows after it.
    const QPersistentModelIndex added = m_table->index(src, 0);
    const QModelIndex shown = m_grid->gridModel()->mapFromSource(m_table->index(src, 0));
    int first = -1;
    for (int i = 0; i < m_grid->columnCount() && first < 0; ++i)
        if (m_grid->column(i).visible && m_grid->column(i).sourceColumn >= 0)
            first = i;
    // Leaving the row the cursor was on posts it (direct mode); a refusal keeps the cursor there.
    m_grid->setCurrentCell(shown.row(), first);
    m_grid->view()->setFocus();
    if (added.isValid())
        startNewRow(added.row(), lastCode, wasChanged);
}

void MasterEditor::deleteRow()
{
    m_grid->commitEdit();
    const int src = m_grid->currentSourceRow();
    if (src < 0)
        return;
    // Direct mode deletes the stored row at once: asked first, Enter answers "否". A cached
    // delete waits for "保存" and the closing question.
    if (m_table->mode() == MasterTable::Mode::Direct && !m_table->isNew(src)) {
        // A delete the table refuses is told without asking.
        try {
            if (const QString refusal = m_table->removalRefusal(src); !refusal.isEmpty()) {
                Messages::warning(refusal, QStringLiteral("提示："));
                return;
            }
        } catch (const DbError &e) {
            Messages::error(e.text());
            return;
        }
        const QString code = m_table->value(src, m_table->definition().keyField).toString();
        if (!Messages::confirmLoss(QStringLiteral("您确信要删除编码为“%1”的记录吗？").arg(code), QStringLiteral("提示")))
            return;
    }
    try {
        const QString refusal = m_table->removeRow(src);
        if (!refusal.isEmpty())
            Messages::warning(refusal, QStringLiteral("提示："));
    } catch (const DbError &e) {
        showWriteFailure(e);
    }
    m_editing = m_table->index(m_grid->currentSourceRow(), 0);
}

void MasterEditor::rebuildPinyin()
{
    m_grid->commitEdit();
    if (!readWholeList())
        return;
    QAbstractItemModel *shown = m_grid->gridModel();
    const int rows = shown->rowCount();
    if (rows == 0)
        return;
    if (!Messages::confirmLoss(QStringLiteral("您确定要重新生成简拼吗？"), QStringLiteral("提示")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<Tformspzx> progress = new Tformspzx(window());
    progress->show();
    progress->SetProgressMin(1);
    progress->SetProgressMax(rows);
    m_grid->setUpdatesEnabled(false);
    // The rows the filter lets through, taken before the walk changes any of them. The walk
    // adds and removes no row, so their numbers hold.
    QVector<int> walk;
    walk.reserve(rows);
    for (int r = 0; r < rows; ++r)
        walk.append(m_grid->gridModel()->mapToSource(m_grid->gridModel()->index(r, 0)).row());
    const bool moving = std::exchange(m_moving, true);
    const bool direct = m_table->mode() == MasterTable::Mode::Direct;
    std::optional<DbError> failure;
    // Direct mode writes the rows a thousand to a transaction: one commit per row would take a
    // minute over 200,000 goods, one for all would keep the front counter waiting as long.
    QVector<int> batch;
    const auto writeBatch = [&] {
        try {
            m_table->postRows(batch);
        } catch (const DbError &e) {
            failure = e;
        }
        batch.clear();
    };
    for (int n = 0; n < walk.size() && !failure; ++n) {
        const int row = walk.at(n);
        // A new row nothing was typed into is dropped when left, not named.
        if (row >= 0 && !m_table->isUntouched(row)) {
            const QString name = m_table->value(row, QStringLiteral("MC")).toString();
            m_table->setValue(row, QStringLiteral("JP"), m_dm.pinyinInitials(name));
            if (direct) {
                batch.append(row);
                if (batch.size() >= 1000)
                    writeBatch();
            }
        }
        if (progress)
            progress->SetProgressPos(n + 1);
    }
    if (!failure && !batch.isEmpty())
        writeBatch();
    m_moving = moving;
    if (progress)
        progress->close();
    m_grid->setUpdatesEnabled(true);
    setCurrentSourceRow(m_grid->gridModel()->mapToSource(m_grid->gridModel()->index(0, 0)).row());
    QApplication::restoreOverrideCursor();
    if (failure)
        showWriteFailure(*failure);
}

bool MasterEditor::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return close();
}

bool MasterEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Insert) {
        insertRow();
        return true;
    }
    // Esc drops what the row in editing holds that was not written (a cell editor takes its
    // own Esc first): a row the database refused need not be put right before leaving it.
    if (key->key() == Qt::Key_Escape && m_table->mode() == MasterTable::Mode::Direct && m_editing.isValid()
        && m_table->isPending(m_editing.row())) {
        const bool moving = std::exchange(m_moving, true);
        m_table->discardRow(m_editing.row());
        m_moving = moving;
        m_editing = m_table->index(m_grid->currentSourceRow(), 0);
        return true;
    }
    if (key->key() == Qt::Key_Down) {
        const int row = m_grid->currentRow();
        // Below the rows read so far the view reads on; only the list's real end adds a row.
        if (row < 0 || row != m_grid->gridModel()->rowCount() - 1 || !m_table->isComplete())
            return QWidget::eventFilter(watched, event);
        // An untouched new row is where the next one would go.
        if (!m_table->isUntouched(m_grid->currentSourceRow()))
            insertRow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MasterEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    m_table->setChanged(false);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->move(0, 0);
        sub->resize(m_options.size.isValid() ? m_options.size : mainPictureSize(this));
    }
}

void MasterEditor::closeEvent(QCloseEvent *event)
{
    m_grid->commitEdit();
    if (m_table->isChanged()) {
        switch (Messages::question(QStringLiteral("当前还没有保存，是否现在保存？"), QStringLiteral("提示"),
                                   Messages::Buttons::YesNoCancel, Messages::Icon::Information)) {
        case Messages::Answer::Yes:
            // A save the database refuses keeps the window open with its changes.
            if (!saveQuietly()) {
                event->ignore();
                return;
            }
            break;
        case Messages::Answer::No:
            break;
        default:
            event->ignore();
            return;
        }
    } else if (!m_table->definition().tracksChanges && m_editing.isValid()) {
        // No question is asked here: the row in editing is posted as leaving it would. One the
        // database refuses says why, and the window closes only without it, when asked.
        try {
            m_table->postRow(m_editing.row());
        } catch (const DbError &e) {
            showWriteFailure(e);
            if (!Messages::confirmLoss(DiscardRowQuestion, QStringLiteral("提示"))) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
}
