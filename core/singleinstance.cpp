#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>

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
    const QByteArray hash = QCryptographicHash::hash(applicationTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("talvoro-%1.lock").arg(QString::fromLatin1(hash)));
}
