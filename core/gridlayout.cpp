/*
 * Keeps each grid's column layout in GG_BD, one row per column keyed by BBName and XH. load and
 * save read and rewrite a layout by name, and fromColumns turns live column states into rows.
 * applySaved and applyEdited copy widths and visibility back onto the columns, and closeCheck vets
 * an edited layout against the frozen columns. GridLayoutModel shows the rows as an editable table
 * of caption, width and shown flag, the flag being "T" or "F".
 */
#include "core/gridlayout.h"

#include "core/database.h"

namespace GridLayout {

QVector<GridLayoutRow> load(const Database &db, const QString &name)
{
    QVector<GridLayoutRow> rows;
    // Rows come back in XH order; a name with no saved layout gives an empty vector.
    QSqlQuery q = db.exec(QStringLiteral("select BBName, XH, T_Name, T_KD, T_XS from GG_BD where BBName=? order by XH"),
                          {name});
    while (q.next()) {
        GridLayoutRow r;
        r.name = q.value(0).toString();
        r.index = q.value(1).toInt();
        r.caption = q.value(2).toString();
        r.width = q.value(3).toInt();
        r.shown = q.value(4).toString();
        rows.append(r);
    }
    return rows;
}

QVector<GridLayoutRow> fromColumns(const QString &name, const QVector<GridColumnState> &columns)
{
    QVector<GridLayoutRow> rows;
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumnState &c = columns.at(i);
        // XH is the column's position, so saved rows line up with columns by index; visible
        // becomes T, hidden F.
        rows.append({name, i, c.caption, c.width, c.visible ? QStringLiteral("T") : QStringLiteral("F")});
    }
    return rows;
}

void save(Database &db, const QString &name, const QVector<GridLayoutRow> &rows)
{
    // The delete and all inserts take effect together at commit, so the stored layout is replaced
    // as a whole.
    Transaction t(db);
    db.execute(QStringLiteral("delete from GG_BD where BBName=?"), {name});
    for (const GridLayoutRow &r : rows)
        db.execute(QStringLiteral("insert into GG_BD (BBName, XH, T_Name, T_KD, T_XS) values (?, ?, ?, ?, ?)"),
                   {r.name, r.index, r.caption, r.width, r.shown});
    t.commit();
}

void applySaved(QVector<GridColumnState> &columns, const QString &name, const QVector<GridLayoutRow> &rows)
{
    if (name.isEmpty())
        return;
    for (int i = 0; i < columns.size(); ++i) {
        // Columns that are not data fields keep their current width and visibility.
        if (!columns.at(i).dataField)
            continue;
        // The first row whose XH equals the column's position wins; a column with no row is left
        // unchanged, and any flag but T hides it.
        for (const GridLayoutRow &r : rows) {
            if (r.index == i) {
                columns[i].width = r.width;
                columns[i].visible = r.shown == QLatin1String("T");
                break;
            }
        }
    }
}

void applyEdited(QVector<GridColumnState> &columns, const QVector<GridLayoutRow> &rows)
{
    QVector<GridLayoutRow> ordered = rows;
    // Sorted by XH, then applied by rank rather than by XH: rows with XH 2 and 0 set column 0 from
    // XH 0 and column 1 from XH 2. Surplus rows or columns are ignored, and dataField is not
    // checked.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GridLayoutRow &a, const GridLayoutRow &b) { return a.index < b.index; });
    for (int i = 0; i < ordered.size() && i < columns.size(); ++i) {
        columns[i].width = ordered.at(i).width;
        columns[i].visible = ordered.at(i).shown == QLatin1String("T");
    }
}

QString closeCheck(const QVector<GridLayoutRow> &rows, int frozenColumns)
{
    // With no frozen columns or no rows there is nothing to check, and the empty string means the
    // layout may close.
    if (frozenColumns <= 0 || rows.isEmpty())
        return {};
    int shown = 0;
    for (const GridLayoutRow &r : rows)
        if (r.shown == QLatin1String("T"))
            ++shown;
    // At least one column beyond the frozen ones must stay shown. Example: 2 frozen and 2 shown
    // gives 显示列不能少于3！, while 3 shown passes.
    if (shown > frozenColumns)
        return {};
    return QStringLiteral("显示列不能少于") + QString::number(frozenColumns + 1) + QStringLiteral("！");
}

} // namespace GridLayout

GridLayoutModel::GridLayoutModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridLayoutModel::setRows(const QVector<GridLayoutRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void GridLayoutModel::clear()
{
    // Rows are removed one at a time from the end, each with its own remove notification, unlike
    // the full reset in setRows.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        beginRemoveRows({}, r, r);
        m_rows.removeAt(r);
        endRemoveRows();
    }
}

int GridLayoutModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridLayoutModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GridLayoutModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const GridLayoutRow &r = m_rows.at(index.row());
    switch (index.column()) {
    case Caption: return r.caption;
    case Width: return r.width;
    case Shown: return r.shown;
    default: return {};
    }
}

bool GridLayoutModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    GridLayoutRow &r = m_rows[index.row()];
    switch (index.column()) {
    case Caption:
        r.caption = value.toString();
        break;
    case Width: {
        bool ok = false;
        // Width is parsed as text after trimming: " 120 " gives 120, while "abc" or -5 are
        // rejected and leave the row unchanged.
        const int w = value.toString().trimmed().toInt(&ok);
        if (!ok || w < 0)
            return false;
        r.width = w;
        break;
    }
    case Shown:
        // Anything but exactly T is stored as F.
        r.shown = value.toString() == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("F");
        break;
    default:
        return false;
    }
    // Only a successful edit emits, naming both roles, since data serves display and edit alike.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags GridLayoutModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant GridLayoutModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    // Headers are the GG_BD field names of the three columns.
    case Caption: return QStringLiteral("T_Name");
    case Width: return QStringLiteral("T_KD");
    case Shown: return QStringLiteral("T_XS");
    default: return {};
    }
}
