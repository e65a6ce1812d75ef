#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// Copies whole tables between the database and files in one folder, one file per table named
// after it: an `.xlsx` workbook whose sheet "sheet1" holds the field names in row 1 and the rows
// below, or a `.dat` file, a one-table SQLite file. Columns are matched by name without regard
// to case; columns the table lacks are ignored. The files are the same whichever engine the
// database is on; the server's surrogate key is never written to them.
namespace TableTransfer {

enum class Format { Dat, Excel };
enum class Mode { Add, Replace };

inline const QString SheetName = QStringLiteral("sheet1");
// Rows of a worksheet below its header row.
inline constexpr int MaxSheetRows = 1048575;

// The tables of GG_XTB in the table's order.
QStringList listedTables(const Database &db);
// Opening the window clears the selection flag XZ of every listed table.
void clearSelection(const Database &db);

// The folder with a separator when it lacks one, and the table name.
QString basePath(const QString &folder, const QString &table);
// base + ".dat" or base + ".xlsx".
QString filePath(const QString &folder, const QString &table, Format format);
// The folder the window starts with: [dc] tlj, else the program folder's "Backup".
QString startFolder();

// Writes the table to `path`, replacing the file only once the new one is complete. A table
// with more rows than a worksheet holds is refused. Throws DbError.
void exportTable(const Database &db, const QString &table, const QString &path, Format format);
// Reads the table's file from `folder` (for Excel the `.xlsx`, else an old `.xls`) and checks it
// whole before the table is touched: the header names the table's unique key and NOT NULL
// columns (a table without a key: at least one of its columns; others are ignored), every row
// has a value there (a code of blanks is none), every value fits its column (a number in range,
// a whole number, a date, never a formula's error, a text no longer than the column's length,
// or than a workbook cell where the schema gives none), no two rows share the key and, adding,
// no row's key is in the table already. A `.dat` file must hold the table of its name. Then
// adds its rows, after deleting the table's rows for Replace, in one transaction: a failure
// leaves the table as it was. False when there is no file for the table. Throws DbError naming
// the file, the table and, for a refused value, the row as the sheet numbers it (header = row
// 1), the column and the value, always in Chinese: the database's own words go to the log.
bool importTable(Database &db, const QString &table, const QString &folder, Format format, Mode mode);

// Told the number of the table being worked on (from 1).
using Progress = std::function<void(int position)>;
// Every listed table in order; the first failure stops, with its reason in `error`. Tables
// imported before a failure stay imported, and an import's `error` names them.
bool exportAll(Database &db, const QString &folder, Format format, const Progress &progress, QString *error);
bool importAll(Database &db, const QString &folder, Format format, Mode mode, const Progress &progress,
               QString *error);

} // namespace TableTransfer
