#pragma once

#include "core/parallelreads.h"
#include "core/rowreader.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>

class Database;

// The lines of the approved documents (SH='T') of one document kind whose date falls in one of
// some ranges of whole days, for the summaries that add up a year or all history of lines.
namespace ApprovedLines {

struct Range
{
    QDate from, to; // whole days, both included
};

// One call per line with the range its document falls in (an index into `ranges`) and the
// cells of `columns`, written over the line table as "M" ("M.SPBM, M.SL"). `filter`, when
// given, is a condition on "M" (" and M.SPBM in (...)") with its `filterParams`. Each range is
// read through the documents' date index (reading a file's whole line table in its own order
// and skipping other documents' lines was measured no faster, even for a year). Throws DbError.
void read(const Database &db, const char *header, const char *lines, const QString &columns,
          const QVector<Range> &ranges, const QString &filter, const QVariantList &filterParams,
          const std::function<void(int range, const RowReader::Cell *cells)> &row);

// Part of a range, read on its own (see ParallelReads).
struct Slice
{
    int range = 0;  // an index into the ranges cut
    QDate from, to; // whole days, both included
};

// The ranges cut into about `pieces` slices of equal days in all, counted over the days the kind
// has approved documents on; together the slices cover every day of every range once, in order.
// A range gives one slice at least. Throws DbError.
QVector<Slice> slices(const Database &db, const char *header, const QVector<Range> &ranges, int pieces);

// The lines of one slice through a part's reader, as read() gives them. Throws DbError.
void read(const ParallelReads::Reader &reader, const char *header, const char *lines, const QString &columns,
          const Slice &slice, const QString &filter, const QVariantList &filterParams, const RowReader::Row &row);

} // namespace ApprovedLines
