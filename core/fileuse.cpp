#include "core/fileuse.h"

#include "core/database.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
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
// account that may write the database may lock it too.
int openLock(const QString &file, bool make)
{
    const QByteArray name = QFile::encodeName(FileUse::lockFile(file));
    int fd = make ? ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        struct stat db{};
        if (::stat(QFile::encodeName(file).constData(), &db) == 0)
            ::fchmod(fd, db.st_mode & 0666);
        return fd;
    }
    fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

} // namespace

FileUse::FileUse(int fd, QString key)
    : m_fd(fd)
    , m_key(std::move(key))
{
}

FileUse::~FileUse()
{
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

void FileUse::prepare(const QString &path)
{
    const int fd = openLock(canonical(path), true);
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<FileUse> FileUse::share(const QString &path, int waitMs, QString *error)
{
    const QString file = canonical(path);
    {
        const QMutexLocker lock(&heldMutex);
        if (held().contains(heldKey(file)))
            return std::unique_ptr<FileUse>(new FileUse(-1, QString()));
    }
    const int fd = openLock(file, false);
    if (fd < 0)
        return std::unique_ptr<FileUse>(new FileUse(-1, QString()));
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
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(lockFile(file), QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error)
            *error = Database::busyText();
        return nullptr;
    }
    const QString key = heldKey(file);
    const QMutexLocker lock(&heldMutex);
    held().insert(key);
    return std::unique_ptr<FileUse>(new FileUse(fd, key));
}
