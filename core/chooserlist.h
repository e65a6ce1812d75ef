#pragma once

#include "core/gridcolumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// What a pick did. A pick on an empty list writes nothing and leaves the chooser open.
enum class ChooserPick {
    NoRow, // nothing to pick: nothing written, the chooser stays open
    Written, // written into the caller (or nothing to write for its tag); the chooser closed
};

// The read-only list of a chooser: rows loaded once per showing and filtered in memory. The
// filter keeps the rows where one of the filter fields contains the typed text, without regard
// to case (pinyin initials are stored in capitals and typed in lower case). Each row keeps its
// filter fields upper-cased in one key, so a keystroke is one substring search per row.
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

private:
    int fieldIndex(const QString &field) const;
    void rebuildKeys();
    // Recomputes the shown rows; `narrow` keeps looking only among the rows shown now.
    void applyFilter(bool narrow);
    GridColumn gridColumn(const Column &column) const;

    QVector<Column> m_columns;
    QStringList m_filterFields;
    QString m_priceFormat;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    QVector<QVector<QVariant>> m_rows;
    QVector<QString> m_keys; // upper-cased filter fields, joined by a separator nobody types
    QVector<int> m_visible;
    QString m_filterText;
    QString m_filterKey; // upper-cased filter text
};
