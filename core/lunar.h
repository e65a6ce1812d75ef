#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The Chinese lunar calendar of the lunar years 1990 to 2050 (1990-01-27 to 2051-02-10), as the
// members' lunar birthdays are compared with today.
namespace Lunar {

// Set in a packed date whose day lies in a leap month.
inline constexpr int LeapFlag = 2097152;
inline constexpr int FirstYear = 1990;
inline constexpr int LastYear = 2050;

// The packed lunar date of the day: year × 512 + month × 32 + day, plus LeapFlag in a leap
// month; 0 when the day lies outside the table (or the date is not valid).
int SolarToLunar(const QDate &date);
// The time of day is dropped.
inline int SolarToLunar(const QDateTime &moment) { return SolarToLunar(moment.date()); }

// The lunar month and day of the date as "MM-dd"; the leap flag is dropped, and a day outside
// the table gives "00-00".
QString LunarMonthDay(const QDate &date);
inline QString LunarMonthDay(const QDateTime &moment) { return LunarMonthDay(moment.date()); }

// The parts of a packed date.
inline int yearOf(int packed) { return (packed >> 9) & 4095; }
inline int monthOf(int packed) { return (packed >> 5) & 15; }
inline int dayOf(int packed) { return packed & 31; }
inline bool isLeap(int packed) { return (packed & LeapFlag) != 0; }

} // namespace Lunar
