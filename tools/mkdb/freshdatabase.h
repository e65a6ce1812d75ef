#pragma once

#include <QString>

namespace FreshDatabase {

// Writes the database the installation ships to `target` (replaced only once complete).
// The number of pinyin rows, or -1 with the reason.
int write(const QString &target, QString *error);

} // namespace FreshDatabase
