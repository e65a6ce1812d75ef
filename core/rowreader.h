#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>

class Database;
struct sqlite3;

// Reads a large result (a year of document lines) row by row into the caller's own storage,
// with no value object per cell. On an SQLite connection the statement is stepped directly and
// texts arrive as the file's UTF-8; on any other connection the rows come through QSqlQuery.
namespace RowReader {

struct Column
{
    QString name;
    bool number = false; // declared as a number (or, for an expression, holding one)
};

struct Cell
{
    enum class Kind { Null, Number, Text };
    Kind kind = Kind::Null;
    double number = 0;    // Kind::Number
    QByteArrayView utf8;  // Kind::Text; valid only during the call
};

// Told the columns once, before the first row (also when there is none).
using Begin = std::function<void(const QVector<Column> &columns)>;
// One call per row with one cell per column.
using Row = std::function<void(const Cell *cells)>;

// Runs `sql` with `params` bound as Database::exec binds them and hands over every row; the
// statement is finished before it returns. Throws DbError (a busy database gives its usual text).
void read(const Database &db, const QString &sql, const QVariantList &params, const Begin &begin, const Row &row);
// The same through QSqlQuery, which read() takes on any connection but SQLite's.
// The same on a connection of SQLite's own (a further connection to the file, see ParallelReads),
// which only one thread may use at a time.
void read(sqlite3 *handle, const QString &sql, const QVariantList &params, const Begin &begin, const Row &row);
void readThroughQuery(const Database &db, const QString &sql, const QVariantList &params, const Begin &begin,
                      const Row &row);

} // namespace RowReader
