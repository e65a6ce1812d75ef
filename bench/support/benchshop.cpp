/*
 * Opens the benchmark shop for Google Benchmark programs: open reads the arguments, has
 * BenchDatabase build the shared file, then points the settings of a temporary program folder at
 * that file, a scratch copy of it or a server database, fixes the clock and opens the data module.
 * Server mode reads host, port and user from a key=value state file and copies the file into the
 * server under a lock, reusing the server's copy while its bench_info content text matches the
 * file's. RoundTrips traces a libpq connection into a memory stream and counts the client's
 * waiting messages; statusMegabytes reads the process's memory lines.
 */
#include "bench/support/benchshop.h"

#include "bench/support/benchdb.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/paths.h"
#include "core/servercopy.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSqlDriver>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

namespace {

const QString ServerDatabase = QStringLiteral("talvoro_bench");

// The first line starting with "key=" wins and the rest is trimmed, so "port=5433" gives "5433";
// an unreadable file or a missing key gives an empty string.
QString stateValue(const QString &stateFile, const QString &key)
{
    QFile state(stateFile);
    if (!state.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : state.readAll().split('\n')) {
        if (line.startsWith(key.toLatin1() + '='))
            return QString::fromLocal8Bit(line.mid(key.size() + 1)).trimmed();
    }
    return {};
}

ServerAddress serverOf(const QString &stateFile, const QString &dbname)
{
    ServerAddress a;
    a.host = stateValue(stateFile, QStringLiteral("host"));
    // A missing or non-numeric port turns into 0 here.
    a.port = stateValue(stateFile, QStringLiteral("port")).toInt();
    a.user = stateValue(stateFile, QStringLiteral("user"));
    a.dbname = dbname;
    return a;
}

// A database whose query throws DbError, such as one without bench_info, reads as an empty content
// text.
QString contentOf(const Database &db)
{
    try {
        return db.scalar(QStringLiteral("select value from bench_info where name='content'")).toString();
    } catch (const DbError &) {
        return {};
    }
}

// The server's database "talvoro_bench" holding the shop of `path`: copied into a scratch
// database first and renamed when complete, so an interrupted copy is never taken for the shop.
bool ensureServerCopy(const QString &stateFile, const QString &path, QString *error)
{
    // Serialises benchmark processes copying the same file; a lock older than 30 minutes counts as
    // stale and is taken over. It is released when the function returns.
    QLockFile lock(path + QStringLiteral(".server.lock"));
    lock.setStaleLockTime(30 * 60 * 1000);
    if (!lock.lock())
        return *error = QStringLiteral("cannot lock %1").arg(lock.fileName()), false;
    Database file(QStringLiteral("benchfile"));
    if (!file.open(path, error))
        return false;
    const QString key = contentOf(file);
    Database admin(QStringLiteral("benchadmin"));
    if (!admin.openServer(serverOf(stateFile, QStringLiteral("postgres")), error))
        return false;
    try {
        // An existing shop is kept only when it opens and holds the file's content text; otherwise
        // it is dropped with force, which ends other sessions on it.
        if (admin.exists(QStringLiteral("select 1 from pg_database where datname = ?"), {ServerDatabase})) {
            Database shop(QStringLiteral("benchshopcheck"));
            if (shop.openServer(serverOf(stateFile, ServerDatabase), error) && contentOf(shop) == key)
                return true;
            shop.close();
            admin.execute(QStringLiteral("drop database %1 with (force)").arg(ServerDatabase));
        }
        const QString scratch = ServerDatabase + QStringLiteral("_new");
        // A scratch database left by an interrupted copy is dropped before a fresh one is created.
        admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(scratch));
        admin.execute(QStringLiteral("create database %1").arg(scratch));
        {
            Database target(QStringLiteral("benchcopy"));
            if (!target.openServer(serverOf(stateFile, scratch), error))
                return false;
            std::fprintf(stderr, "copying %s to the server (once per cluster)...\n", qPrintable(path));
            if (!ServerCopy::copy(file, target, error, [](const QString &table, int done, int total) {
                    std::fprintf(stderr, "  %d/%d %s\n", done, total, qPrintable(table));
                }))
                return false;
        }
        admin.execute(QStringLiteral("alter database %1 rename to %2").arg(scratch, ServerDatabase));
    } catch (const DbError &e) {
        return *error = e.text(), false;
    }
    return true;
}

} // namespace

BenchShop::BenchShop() = default;
BenchShop::~BenchShop() = default;

bool BenchShop::onServer() const
{
    return !m_stateFile.isEmpty();
}

bool BenchShop::open(int *argc, char **argv, File file, Server server)
{
    // Initialize removes the flags the library knows from argv, so anything left over is an
    // unknown argument and stops the run.
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    QString path = BenchDatabase::defaultPath();
    QString error;
    if (!BenchDatabase::ensure(path, BenchDbSize(), &error))
        return fail(error), false;
    Paths::setProgramFolder(m_home.path());
    m_stateFile = qEnvironmentVariable("TALVORO_BENCH_SERVER");
    // Server mode is refused before anything is copied or any setting written when the benchmark
    // forbids it or needs a scratch copy.
    if (onServer() && (server == Server::Refused || file == File::Copy))
        return fail(QStringLiteral("this benchmark runs on the database file only: unset TALVORO_BENCH_SERVER")), false;
    if (onServer()) {
        if (!openServer(m_stateFile, path, &error))
            return fail(error), false;
    } else {
        if (file == File::Copy) {
            const QString copy = m_home.filePath(QStringLiteral("shop.mdb"));
            if (!QFile::copy(path, copy))
                return fail(QStringLiteral("cannot copy ") + path), false;
            path = copy;
        }
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        Settings::setValue(Settings::DatabasePath, path);
    }
    // A day inside the default size's year, so documents dated to it fall in the generated range.
    Clock::set(QDateTime(QDate(2026, 6, 30), QTime(10, 30)));
    m_dm = std::make_unique<TDM_CS>();
    if (!m_dm->openMainDatabase(&error))
        return fail(error), false;
    benchmark::AddCustomContext("shop", m_dm->db().location().toStdString());
    return true;
}

bool BenchShop::openServer(const QString &stateFile, const QString &path, QString *error)
{
    // An empty host means the file is missing or is not a cluster's state file; checked first to
    // give that message instead of a connection error.
    if (stateValue(stateFile, QStringLiteral("host")).isEmpty())
        return *error = QStringLiteral("TALVORO_BENCH_SERVER: %1 is no state file of scripts/pgcluster.sh start")
                            .arg(stateFile),
               false;
    if (!ensureServerCopy(stateFile, path, error))
        return false;
    const ServerAddress shop = serverOf(stateFile, ServerDatabase);
    Settings::setValue(Settings::ServerHost, shop.host);
    Settings::setValue(Settings::ServerPort, QString::number(shop.port));
    Settings::setValue(Settings::ServerUser, shop.user);
    Settings::setValue(Settings::ServerDatabase, shop.dbname);
    return true;
}

int BenchShop::fail(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    return 1;
}

RoundTrips::RoundTrips(const Database &db)
{
    if (!db.isServer())
        return;
    // The driver's handle is a QVariant holding a pointer to the connection, accepted under either
    // type name.
    const QVariant handle = db.handle().driver()->handle();
    // The driver hands out its PGconn (a struct pg_conn).
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return;
    m_connection = *static_cast<PGconn *const *>(handle.constData());
    // open_memstream grows m_buffer as the trace is written; m_buffer and m_size are only current
    // after a flush.
    m_trace = open_memstream(&m_buffer, &m_size);
    if (!m_trace) {
        // Cleared so the destructor does not untrace a connection that was never traced.
        m_connection = nullptr;
        return;
    }
    auto *conn = static_cast<PGconn *>(m_connection);
    PQtrace(conn, m_trace);
    // Without timestamps each trace line begins with the direction, so the message type is the
    // third tab-separated field.
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
}

RoundTrips::~RoundTrips()
{
    if (m_connection)
        PQuntrace(static_cast<PGconn *>(m_connection));
    if (m_trace)
        std::fclose(m_trace);
    std::free(m_buffer);
}

int RoundTrips::count()
{
    if (!m_trace)
        return 0;
    // The count covers everything since construction; it is not reset between calls.
    std::fflush(m_trace);
    int n = 0;
    // Lines of the client's messages: "F <length> <type> ...".
    for (const QByteArray &line : QByteArray(m_buffer, qsizetype(m_size)).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Query ends a simple-protocol statement and Sync ends an extended-protocol one, so each
        // is one wait for the server.
        if (fields.size() >= 3 && fields.at(0) == "F" && (fields.at(2) == "Query" || fields.at(2) == "Sync"))
            ++n;
    }
    return n;
}

// The key must include its colon: "VmRSS:   12345 kB" gives 12345 / 1024 ≈ 12.06. An unreadable
// file or a missing key gives 0.
double statusMegabytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
