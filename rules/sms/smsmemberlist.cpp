/*
 * Holds member rows copied from BM_KH in memory for the SMS window. Each loader builds its
 * statement and passes it to load(), which reads every field name and value first and then swaps
 * the whole contents in one model reset. The QF column, when the table has one, is the tick
 * column: load() either clears it or turns it into 0 or 1, and setTicked() and setData() keep it
 * at 0 or 1. Edits change only the in-memory copy and signal the one changed cell.
 */
#include "rules/sms/smsmemberlist.h"

#include "core/database.h"
#include "rules/members/birthdaywindow.h"

#include <QSqlQuery>
#include <QSqlRecord>

SmsMemberList::SmsMemberList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SmsMemberList::loadForOpening(Database &db)
{
    // The row with code '999' is left out, and clearTicks is true, so every tick starts at 0.
    load(db, QStringLiteral("select * from BM_KH where BM <> '999' order by BM"), {}, true);
}

void SmsMemberList::loadBirthdays(Database &db, const QDate &today, int days)
{
    const BirthdayWindow window(today, days);
    // The window supplies both the where text and its bound values, so the placeholders and the
    // values always match.
    load(db, QStringLiteral("select * from BM_KH where ") + window.condition() + QStringLiteral(" order by BM"),
         window.conditionValues(), false);
}

void SmsMemberList::loadAll(Database &db)
{
    // Ordering by the database's insertion-order column gives the rows in the order they were
    // stored, not by code.
    load(db, QStringLiteral("select * from BM_KH order by ") + db.insertionOrder(), {}, false);
}

void SmsMemberList::load(Database &db, const QString &sql, const QVariantList &values, bool clearTicks)
{
    // The query runs and is read to the end before beginResetModel(), so if it throws, the old
    // rows stay and views see no half reset.
    QSqlQuery query = db.exec(sql, values); // throws DbError
    QStringList fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        // Each row is sized to the field count, so every column index below fieldIndex's results
        // is valid.
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row[i] = query.value(i);
        rows.append(std::move(row));
    }
    query.finish();

    beginResetModel();
    m_fields = fields;
    m_rows = std::move(rows);
    // When there is no QF field this is -1, and the tick functions then read false and change
    // nothing.
    m_tick = fieldIndex(QStringLiteral("QF"));
    for (auto &row : m_rows) {
        if (m_tick >= 0)
            row[m_tick] = clearTicks ? 0 : (row[m_tick].toInt() != 0 ? 1 : 0);
    }
    endResetModel();
}

int SmsMemberList::fieldIndex(const QString &field) const
{
    // Names match without regard to case, and the first match wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SmsMemberList::ticked(int row) const
{
    // A row out of range reads as not ticked instead of failing.
    return m_tick >= 0 && row >= 0 && row < m_rows.size() && m_rows.at(row).at(m_tick).toInt() != 0;
}

void SmsMemberList::setTicked(int row, bool on)
{
    // Setting the value a row already has returns early, so no dataChanged is sent.
    if (m_tick < 0 || row < 0 || row >= m_rows.size() || ticked(row) == on)
        return;
    m_rows[row][m_tick] = on ? 1 : 0;
    const QModelIndex i = index(row, m_tick);
    emit dataChanged(i, i);
}

QVariant SmsMemberList::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).at(column);
}

int SmsMemberList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int SmsMemberList::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant SmsMemberList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(index.row()).at(index.column());
}

bool SmsMemberList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Edits to the tick column go through setTicked(), so any non-zero value (for example 3) is
    // stored as 1. The call answers true even when nothing changed.
    if (index.column() == m_tick) {
        setTicked(index.row(), value.toInt() != 0);
        return true;
    }
    m_rows[index.row()][index.column()] = value;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SmsMemberList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable, the tick column included.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant SmsMemberList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    // Vertical headers, other roles and sections out of range fall to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}
