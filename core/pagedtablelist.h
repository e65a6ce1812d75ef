#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// The statement of one page of a list read in the order of a unique key, each page starting
// after the key of the last row read: no OFFSET walked again, so a page deep in a long list
// costs what the first does. A key may be several columns (a goods code and its batch) and may
// hold NULLs, which each engine orders as its own ORDER BY does (first on the file, last on the
// server), so the pages together hold every row once.
namespace KeysetPage {

struct Statement
{
    QString sql;
    QVariantList values;
};

// `select` is "select ... from ... where (...)" with its `values`; `keys` are the expressions of
// the key as the statement names them ("k.SPBM"); `last` the key values of the last row read
// (empty: the first page).
Statement next(const Database &db, const QString &select, const QVariantList &values, const QStringList &keys,
               const QVector<QVariant> &last, int pageSize);

struct Page
{
    QStringList fields; // as the result names them
    QVector<QVector<QVariant>> rows;
};
// Runs a page's statement and reads its rows; the statement is finished at once. Throws DbError.
Page read(const Database &db, const Statement &statement);

} // namespace KeysetPage

// A read-only list of rows that meet a condition, in the order of a unique key, read a page at
// a time as a view asks for more (canFetchMore/fetchMore). Each page is its own statement,
// finished at once: a long list kept on screen holds no statement open, so the connection keeps
// seeing what other programs write and the backup can run.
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
    // The same over a join: `from` is the FROM clause ("BM_SP s join KC_KCDTB k on k.SPBM = s.BM"),
    // `fields` the select list ("s.MC as SPMC"; a row's fields are named as the result names
    // them), `keys` columns of the select list, by their qualified names ("k.SPBM", "k.SCPH"),
    // unique together.
    void load(const Database &db, const QString &from, const QStringList &fields, const QStringList &keys,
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
    // The reason a page read failed: the list stopped short of its end until it is loaded again.
    QString readFailure() const { return m_failure; }

signals:
    // A page a view asked for could not be read; `text` says that the list stopped short.
    void readFailed(const QString &text);

private:
    // The page after the rows read; the first also names the fields.
    QVector<QVector<QVariant>> readPage();

    const Database *m_db = nullptr;
    QString m_from;
    QStringList m_selectList;
    QStringList m_fields;
    QStringList m_keys;
    QVector<int> m_keyColumns;
    QString m_condition;
    QVariantList m_values;
    int m_pageSize = 500;
    int m_total = 0;
    bool m_exhausted = true;
    QString m_failure;
    QVector<QVector<QVariant>> m_rows;
};
