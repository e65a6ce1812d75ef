#pragma once

#include <QString>

// New codes of goods and members, from the code of the list's last row.
namespace CodeProposal {

// `last` + 1 with leading zeros to the same length: 0041 → 0042, 0999 → 1000, and a code of
// nines wraps to zeros (9999 → 0000). Empty when `last` is empty or not all digits.
QString after(const QString &last);

// A new goods code in the category `key` after the list's last code `last`:
// - `last` starts with `key` and is longer: `key` followed by its own tail + 1, the tail's length
//   kept (key 01, last 010099 → 010100);
// - `last` equals `key`: `last` itself;
// - otherwise after(`last`) (1005 → 1006).
// Empty when there is no last code or its digits cannot be read.
QString afterInCategory(const QString &last, const QString &key);

} // namespace CodeProposal
