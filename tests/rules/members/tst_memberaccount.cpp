/*
 * Exercises MemberAccount::UpdateMemberAccount, which adds a posting to a member's account figures
 * or, with post false, takes the same posting away again. Each test gets a fresh TestHome holding
 * three levels, and then one member, 0001, is inserted with known figures. The data rows give the
 * inputs and the figures expected afterwards. The tests cover the arithmetic, points cut toward
 * zero, the choice of level by points when TSJ is set, NULL figures counted as 0, an exact round
 * trip through approval and cancellation, and the refusal of an unknown code with nothing written
 * and no transaction left open.
 */
#include "core/database.h"
#include "rules/members/memberaccount.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

namespace {

const QString Member = QStringLiteral("0001");
const QString Short = MemberAccount::StoredValueShortText;

// Levels: 铜卡 from 50 with no upper bound lies under the others, so the highest lower bound
// must win; nothing fits below 50.
void insertLevels(const Database &db)
{
    const QString sql = QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values (?, ?, ?, ?, ?)");
    db.execute(sql, {QStringLiteral("01"), QStringLiteral("铜卡"), 0.98, 50, 0});
    // 银卡 covers 100 up to but not including 500, and 金卡 starts at 500, so a member with exactly
    // 500 points is 金卡.
    db.execute(sql, {QStringLiteral("02"), QStringLiteral("银卡"), 0.95, 100, 500});
    db.execute(sql, {QStringLiteral("03"), QStringLiteral("金卡"), 0.9, 500, 0});
}

QSqlRecord member(const Database &db, const QString &code = Member)
{
    // QVector::value(0) on an empty result gives an empty record, so a missing member shows up as
    // failed comparisons rather than a crash.
    return db.rows(QStringLiteral("select * from BM_KH where BM=?"), {code}).value(0);
}

// Stored figures are compared exactly.
bool same(const QVariant &stored, double expected)
{
    // A NULL figure fails even against 0, so a column left NULL is caught. The comparison is exact
    // ==, with no tolerance.
    return !stored.isNull() && stored.toDouble() == expected;
}

} // namespace

class TestMemberAccount : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // A 银卡 member with 120 points of which 30 redeemed.
    void insertMember(bool automaticLevel, bool nullAccount)
    {
        // A default QVariant is written as NULL, which is how the nullAccount case leaves every
        // figure empty.
        const QVariant null;
        const auto figure = [&](double v) { return nullAccount ? null : QVariant(v); };
        // 120 points lie in 银卡's band from 100 to 500, matching the stored level and discount
        // 0.95; SYJF 90 is ZJF 120 less DXJF 30.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JB, ZK, TSJ, LJXF, ZJF, DXJF, SYJF, ZHQK, ZHYE) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {Member, QStringLiteral("张三"), QStringLiteral("银卡"), 0.95, automaticLevel, figure(1000),
                      figure(120), figure(30), figure(90), figure(10), figure(200)});
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The levels are inserted per test because each test function gets a new TestHome.
        insertLevels(db());
    }
    void cleanup() { m_home.reset(); }

    void posting_data()
    {
        QTest::addColumn<bool>("automaticLevel");
        QTest::addColumn<bool>("nullAccount");
        QTest::addColumn<bool>("post");
        QTest::addColumn<double>("consumption");
        QTest::addColumn<double>("debt");
        QTest::addColumn<double>("storedValue");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("ljxf");
        QTest::addColumn<double>("zjf");
        QTest::addColumn<double>("syjf");
        QTest::addColumn<double>("zhqk");
        QTest::addColumn<double>("zhye");
        QTest::addColumn<QString>("level");
        QTest::addColumn<double>("discount");

        const QString bronze = QStringLiteral("铜卡");
        const QString silver = QStringLiteral("银卡");
        const QString gold = QStringLiteral("金卡");
        // Sale: LJXF 1000 + 150.5, ZJF and SYJF +12, ZHQK 10 + 20, ZHYE 200 - 50. At 132 points
        // the member stays 银卡.
        QTest::newRow("sale") << true << false << true << 150.5 << 20.0 << 50.0 << 12.0 << 1150.5 << 132.0 << 102.0
                              << 30.0 << 150.0 << silver << 0.95;
        // The same posting with post false reverses every sign: 849.5, 108, 78, a debt of -10 and
        // a balance of 250.
        QTest::newRow("its cancellation") << true << false << false << 150.5 << 20.0 << 50.0 << 12.0 << 849.5 << 108.0
                                          << 78.0 << -10.0 << 250.0 << silver << 0.95;
        // 12.7 points add 12, not 13.
        QTest::newRow("points cut toward zero") << true << false << true << 0.0 << 0.0 << 0.0 << 12.7 << 1000.0
                                                << 132.0 << 102.0 << 10.0 << 200.0 << silver << 0.95;
        // -12.7 points subtract 12, so 120 becomes 108, not 107.
        QTest::newRow("negative points cut toward zero") << true << false << true << 0.0 << 0.0 << 0.0 << -12.7
                                                         << 1000.0 << 108.0 << 78.0 << 10.0 << 200.0 << silver << 0.95;
        // 520 points fit both 铜卡 (from 50) and 金卡 (from 500); the higher lower bound wins, giving
        // 金卡 at 0.9.
        QTest::newRow("level rises") << true << false << true << 0.0 << 0.0 << 0.0 << 400.0 << 1000.0 << 520.0
                                     << 490.0 << 10.0 << 200.0 << gold << 0.9;
        // 120 + 380 = 500, which is outside 银卡 because its upper bound 500 is excluded, and inside
        // 金卡.
        QTest::newRow("upper bound is exclusive") << true << false << true << 0.0 << 0.0 << 0.0 << 380.0 << 1000.0
                                                  << 500.0 << 470.0 << 10.0 << 200.0 << gold << 0.9;
        // Cancelling 60 points leaves 60, which lies only in 铜卡's range, so the level drops to 铜卡
        // at 0.98.
        QTest::newRow("level falls") << true << false << false << 0.0 << 0.0 << 0.0 << 60.0 << 1000.0 << 60.0 << 30.0
                                     << 10.0 << 200.0 << bronze << 0.98;
        // Cancelling 100 leaves 20 points, below every lower bound, so 银卡 and 0.95 are kept; SYJF
        // may go below zero, to -10.
        QTest::newRow("no level fits: kept") << true << false << false << 0.0 << 0.0 << 0.0 << 100.0 << 1000.0
                                             << 20.0 << -10.0 << 10.0 << 200.0 << silver << 0.95;
        // With TSJ false, 520 points would give 金卡, but the level and discount are kept.
        QTest::newRow("level not automatic") << false << false << true << 0.0 << 0.0 << 0.0 << 400.0 << 1000.0
                                             << 520.0 << 490.0 << 10.0 << 200.0 << silver << 0.95;
        // NULL figures start from 0: LJXF 10, points 60.9 cut to 60, debt 5, and a stored value of
        // -3 raises ZHYE to 3. 60 points give 铜卡.
        QTest::newRow("NULL account counts as 0") << true << true << true << 10.0 << 5.0 << -3.0 << 60.9 << 10.0
                                                  << 60.0 << 60.0 << 5.0 << 3.0 << bronze << 0.98;
    }

    void posting()
    {
        QFETCH(bool, automaticLevel);
        QFETCH(bool, nullAccount);
        QFETCH(bool, post);
        QFETCH(double, consumption);
        QFETCH(double, debt);
        QFETCH(double, storedValue);
        QFETCH(double, points);

        insertMember(automaticLevel, nullAccount);
        MemberAccount::UpdateMemberAccount(db(), Member, post, consumption, debt, storedValue, points, Short);

        QFETCH(double, ljxf);
        QFETCH(double, zjf);
        QFETCH(double, syjf);
        QFETCH(double, zhqk);
        QFETCH(double, zhye);
        QFETCH(QString, level);
        QFETCH(double, discount);
        const QSqlRecord m = member(db());
        // A posting leaves DXJF alone: it stays 30, or it is written as 0 when it was NULL.
        const QList<QPair<const char *, double>> expected{{"LJXF", ljxf}, {"ZJF", zjf},   {"DXJF", nullAccount ? 0 : 30},
                                                          {"SYJF", syjf}, {"ZHQK", zhqk}, {"ZHYE", zhye},
                                                          {"ZK", discount}};
        for (const auto &[column, value] : expected) {
            const QVariant stored = m.value(QLatin1String(column));
            // The failure message names the column and the value that was found.
            QVERIFY2(same(stored, value), qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(column), stored.toString())));
        }
        QCOMPARE(m.value(QStringLiteral("JB")).toString(), level);
    }

    // Awkward figures and whole points come back exactly; the member's level comes back too.
    void approvalThenCancellationRestoresExactly()
    {
        insertMember(true, false);
        const QSqlRecord before = member(db());
        {
            // Each posting runs in its own committed transaction, the way a caller would wrap it.
            Transaction tx(db());
            // 33.33, 0.1 and 0.2 have no exact binary value. The cancellation must still give back
            // the stored figures exactly, and on the way 400 points lift the member to 金卡.
            MemberAccount::UpdateMemberAccount(db(), Member, true, 33.33, 0.1, 0.2, 400, Short);
            tx.commit();
        }
        QCOMPARE(member(db()).value(QStringLiteral("JB")).toString(), QStringLiteral("金卡"));
        {
            Transaction tx(db());
            MemberAccount::UpdateMemberAccount(db(), Member, false, 33.33, 0.1, 0.2, 400, Short);
            tx.commit();
        }
        const QSqlRecord after = member(db());
        for (const char *column : {"LJXF", "ZJF", "DXJF", "SYJF", "ZHQK", "ZHYE", "JB", "ZK"}) {
            const QString c = QLatin1String(column);
            // Uses QVariant equality, so a figure that comes back NULL or with a rounding residue
            // fails, and so does a level or discount not put back to 银卡 at 0.95.
            QVERIFY2(after.value(c) == before.value(c), qPrintable(c + QLatin1Char(' ') + after.value(c).toString()));
        }
    }

    // Refused with the code in the message, inside a caller's transaction or alone; nothing written.
    void unknownMemberRefused()
    {
        insertMember(true, false);
        const auto snapshot = [&] { return db().rows(QStringLiteral("select * from BM_KH order by BM")); };
        const QVector<QSqlRecord> before = snapshot();
        // The refusal must be the same whether the test opens a transaction around the call or
        // not.
        for (const bool insideCaller : {true, false}) {
            QString refused;
            try {
                std::unique_ptr<Transaction> tx;
                if (insideCaller)
                    tx = std::make_unique<Transaction>(db());
                MemberAccount::UpdateMemberAccount(db(), QStringLiteral("8888"), true, 10, 10, 10, 10, Short);
                // Not reached when the call throws; the Transaction is then destroyed during
                // unwinding without a commit.
                if (tx)
                    tx->commit();
            } catch (const DbError &e) {
                refused = e.text();
            }
            // If nothing was thrown, refused stays empty and this comparison fails.
            QCOMPARE(refused, MemberAccount::unknownMemberText(QStringLiteral("8888")));
            QVERIFY(refused.contains(QStringLiteral("8888")));
            // The refusal must leave no transaction open in either case.
            QCOMPARE(db().transactionDepth(), 0);
        }
        const QVector<QSqlRecord> after = snapshot();
        QCOMPARE(after.size(), before.size());
        // Compares every member row cell by cell, so any partial write would show.
        for (int i = 0; i < after.size(); ++i) {
            for (int c = 0; c < after.at(i).count(); ++c)
                QCOMPARE(after.at(i).value(c), before.at(i).value(c));
        }
    }
};

QTEST_GUILESS_MAIN(TestMemberAccount)
#include "tst_memberaccount.moc"
