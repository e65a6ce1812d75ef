#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <stdexcept>

class Transaction;

// A failed statement. `text()` is the database's own message, for "...失败！" + text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// One connection to one of our SQLite files. Values are always bound: numbers are quantised to
// six decimals, dates become "yyyy-MM-dd HH:mm:ss" text, yes/no values 1 and 0.
class Database
{
public:
    explicit Database(QString connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database file. Fails with a message for a missing file or one that is
    // not an SQLite database (an empty file included). WAL journal and a busy time-out let both
    // programs share it.
    bool open(const QString &path, QString *error = nullptr);
    // Creates a new empty database file (the file must not exist).
    bool create(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QString connectionName() const { return m_name; }
    QSqlDatabase handle() const;

    // Runs one statement; throws DbError on failure, also for a number beyond the amount range
    // (text "金额超出范围！"). The query is positioned before the first row.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {}) const;
    // Rows affected by an INSERT, UPDATE or DELETE.
    int execute(const QString &sql, const QVariantList &params = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;
    QVector<QSqlRecord> rows(const QString &sql, const QVariantList &params = {}) const;
    bool exists(const QString &sql, const QVariantList &params = {}) const;

    // A statement prepared once for a loop over many rows (document lines): prepare() it, then
    // run() it with each row's values, bound as exec() binds them. Both throw DbError.
    QSqlQuery prepare(const QString &sql) const;
    void run(QSqlQuery &query, const QVariantList &params) const;

    bool hasTable(const QString &table) const;
    QStringList columns(const QString &table) const;

    // What orders a table's rows as they were inserted, for "order by": SQLite's implicit rowid.
    // Nothing else may rely on rowid, so a server engine can supply its own order here.
    QString insertionOrder() const;

    int transactionDepth() const { return int(m_guards.size()); }

    // How dates and times are stored.
    static QString dateTimeText(const QDateTime &moment);
    static QString dateText(const QDate &day); // the day at 00:00:00
    static QDateTime toDateTime(const QVariant &stored);
    static QDate toDate(const QVariant &stored);
    // NULL or empty becomes 0; text is read as a decimal number. A value beyond the amount
    // range comes back unquantised (see Decimal).
    static double toNumber(const QVariant &stored);

    // Text of a busy database, for the user.
    static QString busyText();
    // A value as a statement receives it: numbers quantised, dates as stored text, yes/no 1 or 0.
    static QVariant boundValue(const QVariant &value);

    // A user's text inside a LIKE pattern: %, _ and the escape character itself taken literally.
    // Every such LIKE is followed by escape '\' (standard SQL, so PostgreSQL reads it as well).
    static QString escapeLike(const QString &text);

private:
    friend class Transaction;
    void begin(Transaction *guard);
    void commit(Transaction *guard);
    void rollback(Transaction *guard);
    void endGuards(int fromLevel);
    void configure();

    QString m_name;
    QString m_path;
    QVector<Transaction *> m_guards; // the open levels, outermost first
};

// One user action's transaction. The outermost level is BEGIN IMMEDIATE / COMMIT, inner levels
// are savepoints. Destroyed without commit() it rolls back its own level, and with it any level
// still open inside. While any level is open, information and error messages wait until the
// outermost ends.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the commit fails (the level is then rolled back). Committing while an
    // inner level is still open is a programming error: std::logic_error, and nothing changes.
    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    friend class Database;
    Database &m_db;
    const int m_level; // 0 for the outermost
    bool m_active = true;
};
