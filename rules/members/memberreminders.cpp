#include "rules/members/memberreminders.h"

#include "core/textutil.h"
#include "rules/members/birthdaywindow.h"

namespace MemberReminders {

QStringList birthdayFields()
{
    return {QStringLiteral("BM"), QStringLiteral("MC"),   QStringLiteral("LJ"),   QStringLiteral("XB"),
            QStringLiteral("DH"), QStringLiteral("QQ"),   QStringLiteral("SR"),   QStringLiteral("SRBAK"),
            QStringLiteral("DW"), QStringLiteral("DZ"),   QStringLiteral("JG"),   QStringLiteral("ZK"),
            QStringLiteral("ZJF"), QStringLiteral("DXJF"), QStringLiteral("SYJF"), QStringLiteral("LJXF"),
            QStringLiteral("ZHQK"), QStringLiteral("ZHYE"), QStringLiteral("BZ")};
}

QStringList lostCustomerFields()
{
    return {QStringLiteral("BM"),   QStringLiteral("MC"),  QStringLiteral("ZK"),   QStringLiteral("ZJF"),
            QStringLiteral("RQ"),   QStringLiteral("ZJRQ"), QStringLiteral("JSR"), QStringLiteral("JB"),
            QStringLiteral("SYJF"), QStringLiteral("LJXF"), QStringLiteral("ZHQK"), QStringLiteral("ZHYE"),
            QStringLiteral("BZ")};
}

Query birthdayList(const QDate &today, int days)
{
    const BirthdayWindow window(today, days);
    return {QStringLiteral("select %1 from BM_KH where %2 order by BM")
                .arg(birthdayFields().join(QStringLiteral(", ")), window.condition()),
            window.conditionValues()};
}

Query lostCustomerList(const QDate &today, int days)
{
    // ZJRQ holds a date and time: its day is compared, so a purchase any time today counts.
    // An empty ZJRQ would lie outside every range, so it is left out by name.
    return {QStringLiteral("select %1 from BM_KH where ZJRQ <> '' and substr(ZJRQ, 1, 10) not between ? and ? "
                           "order by BM")
                .arg(lostCustomerFields().join(QStringLiteral(", "))),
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
