#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// A read-only list of one table's rows that meet a condition, in the order of a unique key,
// read a page at a time as a view asks for more (canFetchMore/fetchMore). Each page is its own
// statement, finished at once: a long list kept on screen holds no statement open, so the
// connection keeps seeing what other programs write and the backup can run.
class PagedTableList : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PagedTableList(QObject *parent = nullptr);

    // `fields` of `table` where `condition` holds (its placeholders bound to `values`), ordered
    // by `key`, a field with a unique index among `fields`. Counts the rows and reads the first
    // page. The database must outlive the list's use. Throws DbError; the list is empty then.
    void load(const Database &db, const QString &table, const QStringList &fields, const QString &key,
              const QString &condition, const QVariantList &values);
    void clear();
    void setPageSize(int rows) { m_pageSize = rows; }

    // Rows that met the condition when the list was loaded.
    int totalCount() const { return m_total; }
    // Rows read so far.
    int count() const { return int(m_rows.size()); }
    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QVector<QVector<QVariant>> readPage() const;

    const Database *m_db = nullptr;
    QString m_table;
    QStringList m_fields;
    QString m_key;
    int m_keyColumn = -1;
    QString m_condition;
    QVariantList m_values;
    int m_pageSize = 500;
    int m_total = 0;
    bool m_exhausted = true;
    QVector<QVector<QVariant>> m_rows;
};
