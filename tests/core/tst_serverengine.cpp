// What the statements of the rules rely on, on whichever engine the run uses (the file, or the
// server when the test cluster is there).
#include "core/database.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QTest>

class TestServerEngine : public QObject
{
    Q_OBJECT
private slots:
    // The server gets one-off statements with the values written in: quoting, signs and
    // placeholders inside literals must come out as bound values would.
    void valuesReachTheStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("expected");
        // Written in as plain text, 10 and -5 would make 10--5, where -- opens an SQL comment; the
        // value has to arrive as a number so the result is 10 - (-5) = 15.
        QTest::newRow("negative after minus") << "select 10-?" << QVariantList{-5} << "15";
        // 1.5 - (-0.25) = 1.75, which the 15-digit formatting in the test method prints as 1.75.
        QTest::newRow("negative decimal after minus") << "select 1.5-?" << QVariantList{-0.25} << "1.75";
        // The quote has to be doubled inside a literal, and the ?, %, _ and backslash must come
        // back as plain characters, not as a placeholder, pattern signs or an escape.
        QTest::newRow("quote and question mark") << "select ?" << QVariantList{QStringLiteral("it's ? 100% _ \\ ok")}
                                                 << "it's ? 100% _ \\ ok";
        // Only the ? outside the quotes takes a value: '?' || 'x' gives ?x.
        QTest::newRow("placeholder inside a literal") << "select '?' || ?" << QVariantList{QStringLiteral("x")} << "?x";
        // 0.1 + 0.2 rounded to two places equals 0.3, so the comparison yields true, which the
        // test method turns into 1.
        QTest::newRow("decimals") << "select round(? + ?, 2) = 0.3" << QVariantList{0.1, 0.2} << "1";
        QTest::newRow("Chinese text") << "select ? || '元'" << QVariantList{QStringLiteral("零售客户")} << "零售客户元";
        // A QVariant with a type but no value is a NULL of that type; coalesce gives none only
        // when a NULL arrives, not an empty text, a zero or a default date.
        QTest::newRow("null") << "select coalesce(?, 'none')" << QVariantList{QVariant(QMetaType(QMetaType::QString))}
                              << "none";
        // As a driver gives a NULL amount back: written again, it stays NULL.
        QTest::newRow("null number") << "select coalesce(?, 'none')" << QVariantList{QVariant(QMetaType(QMetaType::Double))}
                                     << "none";
        QTest::newRow("null date") << "select coalesce(?, 'none')" << QVariantList{QVariant(QMetaType(QMetaType::QDate))}
                                   << "none";
    }
    void valuesReachTheStatement()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(QString, expected);
        TestHome home;
        // The values fill the placeholders in their order; scalar hands back the single value the
        // statement returns.
        QVariant v = home.dm().db().scalar(sql, values);
        // A boolean result reads as 1 or 0, so true from a comparison matches the expected 1 just
        // as an integer 1 would.
        QString actual = v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : v.toString();
        // Doubles print with 15 significant digits, so 15.0 reads 15 and 1.75 reads 1.75, with no
        // trailing digits from the binary value.
        if (v.typeId() == QMetaType::Double)
            actual = QString::number(v.toDouble(), 'g', 15);
        QCOMPARE(actual, expected);
    }

    // Codes compare without regard to ASCII case and order by their lower-cased bytes.
    void codesCompareAndOrderAsOnTheFile()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // Six codes that differ in case, start with an underscore or lie outside ASCII, all tagged
        // MC 'c' so the ordering query below picks out only these.
        for (const char *code : {"b2", "B1", "a", "Z", "_x", "中"})
            db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values (?, ?)"), {QString::fromUtf8(code), QStringLiteral("c")});
        // 'b1' finds the stored 'B1': equality ignores ASCII case, so the count is 1.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_SPLB where BM = ?"), {QStringLiteral("b1")}).toInt(), 1);
        // B% matches B1 and b2 but not _x or a; the escape clause makes backslash the escape
        // character, so an escaped % or _ would match only itself.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_SPLB where BM like ? escape '\\'"),
                           {QStringLiteral("B%")}).toInt(), 2);
        QStringList order;
        for (const QSqlRecord &r : db.rows(QStringLiteral("select BM from BM_SPLB where MC = 'c' order by BM")))
            order << r.value(0).toString();
        // By lower-cased bytes: _ (0x5F) sorts before a (0x61); B1, b2 and Z sort as b1, b2, z; 中
        // begins with a byte above every ASCII byte and comes last.
        QCOMPARE(order, (QStringList{"_x", "a", "B1", "b2", "Z", "中"}));
        // 'A' equals the stored 'a' once case is ignored, so this insert throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('A', 'dup')")));
    }

    // A failure the caller goes on from leaves the rest of the transaction intact.
    void toleratedFailureKeepsTheTransaction()
    {
        TestHome home;
        Database &db = home.dm().db();
        // Set up before the transaction opens, so the BM_XM insert inside it fails.
        TestFaults::refuse(db, QStringLiteral("no_xm"), QStringLiteral("BM_XM"), QStringLiteral("insert"), QStringLiteral("refused"));
        {
            Transaction tx(db);
            db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('k1', 'kept')"));
            // executeTolerated still throws, but the transaction stays usable for the next insert
            // and for the commit.
            QVERIFY_THROWS_EXCEPTION(DbError, db.executeTolerated(QStringLiteral("insert into BM_XM (BM, MC) values ('x', 'y')")));
            db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('k2', 'kept')"));
            tx.commit();
        }
        // Both k1 and k2 survive the failure between them: 2.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_SPLB where MC = 'kept'")).toInt(), 2);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 0);
    }

    // Rows come back in the order they were inserted, whatever their keys.
    void insertionOrder()
    {
        TestHome home;
        const Database &db = home.dm().db();
        for (const char *code : {"9", "1", "5"})
            db.execute(QStringLiteral("insert into XSD_MX (ID, SPBM) values ('X1', ?)"), {QString::fromLatin1(code)});
        QStringList order;
        // db.insertionOrder() supplies the order-by expression for whichever engine is in use.
        for (const QSqlRecord &r : db.rows(QStringLiteral("select SPBM from XSD_MX where ID = 'X1' order by %1").arg(db.insertionOrder())))
            order << r.value(0).toString();
        QCOMPARE(order, (QStringList{"9", "1", "5"}));
        // The column list of XSD_MX does not show SurrogateKey, in any letter case.
        QVERIFY(!db.columns(QStringLiteral("XSD_MX")).contains(Database::SurrogateKey, Qt::CaseInsensitive));
    }

    // Dates go in as text: the server checks them as dates, while the file keeps whatever text it
    // is given.
    void datesThatAreNotDatesAreRefusedOnTheServer()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // A full timestamp and an empty text pass on both engines; they run before the skip, so
        // the file engine checks them too.
        db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('S1', '2026-12-12 10:00:00', 1)"));
        db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('S2', '', 1)"));
        if (!db.isServer())
            QSKIP("the file takes any text, as it always has");
        // February 30 does not exist and soon is no date, so the server throws DbError for each.
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('S3', '2026-02-30', 1)")));
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('S4', 'soon', 1)")));
    }
};

QTEST_GUILESS_MAIN(TestServerEngine)
#include "tst_serverengine.moc"
