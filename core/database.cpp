#include "core/database.h"

#include "core/decimal.h"
#include "core/fileuse.h"
#include "core/messages.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

QVariant bindable(const QVariant &value)
{
    // A NULL read back (typed, as the drivers give it) is written back as NULL, not as 0.
    if (value.isNull() && value.typeId() != QMetaType::QString)
        return QVariant(QMetaType(QMetaType::QString));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::quantize(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().isValid() ? QVariant(Database::dateText(value.toDate()))
                                        : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::QDateTime:
        return value.toDateTime().isValid()
                   ? QVariant(Database::dateTimeText(value.toDateTime()))
                   : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QByteArray storageType(const QString &folder)
{
    return QStorageInfo(folder).fileSystemType();
}

Database::FileSystemProbe fileSystemProbe = storageType;
Database::StatementProbe statementProbe = nullptr;

QString &programNameSetting()
{
    static QString name;
    return name;
}

// A statement that changes nothing, so it may run again on a new connection when the old one
// was found lost: reads, the start of a transaction, session settings.
bool repeatable(const QString &sql)
{
    static const QRegularExpression head(QStringLiteral("^\\s*(select|begin|set|show)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

// The same wait as the file's busy time-out.
constexpr int LockWaitMs = 8000;
// The lock every writer on the server takes at its outermost begin ("Talv").
constexpr qint64 WriterLock = 0x54616C76;

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

bool isBusy(const QSqlError &error)
{
    const QString native = error.nativeErrorCode();
    // SQLite: busy, locked. Server: lock wait timed out, serialisation failure, deadlock.
    return native == QLatin1String("5") || native == QLatin1String("6") || native == QLatin1String("55P03")
           || native == QLatin1String("40001") || native == QLatin1String("40P01")
           || error.databaseText().contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

// A database whose schema steps are beyond this build's is refused before anything is written
// to it: even the journal mode rewrites a file's header.
bool newerThanThisBuild(const Database &db)
{
    return db.schemaVersion() > SchemaUpgrade::latestVersion();
}

QString newerVersionText(const QString &where)
{
    return QStringLiteral("数据库文件的版本比本程序新，请使用新版本的程序：%1").arg(where);
}

// SQLite goes on writing into a file that was deleted or replaced at its path, and the work is
// lost with the last connection: a write on such a file is refused instead.
void refuseMovedFile(const QSqlDatabase &db, const QString &path)
{
    sqlite3 *h = sqliteHandle(db);
    int moved = 0;
    if (h && sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
        throw DbError(QStringLiteral("数据库文件已被移动或删除：%1，请重新启动程序！").arg(path));
}

// How soon a silent network counts as lost (see Database::deadLinkMs), and what follows from it:
// keepalives start after half of it and three unanswered probes end it.
int &deadLinkSetting()
{
    static int ms = 20000;
    return ms;
}
struct LinkTimes
{
    int idleS, intervalS, count, userTimeoutMs;
};
LinkTimes linkTimes()
{
    const int ms = deadLinkSetting();
    return {std::max(1, ms / 2000), std::max(1, ms / 6000), 3, ms};
}

// `where`: the file's path, or the server's description.
QString diskFullText(bool server, const QString &where)
{
    return server ? QStringLiteral("%1 的磁盘空间已满，操作没有完成：请让管理员腾出服务器的磁盘空间后再试。").arg(where)
                  // A file attached for an export may be on another disk: no path that could be the wrong one.
                  : QStringLiteral("磁盘空间已满，操作没有完成：请删除不用的文件，腾出磁盘空间后再试。");
}

QString readOnlyText(bool server, const QString &where)
{
    return server ? QStringLiteral("%1 现在只能读取，不能写入，操作没有完成：请让管理员检查服务器（只读的备用服务器，或设置了只读）。")
                        .arg(where)
                  : QStringLiteral("数据库文件只能读取，不能写入，操作没有完成：请检查数据库文件和它所在的文件夹是否允许写入，"
                                   "所在的磁盘是否只读（%1）。")
                        .arg(where);
}

QString timeoutText(const QString &where)
{
    return QStringLiteral("%1 取消了本次操作（执行超过了服务器的时限，或被管理员取消），操作没有完成：请稍后再试；"
                          "一再出现时请让管理员检查服务器的语句时限（statement_timeout）。")
        .arg(where);
}

// The user's text for a failed statement: our own words where the reason is known (the
// database's then go to the log), else the database's message without its technical frame.
// `where`: the file's path, or the server's description.
QString errorText(const QSqlError &error, bool server, const QString &where, bool lockWait)
{
    const QString native = error.nativeErrorCode();
    const auto known = [&](const QString &text) {
        qWarning().noquote() << "database error:" << error.text();
        return text;
    };
    if (isBusy(error))
        return Database::busyText();
    if (server) {
        if (native == QLatin1String("53100"))
            return known(diskFullText(server, where));
        if (native == QLatin1String("25006"))
            return known(readOnlyText(server, where));
        if (native == QLatin1String("57014")) {
            // A time-out that ended a wait for a row another program holds (the server names the
            // row it waited for), or for the writers' lock, is a busy database.
            static const QRegularExpression rowWait(QStringLiteral("\\bwhile \\w+ (index )?tuple\\b"));
            if (lockWait || rowWait.match(error.databaseText()).hasMatch())
                return known(Database::busyText());
            return known(timeoutText(where));
        }
    } else {
        // SQLITE_FULL (a full disk, or a file at its page limit), SQLITE_READONLY.
        if (native == QLatin1String("13"))
            return known(diskFullText(server, where));
        if (native == QLatin1String("8"))
            return known(readOnlyText(server, where));
    }
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // The server's text comes as "ERROR:  message\nDETAIL:  ...\n(SQLSTATE)".
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
    static const QRegularExpression state(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)\\s*$"));
    // Where in a server function it was raised (a trigger's refusal): not for the user.
    static const QRegularExpression context(QStringLiteral("\\n\\s*CONTEXT:.*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(severity);
    text.remove(state);
    text.remove(context); // the last part of the server's text
    return text.trimmed();
}

} // namespace

DbError::DbError(const QString &text, bool connectionLost)
    : DbError(text, connectionLost ? Kind::ConnectionLost : Kind::Failed)
{
}

DbError::DbError(const QString &text, Kind kind)
    : std::runtime_error(text.toStdString())
    , m_text(text)
    , m_kind(kind)
{
}

Database::Database(QString connectionName)
    : m_name(std::move(connectionName))
{
}

Database::~Database()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3 *Database::sqliteHandle() const
{
    return ::sqliteHandle(handle());
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && (handle().isOpen() || m_engine == Engine::PostgreSQL);
}

void Database::setProgramName(const QString &name)
{
    programNameSetting() = name;
}

QString Database::programName()
{
    QString name = programNameSetting();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // It goes into the connection string unquoted.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    return name.remove(unsafe).left(63);
}

QString Database::lostConnectionText(const QString &reason) const
{
    return QStringLiteral("无法连接%1：%2\n").arg(m_server.describe(), reason.trimmed()) + ServerSettingsHint;
}

bool Database::reconnect(QString *error)
{
    if (m_engine != Engine::PostgreSQL) {
        if (error)
            *error = QStringLiteral("数据库未连接");
        return false;
    }
    // Whatever was open on the old connection ended with it.
    endGuards(0);
    m_xid.clear();
    m_transactionGone = false;
    m_snapshot = false;
    return reopen(error);
}

bool Database::reopen(QString *error) const
{
    m_aborted.clear();
    // A BEGIN waiting to go with the writers' lock goes on the new connection, after the
    // session settings (never inside the transaction, whose rollback would undo them).
    const QVector<Pending> waiting = std::exchange(m_pending, {});
    m_reconnecting = true;
    QSqlDatabase db = handle();
    db.close();
    QString text;
    if (!db.open()) {
        const QString reason =
            db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText();
        qWarning().noquote() << "database server connection failed:" << reason;
        text = lostConnectionText(connectFailureText(reason));
    } else {
        try {
            const_cast<Database *>(this)->configure();
        } catch (const DbError &e) {
            text = e.connectionLost() ? e.text() : lostConnectionText(e.text());
            db.close();
        }
    }
    m_reconnecting = false;
    m_pending = waiting;
    if (error)
        *error = text;
    return text.isEmpty();
}

bool Database::connectionLost(const QSqlError &error) const
{
    if (!isServer())
        return false;
    // The driver's connection is bad once libpq has seen it fail.
    if (!handle().isOpen())
        return true;
    // Connection exceptions, and the server ending the session (shut down, crashed, restarting,
    // idle too long outside or inside a transaction).
    const QString native = error.nativeErrorCode();
    return native.startsWith(QLatin1String("08")) || native == QLatin1String("57P01")
           || native == QLatin1String("57P02") || native == QLatin1String("57P03") || native == QLatin1String("57P05")
           || native == QLatin1String("25P03");
}

QString Database::connectFailureText(const QString &libpqText)
{
    struct Known
    {
        const char *words;
        const char *reason;
    };
    static const Known known[] = {
        // The specific reasons first: libpq adds "Is the server running…" to most of them.
        {"timeout expired", "连接超时，服务器没有应答（请检查网络和服务器地址）"},
        {"Connection timed out", "连接超时，服务器没有应答（请检查网络和服务器地址）"},
        {"could not translate host name", "找不到服务器地址（请检查服务器地址是否写对）"},
        {"No route to host", "网络不通，到不了服务器（请检查网络连接）"},
        {"Network is unreachable", "网络不通，到不了服务器（请检查网络连接）"},
        {"password authentication failed", "用户名或密码不对"},
        {"no password supplied", "没有填写密码"},
        {"no pg_hba.conf entry", "服务器不允许本机连接（请让管理员在服务器的 pg_hba.conf 中允许本机）"},
        {"too many connections", "服务器的连接数已满，请稍后再试"},
        {"remaining connection slots", "服务器的连接数已满，请稍后再试"},
        {"starting up", "服务器正在启动，请稍后再试"},
        {"shutting down", "服务器正在关闭"},
        {"server closed the connection unexpectedly", "与服务器的连接已中断"},
        {"Connection reset", "与服务器的连接已中断"},
        {"Connection refused", "服务器没有在这个地址和端口上接受连接（服务器没有启动，或不允许从网络连接）"},
        {"Is the server running", "服务器没有在这个地址和端口上接受连接（服务器没有启动，或不允许从网络连接）"},
    };
    for (const Known &k : known) {
        if (libpqText.contains(QLatin1String(k.words), Qt::CaseInsensitive))
            return QString::fromUtf8(k.reason);
    }
    static const QRegularExpression missing(QStringLiteral("(database|role) \"([^\"]*)\" does not exist"));
    if (const QRegularExpressionMatch m = missing.match(libpqText); m.hasMatch())
        return (m.captured(1) == QLatin1String("database") ? QStringLiteral("服务器上没有数据库 %1")
                                                           : QStringLiteral("服务器上没有用户 %1"))
            .arg(m.captured(2));
    return libpqText.trimmed();
}

int Database::deadLinkMs()
{
    return deadLinkSetting();
}

void Database::setDeadLinkMs(int ms)
{
    deadLinkSetting() = ms > 0 ? ms : 20000;
}

QStringList Database::linkOptions()
{
    const LinkTimes t = linkTimes();
    return {QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=%1").arg(t.idleS),
            QStringLiteral("keepalives_interval=%1").arg(t.intervalS),
            QStringLiteral("keepalives_count=%1").arg(t.count),
            QStringLiteral("tcp_user_timeout=%1").arg(t.userTimeoutMs)};
}

QString Database::commitNotDoneText()
{
    return QStringLiteral("提交时与服务器的连接中断；重新连接后查明，本次操作没有完成，数据库中没有保存它的任何内容，请重做。");
}

void Database::settleLostCommit(const DbError &lost)
{
    const QString xid = std::exchange(m_xid, {});
    const int oldSession = m_backendPid;
    m_aborted.clear();
    m_pending.clear();
    // Whatever the answer, the old connection's transaction is no more to roll back here.
    m_transactionGone = true;
    qWarning().noquote() << "database server connection lost at the commit of transaction" << xid << ':' << lost.text();
    const QString unknown = lostConnectionText(
        QStringLiteral("提交时与服务器的连接中断，无法确认本次操作是否已经完成：请在连接恢复后重新打开单据查看，再决定是否重做"));
    QString error;
    if (!reopen(&error))
        throw DbError(unknown, DbError::Kind::CommitUnknown);
    QString status;
    try {
        const QString ask = QStringLiteral("select pg_xact_status(?::xid8)");
        status = scalar(ask, {xid}).toString();
        if (status == QLatin1String("in progress")) {
            // The old session still waits (the network swallowed the COMMIT, or the server has
            // not noticed the connection is gone): end it; the server then keeps the transaction
            // exactly as far as it went.
            const QString xid32 = QString::number(xid.toULongLong() & 0xFFFFFFFFull);
            scalar(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                  "where pid = ? and backend_xid::text = ?"),
                   {oldSession, xid32});
            const QDeadlineTimer deadline(5000);
            while (status == QLatin1String("in progress") && !deadline.hasExpired()) {
                QThread::msleep(20);
                status = scalar(ask, {xid}).toString();
            }
        }
    } catch (const DbError &e) {
        qWarning().noquote() << "could not learn the fate of transaction" << xid << ':' << e.text();
        status.clear();
    }
    m_aborted.clear();
    qWarning().noquote() << "transaction" << xid << "after the lost commit:" << (status.isEmpty() ? QStringLiteral("unknown") : status);
    if (status == QLatin1String("committed"))
        return;
    if (status == QLatin1String("aborted"))
        throw DbError(commitNotDoneText(), DbError::Kind::ConnectionLost);
    throw DbError(unknown, DbError::Kind::CommitUnknown);
}

void Database::ensureConnected() const
{
    if (handle().isOpen())
        return;
    // Inside a transaction or a snapshot the work so far is gone with the connection: the
    // action fails, its guards end, and the next action connects again.
    if (m_reconnecting || !m_guards.isEmpty() || m_snapshot || m_beginning)
        throw DbError(lostConnectionText(QStringLiteral("与服务器的连接已中断")), true);
    QString error;
    if (!reopen(&error))
        throw DbError(error, true);
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name)) {
        m_fileUse.reset();
        return;
    }
    {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    // Only once SQLite has let go of the file and its journals.
    m_fileUse.reset();
    endGuards(0);
    m_aborted.clear();
    m_xid.clear();
    m_backendPid = 0;
    m_transactionGone = false;
    m_snapshot = false;
    m_readOnly = false;
    m_path.clear();
    m_server = ServerAddress();
    m_engine = Engine::SQLite;
}

const QStringList &ServerAddress::connectionOptions()
{
    // Not application_name (each program names itself), client_encoding (always UTF-8) nor
    // options (session settings the programs rely on).
    static const QStringList list{
        QStringLiteral("sslmode"), QStringLiteral("sslcert"), QStringLiteral("sslkey"), QStringLiteral("sslpassword"),
        QStringLiteral("sslrootcert"), QStringLiteral("sslcrl"), QStringLiteral("sslcrldir"), QStringLiteral("sslsni"),
        QStringLiteral("ssl_min_protocol_version"), QStringLiteral("ssl_max_protocol_version"),
        QStringLiteral("channel_binding"), QStringLiteral("gssencmode"), QStringLiteral("krbsrvname"),
        QStringLiteral("requirepeer"), QStringLiteral("target_session_attrs"), QStringLiteral("hostaddr"),
        QStringLiteral("passfile"), QStringLiteral("connect_timeout"), QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"), QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"),
    };
    return list;
}

void ServerAddress::set(const QString &key, const QString &value)
{
    const QString k = key.trimmed().toLower();
    if (k == QLatin1String("service"))
        service = value;
    else if (k == QLatin1String("host"))
        host = value;
    else if (k == QLatin1String("port"))
        port = value.toInt();
    else if (k == QLatin1String("dbname"))
        dbname = value;
    else if (k == QLatin1String("user"))
        user = value;
    else if (k == QLatin1String("password"))
        password = value;
    else if (value.isEmpty())
        return; // an option left empty takes libpq's default
    else if (connectionOptions().contains(k))
        options.append({k, value});
    else
        unknown << key.trimmed();
}

QString ServerAddress::refusal() const
{
    if (unknown.isEmpty())
        return {};
    return QStringLiteral("不认识的连接参数“%1”（可用的参数：host、port、dbname、user、password、service、%2）")
        .arg(unknown.join(QStringLiteral("”“")), connectionOptions().join(QStringLiteral("、")));
}

QString ServerAddress::describe() const
{
    if (!service.isEmpty())
        return QStringLiteral("数据库服务器 %1").arg(service);
    QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        where += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("数据库服务器 %1@%2").arg(dbname, where);
}

QString Database::location() const
{
    return isServer() ? m_server.describe() : m_path;
}

// A connection name keeps its driver, so switching engines registers the name anew.
static QSqlDatabase connectionFor(const QString &name, const QString &driver)
{
    if (QSqlDatabase::contains(name)) {
        if (QSqlDatabase::database(name, false).driverName() == driver)
            return QSqlDatabase::database(name, false);
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

bool Database::openServer(const ServerAddress &address, QString *error)
{
    close();
    auto fail = [&](const QString &text) {
        if (error)
            *error = QStringLiteral("无法连接%1：%2").arg(address.describe(), text.trimmed());
        close();
        return false;
    };
    if (!address.isSet())
        return fail(QStringLiteral("未设置数据库名称"));
    // An option left out would connect otherwise than asked (without encryption, say).
    if (const QString refused = address.refusal(); !refused.isEmpty())
        return fail(refused);
    QSqlDatabase db = connectionFor(m_name, QStringLiteral("QPSQL"));
    if (!db.isValid())
        return fail(QStringLiteral("缺少 PostgreSQL 数据库驱动"));
    QStringList options{QStringLiteral("connect_timeout=8")};
    options << linkOptions();
    if (const QString program = programName(); !program.isEmpty())
        options << QStringLiteral("application_name=%1").arg(program);
    if (!address.service.isEmpty())
        options << QStringLiteral("service=%1").arg(address.service);
    for (const auto &[key, value] : address.options) {
        // The driver splits its options at semicolons.
        if (value.contains(QLatin1Char(';')))
            return fail(QStringLiteral("连接参数 %1 的值不能含有分号：%2").arg(key, value));
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        options << QStringLiteral("%1='%2'").arg(key, quoted);
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    db.setHostName(address.host);
    if (address.port > 0)
        db.setPort(address.port);
    db.setDatabaseName(address.dbname);
    db.setUserName(address.user);
    db.setPassword(address.password);
    // Amounts arrive as doubles, as the file gives them.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        const QString reason =
            db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText();
        qWarning().noquote() << "database server connection failed:" << reason;
        return fail(connectFailureText(reason));
    }
    m_engine = Engine::PostgreSQL;
    m_server = address;
    try {
        if (newerThanThisBuild(*this)) {
            if (error)
                *error = newerVersionText(location());
            close();
            return false;
        }
        configure();
    } catch (const DbError &e) {
        return fail(e.text());
    }
    return true;
}

bool Database::open(const QString &path, QString *error)
{
    return openFile(path, error, false);
}

bool Database::openReadOnly(const QString &path, QString *error)
{
    return openFile(path, error, true);
}

void Database::keepFromOthers(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")}) {
        const QByteArray name = QFile::encodeName(file);
        struct stat st{};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || privateMode(st.st_mode) == (st.st_mode & 07777))
            continue;
        if (::chmod(name.constData(), privateMode(st.st_mode)) != 0)
            qWarning().noquote() << "cannot take the rights of others from" << file;
    }
}

bool Database::openFile(const QString &path, QString *error, bool readOnly)
{
    close();
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        close();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("找不到数据库文件：%1").arg(path));
    // SQLite's locks and its WAL index need one host: a file shared over the network between
    // desktops gets corrupted sooner or later.
    if (const QByteArray type = fileSystemProbe(info.absolutePath()); isNetworkFileSystem(type))
        return fail(networkFileText(path, QString::fromLatin1(type)));
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法打开数据库文件：%1").arg(path));
        // SQLite would take an empty file as a new database and open it.
        const QByteArray header = file.read(16);
        if (header != QByteArrayLiteral("SQLite format 3\0"))
            return fail(QStringLiteral("不是本系统的数据库文件：%1").arg(path));
    }
    // Not while a restore or compact is replacing the file.
    QString held;
    m_fileUse = FileUse::share(path, LockWaitMs, &held, !readOnly);
    if (!m_fileUse)
        return fail(held);
    // A file opened to be read is left as it is; the shop's own file loses other users' rights
    // before SQLite makes its journals beside it.
    if (!readOnly)
        keepFromOthers(info.absoluteFilePath());
    QSqlDatabase db = connectionFor(m_name, QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs)
                         + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open())
        return fail(db.lastError().text());
    m_path = info.absoluteFilePath();
    m_readOnly = readOnly;
    // SQLite opens a file it may not write (its rights, a read-only disk) for reading without a
    // word; the programs write, so that is said now rather than at the first save.
    if (sqlite3 *h = ::sqliteHandle(db); !readOnly && h && sqlite3_db_readonly(h, "main") == 1)
        return fail(readOnlyText(false, m_path));
    try {
        if (newerThanThisBuild(*this))
            return fail(newerVersionText(path));
        configure();
        scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        // A busy, full or read-only file is ours all the same.
        if (e.text() == busyText() || e.text() == diskFullText(false, m_path) || e.text() == readOnlyText(false, m_path))
            return fail(e.text());
        return fail(QStringLiteral("不是本系统的数据库文件：%1（%2）").arg(path, e.text()));
    }
    return true;
}

bool Database::create(const QString &path, QString *error)
{
    close();
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("文件已存在：%1").arg(path);
        return false;
    }
    // Its lock file from the start, so that a compact or restore sees this connection.
    if (path != QLatin1String(":memory:")) {
        m_fileUse = FileUse::share(path, LockWaitMs, error);
        if (!m_fileUse)
            return false;
    }
    QSqlDatabase db = connectionFor(m_name, QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        close();
        return false;
    }
    m_path = QFileInfo(path).absoluteFilePath();
    keepFromOthers(m_path);
    try {
        configure();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        close();
        return false;
    }
    return true;
}

void Database::configure()
{
    if (isServer()) {
        // One round trip for the session's settings. A session left idle inside a transaction
        // (its program or its network died holding the writers' lock) is ended by the server;
        // the server's own keepalives notice a silent till as the till's notice the server.
        const LinkTimes t = linkTimes();
        QSqlQuery q = exec(QStringLiteral("SELECT set_config('lock_timeout', '%1', false), "
                                          "set_config('client_min_messages', 'warning', false), "
                                          "set_config('standard_conforming_strings', 'on', false), "
                                          "set_config('idle_in_transaction_session_timeout', '%2', false), "
                                          "set_config('tcp_keepalives_idle', '%3', false), "
                                          "set_config('tcp_keepalives_interval', '%4', false), "
                                          "set_config('tcp_keepalives_count', '%5', false), "
                                          "set_config('tcp_user_timeout', '%2', false), pg_backend_pid()")
                               .arg(LockWaitMs)
                               .arg(t.userTimeoutMs)
                               .arg(t.idleS)
                               .arg(t.intervalS)
                               .arg(t.count));
        m_backendPid = q.next() ? q.value(8).toInt() : 0;
        q.finish();
        return;
    }
    // A file opened to be read keeps its journal mode and settings: switching it to WAL writes it.
    if (m_readOnly)
        return;
    exec(QStringLiteral("PRAGMA journal_mode=WAL")).finish();
    exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(LockWaitMs)).finish();
    // Every commit reaches the disk before it is reported: with NORMAL a power cut may take the
    // last approved sales, whose receipts were printed already.
    exec(QStringLiteral("PRAGMA synchronous=FULL")).finish();
}

// A one-off statement on the server goes as one message with its values written in by the
// driver's own quoting: preparing it would add a round trip to prepare and one to deallocate.
QString Database::inlineValues(const QString &sql, const QVariantList &params) const
{
    const QSqlDriver *driver = handle().driver();
    QString out;
    out.reserve(sql.size() + 16 * params.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            if (next >= params.size())
                throw DbError(QStringLiteral("语句的参数不足"));
            QVariant v;
            try {
                v = bindable(params.at(next++));
            } catch (const Decimal::RangeError &e) {
                throw DbError(e.text());
            }
            if (v.isNull() || !v.isValid()) {
                out += QLatin1String("NULL");
            } else {
                QSqlField field(QString(), v.metaType());
                field.setValue(v);
                const QString literal = driver->formatValue(field);
                // "x-?" with -5 must not become the comment "x--5".
                if (literal.startsWith(QLatin1Char('-')))
                    out += QLatin1Char('(') + literal + QLatin1Char(')');
                else
                    out += literal;
            }
            continue;
        }
        out += c;
    }
    return out;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params) const
{
    if (statementProbe) {
        if (const QString refused = statementProbe(sql); !refused.isEmpty())
            throw DbError(refused);
    }
    if (isServer()) {
        ensureConnected();
        const QString text = params.isEmpty() ? sql : inlineValues(sql, params);
        return send(sql, &text);
    }
    QSqlQuery query = prepare(sql);
    run(query, params);
    return query;
}

QSqlQuery Database::send(const QString &sql, const QString *own) const
{
    QVector<Pending> items = std::exchange(m_pending, {});
    if (own)
        items.append(Pending{*own, 0});
    if (items.isEmpty())
        return QSqlQuery(handle());
    QString text;
    for (const Pending &item : items) {
        if (!text.isEmpty())
            text += QStringLiteral(";\n");
        text += item.text;
    }
    // The statements of one message run in order and stop at the first that fails: a savepoint
    // after it was never set.
    const auto notRun = [&](qsizetype from) {
        for (qsizetype i = from; i < items.size(); ++i) {
            if (items.at(i).savepoint > 0)
                m_savepoints[items.at(i).savepoint] = Savepoint::NotSet;
        }
    };
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.exec(text)) {
        // A connection that died while idle (the server restarted since the last action):
        // outside any transaction a statement that changes nothing simply runs again.
        bool repeated = false;
        if (own && connectionLost(query.lastError()) && !m_reconnecting && !m_beginning && m_guards.isEmpty()
            && !m_snapshot && repeatable(sql)) {
            qWarning().noquote() << "database server connection lost:" << query.lastError().text();
            QString error;
            if (!reopen(&error))
                throw DbError(error, true);
            query = QSqlQuery(handle());
            query.setForwardOnly(true);
            repeated = query.exec(text);
        }
        if (!repeated) {
            notRun(0);
            fail(query.lastError());
        }
    }
    // Each statement answers in turn; the query is left on the last one's result.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).savepoint > 0)
            m_savepoints[items.at(i).savepoint] = Savepoint::Set;
        if (i + 1 == items.size())
            break;
        if (!query.nextResult()) {
            notRun(i + 1);
            if (query.lastError().type() == QSqlError::NoError)
                throw DbError(QStringLiteral("数据库服务器未回答全部语句"));
            fail(query.lastError());
        }
    }
    // Back to a savepoint set before the failure (a savepoint cannot be set after one).
    if (!m_aborted.isEmpty() && sql.startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive))
        m_aborted.clear();
    return query;
}

void Database::flush() const
{
    if (!m_pending.isEmpty())
        send(QString(), nullptr).finish();
}

void Database::queue(const QString &sql, const QVariantList &params) const
{
    // A transaction that failed already takes the statement at once, which reports the failure.
    if (!isServer() || m_guards.isEmpty() || !m_aborted.isEmpty()) {
        execute(sql, params);
        return;
    }
    if (statementProbe) {
        if (const QString refused = statementProbe(sql); !refused.isEmpty())
            throw DbError(refused);
    }
    m_pending.append(Pending{params.isEmpty() ? sql : inlineValues(sql, params), 0});
}

QSqlQuery Database::prepare(const QString &sql) const
{
    if (isServer()) {
        ensureConnected();
        flush();
    } else if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError());
    return query;
}

void Database::run(QSqlQuery &query, const QVariantList &params) const
{
    if (isServer())
        flush();
    try {
        for (int i = 0; i < params.size(); ++i)
            query.bindValue(i, bindable(params.at(i)));
    } catch (const Decimal::RangeError &e) {
        throw DbError(e.text());
    }
    if (!query.exec())
        fail(query.lastError());
}

void Database::failSqlite(int code, const QString &message, const QString &path)
{
    // The primary result code, as the driver reports it.
    throw DbError(errorText(QSqlError(QString(), message, QSqlError::StatementError, QString::number(code & 0xFF)),
                            false, path, false));
}

void Database::failSqlite(sqlite3 *handle, int code)
{
    if (!handle)
        throw DbError(QString::fromUtf8(sqlite3_errstr(code)));
    failSqlite(code, QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromUtf8(sqlite3_db_filename(handle, "main")));
}

void Database::fail(const QSqlError &error) const
{
    if (connectionLost(error)) {
        // The server's own words ("terminating connection due to administrator command") go to
        // the log; the user gets where to look.
        qWarning().noquote() << "database server connection lost:" << error.text();
        const QString text = lostConnectionText(QStringLiteral("与服务器的连接已中断"));
        if (!m_guards.isEmpty() && m_aborted.isEmpty())
            m_aborted = text;
        throw DbError(text, true);
    }
    const QString text = errorText(error, isServer(), location(), m_takingLock);
    if (isServer() && !m_guards.isEmpty() && m_aborted.isEmpty())
        m_aborted = text;
    throw DbError(text);
}

int Database::execute(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

QVector<QSqlRecord> Database::rows(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    QVector<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    q.finish();
    return out;
}

bool Database::exists(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = exec(sql, params);
    const bool found = q.next();
    q.finish();
    return found;
}

void Database::insertRows(const QString &table, const QStringList &columns, const QVector<QVariantList> &rows,
                          QVector<qint64> *made) const
{
    if (rows.isEmpty())
        return;
    const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QLatin1Char(',')));
    const QString oneRow =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    if (!isServer()) {
        QSqlQuery insert = prepare(head + oneRow);
        for (const QVariantList &row : rows)
            run(insert, row);
        insert.finish();
        return;
    }
    constexpr qsizetype RowsPerStatement = 1000;
    for (qsizetype from = 0; from < rows.size(); from += RowsPerStatement) {
        const qsizetype to = std::min(rows.size(), from + RowsPerStatement);
        QVariantList values;
        values.reserve((to - from) * columns.size());
        for (qsizetype i = from; i < to; ++i)
            values += rows.at(i);
        const QString sql = head + QStringList(to - from, oneRow).join(QLatin1Char(','));
        if (!made) {
            execute(sql, values);
            continue;
        }
        for (const QSqlRecord &r : Database::rows(sql + QStringLiteral(" returning ") + SurrogateKey, values))
            made->append(r.value(0).toLongLong());
    }
}

bool Database::hasTable(const QString &table) const
{
    if (isServer())
        return exists(QStringLiteral("select 1 from information_schema.tables "
                                     "where table_schema = current_schema() and table_name = lower(?)"),
                      {table});
    return exists(QStringLiteral("select 1 from sqlite_master where type='table' and name=? collate nocase"),
                  {table});
}

QString Database::insertionOrder() const
{
    return isServer() ? SurrogateKey : QStringLiteral("rowid");
}

bool Database::isSurrogateKey(const QString &column)
{
    return column.compare(SurrogateKey, Qt::CaseInsensitive) == 0;
}

// The server names columns in lower case; ours keep the spelling of the table definitions.
QStringList Database::columns(const QString &table) const
{
    QStringList out;
    if (isServer()) {
        const Schema::Table *known = Schema::table(table);
        for (const QSqlRecord &r : rows(QStringLiteral("select column_name from information_schema.columns "
                                                       "where table_schema = current_schema() and table_name = lower(?) "
                                                       "order by ordinal_position"),
                                        {table})) {
            QString name = r.value(0).toString();
            if (isSurrogateKey(name))
                continue;
            if (known) {
                for (const Schema::Column &c : known->columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                        name = c.name;
                }
            }
            out << name;
        }
        return out;
    }
    const QSqlRecord rec = handle().record(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

namespace {

// Every column name of the schema, by its lower-case form.
const QHash<QString, QString> &schemaSpellings()
{
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> out;
        for (const Schema::Table &t : Schema::tables()) {
            for (const Schema::Column &c : t.columns)
                out.insert(c.name.toLower(), c.name);
        }
        return out;
    }();
    return spellings;
}

} // namespace

QStringList Database::fieldNames(const QSqlRecord &record, const QString &sql) const
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    if (!isServer())
        return names;
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression word(QStringLiteral("(\\bas\\s+)?\\b([A-Za-z_][A-Za-z0-9_]*)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    text.replace(literal, QStringLiteral("''"));
    QHash<QString, QString> aliases;
    QHash<QString, QString> mentions;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString w = m.captured(2);
        QHash<QString, QString> &into = m.capturedLength(1) > 0 ? aliases : mentions;
        if (!into.contains(w.toLower()))
            into.insert(w.toLower(), w);
    }
    for (QString &name : names) {
        const QString key = name.toLower();
        name = aliases.value(key, schemaSpellings().value(key, mentions.value(key, name)));
    }
    return names;
}

QString Database::modelTableName(const QString &table) const
{
    return isServer() ? table.toLower() : table;
}

int Database::schemaVersion() const
{
    if (!isServer())
        return scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (!hasTable(QStringLiteral("schema_version")))
        return 0;
    return scalar(QStringLiteral("select version from schema_version")).toInt();
}

void Database::setSchemaVersion(int version) const
{
    if (!isServer()) {
        // A pragma takes no bound values; the version is our own number.
        execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    execute(QStringLiteral("create table if not exists schema_version (version integer not null)"));
    if (execute(QStringLiteral("update schema_version set version = ?"), {version}) == 0)
        execute(QStringLiteral("insert into schema_version (version) values (?)"), {version});
}

int Database::executeTolerated(const QString &sql, const QVariantList &params) const
{
    if (!isServer() || m_guards.isEmpty())
        return execute(sql, params);
    if (!m_aborted.isEmpty()) {
        exec(QStringLiteral("SAVEPOINT tolerated")).finish();
        return execute(sql, params);
    }
    // What waits goes alone first: its failure is not this statement's to tolerate. The savepoint
    // then travels with the statement, and its release with the next one.
    flush();
    m_pending.append(Pending{QStringLiteral("SAVEPOINT tolerated"), 0});
    try {
        const int n = execute(sql, params);
        m_pending.append(Pending{QStringLiteral("RELEASE tolerated"), 0});
        return n;
    } catch (const DbError &) {
        m_pending.clear();
        exec(QStringLiteral("ROLLBACK TO tolerated;\nRELEASE tolerated")).finish();
        throw;
    }
}

// An active guard sits in m_guards at its own level; a guard leaves it when it ends.
void Database::begin(Transaction *guard)
{
    const int level = guard->m_level;
    if (m_snapshot)
        throw std::logic_error("Transaction begun inside a read snapshot");
    if (level == 0 && isServer()) {
        // BEGIN and the lock go as one message: lost on the way, both run again on a new
        // connection, never the lock alone outside a transaction.
        m_pending.clear();
        m_pending.append(Pending{QStringLiteral("BEGIN"), 0});
        m_xid.clear();
        m_transactionGone = false;
        // The transaction's id, to ask the server after a lost COMMIT whether it went through.
        m_takingLock = true;
        try {
            QSqlQuery q = exec(QStringLiteral("SELECT pg_advisory_xact_lock(?), pg_current_xact_id()::text"), {WriterLock});
            m_takingLock = false;
            if (q.next())
                m_xid = q.value(1).toString();
            q.finish();
        } catch (const DbError &) {
            m_takingLock = false;
            m_pending.clear();
            // No new connection only to end what the lost one ended.
            m_beginning = true;
            try {
                exec(QStringLiteral("ROLLBACK")).finish();
            } catch (const DbError &) {
            }
            m_beginning = false;
            throw;
        }
    } else if (level == 0) {
        exec(QStringLiteral("BEGIN IMMEDIATE")).finish();
        try {
            refuseMovedFile(handle(), m_path);
        } catch (const DbError &) {
            try {
                exec(QStringLiteral("ROLLBACK")).finish();
            } catch (const DbError &) {
            }
            throw;
        }
    } else if (isServer() && m_aborted.isEmpty()) {
        // Set with the level's first statement; a level that runs none costs nothing.
        m_savepoints.resize(level + 1);
        m_savepoints[level] = Savepoint::Waiting;
        m_pending.append(Pending{QStringLiteral("SAVEPOINT sp%1").arg(level), level});
    } else {
        if (isServer()) {
            m_savepoints.resize(level + 1);
            m_savepoints[level] = Savepoint::Set;
        }
        exec(QStringLiteral("SAVEPOINT sp%1").arg(level)).finish();
    }
    m_guards.append(guard);
}

void Database::commit(Transaction *guard)
{
    const int level = guard->m_level;
    // Releasing an outer level under an open inner one would leave the inner guard to roll
    // back work its caller believes committed.
    if (level != transactionDepth() - 1)
        throw std::logic_error("Transaction::commit while an inner transaction is still open");
    // A statement failed and nothing rolled back to before it: the server kept none of the work.
    if (!m_aborted.isEmpty())
        throw DbError(m_aborted);
    if (level == 0 && isServer()) {
        try {
            exec(QStringLiteral("COMMIT")).finish();
        } catch (const DbError &e) {
            if (!e.connectionLost() || m_xid.isEmpty())
                throw;
            settleLostCommit(e);
        }
        m_xid.clear();
    } else if (level == 0) {
        exec(QStringLiteral("COMMIT")).finish();
    } else if (isServer()) {
        // A savepoint not sent yet is simply dropped: what its level queued joins the outer one.
        const auto waiting = std::find_if(m_pending.begin(), m_pending.end(),
                                          [level](const Pending &p) { return p.savepoint == level; });
        if (waiting != m_pending.end())
            m_pending.erase(waiting);
        else
            m_pending.append(Pending{QStringLiteral("RELEASE sp%1").arg(level), 0});
    } else {
        exec(QStringLiteral("RELEASE sp%1").arg(level)).finish();
    }
    m_guards.removeLast();
}

void Database::rollbackSavepoint(int level)
{
    const auto waiting = std::find_if(m_pending.begin(), m_pending.end(),
                                      [level](const Pending &p) { return p.savepoint == level; });
    if (waiting != m_pending.end()) {
        // Never sent: the level's queued work goes with it, the outer level's stays.
        m_pending.erase(waiting, m_pending.end());
        return;
    }
    // Everything waiting was queued inside the level, after its savepoint went.
    m_pending.clear();
    if (m_savepoints.value(level, Savepoint::Set) != Savepoint::Set) {
        // A statement of an outer level failed in the message that was to set it: that failure
        // is the outer level's, and stays to fail its commit.
        return;
    }
    try {
        exec(QStringLiteral("ROLLBACK TO sp%1;\nRELEASE sp%1").arg(level)).finish();
    } catch (const DbError &) {
        // The connection is gone; its loss is what the outer level reports.
    }
}

void Database::rollback(Transaction *guard)
{
    const int level = guard->m_level;
    if (level > 0 && isServer()) {
        rollbackSavepoint(level);
        endGuards(level + 1);
        m_guards.resize(level);
        return;
    }
    if (level == 0) {
        m_pending.clear();
        m_xid.clear();
    }
    try {
        if (level == 0) {
            // A transaction that ended with its connection has nothing to roll back on the new one.
            if (!std::exchange(m_transactionGone, false))
                exec(QStringLiteral("ROLLBACK")).finish();
        } else {
            exec(QStringLiteral("ROLLBACK TO sp%1").arg(level)).finish();
            exec(QStringLiteral("RELEASE sp%1").arg(level)).finish();
        }
    } catch (const DbError &) {
        // SQLite may already have rolled back on its own (for example after a full disk).
    }
    // Whatever failed inside is undone, also when the ROLLBACK itself failed (a lost connection).
    m_aborted.clear();
    endGuards(level + 1);
    m_guards.resize(level);
}

// Guards of levels that ended under them: rolled back with an outer level, or a closed connection.
void Database::endGuards(int fromLevel)
{
    if (fromLevel == 0)
        m_pending.clear();
    for (int i = fromLevel; i < transactionDepth(); ++i) {
        m_guards.at(i)->m_active = false;
        Messages::release();
    }
    m_guards.resize(std::min(fromLevel, transactionDepth()));
}

QString Database::dateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Database::dateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QDateTime Database::toDateTime(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QDate Database::toDate(const QVariant &stored)
{
    return toDateTime(stored).date();
}

double Database::toNumber(const QVariant &stored)
{
    if (stored.isNull())
        return 0.0;
    bool ok = false;
    const double v = stored.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0;
    // A stored value beyond the range comes back as it is: shown and compared, never wrapped;
    // a sum or a write of it is refused by Decimal.
    return Decimal::inRange(v) ? Decimal::quantize(v) : v;
}

QString Database::escapeLike(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('%'), QLatin1String("\\%"));
    out.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return out;
}

QVariant Database::boundValue(const QVariant &value)
{
    return bindable(value);
}

bool Database::isNetworkFileSystem(const QByteArray &type)
{
    // gvfsd-fuse: a share opened in the desktop's file manager (smb://, sftp://) seen as a folder.
    static const QList<QByteArray> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
                                           "glusterfs", "fuse.sshfs", "fuse.glusterfs", "fuse.cephfs",
                                           "fuse.gvfsd-fuse", "fuse.smbnetfs", "9p", "lustre", "ocfs2", "gfs2"};
    return network.contains(type.toLower());
}

void Database::setStatementProbe(StatementProbe probe)
{
    statementProbe = probe;
}

QString Database::refusal(const QString &sql)
{
    return statementProbe ? statementProbe(sql) : QString();
}

int Database::lockWaitMs()
{
    return LockWaitMs;
}

void Database::setFileSystemProbe(FileSystemProbe probe)
{
    fileSystemProbe = probe ? probe : storageType;
}

QString Database::networkFileText(const QString &path, const QString &fileSystem)
{
    return QStringLiteral("数据库文件在网络共享（%1）上，不能由多台电脑共用：%2\n"
                          "多台电脑共用一个数据库请使用数据库服务器，在设置文件的 [pg] 节中填写服务器地址。")
        .arg(fileSystem, path);
}

QString Database::fullDiskText()
{
    return diskFullText(false, QString());
}

QString Database::busyText()
{
    return QStringLiteral("数据库正被其他程序使用，请稍后再试！");
}

ReadSnapshot::ReadSnapshot(Database &db)
    : m_db(db)
{
    if (db.transactionDepth() > 0 || db.m_snapshot || !db.isOpen())
        return;
    // A deferred transaction on the file keeps the snapshot of its first read (WAL).
    // A report's reading holds no lock another program waits for, and may pause between its
    // parts longer than a writer may: the server's limit on idle transactions is not for it.
    db.exec(db.isServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY;\n"
                                           "SET LOCAL idle_in_transaction_session_timeout = 0")
                          : QStringLiteral("BEGIN DEFERRED"))
        .finish();
    db.m_snapshot = true;
    m_own = true;
}

ReadSnapshot::~ReadSnapshot()
{
    if (!m_own || !m_db.m_snapshot)
        return;
    m_db.m_snapshot = false;
    // A connection lost during the read ended the snapshot with it; the next action reconnects.
    if (!m_db.handle().isOpen())
        return;
    try {
        m_db.exec(QStringLiteral("COMMIT")).finish();
    } catch (const DbError &) {
        // Nothing was written; a failed end of a read leaves nothing to keep.
    }
}

Transaction::Transaction(Database &db)
    : m_db(db)
    , m_level(db.transactionDepth())
{
    m_db.begin(this);
    Messages::holdBack();
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    try {
        m_db.commit(this);
    } catch (const DbError &) {
        rollback();
        throw;
    }
    m_active = false;
    Messages::release();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_db.rollback(this);
    m_active = false;
    Messages::release();
}
