/*
 * Puts the list's field names in row 0 and record r in row r+1 through XlsxExport::Writer, then
 * lets finish complete the file.
 */
#include "ui/choosers/chooserworkbook.h"

#include "core/chooserlist.h"
#include "core/database.h"
#include "core/values.h"
#include "core/xlsxexport.h"

#include <QRegularExpression>

namespace ChooserWorkbook {

bool write(const ChooserList &list, const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    XlsxExport::Writer book(path);
    if (!book.isOpen())
        return fail(book.error());
    XlsxExport::Style dateStyle;
    dateStyle.numberFormat = QStringLiteral("yyyy-mm-dd");
    lxw_format *dateFormat = book.addFormat(dateStyle);
    // Only text in the stored form of a four-digit year, month and day, a blank and hh:mm:ss
    // becomes a date cell in the yyyy-mm-dd style; other text is written as text.
    static const QRegularExpression storedDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

    const QStringList &fields = list.fieldNames();
    for (int c = 0; c < fields.size() && book.cellsOk(); ++c)
        book.text(0, c, fields.at(c));
    for (int r = 0; r < list.count() && book.cellsOk(); ++r) {
        const QVector<QVariant> &record = list.record(r);
        const int row = r + 1;
        for (int c = 0; c < record.size() && book.cellsOk(); ++c) {
            const QVariant &v = record.at(c);
            // Null values, and below them empty text, leave the cell blank.
            if (v.isNull())
                continue;
            if (Values::isNumber(v)) {
                book.number(row, c, v.toDouble());
                continue;
            }
            const QString text = v.toString();
            if (storedDate.match(text).hasMatch())
                book.dateTime(row, c, Database::toDateTime(text), dateFormat);
            else if (!text.isEmpty())
                book.text(row, c, text);
        }
    }
    // Each loop stops at the first failed cell, and that failure is the one returned.
    if (!book.cellsOk())
        return fail(book.cellError());
    return book.finish(error);
}

} // namespace ChooserWorkbook
