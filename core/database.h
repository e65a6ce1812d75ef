#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>
#include <utility>

class FileUse;

class Transaction;

// Where a shop database server is, from the [pg] section of the settings. Either a service name
// (from the client's pg_service.conf) or the address parts; empty parts take libpq's defaults.
struct ServerAddress
{
    QString service;
    QString host;
    int port = 0;
    QString dbname;
    QString user;
    QString password;

    // libpq's connection options besides the address, as written ("sslmode", "require"): only
    // those of connectionOptions().
    QList<std::pair<QString, QString>> options;
    // The keys the address was given with that are neither its own nor connectionOptions():
    // the connection is refused naming them, never made without them.
    QStringList unknown;

    bool isSet() const { return !service.isEmpty() || !dbname.isEmpty(); }
    // The libpq options passed on as they are (encryption, certificates, Kerberos, time-outs).
    static const QStringList &connectionOptions();
    // Adds `key` (case ignored) with `value`: to the address's own fields, to options, or to
    // unknown.
    void set(const QString &key, const QString &value);
    // Why the address cannot be used as given (keys it does not know), or empty.
    QString refusal() const;
    // "数据库服务器 dbname@host:port" for messages: never the password.
    QString describe() const;
};

// A failed statement. `text()` is the database's own message, for "...失败！" + text, or our own
// Chinese reason where we know it (a busy or full or read-only database, a time-out, a server
// that does not answer; the database's words then go to the log).
// `connectionLost()`: the server went away (stopped, restarted, the network cut); the text is then
// our own guidance, and the next statement outside a transaction connects again.
// `outcomeUnknown()`: the connection broke while a commit was under way and could not be made
// again to learn whether the server kept the work; the text says so, and a caller must not
// report the work as failed.
class DbError : public std::runtime_error
{
public:
    enum class Kind { Failed, ConnectionLost, CommitUnknown };
    explicit DbError(const QString &text, bool connectionLost = false);
    DbError(const QString &text, Kind kind);
    QString text() const { return m_text; }
    bool connectionLost() const { return m_kind != Kind::Failed; }
    bool outcomeUnknown() const { return m_kind == Kind::CommitUnknown; }

private:
    QString m_text;
    Kind m_kind = Kind::Failed;
};

// One connection to the shop database: one of our SQLite files, or a PostgreSQL server shared by
// several desktops. Values are always bound: numbers are quantised to six decimals, dates become
// "yyyy-MM-dd HH:mm:ss" text, yes/no values 1 and 0. Both engines hold the same tables with the
// same text columns (compared without regard to ASCII case, ordered by bytes), so one statement
// serves both.
struct sqlite3;

class Database
{
public:
    enum class Engine { SQLite, PostgreSQL };

    explicit Database(QString connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database file. Fails with a message for a missing file or one that is
    // not an SQLite database (an empty file included), and one on a network filesystem. WAL
    // journal and a busy time-out let both programs on one desktop share it.
    bool open(const QString &path, QString *error = nullptr);
    // Opens a database file only to read it (a shop's file being copied): SQLite opens it
    // read-only and nothing is set on it (no WAL switch, no schema step), so it stays byte for byte
    // as it was. What its WAL journal holds is read as well.
    bool openReadOnly(const QString &path, QString *error = nullptr);
    // Creates a new empty database file (the file must not exist).
    bool create(const QString &path, QString *error = nullptr);
    // Connects to a shop database server. The server must have the citext extension available
    // (it ships with the server). Lock waits end after the same time-out as the file's.
    bool openServer(const ServerAddress &address, QString *error = nullptr);
    void close();
    // Open on a file, or connected once to a server, even while the server is away (the next
    // statement connects again, see reconnect()).
    bool isOpen() const;
    // On a server: closes the connection and opens it again with the same address and session
    // settings. A statement finding the connection lost does this by itself when no transaction
    // or read snapshot is open (what those held is gone with the connection); it then repeats a
    // statement that changes nothing (a read, a BEGIN) once. False with the guidance text.
    bool reconnect(QString *error = nullptr);
    // What every server connection gives as application_name, so the shop's administrator sees
    // which program a connection is (pg_stat_activity). By default the program's file name.
    static void setProgramName(const QString &name);
    static QString programName();
    // The line a server that does not answer adds to its reason.
    static inline const QString ServerSettingsHint =
        QStringLiteral("请检查设置文件 Default.ini 的 [pg] 节（服务器地址、端口、数据库、用户、密码），"
                       "以及服务器是否已启动并允许本机连接。");
    // "无法连接数据库服务器 …：<reason>" and the hint above, for a server that went away.
    QString lostConnectionText(const QString &reason) const;
    // Why libpq could not connect, in Chinese where the reason is a known one ("Is the server
    // running…", a time-out, an unknown host, a refused password); its own words go to the log.
    static QString connectFailureText(const QString &libpqText);

    // How soon a server connection whose network went silent (a cut cable, a till switched off)
    // counts as lost, on both ends: the client's TCP keepalives and user time-out, the server's
    // own keepalives and the limit on a session idle inside a transaction, so a till that died
    // holding the writers' lock releases it. Tests shorten it; new connections take it.
    static int deadLinkMs();
    static void setDeadLinkMs(int ms);
    // libpq's connection parameters for that ("keepalives=1", "tcp_user_timeout=…"), for every
    // connection to the server, the client programs' included.
    static QStringList linkOptions();
    // A COMMIT whose reply was lost is asked after on a new connection: when the server did not
    // keep the transaction, this is why the work failed.
    static QString commitNotDoneText();
    Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == Engine::PostgreSQL; }
    // The file's path; empty on a server.
    QString path() const { return m_path; }
    // The file's path, or the server's description, for messages.
    QString location() const;
    const ServerAddress &server() const { return m_server; }
    QString connectionName() const { return m_name; }
    QSqlDatabase handle() const;
    // The SQLite connection underneath, for readers and writers that step statements themselves;
    // null on the server.
    sqlite3 *sqliteHandle() const;

    // Runs one statement; throws DbError on failure, also for a number beyond the amount range
    // (text "金额超出范围！"). The query is positioned before the first row.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {}) const;
    // Rows affected by an INSERT, UPDATE or DELETE.
    int execute(const QString &sql, const QVariantList &params = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;
    QVector<QSqlRecord> rows(const QString &sql, const QVariantList &params = {}) const;
    bool exists(const QString &sql, const QVariantList &params = {}) const;

    // A write whose result and row count the caller does not need, inside a transaction: on the
    // server it travels with the next statement (or the commit) in one message, so it costs no
    // round trip of its own, and its failure is reported there and fails the transaction as an
    // immediate one would. Elsewhere it runs at once. Throws DbError.
    void queue(const QString &sql, const QVariantList &params = {}) const;

    // A statement prepared once for a loop over many rows (document lines): prepare() it, then
    // run() it with each row's values, bound as exec() binds them. Both throw DbError.
    QSqlQuery prepare(const QString &sql) const;
    void run(QSqlQuery &query, const QVariantList &params) const;

    // Inserts rows (each the values of `columns` in order) into `table`, in their order. On the
    // server as one statement for them all (a few for very many): one round trip. On a file
    // through one prepared statement run per row, which SQLite does faster than one statement
    // with many values (its named parameters are looked up one by one). `made`, when given: on
    // the server the insertion-order keys (SurrogateKey) of the rows made, read back by the same
    // statements; on a file it stays empty (a rowid freed by a delete may be taken again).
    // Throws DbError.
    void insertRows(const QString &table, const QStringList &columns, const QVector<QVariantList> &rows,
                    QVector<qint64> *made = nullptr) const;

    bool hasTable(const QString &table) const;
    QStringList columns(const QString &table) const;
    // The names of the columns of a result of `sql`, spelled as on SQLite: the server gives every
    // unquoted name in lower case, so there a name takes the spelling the statement gives its
    // alias ("as jp"), else the schema's, else that of its first mention in the statement.
    QStringList fieldNames(const QSqlRecord &record, const QString &sql) const;
    // A table's name as Qt's table model (QSqlTableModel::setTable) takes it: the model quotes
    // the name, and the server holds our unquoted names in lower case.
    QString modelTableName(const QString &table) const;

    // What orders a table's rows as they were inserted, for "order by": SQLite's implicit rowid,
    // the server's surrogate key column (see SurrogateKey). Nothing else may rely on either.
    QString insertionOrder() const;
    // The key column every table has on the server only: filled by the server in insertion order,
    // never part of a table's own columns (copies, exports and grids leave it out).
    static inline const QString SurrogateKey = QStringLiteral("rid");
    static bool isSurrogateKey(const QString &column);

    // The schema step a database has taken (SQLite's user_version, a one-row table on the server).
    int schemaVersion() const;
    void setSchemaVersion(int version) const;

    // Runs a statement whose failure the caller tolerates and goes on from: inside a
    // transaction on the server it runs under a savepoint, since a failed statement would
    // otherwise abort the whole transaction. Throws DbError like execute().
    int executeTolerated(const QString &sql, const QVariantList &params = {}) const;

    int transactionDepth() const { return int(m_guards.size()); }
    // A ReadSnapshot of this connection is open (its moment may be taken already).
    bool inReadSnapshot() const { return m_snapshot; }
    // Opened only to be read (openReadOnly).
    bool isReadOnly() const { return m_readOnly; }
    // How long a statement waits for a lock another program holds, in milliseconds.
    static int lockWaitMs();

    // How dates and times are stored.
    static QString dateTimeText(const QDateTime &moment);
    static QString dateText(const QDate &day); // the day at 00:00:00
    static QDateTime toDateTime(const QVariant &stored);
    static QDate toDate(const QVariant &stored);
    // NULL or empty becomes 0; text is read as a decimal number. A value beyond the amount
    // range comes back unquantised (see Decimal).
    static double toNumber(const QVariant &stored);

    // A database file on one of these (QStorageInfo's names) would be shared between hosts.
    static bool isNetworkFileSystem(const QByteArray &type);
    static QString networkFileText(const QString &path, const QString &fileSystem);
    // Where open() learns the filesystem of a file's folder: QStorageInfo, or a test's stand-in
    // for a network share (nullptr puts QStorageInfo back).
    using FileSystemProbe = QByteArray (*)(const QString &folder);
    static void setFileSystemProbe(FileSystemProbe probe);

    // Tests make a statement fail as a broken or unreadable database would: a probe that
    // returns a text for `sql` fails that statement with it, on either engine (nullptr: none).
    using StatementProbe = QString (*)(const QString &sql);
    static void setStatementProbe(StatementProbe probe);
    // The probe's text for `sql`, or empty: for readers that step statements by themselves.
    static QString refusal(const QString &sql);

    // A database file holds every employee's password and every member: it and its journals
    // (-wal, -shm, -journal) keep no right for other users of the machine (owner and group keep
    // theirs, as Default.ini). Only regular files this user owns are changed. Opening and
    // creating a file do it; SQLite gives journals it creates the file's mode.
    static void keepFromOthers(const QString &path);
    // The mode a file that holds the shop's data is given: `mode` without other users' rights.
    static unsigned privateMode(unsigned mode) { return mode & 0770; }

    // Text of a busy database, for the user.
    static QString busyText();
    // Text of a full disk under a database file, for the user (also a copy of one that fills it).
    static QString fullDiskText();
    // Throws the DbError of a failed statement, with the text exec() gives it: our own words for
    // a busy, full, read-only or timed-out database and a lost connection, the database's
    // otherwise. For readers that step a statement themselves.
    [[noreturn]] void fail(const QSqlError &error) const;
    // The same for a failed SQLite call (`code`, sqlite3_errmsg's `message`) on the file `path`.
    [[noreturn]] static void failSqlite(int code, const QString &message, const QString &path);
    // The same for a failed call on `handle` (null: only the code is known).
    [[noreturn]] static void failSqlite(sqlite3 *handle, int code);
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
    // On the server: the outermost COMMIT whose reply never came. Connects again and asks the
    // server what became of the transaction; returns when it committed, throws otherwise.
    void settleLostCommit(const DbError &lost);
    bool openFile(const QString &path, QString *error, bool readOnly);
    QString inlineValues(const QString &sql, const QVariantList &params) const;
    // On the server: sends what waits and then `own` (when given) as one message. `sql` is the
    // caller's statement as written, for the decisions that depend on what it is.
    QSqlQuery send(const QString &sql, const QString *own) const;
    // Sends what waits on its own (before a prepared statement, which travels apart).
    void flush() const;
    void rollbackSavepoint(int level);
    bool connectionLost(const QSqlError &error) const;
    // Before a statement on the server: connects again when the connection was lost, or throws.
    void ensureConnected() const;
    bool reopen(QString *error) const;

    QString m_name;
    QString m_path;
    // A file's share of FileUse, while it is open.
    std::unique_ptr<FileUse> m_fileUse;
    ServerAddress m_server;
    Engine m_engine = Engine::SQLite;
    bool m_snapshot = false;
    bool m_readOnly = false;
    // On the server: the failure that aborted the open transaction. Its COMMIT would roll back
    // without a word, so it is reported instead.
    mutable QString m_aborted;
    // A reconnection is under way (its own session settings must not start another), or a
    // writer's BEGIN has run and its lock is not taken yet (nothing may be repeated then).
    mutable bool m_reconnecting = false;
    bool m_beginning = false;
    // The writers' lock is being waited for: a statement time-out there is a busy database.
    mutable bool m_takingLock = false;
    // On the server: the open write transaction's id (taken with the writers' lock) and the
    // session's process, to learn after a lost COMMIT whether it went through.
    QString m_xid;
    mutable int m_backendPid = 0;
    // The outermost transaction ended on the server already (its connection was replaced): its
    // rollback has nothing to send.
    bool m_transactionGone = false;
    QVector<Transaction *> m_guards; // the open levels, outermost first
    // On the server: statements that go ahead of the next one sent, in order (queue(), a savepoint
    // and its release). A savepoint is sent only with the first statement of its level, and not at
    // all for a level that ran none.
    struct Pending
    {
        QString text;
        int savepoint = 0; // the level a SAVEPOINT sets, 0 for anything else
    };
    enum class Savepoint { Waiting, Set, NotSet };
    mutable QVector<Pending> m_pending;
    mutable QVector<Savepoint> m_savepoints; // by level; NotSet: its message failed before it

    friend class ReadSnapshot;
};

// Keeps every statement of a report run on one read snapshot, so its figures come from one
// moment while the counter goes on approving: a deferred read transaction on the file, a
// repeatable-read, read-only one on the server. It takes no write lock and writes nothing; no
// Transaction may begin while it lives. Inside a transaction already open it adds nothing.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Database &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Database &m_db;
    bool m_own = false;
};

// One user action's transaction. The outermost level is BEGIN IMMEDIATE / COMMIT on a file; on
// the server it is BEGIN with one transaction-level advisory lock that every writer takes first,
// so writers run one after the other there too and none reads a value another is about to
// change. Inner levels are savepoints. Destroyed without commit() it rolls back its own level, and with it any level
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
