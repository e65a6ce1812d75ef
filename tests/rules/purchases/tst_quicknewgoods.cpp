/*
 * Tests QuickNewGoods: proposing the next goods code from a category and its highest code, listing
 * and finding categories, writing a new BM_SP row, refusing bad input with an Outcome, and
 * catching a code taken by another connection during the add. init() builds a fresh TestHome with
 * two categories and a BM_JP table mapping characters to initials. The goods() helper gives a
 * complete item that each test then alters.
 */
#include "core/database.h"
#include "rules/purchases/quicknewgoods.h"
#include "tests/support/testenv.h"

#include <QSemaphore>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

using QuickNewGoods::Outcome;

class TestQuickNewGoods : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    // Category 01 with points rule "10"; the retail price "四元" is not a number and is stored as 0.
    QuickNewGoods::Goods goods(const QString &code)
    {
        QuickNewGoods::Goods g;
        g.code = code;
        g.name = QStringLiteral("酸奶");
        g.purchasePrice = QStringLiteral("3.2");
        g.retailPrice = QStringLiteral("四元");
        g.barcode = QStringLiteral("6900000000017");
        g.model = QStringLiteral("200g");
        g.unit = QStringLiteral("杯");
        g.attributes = QStringLiteral("冷藏");
        g.remark = QStringLiteral("新品");
        g.category = QStringLiteral("01");
        g.pointsRule = QStringLiteral("10");
        return g;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
        // 日化 (02) is inserted before 乳品 (01), and categoryNames returns them in that order.
        db.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('02', '日化', '')"));
        db.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '乳品', '10')"));
        // These give the JP code "SN" for the name 酸奶, one initial per character.
        db.execute(QStringLiteral("insert into BM_JP (MC, JP) values ('酸', 'S'), ('奶', 'N')"));
    }
    void cleanup() { m_home.reset(); }

    void proposals_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("highest");
        QTest::addColumn<QString>("proposal");
        // Highest 0109 in category 01: the suffix 09 becomes 10 at the same width.
        QTest::newRow("next in the category") << "01" << "0109" << "0110";
        // 99 + 1 overflows two digits and wraps to 00, giving 0100.
        QTest::newRow("suffix wraps in its width") << "01" << "0199" << "0100";
        QTest::newRow("leading zeros kept") << "01" << "010009" << "010010";
        // A category with no goods gets no proposal.
        QTest::newRow("no goods yet") << "01" << "" << "";
        QTest::newRow("highest is the category code") << "01" << "01" << "01";
        // A highest code outside the category's prefix is incremented as a whole: 995 becomes 996.
        QTest::newRow("outside the category") << "02" << "995" << "996";
        QTest::newRow("outside, width kept") << "02" << "0995" << "0996";
        QTest::newRow("outside, not a number") << "02" << "A5" << "";
        QTest::newRow("suffix not a number") << "01" << "01A9" << "";
        // The 20-digit suffix exceeds 64-bit integers, yet ...899 still becomes ...900, so the
        // increment must not pass through a machine integer.
        QTest::newRow("longer than any integer") << "01" << "0112345678901234567899" << "0112345678901234567900";
    }
    void proposals()
    {
        QFETCH(QString, category);
        QFETCH(QString, highest);
        QFETCH(QString, proposal);
        QCOMPARE(QuickNewGoods::proposeCode(category, highest), proposal);
    }

    void categoriesAndHighestCode()
    {
        const Database &db = m_home->dm().db();
        // Names come back in insertion order, not code order.
        QCOMPARE(QuickNewGoods::categoryNames(db), (QStringList{QStringLiteral("日化"), QStringLiteral("乳品")}));
        const auto dairy = QuickNewGoods::category(db, QStringLiteral("乳品"));
        QVERIFY(dairy);
        QCOMPARE(dairy->code, QStringLiteral("01"));
        QCOMPARE(dairy->pointsRule, QStringLiteral("10"));
        QVERIFY(!QuickNewGoods::category(db, QStringLiteral("水果")));
        // Codes compare as text: "0109" is above "01010".
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values ('0109', 'a', '01'), ('01010', 'b', '01'), "
                                  "('995', 'c', '02')"));
        QCOMPARE(QuickNewGoods::highestCode(db, QStringLiteral("01")), QStringLiteral("0109"));
        // A category with no goods gives an empty string.
        QCOMPARE(QuickNewGoods::highestCode(db, QStringLiteral("03")), QString());
    }

    void addWritesTheRow()
    {
        const Database &db = m_home->dm().db();
        QCOMPARE(QuickNewGoods::add(m_home->dm(), goods(QStringLiteral("0110"))), Outcome::Added);
        const QSqlRecord r = db.rows(QStringLiteral("select * from BM_SP where BM='0110'")).value(0);
        QStringList got;
        for (const char *f : {"MC", "JJ", "LSJ", "TXM", "XH", "DW", "SCCJ", "BZ", "TDZ", "TJF", "LB", "JP", "JFGZ"})
            got << r.value(QLatin1String(f)).toString();
        // LSJ is 0 because the retail price was not a number; LB and JFGZ come from the category,
        // and JP "SN" from BM_JP.
        QCOMPARE(got.join(QLatin1Char('|')), QStringLiteral("酸奶|3.2|0|6900000000017|200g|杯|冷藏|新品|1|1|01|SN|10"));
        // Fields the goods do not supply stay NULL.
        QVERIFY(r.value(QStringLiteral("JX")).isNull());
        QVERIFY(r.value(QStringLiteral("SJ1")).isNull());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        // Each refusal must leave BM_SP at its two rows and have a non-empty message text.
        QTest::newRow("no category") << "0110" << "" << int(Outcome::NoCategory) << "3.2" << "四元";
        QTest::newRow("empty code") << "" << "01" << int(Outcome::NoCode) << "3.2" << "四元";
        // A code of spaces counts as no code.
        QTest::newRow("blank code") << "  " << "01" << int(Outcome::NoCode) << "3.2" << "四元";
        QTest::newRow("code in use") << "0100" << "01" << int(Outcome::CodeInUse) << "3.2" << "四元";
        // "a1" collides with the existing "A1": codes clash regardless of case.
        QTest::newRow("code in use, other case") << "a1" << "01" << int(Outcome::CodeInUse) << "3.2" << "四元";
        QTest::newRow("purchase price below 0") << "0110" << "01" << int(Outcome::PriceBelowZero) << "-3.2" << "4";
        QTest::newRow("retail price below 0") << "0110" << "01" << int(Outcome::PriceBelowZero) << "3.2" << "-0.01";
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, category);
        QFETCH(int, outcome);
        QFETCH(QString, cost);
        QFETCH(QString, price);
        const Database &db = m_home->dm().db();
        // The existing codes are added here only, so the other tests see an empty BM_SP.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values ('0100', '旧', '01'), ('A1', '旧', '01')"));
        QuickNewGoods::Goods g = goods(code);
        g.category = category;
        g.purchasePrice = cost;
        g.retailPrice = price;
        QCOMPARE(int(QuickNewGoods::add(m_home->dm(), g)), outcome);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 2);
        QVERIFY(!QuickNewGoods::text(Outcome(outcome)).isEmpty());
    }

    // Another desk adds the same code while this add waits: the check sees it, because it
    // runs in the add's own write transaction.
    void codeTakenMeanwhileIsReportedAsInUse()
    {
        // holding tells the test that the other desk has inserted 0110 inside an open transaction;
        // release lets that desk commit.
        QSemaphore holding, release;
        bool opened = false;
        QThread *desk = QThread::create([&] {
            Database other(QStringLiteral("other desk"));
            opened = m_home->openDatabase(other);
            // If the connection fails, holding is still released so the main thread does not block
            // forever.
            if (!opened) {
                holding.release();
                return;
            }
            {
                Transaction tx(other);
                other.execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values ('0110', '别人的', '01')"));
                holding.release();
                release.acquire();
                tx.commit();
            }
        });
        desk->start();
        holding.acquire();
        // The thread has already finished; joining it before QVERIFY fails keeps the test from
        // returning while it still runs.
        if (!opened)
            desk->wait();
        QVERIFY(opened);
        // The other desk commits a moment after this add began to wait for it.
        QThread *releaser = QThread::create([&] {
            // The 300 ms delay lets add() start and block on the other desk's lock before that
            // desk commits.
            QThread::msleep(300);
            release.release();
        });
        releaser->start();
        // The add waits on the other desk's transaction; its check for a duplicate code runs
        // inside its own write transaction, so it sees the committed row.
        const Outcome outcome = QuickNewGoods::add(m_home->dm(), goods(QStringLiteral("0110")));
        releaser->wait();
        // Both threads are joined before they are deleted.
        desk->wait();
        delete releaser;
        delete desk;
        QCOMPARE(outcome, Outcome::CodeInUse);
        // The row is still the other desk's; the add wrote nothing.
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select MC from BM_SP where BM='0110'")).toString(),
                 QStringLiteral("别人的"));
    }
};

QTEST_GUILESS_MAIN(TestQuickNewGoods)
#include "tst_quicknewgoods.moc"
