/*
 * Writes a table snapshot to an .xlsx workbook with libxlsxwriter. Writer reserves a scratch file
 * beside the target, and each cell write records only the first error, with its row and column.
 * finish closes the workbook, gives the file the usual mode, reads it back with unzip to check
 * that it is complete and then replaces the target with it. The destructor removes any scratch
 * file left over. write lays out a title row, a label row and one sheet row per table row, formats
 * cells by column kind, sizes columns by the widest shown text and reports progress every 200
 * rows, which the caller can use to cancel.
 */
#include "core/xlsxexport.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>

namespace {

// Width of a text in workbook character units: a Chinese character takes two.
int textWidth(const QString &text)
{
    int width = 0;
    // Characters at or above U+2E80 count as two: two CJK characters and one Latin letter give 5.
    for (const QChar ch : text)
        width += ch.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString labelOf(const TableColumn &c)
{
    // Keeps the last part after the final '|', or the whole caption when it has none:
    // "Sales|Amount" gives "Amount".
    QString label = c.caption.section(QLatin1Char('|'), -1);
    label.remove(QLatin1Char('\n'));
    return label;
}

// A stored value beyond the amount range goes in as the double it is, never wrapped.
double cellNumber(double d)
{
    return Decimal::inRange(d) ? Decimal::quantize(d) : d;
}

bool numberOf(const QVariant &v, double *out)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
        || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Bool) {
        *out = cellNumber(v.toDouble());
        return std::isfinite(*out);
    }
    bool ok = false;
    // Anything else is parsed as trimmed text: " 12.5 " gives 12.5, "abc" fails; infinities and
    // NaN are refused either way, so the caller writes them as text.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        *out = cellNumber(d);
    return ok && std::isfinite(d);
}

} // namespace

namespace XlsxExport {

QString numberFormat(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return QStringLiteral("yyyy.mm.dd");
    case ColumnKind::Time:
        return QStringLiteral("hh:mm:ss");
    case ColumnKind::Number:
        return QStringLiteral("0.00");
    case ColumnKind::Integer:
    case ColumnKind::Bool:
        // The "_ " reserves a space's width after the figure, which is why the shown text for
        // widths gets a trailing space too.
        return QStringLiteral("0_ ");
    case ColumnKind::Auto:
    case ColumnKind::Text:
        break;
    }
    // Auto and Text columns, and any other kind, get the text format "@".
    return QStringLiteral("@");
}

// Whether the workbook at `path` was written whole: every part reads back with its checksum,
// and every XML part ends with its root element's end tag. The library writes its parts to
// temporary files first and does not check those writes, so a full disk under the temporary
// folder leaves a cut sheet inside a sound zip.
bool wholeWorkbook(const QString &path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return false;
    // An archive with no entries fails here and counts as not whole.
    bool whole = unzGoToFirstFile(zip) == UNZ_OK;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    while (whole) {
        // Names longer than 511 bytes are cut, and the terminating zero is kept.
        char name[512] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK) {
            whole = false;
            break;
        }
        QByteArray head;
        QByteArray tail;
        int got = 0;
        // Each part is read in 64 KiB blocks, keeping its first 512 bytes and its last 256;
        // joining tail and block before cutting keeps a tail that spans a block boundary.
        while ((got = unzReadCurrentFile(zip, block.data(), unsigned(block.size()))) > 0) {
            if (head.size() < 512)
                head += block.left(std::min(got, int(512 - head.size())));
            tail = (tail + block.left(got)).right(256);
        }
        // The checksum is compared as the part closes.
        whole = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        if (whole && (QByteArray(name).endsWith(".xml") || QByteArray(name).endsWith(".rels"))) {
            // The declaration "<?xml" cannot match because '?' is no name start: for "<?xml
            // …?><worksheet xmlns=…>" the capture is "worksheet" and the closing looked for is
            // "</worksheet>".
            static const QRegularExpression root(QStringLiteral("<([A-Za-z_][\\w:.-]*)[\\s>/]"));
            // The first element, after the declaration.
            const QRegularExpressionMatch m = root.match(QString::fromUtf8(head));
            const QByteArray closing = "</" + m.captured(1).toUtf8() + ">";
            // A part ending in "/>" is accepted as well, for a root element that closes itself.
            whole = m.hasMatch() && (tail.trimmed().endsWith(closing) || tail.trimmed().endsWith("/>"));
        }
        if (whole) {
            const int next = unzGoToNextFile(zip);
            // Reaching the end of the list after every part checked out leaves whole true.
            if (next == UNZ_END_OF_LIST_OF_FILE)
                break;
            whole = next == UNZ_OK;
        }
    }
    unzClose(zip);
    return whole;
}

// options.tmpdir points into tmpdir, so these bytes must live as long as the workbook does.
struct Writer::Private
{
    QString target;
    QString scratch;
    QByteArray tmpdir;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    QString error;
    lxw_error cellError = LXW_NO_ERROR;
    int errorRow = 0;
    int errorColumn = 0;

    // Only the first failure is kept, with its cell; each call still returns its own success,
    // while cellsOk reports the kept state.
    bool note(lxw_error status, int row, int column)
    {
        if (status != LXW_NO_ERROR && cellError == LXW_NO_ERROR) {
            cellError = status;
            errorRow = row;
            errorColumn = column;
        }
        return status == LXW_NO_ERROR;
    }
};

Writer::Writer(const QString &path, const WriterOptions &writerOptions)
    : d(std::make_unique<Private>())
{
    const QFileInfo target(path);
    d->target = target.absoluteFilePath();
    {
        // The temporary file only reserves a unique name in the target's folder; with auto-remove
        // off, it survives the closing brace, and the workbook later writes over it.
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            d->error = QStringLiteral("无法保存文件 %1：%2").arg(d->target, reserve.errorString());
            return;
        }
        d->scratch = reserve.fileName();
    }
    lxw_workbook_options options{};
    d->tmpdir = QDir::tempPath().toLocal8Bit();
    options.tmpdir = d->tmpdir.data();
    options.constant_memory = writerOptions.constantMemory ? LXW_TRUE : LXW_FALSE;
    d->book = workbook_new_opt(QFile::encodeName(d->scratch).constData(), &options);
    if (!d->book) {
        // The scratch file already exists here; the destructor removes it.
        d->error = QStringLiteral("cannot create %1").arg(d->scratch);
        return;
    }
    const QByteArray sheetName = writerOptions.sheetName.toUtf8();
    // An empty sheet name passes null, which leaves the name to the library.
    d->sheet = workbook_add_worksheet(d->book, sheetName.isEmpty() ? nullptr : sheetName.constData());
}

Writer::~Writer()
{
    // An unfinished workbook is still closed before its scratch file is removed; after a
    // successful finish both fields are cleared and nothing happens here.
    if (d->book)
        workbook_close(d->book);
    if (!d->scratch.isEmpty())
        QFile::remove(d->scratch);
}

bool Writer::isOpen() const { return d->book != nullptr; }

QString Writer::error() const { return d->error; }

lxw_format *Writer::addFormat(const Style &style)
{
    lxw_format *f = workbook_add_format(d->book);
    if (style.ownFont) {
        format_set_font_name(f, style.fontName.toUtf8().constData());
        format_set_font_size(f, style.fontSize);
    }
    if (style.centred) {
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    if (style.bordered)
        format_set_border(f, LXW_BORDER_THIN);
    if (!style.numberFormat.isEmpty())
        format_set_num_format(f, style.numberFormat.toUtf8().constData());
    return f;
}

bool Writer::text(int row, int column, const QString &text, lxw_format *format)
{
    // The temporary UTF-8 array lives to the end of the full expression, which covers the call.
    return d->note(worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), format),
                   row, column);
}

bool Writer::utf8(int row, int column, const char *text, lxw_format *format)
{
    // The writer leaves an empty string out; a formula giving "" keeps the cell a text.
    if (*text == 0)
        return d->note(worksheet_write_formula_str(d->sheet, lxw_row_t(row), lxw_col_t(column), "\"\"", format, ""),
                       row, column);
    return d->note(worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), text, format), row, column);
}

bool Writer::number(int row, int column, double value, lxw_format *format)
{
    return d->note(worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value, format), row, column);
}

bool Writer::dateTime(int row, int column, const QDateTime &at, lxw_format *format, bool withDate)
{
    lxw_datetime when{};
    // Without the date, the date fields stay zero and only the time of day is filled in.
    if (withDate) {
        when.year = at.date().year();
        when.month = at.date().month();
        when.day = at.date().day();
    }
    when.hour = at.time().hour();
    when.min = at.time().minute();
    when.sec = at.time().second();
    return d->note(worksheet_write_datetime(d->sheet, lxw_row_t(row), lxw_col_t(column), &when, format), row, column);
}

bool Writer::blank(int row, int column, lxw_format *format)
{
    return d->note(worksheet_write_blank(d->sheet, lxw_row_t(row), lxw_col_t(column), format), row, column);
}

bool Writer::merged(int row, int firstColumn, int lastColumn, const QString &text, lxw_format *format)
{
    // A merge covers a single row; a failure is recorded at its first column.
    return d->note(worksheet_merge_range(d->sheet, lxw_row_t(row), lxw_col_t(firstColumn), lxw_row_t(row),
                                         lxw_col_t(lastColumn), text.toUtf8().constData(), format),
                   row, firstColumn);
}

bool Writer::cellsOk() const { return d->cellError == LXW_NO_ERROR; }

QString Writer::cellError() const
{
    if (cellsOk())
        return {};
    QString reason;
    switch (d->cellError) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        reason = QStringLiteral("文字超过32767个字符");
        break;
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        reason = QStringLiteral("超出工作表的行列范围（最多%1行）").arg(LXW_ROW_MAX);
        break;
    default:
        reason = QString::fromUtf8(lxw_strerror(d->cellError));
        break;
    }
    // Row and column are shown counting from 1: errorRow 1 and errorColumn 0 read as row 2, column
    // 1.
    return QStringLiteral("第%1行第%2列：%3").arg(d->errorRow + 1).arg(d->errorColumn + 1).arg(reason);
}

bool Writer::setRowHeight(int row, double height)
{
    return d->note(worksheet_set_row(d->sheet, lxw_row_t(row), height, nullptr), row, 0);
}

bool Writer::setColumnWidth(int column, double width)
{
    return d->note(worksheet_set_column(d->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr), 0, column);
}

bool Writer::finish(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!d->book)
        return fail(d->error);
    lxw_workbook *book = d->book;
    // The field is cleared before closing, so the destructor never closes the workbook a second
    // time, even when closing fails.
    d->book = nullptr;
    // Cleared first so a stale errno from earlier calls is not taken for the close's.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    // The library writes the file itself: a full disk shows only in errno.
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR) {
        const QString why = SaveFile::isFullDisk(closeErrno) ? SaveFile::reason(closeErrno) : QString::fromUtf8(lxw_strerror(closed));
        return fail(QStringLiteral("无法保存文件 %1：%2").arg(d->target, why));
    }
    // The reserved scratch file is private to its owner; the workbook gets the mode any saved
    // document gets, which the user's umask sets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(d->scratch).constData(), 0666 & ~mask);
    // The check runs on the scratch file, so a cut workbook never reaches the target.
    if (!wholeWorkbook(d->scratch))
        return fail(QStringLiteral("无法保存文件 %1：%2")
                        .arg(d->target, SaveFile::reason(closeErrno, QStringLiteral("磁盘空间不足或无法写入，工作簿没有完整写出（临时文件夹：%1）")
                                                                    .arg(QDir::tempPath()))));
    if (!SaveFile::replace(d->scratch, d->target, error))
        return false;
    // With the name cleared, the destructor removes nothing once the file has taken the target's
    // place.
    d->scratch.clear();
    return true;
}

Result write(const QString &path, const TableSnapshot &table, const QString &title,
             const QString &fontName, double fontSize, const Progress &progress, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return Result::Failed;
    };

    // Title and labels take two rows; a sheet holds LXW_ROW_MAX.
    if (qint64(table.rowCount) + 2 > LXW_ROW_MAX)
        return fail(QStringLiteral("共%1行，超出工作表的行数（最多%2行）").arg(table.rowCount).arg(LXW_ROW_MAX - 2));
    Writer book(path);
    if (!book.isOpen())
        return fail(book.error());

    const int n = int(table.columns.size());
    Style titleStyle;
    titleStyle.ownFont = true;
    titleStyle.fontName = fontName;
    titleStyle.fontSize = fontSize;
    titleStyle.centred = true;
    lxw_format *titleFormat = book.addFormat(titleStyle);
    Style bordered;
    bordered.bordered = true;
    lxw_format *labelFormat = book.addFormat(bordered);

    // Each column gets two formats, its kind's number format and a text variant; the one bordered
    // style is reused, with its number format changed before each addFormat.
    QVector<lxw_format *> columnFormats;
    QVector<lxw_format *> textFormats; // a value a number column cannot take goes in as text
    for (const TableColumn &c : table.columns) {
        bordered.numberFormat = numberFormat(c.kind);
        columnFormats.append(book.addFormat(bordered));
        bordered.numberFormat = QStringLiteral("@");
        textFormats.append(book.addFormat(bordered));
    }

    // With no columns, n − 1 would be −1, so the title goes into cell (0,0) as it does for one
    // column.
    if (n > 1)
        book.merged(0, 0, n - 1, title, titleFormat);
    else
        book.text(0, 0, title, titleFormat);
    // The title row is at least the default height, else 1.4 times the font size: 20 points give
    // 28.
    book.setRowHeight(0, std::max(LXW_DEF_ROW_HEIGHT, fontSize * 1.4));

    QVector<int> widths(n, 0);
    for (int k = 0; k < n; ++k) {
        const QString label = labelOf(table.columns.at(k));
        book.text(1, k, label, labelFormat);
        widths[k] = textWidth(label);
    }
    // A cell the writer refused would be missing from a workbook reported as written.
    if (!book.cellsOk())
        return fail(book.cellError());

    const int rows = table.rowCount;
    for (int r = 0; r < rows; ++r) {
        // Asked at rows 0, 200, 400 and so on; on cancel the writer's destructor throws the
        // scratch workbook away.
        if (progress && r % 200 == 0 && !progress(r, rows))
            return Result::Cancelled;
        // Data starts at sheet row 2, below the title and label rows.
        const int row = r + 2;
        for (int k = 0; k < n; ++k) {
            const TableColumn &c = table.columns.at(k);
            const QVariant v = table.value(r, k);
            const QString asText = v.toString();
            // A null or empty value becomes a blank cell in the column's format and does not widen
            // the column.
            if (v.isNull() || asText.isEmpty()) {
                book.blank(row, k, columnFormats.at(k));
                continue;
            }
            QString shown = asText;
            double number = 0;
            switch (c.kind) {
            case ColumnKind::Number:
            case ColumnKind::Integer:
            case ColumnKind::Bool:
                if (numberOf(v, &number)) {
                    book.number(row, k, number, columnFormats.at(k));
                    // The width is measured on text close to what the format shows: two decimals
                    // for Number, and the plain figure plus the padding space otherwise.
                    shown = c.kind == ColumnKind::Number ? Decimal::toFixed(number, 2) : Decimal::toText(number) + QLatin1Char(' ');
                } else {
                    book.text(row, k, asText, textFormats.at(k));
                }
                break;
            case ColumnKind::Date:
            case ColumnKind::DateTime:
            case ColumnKind::Time: {
                QDateTime dt;
                if (v.typeId() == QMetaType::QDate)
                    dt = v.toDate().startOfDay();
                else if (v.typeId() == QMetaType::QTime)
                    dt = QDateTime(QDate(1899, 12, 31), v.toTime());
                else
                    dt = Database::toDateTime(v);
                if (!dt.isValid()) {
                    book.text(row, k, asText, textFormats.at(k));
                    break;
                }
                book.dateTime(row, k, dt, columnFormats.at(k), c.kind != ColumnKind::Time);
                // Dates and times take the fixed width of their format pattern: "0000.00.00"
                // measures 10.
                shown = c.kind == ColumnKind::Time ? QStringLiteral("00:00:00") : QStringLiteral("0000.00.00");
                break;
            }
            case ColumnKind::Auto:
            case ColumnKind::Text:
                book.text(row, k, asText, columnFormats.at(k));
                break;
            }
            widths[k] = std::max(widths[k], textWidth(shown));
        }
        // Checked after every row, so the export stops at the first row holding a refused cell.
        if (!book.cellsOk())
            return fail(book.cellError());
    }
    // A last call reports completion, and the caller can still cancel before the file is saved.
    if (progress && !progress(rows, rows))
        return Result::Cancelled;

    for (int k = 0; k < n; ++k)
        book.setColumnWidth(k, std::min(255.0, widths.at(k) + 2.0));
    if (!book.cellsOk())
        return fail(book.cellError());

    QString why;
    // Saving or checking may still fail after every cell was written; the reason comes from
    // finish.
    if (!book.finish(&why))
        return fail(why);
    return Result::Written;
}

} // namespace XlsxExport
