#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

SingleInstance::SingleInstance(const QString &applicationTitle)
    : m_lock(std::make_unique<QLockFile>(lockPath(applicationTitle)))
{
    m_lock->setStaleLockTime(0); // held for the whole run: only a dead owner makes it stale
}

bool SingleInstance::acquire()
{
    return m_lock->tryLock(0);
}

QString SingleInstance::lockPath(const QString &applicationTitle)
{
    // The title is Chinese; a hash keeps the file name plain.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(applicationTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty())
        return QDir(folder).filePath(QStringLiteral("talvoro-%1.lock").arg(hash));
    // No usable runtime folder: the shared temporary folder, under a name of this user's own.
    return QDir::temp().filePath(QStringLiteral("talvoro-%1-%2.lock").arg(::getuid()).arg(hash));
}
