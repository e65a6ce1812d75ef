/*
 * Reads back an .xlsx workbook through minizip: open() takes the first sheet, the shared strings
 * and the styles out of the zip, puts shared-string texts into the cells, and builds tables of
 * number formats, fonts, borders and cell formats from the styles. The style accessors follow a
 * cell's style index into the cell-format list and from there into the format, font or border
 * tables. open() has to succeed before any accessor means anything; when it fails, error() gives
 * the reason.
 */
#include "tests/support/xlsxbook.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <unzip.h>

// Gives an empty array when the entry is missing or cannot be opened. It reads in 8 KB chunks
// until unzReadCurrentFile returns zero at the end or a negative number on error, so a read error
// returns the bytes read up to that point.
QByteArray XlsxBook::entry(void *zip, const char *name)
{
    unzFile z = static_cast<unzFile>(zip);
    if (unzLocateFile(z, name, 0) != UNZ_OK || unzOpenCurrentFile(z) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[8192];
    int n = 0;
    while ((n = unzReadCurrentFile(z, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    unzCloseCurrentFile(z);
    return data;
}

bool XlsxBook::open(const QString &path)
{
    // QFile::encodeName turns the path into the local 8-bit form that the C API expects.
    unzFile z = unzOpen(QFile::encodeName(path).constData());
    if (!z) {
        m_error = QStringLiteral("not a zip file");
        return false;
    }
    // All three entries are read before unzClose. A missing sharedStrings.xml or styles.xml gives
    // empty data, and the readers below then collect nothing from it. Only a missing sheet makes
    // open() fail.
    const QByteArray sheet = entry(z, "xl/worksheets/sheet1.xml");
    const QByteArray shared = entry(z, "xl/sharedStrings.xml");
    const QByteArray styles = entry(z, "xl/styles.xml");
    unzClose(z);
    if (sheet.isEmpty()) {
        m_error = QStringLiteral("no sheet1.xml");
        return false;
    }

    // Each <si> becomes one entry and joins every <t> inside it, so the runs of a rich-text string
    // come out as one text. A shared-string cell's value is its index into this list.
    QStringList strings;
    {
        QXmlStreamReader x(shared);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                strings.append(current);
                inSi = false;
            }
        }
    }

    // Seeds the built-in number format ids 0, 1, 2, 14 and 49. A <numFmt> in styles.xml adds an id
    // or replaces one by its numFmtId.
    m_formats = {{0, QStringLiteral("General")}, {1, QStringLiteral("0")}, {2, QStringLiteral("0.00")},
                 {14, QStringLiteral("m/d/yy")}, {49, QStringLiteral("@")}};
    {
        QXmlStreamReader x(styles);
        QString section;
        // `section` records which list the reader is inside, so a <font>, <border> or <xf> found
        // outside its own list is not counted. Without it, the <xf> entries of cellStyleXfs would
        // land in m_xfs. Fonts and borders are stored in document order because fontId and
        // borderId are positions in those lists.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                const auto n = x.name();
                const auto a = x.attributes();
                if (n == QLatin1String("numFmt"))
                    m_formats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
                else if (n == QLatin1String("fonts") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs")
                         || n == QLatin1String("borders"))
                    section = n.toString();
                else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
                    m_fonts.append(Font());
                else if (n == QLatin1String("sz") && section == QLatin1String("fonts") && !m_fonts.isEmpty())
                    m_fonts.last().size = a.value(QLatin1String("val")).toDouble();
                else if (n == QLatin1String("name") && section == QLatin1String("fonts") && !m_fonts.isEmpty())
                    m_fonts.last().name = a.value(QLatin1String("val")).toString();
                else if (n == QLatin1String("border") && section == QLatin1String("borders"))
                    m_borders.append(false);
                else if ((n == QLatin1String("left") || n == QLatin1String("top")) && section == QLatin1String("borders")
                         && a.value(QLatin1String("style")) == QLatin1String("thin"))
                    m_borders.last() = true;
                else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs"))
                    m_xfs.append({a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("fontId")).toInt(),
                                  a.value(QLatin1String("borderId")).toInt()});
            } else if (x.isEndElement()) {
                // Closing one of the tracked lists ends the section, so the same element names
                // found later are ignored.
                const auto n = x.name();
                if (n == QLatin1String("fonts") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs")
                    || n == QLatin1String("borders"))
                    section.clear();
            }
        }
    }

    // Each <c> starts a new Cell with its t attribute as the type and its s attribute as the style
    // (0 when absent). The cell is stored under its r reference at </c>, so a cell with no <v> is
    // still stored, with an empty value.
    QXmlStreamReader x(sheet);
    QString ref;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto a = x.attributes();
            if (x.name() == QLatin1String("c")) {
                ref = a.value(QLatin1String("r")).toString();
                cell = Cell{a.value(QLatin1String("t")).toString(), QString(), a.value(QLatin1String("s")).toInt()};
            } else if (x.name() == QLatin1String("v")) {
                // For an "s" cell the text is an index into the shared strings. An index out of
                // range gives an empty text through QStringList::value.
                cell.value = x.readElementText();
                if (cell.type == QLatin1String("s"))
                    cell.value = strings.value(cell.value.toInt());
            } else if (x.name() == QLatin1String("t") && cell.type == QLatin1String("inlineStr")) {
                cell.value += x.readElementText();
            } else if (x.name() == QLatin1String("mergeCell")) {
                m_merges.append(a.value(QLatin1String("ref")).toString());
            } else if (x.name() == QLatin1String("row")) {
                // The last row is the largest r seen on a <row>. It stays 0 for a sheet with no
                // rows.
                m_lastRow = std::max(m_lastRow, a.value(QLatin1String("r")).toInt());
            } else if (x.name() == QLatin1String("col")) {
                // A <col> sets the width for every column from min to max, both included. For
                // example, min=2 max=4 width=12 gives columns 2, 3 and 4 the width 12.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    m_widths.insert(c, a.value(QLatin1String("width")).toDouble());
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            m_cells.insert(ref, cell);
        }
    }
    // Only errors in the sheet's XML fail open(). Parse errors in the shared strings or styles are
    // not checked.
    if (x.hasError()) {
        m_error = x.errorString();
        return false;
    }
    return true;
}

QString XlsxBook::numberFormat(const QString &ref) const
{
    // A ref that is not stored gives the default Cell, whose style is 0. For example, a cell with
    // s="3" whose fourth xf has numFmtId 14 gives "m/d/yy".
    const int s = cell(ref).style;
    return s < m_xfs.size() ? m_formats.value(m_xfs.at(s).numFmt) : QString();
}

QString XlsxBook::fontName(const QString &ref) const
{
    const int s = cell(ref).style;
    // A font index past m_fonts gives a default Font, so the name is empty.
    return s < m_xfs.size() ? m_fonts.value(m_xfs.at(s).font).name : QString();
}

double XlsxBook::fontSize(const QString &ref) const
{
    const int s = cell(ref).style;
    return s < m_xfs.size() ? m_fonts.value(m_xfs.at(s).font).size : 0;
}

bool XlsxBook::bordered(const QString &ref) const
{
    const int s = cell(ref).style;
    // True only when the cell's xf points to a border whose left or top edge has the style "thin".
    return s < m_xfs.size() && m_borders.value(m_xfs.at(s).border);
}

QStringList XlsxBook::cellsOfRow(int row) const
{
    // Only refs made of upper-case letters followed by digits are considered; any other key is
    // skipped.
    static const QRegularExpression split(QStringLiteral("^([A-Z]+)(\\d+)$"));
    QList<QPair<int, QString>> found;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const auto m = split.match(it.key());
        if (m.hasMatch() && m.captured(2).toInt() == row) {
            int col = 0;
            for (const QChar ch : m.captured(1))
                col = col * 26 + (ch.unicode() - 'A' + 1);
            found.append({col, it.key()});
        }
    }
    // Pairs sort by column number first. This puts B1 (2) before AA1 (27), which a plain string
    // sort would put the other way round.
    std::sort(found.begin(), found.end());
    QStringList refs;
    for (const auto &f : found)
        refs.append(f.second);
    return refs;
}
