#pragma once

#include <QString>

#include <functional>

class Database;

// Moves a shop from its SQLite file to a database server: the tables of this build are created
// on the empty server database, then every table of the file is copied row by row in the order
// the rows were inserted, values and types kept. All of it is one transaction on the server: a
// value the server would refuse (text in a number column, a date that is not a date) stops the
// copy with the table, row and column named, and nothing is left behind.
namespace ServerCopy {

// Called before each table: its name, how many tables are done, how many there are.
using Progress = std::function<void(const QString &table, int done, int total)>;

// Writes a consistent copy of a shop's file to `copyPath` (rows still in its journal included),
// so the copy, not the shop's own file, is brought up to this build's schema. False with the reason.
bool snapshot(const QString &shopFile, const QString &copyPath, QString *error);

// `source` is an open file (brought up to this build's schema first, as opening it in the
// programs does); `target` an open server database without any table. False with the reason.
bool copy(Database &source, Database &target, QString *error, const Progress &progress = {});

} // namespace ServerCopy
