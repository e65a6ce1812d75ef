/*
 * Tests the member reminder rules: the birthday list over a window of days (solar and lunar), the
 * lunar month-day ranges a BirthdayWindow produces, the lost-customer list by last visit date, and
 * the check of the typed day count. Each test gets a fresh TestHome through init and cleanup and
 * fills BM_KH itself. The rule's Query is then run as a select through listed, and the member
 * codes it returns are compared in code order. On a server database, members whose lunar text is
 * no calendar date cannot be stored, so they are dropped from the expected list before comparing.
 */
#include "core/database.h"
#include "core/lunar.h"
#include "rules/members/birthdaywindow.h"
#include "rules/members/memberreminders.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

using namespace MemberReminders;

namespace {

// A member with a solar or lunar birthday "MM-dd" (stored in some birth year), or neither.
struct Member
{
    QString code;
    // An empty solar or lunar text is stored as NULL, not as empty text; see birthday.
    QString solar;
    QString lunar;
};

// Builds the stored text, e.g. "03-05" with 1980 gives "1980-03-05 00:00:00". Empty input gives a
// null QVariant typed as a string, so the insert binds NULL.
QVariant birthday(const QString &monthDay, int year)
{
    if (monthDay.isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return QStringLiteral("%1-%2 00:00:00").arg(year).arg(monthDay);
}

} // namespace

// Needed so QList<Member> can serve as a QTest data column.
Q_DECLARE_METATYPE(Member)

namespace {

// Puts the rule's condition into a select on BM_KH and binds its values. The order by BM is why
// expected lists are sorted, e.g. "L+0125" before "S+0305".
QStringList listed(const Database &db, const Query &q)
{
    QStringList codes;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select BM from BM_KH where %1 order by BM").arg(q.condition), q.values))
        codes << r.value(QStringLiteral("BM")).toString();
    return codes;
}

} // namespace

class TestMemberReminders : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // Answers the members left out: a lunar day such as 02-30 is no calendar date, and the
    // server's date column refuses it (the file takes the text as it is).
    QStringList addMembers(const QList<Member> &members)
    {
        // Empties BM_KH so that only the given members can be listed.
        db().execute(QStringLiteral("delete from BM_KH"));
        QStringList left;
        for (const Member &m : members) {
            // Lunar birthdays are stored in 1985 and solar ones in 1980, so the two kinds never
            // share a stored date.
            const QVariant lunar = birthday(m.lunar, 1985);
            // E.g. lunar "02-30" becomes "1985-02-30 00:00:00", which is no valid date, so on a
            // server that member is reported instead of inserted.
            if (db().isServer() && !lunar.isNull() && !Database::toDateTime(lunar).isValid()) {
                left << m.code;
                continue;
            }
            db().execute(QStringLiteral("insert into BM_KH (BM, MC, SR, SRBAK) values (?, ?, ?, ?)"),
                         {m.code, QStringLiteral("会员") + m.code, birthday(m.solar, 1980), lunar});
        }
        return left;
    }

private slots:
    // Runs before each test row, so no row sees another row's members.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    // Codes: S = solar birthday, L = lunar birthday; "+" listed, "-" not.
    void birthdays_data()
    {
        // The window starts on today and is days long: "solar year end" runs from 12-20 over 30
        // days to 01-18, so 01-10 is listed and 01-20 and 12-19 are not.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<QStringList>("expected");
        // 2024-03-05 is lunar 2024-01-25.
        QTest::newRow("only today") << QDate(2024, 3, 5) << 1
                                    << QList<Member>{{"S+0305", "03-05", ""}, {"S-0306", "03-06", ""},
                                                     {"L+0125", "", "01-25"}, {"L-0126", "", "01-26"}, {"none", "", ""}}
                                    << QStringList{"L+0125", "S+0305"};
        // Lunar 2024-11-20 to 2024-12-19: only the solar window runs over the year end.
        QTest::newRow("solar year end") << QDate(2024, 12, 20) << 30
                                        << QList<Member>{{"S+1225", "12-25", ""}, {"S+0110", "01-10", ""},
                                                         {"S-0120", "01-20", ""}, {"S-1219", "12-19", ""},
                                                         {"L+1219", "", "12-19"}, {"L-1220", "", "12-20"},
                                                         {"L-0105", "", "01-05"}}
                                        << QStringList{"L+1219", "S+0110", "S+1225"};
        // Solar 01-25 to 02-23; lunar 2023-12-15 to 2024-01-14: only the lunar window wraps, up
        // to "12-31".
        QTest::newRow("lunar year end only") << QDate(2024, 1, 25) << 30
                                             << QList<Member>{{"L+1231", "", "12-31"}, {"L+1215", "", "12-15"},
                                                              {"L+0110", "", "01-10"}, {"L-0120", "", "01-20"},
                                                              {"L-1210", "", "12-10"}, {"S-1231", "12-31", ""}}
                                             << QStringList{"L+0110", "L+1215", "L+1231"};
        // Solar 12-20 to 02-17; lunar 2024-11-20 to 2025-01-20: both wrap, lunar up to "12-30".
        QTest::newRow("both year ends") << QDate(2024, 12, 20) << 60
                                        << QList<Member>{{"L-1231", "", "12-31"}, {"L+1230", "", "12-30"},
                                                         {"L+0115", "", "01-15"}, {"L-0125", "", "01-25"},
                                                         {"S+0210", "02-10", ""}, {"S-0220", "02-20", ""}}
                                        << QStringList{"L+0115", "L+1230", "S+0210"};
        // Lunar 2023-02-19 to the 8th of the leap second month: two ranges within one year,
        // never every lunar birthday.
        QTest::newRow("into a leap month") << QDate(2023, 3, 10) << 20
                                           << QList<Member>{{"L+0225", "", "02-25"}, {"L+0230", "", "02-30"},
                                                            {"L+0205", "", "02-05"}, {"L-0212", "", "02-12"},
                                                            {"L-0601", "", "06-01"}, {"L-1111", "", "11-11"},
                                                            {"S+0315", "03-15", ""}, {"S-0401", "04-01", ""}}
                                           << QStringList{"L+0205", "L+0225", "L+0230", "S+0315"};
        // Lunar 2023-02-24, through the whole leap second month, to 03-04.
        QTest::newRow("through a leap month") << QDate(2023, 3, 15) << 40
                                              << QList<Member>{{"L+0210", "", "02-10"}, {"L+0227", "", "02-27"},
                                                               {"L+0303", "", "03-03"}, {"L-0305", "", "03-05"},
                                                               {"L-0130", "", "01-30"}}
                                              << QStringList{"L+0210", "L+0227", "L+0303"};
        // Lunar 2033-11-19 to the 28th of the leap eleventh month, while the solar window runs
        // into 2034.
        QTest::newRow("leap month over the solar year end")
            << QDate(2033, 12, 10) << 40
            << QList<Member>{{"L+1125", "", "11-25"}, {"L+1105", "", "11-05"}, {"L-1201", "", "12-01"},
                             {"L-1030", "", "10-30"}, {"L-0301", "", "03-01"}, {"S+0115", "01-15", ""}}
            << QStringList{"L+1105", "L+1125", "S+0115"};
    }
    void birthdays()
    {
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QList<Member>, members);
        QFETCH(QStringList, expected);
        // Codes that could not be stored cannot be listed; e.g. "L+0230" is expected only where
        // the database took it.
        for (const QString &code : addMembers(members))
            expected.removeAll(code);
        QCOMPARE(listed(db(), birthdayList(today, days)), expected);
    }

    void lunarRanges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QList<BirthdayWindow::Range>>("ranges");
        // 2024-03-05 is lunar 01-25, so three days give 01-25 to 01-27.
        QTest::newRow("within a month") << QDate(2024, 3, 5) << 3 << QList<BirthdayWindow::Range>{{"01-25", "01-27"}};
        // 2023-03-10 is lunar 02-19; twenty days end on the 8th of the leap second month, which
        // maps back to 02-01 to 02-08 beside 02-19 to 02-30.
        QTest::newRow("into a leap month") << QDate(2023, 3, 10) << 20
                                           << QList<BirthdayWindow::Range>{{"02-19", "02-30"}, {"02-01", "02-08"}};
        // Lunar 2023-12-15 to 2024-01-14 splits at the lunar year end, with "12-31" as the upper
        // bound of the first part.
        QTest::newRow("lunar year end") << QDate(2024, 1, 25) << 30
                                        << QList<BirthdayWindow::Range>{{"12-15", "12-31"}, {"01-01", "01-14"}};
        QTest::newRow("past the table's last day") << QDate(2051, 2, 1) << 20
                                                    << QList<BirthdayWindow::Range>{{"12-20", "12-31"}};
        // Zero days yield no range at all.
        QTest::newRow("no days") << QDate(2024, 1, 1) << 0 << QList<BirthdayWindow::Range>{};
    }
    void lunarRanges()
    {
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QList<BirthdayWindow::Range>, ranges);
        QCOMPARE(BirthdayWindow(today, days).lunarRanges(), ranges);
    }

    // No days, no members: not every birthday because an empty window "wraps".
    void noDaysListsNobody()
    {
        addMembers({{"A", "01-01", ""}, {"B", "", "12-31"}});
        QCOMPARE(listed(db(), birthdayList(QDate(2024, 1, 1), 0)), QStringList());
    }

    void lostCustomers()
    {
        // Clears the table so only the seven rows below take part.
        db().execute(QStringLiteral("delete from BM_KH"));
        // ZJRQ is the last visit date; "never" binds NULL and "empty" binds empty text, and
        // neither is listed.
        const QList<QPair<QString, QVariant>> members{
            {"never", QVariant(QMetaType(QMetaType::QString))},
            {"empty", QString()},
            {"exactly30", "2024-02-04 10:00:00"},
            {"lost31", "2024-02-03 23:59:59"},
            {"todayLate", "2024-03-05 18:00:00"},
            {"tomorrow", "2024-03-06 08:00:00"},
            {"lastYear", "2023-01-01 00:00:00"},
        };
        for (const auto &m : members)
            db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJRQ) values (?, ?, ?)"), {m.first, m.first, m.second});
        // With today 2024-03-05 and 30 days, the cut is 2024-02-04. Rows on that day at any hour,
        // or later on today, are not listed. Rows before it (lost31, lastYear) and after today
        // (tomorrow) are.
        QCOMPARE(listed(db(), lostCustomerList(QDate(2024, 3, 5), 30)), (QStringList{"lastYear", "lost31", "tomorrow"}));
    }

    void dayBox_data()
    {
        // checkDays reads text up to max into days and reports how it went. daysMessage turns that
        // result into the text shown.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("message");
        const QString birthdayRange = QStringLiteral("请输入1至180之间的整数！");
        const QString birthdayWrong = QStringLiteral("输入天数有误！\n请输入1至180之间的整数！");
        // Full-width digits are read like ASCII ones: "１８０" reads as 180.
        QTest::newRow("30") << "30" << 180 << 30 << "";
        QTest::newRow("full-width 180") << "１８０" << 180 << 180 << "";
        // An integer outside 1 to max gets the "wrong" text followed by the range text. Text that
        // is no integer at all gets only the range text. Both leave read at 0.
        QTest::newRow("181") << "181" << 180 << 0 << birthdayWrong;
        QTest::newRow("0") << "0" << 180 << 0 << birthdayWrong;
        QTest::newRow("-5") << "-5" << 180 << 0 << birthdayWrong;
        QTest::newRow("empty") << "" << 180 << 0 << birthdayRange;
        QTest::newRow("letters") << "3a" << 180 << 0 << birthdayRange;
        QTest::newRow("decimal") << "12.5" << 180 << 0 << birthdayRange;
        QTest::newRow("1000 lost") << "1000" << 1000 << 1000 << "";
        QTest::newRow("1001 lost") << "1001" << 1000 << 0 << "输入天数有误！\n请输入1至1000之间的整数！";
        QTest::newRow("text lost") << "x" << 1000 << 0 << "请输入1至1000之间的整数！";
    }
    void dayBox()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(int, days);
        QFETCH(QString, message);
        int read = 0;
        // read starts at 0 so a refused text can be seen to leave it untouched.
        const DaysCheck check = checkDays(text, max, &read);
        QCOMPARE(daysMessage(check, max), message);
        // The check is Valid exactly when no message is shown.
        QCOMPARE(check == DaysCheck::Valid, message.isEmpty());
        QCOMPARE(read, days);
    }
};

QTEST_MAIN(TestMemberReminders)
#include "tst_memberreminders.moc"
