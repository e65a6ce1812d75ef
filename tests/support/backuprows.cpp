#include "tests/support/backuprows.h"

#include "core/database.h"
#include "core/serverclient.h"

#include <QAtomicInt>
#include <QFile>

namespace BackupRows {

int count(const QString &backup, const QString &table)
{
    QFile file(backup);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (file.read(16) == QByteArrayLiteral("SQLite format 3\0")) {
        static QAtomicInt counter;
        Database db(QStringLiteral("backuprows%1").arg(counter.fetchAndAddRelaxed(1)));
        // Only read: no lock file or journal appears beside the backup.
        if (!db.openReadOnly(backup) || !db.hasTable(table))
            return -1;
        return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // The table's data as the COPY block of a script: one line per row up to "\.".
    QByteArray script;
    if (!ServerClient::run(QStringLiteral("pg_restore"),
                           {QStringLiteral("--data-only"), QStringLiteral("--table=") + table.toLower(),
                            QStringLiteral("--file=-"), backup},
                           nullptr, &script, nullptr))
        return -1;
    int rows = -1;
    for (const QByteArray &line : script.split('\n')) {
        if (line.startsWith("COPY "))
            rows = 0;
        else if (line == "\\.")
            break;
        else if (rows >= 0)
            ++rows;
    }
    return rows;
}

} // namespace BackupRows
