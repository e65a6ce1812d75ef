#pragma once

#include <QString>
#include <QVector>

#include <functional>

class Database;

// Brings a shop database up to the schema of this build, so a file the shop has worked in keeps
// every row while later builds add indexes, tables or columns.
//
// The steps are one ordered list; a database records how many of them it has taken (see
// Database::schemaVersion: in a file, SQLite's `PRAGMA user_version`, which lives in the file's
// header, adds no table to the shop's table list, and backups and VACUUM INTO carry along).
// It is written in the same transaction as its step. A database at 0 was built before steps
// were recorded.
namespace SchemaUpgrade {

struct Step
{
    QString description; // shown when the step fails
    std::function<void(const Database &)> apply; // throws DbError
};

// The steps of this build, in order; step n (counted from 1) takes a file to version n.
const QVector<Step> &steps();
int latestVersion();
int version(const Database &db);

// Applies every step the file has not taken yet, each in its own transaction together with the
// new version number; a file another program upgraded meanwhile is not upgraded twice. When a
// step fails, that step leaves nothing behind, no later step runs, and the answer is false with
// the reason. A file that is not a shop database is refused and left alone.
bool upgrade(Database &db, QString *error = nullptr);
bool upgrade(Database &db, const QVector<Step> &steps, QString *error = nullptr);

} // namespace SchemaUpgrade
