/*
 * Serves a report's rows to views through one cell function. reset swaps the row count and that
 * function inside a model reset, so views drop every cached cell, and data, cellValue and
 * headerData all look columns up in the fixed field list.
 */
#include "rules/reports/summarymodel.h"

SummaryModel::SummaryModel(QStringList fields, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fields(std::move(fields))
{
}

void SummaryModel::reset(int rows, Cell cell)
{
    beginResetModel();
    m_rows = rows;
    m_cell = std::move(cell);
    endResetModel();
}

QVariant SummaryModel::cellValue(int row, const QString &field) const
{
    // indexOf gives -1 for a name not in the fields, so an unknown field, a row outside
    // 0..m_rows-1 or no cell function yet all give an invalid QVariant.
    const int column = int(m_fields.indexOf(field));
    if (row < 0 || row >= m_rows || column < 0 || !m_cell)
        return {};
    return m_cell(row, column);
}

int SummaryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SummaryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant SummaryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !m_cell)
        return {};
    return m_cell(index.row(), index.column());
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
