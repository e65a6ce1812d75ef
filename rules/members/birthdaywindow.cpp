#include "rules/members/birthdaywindow.h"

#include "core/lunar.h"

#include <QStringList>

namespace {

QString monthDay(int month, int day)
{
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

void addRanges(QString *sql, const QString &field, const QList<BirthdayWindow::Range> &ranges)
{
    // Stored dates are "yyyy-MM-dd ...": the month and day start at the sixth character.
    const QString range = QStringLiteral("(substr(%1, 6, 5) between ? and ?)").arg(field);
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        if (!sql->isEmpty())
            *sql += QStringLiteral(" or ");
        *sql += range;
    }
}

} // namespace

BirthdayWindow::BirthdayWindow(const QDate &today, int days)
{
    if (days < 1 || !today.isValid())
        return;
    const QDate end = today.addDays(days - 1);
    const QString solarYearEnd = QStringLiteral("12-31");
    const QString t = today.toString(QStringLiteral("MM-dd"));
    const QString e = end.toString(QStringLiteral("MM-dd"));
    const bool solarWraps = end.year() > today.year();
    if (solarWraps)
        m_solar = {{t, solarYearEnd}, {QStringLiteral("01-01"), e}};
    else
        m_solar = {{t, e}};

    // The lunar window is cut where its month-day text falls back: at a new lunar year, and
    // where a regular month runs on into its leap month of the same number. Comparing the two
    // end texts alone would take the leap case for a year end and match every lunar birthday.
    const QString lunarYearEnd = solarWraps ? QStringLiteral("12-30") : QStringLiteral("12-31");
    bool open = false;
    int previous = 0;
    QString previousText;
    for (QDate d = today; d <= end; d = d.addDays(1)) {
        const int p = Lunar::SolarToLunar(d);
        if (p == 0) {
            // Past the table's last day: its year ends there.
            if (open)
                m_lunar.last().to = lunarYearEnd;
            open = false;
            continue;
        }
        const QString text = monthDay(Lunar::monthOf(p), Lunar::dayOf(p));
        if (open && Lunar::yearOf(p) != Lunar::yearOf(previous)) {
            m_lunar.last().to = lunarYearEnd;
            open = false;
        } else if (open && text < previousText) {
            m_lunar.last().to = monthDay(Lunar::monthOf(previous), 30);
            open = false;
        }
        if (!open) {
            m_lunar.append({text, text});
            open = true;
        }
        m_lunar.last().to = text;
        previous = p;
        previousText = text;
    }
}

QString BirthdayWindow::condition() const
{
    QString sql;
    addRanges(&sql, QStringLiteral("SR"), m_solar);
    addRanges(&sql, QStringLiteral("SRBAK"), m_lunar);
    if (sql.isEmpty())
        return QStringLiteral("(1 = 0)");
    return QLatin1Char('(') + sql + QLatin1Char(')');
}

QVariantList BirthdayWindow::conditionValues() const
{
    QVariantList values;
    for (const QList<Range> *ranges : {&m_solar, &m_lunar}) {
        for (const Range &r : *ranges)
            values << r.from << r.to;
    }
    return values;
}
