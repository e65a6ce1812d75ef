#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

class Database;
class TDM_CS;

// The benchmark shop opened as a program opens it: Google Benchmark's arguments read, the shared
// file built when missing, a program folder of its own whose settings point at it, and the clock
// on a day inside its year. Make the application object first.
//
// With TALVORO_BENCH_SERVER naming the state file of a cluster that scripts/pgcluster.sh started,
// a benchmark that allows it has the shop on that server instead: the file is copied once into
// its database "talvoro_bench" (again when the file changes), and the settings name the server.
// A scratch copy (File::Copy) is made of the file only.
class BenchShop
{
public:
    enum class File { Shared, Copy }; // Copy: a scratch copy, for benchmarks that change figures
    enum class Server { Refused, Allowed };

    BenchShop();
    ~BenchShop();

    // False when the arguments or the shop are not right; the reason is printed.
    bool open(int *argc, char **argv, File file = File::Shared, Server server = Server::Refused);
    TDM_CS &dm() { return *m_dm; }
    bool onServer() const;

    // Prints "<program>: <text>" and gives the exit code of a failed run.
    static int fail(const QString &text);

private:
    bool openServer(const QString &stateFile, const QString &path, QString *error);

    QTemporaryDir m_home;
    std::unique_ptr<TDM_CS> m_dm;
    QString m_stateFile;
};

// Counts the round trips of a connection to the server while it lives: each message that waits
// for the server's answer (a query, or the sync ending a prepared statement's steps) is one,
// read from libpq's trace of the connection. Counts nothing on a file.
class RoundTrips
{
public:
    explicit RoundTrips(const Database &db);
    ~RoundTrips();
    RoundTrips(const RoundTrips &) = delete;
    RoundTrips &operator=(const RoundTrips &) = delete;

    int count();

private:
    void *m_connection = nullptr;
    std::FILE *m_trace = nullptr;
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
};

// Resident ("VmRSS:") or peak ("VmHWM:") memory of the process in megabytes, from /proc/self/status.
double statusMegabytes(const char *key);
