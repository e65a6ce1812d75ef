#pragma once

#include "core/parallelreads.h"
#include "core/rowreader.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>

#include <unordered_map>
#include <vector>

class Database;

// A hash of a few bytes (codes, keys of a report's groups), eight at a time: the maps a report
// fills with a year of codes spend far less in it than in QHash's.
struct BytesHash
{
    std::size_t operator()(QByteArrayView bytes) const noexcept;
    std::size_t operator()(const QByteArray &bytes) const noexcept { return (*this)(QByteArrayView(bytes)); }
};
// Codes or keys to the index of their row.
using RowOfKey = std::unordered_map<QByteArray, int, BytesHash>;

// Adds up a statement's rows per key in memory, as "group by" over the shop's text columns
// (which compare without regard to ASCII case) would, without the database sorting a year of
// lines first. The statement's first `keys` columns are the key, the next `sums` columns are
// added up; a missing value adds nothing. Of key texts that differ in case only, a group shows the
// first in byte order, so the order the database hands the rows over in changes nothing.
class GroupedSums
{
public:
    GroupedSums(int keys, int sums);

    // Reads every row of `sql` into the groups (more calls add to them). Throws DbError.
    void read(const Database &db, const QString &sql, const QVariantList &params);
    // The same with rows that `source` hands to the row function it is given.
    void read(const std::function<void(const RowReader::Row &row)> &source);
    // The same with `parts` parts read at once on the connections of `reads`: source(part,
    // reader, row) reads one part through `reader` and hands its rows to `row`. The groups and sums are those of reading the
    // parts one after another. Throws DbError (then nothing of the parts is added).
    using PartSource =
        std::function<void(int part, const ParallelReads::Reader &reader, const RowReader::Row &row)>;
    void read(ParallelReads &reads, int parts, const PartSource &source);

    int size() const { return int(m_groups.shown.size()); }
    QString key(int group, int column) const;
    // The group's key as ordered() compares it (ASCII case folded).
    QByteArrayView foldedKey(int group) const { return m_groups.foldedKey(group); }
    // The sum quantised to six decimals; `filled` tells whether any row had a value.
    double sum(int group, int column) const;
    bool filled(int group, int column) const { return m_groups.filled.at(group * m_sums + column); }
    // The groups in the order of their keys, as "order by" over those columns gives it.
    QVector<int> ordered() const;

    // A code compared as the shop's text columns compare it (ASCII case folded), for lookups.
    static QByteArray folded(QByteArrayView utf8);

private:
    struct Entry;
    qsizetype spellingOf(const RowReader::Cell *cells);
    qsizetype entryOf(QByteArrayView spelt);
    void gather(const std::function<void(const RowReader::Row &row)> &source);
    void regroup();
    int head() const { return 2 * m_sums; }

    int m_keys;
    int m_sums;
    // Lines are added up per key as they spell it (the bytes as read, no folding): most lines
    // repeat a spelling seen before and cost one lookup in a flat table, with no allocation.
    // The spellings are then grouped by their folded keys, far fewer than the lines.
    QVector<quint64> m_arena;       // each spelling's sums and key (see Entry)
    QVector<qsizetype> m_spellings; // where each spelling's entry starts, as first read
    QVector<quint64> m_foldedHashes; // of each spelling's folded key
    QVector<quint64> m_slots;       // open addressing: hash in the high half, entry + 1 below
    QByteArray m_line;              // the current line's key, reused
    QByteArray m_fold;              // and its folded key
    // The spellings of parts read at once, one table per connection, grouped with these.
    std::vector<GroupedSums> m_parts;

    // The groups, rebuilt from the spellings after each read: their folded keys one after
    // another, each group's shown spelling (in the arena of the table holding it), its sums
    // with their compensations, and which sums had a value.
    struct Groups
    {
        QByteArray foldedKeys;
        QVector<qsizetype> foldedAt{0}; // where each group's folded key starts, and the end
        QVector<QByteArrayView> shown;
        QVector<double> values;
        QVector<bool> filled;
        QByteArrayView foldedKey(int group) const
        {
            return QByteArrayView(foldedKeys).sliced(foldedAt.at(group), foldedAt.at(group + 1) - foldedAt.at(group));
        }
    };
    Groups m_groups;
};
