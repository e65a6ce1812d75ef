/*
 * Tests Lunar's solar-to-lunar conversion: fixed cases around leap months and both ends of its
 * table, a date-time input, and a day-by-day comparison against a reference file. Results are
 * packed integers built the same way as the local packed() helper. A date outside the table, or an
 * invalid date, gives 0 and "00-00". The reference test reads the first solar day of each lunar
 * month from a text file under the source folder and checks every day in between.
 */
#include "core/lunar.h"

#include <QFile>
#include <QTest>

namespace {

// year*512 + month*32 + day, plus LeapFlag for a leap month: the day fits in five bits and the
// month stays below 512. For example, packed(1990, 1, 1) = 1018880 + 32 + 1 = 1018913.
int packed(int year, int month, int day, bool leap = false)
{
    return year * 512 + month * 32 + day + (leap ? Lunar::LeapFlag : 0);
}

} // namespace

class TestLunar : public QObject
{
    Q_OBJECT
private slots:
    void conversion_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("lunar");
        QTest::addColumn<QString>("monthDay");
        // The table starts on 1990-01-27, the first day of lunar 1990; the day before gives 0.
        QTest::newRow("first day of the table") << QDate(1990, 1, 27) << packed(1990, 1, 1) << "01-01";
        QTest::newRow("day before the table") << QDate(1990, 1, 26) << 0 << "00-00";
        QTest::newRow("new year 2015") << QDate(2015, 2, 19) << packed(2015, 1, 1) << "01-01";
        // The leap sixth month of 2017 starts the day after the 29th, the last day of the regular
        // sixth month.
        QTest::newRow("leap sixth month of 2017") << QDate(2017, 7, 23) << packed(2017, 6, 1, true) << "06-01";
        QTest::newRow("last day of a short regular month") << QDate(2017, 7, 22) << packed(2017, 6, 29) << "06-29";
        QTest::newRow("30th day of a long leap month") << QDate(2017, 8, 21) << packed(2017, 6, 30, true) << "06-30";
        QTest::newRow("month after a leap month") << QDate(2017, 8, 22) << packed(2017, 7, 1) << "07-01";
        // In 2023 the regular second month has 30 days and the leap second month has 29.
        QTest::newRow("day before a short leap month") << QDate(2023, 3, 21) << packed(2023, 2, 30) << "02-30";
        QTest::newRow("leap second month of 2023") << QDate(2023, 3, 22) << packed(2023, 2, 1, true) << "02-01";
        QTest::newRow("last day of a short leap month") << QDate(2023, 4, 19) << packed(2023, 2, 29, true) << "02-29";
        QTest::newRow("leap eleventh month of 2033") << QDate(2033, 12, 22) << packed(2033, 11, 1, true) << "11-01";
        // The leap eleventh month of 2033 runs into January 2034 and keeps the lunar year 2033.
        QTest::newRow("leap month across the solar new year") << QDate(2034, 1, 19) << packed(2033, 11, 29, true) << "11-29";
        QTest::newRow("year 2022 (word 0AB5)") << QDate(2022, 7, 28) << packed(2022, 6, 30) << "06-30";
        QTest::newRow("year 2032 (word 0B69)") << QDate(2032, 3, 11) << packed(2032, 1, 30) << "01-30";
        QTest::newRow("first day of 2050") << QDate(2050, 1, 23) << packed(2050, 1, 1) << "01-01";
        // The table ends on 2051-02-10, lunar 2050-12-29; the next day gives 0.
        QTest::newRow("last day of the table") << QDate(2051, 2, 10) << packed(2050, 12, 29) << "12-29";
        QTest::newRow("day after the table") << QDate(2051, 2, 11) << 0 << "00-00";
        QTest::newRow("no date") << QDate() << 0 << "00-00";
    }
    void conversion()
    {
        QFETCH(QDate, date);
        QFETCH(int, lunar);
        QFETCH(QString, monthDay);
        QCOMPARE(Lunar::SolarToLunar(date), lunar);
        // LunarMonthDay gives a two-digit month and day, with neither the year nor a leap mark.
        QCOMPARE(Lunar::LunarMonthDay(date), monthDay);
    }

    void timeOfDayIsDropped()
    {
        // The time is ignored, so late evening still maps to the same lunar day.
        const QDateTime late(QDate(2017, 7, 23), QTime(23, 59, 59));
        QCOMPARE(Lunar::SolarToLunar(late), packed(2017, 6, 1, true));
        QCOMPARE(Lunar::LunarMonthDay(late), QStringLiteral("06-01"));
    }

    // Every day the reference covers, from the first solar day of each lunar month it lists
    // (generated once from an independent calendar program, see data/make-lunar-reference.sh).
    void everyDayMatchesTheReference()
    {
        // The path is joined at compile time from a source-folder macro and a string literal.
        QFile file(QStringLiteral(TALVORO_SOURCE_DIR "/tests/core/data/lunar-reference.txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        // Each data line gives an ISO date, the lunar year, the month and a leap flag, where "1"
        // means leap.
        struct MonthStart
        {
            QDate day;
            int year, month;
            bool leap;
        };
        QList<MonthStart> starts;
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char(' '));
            // Each data line must have exactly four fields separated by spaces.
            QCOMPARE(f.size(), 4);
            starts.append({QDate::fromString(f[0], Qt::ISODate), f[1].toInt(), f[2].toInt(), f[3] == QLatin1String("1")});
        }
        QCOMPARE(starts.size(), 742);
        QCOMPARE(starts.first().day, QDate(1990, 1, 27));
        // The reference is checked up to 2049-12-31; the final month runs to that day.
        const QDate last(2049, 12, 31);
        int days = 0;
        int wrongDays = 0;
        QStringList wrong;
        for (int i = 0; i < starts.size(); ++i) {
            const MonthStart &s = starts.at(i);
            // Each month runs up to the next start; the last one runs to the day after last.
            const QDate next = i + 1 < starts.size() ? starts.at(i + 1).day : last.addDays(1);
            for (QDate d = s.day; d < next; d = d.addDays(1), ++days) {
                // The lunar day is the number of days since the month's start plus 1.
                const int expected = packed(s.year, s.month, int(s.day.daysTo(d)) + 1, s.leap);
                // Only the first five wrong dates are listed, but every wrong day is counted.
                if (Lunar::SolarToLunar(d) != expected && ++wrongDays <= 5)
                    wrong << d.toString(Qt::ISODate);
            }
        }
        // From 1990-01-27 to 2049-12-31 inclusive: 60 × 365 + 15 leap days - 26 = 21889.
        QCOMPARE(days, 21889);
        QVERIFY2(wrongDays == 0, qPrintable(QStringLiteral("%1 days differ, first %2").arg(wrongDays).arg(wrong.join(QLatin1Char(' ')))));
    }
};

QTEST_MAIN(TestLunar)
#include "tst_lunar.moc"
