/*
 * Runs the back office against its own database cluster and checks that a sales document on screen
 * survives the server being paused and resumed. initTestCase starts one cluster for the whole
 * case, and cleanupTestCase drops it. The single test seeds one goods row and one stock row, then
 * builds the form, enters a line and pauses the server. While the server is away it tries 新增 and
 * the save-then-pay key, and inspects the texts the responder collected. After resuming it saves
 * again, pays in cash through the payment window, and reads the header and stock rows back.
 */
#include "backoffice/documents/txsd.h"
#include "backoffice/masterdata/choosers.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "tests/support/owncluster.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/payment/txsdjz.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using WindowTesting::activate;

namespace {

// Focus is set first so the Return key lands on this box; the text is put in whole rather than
// typed, and Return then commits it.
void enter(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// The back office on a database server that is stopped and started again while a sales document
// is on screen: the program goes on, says where to look instead of the server's words, keeps the
// document, and saves and approves it once the server answers.
class TestServerRestart : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<OwnCluster> m_cluster;

private slots:
    void initTestCase()
    {
        // The server program path comes from the build; if start-up fails, the cluster's error
        // text is the failure message.
        m_cluster = std::make_unique<OwnCluster>(QStringLiteral(TALVORO_SERVER_PROGRAM));
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->error()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void documentSurvivesARestart()
    {
        TestHome home;
        // The clock is pinned before logging in and before any document exists, so every date the
        // form takes comes from one fixed moment.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        const Database &db = dm.db();
        // Goods 0001 has barcode 6900001 and 10 in LSJ, and batch A1 holds 50 in stock; three
        // units give the 30.00 checked below and take stock from 50 to 47.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                                  "values ('0001', '商品0001', '6900001', 'SP0001', '个', 10, 8, 1, 1, '')"));
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                  "values ('0001', 'A1', '2027-01-01 00:00:00', 50, 300, 6)"));
        QWidget owner;
        // These windows are parented to owner and so are deleted with it; they are created before
        // the form that uses them.
        createChoosers(dm, &owner);
        createAddMemberDialog(dm, &owner);
        TXSDJZ::create(dm, &owner);
        // Collects the texts of the messages the program shows, so they can be checked instead of
        // waiting on a dialog.
        ScriptedResponder responder;
        auto form = std::make_unique<Txsd>(dm);
        form->show();
        activate(form.get());
        // F1 starts a new document and assigns its number, which is kept to prove the document is
        // unchanged after the outage.
        QTest::keyClick(form.get(), Qt::Key_F1);
        const QString number = form->numberBox()->text();
        QVERIFY(!number.isEmpty());
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        enter(form->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(form->amountDueBox()->text(), QStringLiteral("30.00"));

        // From here the server does not answer until resume().
        QVERIFY2(m_cluster->pause(), qPrintable(m_cluster->error()));
        // 新增 and "/" (which saves first) while the server is away.
        QTest::keyClick(form.get(), Qt::Key_F1);
        QTest::keyClick(form->quickEntryBox(), '/');
        // The save fails, so the payment window must not open.
        QVERIFY(!XSDJZ->isVisible());
        const QString shown = responder.texts().join(QLatin1Char('|'));
        // The message must name the server as described by the database and carry the settings
        // hint, and it must not show the driver's own wording ("terminat") or the bare 数据库未连接.
        QVERIFY2(shown.contains(QStringLiteral("无法连接%1：").arg(db.server().describe())) && shown.contains(Database::ServerSettingsHint),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("terminat")) && !shown.contains(QStringLiteral("数据库未连接")), qPrintable(shown));
        // Same number, one line, still modified: nothing was discarded or reset by the failed 新增
        // and save.
        QCOMPARE(form->numberBox()->text(), number);
        QCOMPARE(form->document().lines().count(), 1);
        QVERIFY(form->document().isModified());

        QVERIFY2(m_cluster->resume(), qPrintable(m_cluster->error()));
        // Cleared so that a failure message below shows only texts produced after the restart.
        responder.clear();
        QTest::keyClick(form->quickEntryBox(), '/');
        // QTRY_VERIFY2 keeps polling until a timeout, which gives the reconnect and the save time
        // to finish.
        QTRY_VERIFY2(XSDJZ->isVisible(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        QCOMPARE(db.scalar(QStringLiteral("select ZJE from XSD_ZB where ID=?"), {number}).toDouble(), 30.0);
        activate(XSDJZ);
        QLineEdit *cash = XSDJZ->amountBox(SalePayment::Cash);
        // Ctrl+A selects whatever is in the cash box, so typing 30 replaces it; F5 then completes
        // the payment.
        QTest::keyClick(cash, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cash, QStringLiteral("30"));
        QTest::keyClick(cash, Qt::Key_F5);
        QVERIFY2(!XSDJZ->isVisible(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        // SH becomes T on approval, and stock drops by the three units sold: 50 − 3 = 47.
        QCOMPARE(db.scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString(), QStringLiteral("T"));
        QCOMPARE(db.scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001'")).toDouble(), 47.0);
        form.reset();
    }
};

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
