/*
 * Writes a ChooserList to an xlsx workbook with libxlsxwriter: a header row of field names, then
 * one row per record, with numbers, stored timestamps and text written as their own cell types.
 * Writing goes to path plus ".part", and the real path is replaced only after the workbook has
 * been written and closed without error, so a failed write leaves any earlier file in place. Every
 * failure removes the scratch file and returns false with a message in the optional error string.
 */
#include "backoffice/masterdata/chooserworkbook.h"

#include "core/chooserlist.h"
#include "core/database.h"
#include "core/values.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace {
// Stores the text only when the caller asked for it and always returns false, so callers can
// return its result directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

namespace ChooserWorkbook {

bool write(const ChooserList &list, const QString &path, QString *error)
{
    const QString scratch = path + QStringLiteral(".part");
    // A scratch file left by an earlier failed run is removed first.
    QFile::remove(scratch);
    const QByteArray scratchName = QFile::encodeName(scratch);
    lxw_workbook *book = workbook_new(scratchName.constData());
    if (!book)
        return fail(error, QStringLiteral("cannot create %1").arg(scratch));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    // Matches text of exactly four digits, dash, two digits, dash, two digits, a space and then
    // hh:mm:ss.
    static const QRegularExpression storedDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

    lxw_error status = LXW_NO_ERROR;
    const QStringList &fields = list.fieldNames();
    // Every loop checks status, so the first failed write stops all further writing.
    for (int c = 0; c < fields.size() && status == LXW_NO_ERROR; ++c)
        status = worksheet_write_string(sheet, 0, lxw_col_t(c), fields.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < list.count() && status == LXW_NO_ERROR; ++r) {
        const QVector<QVariant> &record = list.record(r);
        // Record r goes one row below its index because row 0 holds the header; the first record
        // (r = 0) lands in row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < record.size() && status == LXW_NO_ERROR; ++c) {
            const QVariant &v = record.at(c);
            // Null values and empty strings both leave the cell blank.
            if (v.isNull())
                continue;
            if (Values::isNumber(v)) {
                status = worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), nullptr);
                continue;
            }
            const QString text = v.toString();
            // Stored timestamps become real spreadsheet dates shown as yyyy-mm-dd; the time of day
            // stays in the value but the format hides it.
            if (storedDate.match(text).hasMatch()) {
                const QDateTime at = Database::toDateTime(text);
                lxw_datetime dt{at.date().year(), at.date().month(), at.date().day(),
                                at.time().hour(), at.time().minute(), double(at.time().second())};
                status = worksheet_write_datetime(sheet, row, lxw_col_t(c), &dt, dateFormat);
            } else if (!text.isEmpty()) {
                status = worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(), nullptr);
            }
        }
    }
    // The workbook is closed even after an error so it is freed; the close's own error counts only
    // if writing succeeded, so the first error is the one reported.
    const lxw_error closed = workbook_close(book);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        QFile::remove(scratch);
        return fail(error, QString::fromUtf8(lxw_strerror(status)));
    }
    // QFile::rename does not overwrite an existing file, so the old file is removed first; if that
    // removal fails, the old file stays and the scratch file is dropped.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(scratch);
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    }
    if (!QFile::rename(scratch, path)) {
        QFile::remove(scratch);
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

} // namespace ChooserWorkbook
