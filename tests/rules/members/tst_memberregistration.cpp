/*
 * Tests MemberRegistration. proposeCode suggests the next member code from those in BM_KH, add
 * checks a NewMember and writes it together with any credit to its introducer, and codeExists
 * looks up a code. add returns an empty string on success or one of the module's refusal texts,
 * and throws DbError when the database refuses a write. Each test starts from a fresh TestHome
 * whose BM_KH already holds the walk-in customer, so member counts start at 1, or at 2 once the
 * introducer is added. The refusal and failure tests check the returned text and also that neither
 * the new row nor the introducer's points were written.
 */
#include "core/database.h"
#include "rules/members/memberregistration.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSqlRecord>
#include <QTest>

using namespace MemberRegistration;

namespace {

QSqlRecord member(const Database &db, const QString &code)
{
    return db.rows(QStringLiteral("select * from BM_KH where BM=?"), {code}).value(0);
}

int memberCount(const Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from BM_KH")).toInt();
}

void addCode(const Database &db, const QString &code)
{
    // Writes only code and name, which is enough for proposeCode, since it reads only the codes.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC) values (?, ?)"), {code, QStringLiteral("会员") + code});
}

// The introducer of the Part's example: 100 points of which 20 redeemed; no introduction points
// yet (NULL, as the member editor leaves them).
const QString Introducer = QStringLiteral("0001");
void addIntroducer(const Database &db)
{
    // SYJF 80 is ZJF 100 less DXJF 20, so a credit of 50 gives ZJF 150 and SYJF 130.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF, DXJF, SYJF) values (?, ?, 100, 20, 80)"),
               {Introducer, QStringLiteral("张三")});
}

// A minimal valid member with code 0002, joined 2024-03-05; each test sets only the fields it
// exercises.
NewMember newMember(const QString &code = QStringLiteral("0002"))
{
    NewMember m;
    m.code = code;
    m.name = QStringLiteral("李四");
    m.joined = QDate(2024, 3, 5);
    return m;
}

} // namespace

class TestMemberRegistration : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void proposesTheNextCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposal");
        QStringList serials;
        // 0001 to 0012, four digits each, all below 999.
        for (int i = 1; i <= 12; ++i)
            serials << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("serials below 999") << serials << "0013";
        // Above 999 the greatest numeric code, 1005, is taken and increased; 0998 does not count
        // even though it comes later in text order than 0001.
        QTest::newRow("greatest number above 999") << QStringList{"0001", "1005", "0998"} << "1006";
        // 9999 + 1 would need five digits, so it wraps to 0000 at the same length.
        QTest::newRow("wraps and keeps the length") << QStringList{"0001", "9999"} << "0000";
        // With only 999 in the table, no code is proposed.
        QTest::newRow("only the walk-in customer") << QStringList{} << "";
        // Below 999 the last code in text order counts, not the greatest number.
        QTest::newRow("text order below 999") << QStringList{"0099", "12"} << "13";
        // ABC is last in text order and is no number, so nothing is proposed.
        QTest::newRow("last code is no number") << QStringList{"0005", "ABC"} << "";
        // Z1 is last in text order, but with 1000 above 999 the greatest number decides, giving
        // 1001.
        QTest::newRow("letters after a number above 999") << QStringList{"1000", "Z1"} << "1001";
        // 29 digits are more than any integer type holds, yet the result is still one more, with
        // the leading zeros kept.
        QTest::newRow("more digits than an integer holds")
            << QStringList{"00000000000000000000000001234"} << "00000000000000000000000001235";
    }
    void proposesTheNextCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, proposal);
        // Each code is added next to the walk-in customer that the fixture already holds.
        for (const QString &code : codes)
            addCode(db(), code);
        QCOMPARE(proposeCode(db()), proposal);
    }

    void writesTheMemberWithZeroAccounts_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<QVariant>("sr");
        QTest::addColumn<QVariant>("srbak");
        const QVariant none;
        // A solar birthday goes to SR and a lunar one to SRBAK, and the other column stays NULL;
        // with no birthday, both stay NULL whatever the flag says.
        QTest::newRow("solar") << QDate(1990, 5, 6) << false << QVariant("1990-05-06 00:00:00") << none;
        QTest::newRow("lunar") << QDate(1990, 5, 6) << true << none << QVariant("1990-05-06 00:00:00");
        QTest::newRow("none entered") << QDate() << true << none << none;
    }
    void writesTheMemberWithZeroAccounts()
    {
        QFETCH(QDate, birthday);
        QFETCH(bool, lunar);
        QFETCH(QVariant, sr);
        QFETCH(QVariant, srbak);
        NewMember m = newMember();
        m.card = QStringLiteral("K88");
        m.priceLevel = QStringLiteral("售价二");
        // Five decimals; the value is stored rounded to four, 0.8889.
        m.discount = QStringLiteral("0.88888");
        m.sex = QStringLiteral("女");
        m.age = QStringLiteral("35");
        m.mobile = QStringLiteral("13800000000");
        m.qq = QStringLiteral("12345");
        m.birthday = birthday;
        m.lunarBirthday = lunar;
        m.automaticLevel = true;
        QCOMPARE(add(db(), m), QString());

        const QSqlRecord row = member(db(), QStringLiteral("0002"));
        QCOMPARE(row.value("MC").toString(), QStringLiteral("李四"));
        QCOMPARE(row.value("KH").toString(), QStringLiteral("K88"));
        QCOMPARE(row.value("JG").toString(), QStringLiteral("售价二"));
        QCOMPARE(row.value("ZK").toDouble(), 0.8889);
        QCOMPARE(row.value("XB").toString(), QStringLiteral("女"));
        QCOMPARE(row.value("LJ").toString(), QStringLiteral("35"));
        QCOMPARE(row.value("DH").toString(), QStringLiteral("13800000000"));
        // The join date is stored as a date time at midnight.
        QCOMPARE(row.value("RQ").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(row.value("TSJ").toInt(), 1);
        QCOMPARE(row.value("SR").isNull(), sr.isNull());
        QCOMPARE(row.value("SRBAK").isNull(), srbak.isNull());
        if (!sr.isNull())
            QCOMPARE(row.value("SR").toString(), sr.toString());
        if (!srbak.isNull())
            QCOMPARE(row.value("SRBAK").toString(), srbak.toString());
        // The account columns and the introduction points are written as 0, not left NULL the way
        // addCode leaves them.
        for (const char *column : {"LJXF", "ZJF", "DXJF", "SYJF", "JSRJF", "ZHYE", "ZHQK"}) {
            QVERIFY2(!row.value(column).isNull(), column);
            QCOMPARE(row.value(column).toDouble(), 0.0);
        }
    }

    void emptyDiscountIsFullPrice()
    {
        NewMember m = newMember();
        // A blank discount counts as none and is stored as full price, 1.0.
        m.discount = QStringLiteral(" ");
        QCOMPARE(add(db(), m), QString());
        QCOMPARE(member(db(), m.code).value("ZK").toDouble(), 1.0);
    }

    void creditsTheIntroducer_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<double>("jsrjf");
        QTest::addColumn<double>("zjf");
        QTest::addColumn<double>("syjf");
        QTest::newRow("50 points") << "50" << 50.0 << 150.0 << 130.0;
        // Empty points credit 0, yet JSRJF is still written, so the introducer's NULL becomes 0.
        QTest::newRow("empty is 0") << "" << 0.0 << 100.0 << 80.0;
        // An ideographic space, the full-width digits ５０ and a trailing space are read as 50.
        QTest::newRow("full-width digits") << "　５０ " << 50.0 << 150.0 << 130.0;
    }
    void creditsTheIntroducer()
    {
        QFETCH(QString, points);
        QFETCH(double, jsrjf);
        QFETCH(double, zjf);
        QFETCH(double, syjf);
        addIntroducer(db());
        NewMember m = newMember();
        m.introducerCode = Introducer;
        m.introducerName = QStringLiteral("张三");
        m.introducerPoints = points;
        QCOMPARE(add(db(), m), QString());
        const QSqlRecord introducer = member(db(), Introducer);
        QCOMPARE(introducer.value("JSRJF").toDouble(), jsrjf);
        QCOMPARE(introducer.value("ZJF").toDouble(), zjf);
        QCOMPARE(introducer.value("SYJF").toDouble(), syjf);
        // The new member records its introducer both by code and by name.
        QCOMPARE(member(db(), m.code).value("JSRBM").toString(), Introducer);
        QCOMPARE(member(db(), m.code).value("JSR").toString(), QStringLiteral("张三"));
    }

    void pointsWithoutIntroducerGoToNobody()
    {
        addIntroducer(db());
        NewMember m = newMember();
        // Points given with no introducer code are dropped rather than refused.
        m.introducerPoints = QStringLiteral("10");
        QCOMPARE(add(db(), m), QString());
        QCOMPARE(member(db(), Introducer).value("ZJF").toDouble(), 100.0);
        // The walk-in customer, the introducer and the new member.
        QCOMPARE(memberCount(db()), 3);
    }

    void refusesWithNothingWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        // A code made only of a space counts as empty.
        QTest::newRow("empty code") << "code" << " " << MissingCodeOrNameText;
        QTest::newRow("empty name") << "name" << "" << MissingCodeOrNameText;
        // 0001 is the introducer's code and is already in BM_KH.
        QTest::newRow("code taken") << "code" << Introducer << DuplicateCodeText;
        QTest::newRow("discount 0") << "discount" << "0" << BadDiscountText;
        // 0.00004 rounds to 0 at four decimals, so it is treated as a zero discount.
        QTest::newRow("discount rounds to 0") << "discount" << "0.00004" << BadDiscountText;
        QTest::newRow("discount a point") << "discount" << "." << BadDiscountText;
        QTest::newRow("discount two points") << "discount" << "1.2.3" << BadDiscountText;
        QTest::newRow("discount negative") << "discount" << "-1" << BadDiscountText;
        // A discount must be above 0 and at most 1.
        QTest::newRow("discount above 1") << "discount" << "1.5" << BadDiscountText;
        QTest::newRow("points text") << "points" << "abc" << BadPointsText;
        QTest::newRow("points two points") << "points" << "1.2.3" << BadPointsText;
        // Anything after the number makes the whole text refused; the check on MC below shows that
        // none of it reached the introducer's row.
        QTest::newRow("points spliced SQL") << "points" << "1, MC='x'" << BadPointsText;
        QTest::newRow("points too large") << "points" << "99999999999" << BadPointsText;
        // Negative points get their own refusal text, separate from unreadable ones.
        QTest::newRow("points below 0") << "points" << "-50" << NegativePointsText;
        QTest::newRow("unknown introducer") << "introducer" << "0404" << UnknownIntroducerText;
        // The new member's own code is not yet in BM_KH, so it is refused like any unknown
        // introducer.
        QTest::newRow("introducing itself") << "introducer" << "0002" << UnknownIntroducerText;
    }
    void refusesWithNothingWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        addIntroducer(db());
        NewMember m = newMember();
        m.introducerCode = Introducer;
        m.introducerPoints = QStringLiteral("50");
        // Starts from a valid member that credits the introducer 50 and spoils only the field
        // under test.
        if (field == QLatin1String("code"))
            m.code = value;
        else if (field == QLatin1String("name"))
            m.name = value;
        else if (field == QLatin1String("discount"))
            m.discount = value;
        else if (field == QLatin1String("points"))
            m.introducerPoints = value;
        else
            m.introducerCode = value;
        QCOMPARE(add(db(), m), refusal);
        // Only the walk-in customer and the introducer remain, so no new row was written.
        QCOMPARE(memberCount(db()), 2);
        const QSqlRecord introducer = member(db(), Introducer);
        QCOMPARE(introducer.value("ZJF").toDouble(), 100.0);
        QCOMPARE(introducer.value("SYJF").toDouble(), 80.0);
        // Still NULL, so no credit, not even 0, was written to the introducer.
        QVERIFY(introducer.value("JSRJF").isNull());
        QCOMPARE(introducer.value("MC").toString(), QStringLiteral("张三"));
    }

    void secondAddOfTheSameMemberIsRefused()
    {
        addIntroducer(db());
        NewMember m = newMember();
        m.introducerCode = Introducer;
        m.introducerPoints = QStringLiteral("50");
        QCOMPARE(add(db(), m), QString());
        // The second add is refused as a duplicate code before the introducer is credited again,
        // so ZJF stays 150.
        QCOMPARE(add(db(), m), DuplicateCodeText);
        QCOMPARE(memberCount(db()), 3);
        QCOMPARE(member(db(), Introducer).value("ZJF").toDouble(), 150.0);
    }

    void failingWriteLeavesNeitherRow()
    {
        addIntroducer(db());
        // Makes the database refuse inserts into BM_KH whose MC is 坏, so the member row fails only
        // after every check has passed.
        TestFaults::refuse(db(), QStringLiteral("refuse_member"), QStringLiteral("BM_KH"), QStringLiteral("insert"),
                           QStringLiteral("refused"), QStringLiteral("new.MC='坏'"));
        NewMember m = newMember();
        m.name = QStringLiteral("坏");
        m.introducerCode = Introducer;
        m.introducerPoints = QStringLiteral("50");
        // A refused write throws instead of returning a text.
        QVERIFY_THROWS_EXCEPTION(DbError, add(db(), m));
        // The transaction opened by add is closed, and the introducer's credit is gone along with
        // the member row.
        QCOMPARE(db().transactionDepth(), 0);
        QCOMPARE(memberCount(db()), 2);
        QCOMPARE(member(db(), Introducer).value("ZJF").toDouble(), 100.0);
        QVERIFY(member(db(), Introducer).value("JSRJF").isNull());
    }

    void codeExistsLooksUpExactly()
    {
        addIntroducer(db());
        db().execute(QStringLiteral("update BM_KH set DH='13800010001' where BM=?"), {Introducer});
        QVERIFY(codeExists(db(), Introducer));
        // A prefix of an existing code is not a match.
        QVERIFY(!codeExists(db(), QStringLiteral("00")));
        // The quotes are compared as part of the code, so this string matches no row.
        QVERIFY(!codeExists(db(), QStringLiteral("0001' or '1'='1")));
    }
};

QTEST_GUILESS_MAIN(TestMemberRegistration)
#include "tst_memberregistration.moc"
