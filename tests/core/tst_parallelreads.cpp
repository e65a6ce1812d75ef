#include "core/database.h"
#include "core/parallelreads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int Months = 12;
constexpr int RowsAMonth = 50;

// Every part reads one month's sum of V.
QString monthSum()
{
    return QStringLiteral("select sum(V) from T where M=?");
}

// Open descriptors of the database file and its journal files.
int openFilesOf(const QString &path)
{
    int n = 0;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : fds)
        if (fd.symLinkTarget().startsWith(file))
            ++n;
    return n;
}

// Reads every month through `reads`, each part waiting until a second connection has begun
// (where there is one), so that the parts do not all land on the first.
QVector<double> readMonths(ParallelReads &reads, QSet<int> *used = nullptr)
{
    QVector<double> sums(Months, -1);
    std::mutex guard;
    std::set<int> readers;
    const int wanted = std::min(2, reads.connections());
    reads.run(Months, [&](int part, const ParallelReads::Reader &reader) {
        {
            const std::lock_guard<std::mutex> lock(guard);
            readers.insert(reader.index());
        }
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(guard);
                if (int(readers.size()) >= wanted)
                    break;
            }
            if (waited.hasExpired(5000))
                break;
            QThread::msleep(1);
        }
        reader.read(monthSum(), {part + 1}, [](const QVector<RowReader::Column> &) {},
                    [&](const RowReader::Cell *c) { sums[part] = c[0].number; });
    });
    if (used)
        for (int r : readers)
            used->insert(r);
    return sums;
}

QVector<double> all(double v)
{
    return QVector<double>(Months, v);
}

// Another program's connection, which gives up on a lock after a moment.
Database *writer = nullptr;
bool writerRefused = false;
int probed = 0;

void writeBetweenMoments()
{
    ++probed;
    try {
        writer->execute(QStringLiteral("update T set V = V + 1"));
    } catch (const DbError &) {
        writerRefused = true;
    }
}

} // namespace

class TestParallelReads : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_path;
    Database m_db{QStringLiteral("parallel")};
    Database m_other{QStringLiteral("other")};

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("parts%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
        QVERIFY(m_db.create(m_path));
        m_db.execute(QStringLiteral("create table T (M INTEGER, V INTEGER)"));
        {
            Transaction t(m_db);
            for (int m = 1; m <= Months; ++m)
                for (int i = 0; i < RowsAMonth; ++i)
                    m_db.execute(QStringLiteral("insert into T values (?, 1)"), {m});
            t.commit();
        }
        QVERIFY(m_other.open(m_path));
        m_other.execute(QStringLiteral("PRAGMA busy_timeout=100"));
    }
    void cleanup()
    {
        ParallelReads::setSnapshotProbe(nullptr);
        writer = nullptr;
        m_other.close();
        m_db.close();
    }

    // On the file the parts read at once on several connections, and all of them (and the
    // main connection) see one moment: a commit tried while the connections take theirs has to
    // wait, and once they have it, commits change nothing they read.
    void partsShareOneMoment()
    {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one processor: the parts read one after another");
        writer = &m_other;
        writerRefused = false;
        probed = 0;
        ParallelReads::setSnapshotProbe(writeBetweenMoments);
        {
            ParallelReads reads(m_db);
            QCOMPARE(probed, 1);
            QVERIFY(reads.parallel());
            QVERIFY(writerRefused);
            m_other.execute(QStringLiteral("update T set V = V + 10")); // after the moment
            QSet<int> used;
            QCOMPARE(readMonths(reads, &used), all(RowsAMonth));
            QVERIFY(used.size() >= 2);
            QCOMPARE(m_db.scalar(QStringLiteral("select sum(V) from T")).toInt(), Months * RowsAMonth);
        }
        ParallelReads::setSnapshotProbe(nullptr);
        ParallelReads reads(m_db);
        QCOMPARE(readMonths(reads), all(11 * RowsAMonth));
    }

    // Where the parts cannot share a moment across connections they read on the caller's own,
    // one after another, and see what it sees: its uncommitted changes, the moment of a read
    // snapshot it holds; and a file another program keeps writing to is read all the same.
    void oneConnectionWhereMomentsCannotBeShared_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("expected");
        QTest::newRow("own transaction") << "transaction" << 2 * RowsAMonth;
        QTest::newRow("own read snapshot") << "snapshot" << RowsAMonth;
        QTest::newRow("another program writing") << "writer" << RowsAMonth;
    }
    void oneConnectionWhereMomentsCannotBeShared()
    {
        QFETCH(QString, held);
        QFETCH(int, expected);
        std::unique_ptr<Transaction> transaction;
        std::unique_ptr<ReadSnapshot> snapshot;
        std::unique_ptr<Transaction> writing;
        if (held == QLatin1String("transaction")) {
            transaction = std::make_unique<Transaction>(m_db);
            m_db.execute(QStringLiteral("update T set V = 2"));
        } else if (held == QLatin1String("snapshot")) {
            snapshot = std::make_unique<ReadSnapshot>(m_db);
            QCOMPARE(m_db.scalar(QStringLiteral("select sum(V) from T")).toInt(), Months * RowsAMonth);
            m_other.execute(QStringLiteral("update T set V = 3"));
        } else {
            writing = std::make_unique<Transaction>(m_other);
            m_other.execute(QStringLiteral("update T set V = 4"));
        }
        QElapsedTimer taken;
        taken.start();
        ParallelReads reads(m_db);
        QVERIFY(!reads.parallel());
        QCOMPARE(reads.connections(), 1);
        QVERIFY(taken.elapsed() < 3000);
        QSet<int> used;
        QCOMPARE(readMonths(reads, &used), all(expected));
        QCOMPARE(used, QSet<int>{0});
    }

    // A failing part fails the run with the database's text once every part under way has
    // ended; the further connections are closed with the object (SQLite keeps a closed
    // connection's descriptors while another connection of the process holds the file).
    void failingPartFailsTheRun()
    {
        const int filesBefore = openFilesOf(m_path);
        std::atomic<int> running{0};
        std::atomic<int> ended{0};
        QString error;
        {
            ParallelReads reads(m_db);
            if (QThread::idealThreadCount() >= 2)
                QVERIFY(openFilesOf(m_path) > filesBefore);
            try {
                reads.run(Months, [&](int part, const ParallelReads::Reader &reader) {
                    ++running;
                    const QString sql = part == 5 ? QStringLiteral("select sum(V) from Missing where M=?") : monthSum();
                    try {
                        reader.read(sql, {part + 1}, [](const QVector<RowReader::Column> &) {},
                                    [](const RowReader::Cell *) {});
                    } catch (...) {
                        --running;
                        ++ended;
                        throw;
                    }
                    --running;
                    ++ended;
                });
                QFAIL("the run gave figures");
            } catch (const DbError &e) {
                error = e.text();
            }
            QCOMPARE(running.load(), 0);
            const int endedAtReturn = ended;
            QThread::msleep(50);
            QCOMPARE(ended.load(), endedAtReturn); // no part went on after the call
        }
        QCOMPARE(error, QStringLiteral("no such table: Missing"));
        // Nothing is left holding the file: a write goes through at once, and once the
        // program's own connections are closed no descriptor of the file is left open.
        m_other.execute(QStringLiteral("update T set V = 5"));
        m_other.close();
        m_db.close();
        QCOMPARE(openFilesOf(m_path), 0);
    }

    // Work on what was read runs each item once, on several threads where there are processors,
    // and a failure reaches the caller once every thread has ended.
    void workOnThreads()
    {
        constexpr int Items = 64;
        QVector<int> done(Items, 0);
        std::mutex guard;
        std::set<std::thread::id> threads;
        ParallelReads::onThreads(Items, [&](int i) {
            ++done[i];
            const std::lock_guard<std::mutex> lock(guard);
            threads.insert(std::this_thread::get_id());
            QThread::usleep(200);
        });
        QCOMPARE(done, QVector<int>(Items, 1));
        QCOMPARE(int(threads.size()) > 1, ParallelReads::threads() > 1);

        std::atomic<int> running{0};
        try {
            ParallelReads::onThreads(Items, [&](int i) {
                ++running;
                QThread::usleep(500);
                --running;
                if (i == 3)
                    throw DbError(QStringLiteral("第3项失败"));
            });
            QFAIL("the failure was lost");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("第3项失败"));
        }
        QCOMPARE(running.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestParallelReads)
#include "tst_parallelreads.moc"
