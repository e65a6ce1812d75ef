#include "core/chooserlist.h"

#include "core/database.h"
#include "core/decimal.h"

#include <QSqlRecord>

namespace {
// Separates the fields of a row's filter key, so typed text never matches across two fields.
constexpr QChar KeySeparator(0x1F);

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

ChooserList::ChooserList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ChooserList::setColumns(const QVector<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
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
    if (!m_visible.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_visible.size()) - 1, int(m_columns.size()) - 1));
}

void ChooserList::load(const Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query = db.exec(sql, params);
    const QSqlRecord rec = query.record();
    QStringList fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        fields.append(rec.fieldName(i));
    QVector<QVector<QVariant>> rows;
    const int n = rec.count();
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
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
    resolveColumns();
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

void ChooserList::resolveColumns()
{
    m_columnFields.clear();
    for (const Column &c : m_columns)
        m_columnFields.append(fieldIndex(c.field));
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

QString ChooserList::formatted(const QVariant &value, Format format) const
{
    if (value.isNull())
        return {};
    switch (format) {
    case Format::Fixed2:
        return Decimal::toFixed(Database::toNumber(value), 2);
    case Format::Price:
        if (m_priceFormat == QLatin1String("#0.00"))
            return Decimal::toFixed(Database::toNumber(value), 2);
        if (m_priceFormat == QLatin1String("#0.000"))
            return Decimal::toFixed(Database::toNumber(value), 3);
        if (m_priceFormat == QLatin1String("#0.0"))
            return Decimal::toFixed(Database::toNumber(value), 1);
        return isNumber(value) ? Decimal::toText(value.toDouble()) : value.toString();
    case Format::Date: {
        const QDate day = Database::toDate(value);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
    }
    case Format::Plain:
        break;
    }
    return isNumber(value) ? Decimal::toText(value.toDouble()) : value.toString();
}

QString ChooserList::displayText(int row, int column) const
{
    if (row < 0 || row >= m_visible.size() || column < 0 || column >= m_columns.size())
        return {};
    const int f = m_columnFields.at(column);
    if (f < 0)
        return {};
    return formatted(m_rows.at(m_visible.at(row)).at(f), m_columns.at(column).format);
}

int ChooserList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ChooserList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ChooserList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const Format f = m_columns.at(index.column()).format;
        if (f == Format::Fixed2 || f == Format::Price)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ChooserList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ChooserList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
