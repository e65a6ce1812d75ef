/*
 * Checks the member editor's table model against the database of a fresh TestHome: rows come in
 * through reload(), edits go through setValue() and reach BM_KH only on save(). Each test starts
 * with the clock fixed at 15:00 on 2026-03-10, so the recent-card cutoffs are predictable. The
 * helpers write members straight into BM_KH with SQL and read the listed codes back row by row.
 * One test posts a sale through a second connection between an edit and its save, to show that
 * save leaves the posted figures alone.
 */
#include "core/clock.h"
#include "core/database.h"
#include "rules/masterdata/membertable.h"
#include "rules/members/memberaccount.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QSqlRecord>
#include <QTest>

namespace {

// Inserts a member straight into BM_KH with price level 售价二, discount 0.9 and every account figure
// 0, so tests can see the code-change rule replace them; an empty level or an invalid join date is
// stored as NULL.
void addMember(const Database &db, const QString &code, const QString &level = QString(),
               const QDateTime &joined = QDateTime())
{
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, JB, RQ, JG, ZK, ZJF, DXJF, SYJF, LJXF, ZHYE, ZHQK) "
                              "values (?, ?, ?, ?, '售价二', 0.9, 0, 0, 0, 0, 0, 0)"),
               {code, QStringLiteral("会员") + code, level.isEmpty() ? QVariant() : QVariant(level),
                joined.isValid() ? QVariant(joined) : QVariant()});
}

// Reads BM from each model row in row order, which is how the tests see both which members are
// listed and in what order.
QStringList codes(const MasterTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QStringLiteral("BM")).toString();
    return out;
}

} // namespace

class TestMemberTable : public QObject
{
    Q_OBJECT
private:
    // Created again in init() and dropped in cleanup() for every test function, so no test sees
    // another's rows.
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The fixed "now" for recentCards: with today the 10th, 1 day means from 00:00 today and 2
        // days means from 00:00 on the 9th.
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
    }
    void cleanup()
    {
        // Clears the fixed time set in init() before the fixture is dropped.
        Clock::set({});
        m_home.reset();
    }

    // The list leaves out the walk-in customer; a new row takes the next code, and the
    // code-change rule gives it the retail price level and no discount.
    void newMemberRow()
    {
        // Codes 0001 to 0030, zero-padded to four digits, so the proposed next code must keep that
        // padding.
        for (int i = 1; i <= 30; ++i)
            addMember(db(), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        MemberTable t(dm());
        QAbstractItemModelTester tester(&t);
        // The walk-in customer 999 is already in BM_KH from the fixture, yet it must not be among
        // the 30 rows.
        t.reload();
        QCOMPARE(t.rowCount(), 30);
        QVERIFY(!codes(t).contains(QStringLiteral("999")));
        const int row = t.appendRow();
        // The code at index 29 is passed as the last code; the expected 0031 follows it and keeps
        // the four-digit padding.
        t.startNewRow(row, codes(t).at(29));
        QCOMPARE(t.value(row, QStringLiteral("BM")).toString(), QStringLiteral("0031"));
        QCOMPARE(t.value(row, QStringLiteral("JG")).toString(), QStringLiteral("原价"));
        QCOMPARE(t.value(row, QStringLiteral("ZK")).toDouble(), 1.0);
    }

    // Changing an existing member's code resets price level and discount, and those are written.
    void codeChangeResetsPriceLevelAndDiscount()
    {
        addMember(db(), QStringLiteral("0001"));
        MemberTable t(dm());
        t.reload();
        // setValue returns true when the edit is accepted, and the same call rewrites JG and ZK in
        // the model before any save.
        QVERIFY(t.setValue(0, QStringLiteral("BM"), QStringLiteral("0100")));
        QCOMPARE(t.value(0, QStringLiteral("JG")).toString(), QStringLiteral("原价"));
        // Only save() writes. The stored row is then looked up by the new code 0100, so BM is
        // written along with the reset JG and ZK.
        t.save(0);
        const QSqlRecord stored = db().rows(QStringLiteral("select * from BM_KH where BM='0100'")).value(0);
        QCOMPARE(stored.value(QStringLiteral("JG")).toString(), QStringLiteral("原价"));
        QCOMPARE(stored.value(QStringLiteral("ZK")).toDouble(), 1.0);
    }

    // A sale at the front counter while the editor is open: its spending, points, debt,
    // balance, level and discount survive the editor's save of a typed name and card number.
    void salePostedMeanwhileSurvivesSave()
    {
        // Level 金卡 starts at 100 points and has no upper bound (ZJF 0), so the sale's 150 points
        // move the member from 普通 to 金卡.
        db().execute(QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values ('1', '金卡', 0.8, 100, 0)"));
        addMember(db(), QStringLiteral("0001"));
        // TSJ=1 lets the posting change the level; ZHYE 500 is the balance the stored-value
        // payment is taken from.
        db().execute(QStringLiteral("update BM_KH set TSJ=1, ZHYE=500, JB='普通', ZK=1 where BM='0001'"));
        MemberTable t(dm());
        t.reload();
        QVERIFY(t.setValue(0, QStringLiteral("MC"), QStringLiteral("新名字")));
        QVERIFY(t.setValue(0, QStringLiteral("KH"), QStringLiteral("C0001")));

        // A second connection stands for the till. The posting commits there while the editor
        // still holds its unsaved row.
        Database till(QStringLiteral("till"));
        QVERIFY(m_home->openDatabase(till));
        // Posts a sale of 300 spent, 40 owed, 120 paid from stored value and 150 points; the
        // balance becomes 500 - 120 = 380.
        MemberAccount::UpdateMemberAccount(till, QStringLiteral("0001"), true, 300, 40, 120, 150,
                                           MemberAccount::StoredValueShortText);
        // Snapshot of what the posting wrote, taken before the editor saves.
        const QSqlRecord posted = db().rows(QStringLiteral("select * from BM_KH where BM='0001'")).value(0);

        // The save must write only the typed MC and KH and leave every posted column as the till
        // left it.
        t.save(0);
        const QSqlRecord saved = db().rows(QStringLiteral("select * from BM_KH where BM='0001'")).value(0);
        QCOMPARE(saved.value(QStringLiteral("MC")).toString(), QStringLiteral("新名字"));
        QCOMPARE(saved.value(QStringLiteral("KH")).toString(), QStringLiteral("C0001"));
        for (const char *field : {"LJXF", "ZJF", "DXJF", "SYJF", "ZHYE", "ZHQK", "JB", "ZK", "ZJRQ"})
            QCOMPARE(saved.value(QLatin1String(field)), posted.value(QLatin1String(field)));
        QCOMPARE(saved.value(QStringLiteral("JB")).toString(), QStringLiteral("金卡"));
        QCOMPARE(Database::toNumber(saved.value(QStringLiteral("ZHYE"))), 380.0);
    }

    // The account figures belong to the postings: the editor takes no value for them.
    void accountFiguresAreNotTaken()
    {
        addMember(db(), QStringLiteral("0001"));
        MemberTable t(dm());
        t.reload();
        // accountFields() lists the columns that only postings may change; every refusal must
        // leave the model unchanged.
        for (const QString &field : MemberTable::accountFields())
            QVERIFY2(!t.setValue(0, field, 99), qPrintable(field));
        QVERIFY(!t.isChanged());
        // These are not account figures, so each is accepted, including JB and ZK, which a posting
        // may also change.
        for (const char *typed : {"JB", "ZK", "JG", "JSRJF", "ZJRQ", "TSJ"})
            QVERIFY2(t.setValue(0, QLatin1String(typed), QStringLiteral("1")), typed);
    }

    // Every customer is counted, the walk-in one included; one item per level.
    void counts()
    {
        addMember(db(), QStringLiteral("0001"), QStringLiteral("金卡"));
        addMember(db(), QStringLiteral("0002"), QStringLiteral("金卡"));
        addMember(db(), QStringLiteral("0003"), QStringLiteral("银卡"));
        // A member with no level is counted under an empty level name, which gives the item 有1个.
        addMember(db(), QStringLiteral("0004"));
        // Puts the walk-in customer at 银卡, so 银卡 counts 2 and all counts 5 with only four members
        // added.
        db().execute(QStringLiteral("update BM_KH set JB='银卡' where BM='999'"));
        const MemberTable::Counts c = MemberTable::counts(db());
        QCOMPARE(c.all, 5);
        QCOMPARE(c.levels, (QStringList{"有1个", "有2个金卡", "有2个银卡"}));
    }

    // Cards issued in the last n days, today included, the walk-in customer too; anything that
    // is not a number gives the normal list; a number that is not whole changes nothing.
    void recentCards_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("listed");
        // 0 days is taken, but the window is empty.
        QTest::newRow("0 lists nobody") << "0" << true << QStringList();
        // From 00:00 today: 0003 at 18:30 counts even though it is later than the fixed 15:00, and
        // so does 999 at 08:00.
        QTest::newRow("1: today's") << "1" << true << QStringList{"0003", "999"};
        // From 00:00 on the 9th: 0002 at exactly 00:00 is in, and 0001, one second earlier, is
        // out.
        QTest::newRow("2: since yesterday") << "2" << true << QStringList{"0002", "0003", "999"};
        // Text that is no number gives the usual list, without the walk-in customer, and no error.
        QTest::newRow("not a number: the list") << "abc" << true << QStringList{"0001", "0002", "0003"};
        // Refused with an error message; the list stays as reload() left it.
        QTest::newRow("not whole") << "1.5" << false << QStringList{"0001", "0002", "0003"};
    }
    void recentCards()
    {
        QFETCH(QString, days);
        QFETCH(bool, taken);
        QFETCH(QStringList, listed);
        addMember(db(), QStringLiteral("0001"), QString(), QDateTime(QDate(2026, 3, 8), QTime(23, 59, 59)));
        addMember(db(), QStringLiteral("0002"), QString(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
        addMember(db(), QStringLiteral("0003"), QString(), QDateTime(QDate(2026, 3, 10), QTime(18, 30)));
        db().execute(QStringLiteral("update BM_KH set RQ=? where BM='999'"), {QDateTime(QDate(2026, 3, 10), QTime(8, 0))});
        MemberTable t(dm());
        t.reload();
        QString error;
        // The return value says whether the text was taken, and an error message is written only
        // when it was not.
        QCOMPARE(t.listRecentCards(days, &error), taken);
        QCOMPARE(error.isEmpty(), taken);
        QCOMPARE(codes(t), listed);
    }
};

QTEST_GUILESS_MAIN(TestMemberTable)
#include "tst_membertable.moc"
