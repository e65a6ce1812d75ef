/*
 * Tests PointsCorrection, which opens one member and confirms a new total, redeemed and remaining
 * point count. Confirm accepts the figures only if total minus redeemed equals remaining. It then
 * sets the three stored figures and writes one JF_XG log row numbered by nextNumber. If the member
 * row changed after open, or the log insert fails, confirm returns Failed and no points change.
 * The clock and user are fixed in init so log numbers can be predicted.
 */
#include "core/clock.h"
#include "core/database.h"
#include "rules/members/pointscorrection.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSqlRecord>
#include <QTest>

namespace {

const QString Member = QStringLiteral("0001");

QVariantList storedPoints(const Database &db)
{
    // The three point figures, JB and LJXF of the seeded member, read as doubles except JB, which
    // is text. value(0) yields an empty record if the member is missing.
    const QSqlRecord r = db.rows(QStringLiteral("select ZJF, DXJF, SYJF, JB, LJXF from BM_KH where BM=?"), {Member}).value(0);
    return {r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3), r.value(4).toDouble()};
}

int logRows(const Database &db)
{
    // Each accepted confirm writes one row here; refused ones write none.
    return db.scalar(QStringLiteral("select count(*) from JF_XG")).toInt();
}

} // namespace

class TestPointsCorrection : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        // The fixed date gives log numbers the prefix 20240305, and user 001 gives the employee
        // part.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home = std::make_unique<TestHome>();
        m_home->dm().CurrentUserCode = QStringLiteral("001");
        // The seeded figures balance: 120 total − 30 redeemed = 90 remaining.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JB, ZJF, DXJF, SYJF, LJXF) "
                                    "values (?, '张三', '银卡', 120, 30, 90, 500)"),
                     {Member});
    }
    void cleanup()
    {
        m_home.reset();
        // Sets a null QDateTime so later tests do not inherit the fixed clock.
        Clock::set(QDateTime());
    }

    void confirm_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("redeemed");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("accepted");

        // Total minus redeemed must equal remaining: 100 − 30 = 70 is accepted, 71 is not.
        QTest::newRow("balanced") << "100" << "30" << "70" << true;
        QTest::newRow("one point off") << "100" << "30" << "71" << false;
        // As binary doubles 100.3 - 30.1 is 70.19999999999999.
        QTest::newRow("decimal fractions") << "100.3" << "30.1" << "70.2" << true;
        QTest::newRow("cleared") << "0" << "0" << "0" << true;
        // Text that does not read as a number is refused like an unbalanced sum.
        QTest::newRow("not a number") << "100" << "30" << "七十" << false;
        QTest::newRow("below every level") << "1" << "0" << "1" << true;
    }
    void confirm()
    {
        QFETCH(QString, total);
        QFETCH(QString, redeemed);
        QFETCH(QString, remaining);
        QFETCH(bool, accepted);
        PointsCorrection c(m_home->dm());
        QVERIFY(c.open(Member));
        QCOMPARE(c.memberName(), QStringLiteral("张三"));
        QCOMPARE(c.before().remaining, 90.0);
        QCOMPARE(c.confirm(total, redeemed, remaining),
                 accepted ? PointsCorrection::Outcome::Done : PointsCorrection::Outcome::Unbalanced);
        const QVariantList p = storedPoints(db());
        if (!accepted) {
            // A refused confirm leaves every stored figure as seeded and writes no log.
            QCOMPARE(p, (QVariantList{120.0, 30.0, 90.0, QStringLiteral("银卡"), 500.0}));
            QCOMPARE(logRows(db()), 0);
            return;
        }
        // Set, not added; level and spending stay.
        QCOMPARE(p, (QVariantList{total.toDouble(), redeemed.toDouble(), remaining.toDouble(), QStringLiteral("银卡"), 500.0}));
        const QSqlRecord log = db().rows(QStringLiteral("select * from JF_XG")).value(0);
        // The number is date 20240305, employee 001, then serial 00001.
        QCOMPARE(log.value(QStringLiteral("ID")).toString(), QStringLiteral("2024030500100001"));
        QCOMPARE(log.value(QStringLiteral("KHBM")).toString(), Member);
        // The log keeps the figures from before, ZJF 120 and SYJF 90, next to the new remaining in
        // X_SYJF.
        QCOMPARE(log.value(QStringLiteral("ZJF")).toDouble(), 120.0);
        QCOMPARE(log.value(QStringLiteral("SYJF")).toDouble(), 90.0);
        QCOMPARE(log.value(QStringLiteral("X_SYJF")).toDouble(), remaining.toDouble());
    }

    void memberChangedMeanwhile()
    {
        PointsCorrection c(m_home->dm());
        QVERIFY(c.open(Member));
        // A sale approved at the front counter after the form opened.
        db().execute(QStringLiteral("update BM_KH set ZJF = 125, SYJF = 95 where BM=?"), {Member});
        // Stored 125 and 95 no longer match what open read, so confirm fails instead of
        // overwriting the sale.
        QCOMPARE(c.confirm(QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("70")),
                 PointsCorrection::Outcome::Failed);
        // Only the sale's change remains; the correction's 100/30/70 never lands.
        QCOMPARE(storedPoints(db()).mid(0, 3), (QVariantList{125.0, 30.0, 95.0}));
        QCOMPARE(logRows(db()), 0);
    }

    void failedLogWritesNoPoints()
    {
        PointsCorrection c(m_home->dm());
        QVERIFY(c.open(Member));
        // Makes inserts into JF_XG fail, so the points update must not stand without its log row.
        TestFaults::refuse(db(), QStringLiteral("no_log"), QStringLiteral("JF_XG"), QStringLiteral("insert"),
                           QStringLiteral("full"));
        QCOMPARE(c.confirm(QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("70")),
                 PointsCorrection::Outcome::Failed);
        QCOMPARE(storedPoints(db()).mid(0, 3), (QVariantList{120.0, 30.0, 90.0}));
    }

    void numbers_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("expected");

        // A number from the day before does not count, so the serial restarts at 00001.
        QTest::newRow("first of the day") << QStringList{"2024030400100007"} << "001" << "2024030500100001";
        QTest::newRow("second") << QStringList{"2024030500100001"} << "001" << "2024030500100002";
        // Employee 002 starts its own serial even though 001 has already reached 00003 that day.
        QTest::newRow("another employee") << QStringList{"2024030500100003"} << "002" << "2024030500200001";
        // A longer code that starts with this one is another employee's.
        QTest::newRow("longer code") << QStringList{"20240305001200009", "2024030500100002"} << "001"
                                     << "2024030500100003";
        // A two-digit employee code gives prefix 2024030599, and serial 00041 is followed by
        // 00042.
        QTest::newRow("short code") << QStringList{"202403059900041"} << "99" << "202403059900042";
    }
    void numbers()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, employee);
        for (const QString &id : stored)
            db().execute(QStringLiteral("insert into JF_XG (ID) values (?)"), {id});
        QTEST(PointsCorrection::nextNumber(db(), QDate(2024, 3, 5), employee), "expected");
    }
};

QTEST_GUILESS_MAIN(TestPointsCorrection)
#include "tst_pointscorrection.moc"
