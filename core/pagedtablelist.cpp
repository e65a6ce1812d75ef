/*
 * Builds keyset page statements and runs them, and a read-only table model over the rows read so
 * far. load() counts the matching rows and reads the first page. Each fetchMore() takes the key
 * values of the last row held and asks next() for the rows after them. Every page is a separate
 * query, finished before it returns, and a failed page read stops the list until the next load()
 * or clear().
 */
#include "core/pagedtablelist.h"

#include "core/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace KeysetPage {

Statement next(const Database &db, const QString &select, const QVariantList &values, const QStringList &keys,
               const QVector<QVariant> &last, int pageSize)
{
    Statement s{select, values};
    if (!last.isEmpty()) {
        bool anyNull = false;
        for (const QVariant &v : last)
            anyNull = anyNull || v.isNull();
        QString after;
        // The short row-value form is used only on the file, only with no NULL in the last key,
        // and only for more than one column; any other case takes the expanded form below, which
        // can test for null.
        if (!db.isServer() && !anyNull && keys.size() > 1) {
            // A row value compares left to right and stops at the first unequal pair, as the
            // order does; SQLite walks the key's index from it.
            QStringList marks;
            for (qsizetype i = 0; i < keys.size(); ++i)
                marks << QStringLiteral("?");
            after = QStringLiteral("(%1) > (%2)").arg(keys.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            s.values << QVariantList(last.cbegin(), last.cend());
        } else {
            // Any row whose key equals the last one's up to column i and comes after it in
            // column i; a NULL comes first on the file and last on the server.
            QStringList terms;
            // For example, on the file with keys k.SPBM, k.SCPH and last (A01, NULL), term 0 is
            // (k.SPBM > ?) and term 1 is (k.SPBM = ? and k.SCPH is not null), bound A01, A01. On
            // the server, term 0 becomes (k.SPBM > ? or k.SPBM is null) and term 1 is dropped.
            for (qsizetype i = 0; i < keys.size(); ++i) {
                QStringList parts;
                QVariantList bound;
                for (qsizetype j = 0; j < i; ++j) {
                    if (last.at(j).isNull()) {
                        parts << QStringLiteral("%1 is null").arg(keys.at(j));
                    } else {
                        parts << QStringLiteral("%1 = ?").arg(keys.at(j));
                        bound << last.at(j);
                    }
                }
                const QString &key = keys.at(i);
                if (last.at(i).isNull()) {
                    if (db.isServer())
                        continue; // nothing comes after a NULL
                    parts << QStringLiteral("%1 is not null").arg(key);
                } else {
                    parts << (db.isServer() ? QStringLiteral("(%1 > ? or %1 is null)") : QStringLiteral("%1 > ?")).arg(key);
                    bound << last.at(i);
                }
                terms << QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
                // Each term's values follow the previous term's, so the bindings match the
                // placeholders left to right in the joined text.
                s.values << bound;
            }
            // No term is left only on the server when the last row holds NULL in every key column;
            // the always-false condition then gives an empty page, which ends the list.
            after = terms.isEmpty() ? QStringLiteral("1 = 0") : terms.join(QStringLiteral(" or "));
        }
        s.sql += QStringLiteral(" and (%1)").arg(after);
    }
    // The order lists the same keys in the same order as the comparison above, so the rows after
    // the last one are exactly the next page.
    s.sql += QStringLiteral(" order by %1 limit %2").arg(keys.join(QStringLiteral(", "))).arg(pageSize);
    return s;
}

Page read(const Database &db, const Statement &statement)
{
    QSqlQuery query = db.exec(statement.sql, statement.values);
    Page page{db.fieldNames(query.record(), statement.sql), {}};
    const int n = int(page.fields.size());
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        page.rows.append(std::move(row));
    }
    query.finish();
    return page;
}

} // namespace KeysetPage

namespace {

// "k.SCPH" is named SCPH in a result.
QString resultName(const QString &column)
{
    // A name with no dot comes back whole: lastIndexOf gives -1, so mid starts at 0.
    return column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
}

} // namespace

PagedTableList::PagedTableList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PagedTableList::load(const Database &db, const QString &table, const QStringList &fields, const QString &key,
                          const QString &condition, const QVariantList &values)
{
    load(db, table, fields, QStringList{key}, condition, values);
}

void PagedTableList::load(const Database &db, const QString &from, const QStringList &fields, const QStringList &keys,
                          const QString &condition, const QVariantList &values)
{
    beginResetModel();
    m_db = &db;
    m_from = from;
    m_selectList = fields;
    m_fields.clear();
    m_keys = keys;
    m_keyColumns.clear();
    m_condition = condition;
    m_values = values;
    m_rows.clear();
    m_total = 0;
    m_exhausted = true;
    m_failure.clear();
    try {
        m_total = db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(from, condition), values).toInt();
        m_rows = readPage();
        // The list counts as complete when the first page comes back short or already holds as
        // many rows as were counted; with 500 per page and 120 counted, one page ends it.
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
    m_failure.clear();
    endResetModel();
}

QVector<QVector<QVariant>> PagedTableList::readPage()
{
    QVector<QVariant> last;
    if (!m_rows.isEmpty()) {
        // The key values of the last row held, picked through the key columns found on the first
        // page. With no rows yet, last stays empty and next() builds the first page.
        for (int c : m_keyColumns)
            last << m_rows.last().at(c);
    }
    const KeysetPage::Statement page = KeysetPage::next(
        *m_db, QStringLiteral("select %1 from %2 where (%3)").arg(m_selectList.join(QStringLiteral(", ")), m_from, m_condition),
        m_values, m_keys, last, m_pageSize);
    KeysetPage::Page read = KeysetPage::read(*m_db, page);
    if (m_fields.isEmpty()) {
        m_fields = read.fields;
        for (const QString &key : m_keys)
            m_keyColumns << int(m_fields.indexOf(resultName(key)));
    }
    return std::move(read.rows);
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
    return !parent.isValid() && !m_exhausted && m_failure.isEmpty();
}

void PagedTableList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QVector<QVector<QVariant>> page;
    try {
        page = readPage();
    } catch (const DbError &e) {
        // Asked for by a view while it paints: the list stops where it is, is not taken for
        // whole, and says so; no read is tried again until the list is loaded again.
        m_failure = e.text();
        emit readFailed(QStringLiteral("读取数据失败！列表只读出了 %1 行（共 %2 行），其余的行没有读出。\n%3")
                            .arg(m_rows.size())
                            .arg(m_total)
                            .arg(e.text()));
        return;
    }
    // A page shorter than the page size is taken as the end. A full last page leads to one more
    // read, which comes back empty and returns here without inserting rows.
    m_exhausted = page.size() < m_pageSize;
    if (page.isEmpty())
        return;
    const int first = int(m_rows.size());
    // New rows go directly after the ones held; with 500 held and 500 read, rows 500 to 999 are
    // inserted.
    beginInsertRows({}, first, first + int(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
}
