#pragma once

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
// given, is a condition on "M" (" and M.SPBM in (...)") with its `filterParams`.
//
// A short range reads the lines through the documents' date index. When the ranges cover most
// documents of an SQLite file, its line table is read once in its own order instead, and the
// lines of other documents are skipped: a year of lines reads in half the time that way, since
// no line is looked up through an index. Lines come in either order; callers add them up.
// Throws DbError.
void read(const Database &db, const char *header, const char *lines, const QString &columns,
          const QVector<Range> &ranges, const QString &filter, const QVariantList &filterParams,
          const std::function<void(int range, const RowReader::Cell *cells)> &row);

} // namespace ApprovedLines
