#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <unistd.h>

// The input as a file of the fuzzer's own, written again for every input.
inline QString fuzzFile(const char *suffix, const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("talvoro-fuzz-%1%2").arg(::getpid()).arg(QLatin1String(suffix)));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
