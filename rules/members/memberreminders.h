#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The birthday reminder and the lost-customer reminder: read-only lists of BM_KH.
namespace MemberReminders {

// A condition on BM_KH with its bound values; the lists are in the order of BM.
struct Query
{
    QString condition;
    QVariantList values;
};

// Members whose solar or lunar birthday falls within `days` days from `today`, today included.
Query birthdayList(const QDate &today, int days);
// Members whose last purchase (ZJRQ) lies before today − `days` or after today; members that
// never bought anything are not listed.
Query lostCustomerList(const QDate &today, int days);

// The days a reminder's box accepts: birthdays 1 to 180, lost customers 1 to 1000.
inline constexpr int BirthdayMaxDays = 180;
inline constexpr int LostCustomerMaxDays = 1000;

enum class DaysCheck { Valid, NotWhole, OutOfRange };
// Reads the box as a whole number (full-width digits too) and checks it against 1..max.
DaysCheck checkDays(const QString &text, int max, int *days = nullptr);
// What the user is told for a refused box; empty for Valid.
QString daysMessage(DaysCheck check, int max);

} // namespace MemberReminders
