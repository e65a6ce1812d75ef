#pragma once

#include <QWidget>

class DataGrid;
class QToolButton;

// The record navigator over a document's lines: first, prior, next, last, insert and delete.
// It moves the grid's current row itself; inserting and deleting are the window's.
class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete };

    explicit GridNavigator(DataGrid *grid, QWidget *parent = nullptr);

    QToolButton *button(Button b) const;
    // Insert and delete only; the moves stay as they are.
    void setEditable(bool editable);

signals:
    void insertClicked();
    void deleteClicked();

private:
    void moveTo(int row);

    DataGrid *m_grid;
    QList<QToolButton *> m_buttons;
};
