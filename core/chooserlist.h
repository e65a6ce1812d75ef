#pragma once

#include "core/gridcolumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;
class QTimer;

// What a pick did. A pick on an empty list writes nothing and leaves the chooser open.
enum class ChooserPick {
    NoRow, // nothing to pick: nothing written, the chooser stays open
    Written, // written into the caller (or nothing to write for its tag); the chooser closed
};

// The read-only list of a chooser: rows loaded once per showing and filtered in memory. The
// filter keeps the rows where one of the filter fields contains the typed text, without regard
// to case (pinyin initials are stored in capitals and typed in lower case). The filter fields of
// all rows are kept upper-cased in one text, so a keystroke is one search through it.
//
// A long list may be read a page at a time (loadByPages): the first page at once, the next as a
// view scrolls to the end, and, where the filter must soon see every row, the rest while the
// event loop is idle. Rows arrive in key order, so a row shown keeps its place as more arrive.
//
// Rows are addressed as the list shows them (after the filter). The model has one section per
// loaded field, titled by the field name, holding the stored value; the chooser's grid columns
// (captions, formats, hidden columns) describe how a data grid shows them.
class ChooserList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Format {
        Plain, // as stored, numbers as plain text
        Date, // the day of a stored date and time
        Fixed2, // "#0.00": quantities, amounts and costs
        Price, // the price display format of the run (see setPriceFormat)
    };
    struct Column
    {
        QString field;
        QString caption;
        Format format = Format::Plain;
        bool hidden = false;
    };

    explicit ChooserList(QObject *parent = nullptr);

    void setColumns(const QVector<Column> &columns);
    const QVector<Column> &columns() const { return m_columns; }
    // The columns for a data grid, with the price format of the moment.
    QVector<GridColumn> gridColumns() const;
    void setFilterFields(const QStringList &fields);
    // "#0.00", "#0.000", "#0.0", or empty for no display format.
    void setPriceFormat(const QString &format);
    QString priceFormat() const { return m_priceFormat; }

    // Replaces the rows by the result of a query; the fields are the query's columns. The filter
    // text stays and applies to the new rows. Throws DbError.
    void load(const Database &db, const QString &sql, const QVariantList &params = {});
    // Replaces the rows by those of `select` ("select ... from ... where (...)", no ORDER BY),
    // ordered by `keys` (columns of the select list, unique together), a page at a time; with
    // `readRestWhenIdle` the rows not shown yet are read while the event loop is idle. Reads the
    // first page; throws DbError.
    void loadByPages(const Database &db, const QString &select, const QVariantList &params, const QStringList &keys,
                     bool readRestWhenIdle);
    // Whether every row has been read. A list whose page read failed is not: it stays as it is
    // until readRest() reads on.
    bool isComplete() const { return m_pages.db == nullptr; }
    // Reads the rows not read yet. Throws DbError; the rows read stay.
    void readRest();
    // The reason the last page read failed, while the list has stopped short because of it.
    QString readFailure() const { return m_pages.failure; }

signals:
    // A page read while nobody waited for it (idle, or a view scrolling) failed: the list stops
    // short of its end and its filter finds nothing past that point. `text` says so.
    void readFailed(const QString &text);

public:
    // No more pages while idle (the list's chooser closed); the view may still ask for more.
    void stopReadingWhenIdle();
    // Replaces the fields and rows by the caller's own.
    void setRows(const QStringList &fields, QVector<QVector<QVariant>> rows);
    void clear();

    // Empty text shows every row.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }

    const QStringList &fieldNames() const { return m_fields; }
    bool hasField(const QString &field) const;
    int totalCount() const { return int(m_rows.size()); }
    int count() const { return int(m_visible.size()); }
    // Value of a field of a shown row; invalid for an unknown field or row.
    QVariant value(int row, const QString &field) const;
    // All fields of a shown row, in field order.
    const QVector<QVariant> &record(int row) const { return m_rows.at(m_visible.at(row)); }
    // The text the grid column `column` (of columns()) shows in a row.
    QString displayText(int row, int column) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    int fieldIndex(const QString &field) const;
    void rebuildKeys();
    // Adds the filter keys of the rows from `first` on.
    void appendKeys(int first);
    bool rowHasFilter(int row) const;
    // Recomputes the shown rows; `narrow` keeps looking only among the rows shown now.
    void applyFilter(bool narrow);
    // Reads the next page (of `rows` rows) and shows those of its rows the filter keeps.
    void readPage(int rows);
    void readPageWhenIdle(int delayMs);
    void stopPaging();
    // A read nobody waited for failed: the list stays incomplete and says so.
    void pageReadFailed(const QString &reason);
    GridColumn gridColumn(const Column &column) const;

    QVector<Column> m_columns;
    QStringList m_filterFields;
    QString m_priceFormat;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    QVector<QVector<QVariant>> m_rows;
    // Every row's upper-cased filter fields, each followed by a separator nobody types; row i's
    // begin at m_keyStart[i] (one more entry marks the end).
    QString m_keyText;
    QVector<qsizetype> m_keyStart{0};
    QVector<int> m_visible;
    struct Pages
    {
        const Database *db = nullptr; // null: every row read
        QString select;
        QVariantList params;
        QStringList keys;
        QVector<int> keyColumns;
        bool whenIdle = false;
        QString failure; // set: the last read failed, and no view asks again
    } m_pages;
    QTimer *m_idleTimer = nullptr;
    bool m_resetting = false;
    QString m_filterText;
    QString m_filterKey; // upper-cased filter text
};
