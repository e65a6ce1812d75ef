#pragma once

#include "core/gridcolumn.h"
#include "core/tablesnapshot.h"

#include <QSortFilterProxyModel>
#include <QVector>

// A source model that answers the quick filter from its own rows, without copying every cell
// into a QVariant: a list of 200,000 goods is filtered at each keystroke.
class QuickFilterSource
{
public:
    virtual ~QuickFilterSource() = default;
    // Whether the row stays shown: the text of one of `columns` contains `text` (case ignored),
    // or the row is kept in the filter (see DataGridModel::KeepInFilterRole).
    virtual bool rowMatches(int row, const QVector<int> &columns, const QString &text) const = 0;
};

// The model a data grid shows: it sits on any source model (a query, a table being edited, a
// list of rows) and adds what the grid columns describe: titles, display formats, check boxes,
// read-only columns, the quick filter and the footer row. Columns are not remapped: section s
// of this model is source column s. Grid column i is described by column(i) and shows section
// column(i).sourceColumn; the view hides sections that no grid column describes.
class DataGridModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Raw caption of a section ("Top|Sub" kept), for the header painter.
    static constexpr int CaptionRole = Qt::UserRole + 1;
    // Asked of a source row's first column: true keeps the row through the quick filter, so a
    // row being worked on does not vanish while its texts stop matching.
    static constexpr int KeepInFilterRole = Qt::UserRole + 2;

    explicit DataGridModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // Empty list: one column per source column, titled by its header.
    void setColumns(const QVector<GridColumn> &columns);
    int gridColumnCount() const { return int(m_columns.size()); }
    const GridColumn &column(int gridColumn) const { return m_columns.at(gridColumn); }
    GridColumn &columnRef(int gridColumn) { return m_columns[gridColumn]; }
    int gridColumnOf(const QString &field) const;        // -1 when none
    int gridColumnOfSection(int sourceColumn) const;     // -1 when the section has no column
    ColumnKind kindOf(int gridColumn) const;             // Auto resolved
    // The kind of a field of one table of the schema; Auto when the table has no such field.
    // Columns left Auto are guessed from all tables, which fails where they disagree (SL).
    static ColumnKind fieldKind(const QString &table, const QString &field);
    Qt::Alignment alignmentOf(int gridColumn) const;
    void setDisplayFormat(int gridColumn, const QString &format);
    // Colour of the column's text (a QColor in the variant); invalid: the style's.
    void setForeground(int gridColumn, const QVariant &color);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Rows whose text in one of `fields` contains `text` (case ignored); empty text: all rows.
    void setQuickFilter(const QString &text, const QStringList &fields);

    // Footer row. Sums are over the rows shown, quantised to six decimals; they fetch the rest
    // of a lazily fetching source first. A sum beyond the amount range is NaN, and its text
    // says so.
    QString footerText(int gridColumn) const;
    double footerSum(int gridColumn) const;
    void setFooterText(int gridColumn, const QString &text); // makes the footer a fixed text
    void fetchAll();

    // Text of a value as a column shows it.
    static QString displayText(const QVariant &value, ColumnKind kind, const QString &format);
    // A cell shows at most this many characters of its text: the text layout of a name of
    // millions of characters takes the program down, and no cell is that wide.
    static constexpr qsizetype MaxShownCharacters = 1000;
    // `text` as a cell shows it: cut to MaxShownCharacters with "…" after.
    static QString shownInCell(const QString &text);
    static QString formatNumber(double value, const QString &format);

    // Fields shown (fieldVisible) in grid order, rows in view order.
    TableSnapshot snapshot(const QVector<int> &gridOrder = {}) const;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void footerChanged();
    void columnsChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void resolveColumns();
    void invalidateFooter();
    const GridColumn *columnOfSection(int proxySection) const;
    void computeFooter() const;

    const QuickFilterSource *m_quickSource = nullptr;
    QVector<GridColumn> m_columns;
    QVector<ColumnKind> m_kinds;
    QVector<int> m_sectionToColumn; // source column -> grid column, -1 none
    bool m_defaultColumns = true;
    bool m_readOnly = false;
    QString m_filterText;
    QVector<int> m_filterColumns;
    mutable bool m_footerDirty = true;
    mutable QVector<double> m_sums;
    // Keys of the column being sorted, by source row, read once per sort.
    QVector<double> m_numberKeys;
    QVector<QVariant> m_keys;
};
