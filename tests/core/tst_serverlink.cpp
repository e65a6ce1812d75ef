#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/inifile.h"
#include "rules/sales/salesdocument.h"
#include "tests/support/linkproxy.h"
#include "tests/support/owncluster.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTest>

#include <memory>
#include <optional>
#include <thread>

Q_DECLARE_METATYPE(LinkProxy::Fault)

namespace {

QString serverSocket()
{
    const ServerAddress server = TestHome::testServer(QStringLiteral("postgres"));
    return QDir(server.host).filePath(QStringLiteral(".s.PGSQL.%1").arg(server.port));
}

// The home's programs reach the server through the proxy from now on.
void throughProxy(const TestHome &home, const LinkProxy &proxy)
{
    IniFile ini(home.file(QStringLiteral("Default.ini")));
    ini.setValue(QStringLiteral("pg"), QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("pg"), QStringLiteral("port"), QString::number(proxy.port()));
    QVERIFY(ini.save());
}

double stockOf(const Database &db)
{
    return db.scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001'")).toDouble();
}

} // namespace

// The link between a program and its database server breaking as networks break: a COMMIT or its
// reply lost, a cable cut with nothing closed. Each program says what is true (done, not done,
// or not known) within seconds, and a till that dies holding the writers' lock does not keep the
// others waiting.
class TestServerLink : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<OwnCluster> m_cluster;
    bool m_privateNetwork = false;
    QString m_noPrivateNetwork;

private slots:
    void initTestCase()
    {
        // Before any thread or link: the silent network is this process's own loopback.
        m_privateNetwork = LinkProxy::privateNetwork(&m_noPrivateNetwork);
        m_cluster = std::make_unique<OwnCluster>(QStringLiteral(TALVORO_SERVER_PROGRAM));
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->error()));
    }
    void cleanupTestCase() { m_cluster.reset(); }
    void cleanup()
    {
        Database::setDeadLinkMs(0);
        if (m_privateNetwork)
            LinkProxy::setLoopbackUp(true, nullptr);
    }

    // A sale approved at the till while the network loses the COMMIT or its reply: the till asks
    // the server on a new connection and says what happened. Approved: success, once, and the
    // stock moved once. Not approved: nothing stored (no stray bill of a first save), and the
    // next approval goes through. A server that cannot be asked: not known, never "failed".
    void lostCommit_data()
    {
        QTest::addColumn<LinkProxy::Fault>("fault");
        QTest::addColumn<int>("passing"); // 0: the first save's commit; 1: the approval's
        QTest::addColumn<bool>("approved");
        QTest::addColumn<bool>("known");
        QTest::newRow("approval's reply lost") << LinkProxy::Fault::CommitReplyLost << 1 << true << true;
        QTest::newRow("approval's commit lost") << LinkProxy::Fault::CommitLost << 1 << false << true;
        QTest::newRow("approval's commit lost, server still waiting")
            << LinkProxy::Fault::CommitLostServerWaits << 1 << false << true;
        QTest::newRow("approval's commit lost, server out of reach")
            << LinkProxy::Fault::CommitLostServerGone << 1 << false << false;
        QTest::newRow("first save's reply lost") << LinkProxy::Fault::CommitReplyLost << 0 << true << true;
        QTest::newRow("first save's commit lost") << LinkProxy::Fault::CommitLost << 0 << false << true;
    }
    void lostCommit()
    {
        QFETCH(LinkProxy::Fault, fault);
        QFETCH(int, passing);
        QFETCH(bool, approved);
        QFETCH(bool, known);
        LinkProxy proxy(serverSocket());
        QVERIFY(proxy.isListening());
        TestHome home;
        throughProxy(home, proxy);
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        Database admin(QStringLiteral("admin"));
        QVERIFY(home.openDatabase(admin));
        admin.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                                     "values ('0001', '商品0001', '6900001', 'SP0001', '个', 10, 8, 1, 1, '')"));
        admin.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                     "values ('0001', 'A1', '2027-01-01 00:00:00', 50, 300, 6)"));
        ScriptedResponder responder;
        SalesDocument sale(dm);
        QVERIFY(sale.newDocument());
        const QString number = sale.number();
        QCOMPARE(sale.quickEntry(QStringLiteral("0001"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);

        proxy.arm(fault, passing);
        QCOMPARE(sale.setApproved(true), approved);
        QVERIFY(proxy.struck());
        const QString shown = responder.texts().join(QLatin1Char('|'));
        const QString storedFlag = admin.scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString();
        if (approved) {
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
            QCOMPARE(storedFlag, QStringLiteral("T"));
            QCOMPARE(stockOf(admin), 49.0);
            QVERIFY(sale.isApproved());
            return;
        }
        if (known) {
            const QString failure = passing == 0 ? QStringLiteral("保存失败！") : QStringLiteral("审核通过失败！");
            QCOMPARE(shown, failure + Database::commitNotDoneText());
        } else {
            QVERIFY2(shown.startsWith(QStringLiteral("无法连接%1：").arg(dm.db().server().describe()))
                         && shown.contains(QStringLiteral("无法确认本次操作是否已经完成")) && !shown.contains(QStringLiteral("失败")),
                     qPrintable(shown));
            proxy.setReachable(true);
        }
        QCOMPARE(stockOf(admin), 50.0);
        if (passing == 0)
            QVERIFY2(!admin.exists(QStringLiteral("select 1 from XSD_ZB where ID=?"), {number}), "a stray bill was stored");
        else
            QCOMPARE(storedFlag, QStringLiteral("F"));
        // The old session is gone: nobody holds the writers' lock, and the cashier's next try
        // approves the sale once.
        QVERIFY(QTest::qWaitFor([&] { return !admin.exists(QStringLiteral("select 1 from pg_locks where locktype = 'advisory'")); },
                                3000));
        responder.clear();
        QVERIFY2(sale.setApproved(true), qPrintable(responder.texts().join(QLatin1Char('|'))));
        QCOMPARE(stockOf(admin), 49.0);
        QCOMPARE(admin.scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("T"));
    }

    // The network goes silent (no reset, no close) under a till: while it commits holding the
    // writers' lock, or while it waits for a reply. The till gives up within seconds with its
    // message, the server ends the dead session, so another till takes the lock, and the till
    // goes on once the network is back.
    void silentNetwork_data()
    {
        QTest::addColumn<bool>("committing");
        QTest::newRow("cut while committing") << true;
        QTest::newRow("cut while waiting for a reply") << false;
    }
    void silentNetwork()
    {
        if (!m_privateNetwork)
            QSKIP(qPrintable(m_noPrivateNetwork));
        QFETCH(bool, committing);
        // Seconds instead of the shop's half minute.
        Database::setDeadLinkMs(2000);
        LinkProxy proxy(serverSocket());
        QVERIFY(proxy.isListening());
        TestHome home;
        Database other(QStringLiteral("other"));
        QVERIFY(home.openDatabase(other));
        ServerAddress address = other.server();
        address.host = QStringLiteral("127.0.0.1");
        address.port = proxy.port();
        Database till(QStringLiteral("till"));
        QVERIFY(till.openServer(address));
        const int session = till.scalar(QStringLiteral("select pg_backend_pid()")).toInt();

        QElapsedTimer waited;
        std::optional<Transaction> tx;
        if (committing) {
            tx.emplace(till);
            till.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('1', 'cut')"));
            QVERIFY(LinkProxy::setLoopbackUp(false, nullptr));
            waited.start();
            try {
                tx->commit();
                QFAIL("the commit over a silent network succeeded");
            } catch (const DbError &e) {
                // Nothing answers: whether the server kept the work cannot be known yet.
                QVERIFY(e.outcomeUnknown());
                QVERIFY2(e.text().startsWith(QStringLiteral("无法连接%1：").arg(till.server().describe())), qPrintable(e.text()));
            }
            QVERIFY(!tx->isActive());
        } else {
            std::thread cut([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                LinkProxy::setLoopbackUp(false, nullptr);
            });
            waited.start();
            try {
                till.scalar(QStringLiteral("select pg_sleep(60)"));
                QFAIL("a read over a silent network succeeded");
            } catch (const DbError &e) {
                QVERIFY(e.connectionLost());
                QVERIFY2(e.text().startsWith(QStringLiteral("无法连接%1：").arg(till.server().describe())), qPrintable(e.text()));
                QVERIFY2(!e.text().contains(QLatin1String("timed out")) && !e.text().contains(QLatin1String("timeout")),
                         qPrintable(e.text()));
            }
            cut.join();
        }
        // Seconds, not the hours a kernel's own retries take (a cut of the shop's network ends
        // after about half a minute).
        QVERIFY2(waited.elapsed() < 30000, qPrintable(QString::number(waited.elapsed())));

        if (committing) {
            // The dead till's session (idle inside its transaction) is ended by the server:
            // another till takes the writers' lock instead of "数据库正被其他程序使用".
            QVERIFY(QTest::qWaitFor(
                [&] { return !other.exists(QStringLiteral("select 1 from pg_stat_activity where pid = ?"), {session}); },
                10000));
            Transaction next(other);
            other.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('2', 'other')"));
            next.commit();
            QVERIFY(!other.exists(QStringLiteral("select 1 from BM_XM where BM='1'")));
        }

        QVERIFY(LinkProxy::setLoopbackUp(true, nullptr));
        QCOMPARE(till.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), committing ? 1 : 0);
        QVERIFY(till.scalar(QStringLiteral("select pg_backend_pid()")).toInt() != session);
    }
};

QTEST_MAIN(TestServerLink)
#include "tst_serverlink.moc"
