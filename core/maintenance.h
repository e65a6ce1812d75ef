#pragma once

#include "core/database.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TDM_CS;

// Backups, restore and compact of the database in use (the [dbdz] file when the settings name
// one, else data/data.mdb). A backup of the live database is taken by SQLite itself, so it is
// consistent even while the other program writes; restore and compact build the new file beside
// the database and rename it into place, so the database is never missing or half-written.
//
// When the database is on a server ([pg] of the settings) there is no file to copy: a backup is
// the server's own dump (pg_dump, custom format) under the same names, a restore puts a dump
// back in one transaction on the server (pg_restore), so a restore that fails changes nothing,
// and compact has the server reclaim space and renew its statistics (VACUUM ANALYZE).
class Maintenance
{
public:
    explicit Maintenance(TDM_CS &dm);

    // Whether the database in use is on a server (the open connection's, or the settings').
    bool onServer() const;

    // The file in use: the open connection's, or the configured one while it is closed.
    QString databasePath() const;

    // "星期日".."星期六".
    static QString weekdayName(const QDate &day);
    // The manual backup's file: the chosen name + ".bak", always appended.
    static QString manualBackupFile(const QString &chosenName);
    // "yyyymmdd.bak" of the close question.
    static QString datedFileName(const QDate &day);

    // BF of BM_GSXX when it names an existing folder; it is a prefix to which file names are
    // appended directly. Nothing when it is empty or names no folder.
    std::optional<QString> configuredBackupPrefix() const;
    // The program's own backup folder with its final separator, made when missing.
    static QString defaultBackupFolder();

    // Writes a consistent copy of the database in use to `target`, replacing an existing file.
    bool backupTo(const QString &target, QString *error = nullptr);
    // Replaces the database in use by a copy of `backupFile` and reopens it. The backup is
    // checked first; on any failure the database stays as it was and is reopened.
    bool restoreFrom(const QString &backupFile, QString *error = nullptr);
    // Compacts the database in use through the scratch file temp.mdb beside it and reopens it.
    bool compact(QString *error = nullptr);

    // Told before each table: its name, how many are done, how many there are.
    using Progress = std::function<void(const QString &table, int done, int total)>;
    // On a server only: replaces every table of the server's database by the tables and rows of
    // a shop's database file (see ServerCopy), in one transaction, so a value the server refuses
    // leaves the server's data as they were. The file itself is not changed. Refused while
    // another desktop is connected. The main connection is opened again afterwards.
    bool copyFileToServer(const QString &file, QString *error = nullptr, const Progress &progress = {});

    // The main window's close: asks whether to back up (Yes writes the dated copy), then writes
    // the weekday copy whatever the answer. False when the answer was Cancel.
    bool askBackupOnClose();
    // The weekday copy, replacing last week's copy of the same day.
    bool RunWeeklyBackup();

    // Removes the scratch files an interrupted backup, restore or compact left in `folder` (with
    // their journals): those whose lock nobody holds. Another program's file in progress stays.
    static void removeAbandonedScratch(const QString &folder);
    // Removes the scratch file (with its journals) of a compact of `live` that a crash cut short.
    // Only while a connection's share of `live` is held, so no compact of it runs.
    static void removeAbandonedCompaction(const QString &live);

private:
    // The scratch file of a compact beside the database file `live`: temp.mdb.
    static QString compactScratch(const QString &live);
    bool reopen(QString *error);
    ServerAddress server() const;
    // No other desktop connected to the server's database (this connection aside).
    bool aloneOnServer(QString *error) const;
    bool dumpTo(const QString &target, QString *error);
    bool restoreOnServer(const QString &backupFile, QString *error);

    TDM_CS &m_dm;
};
