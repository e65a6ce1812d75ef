#include "rules/reports/groupedsums.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/rowreader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using Kind = RowReader::Cell::Kind;

void appendFolded(QByteArray &out, QByteArrayView utf8)
{
    for (char c : utf8)
        out.append(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
}

} // namespace

std::size_t BytesHash::operator()(QByteArrayView bytes) const noexcept
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    quint64 h = 0x9e3779b97f4a7c15ull ^ quint64(n);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        memcpy(&w, p, 8);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    quint64 w = 0;
    if (n > 0)
        memcpy(&w, p, size_t(n));
    h = (h ^ w) * 0x94d049bb133111ebull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return std::size_t(h ^ (h >> 32));
}

GroupedSums::GroupedSums(int keys, int sums)
    : m_keys(keys)
    , m_sums(sums)
{
}

QByteArray GroupedSums::folded(QByteArrayView utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    appendFolded(out, utf8);
    return out;
}

namespace {

// A key as read: per column a missing value as 0, else 1, its bytes and 0 (a number as its
// text). Folded, it orders as the columns do one after another, a missing value first.
void spell(QByteArray &out, const RowReader::Cell *c, int keys)
{
    qsizetype size = 0;
    for (int k = 0; k < keys; ++k)
        size += c[k].kind == Kind::Text ? c[k].utf8.size() + 2 : c[k].kind == Kind::Null ? 1 : 32;
    if (out.size() < size)
        out.resize(size);
    char *p = out.data();
    for (int k = 0; k < keys; ++k) {
        const RowReader::Cell &cell = c[k];
        if (cell.kind == Kind::Null) {
            *p++ = '\0';
            continue;
        }
        *p++ = '\1';
        if (cell.kind == Kind::Text) {
            if (!cell.utf8.isEmpty())
                memcpy(p, cell.utf8.data(), size_t(cell.utf8.size()));
            p += cell.utf8.size();
        } else {
            const QByteArray number = Decimal::toText(cell.number).toUtf8().left(30);
            memcpy(p, number.constData(), size_t(number.size()));
            p += number.size();
        }
        *p++ = '\0';
    }
    out.truncate(p - out.constData());
}

quint64 hashOf(QByteArrayView key)
{
    return BytesHash()(key);
}

constexpr quint64 LowMask = 0xffffffffull;

} // namespace

// An entry of the arena, in 8-byte words: the sums, the sums' compensations, then the filled
// bits (low half) and the key's length (high half) of one word, then the key. A line that
// repeats a spelling touches its table slot and this one entry. `head` is the number of words
// before the key's length. The words are read and written as what they hold through bit_cast,
// never through a pointer of another type, which the language leaves undefined; the compiler
// makes the same plain loads and stores of it.
struct GroupedSums::Entry
{
    static double value(const quint64 *at, int i) { return std::bit_cast<double>(at[i]); }
    static void setValue(quint64 *at, int i, double v) { at[i] = std::bit_cast<quint64>(v); }
    static quint32 filled(const quint64 *at, int head) { return quint32(at[head] & LowMask); }
    static void fill(quint64 *at, int head, quint32 bits) { at[head] |= bits; }
    static quint32 length(const quint64 *at, int head) { return quint32(at[head] >> 32); }
    static void setLength(quint64 *at, int head, quint32 length)
    {
        at[head] = (at[head] & LowMask) | (quint64(length) << 32);
    }
    // Bytes may be read through a char pointer whatever they were stored as.
    static QByteArrayView key(const quint64 *at, int head)
    {
        return QByteArrayView(reinterpret_cast<const char *>(at + head + 1), length(at, head));
    }
};

namespace {

// Adds `value` to `sum`, keeping what the addition rounded away in `carry` (Neumaier): the total
// sum + carry is exact to the last bit of the result, whatever order the lines are added in,
// so parts read at once give the figures of one read.
inline void addExactly(double &sum, double &carry, double value)
{
    const double t = sum + value;
    carry += std::fabs(sum) >= std::fabs(value) ? (sum - t) + value : (value - t) + sum;
    sum = t;
}

quint64 foldedHashOf(QByteArray &buffer, QByteArrayView spelt)
{
    buffer.resize(spelt.size());
    char *p = buffer.data();
    for (char c : spelt)
        *p++ = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    return hashOf(buffer);
}

} // namespace

qsizetype GroupedSums::spellingOf(const RowReader::Cell *c)
{
    spell(m_line, c, m_keys);
    return entryOf(m_line);
}

qsizetype GroupedSums::entryOf(QByteArrayView spelt)
{
    if (m_slots.isEmpty())
        m_slots.resize(1024, 0);
    const quint64 h = hashOf(spelt);
    const quint64 tag = h & ~LowMask;
    qsizetype mask = m_slots.size() - 1;
    for (qsizetype i = qsizetype(h & quint64(mask));; i = (i + 1) & mask) {
        const quint64 slot = m_slots.at(i);
        if (slot == 0)
            break;
        if ((slot & ~LowMask) != tag)
            continue;
        const qsizetype at = qsizetype(slot & LowMask) - 1;
        if (Entry::key(m_arena.constData() + at, head()) == spelt)
            return at;
    }
    // A new spelling; the table stays at most half full.
    const qsizetype at = m_arena.size();
    m_arena.resize(at + head() + 1 + (spelt.size() + 7) / 8, 0);
    quint64 *entry = m_arena.data() + at;
    Entry::setLength(entry, head(), quint32(spelt.size()));
    if (!spelt.isEmpty())
        memcpy(entry + head() + 1, spelt.data(), size_t(spelt.size()));
    m_spellings.append(at);
    m_foldedHashes.append(foldedHashOf(m_fold, spelt));
    if (2 * m_spellings.size() > m_slots.size()) {
        QVector<quint64> table(m_slots.size() * 2, 0);
        mask = table.size() - 1;
        for (qsizetype t : std::as_const(m_spellings)) {
            const quint64 th = hashOf(Entry::key(m_arena.constData() + t, head()));
            qsizetype i = qsizetype(th & quint64(mask));
            while (table.at(i) != 0)
                i = (i + 1) & mask;
            table[i] = (th & ~LowMask) | quint64(t + 1);
        }
        m_slots = std::move(table);
    } else {
        qsizetype i = qsizetype(h & quint64(mask));
        while (m_slots.at(i) != 0)
            i = (i + 1) & mask;
        m_slots[i] = tag | quint64(at + 1);
    }
    return at;
}

void GroupedSums::read(const Database &db, const QString &sql, const QVariantList &params)
{
    read([&](const RowReader::Row &row) { RowReader::read(db, sql, params, [](const QVector<RowReader::Column> &) {}, row); });
}

void GroupedSums::read(const std::function<void(const RowReader::Row &row)> &source)
{
    gather(source);
    regroup();
}

void GroupedSums::read(ParallelReads &reads, int parts, const PartSource &source)
{
    // One table per connection: the parts a connection reads come one after another.
    std::vector<GroupedSums> tables(size_t(reads.connections()), GroupedSums(m_keys, m_sums));
    reads.run(parts, [&](int part, const ParallelReads::Reader &reader) {
        tables[size_t(reader.index())].gather([&](const RowReader::Row &row) { source(part, reader, row); });
    });
    for (GroupedSums &t : tables)
        m_parts.push_back(std::move(t));
    regroup();
}

void GroupedSums::gather(const std::function<void(const RowReader::Row &row)> &source)
{
    source([&](const RowReader::Cell *c) {
        const qsizetype at = spellingOf(c); // may move the arena
        quint64 *entry = m_arena.data() + at;
        quint32 filled = 0;
        for (int k = 0; k < m_sums; ++k) {
            const RowReader::Cell &cell = c[m_keys + k];
            if (cell.kind == Kind::Null)
                continue;
            const double value = cell.kind == Kind::Number ? cell.number : Database::toNumber(QString::fromUtf8(cell.utf8));
            double sum = Entry::value(entry, k);
            double carry = Entry::value(entry, m_sums + k);
            addExactly(sum, carry, value);
            Entry::setValue(entry, k, sum);
            Entry::setValue(entry, m_sums + k, carry);
            filled |= 1u << k;
        }
        Entry::fill(entry, head(), filled);
    });
}

// The spellings grouped by their folded keys. Of spellings that differ in case only, a group
// shows the one first in byte order, whichever line brought it: folded alike, the keys have
// the same columns and lengths, so the whole key compares as the columns one after another.
// A group's sum adds its spellings' sums; most groups have one spelling, summed line by line.
// Many spellings (a year's) are grouped on several threads, each taking the folded keys of
// one share of the hashes, so that no group is split between them.
void GroupedSums::regroup()
{
    QVector<const GroupedSums *> tables{this};
    qsizetype spellings = m_spellings.size();
    for (const GroupedSums &t : m_parts) {
        tables.append(&t);
        spellings += t.m_spellings.size();
    }
    const int shares = spellings < 20000 ? 1 : ParallelReads::threads();
    std::vector<Groups> groups(static_cast<size_t>(shares));
    ParallelReads::onThreads(shares, [&](int share) {
        Groups &out = groups[size_t(share)];
        // Open addressing: hash in the high half, group + 1 below; at most half full.
        qsizetype capacity = 1024;
        while (capacity < 2 * spellings / shares + 2)
            capacity *= 2;
        QVector<quint64> table(capacity, 0);
        const qsizetype mask = capacity - 1;
        QByteArray key;
        for (const GroupedSums *part : std::as_const(tables)) {
            for (qsizetype s = 0; s < part->m_spellings.size(); ++s) {
                const quint64 h = part->m_foldedHashes.at(s);
                if (shares > 1 && int((h >> 32) % quint64(shares)) != share)
                    continue;
                const quint64 *entry = part->m_arena.constData() + part->m_spellings.at(s);
                const QByteArrayView spelt = Entry::key(entry, head());
                key.resize(spelt.size());
                char *p = key.data();
                for (char c : spelt)
                    *p++ = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
                const quint64 tag = h & ~LowMask;
                qsizetype i = qsizetype(h & quint64(mask));
                int g = -1;
                for (;; i = (i + 1) & mask) {
                    const quint64 slot = table.at(i);
                    if (slot == 0)
                        break;
                    if ((slot & ~LowMask) == tag && out.foldedKey(int(slot & LowMask) - 1) == QByteArrayView(key)) {
                        g = int(slot & LowMask) - 1;
                        break;
                    }
                }
                if (g < 0) {
                    g = int(out.shown.size());
                    table[i] = tag | quint64(g + 1);
                    out.foldedKeys.append(key);
                    out.foldedAt.append(out.foldedKeys.size());
                    out.shown.append(spelt);
                    out.values.resize(out.values.size() + 2 * m_sums);
                    out.filled.resize(out.filled.size() + m_sums);
                } else if (spelt < out.shown.at(g)) {
                    out.shown[g] = spelt;
                }
                const quint32 filled = Entry::filled(entry, head());
                double *sums = out.values.data() + 2 * m_sums * g;
                for (int k = 0; k < m_sums; ++k) {
                    addExactly(sums[k], sums[m_sums + k], Entry::value(entry, k));
                    sums[m_sums + k] += Entry::value(entry, m_sums + k);
                    if (filled & (1u << k))
                        out.filled[g * m_sums + k] = true;
                }
            }
        }
    });
    if (shares == 1) {
        m_groups = std::move(groups.front());
        return;
    }
    m_groups = Groups();
    for (const Groups &g : groups) {
        const qsizetype offset = m_groups.foldedKeys.size();
        m_groups.foldedKeys.append(g.foldedKeys);
        for (qsizetype i = 1; i < g.foldedAt.size(); ++i)
            m_groups.foldedAt.append(offset + g.foldedAt.at(i));
        m_groups.shown.append(g.shown);
        m_groups.values.append(g.values);
        m_groups.filled.append(g.filled);
    }
}

QString GroupedSums::key(int group, int column) const
{
    const char *p = m_groups.shown.at(group).data();
    for (int k = 0;; ++k) {
        const bool missing = *p++ == '\0';
        const char *end = p;
        if (!missing)
            while (*end != '\0')
                ++end;
        if (k == column)
            return missing ? QString() : QString::fromUtf8(p, end - p);
        p = missing ? p : end + 1;
    }
}

double GroupedSums::sum(int group, int column) const
{
    const double *sums = m_groups.values.constData() + 2 * m_sums * group;
    return Decimal::quantize(sums[column] + sums[m_sums + column]);
}

QVector<int> GroupedSums::ordered() const
{
    QVector<int> order(size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return foldedKey(a) < foldedKey(b); });
    return order;
}
