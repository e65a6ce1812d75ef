#include "core/parallelreads.h"

#include "core/database.h"

#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

ParallelReads::SnapshotProbe snapshotProbe = nullptr;

// More threads than this gain nothing on a shop's machine: the reads share one disk and memory.
constexpr int MostConnections = 8;
// How long the write reservation is waited for before the parts read on one connection instead.
constexpr int ReservationWaitMs = 500;

void execute(sqlite3 *handle, const char *sql)
{
    if (const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Database::failSqlite(handle, rc);
}

// Reads a page of the file, which is when a connection's read transaction takes its moment.
void touch(sqlite3 *handle)
{
    execute(handle, "select count(*) from sqlite_master");
}

sqlite3 *openFile(const QString &path, int flags, int busyMs)
{
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        sqlite3_close_v2(handle);
        throw DbError(text);
    }
    sqlite3_busy_timeout(handle, busyMs);
    return handle;
}

struct Connection
{
    sqlite3 *handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
};

} // namespace

struct ParallelReads::Worker
{
    sqlite3 *handle = nullptr;
    bool reading = false;
    ~Worker()
    {
        if (reading)
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(handle);
    }
};

void ParallelReads::Reader::read(const QString &sql, const QVariantList &params, const RowReader::Begin &begin,
                                 const RowReader::Row &row) const
{
    if (m_handle)
        RowReader::read(m_handle, sql, params, begin, row);
    else
        RowReader::read(*m_db, sql, params, begin, row);
}

void ParallelReads::setSnapshotProbe(SnapshotProbe probe)
{
    snapshotProbe = probe;
}

int ParallelReads::threads()
{
    return std::clamp(QThread::idealThreadCount(), 1, MostConnections);
}

void ParallelReads::onThreads(int count, const std::function<void(int index)> &work)
{
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex guard;
    auto worker = [&] {
        try {
            for (int i = next++; i < count; i = next++)
                work(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(guard);
            if (!failure)
                failure = std::current_exception();
            next = count; // the others take no more
        }
    };
    std::vector<std::thread> running;
    const int n = std::min(count, threads());
    running.reserve(size_t(std::max(n - 1, 0)));
    for (int i = 1; i < n; ++i) {
        try {
            running.emplace_back(worker);
        } catch (...) {
            break; // no thread to spare: the ones running and this one do the work
        }
    }
    worker();
    for (std::thread &t : running)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

ParallelReads::ParallelReads(Database &db)
    : m_db(db)
{
    const int threads = ParallelReads::threads();
    const bool shareable = !db.isServer() && db.isOpen() && !db.path().isEmpty() && !db.isReadOnly()
                           && db.transactionDepth() == 0 && !db.inReadSnapshot();
    if (!shareable || threads < 2) {
        m_snapshot = std::make_unique<ReadSnapshot>(db);
        return;
    }
    try {
        for (int i = 0; i < threads; ++i) {
            auto worker = std::make_shared<Worker>();
            worker->handle = openFile(db.path(), SQLITE_OPEN_READONLY, Database::lockWaitMs());
            m_workers.append(worker);
            touch(worker->handle); // the schema is read now, not while writers wait
        }
        // While this connection holds the write reservation no commit can come between the
        // connections' moments; it writes nothing and gives the reservation up at once.
        Connection reservation{openFile(db.path(), SQLITE_OPEN_READWRITE, ReservationWaitMs)};
        if (sqlite3_exec(reservation.handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Another program is writing at length: the parts share the main connection's moment.
            m_workers.clear();
            m_snapshot = std::make_unique<ReadSnapshot>(db);
            return;
        }
        m_snapshot = std::make_unique<ReadSnapshot>(db);
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
        for (int i = 0; i < m_workers.size(); ++i) {
            Worker &w = *m_workers[i];
            execute(w.handle, "BEGIN");
            w.reading = true;
            touch(w.handle);
            if (i == 0 && snapshotProbe)
                snapshotProbe();
        }
        execute(reservation.handle, "ROLLBACK");
    } catch (...) {
        close();
        throw;
    }
}

ParallelReads::~ParallelReads()
{
    close();
}

void ParallelReads::close() noexcept
{
    m_workers.clear();
    m_snapshot.reset();
}

int ParallelReads::connections() const
{
    return parallel() ? int(m_workers.size()) : 1;
}

void ParallelReads::run(int parts, const std::function<void(int part, const Reader &reader)> &job)
{
    if (!parallel()) {
        Reader reader;
        reader.m_db = &m_db;
        for (int part = 0; part < parts; ++part)
            job(part, reader);
        return;
    }
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex guard;
    std::exception_ptr first;
    auto work = [&](int index) {
        Reader reader;
        reader.m_db = &m_db;
        reader.m_handle = m_workers.at(index)->handle;
        reader.m_index = index;
        try {
            for (int part = next++; part < parts && !failed; part = next++)
                job(part, reader);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(guard);
            if (!failed.exchange(true)) {
                first = std::current_exception();
                // The others stop at their next row: their figures would be thrown away.
                for (int i = 0; i < m_workers.size(); ++i)
                    if (i != index)
                        sqlite3_interrupt(m_workers.at(i)->handle);
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(m_workers.size()));
    try {
        for (int i = 1; i < m_workers.size(); ++i)
            threads.emplace_back(work, i);
    } catch (...) {
        // No thread could be started: those running stop, and the failure is the caller's.
        failed = true;
        for (std::thread &t : threads)
            t.join();
        throw;
    }
    work(0); // the calling thread is a worker too
    for (std::thread &t : threads)
        t.join();
    if (first)
        std::rethrow_exception(first);
}
