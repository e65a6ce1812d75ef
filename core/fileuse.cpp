#include "core/fileuse.h"

#include "core/database.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QAtomicInt>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as every program names its lock: symbolic links followed, so two ways to one file
// share one lock.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

// The files a thread of this program holds alone, as "<thread>|<file>".
QMutex heldMutex;
QSet<QString> &held()
{
    static QSet<QString> files;
    return files;
}

QString heldKey(const QString &file)
{
    return QString::number(quintptr(QThread::currentThreadId())) + QLatin1Char('|') + file;
}

// Opens the lock file; `make` makes it when missing, with the database's own mode so that every
// account that may write the database may lock it too. -1 with errno set when it cannot.
int openLock(const QString &file, bool make)
{
    const QByteArray name = QFile::encodeName(FileUse::lockFile(file));
    if (make) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat db{};
            if (::stat(QFile::encodeName(file).constData(), &db) == 0)
                ::fchmod(fd, db.st_mode & 0666);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

QString cannotLockText(const QString &file)
{
    return QStringLiteral("无法写入文件：%1（%2）").arg(FileUse::lockFile(file), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FileUse::FileUse(int fd, QString key)
    : m_fd(fd)
    , m_key(std::move(key))
{
}

FileUse::~FileUse()
{
    // SQLite lets go of the file before the lock does.
    m_db.reset();
    if (!m_key.isEmpty()) {
        const QMutexLocker lock(&heldMutex);
        held().remove(m_key);
    }
    if (m_fd >= 0)
        ::close(m_fd); // gives up the lock
}

QString FileUse::lockFile(const QString &path)
{
    return path + QStringLiteral("-lock");
}

QString FileUse::heldText(const QString &path)
{
    return QStringLiteral("数据库正在恢复或压缩修复，请稍后再试！（%1）").arg(path);
}

std::unique_ptr<FileUse> FileUse::share(const QString &path, int waitMs, QString *error, bool make)
{
    const QString file = canonical(path);
    {
        const QMutexLocker lock(&heldMutex);
        if (held().contains(heldKey(file)))
            return std::unique_ptr<FileUse>(new FileUse(-1, QString()));
    }
    const int fd = openLock(file, make);
    if (fd < 0) {
        // A file only read, whose folder has no lock file, is read as it is.
        if (!make && errno == ENOENT)
            return std::unique_ptr<FileUse>(new FileUse(-1, QString()));
        if (error)
            *error = cannotLockText(file);
        return nullptr;
    }
    const QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            if (error)
                *error = heldText(path);
            return nullptr;
        }
        QThread::msleep(50);
    }
    return std::unique_ptr<FileUse>(new FileUse(fd, QString()));
}

std::unique_ptr<FileUse> FileUse::takeAlone(const QString &path, QString *error)
{
    const QString file = canonical(path);
    const int fd = openLock(file, true);
    if (fd < 0) {
        if (error)
            *error = cannotLockText(file);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error)
            *error = Database::busyText();
        return nullptr;
    }
    const QString key = heldKey(file);
    {
        const QMutexLocker lock(&heldMutex);
        held().insert(key);
    }
    std::unique_ptr<FileUse> hold(new FileUse(fd, key));

    // SQLite's own lock, for the programs that do not take ours. In exclusive locking mode the
    // connection keeps the exclusive lock it takes, which it gets only while no other connection
    // has the file open (each holds a shared lock on it in WAL mode).
    static QAtomicInt counter;
    hold->m_db = std::make_unique<Database>(QStringLiteral("fileuse-alone-%1").arg(counter.fetchAndAddRelaxed(1)));
    Database &db = *hold->m_db;
    if (!db.open(path, error))
        return nullptr;
    try {
        db.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")).finish();
        db.exec(QStringLiteral("BEGIN EXCLUSIVE")).finish();
        db.exec(QStringLiteral("COMMIT")).finish();
        // Every page of the journal into the file: nothing of it may stay to pair with a file
        // that takes this one's name.
        QSqlQuery folded = db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const bool whole = folded.next() && folded.value(0).toInt() == 0 && folded.value(1).toInt() == folded.value(2).toInt();
        folded.finish();
        if (!whole)
            throw DbError(Database::busyText());
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return nullptr;
    }
    // Nobody else can open them now; the connection keeps its own until it closes, and a
    // connection to a file renamed away removes nothing by name as it closes.
    for (const char *journal : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(journal));
    return hold;
}
