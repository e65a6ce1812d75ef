#include "core/sheetreader.h"

#include "core/childlimits.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


namespace SheetReader {

namespace {

// Limits no spreadsheet program's file comes near; past them the file is refused as broken
// instead of growing the program's memory without end.
constexpr qsizetype MaxEntryXmlBytes = 16 << 20;       // workbook.xml and its relationships
constexpr qsizetype MaxMarkupBytes = 4 << 20;          // one tag, comment, CDATA or reference
constexpr qsizetype MaxRowTextBytes = 16 << 20;        // the texts of one row
constexpr qsizetype MaxSharedStringBytes = 128 << 20;  // the shared strings with their places in the list
constexpr int MaxDepth = 64;                           // elements inside one another; a sheet needs 8
constexpr qsizetype MaxNameBytes = 1024;               // an element's name with its prefix
constexpr int MaxRows = 1048576;                       // Excel's last row
const QString Broken = QStringLiteral("文件已损坏");
// The child that reads an old `.xls`: what it may take, and how long it may stay silent.
constexpr qint64 XlsChildMemoryBytes = qint64(1) << 30;
constexpr int XlsChildCpuSeconds = 60;
constexpr int XlsChildSilenceMs = 60000;
constexpr unsigned int MaxXlsRows = 65536; // an .xls sheet's size (BIFF8)
constexpr unsigned int MaxXlsColumns = 256;

QString tooDeepText()
{
    return QStringLiteral("文件已损坏：标记嵌套超过 %1 层").arg(MaxDepth);
}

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
            if (!m_xml.hasError()) {
                if (m_xml.isStartElement() && ++m_depth > MaxDepth) {
                    m_tooDeep = true;
                    return false;
                }
                if (m_xml.isEndElement())
                    --m_depth;
                return !m_xml.atEnd();
            }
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
            m_read += n;
            if (m_read > MaxEntryXmlBytes) {
                m_readError = true;
                return false;
            }
            m_xml.addData(QByteArray(buffer, n));
        }
    }

    QString error() const
    {
        if (m_tooDeep)
            return tooDeepText();
        if (m_readError)
            return QStringLiteral("文件已损坏");
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            // The parser's own words are English: the log gets them, the user a reason.
            qWarning().noquote() << "workbook XML:" << m_xml.errorString();
            return Broken;
        }
        return {};
    }

private:
    unzFile m_zip;
    QXmlStreamReader &m_xml;
    bool m_open = false;
    bool m_readError = false;
    bool m_tooDeep = false;
    int m_depth = 0;
    qsizetype m_read = 0;
};

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Equality with a literal, inlined: these comparisons run several times for every cell.
template<qsizetype N>
bool is(QByteArrayView text, const char (&literal)[N])
{
    return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// Sheet rows are read by a scanner of their own: QXmlStreamReader spent most of a large import
// building a string for every name, attribute and piece of text. The scanner reads the
// entry's UTF-8 as it is inflated, checks that the tags nest, and makes a string only for the
// texts of the cells.
class XmlScanner
{
public:
    enum class Token { Start, End, Text, Done, Error };

    explicit XmlScanner(unzFile zip)
        : m_zip(zip)
    {
    }
    ~XmlScanner()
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

    // The next token; after Start, name() and attribute() describe it and selfClosing() tells
    // whether its End follows at once (it is still reported).
    Token next()
    {
        if (m_pendingEnd) {
            m_pendingEnd = false;
            return closeElement();
        }
        for (;;) {
            if (m_pos >= m_buffer.size() && !fill()) {
                if (m_failed)
                    return Token::Error;
                if (m_depth > 0)
                    return failWith(QStringLiteral("文件已损坏"));
                return Token::Done;
            }
            if (m_buffer.at(m_pos) != '<')
                return text();
            if (!scanMarkup())
                return Token::Error;
            switch (m_markup) {
            case Markup::Start:
                return Token::Start;
            case Markup::End:
                return closeElement();
            case Markup::CData:
                return Token::Text;
            case Markup::Other:
                continue;
            }
        }
    }

    // Of the current Start or End: the name without its prefix.
    QByteArrayView name() const { return m_name; }
    bool selfClosing() const { return m_selfClosing; }
    // The value of the current Start's attribute `local` (without prefix), empty when missing.
    QByteArrayView attribute(QByteArrayView local) const
    {
        QByteArrayView rest = m_attributes;
        for (;;) {
            qsizetype i = 0;
            while (i < rest.size() && isSpace(rest.at(i)))
                ++i;
            const qsizetype nameStart = i;
            while (i < rest.size() && rest.at(i) != '=' && !isSpace(rest.at(i)))
                ++i;
            if (i == nameStart)
                return {};
            QByteArrayView attr = rest.sliced(nameStart, i - nameStart);
            while (i < rest.size() && rest.at(i) != '=')
                ++i;
            ++i;
            while (i < rest.size() && isSpace(rest.at(i)))
                ++i;
            if (i >= rest.size())
                return {};
            const char quote = rest.at(i);
            const qsizetype valueEnd = rest.indexOf(quote, i + 1);
            if (valueEnd < 0)
                return {};
            const QByteArrayView attrLocal = localName(attr);
            if (attrLocal.size() == local.size() && std::memcmp(attrLocal.data(), local.data(), size_t(local.size())) == 0
                && !attr.startsWith("xmlns"))
                return rest.sliced(i + 1, valueEnd - i - 1);
            rest = rest.sliced(valueEnd + 1);
        }
    }
    // Of the current Text: its characters as UTF-8 with references resolved and line ends made
    // "\n", appended to `out`. False on an unknown reference.
    bool appendText(QByteArray &out)
    {
        if (m_cdata) {
            appendLines(out, m_text);
            return true;
        }
        QByteArrayView rest = m_text;
        for (;;) {
            const qsizetype amp = rest.indexOf('&');
            appendLines(out, amp < 0 ? rest : rest.first(amp));
            if (amp < 0)
                return true;
            const qsizetype semi = rest.indexOf(';', amp);
            if (semi < 0)
                return failText();
            const QByteArrayView ref = rest.sliced(amp + 1, semi - amp - 1);
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.startsWith('#')) {
                bool ok = false;
                const uint code = ref.startsWith("#x") ? ref.sliced(2).toByteArray().toUInt(&ok, 16)
                                                       : ref.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return failText();
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1).toUtf8();
            } else {
                return failText();
            }
            rest = rest.sliced(semi + 1);
        }
    }

    QString error() const { return m_error; }

private:
    enum class Markup { Start, End, CData, Other };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static QByteArrayView localName(QByteArrayView name)
    {
        for (qsizetype i = name.size() - 1; i >= 0; --i) {
            if (name.data()[i] == ':')
                return name.sliced(i + 1);
        }
        return name;
    }
    static void appendLines(QByteArray &out, QByteArrayView text)
    {
        // XML reads "\r\n" and a lone "\r" as "\n".
        for (;;) {
            const qsizetype cr = text.indexOf('\r');
            if (cr < 0) {
                out += text;
                return;
            }
            out += text.first(cr);
            out += '\n';
            text = text.sliced(cr + 1 < text.size() && text.at(cr + 1) == '\n' ? cr + 2 : cr + 1);
        }
    }

    Token failWith(const QString &why)
    {
        if (!m_failed)
            m_error = why;
        m_failed = true;
        return Token::Error;
    }
    bool failText()
    {
        failWith(QStringLiteral("文件已损坏"));
        return false;
    }

    // Reads more of the entry behind what is left unread. False at its end or on an error.
    bool fill()
    {
        if (m_end || m_failed)
            return false;
        if (m_pos > 0) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + Chunk);
        const int n = unzReadCurrentFile(m_zip, m_buffer.data() + had, Chunk);
        m_buffer.resize(had + qMax(n, 0));
        if (n < 0) {
            failWith(QStringLiteral("文件已损坏"));
            return false;
        }
        if (n == 0) {
            m_end = true;
            return false;
        }
        if (!m_checkedStart && m_buffer.size() >= 3) {
            m_checkedStart = true;
            if (m_buffer.startsWith("\xEF\xBB\xBF"))
                m_pos = 3;
            else if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF"))
                return failWith(QStringLiteral("不支持UTF-16编码的工作表")), false;
        }
        return true;
    }

    // Text up to the next markup; a long one in pieces, each ending before a reference or a
    // line end it would cut, so appendText reads the pieces as it reads the whole.
    Token text()
    {
        qsizetype from = m_pos;
        for (;;) {
            const qsizetype lt = m_buffer.indexOf('<', from);
            if (lt >= 0) {
                m_text = QByteArrayView(m_buffer).sliced(m_pos, lt - m_pos);
                m_pos = lt;
                break;
            }
            const qsizetype seen = m_buffer.size() - m_pos;
            if (seen >= Chunk) {
                QByteArrayView piece = QByteArrayView(m_buffer).sliced(m_pos);
                const qsizetype amp = piece.lastIndexOf('&');
                if (amp >= 0 && piece.indexOf(';', amp) < 0)
                    piece = piece.first(amp);
                if (piece.endsWith('\r'))
                    piece.chop(1);
                if (!piece.isEmpty()) {
                    m_text = piece;
                    m_pos += piece.size();
                    break;
                }
                if (seen > MaxMarkupBytes)
                    return failWith(Broken);
            }
            if (!fill()) {
                if (m_failed)
                    return Token::Error;
                m_text = QByteArrayView(m_buffer).sliced(m_pos);
                m_pos = m_buffer.size();
                break;
            }
            from = m_pos + seen;
        }
        m_cdata = false;
        return Token::Text;
    }

    // Offset of `terminator` from m_pos + `from` on, reading more as needed; -1 at the end.
    qsizetype find(QByteArrayView terminator, qsizetype from)
    {
        for (;;) {
            const qsizetype at = m_buffer.indexOf(terminator, m_pos + from);
            if (at >= 0)
                return at - m_pos;
            from = qMax<qsizetype>(0, m_buffer.size() - m_pos - terminator.size() + 1);
            if (m_buffer.size() - m_pos > MaxMarkupBytes || !fill())
                return -1;
        }
    }

    // Comments, the declaration, processing instructions and a document type are passed over;
    // CDATA is text.
    bool scanSpecial()
    {
        while (m_buffer.size() - m_pos < 9 && fill()) {
        }
        const QByteArrayView head = QByteArrayView(m_buffer).sliced(m_pos);
        auto skipTo = [&](QByteArrayView terminator, qsizetype from) {
            const qsizetype at = find(terminator, from);
            if (at < 0)
                return failText();
            m_pos += at + terminator.size();
            m_markup = Markup::Other;
            return true;
        };
        if (head.startsWith("<!--"))
            return skipTo("-->", 4);
        if (head.startsWith("<?"))
            return skipTo("?>", 2);
        if (head.startsWith("<![CDATA[")) {
            const qsizetype at = find("]]>", 9);
            if (at < 0)
                return failText();
            m_text = QByteArrayView(m_buffer).sliced(m_pos + 9, at - 9);
            m_pos += at + 3;
            m_cdata = true;
            m_markup = Markup::CData;
            return true;
        }
        if (m_depth > 0)
            return failText();
        return skipTo(">", 2); // a document type without an internal subset
    }

    // The markup at m_pos.
    bool scanMarkup()
    {
        while (m_buffer.size() - m_pos < 2) {
            if (!fill())
                return failText();
        }
        const char second = m_buffer.at(m_pos + 1);
        if (second == '!' || second == '?')
            return scanSpecial();
        // A tag: its end is the first '>' outside quotes.
        qsizetype i = 1;
        char quote = 0;
        for (;;) {
            if (m_pos + i >= m_buffer.size()) {
                if (i > MaxMarkupBytes || !fill())
                    return failText();
                continue;
            }
            const char c = m_buffer.at(m_pos + i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        const QByteArrayView tag = QByteArrayView(m_buffer).sliced(m_pos + 1, i - 1);
        m_pos += i + 1;
        const bool end = tag.startsWith('/');
        QByteArrayView body = end ? tag.sliced(1) : tag;
        m_selfClosing = !end && body.endsWith('/');
        if (m_selfClosing)
            body.chop(1);
        qsizetype n = 0;
        while (n < body.size() && !isSpace(body.at(n)))
            ++n;
        const QByteArrayView qualified = body.first(n);
        // Names are kept while their elements are open: a long one would be kept at every level.
        if (qualified.isEmpty() || qualified.size() > MaxNameBytes)
            return failText();
        m_name = localName(qualified);
        m_attributes = body.sliced(n);
        if (end) {
            if (m_depth == 0 || std::string_view(qualified.data(), size_t(qualified.size())) != m_openNames[m_depth - 1])
                return failText();
            m_markup = Markup::End;
            return true;
        }
        // Each open element is kept until its end: a file of nothing but starts would grow
        // without end.
        if (m_depth >= MaxDepth)
            return failWith(tooDeepText()), false;
        if (int(m_openNames.size()) <= m_depth)
            m_openNames.resize(m_depth + 1);
        m_openNames[m_depth].assign(qualified.data(), size_t(qualified.size()));
        ++m_depth;
        m_pendingEnd = m_selfClosing;
        m_markup = Markup::Start;
        return true;
    }

    Token closeElement()
    {
        --m_depth;
        m_name = localName(QByteArrayView(m_openNames[m_depth]));
        return Token::End;
    }

    static constexpr int Chunk = 1 << 16;
    unzFile m_zip;
    bool m_open = false;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_end = false;
    bool m_failed = false;
    bool m_checkedStart = false;
    QString m_error;
    Markup m_markup = Markup::Other;
    QByteArrayView m_name;
    QByteArrayView m_attributes;
    QByteArrayView m_text;
    bool m_cdata = false;
    bool m_selfClosing = false;
    bool m_pendingEnd = false;
    std::vector<std::string> m_openNames; // kept with their capacity, so no allocation per tag
    int m_depth = 0;
};

// `text` cut to at most MaxCellBytes after `start`, at the beginning of a character.
void cutCell(QByteArray &text, qsizetype start)
{
    qsizetype end = start + MaxCellBytes;
    while (end > start && (uchar(text.at(end)) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
}

// The characters inside the element whose Start the scanner just gave, up to its End, appended
// to `out`. With `runsOnly` only those of <t> elements count, as in shared and inline strings,
// and phonetic runs are left out. Past MaxCellBytes the rest is read but not kept, and `cut` set.
bool elementText(XmlScanner &scan, QByteArray &out, bool runsOnly, bool *cut)
{
    const qsizetype start = out.size();
    *cut = false;
    if (scan.selfClosing())
        return scan.next() == XmlScanner::Token::End;
    int depth = 1;
    int runs = 0;
    int phonetic = 0;
    for (;;) {
        switch (scan.next()) {
        case XmlScanner::Token::Start:
            ++depth;
            if (is(scan.name(), "t"))
                ++runs;
            else if (is(scan.name(), "rPh"))
                ++phonetic;
            break;
        case XmlScanner::Token::End:
            if (--depth == 0)
                return true;
            if (is(scan.name(), "t"))
                --runs;
            else if (is(scan.name(), "rPh"))
                --phonetic;
            break;
        case XmlScanner::Token::Text:
            if (*cut || (runsOnly && runs == 0) || phonetic > 0)
                break;
            if (!scan.appendText(out))
                return false;
            if (out.size() - start > MaxCellBytes) {
                cutCell(out, start);
                *cut = true;
            }
            break;
        case XmlScanner::Token::Done:
        case XmlScanner::Token::Error:
            return false;
        }
    }
}

int columnOfReference(QByteArrayView reference)
{
    int column = 0;
    int letters = 0;
    for (const char c : reference) {
        const char u = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (u < 'A' || u > 'Z')
            break;
        // Past the last column the value no longer matters: it is refused.
        column = std::min(column * 26 + (u - 'A' + 1), MaxColumns + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

// A whole decimal number, else 0 (as QString::toInt gives).
int plainInt(QByteArrayView text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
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
        if (!stream.error().isEmpty()) {
            *why = stream.error();
            return {};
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
    *why = stream.error().isEmpty() ? QStringLiteral("工作表不存在") : stream.error();
    return {};
}

// Every shared string in one block, each with its place in it: a string costs its bytes and
// one Entry, and that is what the budget counts.
struct SharedStrings
{
    struct Entry
    {
        qsizetype start = 0;
        int size = 0;
        bool cut = false;
    };
    QByteArray bytes;
    std::vector<Entry> entries;

    QByteArrayView text(const Entry &e) const { return QByteArrayView(bytes.constData() + e.start, e.size); }
};

QString sharedStringsTooLargeText()
{
    return QStringLiteral("文件已损坏：共享字符串超过 %1 MB（每个字符串另计 %2 字节）")
        .arg(MaxSharedStringBytes >> 20)
        .arg(sizeof(SharedStrings::Entry));
}

SharedStrings sharedStrings(unzFile zip, QString *why)
{
    SharedStrings strings;
    XmlScanner scan(zip);
    if (!scan.open(QStringLiteral("xl/sharedStrings.xml")))
        return strings; // a workbook of inline strings has none
    for (;;) {
        const XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Token::Done)
            break;
        if (token == XmlScanner::Token::Error) {
            *why = scan.error();
            break;
        }
        if (token == XmlScanner::Token::Start && is(scan.name(), "si")) {
            const qsizetype start = strings.bytes.size();
            bool cut = false;
            if (!elementText(scan, strings.bytes, true, &cut)) {
                *why = scan.error().isEmpty() ? Broken : scan.error();
                break;
            }
            const qsizetype size = strings.bytes.size() - start;
            // Many empty strings cost their entries: those count too.
            if (strings.bytes.size() + qsizetype(strings.entries.size() + 1) * qsizetype(sizeof(SharedStrings::Entry))
                > MaxSharedStringBytes) {
                *why = sharedStringsTooLargeText();
                break;
            }
            strings.entries.push_back({start, int(size), cut});
        }
    }
    if (!why->isEmpty())
        return {};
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
        column = std::min(column * 26 + (u - u'A' + 1), MaxColumns + 1);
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
    const SharedStrings strings = sharedStrings(zip.get(), &why);
    if (!why.isEmpty())
        return fail(error, why);

    XmlScanner scan(zip.get());
    if (!scan.open(entry))
        return fail(error, QStringLiteral("工作表不存在"));

    enum class Type { Number, Shared, Text, String, Error };
    QVector<Cell> cells;
    // The row's own texts, one after another; the cells point into them once the row is read.
    QByteArray texts;
    struct Span
    {
        qsizetype start = -1; // -1: not in `texts`
        qsizetype size = 0;
    };
    QVector<Span> spans;
    QByteArray value;
    int rowIndex = -1;
    auto broken = [&] { return fail(error, scan.error().isEmpty() ? Broken : scan.error()); };
    for (;;) {
        XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Token::Done)
            break;
        if (token == XmlScanner::Token::Error)
            return broken();
        if (token != XmlScanner::Token::Start || !is(scan.name(), "row"))
            continue;
        cells.clear();
        texts.resize(0); // keeps its room, unlike clear();
        spans.clear();
        const QByteArrayView r = scan.attribute("r");
        // Rows count from 1 to Excel's last; anything else is no row of a spreadsheet.
        long long number = rowIndex + 2;
        if (!r.isEmpty()) {
            const auto [end, ec] = std::from_chars(r.data(), r.data() + r.size(), number);
            if (ec != std::errc() || end != r.data() + r.size())
                number = 0;
        }
        if (number < 1 || number > MaxRows)
            return fail(error, QStringLiteral("文件已损坏：行号“%1”不在 1 到 %2 之间")
                                   .arg(r.isEmpty() ? QString::number(number) : QString::fromUtf8(r))
                                   .arg(MaxRows));
        rowIndex = int(number - 1);
        // The row's cells until its end.
        int position = 0;
        for (;;) {
            token = scan.next();
            if (token == XmlScanner::Token::Done || token == XmlScanner::Token::Error)
                return broken();
            if (token == XmlScanner::Token::End && is(scan.name(), "row"))
                break;
            if (token != XmlScanner::Token::Start || !is(scan.name(), "c"))
                continue;
            const int ref = columnOfReference(scan.attribute("r"));
            const int column = ref < 0 ? position : ref;
            if (column >= MaxColumns)
                return broken();
            position = column + 1;
            const QByteArrayView t = scan.attribute("t");
            // A text cell may be empty: still a text, not a missing value.
            const Type type = t.isEmpty() || is(t, "n") || is(t, "b") ? Type::Number
                              : is(t, "s")                          ? Type::Shared
                              : is(t, "str") || is(t, "inlineStr")    ? Type::String
                              : is(t, "e")                          ? Type::Error
                                                                  : Type::Text;
            bool hasValue = type == Type::String;
            bool cut = false;
            value.resize(0);
            if (!scan.selfClosing()) {
                for (;;) {
                    token = scan.next();
                    if (token == XmlScanner::Token::Done || token == XmlScanner::Token::Error)
                        return broken();
                    if (token == XmlScanner::Token::End && is(scan.name(), "c"))
                        break;
                    if (token != XmlScanner::Token::Start)
                        continue;
                    const bool v = is(scan.name(), "v");
                    if (v || is(scan.name(), "is")) {
                        value.resize(0);
                        if (!elementText(scan, value, !v, &cut))
                            return broken();
                        hasValue = true;
                    }
                }
            } else if (scan.next() != XmlScanner::Token::End) {
                return broken();
            }
            if (cells.size() <= column) {
                cells.resize(column + 1);
                spans.resize(column + 1);
            }
            Cell &cell = cells[column];
            spans[column] = {};
            if (!hasValue) {
                cell = {};
            } else if (type == Type::Shared) {
                const int i = plainInt(value.trimmed());
                const bool known = i >= 0 && size_t(i) < strings.entries.size();
                cell = {Cell::Kind::Text, known ? strings.text(strings.entries[size_t(i)]) : QByteArrayView(""),
                        known && strings.entries[size_t(i)].cut};
            } else {
                spans[column] = {texts.size(), value.size()};
                texts += value;
                if (texts.size() > MaxRowTextBytes)
                    return broken();
                cell = {type == Type::Number  ? Cell::Kind::Number
                        : type == Type::Error ? Cell::Kind::Error
                                              : Cell::Kind::Text,
                        {}, cut};
            }
        }
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (spans.at(c).start >= 0)
                cells[c].utf8 = QByteArrayView(texts.constData() + spans.at(c).start, spans.at(c).size);
        }
        row(rowIndex, cells);
    }
    return true;
}

namespace {

// FreeXL as it is: run only inside the child below.
bool readXlsHere(const QString &path, const QString &sheet, const Row &row, QString *error)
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
    // The sheet's size is what the file says: past an .xls sheet's own it is no sheet, and
    // reading every cell of it would only take time.
    if (rows > MaxXlsRows || columns > MaxXlsColumns)
        return fail(error, QStringLiteral("文件已损坏：工作表有 %1 行 %2 列，超出 .xls 工作表的 %3 行 %4 列")
                               .arg(rows)
                               .arg(columns)
                               .arg(MaxXlsRows)
                               .arg(MaxXlsColumns));
    QVector<Cell> cells(columns);
    QVector<QByteArray> texts(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return fail(error, QStringLiteral("无法读取Excel文件%1").arg(path));
            Cell &cell = cells[c];
            QByteArray &text = texts[c];
            switch (value.type) {
            case FREEXL_CELL_INT:
                text.setNum(value.value.int_value);
                cell = {Cell::Kind::Number, text};
                break;
            case FREEXL_CELL_DOUBLE:
                text.setNum(value.value.double_value, 'g', 15);
                cell = {Cell::Kind::Number, text};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                text = value.value.text_value;
                const bool cut = text.size() > MaxCellBytes;
                if (cut)
                    cutCell(text, 0);
                cell = {Cell::Kind::Text, text, cut};
                break;
            }
            default:
                cell = {};
                break;
            }
        }
        row(int(r), cells);
    }
    return true;
}


// What the child tells the parent, in the machine's own byte order: 'R' row(u32) cells(u16)
// then per cell kind(u8) cut(u8) length(u32) bytes; 'E' length(u32) reason; 'D' at the end.
class ChildWriter
{
public:
    explicit ChildWriter(int fd)
        : m_fd(fd)
    {
    }
    template<typename T>
    void put(T value) { append(&value, sizeof value); }
    void append(const void *data, size_t size)
    {
        const char *p = static_cast<const char *>(data);
        m_buffer.insert(m_buffer.end(), p, p + size);
        if (m_buffer.size() >= (1 << 16))
            flush();
    }
    void flush()
    {
        size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3); // the parent is gone
            done += size_t(n);
        }
        m_buffer.clear();
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
};

[[noreturn]] void runXlsChild(int fd, const QString &path, const QString &sheet)
{
    // Limits the parent's own work does not have: the child is alone with a file it cannot trust.
    ChildLimits::apply(XlsChildMemoryBytes, XlsChildCpuSeconds);
    ChildWriter out(fd);
    QString why;
    const bool ok = readXlsHere(path, sheet,
                                [&](int r, const QVector<Cell> &cells) {
                                    out.put<char>('R');
                                    out.put<quint32>(quint32(r));
                                    out.put<quint16>(quint16(cells.size()));
                                    for (const Cell &cell : cells) {
                                        out.put<quint8>(quint8(cell.kind));
                                        out.put<quint8>(cell.cut ? 1 : 0);
                                        out.put<quint32>(quint32(cell.utf8.size()));
                                        out.append(cell.utf8.data(), size_t(cell.utf8.size()));
                                    }
                                },
                                &why);
    if (ok) {
        out.put<char>('D');
    } else {
        const QByteArray reason = why.toUtf8();
        out.put<char>('E');
        out.put<quint32>(quint32(reason.size()));
        out.append(reason.constData(), size_t(reason.size()));
    }
    out.flush();
    ::_exit(0);
}

// The parent's side: the child's pipe read with a time-out, and the child ended and waited
// for whatever way the reading stops (a callback may throw).
class XlsChild
{
public:
    XlsChild(pid_t pid, int fd)
        : m_pid(pid)
        , m_fd(fd)
    {
    }
    ~XlsChild()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    XlsChild(const XlsChild &) = delete;
    XlsChild &operator=(const XlsChild &) = delete;

    // Exactly `size` bytes; false at the end of the pipe, or when the child is silent too long.
    bool read(void *data, size_t size)
    {
        char *p = static_cast<char *>(data);
        while (size > 0) {
            if (m_pos == m_end) {
                pollfd pfd{m_fd, POLLIN, 0};
                const int ready = ::poll(&pfd, 1, XlsChildSilenceMs);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready == 0)
                    m_silent = true;
                if (ready <= 0)
                    return false;
                const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                m_pos = 0;
                m_end = size_t(n);
            }
            const size_t take = std::min(size, m_end - m_pos);
            std::memcpy(p, m_buffer + m_pos, take);
            m_pos += take;
            p += take;
            size -= take;
        }
        return true;
    }
    template<typename T>
    bool get(T *value) { return read(value, sizeof *value); }
    bool silent() const { return m_silent; }

    // Ends the child (when it has not ended) and tells how it ended.
    int finish()
    {
        ::kill(m_pid, SIGKILL);
        return wait();
    }

private:
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    pid_t m_pid;
    int m_fd;
    char m_buffer[1 << 16];
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_silent = false;
};

} // namespace

// FreeXL converts each directory entry's name with the length the entry gives, up to 65535
// bytes, from a buffer of one sector on its stack: the entries it reads (those up to the
// workbook's) are checked here first, against the 64 bytes a name has.
static bool checkCompoundFile(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // FreeXL says why
    const QByteArray header = file.read(512);
    if (header.size() < 512 || !header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return true; // an older BIFF stream, read without a directory
    auto le16 = [](const char *p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); };
    auto le32 = [&](const char *p) { return quint32(le16(p) | quint32(le16(p + 2)) << 16); };
    const quint16 shift = le16(header.constData() + 0x1E);
    if (shift != 9 && shift != 12)
        return true; // refused by FreeXL as it is
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 where = (qint64(le32(header.constData() + 0x30)) + 1) * sectorSize;
    if (!file.seek(where))
        return true;
    const QByteArray block = file.read(sectorSize);
    if (block.size() < sectorSize)
        return true;
    for (qint64 at = 0; at + 128 <= block.size(); at += 128) {
        const char *entry = block.constData() + at;
        const quint16 nameSize = le16(entry + 64);
        if (nameSize == 0 || nameSize > 64 || nameSize % 2 != 0) {
            *why = QStringLiteral("文件已损坏：目录项的名称长度 %1 不在 2 到 64 字节之间").arg(nameSize);
            return false;
        }
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), nameSize / 2 - 1);
        if (name == QLatin1String("Workbook") || name == QLatin1String("Book"))
            break;
    }
    return true;
}

// FreeXL reads what it is given with little checking: a crafted file makes it read past its
// buffers. It runs in a child process of its own, limited in memory and time, that sends the
// rows back; when it fails, only the import does.
bool readXls(const QString &path, const QString &sheet, const Row &row, QString *error)
{
    const QString limits = QStringLiteral("无法读取Excel文件%1：读取时出错或超出限制（内存 %2 MB，时间 %3 秒），文件可能已损坏")
                               .arg(path)
                               .arg(XlsChildMemoryBytes >> 20)
                               .arg(XlsChildCpuSeconds);
    QString why;
    if (!checkCompoundFile(path, &why))
        return fail(error, why);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(error, QStringLiteral("无法读取Excel文件%1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(error, QStringLiteral("无法读取Excel文件%1：%2").arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    if (pid == 0) {
        ::close(fds[0]);
        runXlsChild(fds[1], path, sheet);
    }
    ::close(fds[1]);
    XlsChild child(pid, fds[0]);
    QVector<Cell> cells;
    std::vector<QByteArray> texts;
    for (;;) {
        char tag = 0;
        if (!child.get(&tag))
            break;
        if (tag == 'D') {
            child.finish();
            return true;
        }
        if (tag == 'E') {
            quint32 size = 0;
            QByteArray reason;
            if (child.get(&size) && size <= (1u << 16)) {
                reason.resize(qsizetype(size));
                if (!child.read(reason.data(), size))
                    reason.clear();
            }
            child.finish();
            return fail(error, reason.isEmpty() ? limits : QString::fromUtf8(reason));
        }
        quint32 r = 0;
        quint16 count = 0;
        if (tag != 'R' || !child.get(&r) || !child.get(&count) || r >= quint32(MaxRows) || count > MaxColumns)
            break;
        cells.resize(count);
        if (texts.size() < count)
            texts.resize(count);
        bool ok = true;
        for (quint16 c = 0; ok && c < count; ++c) {
            quint8 kind = 0;
            quint8 cut = 0;
            quint32 size = 0;
            ok = child.get(&kind) && child.get(&cut) && child.get(&size) && kind <= quint8(Cell::Kind::Text)
                 && size <= quint32(MaxCellBytes);
            if (!ok)
                break;
            QByteArray &text = texts[c];
            text.resize(qsizetype(size));
            ok = child.read(text.data(), size);
            cells[c] = {Cell::Kind(kind), text, cut != 0};
        }
        if (!ok)
            break;
        row(int(r), cells);
    }
    const bool silent = child.silent();
    child.finish();
    if (silent)
        return fail(error, QStringLiteral("无法读取Excel文件%1：%2 秒内没有读出内容，文件可能已损坏")
                               .arg(path)
                               .arg(XlsChildSilenceMs / 1000));
    return fail(error, limits);
}
} // namespace SheetReader
