/*
 * Keeps a document's lines as QVariant vectors in column-list order, shows them to views as a flat
 * table and tracks whether anything changed since the last load or save. setValue records a Change
 * snapshot of the line while lineFieldChanged is emitted. A handler can then read old values or
 * refuse the change, and a refusal writes the snapshot back. Ids come from a counter that is never
 * reset, so an id names one line across resets, inserts and removals.
 */
#include "rules/documents/documentlines.h"

#include "core/database.h"
#include "core/decimal.h"

DocumentLines::DocumentLines(const QStringList &columns, QObject *parent)
    : QAbstractTableModel(parent)
{
    // Names are stored in capitals and lookups capitalise the field, so "spbm" finds SPBM. With
    // duplicate names, only the first can be reached by name.
    for (const QString &c : columns)
        m_columns << c.toUpper();
}

int DocumentLines::columnOf(const QString &field) const
{
    return m_columns.indexOf(field.toUpper());
}

DocumentLines::Line DocumentLines::newLine()
{
    // Pre-increment makes the first id 1, keeping 0 for "no line". reset does not rewind the
    // counter, so ids are never reused.
    return Line{++m_lastId, QVector<QVariant>(m_columns.size())};
}

void DocumentLines::reset(const QVector<QSqlRecord> &rows)
{
    beginResetModel();
    m_lines.clear();
    for (const QSqlRecord &r : rows) {
        Line line = newLine();
        for (int c = 0; c < m_columns.size(); ++c) {
            // Columns missing from the record stay invalid, and record fields outside the column
            // list are ignored.
            const int i = r.indexOf(m_columns.at(c));
            if (i >= 0)
                line.values[c] = r.value(i);
        }
        m_lines.append(line);
    }
    // Cleared before the signals, so their handlers see no pending change.
    m_pending = false;
    endResetModel();
    emit linesChanged();
}

void DocumentLines::clear()
{
    reset({});
}

DocumentLines::LineId DocumentLines::lineId(int row) const
{
    return row >= 0 && row < m_lines.size() ? m_lines.at(row).id : 0;
}

int DocumentLines::rowOf(LineId id) const
{
    // Real ids start at 1, so 0 never matches. The search is linear in the line count.
    if (id == 0)
        return -1;
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines.at(row).id == id)
            return row;
    }
    return -1;
}

QVariant DocumentLines::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    if (row < 0 || row >= m_lines.size() || c < 0)
        return {};
    return m_lines.at(row).values.at(c);
}

QVariantMap DocumentLines::line(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= m_lines.size())
        return map;
    for (int c = 0; c < m_columns.size(); ++c)
        map.insert(m_columns.at(c), m_lines.at(row).values.at(c));
    return map;
}

bool DocumentLines::setValueQuietly(int row, const QString &field, const QVariant &value)
{
    const int c = columnOf(field);
    // Marks the lines as pending and updates views through dataChanged, but emits no
    // lineFieldChanged.
    if (m_readOnly || row < 0 || row >= m_lines.size() || c < 0)
        return false;
    m_lines[row].values[c] = value;
    m_pending = true;
    emit dataChanged(index(row, c), index(row, c));
    return true;
}

bool DocumentLines::setValue(int row, const QString &field, const QVariant &value)
{
    if (m_readOnly || row < 0 || row >= m_lines.size() || columnOf(field) < 0)
        return false;
    // Keeps the pending flag and the whole line as they were, then tells the document. Handlers
    // may set fields again (a nested Change on top), refuse, or remove the line. takeLast pops
    // only this call's record. rowOf finds where the line is now: if a handler removed it, at is
    // -1 and false is returned with nothing restored.
    const bool pending = m_pending;
    m_changes.append(Change{m_lines.at(row).id, m_lines.at(row).values, false});
    setValueQuietly(row, field, value);
    emit lineFieldChanged(row, field.toUpper());
    const Change change = m_changes.takeLast();
    const int at = rowOf(change.id);
    if (!change.refused)
        return at >= 0;
    // The whole line and the earlier pending flag come back. This is skipped if the line is gone
    // or the lines turned read-only during the handler.
    if (at >= 0 && !m_readOnly) {
        m_lines[at].values = change.before;
        m_pending = pending;
        emit dataChanged(index(at, 0), index(at, int(m_columns.size()) - 1));
        emit lineRestored(at);
    }
    return false;
}

bool DocumentLines::refuseChange(int row)
{
    const LineId id = lineId(row);
    // Only the innermost change can be refused, and only by the row of its own line.
    if (id == 0 || m_changes.isEmpty() || m_changes.last().id != id)
        return false;
    m_changes.last().refused = true;
    return true;
}

bool DocumentLines::changeRefused(int row) const
{
    const LineId id = lineId(row);
    return id != 0 && !m_changes.isEmpty() && m_changes.last().id == id && m_changes.last().refused;
}

QVariant DocumentLines::valueBeforeChange(int row, const QString &field) const
{
    const LineId id = lineId(row);
    const int c = columnOf(field);
    if (id == 0 || c < 0 || m_changes.isEmpty() || m_changes.last().id != id)
        return {};
    // Read from the snapshot taken before the write, not from the current values.
    return m_changes.last().before.at(c);
}

int DocumentLines::insertLine(int row)
{
    if (m_readOnly)
        return -1;
    // A negative row or one past the end appends. row == size also appends.
    const int at = (row < 0 || row > m_lines.size()) ? m_lines.size() : row;
    beginInsertRows({}, at, at);
    m_lines.insert(at, newLine());
    endInsertRows();
    m_pending = true;
    emit linesChanged();
    return at;
}

bool DocumentLines::removeLine(int row)
{
    if (m_readOnly || row < 0 || row >= m_lines.size())
        return false;
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    m_pending = true;
    emit linesChanged();
    return true;
}

int DocumentLines::appendLines(const QStringList &fields, const QVector<QVector<QVariant>> &rows)
{
    if (m_readOnly)
        return -1;
    const int at = m_lines.size();
    // Empty input returns the current count without signals and without marking anything pending.
    if (rows.isEmpty())
        return at;
    QVector<int> columns;
    // Fields the table lacks map to -1 and are skipped. Values past the field list are dropped,
    // and fields a short row lacks stay invalid.
    for (const QString &f : fields)
        columns << columnOf(f);
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_lines.reserve(at + rows.size());
    for (const QVector<QVariant> &given : rows) {
        Line line = newLine();
        for (qsizetype i = 0; i < given.size() && i < columns.size(); ++i) {
            if (columns.at(i) >= 0)
                line.values[columns.at(i)] = given.at(i);
        }
        m_lines.append(std::move(line));
    }
    endInsertRows();
    m_pending = true;
    emit linesChanged();
    return at;
}

double DocumentLines::sum(const QString &field) const
{
    const int c = columnOf(field);
    double total = 0;
    if (c < 0)
        return total;
    for (const auto &line : m_lines)
        total = Decimal::quantize(total + Database::toNumber(line.values.at(c)));
    return total;
}

int DocumentLines::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children.
    return parent.isValid() ? 0 : m_lines.size();
}

int DocumentLines::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DocumentLines::data(const QModelIndex &index, int role) const
{
    // Only display and edit roles carry values; every other role gets an invalid QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_lines.at(index.row()).values.at(index.column());
}

bool DocumentLines::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // View edits go through setValue, so the document is told of them and can refuse them.
    return setValue(index.row(), m_columns.at(index.column()), value);
}

QVariant DocumentLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The column header shows the capitalised field name.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DocumentLines::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every cell is editable unless the lines are read-only.
    if (index.isValid() && !m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}
