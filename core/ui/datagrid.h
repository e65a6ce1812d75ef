#pragma once

#include "core/gridcolumn.h"
#include "core/gridlayout.h"
#include "core/gridmodel.h"
#include "core/tablesnapshot.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class QColor;
class QScrollBar;
class GridFooter;

// Column titles of several lines; "Top|Sub" draws Top once across neighbouring columns that
// share it, with each column's Sub under it.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// One pane of a data grid (the frozen columns or the rest). Enter moves on instead of
// activating, also when it ends an edit. Rows added paint only themselves; the rows below them
// are moved down on screen as they are.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setRootIndex(const QModelIndex &index) override;
    void doItemsLayout() override;

    // The pane shown before this one (the frozen columns): a screen reader reads its columns
    // first in this pane's table.
    void setLeadingPane(QTableView *pane) { m_leading = pane; }
    QTableView *leadingPane() const { return m_leading; }

signals:
    void enterPressed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Tab and Shift+Tab: see DataGrid::setTabStepsCells().
    bool focusNextPrevChild(bool next) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    // A screen reader is told of cells by their place among the shown columns.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void needWholeLayout() { m_wholeLayout = true; }
    void tellReader(QAccessible::Event type, const QModelIndex &index);

    QPointer<QTableView> m_leading;

    // Since the last layout: rows were added and painted in place; something needs the whole
    // pane painted again.
    bool m_rowsAddedOnly = false;
    bool m_wholeLayout = true;
};

// The data grid of every list and document window: a table over any model with titles of
// several lines, a footer row of sums and texts, frozen leading columns, check-box, pick-list
// and read-only columns, display formats, Enter to the next cell and saved column layouts.
// Rows are fetched as the model fetches them; nothing is created per row.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    // The model keeps its own owner. An empty column list shows every source column.
    void setModel(QAbstractItemModel *source, const QVector<GridColumn> &columns = {});
    void setColumns(const QVector<GridColumn> &columns);
    QAbstractItemModel *sourceModel() const;
    DataGridModel *gridModel() const { return m_model; }

    int columnCount() const;
    const GridColumn &column(int i) const;
    int columnIndex(const QString &field) const; // -1 when none
    QString columnTitle(int i) const;
    int columnWidth(int i) const;
    void setColumnWidth(int i, int width);
    bool isColumnVisible(int i) const;
    void setColumnVisible(int i, bool visible);
    // Hides or shows the field itself: a hidden field is also left out of exports and prints.
    void setFieldVisible(int i, bool visible);
    // The columns of these fields (case ignored) stay hidden, also from exports and prints,
    // whatever a saved layout, the column settings "表栏" or a later call asks: what the
    // user's rights keep from them (cost, margin, stock value). Replaces the earlier list.
    void setWithheldFields(const QStringList &fields);
    bool isWithheld(int i) const;
    void setDisplayFormat(int i, const QString &format);
    void setDisplayFormat(const QString &field, const QString &format);
    // A column that cannot be edited; `shaded` draws it on the button colour.
    void setColumnReadOnly(int i, bool readOnly, bool shaded = false);
    void setTextColor(const QString &field, const QColor &color);

    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozen; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // A grid over a query: the column settings dialog hides the fields too (see setFieldVisible).
    void setDataSetIsQuery(bool query) { m_datasetIsQuery = query; }
    bool dataSetIsQuery() const { return m_datasetIsQuery; }

    void setFooterVisible(bool visible);
    void setFooterText(int i, const QString &text);
    QString footerText(int i) const;
    double footerSum(int i) const;
    void setQuickFilter(const QString &text, const QStringList &fields);

    // Current row in view order (-1: none) and its row in the source model.
    int currentRow() const;
    void setCurrentRow(int row);
    int currentSourceRow() const;
    int currentColumn() const; // grid column, -1: none
    void setCurrentCell(int row, int column);
    void moveToNextCell();
    // Tab and Shift+Tab leave the grid for the next or previous control of the window at once;
    // the arrows move between the cells. A document's line grid steps through its cells
    // instead and leaves after the last (Shift+Tab: before the first).
    void setTabStepsCells(bool steps) { m_tabStepsCells = steps; }
    bool tabStepsCells() const { return m_tabStepsCells; }
    // One Tab (next) or Shift+Tab from the current cell: false when it leaves the grid.
    bool tabStep(bool next);
    // Writes what an open cell editor holds into the model and closes it, as leaving the cell
    // would (a tool button that saves takes no focus from the grid).
    void commitEdit();

    // What a layout and the settings dialog work on.
    QVector<GridColumnState> columnStates() const;
    void setColumnStates(const QVector<GridColumnState> &states, bool alsoFields);

    // The shown fields, captions, widths, formats, footers and rows, for the workbook export
    // and the table printer.
    TableSnapshot tableSnapshot() const;

    QTableView *view() const { return m_main; }
    QTableView *frozenView() const { return m_frozenView; }
    QWidget *footerWidget() const;

signals:
    // Enter on the last cell of the last row.
    void enterPastEnd();
    void rowDoubleClicked(int sourceRow);
    // The "..." of an ellipsis column's cell editor; the editor has closed without writing.
    void ellipsisClicked(int sourceRow, const QString &field);
    void currentRowChanged(int row);

protected:
    // A grid given a larger font (the counter's) sizes its titles and footer to it.
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void syncWidths();
    void updateFrozenWidth();
    QTableView *paneOf(int gridColumn) const;
    QVector<int> visibleOrder() const;
    // Hides the withheld columns again after anything that set visibility.
    void hideWithheld();

    DataGridModel *m_model;
    GridView *m_main;
    GridView *m_frozenView;
    GridFooter *m_mainFooter;
    GridFooter *m_frozenFooter;
    QScrollBar *m_hbar;
    QWidget *m_corner;
    int m_frozen = 0;
    bool m_datasetIsQuery = true;
    bool m_footerVisible = true;
    bool m_syncing = false;
    bool m_tabStepsCells = false;
    QStringList m_withheld;
};
