#pragma once

#include "core/tablesnapshot.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

struct lxw_format;

// Writes a table as an .xlsx workbook: row 1 the title merged over the columns, row 2 the
// labels, data from row 3 with a number format per column kind, thin borders round labels and
// data, columns fitted to their content. Text is written as text, so "0001" keeps its zeros.
namespace XlsxExport {

enum class Result { Written, Cancelled, Failed };

// Told how many data rows are written out of how many; answering false cancels the export.
using Progress = std::function<bool(int done, int total)>;

// The workbook is built in a scratch file beside `path` and put in place only when complete, so
// a cancelled or failed export leaves no file and an existing file untouched. A cell the writer
// refuses fails the export, with the reason and the cell in `error`.
Result write(const QString &path, const TableSnapshot &table, const QString &title,
             const QString &fontName, double fontSize, const Progress &progress = {},
             QString *error = nullptr);

// Number format of a column kind, as the workbook stores it.
QString numberFormat(ColumnKind kind);

// Look of a cell; the default is a plain cell.
struct Style
{
    QString numberFormat; // empty: General
    bool bordered = false;
    bool ownFont = false; // fontName and fontSize apply, else the workbook's font
    QString fontName;
    double fontSize = 0;
    bool centred = false; // both ways
};

// One worksheet written cell by cell, shared by the workbook layouts. The workbook is built in a
// scratch file beside `path` and put in place only by finish(); until then (cancelled, failed,
// destroyed) the scratch file goes and an existing file stays untouched. Rows and columns count
// from 0.
struct WriterOptions
{
    // Rows are flushed as they are written (row by row, in order), so a sheet of a million rows
    // takes no more memory than one row.
    bool constantMemory = false;
    QString sheetName; // empty: "Sheet1"
};

class Writer
{
public:
    explicit Writer(const QString &path, const WriterOptions &options = {});
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // False when the scratch workbook could not be made; the reason in error().
    bool isOpen() const;
    QString error() const;

    lxw_format *addFormat(const Style &style);

    // Each answers false when the cell was not written (a text over 32,767 characters, a row
    // past the sheet's last); the first such reason, with its cell, stays in cellError(). A
    // layout must not finish() a workbook that lost cells.
    bool text(int row, int column, const QString &text, lxw_format *format = nullptr);
    // The same from UTF-8 bytes ending in a 0, with no conversion (large exports). An empty
    // text is still written as a text cell, so it reads back as "" and not as a blank.
    bool utf8(int row, int column, const char *text, lxw_format *format = nullptr);
    bool number(int row, int column, double value, lxw_format *format = nullptr);
    // Without the date only the time of day goes in.
    bool dateTime(int row, int column, const QDateTime &at, lxw_format *format, bool withDate = true);
    bool blank(int row, int column, lxw_format *format);
    bool merged(int row, int firstColumn, int lastColumn, const QString &text, lxw_format *format);
    bool cellsOk() const;
    QString cellError() const;

    bool setRowHeight(int row, double height);
    bool setColumnWidth(int column, double width);

    // Closes the workbook and moves it onto `path`. False with the reason in `error`.
    bool finish(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace XlsxExport
