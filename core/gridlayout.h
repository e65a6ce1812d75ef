#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class Database;

// One row of a saved column layout (table GG_BD): grid column XH of layout BBName.
struct GridLayoutRow
{
    QString name;     // BBName
    int index = 0;    // XH, the column's index in the grid
    QString caption;  // T_Name
    int width = 0;    // T_KD, pixels
    QString shown;    // T_XS, "T" shown or "F" hidden
};

// What a layout touches on one grid column.
struct GridColumnState
{
    QString caption;
    int width = 0;
    bool visible = true;
    bool dataField = true; // calculated columns are left alone by saved layouts
};

namespace GridLayout {

// The rows of a layout in XH order. Throws DbError.
QVector<GridLayoutRow> load(const Database &db, const QString &name);
// Rows for a grid that has no saved layout yet: one per column, in grid order.
QVector<GridLayoutRow> fromColumns(const QString &name, const QVector<GridColumnState> &columns);
// Replaces the stored rows of the layout with `rows` in one transaction. Throws DbError (rolled back).
void save(Database &db, const QString &name, const QVector<GridLayoutRow> &rows);

// Opening a window: columns with a saved row of the same XH take its width and visibility;
// the rest, calculated columns and every column when the name is empty, stay as they are.
void applySaved(QVector<GridColumnState> &columns, const QString &name, const QVector<GridLayoutRow> &rows);
// Closing the settings dialog: the i-th row in XH order sets the i-th column.
void applyEdited(QVector<GridColumnState> &columns, const QVector<GridLayoutRow> &rows);

// The dialog may close unless the grid has frozen columns and no more rows than those are shown:
// then the text of the warning ("显示列不能少于N！"), else empty.
QString closeCheck(const QVector<GridLayoutRow> &rows, int frozenColumns);

} // namespace GridLayout

// The layout rows the settings dialog edits, cached until saved: 表栏 (caption), 宽度 (width)
// and 显示 ("T"/"F"). Rows are never added here.
class GridLayoutModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Caption, Width, Shown, ColumnCount };

    explicit GridLayoutModel(QObject *parent = nullptr);

    void setRows(const QVector<GridLayoutRow> &rows);
    const QVector<GridLayoutRow> &rows() const { return m_rows; }
    void clear(); // removes every row, last to first

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<GridLayoutRow> m_rows;
};
