#include "core/lunar.h"

#include <array>
#include <cstdint>

namespace {

// 1990-01-27, the first day of lunar 1990, counted from 1899-12-30.
constexpr int DayBase = 32900;
constexpr int TableDays = 22295;

// One word per lunar year from 1990: bit m−1 set when month m has 30 days; bits 12 to 15 the
// leap month (0: none; 13 to 15: a 30-day leap month after month f & 7, which is then one day
// shorter than its bit says).
constexpr std::array<std::uint16_t, 61> Years = {
    0x5F52, 0x0E92, 0x0D26, 0x352E, 0x0A57, 0x8AD6, 0x035A, 0x06D5, 0x5B69, 0x0749, // 1990
    0x0693, 0x4A9B, 0x052B, 0x0A5B, 0x2AAE, 0x056A, 0x7DD5, 0x0BA4, 0x0B49, 0x5D53, // 2000
    0x0A95, 0x052D, 0x455D, 0x0AB5, 0x9BAA, 0x05D2, 0x0DA5, 0xEEAA, 0x0D4A, 0x0C95, // 2010
    0x4A9E, 0x0556, 0x0AB5, 0x2ADA, 0x06D2, 0x6765, 0x0725, 0x064B, 0x5657, 0x0CAB, // 2020
    0x055A, 0x356E, 0x0B69, 0xBF52, 0x0B52, 0x0B25, 0xED2B, 0x0A4B, 0x04AB, 0x52BB, // 2030
    0x05AD, 0x0B6A, 0x2DAA, 0x0D92, 0x7EA5, 0x0D25, 0x0A55, 0xDA5D, 0x04B6, 0x05B5, // 2040
    0x36D6,                                                                         // 2050
};

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace Lunar {

int SolarToLunar(const QDate &date)
{
    if (!date.isValid())
        return 0;
    qint64 d = QDate(1899, 12, 30).daysTo(date) - DayBase;
    if (d < 0 || d > TableDays)
        return 0;
    for (int i = 0; i < int(Years.size()); ++i) {
        const int year = FirstYear + i;
        unsigned w = Years[std::size_t(i)];
        const int f = int(w >> 12);
        const int leapMonth = f > 12 ? (f & 7) : f;
        const int longLeap = f > 12 ? 1 : 0;
        for (int m = 1; m <= 12; ++m) {
            const int length = int(w & 1) + 29 - (m == leapMonth ? longLeap : 0);
            if (d < length)
                return int(d) + year * 512 + m * 32 + 1;
            d -= length;
            if (m == leapMonth) {
                const int leapLength = longLeap + 29;
                if (d < leapLength)
                    return int(d) + year * 512 + m * 32 + 1 + LeapFlag;
                d -= leapLength;
            }
            w >>= 1;
        }
    }
    return 0;
}

QString LunarMonthDay(const QDate &date)
{
    const int p = SolarToLunar(date);
    return twoDigits(monthOf(p)) + QLatin1Char('-') + twoDigits(dayOf(p));
}

} // namespace Lunar
