#pragma once

#include "core/gridcolumn.h"
#include "core/chooserlist.h"

#include <QDialog>

class DataGrid;
class QAbstractItemModel;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;

// What the shared choosers have in common: a read-only list whose current row is picked by a
// double-click or the "+" key anywhere in the dialog (and by Enter where the chooser says so),
// and Esc to close without a pick. A chooser with a filter box opens with the keyboard there,
// and what is typed on the list goes there too: typing narrows the list, never jumps in it.
class ChooserDialog : public QDialog
{
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    // The grid's table, which has the keyboard.
    QTableView *view() const;
    // The current row of the list as shown; -1 when the list is empty.
    int currentRow() const;
    // Picks the current row; a pick on an empty list does nothing.
    void pickCurrent();

protected:
    enum class EnterKey { Picks, NextControl };
    ChooserDialog(EnterKey enter, QWidget *parent);

    // Shows `model` in the grid with `columns` (none: every section of the model); after every
    // reset of the list the first row is current.
    void setListModel(QAbstractItemModel *model, const QVector<GridColumn> &columns);
    // New grid columns (a new price format); the current row stays.
    void setListColumns(const QVector<GridColumn> &columns);
    // Hands the row to the caller and closes; NoRow leaves the dialog open.
    virtual ChooserPick pickRow(int row) = 0;
    // Sends the keys of every child widget made so far through the dialog.
    void watchKeys();
    // A top-bar button without the dialog's default-button behaviour on Enter.
    static QPushButton *addButton(QBoxLayout *bar, const QString &text);
    // The bar "过滤：" with its filter box.
    QLineEdit *addFilterBar(QBoxLayout *layout);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeFirstRowCurrent();
    // A page read of the list failed: the cashier hears that the list stopped short.
    void listStoppedShort(const QString &text);
    void firstRowsArrived(const QModelIndex &parent, int first);

    EnterKey m_enter;
    DataGrid *m_grid;
    QLineEdit *m_filter = nullptr;
};
