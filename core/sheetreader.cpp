#include "core/sheetreader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <unzip.h>

#include <memory>

namespace SheetReader {

namespace {

struct ZipCloser
{
    void operator()(void *zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// Feeds one entry of the archive into an XML reader piece by piece.
class EntryStream
{
public:
    EntryStream(unzFile zip, QXmlStreamReader &xml)
        : m_zip(zip)
        , m_xml(xml)
    {
    }
    ~EntryStream()
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
    }

    bool open(const QString &name)
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        m_open = unzOpenCurrentFile(m_zip) == UNZ_OK;
        return m_open;
    }

    // The next token, reading more of the entry whenever the parser runs out. False at the end
    // or on an error (see error()).
    bool next()
    {
        for (;;) {
            m_xml.readNext();
            if (!m_xml.hasError())
                return !m_xml.atEnd();
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return false;
            char buffer[1 << 16];
            const int n = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
            if (n < 0) {
                m_readError = true;
                return false;
            }
            if (n == 0)
                return false;
            m_xml.addData(QByteArray(buffer, n));
        }
    }

    QString error() const
    {
        if (m_readError)
            return QStringLiteral("文件已损坏");
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return m_xml.errorString();
        return {};
    }

private:
    unzFile m_zip;
    QXmlStreamReader &m_xml;
    bool m_open = false;
    bool m_readError = false;
};

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The text of the element the reader stands on, up to its end, read through the stream (the
// reader's own readElementText() would stop where a piece of the file ends). Phonetic runs of
// rich text are left out.
QString elementText(EntryStream &stream, QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && stream.next()) {
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        } else if (xml.isCharacters() && phonetic == 0) {
            text += xml.text();
        }
    }
    return text;
}

// The path inside the archive of the sheet named `wanted`, else of the first sheet.
QString sheetEntry(unzFile zip, const QString &wanted, QString *why)
{
    QString chosenId;
    {
        QXmlStreamReader xml;
        EntryStream stream(zip, xml);
        if (!stream.open(QStringLiteral("xl/workbook.xml"))) {
            *why = QStringLiteral("不是Excel工作簿");
            return {};
        }
        while (stream.next()) {
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                const QString id = xml.attributes().value(QLatin1String("r:id")).toString();
                if (chosenId.isEmpty())
                    chosenId = id;
                if (xml.attributes().value(QLatin1String("name")).compare(wanted, Qt::CaseInsensitive) == 0) {
                    chosenId = id;
                    break;
                }
            }
        }
    }
    if (chosenId.isEmpty()) {
        *why = QStringLiteral("工作簿中没有工作表");
        return {};
    }
    QXmlStreamReader xml;
    EntryStream stream(zip, xml);
    if (!stream.open(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        *why = QStringLiteral("不是Excel工作簿");
        return {};
    }
    while (stream.next()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
            && xml.attributes().value(QLatin1String("Id")) == chosenId) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    *why = QStringLiteral("工作表不存在");
    return {};
}

QVector<QString> sharedStrings(unzFile zip, QString *why)
{
    QVector<QString> strings;
    QXmlStreamReader xml;
    EntryStream stream(zip, xml);
    if (!stream.open(QStringLiteral("xl/sharedStrings.xml")))
        return strings; // a workbook of inline strings has none
    while (stream.next()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings.append(elementText(stream, xml));
    }
    *why = stream.error();
    return strings;
}

} // namespace

int columnOfReference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

bool readXlsx(const QString &path, const QString &sheet, const Row &row, QString *error)
{
    Zip zip(unzOpen64(QFile::encodeName(path).constData()));
    if (!zip)
        return fail(error, QStringLiteral("无法打开%1").arg(path));
    QString why;
    const QString entry = sheetEntry(zip.get(), sheet, &why);
    if (entry.isEmpty())
        return fail(error, why);
    const QVector<QString> strings = sharedStrings(zip.get(), &why);
    if (!why.isEmpty())
        return fail(error, why);

    QXmlStreamReader xml;
    EntryStream stream(zip.get(), xml);
    if (!stream.open(entry))
        return fail(error, QStringLiteral("工作表不存在"));

    QVector<Cell> cells;
    int rowIndex = -1;
    while (stream.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            cells.clear();
            const auto r = xml.attributes().value(QLatin1String("r"));
            rowIndex = r.isEmpty() ? rowIndex + 1 : r.toInt() - 1;
            // The row's cells until its end.
            int position = 0;
            while (stream.next() && !(xml.isEndElement() && xml.name() == QLatin1String("row"))) {
                if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                const int ref = columnOfReference(a.value(QLatin1String("r")));
                const int column = ref < 0 ? position : ref;
                position = column + 1;
                const QString type = a.value(QLatin1String("t")).toString();
                Cell cell;
                QString value;
                bool hasValue = false;
                while (stream.next() && !(xml.isEndElement() && xml.name() == QLatin1String("c"))) {
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == QLatin1String("v")) {
                        value = elementText(stream, xml);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        value = elementText(stream, xml);
                        hasValue = true;
                    }
                }
                // A text cell may be empty: still a text, not a missing value.
                if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
                    hasValue = true;
                if (hasValue) {
                    if (type == QLatin1String("s")) {
                        const int i = value.toInt();
                        cell = {Cell::Kind::Text, i >= 0 && i < strings.size() ? strings.at(i) : QString()};
                    } else if (type.isEmpty() || type == QLatin1String("n") || type == QLatin1String("b")) {
                        cell = {Cell::Kind::Number, value};
                    } else {
                        cell = {Cell::Kind::Text, value};
                    }
                }
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = cell;
            }
            row(rowIndex, cells);
        }
    }
    why = stream.error();
    if (!why.isEmpty())
        return fail(error, why);
    return true;
}

bool readXls(const QString &path, const QString &sheet, const Row &row, QString *error)
{
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(error, QStringLiteral("无法读取Excel文件%1").arg(path));
    }
    const std::unique_ptr<const void, int (*)(const void *)> closer(handle, freexl_close);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail(error, QStringLiteral("工作簿中没有工作表"));
    unsigned short chosen = 0;
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name
            && QString::fromUtf8(name).compare(sheet, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, chosen) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return fail(error, QStringLiteral("无法读取Excel文件%1").arg(path));
    QVector<Cell> cells(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return fail(error, QStringLiteral("无法读取Excel文件%1").arg(path));
            Cell &cell = cells[c];
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell = {Cell::Kind::Number, QString::number(value.value.int_value)};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {Cell::Kind::Number, QString::number(value.value.double_value, 'g', 15)};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell = {Cell::Kind::Text, QString::fromUtf8(value.value.text_value)};
                break;
            default:
                cell = {};
                break;
            }
        }
        row(int(r), cells);
    }
    return true;
}

} // namespace SheetReader
