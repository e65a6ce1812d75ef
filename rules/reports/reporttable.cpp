/*
 * Holds a report's rows in memory column by column. Number columns store quantised doubles, with
 * NaN for a missing value. Text columns store one byte buffer of length-prefixed UTF-8 entries
 * plus a 32-bit offset per row. read fills the table from a row source through addColumn and
 * appendRow; after that, mapText can rewrite a text column and join can append the rows of tables
 * read separately. appendText lets rows with the same text share one entry, found through the
 * previous row or a small hash table, and matching tests each entry once rather than each row.
 */
#include "rules/reports/reporttable.h"

#include "core/database.h"
#include "core/parallelreads.h"
#include "core/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// NaN marks a missing number; every reader tests for it with isnan, because NaN compares equal to
// nothing.
constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

char foldAscii(char c)
{
    // Only A–Z change; the bytes of multi-byte UTF-8 characters are 0x80 or above and pass through
    // untouched.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Whether `hay` contains `needle` (already folded), ASCII letters compared without case. On UTF-8
// a byte match is a character match: no character's bytes occur inside another's.
bool containsFolded(QByteArrayView hay, QByteArrayView needle)
{
    // An empty needle is contained in every text.
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    const char first = needle.at(0);
    // Each start whose folded byte equals the needle's first is tried; hay is folded as it is
    // read, while the caller folded the needle once in advance.
    for (qsizetype i = 0; i + n <= hay.size(); ++i) {
        if (foldAscii(hay.at(i)) != first)
            continue;
        qsizetype k = 1;
        while (k < n && foldAscii(hay.at(i + k)) == needle.at(k))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// A needle whose only letters with case are ASCII can be matched on the stored bytes.
bool bytesWillDo(const QString &needle)
{
    for (QChar c : needle)
        if (c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c || c.toCaseFolded() != c))
            return false;
    return true;
}

double parsedNumber(QByteArrayView text)
{
    bool ok = false;
    // Surrounding white space is ignored and text that is not a number becomes missing: " 12.5 "
    // gives 12.5 quantised, and "n/a" gives NaN.
    const double v = text.toByteArray().trimmed().toDouble(&ok);
    return ok ? Decimal::quantize(v) : Missing;
}

} // namespace

void *ReportTable::mapNew(std::size_t bytes)
{
    // This is an anonymous private mapping; on failure nullptr is returned instead of MAP_FAILED.
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void *ReportTable::mapAgain(void *block, std::size_t bytes, std::size_t newBytes)
{
    // The block may move but keeps its contents; nullptr again means failure.
    void *moved = mremap(block, bytes, newBytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void ReportTable::unmap(void *block, std::size_t bytes) noexcept
{
    // A null block is ignored.
    if (block)
        munmap(block, bytes);
}

QStringList ReportTable::columnNames() const
{
    QStringList names;
    for (const Column &c : m_columns)
        names << c.name;
    return names;
}

int ReportTable::columnOf(const QString &name) const
{
    // Returns the first column whose name matches with case ignored, or -1 when none does.
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArrayView ReportTable::entryText(const Column &c, quint32 offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(c.chars.data() + offset);
    std::size_t length = 0;
    // An entry starts with its length at seven bits per byte, lowest bits first, with the high bit
    // set on every byte but the last; 300 is stored as 0xAC 0x02, followed by the text's bytes.
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        length |= std::size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    return QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(length));
}

QByteArrayView ReportTable::utf8(int row, int column) const
{
    const Column &c = m_columns[column];
    return entryText(c, c.offsets[row]);
}

namespace {

// The hash table has 2^13 = 8192 slots, and a hash's top 13 bits pick the slot.
constexpr int RecentBits = 13;
constexpr quint32 RecentTrial = 8192; // texts looked up before a column may stop remembering

// A cheap hash of a text: its length, first and last eight bytes. Equal texts hash equally; a
// collision only costs a comparison.
quint64 textHash(QByteArrayView text)
{
    const qsizetype n = text.size();
    quint64 head = 0;
    quint64 tail = 0;
    // A text shorter than 8 bytes is zero-padded into head and leaves tail at 0; for a longer
    // text, head and tail may overlap.
    if (n >= 8) {
        std::memcpy(&head, text.data(), 8);
        std::memcpy(&tail, text.data() + n - 8, 8);
    } else if (n > 0) {
        std::memcpy(&head, text.data(), std::size_t(n));
    }
    quint64 h = (head ^ (tail << 29 | tail >> 35) ^ quint64(n)) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
}

} // namespace

void ReportTable::appendText(Column &c, QByteArrayView text)
{
    const std::size_t n = std::size_t(text.size());
    // The previous row's text.
    if (!c.offsets.empty() && n == c.lastLength
        && (n == 0 || std::memcmp(c.chars.data() + c.lastBytes, text.data(), n) == 0)) {
        c.offsets.push_back(c.offsets.back());
        return;
    }
    // One written earlier with the same hash, while that finds enough of them: a column of
    // mostly different texts (the goods' codes of a year) is only appended to.
    Recent *slot = nullptr;
    quint32 hash = 0;
    if (c.remembering) {
        if (c.recent.empty())
            c.recent.resize(std::size_t(1) << RecentBits);
        const quint64 h = textHash(text);
        // The slot keeps the hash's low 32 bits to rule out most mismatches before comparing
        // bytes; entry holds offset + 1, so 0 marks an empty slot.
        slot = &c.recent[std::size_t(h >> (64 - RecentBits))];
        hash = quint32(h);
        if (slot->entry && slot->hash == hash) {
            const QByteArrayView known = entryText(c, slot->entry - 1);
            if (std::size_t(known.size()) == n && (n == 0 || std::memcmp(known.data(), text.data(), n) == 0)) {
                ++c.found;
                c.offsets.push_back(slot->entry - 1);
                c.lastBytes = std::size_t(known.data() - c.chars.data());
                c.lastLength = n;
                return;
            }
        }
        // The check runs once, at exactly 8192 lookups: with fewer than 2048 hits the column drops
        // its table for good, otherwise it keeps remembering and is never checked again.
        if (++c.lookups == RecentTrial && c.found < RecentTrial / 4) {
            c.remembering = false;
            c.recent = {};
            slot = nullptr;
        }
    }
    const std::size_t at = c.chars.size();
    // The prefix takes one byte per seven bits of n and at least one byte, so an empty text is a
    // single zero byte.
    std::size_t bytes = 1;
    for (std::size_t rest = n >> 7; rest; rest >>= 7)
        ++bytes;
    char *entry = c.chars.extend(bytes + n);
    for (std::size_t rest = n, i = 0; i < bytes; ++i, rest >>= 7)
        entry[i] = char((i + 1 < bytes ? 0x80 : 0) | (rest & 0x7f));
    if (n)
        std::memcpy(entry + bytes, text.data(), n);
    // The row's offset points at the prefix, which is where entryText starts reading.
    c.offsets.push_back(quint32(at));
    c.lastBytes = at + std::size_t(bytes);
    c.lastLength = n;
    // A new text replaces whatever the slot held, so after a collision only the latest entry is
    // remembered.
    if (slot) {
        slot->hash = hash;
        slot->entry = quint32(at) + 1;
    }
}

QVariant ReportTable::value(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.storage == Storage::Number) {
        const double v = c.numbers[row];
        // A missing number gives a null QVariant; a text column always gives a string, empty for a
        // missing value.
        return std::isnan(v) ? QVariant() : QVariant(v);
    }
    return QString::fromUtf8(utf8(row, column));
}

QString ReportTable::text(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.storage == Storage::Number) {
        const double v = c.numbers[row];
        // Numbers are rendered through Decimal::toText; a missing number gives a null string.
        return std::isnan(v) ? QString() : Decimal::toText(v);
    }
    return QString::fromUtf8(utf8(row, column));
}

double ReportTable::number(int row, int column) const
{
    const Column &c = m_columns[column];
    // A text column gives NaN, the same as a missing number.
    return c.storage == Storage::Number ? c.numbers[row] : Missing;
}

std::vector<bool> ReportTable::entriesHolding(const Column &c, const std::function<bool(QByteArrayView)> &holds)
{
    // Every entry once, not every row: most rows share their texts with others.
    std::vector<bool> found(c.chars.size());
    for (std::size_t at = 0; at < c.chars.size();) {
        const QByteArrayView text = entryText(c, quint32(at));
        if (holds(text))
            found[at] = true;
        // This jumps to the byte after the entry's text, where the next entry starts.
        at = std::size_t(text.data() + text.size() - c.chars.data());
    }
    return found;
}

QVector<int> ReportTable::matching(const QVector<int> &columns, const QString &needle) const
{
    QVector<int> rows;
    // Empty text gives every row, just as ReportModel shows them.
    if (needle.isEmpty()) {
        rows.reserve(m_rows);
        for (int r = 0; r < m_rows; ++r)
            rows.append(r);
        return rows;
    }
    std::function<bool(QByteArrayView)> holds;
    if (bytesWillDo(needle)) {
        QByteArray folded = needle.toUtf8();
        for (char &c : folded)
            c = foldAscii(c);
        holds = [folded](QByteArrayView text) { return containsFolded(text, folded); };
    } else {
        // Each entry is decoded and compared as a QString with case ignored; needle is captured by
        // reference and used only within this call.
        holds = [&needle](QByteArrayView text) {
            return QString::fromUtf8(text).contains(needle, Qt::CaseInsensitive);
        };
    }
    // Each text column gets one bit vector; number columns leave theirs empty and are tested row
    // by row.
    std::vector<std::vector<bool>> textHits(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        if (const Column &c = m_columns[columns.at(i)]; c.storage == Storage::Text)
            textHits[i] = entriesHolding(c, holds);
    for (int r = 0; r < m_rows; ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            const Column &c = m_columns[columns.at(i)];
            bool hit = false;
            // A number hits when its text from Decimal::toText contains the needle.
            if (c.storage == Storage::Text)
                hit = textHits[i][c.offsets[r]];
            else if (const double v = c.numbers[r]; !std::isnan(v))
                hit = holds(Decimal::toText(v).toUtf8());
            // The first column that hits adds the row once, so rows come out in table order.
            if (hit) {
                rows.append(r);
                break;
            }
        }
    }
    return rows;
}

std::int64_t ReportTable::sumMicros(int column, const QVector<int> &rows) const
{
    const Column &c = m_columns[column];
    if (c.storage != Storage::Number)
        return 0;
    std::int64_t sum = 0;
    for (int r : rows) {
        const double v = c.numbers[r];
        // Each value is rounded to millionths before it is added, so the sum is exact in integers;
        // missing values and text columns add nothing.
        if (!std::isnan(v))
            sum += std::llround(v * 1e6);
    }
    return sum;
}

void ReportTable::read(const Database &db, const QString &sql, const QVariantList &params)
{
    // The database read becomes the row source for the other overload.
    read([&](const RowReader::Begin &begin, const RowReader::Row &row) { RowReader::read(db, sql, params, begin, row); });
}

void ReportTable::read(const Source &source)
{
    // The server's key column that "select *" adds is no column of the report.
    QVector<int> kept;
    bool skips = false;
    QVector<RowReader::Cell> keptCells;
    source(
        [&](const QVector<RowReader::Column> &columns) {
            // Columns are created only on an empty table; reading into a table that already has
            // columns reuses them, so the source's columns must line up with them.
            const bool adding = m_columns.empty();
            for (int i = 0; i < columns.size(); ++i) {
                const RowReader::Column &c = columns.at(i);
                // Any surrogate key column is left out, and kept lists the source indices of the
                // other columns in order.
                if (Database::isSurrogateKey(c.name)) {
                    skips = true;
                    continue;
                }
                kept << i;
                if (adding)
                    addColumn(c.name, c.number ? Storage::Number : Storage::Text);
            }
            keptCells.resize(kept.size());
        },
        [&](const RowReader::Cell *cells) {
            // With nothing skipped, the source's cells already line up with the columns and are
            // passed through as they are.
            if (!skips) {
                appendRow(cells);
                return;
            }
            for (int i = 0; i < kept.size(); ++i)
                keptCells[i] = cells[kept.at(i)];
            appendRow(keptCells.constData());
        });
    // After the read, the buffers shrink to size and the hash tables are freed, so later appends
    // share a text only with the previous row.
    for (Column &c : m_columns) {
        c.numbers.squeeze();
        c.chars.squeeze();
        c.offsets.squeeze();
        c.recent = {};
        c.remembering = false;
    }
}

void ReportTable::addColumn(const QString &name, Storage storage)
{
    Column c;
    c.name = name;
    c.storage = storage;
    if (storage == Storage::Number) {
        // Rows already in the table get a missing value.
        c.numbers.assign(size_t(m_rows), Missing);
    } else if (m_rows > 0) {
        // Rows already in the table share one empty entry at offset 0: appendText writes it and
        // pushes one offset, which assign then replaces with one offset per row.
        appendText(c, {});
        c.offsets.assign(size_t(m_rows), 0);
    }
    m_columns.push_back(std::move(c));
}

void ReportTable::appendRow(const RowReader::Cell *cells)
{
    using Kind = RowReader::Cell::Kind;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        const RowReader::Cell &cell = cells[i];
        if (c.storage == Storage::Number) {
            // A number column parses text cells and treats any other non-number cell as missing; a
            // text column stores numbers as their text and anything else as empty text.
            c.numbers.push_back(cell.kind == Kind::Number ? Decimal::quantize(cell.number)
                                : cell.kind == Kind::Text ? parsedNumber(cell.utf8)
                                                          : Missing);
        } else {
            if (cell.kind == Kind::Text)
                appendText(c, cell.utf8);
            else if (cell.kind == Kind::Number)
                appendText(c, Decimal::toText(cell.number).toUtf8());
            else
                appendText(c, {});
        }
    }
    ++m_rows;
}

void ReportTable::mapText(int column, const std::function<QString(const QString &)> &map)
{
    Column &c = m_columns[column];
    if (c.storage != Storage::Text)
        return;
    Column mapped;
    for (int r = 0; r < m_rows; ++r) {
        // A run of rows sharing one entry calls map only once.
        if (r > 0 && c.offsets[r] == c.offsets[r - 1]) // the same text as the row before
            mapped.offsets.push_back(mapped.offsets.back());
        else
            appendText(mapped, map(QString::fromUtf8(utf8(r, column))).toUtf8());
    }
    mapped.chars.squeeze();
    // Only chars and offsets are replaced, so texts no longer used by any row are released with
    // the old buffer.
    c.chars = std::move(mapped.chars);
    c.offsets = std::move(mapped.offsets);
}

bool ReportTable::join(std::vector<ReportTable> &parts)
{
    std::vector<ReportTable *> adding;
    std::size_t rows = std::size_t(m_rows);
    for (ReportTable &part : parts) {
        // Parts with no rows are skipped without checking their columns.
        if (part.m_rows == 0)
            continue;
        // Every check happens before anything moves, so a false result leaves this table and the
        // parts unchanged.
        if (part.m_columns.size() != m_columns.size())
            return false;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (part.m_columns[i].storage != m_columns[i].storage)
                return false;
        adding.push_back(&part);
        rows += std::size_t(part.m_rows);
    }
    // The joined row count must fit the int row count; otherwise std::bad_alloc is thrown before
    // anything moves.
    if (rows > std::size_t(std::numeric_limits<int>::max()))
        throw std::bad_alloc();
    // Column by column, at once: a part's texts are copied whole, and its rows' offsets moved
    // past the texts before them.
    ParallelReads::onThreads(int(m_columns.size()), [&](int column) {
        Column &c = m_columns[std::size_t(column)];
        if (c.storage == Storage::Number) {
            c.numbers.reserve(rows);
            for (ReportTable *part : adding) {
                Column &p = part->m_columns[std::size_t(column)];
                c.numbers.append(p.numbers.data(), p.numbers.size());
                p.numbers = {};
            }
            return;
        }
        std::size_t chars = c.chars.size();
        for (ReportTable *part : adding)
            chars += part->m_columns[std::size_t(column)].chars.size();
        // Offsets are 32-bit, so one column's texts must fit below 4 GiB.
        if (chars > std::numeric_limits<quint32>::max())
            throw std::bad_alloc(); // beyond what a row's offset can address
        c.chars.reserve(chars);
        c.offsets.reserve(rows);
        for (ReportTable *part : adding) {
            Column &p = part->m_columns[std::size_t(column)];
            // base is where this part's texts begin in the joined buffer; e.g. with 120 bytes
            // already held, a part's offset 5 becomes 125.
            const auto base = quint32(c.chars.size());
            c.chars.append(p.chars.data(), p.chars.size());
            quint32 *to = c.offsets.extend(p.offsets.size());
            for (std::size_t r = 0; r < p.offsets.size(); ++r)
                to[r] = p.offsets[r] + base;
            p.chars = {};
            p.offsets = {};
        }
    });
    m_rows = int(rows);
    // The emptied parts now count no rows, which matches their freed columns.
    for (ReportTable *part : adding)
        part->m_rows = 0;
    return true;
}
