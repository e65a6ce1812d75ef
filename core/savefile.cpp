#include "core/savefile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace SaveFile {

namespace {

QString reasonOf(int code, const QString &fallback)
{
    if (code == ENOSPC || code == EDQUOT || code == EFBIG)
        return QStringLiteral("磁盘空间不足");
    if (code != 0)
        return QString::fromLocal8Bit(std::strerror(code));
    return fallback;
}

} // namespace

bool commit(QSaveFile &file, QString *error)
{
    QString reason;
    errno = 0;
    if (file.error() != QFileDevice::NoError) {
        reason = reasonOf(0, file.errorString());
    } else if (!file.flush()) {
        reason = reasonOf(errno, file.errorString());
    } else if (::fsync(file.handle()) != 0) {
        reason = reasonOf(errno, file.errorString());
    } else {
        if (file.commit())
            return true;
        reason = file.errorString();
    }
    if (file.isOpen()) {
        // Removes the new file and keeps the old one.
        file.cancelWriting();
        file.commit();
    }
    if (error)
        *error = QStringLiteral("无法保存文件 %1：%2").arg(file.fileName(), reason);
    return false;
}

} // namespace SaveFile
