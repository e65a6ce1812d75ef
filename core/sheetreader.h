#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <functional>

// Reads the rows of one worksheet of a workbook, one row at a time, so a sheet of a million rows
// never sits in memory whole. `.xlsx` is read with minizip (the workbook's sheet list with
// QXmlStreamReader, the sheet and its shared strings with a scanner of its own), the old `.xls`
// with FreeXL. FreeXL reads no formula results (a formula cell of an `.xls` reads as Empty) and
// gives error constants as the number 1, so only `.xlsx` workbooks tell errors apart.
namespace SheetReader {

struct Cell
{
    // Error: a formula's error value ("#VALUE!", "#DIV/0!"), never a value of its own; a text
    // typed as "#VALUE!" stays a Text.
    enum class Kind { Empty, Number, Text, Error };
    Kind kind = Kind::Empty;
    // UTF-8, valid only during the call: numbers as the file holds them ("1", "2.5"); texts,
    // and dates of `.xls` files, as text; errors as the sheet shows them.
    QByteArrayView utf8;
    // The file's text was longer than MaxCellBytes: `utf8` holds its beginning only.
    bool cut = false;
    QString text() const { return QString::fromUtf8(utf8); }
};

// A workbook cell holds at most 32767 characters. A text of more than MaxCellBytes is cut there
// (Cell::cut), so a small file that inflates to a huge text never becomes a string of that size.
inline constexpr int MaxCellCharacters = 32767;
inline constexpr qsizetype MaxCellBytes = 1 << 20;
// Excel's last column, XFD.
inline constexpr int MaxColumns = 16384;

// One call per row that holds a cell; `row` counts from 0, `cells` are indexed by column (cells
// missing in the file are Empty). The callback may throw: reading stops and the file is closed.
using Row = std::function<void(int row, const QVector<Cell> &cells)>;

// The sheet named `sheet` (without regard to case), else the first sheet. False with the reason;
// also for a file no spreadsheet program writes: a cell beyond column XFD, a row number outside
// 1..1048576, a row whose texts pass 16 MB, shared strings past 128 MB (16 bytes more each),
// markup (a tag, comment or CDATA) past 4 MB, elements nested more than 64 deep.
bool readXlsx(const QString &path, const QString &sheet, const Row &row, QString *error = nullptr);
bool readXls(const QString &path, const QString &sheet, const Row &row, QString *error = nullptr);

// "A" -> 0, "AB" -> 27: the column of a cell reference such as "AB12"; -1 when it has no letters.
int columnOfReference(QStringView reference);

} // namespace SheetReader
