#include "rules/documents/documentlines.h"

#include "core/database.h"
#include "core/decimal.h"

DocumentLines::DocumentLines(const QStringList &columns, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (const QString &c : columns)
        m_columns << c.toUpper();
}

int DocumentLines::columnOf(const QString &field) const
{
    return m_columns.indexOf(field.toUpper());
}

void DocumentLines::reset(const QVector<QSqlRecord> &rows)
{
    beginResetModel();
    m_lines.clear();
    for (const QSqlRecord &r : rows) {
        QVector<QVariant> line(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c) {
            const int i = r.indexOf(m_columns.at(c));
            if (i >= 0)
                line[c] = r.value(i);
        }
        m_lines.append(line);
    }
    m_pending = false;
    endResetModel();
    emit linesChanged();
}

void DocumentLines::clear()
{
    reset({});
}

QVariant DocumentLines::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return {};
    return m_lines.at(row).at(c);
}

QVariantMap DocumentLines::line(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= m_lines.size())
        return map;
    for (int c = 0; c < m_columns.size(); ++c)
        map.insert(m_columns.at(c), m_lines.at(row).at(c));
    return map;
}

void DocumentLines::setValueQuietly(int row, const QString &field, const QVariant &value)
{
    const int c = columnOf(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return;
    m_lines[row][c] = value;
    m_pending = true;
    emit dataChanged(index(row, c), index(row, c));
}

void DocumentLines::setValue(int row, const QString &field, const QVariant &value)
{
    setValueQuietly(row, field, value);
    if (row >= 0 && row < m_lines.size() && columnOf(field) >= 0)
        emit lineFieldChanged(row, field.toUpper());
}

int DocumentLines::insertLine(int row)
{
    const int at = (row < 0 || row > m_lines.size()) ? m_lines.size() : row;
    beginInsertRows({}, at, at);
    m_lines.insert(at, QVector<QVariant>(m_columns.size()));
    endInsertRows();
    m_pending = true;
    emit linesChanged();
    return at;
}

void DocumentLines::removeLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    m_pending = true;
    emit linesChanged();
}

double DocumentLines::sum(const QString &field) const
{
    const int c = columnOf(field);
    double total = 0;
    if (c < 0)
        return total;
    for (const auto &line : m_lines)
        total = Decimal::quantize(total + Database::toNumber(line.at(c)));
    return total;
}

int DocumentLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lines.size();
}

int DocumentLines::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DocumentLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_lines.at(index.row()).at(index.column());
}

bool DocumentLines::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    setValue(index.row(), m_columns.at(index.column()), value);
    return true;
}

QVariant DocumentLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DocumentLines::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}
