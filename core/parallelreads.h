#pragma once

#include "core/rowreader.h"

#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

class Database;
class ReadSnapshot;

// Reads one report's parts (a year's months, say) at the same time on several connections to
// the database file, all on one read snapshot: every part and every read through `db` itself
// while the object lives see the database as it was at one moment, whatever another program
// commits meanwhile.
//
// The moment is shared by taking the file's write reservation on a connection of its own while
// each connection begins its read (a writer waits those few milliseconds), then giving it up.
//
// Where parts cannot share a moment the parts run one after another on `db`'s own connection,
// inside one ReadSnapshot: on a database server, on a file opened read-only, inside a
// Transaction or ReadSnapshot the caller holds (what it wrote or saw must be what the parts
// see), or when another program keeps the file's write reservation for longer than a moment.
//
//     ParallelReads reads(db);                  // throws DbError
//     reads.run(parts, [&](int part, const ParallelReads::Reader &reader) {
//         reader.read(sql, paramsOf(part), begin, rowInto(tables[reader.index()]));
//     });
class ParallelReads
{
public:
    // The connection a part reads through.
    class Reader
    {
    public:
        // Reads as RowReader::read does. Throws DbError.
        void read(const QString &sql, const QVariantList &params, const RowReader::Begin &begin,
                  const RowReader::Row &row) const;
        // Which connection this is, 0 to connections() - 1: parts read through one connection
        // run one after another, so they may add into storage of the connection's own.
        int index() const { return m_index; }

    private:
        friend class ParallelReads;
        const Database *m_db = nullptr;
        sqlite3 *m_handle = nullptr;
        int m_index = 0;
    };

    // Takes the snapshot (one further connection per processor, at most 8). Throws DbError with
    // the database's text; nothing stays open then.
    explicit ParallelReads(Database &db);
    ~ParallelReads();
    ParallelReads(const ParallelReads &) = delete;
    ParallelReads &operator=(const ParallelReads &) = delete;

    // How many connections (and threads) the parts share; 1 when they run on `db` alone.
    int connections() const;
    bool parallel() const { return !m_workers.isEmpty(); }
    // How many parts of about equal size keep every connection busy to the end: a few per
    // connection, or 1 when the parts would run one after another anyway.
    int usefulParts() const { return parallel() ? 3 * connections() : 1; }

    // Calls job(part, reader) once for every part 0 to parts - 1, on as many threads as connections. When a
    // part fails, the parts not yet begun are skipped and those under way stopped; run() then
    // throws the first failure (a DbError with the database's text) once every thread has
    // ended. No thread outlives the call.
    void run(int parts, const std::function<void(int part, const Reader &reader)> &job);

    // Tests: called once the first further connection has its snapshot and before the others
    // take theirs, where another program's commit would split the parts' moment (nullptr: none).
    using SnapshotProbe = void (*)();
    static void setSnapshotProbe(SnapshotProbe probe);

    // For the work on what the parts read (grouping, making rows): runs work(0) .. work(count -
    // 1) on as many threads as there are processors (at most 8), the calling one among them.
    // Every thread has ended when it returns; the first failure is thrown then.
    static void onThreads(int count, const std::function<void(int index)> &work);
    // How many threads onThreads() would use for many items.
    static int threads();

private:
    struct Worker;
    void close() noexcept;

    Database &m_db;
    std::unique_ptr<ReadSnapshot> m_snapshot;
    QVector<std::shared_ptr<Worker>> m_workers;
};
