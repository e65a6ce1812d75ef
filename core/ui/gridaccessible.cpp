/*
 * Gives screen readers a table for each GridView pane. gridFactory, installed once by install,
 * answers each GridView with a GridTable. A table's columns are the shown columns of its leading
 * frozen pane followed by its own, in header order. shownColumns works them out again on every
 * question. Children are the titles first, then the cells row by row, so a child's number is (row
 * + 1) * columns + column. childIndex hands GridView the same number for its events. Title and
 * cell items are registered with QAccessible, and their ids are cached per section and per (row,
 * section) until a model change or the table's end.
 */
#include "core/ui/gridaccessible.h"

#include "core/gridmodel.h"
#include "core/ui/datagrid.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>

namespace {

// One shown column: the pane that draws it and its logical section in that pane's header.
struct Column
{
    QTableView *pane;
    int section;
};

// The columns a pane's table holds: those of the leading (frozen) pane first, then its own, each
// in the order its header shows them; hidden sections are left out.
QVector<Column> shownColumns(const GridView *view)
{
    QVector<Column> columns;
    auto add = [&columns](QTableView *pane) {
        const QHeaderView *h = pane->horizontalHeader();
        // Walks visual positions and maps each to its logical section, so moved columns come in
        // the order seen on screen.
        for (int v = 0; v < h->count(); ++v) {
            const int section = h->logicalIndex(v);
            if (!h->isSectionHidden(section))
                columns.append({pane, section});
        }
    };
    // A hidden leading pane adds no columns, so the numbering then starts with this pane's own.
    if (QTableView *leading = view->leadingPane(); leading && !leading->isHidden())
        add(leading);
    // add stores a non-const pane pointer in Column, hence the const_cast.
    add(const_cast<GridView *>(view));
    return columns;
}

// Linear search by section alone: the position of the first shown column holding it, or -1 when
// the section is hidden or absent.
int columnOf(const QVector<Column> &columns, int section)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).section == section)
            return int(i);
    }
    return -1;
}

QString captionOf(const QAbstractItemModel *model, int section)
{
    // Prefers the grid's caption role and falls back to the display text when the model gives
    // none.
    QVariant caption = model->headerData(section, Qt::Horizontal, DataGridModel::CaptionRole);
    if (!caption.isValid())
        caption = model->headerData(section, Qt::Horizontal, Qt::DisplayRole);
    QString text = caption.toString();
    // A title such as "Top|Sub" or one with a line break reads as "Top Sub"; simplified then
    // collapses repeated spaces.
    text.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

QRect globalRect(QWidget *widget, const QRect &local)
{
    // Keeps the size and moves the corner to screen coordinates; an invalid local rect stays an
    // invalid QRect.
    return local.isValid() ? QRect(widget->mapToGlobal(local.topLeft()), local.size()) : QRect();
}

// A column title or a cell: read-only, answered from the view at each question, so it never
// keeps an old text or place. It stays valid while its view and its model index exist.
class GridItem : public QAccessibleInterface
{
public:
    explicit GridItem(GridView *view) : m_view(view) {}

    // The items are not QObjects; they are reached through the ids the table registers.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    GridView *view() const { return m_view; }

protected:
    // QPointer turns null when the view is deleted, which makes isValid false and every answer
    // empty.
    QPointer<GridView> m_view;
};

class GridHeaderItem : public GridItem
{
public:
    GridHeaderItem(GridView *view, int section) : GridItem(view), m_section(section) {}

    int section() const { return m_section; }
    bool isValid() const override
    {
        // Also false once the model has fewer columns than the section.
        return m_view && m_view->model() && m_section < m_view->model()->columnCount();
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? captionOf(m_view->model(), m_section) : QString();
    }
    // The title lies in the header of the pane that shows the section, which is the frozen pane
    // for a frozen column; x comes from the section's place in that header's viewport, and the
    // height is the whole header's. A hidden section gives an empty rect.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        for (const Column &c : shownColumns(m_view)) {
            if (c.section != m_section)
                continue;
            const QHeaderView *h = c.pane->horizontalHeader();
            return globalRect(h->viewport(), QRect(h->sectionViewportPosition(m_section), 0, h->sectionSize(m_section),
                                                   h->height()));
        }
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A hidden or outdated title is reported invisible rather than removed.
        if (!isValid() || columnOf(shownColumns(m_view), m_section) < 0)
            s.invisible = true;
        return s;
    }

private:
    int m_section;
};

class GridCellItem : public GridItem, public QAccessibleTableCellInterface
{
public:
    GridCellItem(GridView *view, const QModelIndex &index) : GridItem(view), m_index(index) {}

    QModelIndex index() const { return m_index; }
    // The persistent index follows moved rows and turns invalid when its row or column is removed.
    bool isValid() const override { return m_view && m_index.isValid(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return DataGridModel::shownInCell(m_index.data(Qt::DisplayRole).toString());
    }
    QRect rect() const override
    {
        QTableView *pane = this->pane();
        return pane ? globalRect(pane->viewport(), pane->visualRect(m_index)) : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QTableView *pane = this->pane();
        if (!isValid() || !pane) {
            s.invisible = true;
            return s;
        }
        // A cell scrolled out of the viewport is offscreen but still valid.
        if (!pane->viewport()->rect().intersects(pane->visualRect(m_index)))
            s.offscreen = true;
        const Qt::ItemFlags flags = m_index.flags();
        s.focusable = true;
        // Focused only when the pane that draws the cell has focus and its current index is this
        // cell.
        s.focused = pane->hasFocus() && pane->currentIndex() == m_index;
        s.selectable = flags & Qt::ItemIsSelectable;
        s.selected = isSelected();
        s.readOnly = !(flags & Qt::ItemIsEditable);
        s.editable = !s.readOnly;
        if (flags & Qt::ItemIsUserCheckable) {
            s.checkable = true;
            // Only Qt::Checked reads as checked; a partly checked box reads unchecked.
            s.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // The column is the place among shown columns, frozen ones first, matching the table's
    // numbering; the row is the model row.
    int columnIndex() const override { return isValid() ? columnOf(shownColumns(m_view), m_index.column()) : -1; }
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The pane that draws the cell: the frozen one for a frozen column.
    QTableView *pane() const
    {
        // Null for a cell in a hidden column, which makes rect empty and state invisible.
        if (!isValid())
            return nullptr;
        for (const Column &c : shownColumns(m_view)) {
            if (c.section == m_index.column())
                return c.pane;
        }
        return nullptr;
    }

    QPersistentModelIndex m_index;
};

// The table of one grid pane. Titles are its first children, one per shown column, then the
// cells row by row. Items are made when asked for and kept until the rows change or the view
// goes.
class GridTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridTable(GridView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    // Registered items are deleted with the table, so no cached id outlives it.
    ~GridTable() override { dropItems(); }

    GridView *view() const { return static_cast<GridView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override
    {
        const int columns = columnCount();
        // One title row plus one row per model row: 3 shown columns over 10 rows gives 33
        // children. No shown columns gives none, even with rows.
        return columns == 0 ? 0 : (rowCount() + 1) * columns;
    }
    QAccessibleInterface *child(int index) const override
    {
        const QVector<Column> columns = shownColumns(view());
        const int n = int(columns.size());
        if (n == 0 || index < 0 || index >= childCount())
            return nullptr;
        // With 4 shown columns, child 9 is row 9/4-1 = 1 at column 9%4 = 1; child 2 gives row -1,
        // the title of the third shown column.
        const int row = index / n - 1;
        const int section = columns.at(index % n).section;
        return row < 0 ? header(section) : cell(row, section);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const GridItem *>(child);
        // Only valid items of this same view have a place. Titles take 0 to n-1, their column
        // position, and cells (row + 1) * n + column, the inverse of child().
        if (!item || item->view() != view() || !item->isValid())
            return -1;
        const QVector<Column> columns = shownColumns(view());
        if (const auto *h = dynamic_cast<const GridHeaderItem *>(item))
            return columnOf(columns, h->section());
        // In this file a GridItem that is not a title is a cell.
        const QModelIndex index = static_cast<const GridCellItem *>(item)->index();
        const int column = columnOf(columns, index.column());
        return column < 0 ? -1 : (index.row() + 1) * int(columns.size()) + column;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        // The header is tried first, then the viewport. The section checks make only the column
        // actually under the point answer.
        for (const Column &c : shownColumns(view())) {
            QHeaderView *h = c.pane->horizontalHeader();
            const QPoint inHeader = h->viewport()->mapFromGlobal(global);
            if (h->isVisible() && h->viewport()->rect().contains(inHeader) && h->logicalIndexAt(inHeader) == c.section)
                return header(c.section);
            const QPoint inView = c.pane->viewport()->mapFromGlobal(global);
            if (c.pane->viewport()->rect().contains(inView)) {
                const QModelIndex index = c.pane->indexAt(inView);
                if (index.isValid() && index.column() == c.section)
                    return cell(index.row(), c.section);
            }
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // No focus child unless the view itself holds focus and its current cell lies in a shown
        // column.
        if (!view()->hasFocus() || !current.isValid() || columnOf(shownColumns(view()), current.column()) < 0)
            return nullptr;
        return cell(current.row(), current.column());
    }

    // QAccessibleTableInterface: read-only.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QVector<Column> columns = shownColumns(view());
        // The column here is a shown-column position; it is turned into the model section below.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns.size())
            return nullptr;
        return cell(row, columns.at(column).section);
    }
    int columnCount() const override { return view()->model() ? int(shownColumns(view()).size()) : 0; }
    // Rows are counted under the view's root index, the same parent that cell() builds its indices
    // with.
    int rowCount() const override { return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0; }
    QString columnDescription(int column) const override
    {
        const QVector<Column> columns = shownColumns(view());
        return column >= 0 && column < columns.size() && view()->model()
                   ? captionOf(view()->model(), columns.at(column).section)
                   : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        if (!view()->selectionModel())
            return cells;
        const QVector<Column> columns = shownColumns(view());
        // Any selected index in a shown column counts. Rows and columns are never reported as
        // selected, and the select calls below refuse.
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
            if (columnOf(columns, index.column()) >= 0)
                cells << cell(index.row(), index.column());
        }
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows or columns came, went or moved: the items made so far may stand for others now.
    void modelChange(QAccessibleTableModelChangeEvent *) override { dropItems(); }

    QAccessibleInterface *header(int section) const
    {
        // Reuses the title item while QAccessible still finds its id; otherwise a new one is made
        // and registered, and the hash keeps its id.
        if (QAccessibleInterface *made = QAccessible::accessibleInterface(m_headers.value(section)))
            return made;
        auto *item = new GridHeaderItem(view(), section);
        m_headers.insert(section, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    QAccessibleInterface *cell(int row, int section) const
    {
        const QModelIndex index = view()->model()->index(row, section, view()->rootIndex());
        // Row in the high 32 bits, section in the low: row 5, section 2 gives 0x0000000500000002.
        const quint64 key = (quint64(quint32(row)) << 32) | quint32(section);
        const QAccessible::Id id = m_cells.value(key);
        if (auto *made = dynamic_cast<GridCellItem *>(QAccessible::accessibleInterface(id))) {
            // The cached item is kept only while its persistent index still points at this row and
            // section.
            if (made->index() == index)
                return made;
            // Rows moved while no reader was listening.
            QAccessible::deleteAccessibleInterface(id);
        }
        auto *item = new GridCellItem(view(), index);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }

private:
    void dropItems()
    {
        // Registered interfaces belong to QAccessible, so they are deleted through it. The hashes
        // are emptied so no stale id is looked up again.
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(m_headers))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
        m_headers.clear();
    }

    // Mutable because items are made on demand from const queries.
    mutable QHash<quint64, QAccessible::Id> m_cells;
    mutable QHash<int, QAccessible::Id> m_headers;

};

QList<QAccessibleInterface *> GridCellItem::columnHeaderCells() const
{
    if (!isValid())
        return {};
    auto *table = dynamic_cast<GridTable *>(QAccessible::queryAccessibleInterface(m_view));
    // The title comes from the view's GridTable, so a cell and the table hand out the same title
    // item; without that table there is none.
    return table ? QList<QAccessibleInterface *>{table->header(m_index.column())} : QList<QAccessibleInterface *>{};
}

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    // Only GridView objects get a table; null leaves other widgets to Qt's other factories.
    if (auto *view = qobject_cast<GridView *>(object))
        return new GridTable(view);
    return nullptr;
}

} // namespace

namespace GridAccessible {

void install()
{
    // The static's initializer runs only on the first call, so the factory is installed once
    // however often install is called.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int childIndex(GridView *view, const QModelIndex &index)
{
    const QVector<Column> columns = shownColumns(view);
    const int column = columnOf(columns, index.column());
    // The child number a GridTable gives this cell: with 5 shown columns, row 0 in column 2 is 7.
    // It is -1 for an invalid index or a hidden column.
    return index.isValid() && column >= 0 ? (index.row() + 1) * int(columns.size()) + column : -1;
}

} // namespace GridAccessible
