#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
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

#include "core/sheetreader.h"

// What every row a workbook reader hands over must be, whatever the file.
inline void checkSheetRow(int row, const QVector<SheetReader::Cell> &cells)
{
    if (row < 0 || row >= 1048576 || cells.size() > SheetReader::MaxColumns)
        std::abort();
    for (const SheetReader::Cell &cell : cells) {
        if (cell.utf8.size() > SheetReader::MaxCellBytes)
            std::abort();
    }
}
