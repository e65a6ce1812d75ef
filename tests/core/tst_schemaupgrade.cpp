#include "core/database.h"
#include "core/datamodule.h"
#include "core/schemaupgrade.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

int userVersion(const Database &db)
{
    return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

bool hasIndex(const Database &db, const QString &name)
{
    return db.exists(QStringLiteral("select 1 from sqlite_master where type='index' and name=?"), {name});
}

// Everything a step could change: the schema and the version.
QStringList schemaOf(const QString &path)
{
    // Opens its own named connection, so it can read the file after the home's connection is
    // closed. It returns the version followed by each sqlite_master entry's type, name and SQL,
    // sorted by name. Equal results mean the same structure and version, though table contents are
    // not compared.
    Database db(QStringLiteral("schema-check"));
    if (!db.open(path))
        return {QStringLiteral("cannot open")};
    QStringList out{QString::number(userVersion(db))};
    for (const QSqlRecord &r : db.rows(QStringLiteral("select type, name, sql from sqlite_master order by name")))
        out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') + r.value(2).toString();
    return out;
}

void runSql(const Database &db, const QString &statements)
{
    // Splits on ';', skips empty pieces and executes each trimmed statement in order.
    for (const QString &s : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        db.execute(s.trimmed());
}

// A step that notes its number in UPGRADE_LOG.
SchemaUpgrade::Step logged(int n)
{
    // Creates the log table if it is missing, so any step can be the first to run.
    return {QStringLiteral("log %1").arg(n), [n](const Database &db) {
                db.execute(QStringLiteral("create table if not exists UPGRADE_LOG (N INTEGER)"));
                db.execute(QStringLiteral("insert into UPGRADE_LOG (N) values (?)"), {n});
            }};
}

QList<int> logOf(const Database &db)
{
    QList<int> out;
    // No table means no logged step has run, so the result is an empty list.
    if (!db.hasTable(QStringLiteral("UPGRADE_LOG")))
        return out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select N from UPGRADE_LOG order by rowid")))
        out << r.value(0).toInt();
    return out;
}

} // namespace

class TestSchemaUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabaseIsAtTheLatestVersion()
    {
        TestHome home;
        QVERIFY(SchemaUpgrade::latestVersion() >= 1);
        QCOMPARE(userVersion(home.dm().db()), SchemaUpgrade::latestVersion());
    }

    // A file from before the recorded steps, with a sale in it and an index it never had.
    void oldFileIsUpgradedOnOpenKeepingItsRows()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // Setting the version back to 0 makes the next open run every step over a file that
        // already has tables and a sale.
        runSql(db, QStringLiteral("drop index ix_XSD_MX_1; pragma user_version = 0;"
                                  "insert into XSD_ZB (ID, ZJE) values ('XS0001', 12.5);"
                                  "insert into XSD_MX (ID, SPBM, SL) values ('XS0001', '0001', 2)"));
        QString error;
        QVERIFY2(home.dm().openMainDatabase(&error), qPrintable(error));
        QCOMPARE(userVersion(db), SchemaUpgrade::latestVersion());
        QVERIFY(hasIndex(db, QStringLiteral("ix_XSD_MX_1")));
        QCOMPARE(Database::toNumber(db.scalar(QStringLiteral("select ZJE from XSD_ZB where ID='XS0001'"))), 12.5);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from XSD_MX")).toInt(), 1);
    }

    // A file from before the report indexes gets them, and the points-redemption query's print
    // format, when it is opened; a second open changes nothing.
    void reportIndexesReachOlderFiles()
    {
        TestHome home;
        const Database &db = home.dm().db();
        const QStringList indexes{"ix_XSD_ZB_RQ", "ix_DJF_ZB_RQ", "ix_SRD_ZB_RQ", "ix_XSD_MX_ID_SPBM", "ix_THD_MX_ID_SPBM"};
        for (const QString &index : indexes)
            db.execute(QStringLiteral("drop index %1").arg(index));
        // Version 2 means only the steps after 2 run. The second open, already at the latest
        // version, must leave exactly one such GG_DJ row.
        runSql(db, QStringLiteral("delete from GG_DJ where DM='bb_djf'; pragma user_version = 2"));
        QString error;
        QVERIFY2(home.dm().openMainDatabase(&error), qPrintable(error));
        for (const QString &index : indexes)
            QVERIFY2(hasIndex(db, index), qPrintable(index));
        QCOMPARE(db.scalar(QStringLiteral("select DZ from GG_DJ where DM='BB_DJF'")).toString(),
                 QStringLiteral("积分兑现单查询打印格式.frf"));
        QVERIFY2(home.dm().openMainDatabase(&error), qPrintable(error));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from GG_DJ where DM='bb_djf'")).toInt(), 1);
    }

    void eachStepRunsOnce()
    {
        TestHome home;
        const QVector<SchemaUpgrade::Step> steps{logged(1), logged(2), logged(3)};
        Database db(QStringLiteral("steps"));
        QVERIFY(db.open(home.databasePath()));
        // Version 1 counts step 1 as done, so only steps 2 and 3 log. The version is stored in the
        // file, so reopening and upgrading again runs nothing.
        db.execute(QStringLiteral("PRAGMA user_version = 1"));
        QVERIFY(SchemaUpgrade::upgrade(db, steps));
        QCOMPARE(logOf(db), (QList<int>{2, 3}));
        QCOMPARE(userVersion(db), 3);
        QVERIFY(SchemaUpgrade::upgrade(db, steps));
        QVERIFY(db.open(home.databasePath()));
        QVERIFY(SchemaUpgrade::upgrade(db, steps));
        QCOMPARE(logOf(db), (QList<int>{2, 3}));
    }

    void failingStepLeavesNothingAndStops()
    {
        TestHome home;
        Database db(QStringLiteral("steps"));
        QVERIFY(db.open(home.databasePath()));
        db.execute(QStringLiteral("PRAGMA user_version = 0"));
        db.execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G01', '供应商')"));
        // The column is added before the insert fails, so the rollback must undo work the step had
        // already done.
        const SchemaUpgrade::Step failing{QStringLiteral("坏的一步"), [](const Database &d) {
                                              d.execute(QStringLiteral("alter table BM_GHS add column XX TEXT"));
                                              d.execute(QStringLiteral("insert into NO_SUCH_TABLE values (1)"));
                                          }};
        QString error;
        QVERIFY(!SchemaUpgrade::upgrade(db, {logged(1), failing, logged(3)}, &error));
        QVERIFY2(error.contains(QStringLiteral("第2步")) && error.contains(QStringLiteral("坏的一步"))
                     && error.contains(QStringLiteral("NO_SUCH_TABLE")),
                 qPrintable(error));
        // Step 1's work and version are kept, step 2 is undone entirely, step 3 never runs, and no
        // transaction is left open.
        QCOMPARE(userVersion(db), 1);
        QCOMPARE(logOf(db), QList<int>{1});
        QVERIFY(!db.columns(QStringLiteral("BM_GHS")).contains(QStringLiteral("XX"), Qt::CaseInsensitive));
        QCOMPARE(db.scalar(QStringLiteral("select MC from BM_GHS where BM='G01'")).toString(), QStringLiteral("供应商"));
        QCOMPARE(db.transactionDepth(), 0);
    }

    // The open reports why and leaves the file exactly as it was.
    void refusedOpenChangesNothing_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("errorStart");
        // ux_BM_SP is made again before ux_BM_YG fails on the repeated code
        QTest::newRow("step fails") << "drop index ux_BM_SP; drop index ux_BM_YG; pragma user_version = 0;"
                                       "insert into BM_YG (BM, MC) values ('853', '重复')"
                                    << "数据库升级失败";
        // Without BM_YG the file is refused as not a shop database.
        QTest::newRow("not a shop database") << "drop table BM_YG; pragma user_version = 0" << "不是本系统的数据库文件";
    }
    void refusedOpenChangesNothing()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, errorStart);
        TestHome home;
        runSql(home.dm().db(), prepare);
        // The home's connection is closed first so that schemaOf sees the file as it stands. The
        // final comparison shows that even the index rebuilt before the failure was removed again.
        home.dm().db().close();
        const QStringList before = schemaOf(home.databasePath());
        QString error;
        QVERIFY(!home.dm().openMainDatabase(&error));
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        QVERIFY(!home.dm().db().isOpen());
        QCOMPARE(schemaOf(home.databasePath()), before);
    }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
