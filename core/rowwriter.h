#pragma once

#include <QByteArrayView>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// Runs one statement again and again (an import's insert of many rows) with no value object
// per cell. On an SQLite connection the statement is stepped directly and texts go in as UTF-8;
// on any other connection it runs through QSqlQuery. Values are bound as Database::run binds
// them: numbers quantised.
class RowWriter
{
public:
    // Prepares `sql` with `count` positional parameters. Throws DbError.
    RowWriter(const Database &db, const QString &sql, int count);
    ~RowWriter();

    void setNull(int i);
    void setText(int i, QByteArrayView utf8); // an empty text is "", not NULL
    void setInteger(int i, qint64 value);
    void setNumber(int i, double value); // throws DbError beyond Decimal::Limit

    // Runs the statement with the values set since the last run. Throws DbError.
    void run();

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    const Database &m_db;
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    QSqlQuery m_query;       // other connections
    QVariantList m_values;   // other connections
};
