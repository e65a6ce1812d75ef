#pragma once

#include "core/tablesnapshot.h"

#include <QString>

#include <functional>

// Writes a table as an .xlsx workbook: row 1 the title merged over the columns, row 2 the
// labels, data from row 3 with a number format per column kind, thin borders round labels and
// data, columns fitted to their content. Text is written as text, so "0001" keeps its zeros.
namespace XlsxExport {

enum class Result { Written, Cancelled, Failed };

// Told how many data rows are written out of how many; answering false cancels the export.
using Progress = std::function<bool(int done, int total)>;

// The workbook is built in a scratch file beside `path` and put in place only when complete, so
// a cancelled or failed export leaves no file and an existing file untouched.
Result write(const QString &path, const TableSnapshot &table, const QString &title,
             const QString &fontName, double fontSize, const Progress &progress = {},
             QString *error = nullptr);

// Number format of a column kind, as the workbook stores it.
QString numberFormat(ColumnKind kind);

} // namespace XlsxExport
