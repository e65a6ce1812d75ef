/*
 * Drives one cash sale through a server outage on a database cluster the test starts itself, in
 * two rows: one has the sale screen already holding a line, the other opens it only after the
 * outage. While the server is paused the test presses F1 and the pay key. Every message-box text
 * is then read back from the ScriptedResponder: one must name the server and end with the settings
 * hint, and none may speak of termination. After the server resumes, the test pays 20 in cash for
 * a 12.5 item and reads the saved bill head and the batch stock back from the database.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "pos/tpos_form1.h"
#include "pos/tposxsd.h"
#include "tests/support/owncluster.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/payment/txsdjz.h"

#include <QLineEdit>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using WindowTesting::activate;

namespace {

// Types the text key by key, then presses Return to end the entry, as a scanner does.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// A message counts only if it carries both the text built from this server's own description and
// the shared settings hint at its end, so an unrelated connection error does not match.
bool guidanceShown(const ScriptedResponder &responder, const Database &db)
{
    for (const QString &text : responder.texts()) {
        if (text.contains(QStringLiteral("无法连接%1：").arg(db.server().describe()))
            && text.endsWith(Database::ServerSettingsHint))
            return true;
    }
    return false;
}

} // namespace

// The counter on a database server that is stopped and started again, as a shop's server is
// restarted: the program goes on, says where to look, keeps the sale on screen, and the sale is
// saved and paid once the server answers.
class TestPosServerRestart : public QObject
{
    Q_OBJECT
private:
    // Created once for the whole class in initTestCase and released in cleanupTestCase, so both
    // rows share one server.
    std::unique_ptr<OwnCluster> m_cluster;

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<OwnCluster>(QStringLiteral(TALVORO_SERVER_PROGRAM));
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->error()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void saleSurvivesARestart_data()
    {
        QTest::addColumn<bool>("screenOpenBefore");
        QTest::newRow("sale on screen when the server stops") << true;
        QTest::newRow("sale screen opened while the server is away") << false;
    }
    void saleSurvivesARestart()
    {
        QFETCH(bool, screenOpenBefore);
        TestHome home;
        // Pins the clock so both rows see the same date and time.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        const Database &db = dm.db();
        // One product at a price of 12.5 with barcode 6900001, and one batch of 50; selling one
        // leaves the 49 checked at the end.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                                  "values ('0001', '商品0001', '6900001', 'SP0001', '个', 12.5, 10, 1, 1, '')"));
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                  "values ('0001', 'A1', '2027-01-01 00:00:00', 50, 300, 6)"));
        QWidget owner;
        // The choosers and the payment dialog the sale screen uses are created up front with a
        // local owner, so they go away when the test returns.
        TXZSP_XS::create(dm, &owner);
        Txspxxs::create(dm, &owner);
        Tposxzkh::create(dm, &owner);
        TXSDJZ::create(dm, &owner);
        ScriptedResponder responder;
        auto launcher = std::make_unique<TPOS_Form1>(dm);
        launcher->show();
        activate(launcher.get());

        // QTRY waits, because the bill may be opened only after the key press has been handled.
        auto openSale = [&] {
            QTest::keyClick(launcher.get(), Qt::Key_F1);
            QTRY_VERIFY(launcher->saleScreen() && launcher->saleScreen()->document().isOpen());
        };
        QString number;
        if (screenOpenBefore) {
            openSale();
            number = launcher->saleScreen()->numberBox()->text();
            type(launcher->saleScreen()->quickEntryBox(), QStringLiteral("6900001"));
            QCOMPARE(launcher->saleScreen()->document().lines().count(), 1);
        }

        QVERIFY2(m_cluster->pause(), qPrintable(m_cluster->error()));
        // F1 on the launcher, and on the sale screen when it is there: a new bill needs the server.
        QTest::keyClick(launcher.get(), Qt::Key_F1);
        // Gives the launcher time to react; in the second row a sale screen may or may not exist
        // by now.
        QTest::qWait(50);
        if (TPOSxsd *screen = launcher->saleScreen()) {
            activate(screen);
            QTest::keyClick(screen, Qt::Key_F1);
            if (screenOpenBefore) {
                // Slash is the key that brings up payment; with the server away the payment dialog
                // must stay hidden.
                QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
                QVERIFY(!XSDJZ->isVisible());
            }
        }
        QVERIFY2(guidanceShown(responder, db), qPrintable(responder.texts().join(QLatin1Char('|'))));
        for (const QString &text : responder.texts())
            QVERIFY2(!text.contains(QLatin1String("terminat")) && !text.contains(QStringLiteral("数据库未连接")), qPrintable(text));
        if (screenOpenBefore) {
            // The bill is still there, unsaved.
            QCOMPARE(launcher->saleScreen()->numberBox()->text(), number);
            QCOMPARE(launcher->saleScreen()->document().lines().count(), 1);
        }

        QVERIFY2(m_cluster->resume(), qPrintable(m_cluster->error()));
        // Clears the messages so the failure text at the payment step shows only what came after
        // the resume.
        responder.clear();
        if (!screenOpenBefore) {
            openSale();
            number = launcher->saleScreen()->numberBox()->text();
            QVERIFY(!number.isEmpty());
            type(launcher->saleScreen()->quickEntryBox(), QStringLiteral("6900001"));
        }
        TPOSxsd *screen = launcher->saleScreen();
        activate(screen);
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        QTRY_VERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        QLineEdit *cash = XSDJZ->amountBox(SalePayment::Cash);
        QTest::keyClick(cash, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cash, QStringLiteral("20"));
        QTest::keyClick(cash, Qt::Key_F5);
        QVERIFY2(!XSDJZ->isVisible(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        // Worked numbers: a total of 12.5 and 20 paid give 7.5 change, and the bill must be marked
        // T.
        const QSqlRecord head = db.rows(QStringLiteral("select SH, ZJE, SS, ZL from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("T"));
        QCOMPARE((QList<double>{head.value(1).toDouble(), head.value(2).toDouble(), head.value(3).toDouble()}),
                 (QList<double>{12.5, 20, 7.5}));
        QCOMPARE(db.scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001'")).toDouble(), 49.0);
        launcher.reset();
    }
};

QTEST_MAIN(TestPosServerRestart)
#include "tst_posserverrestart.moc"
