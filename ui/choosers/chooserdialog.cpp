/*
 * Gives the choosers one read-only grid whose current row goes to the subclass's pickRow.
 * setListModel ties the model's resets and row inserts to making row 0 current, and ties a
 * ChooserList's read failures to a message. A double-click, "+" or Enter (when built with
 * EnterKey::Picks) reaches pickCurrent, which first reads the rest of a paged list that shows
 * nothing yet. Keys pass through eventFilter only after watchKeys, and printable keys typed on the
 * grid are resent to the box from addFilterBar.
 */
#include "ui/choosers/chooserdialog.h"

#include "core/database.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

ChooserDialog::ChooserDialog(EnterKey enter, QWidget *parent)
    : QDialog(parent)
    , m_enter(enter)
    , m_grid(new DataGrid(this))
{
    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(false);
    QTableView *table = m_grid->view();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one text line plus 6 pixels: a font 14 pixels high gives 20-pixel rows.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The clicked row index is ignored; the pick goes through pickCurrent and so uses the current
    // row.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int) { pickCurrent(); });
}

QTableView *ChooserDialog::view() const
{
    return m_grid->view();
}

void ChooserDialog::setListModel(QAbstractItemModel *model, const QVector<GridColumn> &columns)
{
    // The old model's signals are cut first, so a replaced list no longer moves the current row or
    // reports its failures here.
    if (QAbstractItemModel *old = m_grid->sourceModel()) {
        disconnect(old, &QAbstractItemModel::modelReset, this, &ChooserDialog::makeFirstRowCurrent);
        disconnect(old, &QAbstractItemModel::rowsInserted, this, &ChooserDialog::firstRowsArrived);
        if (auto *list = qobject_cast<ChooserList *>(old))
            disconnect(list, &ChooserList::readFailed, this, &ChooserDialog::listStoppedShort);
    }
    m_grid->setModel(model, columns);
    // After the grid has taken the reset in (connected later, so called later).
    connect(model, &QAbstractItemModel::modelReset, this, &ChooserDialog::makeFirstRowCurrent);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ChooserDialog::firstRowsArrived);
    // Said once the view has painted: a view's own fetch fails inside its paint.
    if (auto *list = qobject_cast<ChooserList *>(model))
        connect(list, &ChooserList::readFailed, this, &ChooserDialog::listStoppedShort, Qt::QueuedConnection);
    makeFirstRowCurrent();
}

void ChooserDialog::setListColumns(const QVector<GridColumn> &columns)
{
    // The row is taken before the columns change, then set and selected again after; an empty list
    // gives -1 and nothing is restored.
    const int row = currentRow();
    m_grid->setColumns(columns);
    if (row >= 0) {
        m_grid->setCurrentRow(row);
        m_grid->view()->selectRow(row);
    }
}

void ChooserDialog::listStoppedShort(const QString &text)
{
    if (isVisible())
        Messages::error(text);
}

void ChooserDialog::makeFirstRowCurrent()
{
    if (m_grid->gridModel()->rowCount() > 0) {
        m_grid->setCurrentRow(0);
        m_grid->view()->selectRow(0);
    }
}

void ChooserDialog::firstRowsArrived(const QModelIndex &, int first)
{
    // A list read by pages may show its first rows only after a page read later.
    if (first == 0)
        makeFirstRowCurrent();
}

int ChooserDialog::currentRow() const
{
    if (m_grid->gridModel()->rowCount() == 0)
        return -1;
    // With rows shown but none current, the first row counts: five rows and no current row give 0,
    // so a pick takes the first.
    const int row = m_grid->currentSourceRow();
    return row >= 0 ? row : 0;
}

void ChooserDialog::pickCurrent()
{
    // Nothing shown yet of a list still being read: what the filter keeps may come later.
    auto *list = qobject_cast<ChooserList *>(m_grid->sourceModel());
    // After readRest the current row is asked for again below; a database error is shown and
    // nothing is picked.
    if (list && !list->isComplete() && currentRow() < 0) {
        try {
            list->readRest();
        } catch (const DbError &e) {
            Messages::error(e.text());
            return;
        }
    }
    const int row = currentRow();
    if (row >= 0)
        pickRow(row);
}

void ChooserDialog::watchKeys()
{
    installEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

QPushButton *ChooserDialog::addButton(QBoxLayout *bar, const QString &text)
{
    auto *button = new QPushButton(text);
    // Neither flag is set, so Enter never presses this button; eventFilter decides what Enter
    // does.
    button->setAutoDefault(false);
    button->setDefault(false);
    bar->addWidget(button);
    return button;
}

QLineEdit *ChooserDialog::addFilterBar(QBoxLayout *layout)
{
    auto *bar = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("过滤："));
    auto *box = new QLineEdit;
    caption->setBuddy(box);
    bar->addWidget(caption);
    box->setObjectName(QStringLiteral("filterBox"));
    bar->addWidget(box, 1);
    layout->addLayout(bar);
    m_filter = box;
    return box;
}

void ChooserDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_filter || event->spontaneous())
        return;
    // A search text the caller put there is typed on, not replaced.
    m_filter->setFocus();
    m_filter->deselect();
    m_filter->end(false);
}

bool ChooserDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Matched by text, so a "+" from the main keys or the keypad picks; the key is consumed.
        if (key->text() == QLatin1String("+")) {
            pickCurrent();
            return true;
        }
        // Modifiers other than the keypad one must be absent: keypad Enter counts, Shift+Enter
        // passes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_enter == EnterKey::Picks)
                pickCurrent();
            else
                focusNextChild();
            return true;
        }
        // Typed on the list: the list's own search would only jump to a row by its first
        // column, so the text goes into the filter box, which narrows the list.
        const QString text = key->text();
        // Shift may be held, so capitals count; Ctrl, Alt or Meta combinations are left alone.
        const bool typing = !text.isEmpty() && text.at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        auto *w = qobject_cast<QWidget *>(watched);
        // Only keys aimed at the grid or its parts are moved; keys on the filter box or buttons,
        // or any key while the box is disabled, go on as usual.
        if (typing && m_filter && m_filter->isEnabled() && w && m_grid->isAncestorOf(w)) {
            m_filter->setFocus(Qt::OtherFocusReason);
            m_filter->deselect();
            m_filter->end(false);
            // A copy goes straight to the box and the original is eaten, so the table's own
            // keyboard search never sees it.
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(m_filter, &typed);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
