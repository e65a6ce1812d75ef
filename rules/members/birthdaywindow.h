#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

// The members whose solar birthday (SR of BM_KH) or lunar birthday (SRBAK, a date whose month
// and day are lunar) falls within `days` days from `today`, today included. Birthdays are
// compared by their "MM-dd" text; the birthday reminder and the birthday filter of the SMS
// sending both ask this class.
class BirthdayWindow
{
public:
    // "MM-dd" texts, both ends included.
    struct Range
    {
        QString from;
        QString to;
        bool operator==(const Range &) const = default;
    };

    BirthdayWindow(const QDate &today, int days);

    const QList<Range> &solarRanges() const { return m_solar; }
    const QList<Range> &lunarRanges() const { return m_lunar; }

    // A condition on BM_KH's SR and SRBAK, in parentheses, with one placeholder per bound;
    // conditionValues() gives the bounds in that order.
    QString condition() const;
    QVariantList conditionValues() const;

private:
    QList<Range> m_solar;
    QList<Range> m_lunar;
};
