#include "core/pagedtablelist.h"

#include "core/database.h"

#include <QSqlQuery>

PagedTableList::PagedTableList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PagedTableList::load(const Database &db, const QString &table, const QStringList &fields, const QString &key,
                          const QString &condition, const QVariantList &values)
{
    beginResetModel();
    m_db = &db;
    m_table = table;
    m_fields = fields;
    m_key = key;
    m_keyColumn = int(fields.indexOf(key));
    m_condition = condition;
    m_values = values;
    m_rows.clear();
    m_total = 0;
    m_exhausted = true;
    try {
        m_total = db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, condition), values).toInt();
        m_rows = readPage();
        m_exhausted = m_rows.size() < m_pageSize || m_rows.size() >= m_total;
    } catch (...) {
        m_rows.clear();
        m_total = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedTableList::clear()
{
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_exhausted = true;
    endResetModel();
}

QVector<QVector<QVariant>> PagedTableList::readPage() const
{
    // The next page starts after the last key read: no OFFSET to walk again.
    QString sql = QStringLiteral("select %1 from %2 where (%3)").arg(m_fields.join(QStringLiteral(", ")), m_table, m_condition);
    QVariantList values = m_values;
    if (!m_rows.isEmpty()) {
        sql += QStringLiteral(" and %1 > ?").arg(m_key);
        values << m_rows.last().at(m_keyColumn);
    }
    sql += QStringLiteral(" order by %1 limit %2").arg(m_key).arg(m_pageSize);
    QSqlQuery query = m_db->exec(sql, values);
    QVector<QVector<QVariant>> rows;
    const int n = int(m_fields.size());
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        rows.append(std::move(row));
    }
    query.finish();
    return rows;
}

QVariant PagedTableList::value(int row, const QString &field) const
{
    const int f = int(m_fields.indexOf(field));
    if (f < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).at(f);
}

int PagedTableList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedTableList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedTableList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(index.row()).at(index.column());
}

QVariant PagedTableList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PagedTableList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool PagedTableList::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_exhausted;
}

void PagedTableList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QVector<QVector<QVariant>> page;
    try {
        page = readPage();
    } catch (const DbError &e) {
        // Asked for by a view while it paints: the list stops where it is.
        qWarning("PagedTableList: %s", qPrintable(e.text()));
        m_exhausted = true;
        return;
    }
    m_exhausted = page.size() < m_pageSize;
    if (page.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
}
