/*
 * Tests the Database wrapper on either backend that TestHome sets up, a SQLite file or a
 * PostgreSQL server. It covers the shipped schema and rows, bound and normalised values, nested
 * transactions and the writes queued inside them, and how failures are reported: a lost server
 * session, server refusals, full or read-only disks, files on network shares, moved files and
 * databases newer than this build. Tests that only one backend can show skip themselves on the
 * other through TestHome::onServer. The codes helper reads BM_XM back in code order so a test can
 * tell which of its inserts a transaction kept. SmallDisk mounts a tmpfs of a chosen size for the
 * disk-full and read-only cases.
 */
#include "core/database.h"
#include "core/goodslookup.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/mount.h>

namespace {

// The items' codes in code order, joined by commas.
QString codes(const Database &db)
{
    QStringList out;
    // Selects every BM of BM_XM in code order. The tests insert small codes such as 1 to 5, so the
    // joined string shows which inserts survived.
    for (const QSqlRecord &r : db.rows(QStringLiteral("select BM from BM_XM order by BM")))
        out << r.value(0).toString();
    // With no rows the result is an empty string, which the tests compare with QString().
    return out.join(QLatin1Char(','));
}

// A small filesystem of the test's own (tmpfs, which root may mount), for a disk that fills up
// or is read-only.
class SmallDisk
{
public:
    // Mounts a tmpfs of the given size over the temporary directory. If the mount fails, for
    // example without root rights, m_mounted stays false so the test can skip rather than fail.
    explicit SmallDisk(qint64 bytes)
    {
        m_mounted = m_dir.isValid()
                    && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                               QByteArray("size=" + QByteArray::number(bytes)).constData())
                           == 0;
    }
    // The destructor body runs before the members are destroyed, so the tmpfs is detached before
    // QTemporaryDir removes its directory; MNT_DETACH lets the detach go through even while a file
    // on it is still open.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Remounts the same filesystem read-only and reports whether the kernel accepted the remount.
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    // Declared first, so it is destroyed last and the directory outlives the mount over it.
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    // The table names are given in mixed case, so the lookup must ignore case; the columns are
    // listed in the order the shipped schema declares them.
    void shippedSchema_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("goods") << "bm_sp" << "BM MC TXM XH DW JX SCCJ PZWH LB JP JJ LSJ SJ1 SJ2 SJ3 SJ4 SJ5 TDZ TJF JFGZ KCXX TSL TJE TP BZ";
        QTest::newRow("members") << "BM_KH" << "BM MC KH JP LJ XB DH QTDH QQ SR SRBAK DW DZ ZJLX ZJ JSR JSRBM JSRJF JB JG ZK TSJ ZJF DXJF SYJF LJXF ZHYE ZHQK RQ ZJRQ QF BZ";
        QTest::newRow("employees") << "Bm_Yg" << "BM MC DLMC MM ZW DH DZ SR SRBZ BZ QX1 QX2 QX3 QX4 QXQT";
        QTest::newRow("sales header") << "XSD_ZB" << "ID RQ SJ KHBM KHMC JBR ZDR ZSL ZJE SK ZL SS SS_CZ SS_SK SS_DJQ QK HK ZML JF BZ SH";
        QTest::newRow("return header") << "XTD_ZB" << "ID RQ SJ KHBM KHMC JBR ZDR ZSL ZJE SF QK HK ZML JF BZ SH";
        QTest::newRow("sales lines") << "xsd_mx" << "ID SPBM SPMC TXM XH DW JX SCCJ SCPH YXQZ ZQDJ SL ZK DJ JE JJ ML TDZ TJF TJFJE MXJF JFGZ BZ";
        QTest::newRow("purchase lines") << "RKD_MX" << "ID SPBM SPMC TXM XH DW JX SCCJ SCPH YXQZ ZQDJ ZK DJ SL JE BZ";
        QTest::newRow("return lines") << "THD_MX" << "ID SPBM SPMC TXM XH DW JX SCCJ SCPH YXQZ DJ SL JE BZ";
        QTest::newRow("stocktake lines") << "PDD_MX" << "ID SPBM SPMC TXM XH DW JX SCCJ SCPH YXQZ SL XSL YKSL XJE YKJE JE BZ";
        QTest::newRow("receipt lines") << "SKD_MX" << "ID DJLX DJ_ID RQ JBR ZDR ZSL ZJE SS QK BCSK BZ";
        QTest::newRow("stock") << "KC_KCDTB" << "SPBM SCPH YXQZ KCSL KCJE CBJJ";
        QTest::newRow("counters") << "GG_XZ" << "YGBM DJLX RQ DJSL";
        QTest::newRow("layouts") << "gg_bd" << "BBName XH T_Name T_KD T_XS";
        QTest::newRow("recharge") << "CZD_ZB" << "ID KH RQ JE ZS ZJE ZSJF BZ SH";
        QTest::newRow("points log") << "JF_XG" << "ID RQ KHBM KHMC ZJF DXJF SYJF X_ZJF X_DXJF X_SYJF";
        QTest::newRow("company") << "BM_GSXX" << "GSMC DH DZ LOG BF MR_GHS MR_GHSMC MR_KH MR_KHMC XJF";
    }
    void shippedSchema()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        TestHome home;
        const QStringList actual = home.dm().db().columns(table);
        // Both sides are upper-cased and joined with spaces, so only the column names and their
        // order count, not their case.
        QCOMPARE(actual.join(QLatin1Char(' ')).toUpper(), columns.toUpper());
    }

    void thirtySixTables()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // The goods lookup's index (a virtual table and its own tables) is no table of the shop,
        // nor is the server's record of the schema step (the file keeps it in its header).
        const int tables =
            db.isServer()
                ? db.scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                           "current_schema() and table_type = 'BASE TABLE' and table_name <> ?"),
                            {QStringLiteral("schema_version")})
                      .toInt()
                : db.scalar(QStringLiteral("select count(*) from sqlite_master where type='table' "
                                           "and substr(name, 1, length(?)) <> ?"),
                            {GoodsLookup::IndexTable, GoodsLookup::IndexTable})
                      .toInt();
        // The server counts base tables in the current schema except schema_version. The file
        // counts sqlite_master tables whose names do not begin with GoodsLookup::IndexTable,
        // compared by prefix through substr. Both must total 36, as many as Schema::tables lists.
        QCOMPARE(tables, 36);
        QCOMPARE(Schema::tables().size(), 36);
    }

    void shippedRows()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // DLMC is matched once as SA and once as sa, and both queries must find the shipped
        // values.
        QCOMPARE(db.scalar(QStringLiteral("select BM from bm_yg where DLMC='SA'")).toString(), QStringLiteral("853"));
        QCOMPARE(db.scalar(QStringLiteral("select MM from bm_yg where DLMC='sa'")).toString(), QStringLiteral("735"));
        QVERIFY(db.exists(QStringLiteral("select 1 from BM_KH where BM='999'")));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_GSXX")).toInt(), 1);
        // GG_XTB and BM_JP are checked only against lower bounds, more than 20 and more than 10000
        // rows.
        QVERIFY(db.scalar(QStringLiteral("select count(*) from GG_XTB")).toInt() > 20);
        QCOMPARE(db.scalar(QStringLiteral("select DZ from GG_DJ where DM='XSD'")).toString(),
                 QStringLiteral("销售单打印格式.frf"));
        // Characters between the X and Y code ranges, and level-2 characters.
        QCOMPARE(db.scalar(QStringLiteral("select JP from BM_JP where MC=?"), {QStringLiteral("选")}).toString(), QStringLiteral("X"));
        QCOMPARE(db.scalar(QStringLiteral("select JP from BM_JP where MC=?"), {QStringLiteral("迅")}).toString(), QStringLiteral("X"));
        QCOMPARE(db.scalar(QStringLiteral("select JP from BM_JP where MC=?"), {QStringLiteral("亍")}).toString(), QStringLiteral("C"));
        QVERIFY(db.scalar(QStringLiteral("select count(*) from BM_JP")).toInt() > 10000);
    }

    void masterCodesAreUnique()
    {
        TestHome home;
        const Database &db = home.dm().db();
        db.execute(QStringLiteral("insert into BM_SP (BM, MC) values ('A01', 'x')"));
        // A code that differs only in letter case still counts as taken, and the insert throws
        // DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("insert into BM_SP (BM, MC) values ('a01', 'y')")));
    }

    void valuesAreBoundAndNormalised()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // Every value is bound, so the quotes and the -- in the code never reach the SQL text, and
        // the bool true is stored as 1.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, LSJ, TDZ) values (?, ?, ?, ?)"),
                   {QStringLiteral("Q'1\"--"), QStringLiteral("O'Brien"), 0.1 + 0.2, true});
        // The lower-case q finds the row, so codes are compared without regard to case, as in
        // masterCodesAreUnique.
        const auto rows = db.rows(QStringLiteral("select * from BM_SP where BM=?"), {QStringLiteral("q'1\"--")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("MC")).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(rows.first().value(QStringLiteral("LSJ")).toDouble(), 0.3);
        QCOMPARE(rows.first().value(QStringLiteral("TDZ")).toInt(), 1);
        // A NULL as the server reads it back (a typed null number) is written back as NULL, not 0.
        db.execute(QStringLiteral("update BM_SP set LSJ=?, TDZ=? where BM=?"),
                   {QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<qlonglong>()),
                    QStringLiteral("Q'1\"--")});
        // Both typed nulls must be stored as NULL; exactly one row has both columns null.
        QVERIFY(db.scalar(QStringLiteral("select count(*) from BM_SP where LSJ is null and TDZ is null")).toInt() == 1);

        // A QDateTime is stored as text down to the seconds and a QDate with a midnight time;
        // toDateTime turns the stored text back into the same moment.
        const QDateTime moment(QDate(2024, 3, 5), QTime(9, 5, 7));
        db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('1', ?, 1)"), {moment});
        db.execute(QStringLiteral("insert into SRD_ZB (ID, RQ, JE) values ('2', ?, 1)"), {QDate(2024, 3, 6)});
        QCOMPARE(db.scalar(QStringLiteral("select RQ from SRD_ZB where ID='1'")).toString(), QStringLiteral("2024-03-05 09:05:07"));
        QCOMPARE(db.scalar(QStringLiteral("select RQ from SRD_ZB where ID='2'")).toString(), QStringLiteral("2024-03-06 00:00:00"));
        QCOMPARE(Database::toDateTime(db.scalar(QStringLiteral("select RQ from SRD_ZB where ID='1'"))), moment);
    }

    void transactionsNest()
    {
        TestHome home;
        Database &db = home.dm().db();
        auto count = [&] { return db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(); };
        {
            Transaction outer(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
            {
                Transaction inner(db);
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'b')"));
                inner.rollback(); // inner rollback keeps the outer work
            }
            // Only code 1 remains after the inner rollback.
            QCOMPARE(count(), 1);
            {
                Transaction inner(db);
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('3', 'c')"));
                inner.commit();
            }
            // The inner guard closed when it committed, leaving depth 1 for the outer level.
            QCOMPARE(db.transactionDepth(), 1);
            outer.commit();
        }
        // Codes 1 and 3 were committed.
        QCOMPARE(count(), 2);
        {
            Transaction outer(db);
            {
                Transaction inner(db);
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('4', 'd')"));
                inner.commit();
            }
            // leaving without commit drops the inner work as well
        }
        // Code 4 went with the uncommitted outer level, and both guards are closed.
        QCOMPARE(count(), 2);
        QCOMPARE(db.transactionDepth(), 0);
    }

    // An outer commit under an open inner guard would release the savepoint and leave the inner
    // guard to roll the "committed" work back.
    void outerCommitUnderAnOpenInnerThrows()
    {
        TestHome home;
        Database &db = home.dm().db();
        auto count = [&] { return db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(); };
        {
            Transaction outer(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
            Transaction inner(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'b')"));
            // Committing the outer level while the inner guard is open throws std::logic_error and
            // changes nothing: the outer level stays active at depth 2.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, outer.commit());
            QVERIFY(outer.isActive());
            QCOMPARE(db.transactionDepth(), 2);
            // Commits go innermost first, and then codes 1 and 2 both hold.
            inner.commit();
            outer.commit();
        }
        QCOMPARE(count(), 2);
        {
            Transaction outer(db);
            Transaction inner(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('3', 'c')"));
            // The failed commit leaves both guards open, and their destructors roll back code 3.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, outer.commit());
            // leaving both uncommitted keeps nothing of it
        }
        QCOMPARE(count(), 2);
        QCOMPARE(db.transactionDepth(), 0);
        // an outer rollback ends the inner guard too, which then has nothing left to undo
        {
            Transaction outer(db);
            Transaction inner(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('4', 'd')"));
            outer.rollback();
            // The outer rollback closed the inner guard as well, so its destructor has nothing to
            // do.
            QVERIFY(!inner.isActive());
            // After that a new top-level transaction starts cleanly and commits code 5.
            Transaction next(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('5', 'e')"));
            next.commit();
        }
        // Kept: 1 and 2 from the first block, and 5; codes 3 and 4 were rolled back.
        QCOMPARE(codes(db), QStringLiteral("1,2,5"));
    }

    void amountBeyondTheRangeIsNotWritten()
    {
        TestHome home;
        const Database &db = home.dm().db();
        try {
            // 12345678901234 is beyond what JE takes; the insert is refused with the range message
            // rather than stored.
            db.execute(QStringLiteral("insert into SRD_ZB (ID, XM, JE) values ('1', '房租', ?)"), {12345678901234.0});
            QFAIL("the amount was written");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("金额超出范围！"));
        }
        // Nothing of the refused insert remains.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from SRD_ZB")).toInt(), 0);
    }

    void errorRollsBackItsOwnLevel()
    {
        TestHome home;
        Database &db = home.dm().db();
        Transaction outer(db);
        db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
        try {
            Transaction inner(db);
            // Code 2 is written in the inner level before the duplicate code 1 fails.
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'b')"));
            // The exception leaves the try block, and the inner guard rolls back its level, taking
            // code 2 with it.
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'dup')"));
            inner.commit();
            QFAIL("repeated code was accepted");
        } catch (const DbError &) {
        }
        // The outer level still holds code 1 and commits it.
        outer.commit();
        QCOMPARE(codes(db), QStringLiteral("1"));
    }

    // A failed statement the caller goes on from: the file keeps the rest of the transaction; the
    // server keeps none of it unless the statement ran tolerated, and its commit says so instead
    // of reporting success.
    void failedStatementInsideTheTransaction_data()
    {
        QTest::addColumn<bool>("tolerated");
        QTest::newRow("tolerated") << true;
        QTest::newRow("not tolerated") << false;
    }
    void failedStatementInsideTheTransaction()
    {
        QFETCH(bool, tolerated);
        TestHome home;
        Database &db = home.dm().db();
        Transaction tx(db);
        db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
        const QString repeated = QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'dup')");
        QVERIFY_THROWS_EXCEPTION(DbError, tolerated ? db.executeTolerated(repeated) : db.execute(repeated));
        // The file keeps the transaction after any failed statement; the server keeps it only when
        // the statement ran through executeTolerated.
        const bool kept = tolerated || !db.isServer();
        // On the server without toleration the commit throws instead of reporting success, and
        // nothing is written.
        if (kept)
            tx.commit();
        else
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        // When the work is kept, code 1 is the one row; otherwise the table is empty.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), kept ? 1 : 0);
    }

    // Writes queued inside a transaction: on the server they travel with the next statement, and
    // an inner level's savepoint with its first one; on the file they run at once. Either way a
    // level keeps or drops them with the rest of its work.
    void queuedWrites_data()
    {
        // Each row describes the inner level: whether it queues code 2, whether it reads before it
        // ends, and whether it commits or rolls back. kept lists the codes expected after the
        // outer commit.
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("kept");
        QTest::newRow("inner level committed") << "commit" << "1,2,3";
        QTest::newRow("inner level rolled back before it sent anything") << "rollback" << "1,3";
        QTest::newRow("inner level rolled back after a read") << "read, rollback" << "1,3";
        QTest::newRow("inner level committed after a read") << "read, commit" << "1,2,3";
        QTest::newRow("inner level that ran nothing") << "nothing" << "1,3";
    }
    void queuedWrites()
    {
        QFETCH(QString, inner);
        QFETCH(QString, kept);
        TestHome home;
        Database &db = home.dm().db();
        const QString insert = QStringLiteral("insert into BM_XM (BM, MC) values (?, 'a')");
        {
            Transaction outer(db);
            db.queue(insert, {QStringLiteral("1")});
            {
                Transaction level(db);
                // Code 2 is queued inside the inner level except in the nothing row, where the
                // level is opened and committed with nothing in it.
                if (inner != QLatin1String("nothing"))
                    db.queue(insert, {QStringLiteral("2")});
                // A read inside the level counts codes 1 and 2, so the queued writes have reached
                // the database by the time a read runs.
                if (inner.startsWith(QLatin1String("read")))
                    QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 2);
                if (inner.endsWith(QLatin1String("rollback")))
                    level.rollback();
                else
                    level.commit();
            }
            // Code 3 is queued after the inner level has ended, so it belongs to the outer level
            // and is always kept.
            db.queue(insert, {QStringLiteral("3")});
            // The inner guard is closed whichever way it ended.
            QCOMPARE(db.transactionDepth(), 1);
            outer.commit();
        }
        QCOMPARE(codes(db), kept);
        // Outside a transaction a queued write runs at once.
        db.queue(insert, {QStringLiteral("4")});
        // Code 4 is counted straight after queue, with no transaction open.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_XM where BM='4'")).toInt(), 1);
    }

    // A queued write the database refuses is reported by the statement it travelled with, in the
    // database's own words. On the server it failed the outer level, whose work an inner level's
    // rollback cannot restore: the commit says so instead of reporting success.
    void queuedWriteRefused()
    {
        TestHome home;
        Database &db = home.dm().db();
        const QString insert = QStringLiteral("insert into BM_XM (BM, MC) values (?, 'a')");
        db.execute(insert, {QStringLiteral("1")});
        QString reason;
        {
            // A throwaway level collects the database's own wording for a duplicate code 1; its
            // guard rolls back when the block ends.
            Transaction probe(db);
            try {
                db.execute(insert, {QStringLiteral("1")});
            } catch (const DbError &e) {
                reason = e.text();
            }
        }
        QVERIFY(!reason.isEmpty());

        Transaction outer(db);
        db.execute(insert, {QStringLiteral("2")});
        try {
            // Code 1 repeats the row written above. On the file the queued insert runs at once and
            // throws here; on the server it travels with the inner level's first statement and
            // fails there.
            db.queue(insert, {QStringLiteral("1")});
            Transaction inner(db);
            db.execute(insert, {QStringLiteral("3")});
            inner.commit();
            QFAIL("the refused write was not reported");
        } catch (const DbError &e) {
            // Whichever statement reported the refusal, its text is the database's own.
            QCOMPARE(e.text(), reason);
        }
        if (db.isServer()) {
            // On the server the refusal failed the outer level, so its commit throws, and only
            // code 1, written before the transaction, remains.
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
            QCOMPARE(codes(db), QStringLiteral("1"));
        } else {
            outer.commit();
            // On the file the outer level goes on and commits code 2.
            QCOMPARE(codes(db), QStringLiteral("1,2"));
        }
        QCOMPARE(db.transactionDepth(), 0);
    }

    void messagesWaitForTheTransaction()
    {
        TestHome home;
        // ScriptedResponder records the messages that reach the user.
        ScriptedResponder responder;
        Database &db = home.dm().db();
        {
            Transaction tx(db);
            // A warning raised inside a transaction is held back.
            Messages::warning(QStringLiteral("库存不足"));
            QVERIFY(responder.messages().isEmpty());
            {
                Transaction inner(db);
                inner.commit();
            }
            // An inner commit does not release the warning; only the end of the outermost level
            // does.
            QVERIFY(responder.messages().isEmpty());
        }
        // The outer guard ends without a commit, and the held warning is delivered then, once.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("库存不足")});
    }

    void secondConnectionSeesCommittedWork()
    {
        TestHome home;
        Database &db = home.dm().db();
        // A second, separately named connection to the same database.
        Database other(QStringLiteral("other"));
        QVERIFY(home.openDatabase(other));
        {
            Transaction tx(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
            // The other connection does not see uncommitted work.
            QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 0);
            tx.commit();
        }
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 1);
        // The file's readers and its writer share it through the WAL journal.
        // Each commit is on the disk before it is reported (FULL, 2), so a power cut keeps it.
        if (!other.isServer()) {
            QCOMPARE(other.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
            QCOMPARE(other.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
            QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        }
    }

    // The server ended the session (restarted, or its administrator ended it) while the program
    // was idle or working. What changes nothing runs again on a new connection with the same
    // session settings and program name; a write outside a transaction, or anything inside one,
    // fails with the guidance instead of the server's text, its transaction rolled back, and the
    // next statement goes on.
    // The server also ends a session left idle past its limit (idle_session_timeout, set by a
    // shop's administrator; idle_in_transaction_session_timeout inside a transaction).
    void sessionEndedByTheServer_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("idleLimit");
        QTest::newRow("idle, then a read") << "read" << false;
        QTest::newRow("idle, then a write") << "write" << false;
        QTest::newRow("inside a transaction") << "transaction" << false;
        QTest::newRow("idle past the server's limit, then a read") << "read" << true;
        QTest::newRow("idle past the server's limit, then a write") << "write" << true;
        QTest::newRow("inside a transaction idle past the server's limit") << "transaction" << true;
    }
    void sessionEndedByTheServer()
    {
        if (!TestHome::onServer())
            QSKIP("a file has no session to lose; runs as tst_database_pg");
        QFETCH(QString, where);
        QFETCH(bool, idleLimit);
        TestHome home;
        // The program name is set before the open, so this connection carries it as its
        // application_name; it is cleared again so the admin connection opens without it.
        Database::setProgramName(QStringLiteral("Talvoro_POS"));
        Database db(QStringLiteral("restarted"));
        QVERIFY(home.openDatabase(db));
        Database::setProgramName(QString());
        Database admin(QStringLiteral("admin"));
        QVERIFY(home.openDatabase(admin));
        const QString session = QStringLiteral("select pg_backend_pid()");
        // pg_backend_pid identifies the server session; comparing it before and after shows
        // whether a new connection was made.
        const int pid = db.scalar(session).toInt();
        QCOMPARE(admin.scalar(QStringLiteral("select application_name from pg_stat_activity where pid = ?"), {pid}).toString(),
                 QStringLiteral("Talvoro_POS"));
        const QString end = QStringLiteral("select pg_terminate_backend(?)");
        // Only the transaction rows open a level, and they write code 1 before the session ends.
        std::optional<Transaction> tx;
        if (where == QLatin1String("transaction")) {
            tx.emplace(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'lost')"));
        }
        // Either the admin connection ends the session at once, or a 100 ms idle limit is set on
        // the session and the server ends it. The in-transaction limit is used when a transaction
        // is open.
        if (!idleLimit)
            QVERIFY(admin.scalar(end, {pid}).toBool());
        else if (tx)
            db.execute(QStringLiteral("set idle_in_transaction_session_timeout = 100"));
        else
            db.execute(QStringLiteral("set idle_session_timeout = 100"));
        // Waits until the old session has gone from pg_stat_activity before the next statement
        // runs.
        QVERIFY(QTest::qWaitFor([&] { return !admin.exists(QStringLiteral("select 1 from pg_stat_activity where pid = ?"), {pid}); }));

        if (where == QLatin1String("read")) {
            // The read runs again on a new connection and counts 0, because code 1 was never
            // committed.
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 0);
        } else {
            try {
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'lost')"));
                QFAIL("the statement on the lost connection did not fail");
            } catch (const DbError &e) {
                // The error is flagged connectionLost. Its text starts with the words naming the
                // server, ends with ServerSettingsHint on its own line, and leaves out the
                // server's own wording about termination.
                QVERIFY(e.connectionLost());
                QVERIFY2(e.text().startsWith(QStringLiteral("无法连接%1：").arg(db.server().describe())), qPrintable(e.text()));
                QVERIFY2(e.text().endsWith(QLatin1Char('\n') + Database::ServerSettingsHint), qPrintable(e.text()));
                QVERIFY2(!e.text().contains(QLatin1String("terminat")), qPrintable(e.text()));
            }
            if (tx) {
                // The lost transaction cannot commit: the commit throws and ends the guard, which
                // is then destroyed.
                QVERIFY_THROWS_EXCEPTION(DbError, tx->commit());
                QVERIFY(!tx->isActive());
                tx.reset();
            }
            // No level is left open, so the next Transaction starts a fresh one.
            QCOMPARE(db.transactionDepth(), 0);
            Transaction next(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('3', 'kept')"));
            {
                // The new connection's transaction is one: a level inside it rolls back alone.
                Transaction inner(db);
                // Code 4 goes only into the inner level and is rolled back alone, while code 3
                // stays.
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('4', 'dropped')"));
                inner.rollback();
            }
            next.commit();
            // Only code 3 is seen through the admin connection.
            QCOMPARE(codes(admin), QStringLiteral("3"));
        }
        const int again = db.scalar(session).toInt();
        // A different pid shows that the statement ran on a new session.
        QVERIFY(again != pid);
        QCOMPARE(admin.scalar(QStringLiteral("select application_name from pg_stat_activity where pid = ?"), {again}).toString(),
                 QStringLiteral("Talvoro_POS"));
        // The session settings are applied again on the new connection: lock_timeout 8s,
        // idle_in_transaction_session_timeout 20s and idle_session_timeout 0. The 100 ms limits
        // the test set on the old session are not carried over.
        QCOMPARE(db.scalar(QStringLiteral("show lock_timeout")).toString(), QStringLiteral("8s"));
        QCOMPARE(db.scalar(QStringLiteral("show idle_in_transaction_session_timeout")).toString(), QStringLiteral("20s"));
        QCOMPARE(db.scalar(QStringLiteral("show idle_session_timeout")).toString(), QStringLiteral("0"));
    }

    // A full disk, a file at its size limit and a read-only file are told in Chinese with what
    // to do (the database's own words go to the log), and the transaction leaves nothing behind.
    void fullOrReadOnlyFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << "disk";
        QTest::newRow("file at its page limit") << "pages";
        QTest::newRow("read-only filesystem") << "readonly";
    }
    void fullOrReadOnlyFile()
    {
        if (TestHome::onServer())
            QSKIP("the file's own failures; the server's are in serverRefusals");
        QFETCH(QString, how);
        TestHome home;
        std::optional<SmallDisk> disk;
        QString path = home.databasePath();
        // The disk-full and read-only cases copy the file onto a tmpfs only 1 MiB larger than the
        // file; the page-limit case works on the file in place.
        if (how != QLatin1String("pages")) {
            disk.emplace(QFileInfo(path).size() + 1024 * 1024);
            if (!disk->isMounted())
                QSKIP("no small filesystem of the test's own: mounting a tmpfs needs root's rights");
            QVERIFY(QFile::copy(path, disk->file(QStringLiteral("data.mdb"))));
            path = disk->file(QStringLiteral("data.mdb"));
        }
        Database db(QStringLiteral("small"));
        QVERIFY(db.open(path));
        if (how == QLatin1String("readonly")) {
            // The database is closed before the remount and opened again from the read-only
            // filesystem; the open fails with a text that names the path.
            db.close();
            QVERIFY(disk->makeReadOnly());
            QString error;
            QVERIFY(!db.open(path, &error));
            QCOMPARE(error, QStringLiteral("数据库文件只能读取，不能写入，操作没有完成：请检查数据库文件和它所在的文件夹是否允许写入，"
                                           "所在的磁盘是否只读（%1）。")
                                .arg(path));
            return;
        }
        if (how == QLatin1String("pages")) {
            // max_page_count is set to the file's present page_count, so any write that needs one
            // more page fails.
            db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(db.scalar(QStringLiteral("PRAGMA page_count")).toInt()));
        } else {
            // Leave the database less room than the transaction needs.
            QFile filler(disk->file(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // room leaves 96 KiB, 98304 bytes, free, while the 60 rows of 4000 characters below
            // need more than 240000 bytes.
            const qint64 room = QStorageInfo(disk->file(QString())).bytesAvailable() - 96 * 1024;
            QVERIFY(filler.write(QByteArray(room, 'x')) == room);
            filler.close();
        }
        const QString full = QStringLiteral("磁盘空间已满，操作没有完成：请删除不用的文件，腾出磁盘空间后再试。");
        try {
            // All 60 inserts run in one transaction, so the failure must undo the rows already
            // written.
            Transaction tx(db);
            for (int i = 0; i < 60; ++i)
                db.execute(QStringLiteral("insert into BM_XM (BM, MC) values (?, ?)"), {i, QString(4000, QLatin1Char('m'))});
            tx.commit();
            QFAIL("the write on a full disk succeeded");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), full);
            // A full disk is not reported as a lost connection.
            QVERIFY(!e.connectionLost());
        }
        QCOMPARE(db.transactionDepth(), 0);
        // The failed transaction leaves no level open and no rows.
        QCOMPARE(codes(db), QString());
        // Room again: the next write goes through and the file is whole.
        if (disk)
            QVERIFY(QFile::remove(disk->file(QStringLiteral("filler"))));
        else
            db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        // With the filler removed or the page limit raised, a new write commits and
        // integrity_check reports ok.
        Transaction tx(db);
        db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
        tx.commit();
        QCOMPARE(codes(db), QStringLiteral("1"));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // What the server refuses is told in Chinese: a statement time-out that ended a wait for
    // the writers' lock is a busy database, any other its own reason; a read-only server too.
    void serverRefusals_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("time-out waiting for the writers' lock") << "lock";
        QTest::newRow("time-out of a long statement") << "long";
        QTest::newRow("read-only server") << "readonly";
    }
    void serverRefusals()
    {
        if (!TestHome::onServer())
            QSKIP("a server's refusals; runs as tst_database_pg");
        QFETCH(QString, how);
        TestHome home;
        Database db(QStringLiteral("refused"));
        QVERIFY(home.openDatabase(db));
        Database other(QStringLiteral("other"));
        QVERIFY(home.openDatabase(other));
        std::optional<Transaction> holder;
        QString expected;
        if (how == QLatin1String("lock")) {
            // A transaction held open on the second connection makes the write below wait. The 200
            // ms statement_timeout ends that wait, and the error is reported as busyText.
            holder.emplace(other);
            db.execute(QStringLiteral("set statement_timeout = 200"));
            expected = Database::busyText();
        } else if (how == QLatin1String("long")) {
            // 100 ms cuts off the pg_sleep(5) below, and the error names the server's location and
            // gives the statement_timeout advice.
            db.execute(QStringLiteral("set statement_timeout = 100"));
            expected = QStringLiteral("%1 取消了本次操作（执行超过了服务器的时限，或被管理员取消），操作没有完成：请稍后再试；"
                                      "一再出现时请让管理员检查服务器的语句时限（statement_timeout）。")
                           .arg(db.location());
        } else {
            // Transactions started after this are read-only, so the insert is refused with the
            // read-only text.
            db.execute(QStringLiteral("set default_transaction_read_only = on"));
            expected = QStringLiteral("%1 现在只能读取，不能写入，操作没有完成：请让管理员检查服务器（只读的备用服务器，或设置了只读）。")
                           .arg(db.location());
        }
        try {
            Transaction tx(db);
            if (how == QLatin1String("long"))
                db.scalar(QStringLiteral("select pg_sleep(5)"));
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
            tx.commit();
            QFAIL("the server took the write");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), expected);
        }
        // The holder's transaction ends here without a commit.
        holder.reset();
        // Code 1 is written in none of the three cases.
        QCOMPARE(codes(other), QString());
    }

    // libpq's own words for a server that is not there ("Is the server running…") become the
    // reason in Chinese.
    void serverThatDoesNotAnswer()
    {
        QTemporaryDir nowhere;
        ServerAddress address;
        // A libpq host that is a directory path means a Unix socket in that directory. The empty
        // temporary directory has none, so nothing answers on port 5999.
        address.host = nowhere.path();
        address.port = 5999;
        address.dbname = QStringLiteral("talvoro");
        Database db(QStringLiteral("nowhere"));
        QString error;
        QVERIFY(!db.openServer(address, &error));
        QCOMPARE(error, QStringLiteral("无法连接%1：服务器没有在这个地址和端口上接受连接（服务器没有启动，或不允许从网络连接）")
                            .arg(address.describe()));
    }

    void refusesFilesThatAreNotOurs()
    {
        TestHome home;
        Database db(QStringLiteral("probe"));
        QString error;
        // A missing file is reported, and it is not created.
        QVERIFY(!db.open(home.file(QStringLiteral("data/missing.mdb")), &error));
        QVERIFY(error.contains(QStringLiteral("找不到数据库文件")));
        QVERIFY(!QFile::exists(home.file(QStringLiteral("data/missing.mdb"))));
        QFile junk(home.file(QStringLiteral("junk.mdb")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("Standard Jet DB\0\0\0\0\0\0\0\0\0\0", 25);
        junk.close();
        // A 25-byte file with a foreign header is refused as not this system's database.
        QVERIFY(!db.open(junk.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral("不是本系统的数据库文件")));
        // SQLite would open an empty file as a new, empty database.
        QFile empty(home.file(QStringLiteral("empty.mdb")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        error.clear();
        // An empty file is refused too and keeps its size of 0, so nothing was written into it.
        QVERIFY(!db.open(empty.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral("不是本系统的数据库文件")));
        QCOMPARE(QFileInfo(empty.fileName()).size(), 0);
    }

    // QStorageInfo's names of filesystems shared between hosts, where SQLite's locks do not hold.
    void networkFileSystems_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("network");
        QTest::newRow("NFS") << QByteArray("nfs") << true;
        QTest::newRow("NFS 4") << QByteArray("nfs4") << true;
        QTest::newRow("Windows share") << QByteArray("cifs") << true;
        QTest::newRow("Windows share, SMB 3") << QByteArray("smb3") << true;
        QTest::newRow("letter case") << QByteArray("NFS4") << true;
        QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << true;
        QTest::newRow("share opened in the file manager") << QByteArray("fuse.gvfsd-fuse") << true;
        QTest::newRow("smbnetfs") << QByteArray("fuse.smbnetfs") << true;
        QTest::newRow("virtual machine share") << QByteArray("9p") << true;
        QTest::newRow("CephFS") << QByteArray("ceph") << true;
        QTest::newRow("ext4") << QByteArray("ext4") << false;
        QTest::newRow("xfs") << QByteArray("xfs") << false;
        QTest::newRow("btrfs") << QByteArray("btrfs") << false;
        QTest::newRow("tmpfs") << QByteArray("tmpfs") << false;
        QTest::newRow("overlay") << QByteArray("overlay") << false;
        QTest::newRow("USB stick") << QByteArray("vfat") << false;
        QTest::newRow("NTFS disk") << QByteArray("fuseblk") << false;
        QTest::newRow("unknown") << QByteArray() << false;
    }
    void networkFileSystems()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, network);
        // The type names come from QStorageInfo. Case does not matter (NFS4), FUSE types count by
        // their subtype, and an empty name is not a network filesystem.
        QCOMPARE(Database::isNetworkFileSystem(type), network);
    }

    // A file on a share is refused before SQLite touches it; the text points to the server.
    void fileOnANetworkShareIsRefused()
    {
        QTemporaryDir share;
        const QString path = QDir(share.path()).filePath(QStringLiteral("data.mdb"));
        // A copy of the seed database, readable and writable by its owner only.
        QVERIFY(QFile::copy(TestHome::seedDatabase(), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray before = contents(path);
        // The probe lambda captures nothing, so the shared folder's path reaches it through a
        // static.
        static QString sharedFolder;
        sharedFolder = share.path();
        // The probe reports nfs4 for the test's folder and the real type for every other folder.
        Database::setFileSystemProbe([](const QString &folder) {
            return folder == sharedFolder ? QByteArray("nfs4") : QStorageInfo(folder).fileSystemType();
        });
        // ProbeBack restores the default probe whenever the test returns, including after a failed
        // check.
        struct ProbeBack
        {
            ~ProbeBack() { Database::setFileSystemProbe(nullptr); }
        } probeBack;
        Database db(QStringLiteral("onshare"));
        QString error;
        QVERIFY(!db.open(path, &error));
        // The refusal is networkFileText for this path and type, and it points to [pg].
        QCOMPARE(error, Database::networkFileText(path, QStringLiteral("nfs4")));
        QVERIFY(error.contains(QStringLiteral("[pg]")));
        QVERIFY(!db.isOpen());
        // No journal, lock or other file appears beside data.mdb, and its bytes are unchanged.
        QCOMPARE(QDir(share.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.mdb")});
        QCOMPARE(contents(path), before);
        // The same file on a local disk opens.
        Database::setFileSystemProbe(nullptr);
        QVERIFY2(db.open(path, &error), qPrintable(error));
    }

    // A file deleted, renamed or replaced while open: SQLite would go on writing into the old
    // file, lost at exit. The write transaction is refused and the old file keeps its rows.
    void movedFileTakesNoWrite_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << QStringLiteral("delete");
        QTest::newRow("renamed") << QStringLiteral("rename");
        QTest::newRow("replaced by a copy") << QStringLiteral("replace");
    }
    void movedFileTakesNoWrite()
    {
        QFETCH(QString, how);
        if (TestHome::onServer())
            QSKIP("a file's own fault");
        TestHome home;
        Database &db = home.dm().db();
        const QString path = home.databasePath();
        const QString aside = home.file(QStringLiteral("data/aside.mdb"));
        {
            // Code 1 is committed before the file is moved.
            Transaction tx(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'a')"));
            tx.commit();
        }
        // The journal stays behind at the old name: its rows go into the file first.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).finish();
        // delete removes the file, rename moves it to aside, and replace moves it aside and copies
        // it back, so path then holds a different file with the same rows.
        if (how == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        } else if (how == QLatin1String("rename")) {
            QVERIFY(QFile::rename(path, aside));
        } else {
            QVERIFY(QFile::rename(path, aside));
            QVERIFY(QFile::copy(aside, path));
        }
        try {
            Transaction tx(db);
            db.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'b')"));
            tx.commit();
            QFAIL("a write into a moved file was taken");
        } catch (const DbError &e) {
            // The write is refused with a text that names the path and asks for a restart.
            QCOMPARE(e.text(), QStringLiteral("数据库文件已被移动或删除：%1，请重新启动程序！").arg(path));
        }
        // The refused transaction leaves no level open.
        QCOMPARE(db.transactionDepth(), 0);
        // Reads still work, so the windows can say what happened.
        QCOMPARE(codes(db), QStringLiteral("1"));
        db.close();
        // The file moved aside still holds only code 1; the deleted case has no file to check.
        if (how != QLatin1String("delete")) {
            Database old(QStringLiteral("old"));
            QVERIFY(old.open(aside));
            QCOMPARE(codes(old), QStringLiteral("1"));
        }
    }

    // A database a newer build has upgraded is refused before anything is written to it, also
    // the journal mode (which rewrites the file's header) and this build's upgrade.
    void newerDatabaseIsRefusedUntouched()
    {
        TestHome home;
        // One past latestVersion is a version this build does not know.
        const int newer = SchemaUpgrade::latestVersion() + 1;
        QString error;
        if (TestHome::onServer()) {
            Database &db = home.dm().db();
            // On the server the version is recorded in the database; after that, both the main
            // open and any other connection are refused with a text naming the location.
            db.setSchemaVersion(newer);
            const QString where = db.location();
            QVERIFY(!home.dm().openMainDatabase(&error));
            QCOMPARE(error, QStringLiteral("数据库文件的版本比本程序新，请使用新版本的程序：%1").arg(where));
            QVERIFY(!home.dm().db().isOpen());
            Database other(QStringLiteral("other"));
            QVERIFY(!home.openDatabase(other, &error));
            QCOMPARE(error, QStringLiteral("数据库文件的版本比本程序新，请使用新版本的程序：%1").arg(where));
            return;
        }
        const QString path = home.databasePath();
        {
            Database &db = home.dm().db();
            // The journal is switched to DELETE first, so the check below can see whether the
            // refused open wrote WAL mode back into the header.
            db.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
            db.setSchemaVersion(newer);
            db.close();
        }
        const QByteArray before = contents(path);
        QCOMPARE(before.at(18), char(1)); // the journal's byte: not WAL
        // The main open is refused, the database is left closed, and the file's bytes stay as they
        // were.
        QVERIFY(!home.dm().openMainDatabase(&error));
        QCOMPARE(error, QStringLiteral("数据库文件的版本比本程序新，请使用新版本的程序：%1").arg(path));
        QVERIFY(!home.dm().db().isOpen());
        QVERIFY(contents(path) == before);
        // No journal: only the lock file every program takes its share of (FileUse).
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("data.mdb*")}, QDir::Files),
                 (QStringList{QStringLiteral("data.mdb"), QStringLiteral("data.mdb-lock")}));
    }

private:
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // Returns the whole file as bytes; a file that cannot be opened gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Runs the tests under a QCoreApplication, whose event loop qWaitFor relies on.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
