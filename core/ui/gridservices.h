#pragma once

#include "core/tablesnapshot.h"

#include <QString>

class DataGrid;
class Database;
class QWidget;

// The grid services every list and document window calls.

// Opens "表栏" for the grid and the layout name stored in `db`, modally.
void ShowGridColumnSettings(Database &db, DataGrid *grid, const QString &layoutName);
// Applies a layout saved in `db` when a window opens; an empty name changes nothing.
void ApplyGridColumnLayout(Database &db, DataGrid *grid, const QString &layoutName);

// Asks for a file and writes the grid's shown fields and rows as an .xlsx workbook titled
// `title`. Long exports show progress and can be cancelled. True when a file was written.
bool ExportDataSetToExcel(DataGrid *grid, const QString &title, const QString &fontName = QStringLiteral("黑体"),
                          int fontSize = 18);
bool ExportDataSetToExcel(const TableSnapshot &table, QWidget *parent, const QString &title,
                          const QString &fontName = QStringLiteral("黑体"), int fontSize = 18);
