#pragma once

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// The lines of one document, held in memory until the document is saved. Field names are the
// line table's column names in capitals. Every insert, edit and removal counts as a pending change.
class DocumentLines : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DocumentLines(const QStringList &columns, QObject *parent = nullptr);

    const QStringList &columns() const { return m_columns; }
    int count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Replaces the lines by stored rows; no pending change afterwards.
    void reset(const QVector<QSqlRecord> &rows);
    void clear();

    QVariant value(int row, const QString &field) const;
    QVariantMap line(int row) const;
    // Sets a field and tells the document (lineFieldChanged) so it can recompute the line.
    void setValue(int row, const QString &field, const QVariant &value);
    // Sets a field without telling anybody: for the document's own recalculations.
    void setValueQuietly(int row, const QString &field, const QVariant &value);

    // A new empty line before `row` (at the end when row is out of range); returns its index.
    int insertLine(int row);
    void removeLine(int row);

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

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

signals:
    void lineFieldChanged(int row, const QString &field);
    void linesChanged(); // inserted or removed lines, or a reset

private:
    int columnOf(const QString &field) const;

    QStringList m_columns;
    QVector<QVector<QVariant>> m_lines;
    bool m_pending = false;
    bool m_readOnly = false;
};
