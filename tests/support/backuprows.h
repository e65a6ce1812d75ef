#pragma once

#include <QString>

// Rows of a table as a backup file holds them, whichever kind it is: an SQLite file (a backup of
// the database file) or the server's custom-format dump (read back with pg_restore). -1 when
// the file cannot be read or lacks the table.
namespace BackupRows {

int count(const QString &backup, const QString &table);

} // namespace BackupRows
