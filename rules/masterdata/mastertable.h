#pragma once

#include "core/database.h"
#include "core/gridmodel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlQuery>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class Database;
class QTimer;
class TDM_CS;

// The rows of one master table as a grid editor keeps them: loaded by the editor's list query,
// edited, appended and deleted in memory, and written back in one of two modes.
//
// Cached: every change waits for save(), which writes them all in one transaction.
// Direct: a row is written when it is posted (the cursor leaves it, or save() posts the current
// row); a delete is written at once.
//
// Only what the user changed is written: an UPDATE sets the changed columns alone and finds the
// row by the code it had when it was read, so figures that other windows post meanwhile (a
// supplier's LJJE and ZHQK) are never written back with the values read at opening. A row
// another desktop deleted meanwhile fails the save (RowGone) instead of changing nothing.
class MasterTable : public QAbstractTableModel, public QuickFilterSource
{
    Q_OBJECT
public:
    // A changed row that is no longer stored: another desktop deleted it. Nothing of the save
    // is written.
    class RowGone : public DbError
    {
    public:
        using DbError::DbError;
    };

    enum class Mode { Cached, Direct };
    // Statements prepared for the rows of one write, by their text.
    using Statements = QHash<QString, QSqlQuery>;

    struct Definition
    {
        QString table;              // one of our own table names
        QString listSql;            // the list: one query over that table
        QVariantList listParams;
        Mode mode = Mode::Cached;
        QString keyField = QStringLiteral("BM");
        QVariantMap newRowValues;   // what a new row starts with (not counted as typed)
        bool tracksChanges = true;  // false: nothing sets the changed flag
        // Not empty: the list is read a page at a time in the order of these fields (unique
        // together), the first page at once and the rest while the event loop is idle; listSql
        // is then "select ... from <table> where (...)" without ORDER BY. A list with a row
        // whose key holds a NULL is read whole, in the same order.
        QStringList pageKeys;
    };

    explicit MasterTable(Database &db, Definition definition, QObject *parent = nullptr);

    const Definition &definition() const { return m_def; }
    Mode mode() const { return m_def.mode; }
    // Another list query over the same table; the next reload() reads it.
    void setList(const QString &sql, const QVariantList &params = {});
    // The fields the editor's filter box searches. Each load keeps their text, case folded, in
    // one block, so a keystroke over 200,000 rows reads memory in order instead of every cell.
    void setSearchFields(const QStringList &fields);

    // Reads the list again; changes not written are dropped and the changed flag cleared.
    // Throws DbError (the list is then empty).
    void reload();
    // Whether every row of the list has been read (see Definition::pageKeys).
    bool isComplete() const { return !m_paging.active; }
    // Reads the rows not read yet: the filter, a new row's code, export, print and the pinyin
    // walk need the whole list. Throws DbError; the rows read stay.
    void readRest();
    // The rows of the list: those held and those not read yet.
    int listedCount() const;

    int fieldIndex(const QString &field) const; // -1 when the list has no such field
    QStringList fields() const { return m_fields; }
    QVariant value(int row, const QString &field) const;
    // An edit by the user: refused (false) when acceptEdit() says no; otherwise marks the row and
    // the window as changed, then runs fieldEdited().
    bool setValue(int row, const QString &field, const QVariant &value);
    // A value the editor's own rules put in (a generated code, a pasted field): written like a
    // typed one, but never refused by acceptEdit().
    bool assignValue(int row, const QString &field, const QVariant &value);
    // The row read with that code (its code as read), or -1.
    int rowOfKey(const QVariant &key) const;
    // Reads `fields` of that stored row again (figures another window wrote). A field the user
    // changed keeps the typed value. Throws DbError.
    void refreshFields(int row, const QStringList &fields);

    // The window's changed flag (see Definition::tracksChanges).
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed);

    bool isNew(int row) const;
    // A new row nothing was typed into: it is never written.
    bool isUntouched(int row) const;
    // Something of the row waits to be written.
    bool isPending(int row) const;

    // Appends an empty row (with the new-row values) at the end, after the rest of the list is
    // read; answers its row. Throws DbError when the rest cannot be read (nothing is added).
    int appendRow();
    // Removes a row, unless deleteRefusal() refuses it: then answers that text and the row stays.
    // Direct mode deletes a stored row in the database at once, in one transaction with the
    // refusal test, and throws DbError when that fails (the row then stays).
    QString removeRow(int row);
    // What removeRow() would refuse the stored row with now (empty: nothing; a new row: always
    // empty), for asking only about a delete that can happen. Throws DbError.
    QString removalRefusal(int row);
    // Direct mode writes the row's changes now; throws DbError and keeps them when that fails.
    // Cached mode keeps them for save(). An untouched new row is dropped instead.
    void postRow(int row);
    // Drops what the row holds that was not written: a new row goes, an edited row shows what
    // was read (or last written) again. Nothing is written.
    void discardRow(int row);
    // Direct mode writes the changes of these rows in one transaction; throws DbError after the
    // rollback, every change still held. Cached mode keeps them for save().
    void postRows(const QVector<int> &rows);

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
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // QuickFilterSource: a row being worked on always stays.
    bool rowMatches(int row, const QVector<int> &columns, const QString &text) const override;

signals:
    void changedFlagChanged(bool changed);

protected:
    // A field of `row` was edited by the user: the place for an editor's own follow-up rules.
    virtual void fieldEdited(int row, const QString &field);
    // Whether the user may put `value` into `field` of `row`; false leaves the row as it was.
    virtual bool acceptEdit(int row, const QString &field, const QVariant &value);
    // A text when the stored row of `key` must not be deleted. In direct mode it runs inside the
    // delete's transaction, so nothing can start using the row between the test and the delete.
    virtual QString deleteRefusal(const QVariant &key);

    Database &db() const { return m_db; }
    // A code typed into `row`: an empty one is ignored, the row's own code again is no change,
    // and a code `table` already holds is reported by CheckCodeInUse and refused.
    bool acceptTypedCode(TDM_CS &dm, const QString &table, int row, const QString &field, const QVariant &value);

private:
    // A row as read is kept packed (see m_packed); the first change unpacks it into values,
    // stored and key.
    struct Row
    {
        qsizetype packed = -1;    // where its cells begin in m_packed; -1: unpacked
        QVector<QVariant> values;
        QVector<QVariant> stored; // as read (empty for a new row)
        QVariant key;             // the code as read
        bool isNew = false;
        bool typed = false;       // the user entered something (new rows)
        QSet<int> changed;        // columns edited since read or written
        // The searched text: a slice of m_search, or its own once the row changed after a load.
        qsizetype searchFrom = -1;
        qsizetype searchLength = 0;
        QString searchOwn;
    };

    // A cell of a row, packed or not.
    QVariant cellOf(const Row &row, int column) const;
    // The code the row was read with.
    QVariant keyOf(const Row &row) const;
    // The row, unpacked for a change.
    Row &unpacked(int row);
    // A row's values changed: it keeps its own searched text from now on.
    void resetSearchText(Row &row);
    // Appends the rows of a run list query to `into`; the first query also names the fields.
    // Answers how many rows it read.
    int appendRows(QSqlQuery &q, bool first, QVector<Row> &into);
    // Whether a row of the list has a NULL in a page key.
    bool anyRowWithoutKey() const;
    // Reads the next page of at most `rows` rows.
    void readPage(int rows);
    void readPagesWhenIdle();
    void stopPaging();

    void writeRow(const Row &row, Statements &cache);
    // After a row was written: its changes are gone and it shows what is stored now.
    void markWritten(int row, Statements &cache);
    void setChangedFlag();

    Database &m_db;
    Definition m_def;
    QStringList m_fields;
    QVector<int> m_readColumns; // the list query's column of each field
    int m_keyColumn = -1;
    QVector<Row> m_rows;
    // The cells of the rows as read, one row after the other: 200,000 goods as variants take
    // three times the memory, and the time to allocate and free five million of them. Values
    // of a type that has no packed form are kept aside.
    QByteArray m_packed;
    QVector<QVariant> m_packedOthers;
    QVariantList m_deletedKeys; // cached deletes of stored rows
    bool m_changed = false;
    bool m_assigning = false;
    QStringList m_searchFields;
    QVector<int> m_searchColumns; // resolved at each load
    QString m_search;             // every loaded row's searched text, one after the other
    mutable QString m_foldedFor;  // the filter text last asked for, and its folded form
    mutable QString m_folded;
    struct Paging
    {
        bool active = false;      // rows remain to be read
        QVector<QVariant> last;   // the key of the last row read
        int unread = 0;           // rows the list held that are not read yet
        // A page read for a view or while idle failed: no more are read so until readRest(),
        // or a view fetching every row would ask again for ever.
        bool stalled = false;
        // Codes this table wrote since the list was read: a later page holding one of them
        // finds a row that is here already.
        QSet<QString> written;
    } m_paging;
    bool m_resetting = false;
    bool m_reading = false;       // rows of a page being inserted
    QTimer *m_idleTimer = nullptr;
};
