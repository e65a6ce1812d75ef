/*
 * Answers the current time from a fixed moment once one is set, otherwise from the system clock.
 */
#include "core/clock.h"

namespace {
QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

namespace Clock {

QDateTime now()
{
    // The default moment is invalid, so until set() fixes one the system clock answers.
    return fixedMoment().isValid() ? fixedMoment() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void set(const QDateTime &moment)
{
    fixedMoment() = moment;
}

} // namespace Clock
