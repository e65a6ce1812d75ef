#include "core/chooserlist.h"

#include "core/database.h"
#include "core/gridmodel.h"

#include <QSqlRecord>

namespace {
// Separates the fields of a row's filter key, so typed text never matches across two fields.
constexpr QChar KeySeparator(0x1F);

} // namespace

ChooserList::ChooserList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ChooserList::setColumns(const QVector<Column> &columns)
{
    m_columns = columns;
}

void ChooserList::setFilterFields(const QStringList &fields)
{
    m_filterFields = fields;
    beginResetModel();
    rebuildKeys();
    applyFilter(false);
    endResetModel();
}

void ChooserList::setPriceFormat(const QString &format)
{
    if (format == m_priceFormat)
        return;
    m_priceFormat = format;
}

void ChooserList::load(const Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query = db.exec(sql, params);
    const QStringList names = db.fieldNames(query.record(), sql);
    // The server's own key column is no field of ours: neither shown nor exported.
    QStringList fields;
    QVector<int> taken;
    for (int i = 0; i < names.size(); ++i) {
        if (db.isServer() && Database::isSurrogateKey(names.at(i)))
            continue;
        fields.append(names.at(i));
        taken.append(i);
    }
    QVector<QVector<QVariant>> rows;
    const int n = int(taken.size());
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(taken.at(i));
        rows.append(std::move(row));
    }
    query.finish();
    setRows(fields, std::move(rows));
}

void ChooserList::setRows(const QStringList &fields, QVector<QVector<QVariant>> rows)
{
    beginResetModel();
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i).toUpper(), i);
    m_rows = std::move(rows);
    rebuildKeys();
    applyFilter(false);
    endResetModel();
}

void ChooserList::clear()
{
    setRows(m_fields, {});
}

void ChooserList::setFilterText(const QString &text)
{
    const QString key = text.toUpper();
    // Text that contains the old text can only keep rows the old text kept.
    const bool narrow = !m_filterKey.isEmpty() && key.contains(m_filterKey);
    m_filterText = text;
    m_filterKey = key;
    beginResetModel();
    applyFilter(narrow);
    endResetModel();
}

bool ChooserList::hasField(const QString &field) const
{
    return fieldIndex(field) >= 0;
}

int ChooserList::fieldIndex(const QString &field) const
{
    return m_fieldIndex.value(field.toUpper(), -1);
}

QVariant ChooserList::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_visible.size())
        return {};
    return m_rows.at(m_visible.at(row)).at(f);
}

void ChooserList::rebuildKeys()
{
    QVector<int> idx;
    for (const QString &f : m_filterFields) {
        const int i = fieldIndex(f);
        if (i >= 0)
            idx.append(i);
    }
    m_keys.clear();
    m_keys.reserve(m_rows.size());
    for (const QVector<QVariant> &row : m_rows) {
        QString key;
        for (int i : idx) {
            key += row.at(i).toString().toUpper();
            key += KeySeparator;
        }
        m_keys.append(key);
    }
}

void ChooserList::applyFilter(bool narrow)
{
    if (m_filterKey.isEmpty()) {
        m_visible.resize(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_visible[i] = i;
        return;
    }
    const QStringMatcher matcher(m_filterKey, Qt::CaseSensitive);
    QVector<int> kept;
    if (narrow) {
        for (int i : std::as_const(m_visible)) {
            if (matcher.indexIn(m_keys.at(i)) >= 0)
                kept.append(i);
        }
    } else {
        for (int i = 0; i < m_keys.size(); ++i) {
            if (matcher.indexIn(m_keys.at(i)) >= 0)
                kept.append(i);
        }
    }
    m_visible = std::move(kept);
}

GridColumn ChooserList::gridColumn(const Column &column) const
{
    // Names and barcodes are longer than the other fields.
    static const QStringList wide{QStringLiteral("MC"), QStringLiteral("SPMC"), QStringLiteral("TXM")};
    GridColumn g = GridColumn::text(column.field, column.caption,
                                    wide.contains(column.field, Qt::CaseInsensitive) ? 120 : 80);
    switch (column.format) {
    case Format::Fixed2:
        g.kindIs(ColumnKind::Number).format(QStringLiteral("#0.00"));
        break;
    case Format::Price:
        g.kindIs(ColumnKind::Number).format(m_priceFormat);
        break;
    case Format::Date:
        g.kindIs(ColumnKind::Date);
        break;
    case Format::Plain:
        break;
    }
    if (column.hidden)
        g.hidden();
    return g;
}

QVector<GridColumn> ChooserList::gridColumns() const
{
    QVector<GridColumn> out;
    for (const Column &c : m_columns)
        out.append(gridColumn(c));
    return out;
}

QString ChooserList::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn g = gridColumn(m_columns.at(column));
    const QVariant v = value(row, g.field);
    ColumnKind kind = g.kind;
    if (kind == ColumnKind::Auto) {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            kind = ColumnKind::Number;
            break;
        default:
            kind = ColumnKind::Text;
        }
    }
    return DataGridModel::displayText(v, kind, g.displayFormat);
}

int ChooserList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ChooserList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ChooserList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(m_visible.at(index.row())).at(index.column());
}

QVariant ChooserList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ChooserList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
