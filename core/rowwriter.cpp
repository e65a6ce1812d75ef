/*
 * Binds values for one prepared statement and runs it repeatedly. The constructor chooses the
 * path: with an SQLite handle it prepares a raw statement, otherwise a QSqlQuery with `count` held
 * values. Each setter writes either to bound parameter i + 1 or to m_values[i], and run()
 * executes. On both paths a value that is not set again keeps its previous row's value.
 */
#include "core/rowwriter.h"

#include "core/database.h"
#include "core/decimal.h"


#include <sqlite3.h>

void RowWriter::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

RowWriter::RowWriter(const Database &db, const QString &sql, int count)
    : m_db(db)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    m_handle = db.sqliteHandle();
    if (!m_handle) {
        m_query = db.prepare(sql);
        // One QVariant per positional parameter, indexed like the SQLite parameters minus one.
        m_values.resize(count);
        return;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &raw, nullptr); rc != SQLITE_OK)
        Database::failSqlite(m_handle, rc);
    m_statement.reset(raw);
}

RowWriter::~RowWriter() = default;

void RowWriter::setNull(int i)
{
    if (!m_handle) {
        m_values[i] = QVariant();
        return;
    }
    if (const int rc = sqlite3_bind_null(m_statement.get(), i + 1); rc != SQLITE_OK)
        Database::failSqlite(m_handle, rc);
}

void RowWriter::setText(int i, QByteArrayView utf8)
{
    if (!m_handle) {
        m_values[i] = QString::fromUtf8(utf8);
        return;
    }
    // A null pointer would bind NULL.
    const char *data = utf8.data() ? utf8.data() : "";
    if (const int rc = sqlite3_bind_text(m_statement.get(), i + 1, data, int(utf8.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        Database::failSqlite(m_handle, rc);
}

void RowWriter::setInteger(int i, qint64 value)
{
    if (!m_handle) {
        m_values[i] = value;
        return;
    }
    if (const int rc = sqlite3_bind_int64(m_statement.get(), i + 1, value); rc != SQLITE_OK)
        Database::failSqlite(m_handle, rc);
}

void RowWriter::setNumber(int i, double value)
{
    double quantized = 0;
    try {
        // Numbers are quantised as Database::run binds them; the RangeError is rethrown as DbError
        // so callers catch one error type.
        quantized = Decimal::quantize(value);
    } catch (const Decimal::RangeError &e) {
        throw DbError(e.text());
    }
    if (!m_handle) {
        m_values[i] = quantized;
        return;
    }
    if (const int rc = sqlite3_bind_double(m_statement.get(), i + 1, quantized); rc != SQLITE_OK)
        Database::failSqlite(m_handle, rc);
}

void RowWriter::run()
{
    if (!m_handle) {
        m_db.run(m_query, m_values);
        return;
    }
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        // reset makes the statement runnable again, while the bindings stay in place for the next
        // row.
        sqlite3_reset(m_statement.get());
        return;
    }
    // The message is read before the reset so the reset cannot change the text that is reported.
    const QString why = QString::fromUtf8(sqlite3_errmsg(m_handle));
    sqlite3_reset(m_statement.get());
    Database::failSqlite(rc, why, QString::fromUtf8(sqlite3_db_filename(m_handle, "main")));
}
