/*
 * Streams a query's rows to two callbacks: Begin receives the column list once, and Row receives
 * one array of cells per row. read() picks the path. When Database supplies a raw SQLite handle,
 * readSqlite steps the statement directly; otherwise readThroughQuery goes through QSqlQuery. Both
 * paths reuse one cell array for every row, so a Row callback must copy anything it keeps: text
 * views point into buffers that the next row overwrites. A column's number flag comes from its
 * declared type or, for an SQLite expression, from its first non-null value.
 */
#include "core/rowreader.h"

#include "core/database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

using RowReader::Cell;
using RowReader::Column;

bool isNumberType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

void RowReader::readThroughQuery(const Database &db, const QString &sql, const QVariantList &params,
                                 const Begin &begin, const Row &row)
{
    QSqlQuery q = db.exec(sql, params);
    const QSqlRecord record = q.record();
    const QStringList names = db.fieldNames(record, sql);
    QVector<Column> columns;
    // taken maps each output column to its record index, because skipped key columns shift the
    // positions; for example, if field 0 is the surrogate key, taken is {1, 2, 3}.
    QVector<int> taken;
    for (int i = 0; i < record.count(); ++i) {
        // The server's own key column of a "select *" is no column of the shop's.
        if (db.isServer() && Database::isSurrogateKey(names.at(i)))
            continue;
        // The column's flag follows the field's metatype, while each cell below is typed by its
        // own value.
        columns.append({names.at(i), isNumberType(record.field(i).metaType())});
        taken.append(i);
    }
    begin(columns);
    QVector<Cell> cells(columns.size());
    // Each column keeps its own UTF-8 buffer, so c.utf8 stays valid until the same column's value
    // in the next row replaces it.
    QVector<QByteArray> texts(columns.size());
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(taken.at(i));
            Cell &c = cells[i];
            if (v.isNull()) {
                c.kind = Cell::Kind::Null;
            } else if (isNumberType(v.metaType())) {
                c.kind = Cell::Kind::Number;
                c.number = v.toDouble();
            } else {
                c.kind = Cell::Kind::Text;
                texts[i] = v.toString().toUtf8();
                c.utf8 = texts[i];
            }
        }
        // The same cell array is passed for every row, so its values change on the next q.next().
        row(cells.constData());
    }
    // A connection lost or a time-out on the way is told as any statement's.
    if (q.lastError().isValid())
        db.fail(q.lastError());
    q.finish();
}

namespace {

struct Finalize
{
    // Used as the unique_ptr deleter, so the statement is finalized on every exit, including a
    // thrown DbError.
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};

void bind(sqlite3 *handle, sqlite3_stmt *statement, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        // Each parameter first goes through Database::boundValue, as Database::exec binds it.
        // SQLite parameter numbers start at 1, hence i + 1.
        const QVariant v = Database::boundValue(params.at(i));
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, i + 1, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
                break;
            default: {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is destroyed at the
                // end of this iteration.
                rc = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            Database::failSqlite(handle, rc);
    }
}

// How SQLite's type affinity reads a declared type.
bool declaredNumber(const char *declared)
{
    // For example, "BIGINT" and "NUMERIC(12,2)" read as numbers, while "VARCHAR(20)" reads as text
    // because it contains CHAR.
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("INT"))
        return true;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT") || t.contains("BLOB"))
        return false;
    return true; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL...
}

void readSqlite(sqlite3 *handle, const QString &sql, const QVariantList &params, const RowReader::Begin &begin,
                const RowReader::Row &row)
{
    // Database::refusal screens the SQL before it is prepared; any text it returns is thrown as
    // the error.
    if (const QString refused = Database::refusal(sql); !refused.isEmpty())
        throw DbError(refused);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr); rc != SQLITE_OK)
        Database::failSqlite(handle, rc);
    const std::unique_ptr<sqlite3_stmt, Finalize> statement(raw);
    bind(handle, raw, params);
    const int n = sqlite3_column_count(raw);
    QVector<Column> columns(n);
    // A declared type decides; an expression's first value does. Plain arrays: they are read
    // for every cell.
    std::vector<char> typed(n, false);
    std::vector<char> number(n, false);
    for (int i = 0; i < n; ++i) {
        columns[i].name = QString::fromUtf8(sqlite3_column_name(raw, i));
        // sqlite3_column_decltype gives null for an expression or a computed column, which stays
        // untyped until a value arrives.
        if (const char *declared = sqlite3_column_decltype(raw, i)) {
            number[i] = declaredNumber(declared);
            columns[i].number = number[i];
            typed[i] = true;
        }
    }
    QVector<Cell> cellStore(n);
    Cell *const cells = cellStore.data();
    bool begun = false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            Cell &c = cells[i];
            // One column call per cell, then the value's own accessors, which skip the column
            // calls' statement checks: a year of lines has some twenty-five million cells. The
            // value is read at once, on the thread that steps the statement.
            sqlite3_value *value = sqlite3_column_value(raw, i);
            const int type = sqlite3_value_type(value);
            // An untyped column is fixed by its first non-null value. For example, if sum(SL)
            // first yields 3.5, the column is numeric; if a column first yields 'abc', its later
            // integers are read as text.
            if (!typed[i] && type != SQLITE_NULL) {
                number[i] = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
                columns[i].number = number[i];
                typed[i] = true;
            }
            if (type == SQLITE_NULL) {
                c.kind = Cell::Kind::Null;
            } else if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && number[i]) {
                c.kind = Cell::Kind::Number;
                c.number = sqlite3_value_double(value);
            } else { // a text, or a number in a text column, which reads as its text
                c.kind = Cell::Kind::Text;
                const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
                if (!p) // only when memory ran out
                    throw DbError(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)));
                // This view points into SQLite's own buffer, which stays valid only until the next
                // step or finalize.
                c.utf8 = QByteArrayView(p, sqlite3_value_bytes(value));
            }
        }
        // begin() is called after the first row's values are read, so the flags of expression
        // columns are already set. An expression that is NULL in that first row is still reported
        // as not numeric.
        if (!begun) {
            begin(columns);
            begun = true;
        }
        row(cells);
    }
    // Any code other than SQLITE_DONE, such as SQLITE_BUSY, ends in failSqlite.
    if (rc != SQLITE_DONE)
        Database::failSqlite(handle, rc);
    // An empty result still calls begin() once; expression columns are then reported as not
    // numeric.
    if (!begun)
        begin(columns);
}

} // namespace

namespace RowReader {

void read(const Database &db, const QString &sql, const QVariantList &params, const Begin &begin, const Row &row)
{
    // A closed database is refused before any handle is touched.
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    if (sqlite3 *handle = db.sqliteHandle())
        readSqlite(handle, sql, params, begin, row);
    else
        readThroughQuery(db, sql, params, begin, row);
}

void read(sqlite3 *handle, const QString &sql, const QVariantList &params, const Begin &begin, const Row &row)
{
    // Goes straight to readSqlite, so the refusal check still applies.
    readSqlite(handle, sql, params, begin, row);
}

} // namespace RowReader
