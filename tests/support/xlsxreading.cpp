/*
 * Turns the first worksheet of an .xlsx file into rows of cell texts. readEntry takes the shared
 * strings and the sheet XML out of the zip, and the shared strings are collected in index order.
 * Each <v> then goes to the row given by its <row r> and the column given by the letters of its
 * cell ref, with empty texts padding any gaps.
 */
#include "tests/support/xlsxreading.h"

#include <QFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace {
QByteArray readEntry(unzFile zip, const char *name)
{
    // A missing or unopenable entry gives empty data. A read error ends the loop and keeps the
    // bytes read so far.
    if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return {};
    QByteArray out;
    char buffer[8192];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    unzCloseCurrentFile(zip);
    return out;
}

// Zero-based column from the ref's leading letters, upper-cased: "C5" gives 3−1 = 2, and "ab7"
// gives 28−1 = 27. It stops at the first character that is not a letter.
int columnOf(const QString &ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col - 1;
}
} // namespace

QVector<QStringList> readXlsxSheet(const QString &path)
{
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    const QByteArray shared = readEntry(zip, "xl/sharedStrings.xml");
    const QByteArray sheet = readEntry(zip, "xl/worksheets/sheet1.xml");
    unzClose(zip);

    QStringList strings;
    QXmlStreamReader s(shared);
    QString current;
    bool inItem = false;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (s.isStartElement() && s.name() == QLatin1String("t") && inItem) {
            // The <t> texts of one <si> are joined, so a rich-text string with several runs is one
            // entry.
            current += s.readElementText();
        } else if (s.isEndElement() && s.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        }
    }

    QVector<QStringList> rows;
    QXmlStreamReader x(sheet);
    // -1 until the first <row> is read, so a <v> found before any row is dropped.
    int row = -1;
    int col = 0;
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            // A row with r="3" goes to index 2. Rows the sheet leaves out appear as empty lists.
            row = x.attributes().value(QLatin1String("r")).toInt() - 1;
            while (rows.size() <= row)
                rows.append(QStringList());
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            col = columnOf(x.attributes().value(QLatin1String("r")).toString());
            // An absent t attribute reads as empty, so the type from the previous cell never
            // carries over.
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v") && row >= 0) {
            QString value = x.readElementText();
            if (type == QLatin1String("s"))
                value = strings.value(value.toInt());
            QStringList &cells = rows[row];
            // Pads the row with empty texts so the value lands in its own column: a value in C1
            // alone gives the row "", "", value.
            while (cells.size() <= col)
                cells.append(QString());
            cells[col] = value;
        }
    }
    return rows;
}
