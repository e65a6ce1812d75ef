/*
 * Initialisation::run is tested in both scopes: which tables it empties, which member and goods
 * rows survive, that every member's account ends cleared, and that a failing statement rolls the
 * whole run back. init() seeds one row in each table of interest, adds member 0001 and puts
 * balances on the walk-in member 999. run() compares table counts before and after, and
 * failureUndoesAll() makes the DJF_ZB delete fail and checks that the seeded rows are all still
 * there.
 */
#include "core/database.h"
#include "rules/maintenance/initialisation.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSqlRecord>
#include <QTest>

using Initialisation::Scope;

Q_DECLARE_METATYPE(Initialisation::Scope)

namespace {

// An empty where, the default, gives a plain count of the table; otherwise the text is spliced in
// after the table name.
int count(const Database &db, const QString &table, const QString &where = QString())
{
    return db.scalar(QStringLiteral("select count(*) from %1 %2").arg(table, where)).toInt();
}

// Tables the initialisation never touches.
const QStringList Kept{"BM_YG", "BM_KHJB", "BM_XM", "BM_JFSP", "BM_GSXX", "GG_DJ", "GG_XZ", "JF_XG", "BM_TXM", "GG_BD"};

} // namespace

class TestInitialisation : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    // Member 999 is updated rather than inserted, so it must already exist; its balances let run()
    // check that the walk-in member is cleared, not deleted.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Database &d = db();
        d.execute(QStringLiteral("update BM_KH set ZHYE=5, LJXF=100, ZJF=10, SYJF=10 where BM='999'"));
        // Member 0001 has JSRJF 7, which must survive a Documents run.
        d.execute(QStringLiteral("insert into BM_KH (BM, MC, ZHYE, ZHQK, ZJF, SYJF, DXJF, LJXF, JSRJF) "
                                 "values ('0001', '张三', 50, 20, 30, 25, 5, 800, 7)"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC) values ('0001', '可乐')"));
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '饮料')"));
        d.execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('01', '供货商')"));
        d.execute(QStringLiteral("insert into XSD_ZB (ID, KHBM) values ('XSD0001', '999')"));
        d.execute(QStringLiteral("insert into XSD_MX (ID, SPBM) values ('XSD0001', '0001')"));
        d.execute(QStringLiteral("insert into RKD_ZB (ID) values ('RKD0001')"));
        d.execute(QStringLiteral("insert into KC_KCDTB (SPBM, KCSL) values ('0001', 3)"));
        d.execute(QStringLiteral("insert into DJF_ZB (ID) values ('DJF0001')"));
        d.execute(QStringLiteral("insert into BM_KHJB (BM, MC) values ('01', '金卡')"));
        d.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', '房租')"));
        d.execute(QStringLiteral("insert into GG_XZ (YGBM, DJLX, RQ, DJSL) values ('853', 'XSD', '20240101', 3)"));
        d.execute(QStringLiteral("insert into JF_XG (ID, KHBM) values ('1', '0001')"));
    }
    void cleanup() { m_home.reset(); }

    void run_data()
    {
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("goods");
        // Documents keeps member 0001 beside 999 (2 members) and the seeded goods, category and
        // supplier rows. Everything leaves only 999 and none of the others.
        QTest::newRow("documents") << Scope::Documents << 2 << 1;
        QTest::newRow("everything") << Scope::Everything << 1 << 0;
    }
    void run()
    {
        QFETCH(Scope, scope);
        QFETCH(int, members);
        QFETCH(int, goods);
        Database &d = db();
        QHash<QString, int> kept;
        for (const QString &t : Kept)
            kept.insert(t, count(d, t));

        Initialisation::run(d, scope);

        for (const char *t : {"XSD_ZB", "XSD_MX", "RKD_ZB", "KC_KCDTB", "DJF_ZB"})
            QCOMPARE(count(d, QString::fromLatin1(t)), 0);
        QCOMPARE(count(d, QStringLiteral("BM_KH")), members);
        QCOMPARE(count(d, QStringLiteral("BM_SP")), goods);
        QCOMPARE(count(d, QStringLiteral("BM_SPLB")), goods);
        QCOMPARE(count(d, QStringLiteral("BM_GHS")), goods);
        for (const QString &t : Kept)
            QCOMPARE(count(d, t), kept.value(t));
        // Walk-in sales post to "999": it stays, with its account cleared like every member's.
        const QSqlRecord walkIn = d.rows(QStringLiteral("select MC, ZHYE, ZHQK, ZJF, SYJF, DXJF, LJXF from BM_KH "
                                                        "where BM='999'")).value(0);
        QCOMPARE(walkIn.value(0).toString(), QStringLiteral("零售客户"));
        // Columns 1 to 6 of the select are ZHYE through LJXF, and each must read 0.
        for (int i = 1; i < 7; ++i)
            QCOMPARE(walkIn.value(i).toDouble(), 0.0);
        // No member at all may keep a non-zero balance, not only 999.
        QCOMPARE(count(d, QStringLiteral("BM_KH"), QStringLiteral("where ZHYE<>0 or ZHQK<>0 or ZJF<>0 or SYJF<>0 "
                                                                   "or DXJF<>0 or LJXF<>0")), 0);
        // The introducer's points stay.
        if (scope == Scope::Documents)
            QCOMPARE(d.scalar(QStringLiteral("select JSRJF from BM_KH where BM='0001'")).toDouble(), 7.0);
    }

    // One refused statement undoes every statement before it.
    void failureUndoesAll_data()
    {
        QTest::addColumn<Scope>("scope");
        QTest::newRow("documents") << Scope::Documents;
        QTest::newRow("everything") << Scope::Everything;
    }
    // TestFaults::refuse makes the delete on DJF_ZB fail with the given text, and run must throw a
    // DbError carrying it. The XSD_ZB, RKD_ZB, BM_SP and BM_KH rows must all still be there,
    // member 0001's LJXF must still read 800, and a transactionDepth of 0 shows the transaction
    // was closed.
    void failureUndoesAll()
    {
        QFETCH(Scope, scope);
        Database &d = db();
        TestFaults::refuse(d, QStringLiteral("refuse"), QStringLiteral("DJF_ZB"), QStringLiteral("delete"),
                           QStringLiteral("积分兑换单被锁定"));
        try {
            Initialisation::run(d, scope);
            QFAIL("the initialisation reported success");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("积分兑换单被锁定")), qPrintable(e.text()));
        }
        QCOMPARE(count(d, QStringLiteral("XSD_ZB")), 1);
        QCOMPARE(count(d, QStringLiteral("RKD_ZB")), 1);
        QCOMPARE(count(d, QStringLiteral("BM_SP")), 1);
        QCOMPARE(count(d, QStringLiteral("BM_KH")), 2);
        QCOMPARE(d.scalar(QStringLiteral("select LJXF from BM_KH where BM='0001'")).toDouble(), 800.0);
        QCOMPARE(d.transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInitialisation)
#include "tst_initialisation.moc"
