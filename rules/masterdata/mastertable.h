#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class Database;

// The rows of one master table as a grid editor keeps them: loaded by the editor's list query,
// edited, appended and deleted in memory, and written back in one of two modes.
//
// Cached: every change waits for save(), which writes them all in one transaction.
// Direct: a row is written when it is posted (the cursor leaves it, or save() posts the current
// row); a delete is written at once.
//
// Only what the user changed is written: an UPDATE sets the changed columns alone and finds the
// row by the code it had when it was read, so figures that other windows post meanwhile (a
// supplier's LJJE and ZHQK) are never written back with the values read at opening.
class MasterTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Mode { Cached, Direct };

    struct Definition
    {
        QString table;              // one of our own table names
        QString listSql;            // the list: one query over that table
        QVariantList listParams;
        Mode mode = Mode::Cached;
        QString keyField = QStringLiteral("BM");
        QVariantMap newRowValues;   // what a new row starts with (not counted as typed)
        bool tracksChanges = true;  // false: nothing sets the changed flag
    };

    explicit MasterTable(Database &db, Definition definition, QObject *parent = nullptr);

    const Definition &definition() const { return m_def; }
    Mode mode() const { return m_def.mode; }

    // Reads the list again; changes not written are dropped and the changed flag cleared.
    // Throws DbError (the list is then empty).
    void reload();

    int fieldIndex(const QString &field) const; // -1 when the list has no such field
    QStringList fields() const { return m_fields; }
    QVariant value(int row, const QString &field) const;
    // An edit by the user: marks the row and the window as changed, then runs fieldEdited().
    bool setValue(int row, const QString &field, const QVariant &value);

    // The window's changed flag (see Definition::tracksChanges).
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed);

    bool isNew(int row) const;
    // A new row nothing was typed into: it is never written.
    bool isUntouched(int row) const;
    // Something of the row waits to be written.
    bool isPending(int row) const;

    // Appends an empty row (with the new-row values) at the end; answers its row.
    int appendRow();
    // Removes a row. Direct mode deletes a stored row in the database at once and throws DbError
    // when that fails (the row then stays).
    void removeRow(int row);
    // Direct mode writes the row's changes now; throws DbError and keeps them when that fails.
    // Cached mode keeps them for save(). An untouched new row is dropped instead.
    void postRow(int row);

    // "保存": in one transaction, cached mode writes every change (deletes, edits, new rows),
    // direct mode posts `currentRow`. On success the changed flag is cleared and the rows written
    // are read again (the rest of the list is not: a save costs what was changed). Throws
    // DbError after the rollback, with every change still held.
    void save(int currentRow);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void changedFlagChanged(bool changed);

protected:
    // A field of `row` was edited by the user: the place for an editor's own follow-up rules.
    virtual void fieldEdited(int row, const QString &field);

    Database &db() const { return m_db; }

private:
    struct Row
    {
        QVector<QVariant> values;
        QVector<QVariant> stored; // as read (empty for a new row)
        QVariant key;             // the code as read
        bool isNew = false;
        bool typed = false;       // the user entered something (new rows)
        QSet<int> changed;        // columns edited since read or written
    };

    void writeRow(const Row &row);
    // After a row was written: its changes are gone and it shows what is stored now.
    void markWritten(int row);
    void setChangedFlag();

    Database &m_db;
    Definition m_def;
    QStringList m_fields;
    QVector<Row> m_rows;
    QVariantList m_deletedKeys; // cached deletes of stored rows
    bool m_changed = false;
};
