#pragma once

#include <QString>

class ChooserList;

// The goods tree choosers' own workbook layout: row 1 holds the field names of the list in
// field order, then one row per listed record (as filtered), each field's value in its column.
namespace ChooserWorkbook {
// Built in a scratch file beside `path` and moved into place only when complete, so a failure
// leaves an existing file as it was. False with the reason in `error`.
bool write(const ChooserList &list, const QString &path, QString *error = nullptr);
} // namespace ChooserWorkbook
