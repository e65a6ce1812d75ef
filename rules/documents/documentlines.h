#pragma once

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// The lines of one document, held in memory until the document is saved. Field names are the
// line table's column names in capitals. Every insert, edit and removal counts as a pending change.
// Each line has an id that stays its own while lines are inserted or removed around it, so a
// caller that started a line can find it again, or learn that it is gone.
// While read-only (an approved document) lines cannot be edited, inserted or removed.
class DocumentLines : public QAbstractTableModel
{
    Q_OBJECT
public:
    using LineId = quint64; // 0: no line

    explicit DocumentLines(const QStringList &columns, QObject *parent = nullptr);

    const QStringList &columns() const { return m_columns; }
    int count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Replaces the lines by stored rows; no pending change afterwards.
    void reset(const QVector<QSqlRecord> &rows);
    void clear();

    // The id of the line at `row` (0 when out of range), and the row that line is at now (-1
    // when it has been removed).
    LineId lineId(int row) const;
    int rowOf(LineId id) const;

    QVariant value(int row, const QString &field) const;
    QVariantMap line(int row) const;
    // Sets a field and tells the document (lineFieldChanged) so it can recompute the line.
    // False when there is no such line or field, or the lines are read-only, or the document
    // refused the change (refuseChange()): the line then holds again every value it held before,
    // or removed the line (a goods code refused on a line just started).
    bool setValue(int row, const QString &field, const QVariant &value);
    // While the document is told of a change to the line at `row`: refuses it, so that setValue()
    // puts the whole line back as it was (a refused cell never keeps what was refused, nor the
    // figures worked out from it). False when no change of that line is being told.
    bool refuseChange(int row);
    // Whether the change being told to the line at `row` has been refused already.
    bool changeRefused(int row) const;
    // While a change to the line at `row` is being told: what `field` held before it. Invalid
    // otherwise.
    QVariant valueBeforeChange(int row, const QString &field) const;
    // Sets a field without telling anybody: for the document's own recalculations.
    bool setValueQuietly(int row, const QString &field, const QVariant &value);

    // A new empty line before `row` (at the end when row is out of range); returns its index,
    // -1 while read-only.
    int insertLine(int row);
    // Many new lines at the end at once, each row holding the values of `fields` in that order
    // (fields the table lacks are left out), with one change signal for them all: for lists of
    // thousands of lines. Returns the row of the first, -1 while read-only.
    int appendLines(const QStringList &fields, const QVector<QVector<QVariant>> &rows);
    bool removeLine(int row);

    bool hasPendingChanges() const { return m_pending; }
    void markSaved() { m_pending = false; }

    // Quantised sum of a field over the lines; throws Decimal::RangeError beyond the amount range.
    double sum(const QString &field) const;

    // QAbstractTableModel: one column per field.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Set by the document from its approval state.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

signals:
    void lineFieldChanged(int row, const QString &field);
    void linesChanged(); // inserted or removed lines, or a reset
    void lineRestored(int row); // a refused change was taken back

private:
    struct Line
    {
        LineId id = 0;
        QVector<QVariant> values;
    };

    int columnOf(const QString &field) const;
    Line newLine();

    // A change being told to the document, innermost last.
    struct Change
    {
        LineId id = 0;
        QVector<QVariant> before;
        bool refused = false;
    };

    QStringList m_columns;
    QVector<Line> m_lines;
    QVector<Change> m_changes;
    LineId m_lastId = 0;
    bool m_pending = false;
    bool m_readOnly = false;
};
