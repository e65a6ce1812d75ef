/*
 * Shows a shared, read-only ReportTable through Qt's table model, with m_shown mapping each view
 * row to a table row. Every change of table or filter resets the model and recomputes m_shown, and
 * data, sums and row counts all go through that mapping.
 */
#include "rules/reports/reportmodel.h"

#include <numeric>

ReportModel::ReportModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(std::make_shared<ReportTable>())
{
}

void ReportModel::setTable(std::shared_ptr<const ReportTable> table)
{
    beginResetModel();
    // A null table is replaced by an empty one, so m_table is never null.
    m_table = table ? std::move(table) : std::make_shared<ReportTable>();
    refilter();
    endResetModel();
}

void ReportModel::setFilter(const QString &text, const QStringList &fields)
{
    beginResetModel();
    m_filterText = text;
    m_filterFields = fields;
    refilter();
    endResetModel();
}

void ReportModel::refilter()
{
    QVector<int> columns;
    // Filter fields the table lacks are dropped; when text is typed and none of the fields is
    // present, no row is shown.
    for (const QString &f : std::as_const(m_filterFields))
        if (const int c = m_table->columnOf(f); c >= 0)
            columns << c;
    if (m_filterText.isEmpty()) {
        // Empty text shows rows 0 to n-1 in table order.
        m_shown.resize(m_table->rowCount());
        std::iota(m_shown.begin(), m_shown.end(), 0);
    } else {
        m_shown = m_table->matching(columns, m_filterText);
    }
}

double ReportModel::sum(const QString &field) const
{
    const int c = m_table->columnOf(field);
    if (c < 0)
        return 0;
    // The sum is taken in whole millionths, so e.g. 0.1 + 0.2 gives exactly 0.3; a missing field
    // gives 0.
    return double(m_table->sumMicros(c, m_shown)) / 1e6;
}

int ReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table->columnCount();
}

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry the cell value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_table->value(m_shown.at(index.row()), index.column());
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_table->columnCount())
        return m_table->columnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
