#pragma once

#include <QDateTime>

// The one source of "now". Tests fix it; everything else reads it.
namespace Clock {

QDateTime now();
QDate today();
// Fixes the clock at `moment`; an invalid value lets it run again.
void set(const QDateTime &moment);

} // namespace Clock
