/*
 * Tests the company-information rules against a fresh test database: the check of the points rule,
 * loading and saving the single record in BM_GSXX, supplier and customer name lookups, and filling
 * an empty backup folder. init gives each test its own TestHome and cleanup drops it, so no test
 * sees another's changes. Several tests depend on the record that the test database already holds
 * in BM_GSXX.
 */
#include "core/database.h"
#include "rules/masterdata/companyinfo.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

class TestCompanyInfo : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // Gives every CompanyInfo field its own name in lower case, for example MR_KHMC becomes
    // "mr_khmc", and then sets XJF to the given points text, replacing any value already there.
    static QVariantMap texts(const QString &points)
    {
        QVariantMap t;
        for (const QString &f : CompanyInfo::fields())
            t.insert(f, f.toLower());
        t.insert(QStringLiteral("XJF"), points);
        return t;
    }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    // The rows sit on the edges of the range. 1 and 10000 pass, and 0 and 10001 fail. A minus sign
    // counts as out of range, not as "not an integer". Blanks around the number and full-width
    // digits are accepted.
    void pointsRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rule");
        const int valid = int(CompanyInfo::PointsRule::Valid);
        const int notInteger = int(CompanyInfo::PointsRule::NotInteger);
        const int outOfRange = int(CompanyInfo::PointsRule::OutOfRange);
        QTest::newRow("one") << "1" << valid;
        QTest::newRow("ten thousand") << "10000" << valid;
        QTest::newRow("blanks around") << " 20 " << valid;
        QTest::newRow("full-width digits") << "２０" << valid;
        QTest::newRow("zero") << "0" << outOfRange;
        QTest::newRow("above") << "10001" << outOfRange;
        QTest::newRow("negative") << "-5" << outOfRange;
        QTest::newRow("letters") << "abc" << notInteger;
        QTest::newRow("fraction") << "2.5" << notInteger;
        QTest::newRow("empty") << "" << notInteger;
    }
    void pointsRule()
    {
        QFETCH(QString, text);
        QFETCH(int, rule);
        // The enum is cast to int to match the int column added in pointsRule_data.
        QCOMPARE(int(CompanyInfo::checkPointsRule(text)), rule);
    }

    // A null column leaves only its own value empty.
    void loadTakesTheFirstRecord()
    {
        // An update without a where clause changes every row, so whichever record load picks
        // carries these values.
        db().execute(QStringLiteral("update BM_GSXX set DH=null, DZ='北街1号', XJF=5"));
        const QVariantMap v = CompanyInfo::load(db());
        QVERIFY(v.value(QStringLiteral("DH")).isNull());
        QCOMPARE(v.value(QStringLiteral("DZ")).toString(), QStringLiteral("北街1号"));
        QCOMPARE(v.value(QStringLiteral("XJF")).toInt(), 5);
        // With the table empty, load returns an empty map, not a map of nulls.
        db().execute(QStringLiteral("delete from BM_GSXX"));
        QVERIFY(CompanyInfo::load(db()).isEmpty());
    }

    void saveUpdatesOrCreatesTheRecord_data()
    {
        QTest::addColumn<bool>("emptyTable");
        QTest::newRow("record") << false;
        QTest::newRow("empty table") << true;
    }
    void saveUpdatesOrCreatesTheRecord()
    {
        QFETCH(bool, emptyTable);
        // Without a record, save has to insert one; with a record, it has to update it. In both
        // cases exactly one row remains.
        if (emptyTable)
            db().execute(QStringLiteral("delete from BM_GSXX"));
        QString error;
        QVERIFY(CompanyInfo::save(db(), texts(QStringLiteral("20")), &error));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_GSXX")).toInt(), 1);
        const QSqlRecord r = db().rows(QStringLiteral("select * from BM_GSXX")).first();
        QCOMPARE(r.value(QStringLiteral("MR_KHMC")).toString(), QStringLiteral("mr_khmc"));
        QCOMPARE(r.value(QStringLiteral("XJF")).toDouble(), 20.0);
    }

    // An XJF that is no whole number from 1 to 10000 stores nothing.
    void saveRefusesABadPointsRule()
    {
        QString error;
        // A null text gives the NotInteger case, and the error is set to PointsRuleText.
        QVERIFY(!CompanyInfo::save(db(), texts(QString()), &error));
        QCOMPARE(error, CompanyInfo::PointsRuleText);
        QVERIFY(!CompanyInfo::save(db(), texts(QStringLiteral("0")), &error));
        // The name is unchanged, so the refused save wrote none of the other fields either.
        QCOMPARE(db().scalar(QStringLiteral("select GSMC from BM_GSXX")).toString(), QStringLiteral("Corvane超市"));
    }

    // Codes are looked up as typed, quotes and all.
    void lookups()
    {
        db().execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G\"1', '引号供货商')"));
        QCOMPARE(CompanyInfo::supplierName(db(), QStringLiteral("G\"1")), std::optional<QString>(QStringLiteral("引号供货商")));
        // This text contains quotes and a condition that is always true, yet it matches no
        // supplier, so the code is compared only as a value.
        QCOMPARE(CompanyInfo::supplierName(db(), QStringLiteral("\" or \"1\"=\"1")), std::nullopt);
        QCOMPARE(CompanyInfo::customerName(db(), QStringLiteral("999")), std::optional<QString>(QStringLiteral("零售客户")));
        QCOMPARE(CompanyInfo::customerName(db(), QStringLiteral("G\"1")), std::nullopt);
    }

    void emptyBackupFolderIsFilled_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty") << QVariant(QString()) << "/shop/backup/";
        QTest::newRow("null") << QVariant() << "/shop/backup/";
        QTest::newRow("blanks") << QVariant(QStringLiteral("  ")) << "/shop/backup/";
        QTest::newRow("chosen folder") << QVariant(QStringLiteral("/mnt/usb/")) << "/mnt/usb/";
    }
    void emptyBackupFolderIsFilled()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, after);
        // The value is bound as a parameter, so a null QVariant stores SQL null rather than an
        // empty string.
        db().execute(QStringLiteral("update BM_GSXX set BF=?"), {stored});
        // A null, empty or blank-only folder is replaced and the call returns true; a chosen
        // folder is kept and the call returns false.
        QCOMPARE(CompanyInfo::fillEmptyBackupFolder(db(), QStringLiteral("/shop/backup/")), after == QLatin1String("/shop/backup/"));
        QCOMPARE(db().scalar(QStringLiteral("select BF from BM_GSXX")).toString(), after);
    }
};

QTEST_GUILESS_MAIN(TestCompanyInfo)
#include "tst_companyinfo.moc"
