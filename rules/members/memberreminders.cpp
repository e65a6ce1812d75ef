#include "rules/members/memberreminders.h"

#include "core/textutil.h"
#include "rules/members/birthdaywindow.h"

namespace MemberReminders {

Query birthdayList(const QDate &today, int days)
{
    const BirthdayWindow window(today, days);
    return {window.condition(), window.conditionValues()};
}

Query lostCustomerList(const QDate &today, int days)
{
    // ZJRQ holds a date and time: its day is compared, so a purchase any time today counts.
    // An empty ZJRQ would lie outside every range, so it is left out by name.
    return {QStringLiteral("(ZJRQ <> '' and substr(ZJRQ, 1, 10) not between ? and ?)"),
            {today.addDays(-days).toString(Qt::ISODate), today.toString(Qt::ISODate)}};
}

DaysCheck checkDays(const QString &text, int max, int *days)
{
    bool ok = false;
    const int n = TextUtil::HalfWidthNumberText(text).trimmed().toInt(&ok);
    if (!ok)
        return DaysCheck::NotWhole;
    if (n < 1 || n > max)
        return DaysCheck::OutOfRange;
    if (days)
        *days = n;
    return DaysCheck::Valid;
}

QString daysMessage(DaysCheck check, int max)
{
    const QString range = QStringLiteral("请输入1至%1之间的整数！").arg(max);
    switch (check) {
    case DaysCheck::Valid:
        return {};
    case DaysCheck::NotWhole:
        return range;
    case DaysCheck::OutOfRange:
        // Two lines, as the carriage return of the message box made them.
        return QStringLiteral("输入天数有误！") + QLatin1Char('\n') + range;
    }
    return {};
}

} // namespace MemberReminders
