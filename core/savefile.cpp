#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SaveFile {

namespace {

QString failedText(const QString &path, const QString &why)
{
    return QStringLiteral("无法保存文件 %1：%2").arg(path, why);
}

} // namespace

bool isFullDisk(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

QString reason(int code, const QString &fallback)
{
    if (isFullDisk(code))
        return QStringLiteral("磁盘空间不足");
    if (code != 0)
        return QString::fromLocal8Bit(std::strerror(code));
    return fallback;
}

bool commit(QSaveFile &file, QString *error)
{
    QString why;
    errno = 0;
    if (file.error() != QFileDevice::NoError) {
        // A write that failed while the file was written: the errno is gone by now, and a short
        // write leaves no text at all. A disk without room says what it was.
        const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
        const bool full = file.error() == QFileDevice::ResourceError || (disk.isValid() && disk.bytesAvailable() < 64 * 1024);
        why = full ? reason(ENOSPC) : reason(0, file.errorString());
    } else if (!file.flush()) {
        why = reason(errno, file.errorString());
    } else if (::fsync(file.handle()) != 0) {
        why = reason(errno, file.errorString());
    } else {
        if (file.commit())
            return true;
        why = file.errorString();
    }
    if (file.isOpen()) {
        // Removes the new file and keeps the old one.
        file.cancelWriting();
        file.commit();
    }
    if (error)
        *error = failedText(file.fileName(), why);
    return false;
}

bool replace(const QString &written, const QString &target, QString *error)
{
    auto fail = [&](int code) {
        if (error)
            *error = failedText(target, reason(code));
        return false;
    };
    const QByteArray from = QFile::encodeName(written);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    ::close(fd);
    // rename(2) replaces the old file in one step: a reader sees the old file or the new one.
    if (std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errno);
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace SaveFile
