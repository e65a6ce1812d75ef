#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/ui/datagrid.h"
#include "pos/tposxsd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

void addGoods(const Database &db, const QString &code, const QString &barcode, double price, double level1, bool discount)
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, TDZ, TJF, JFGZ) "
                              "values (?, ?, ?, ?, '个', ?, ?, ?, 1, '')"),
               {code, QStringLiteral("商品") + code, barcode, QStringLiteral("SP") + code, price, level1, discount ? 1 : 0});
}

void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double cost)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                              "values (?, ?, '2027-01-01 00:00:00', ?, ?, ?)"),
               {code, batch, quantity, quantity * cost, cost});
}

void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestTPOSxsd : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    std::unique_ptr<TPOSxsd> shownScreen()
    {
        auto screen = std::make_unique<TPOSxsd>(dm());
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        if (!QTest::qWaitForWindowActive(screen.get()))
            qWarning("the sale screen is not active");
        screen->startNewBillTimer();
        if (!QTest::qWaitFor([&] { return screen->document().isOpen(); }, 2000))
            qWarning("the sale screen opened no bill");
        return screen;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // A price the counter rounds: 12.34 × 0.9 = 11.106.
        addGoods(db(), QStringLiteral("0001"), QStringLiteral("6900001"), 12.34, 10, true);
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A1"), 50, 6);
        addGoods(db(), QStringLiteral("0002"), QStringLiteral("6900002"), 4, 3, false);
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B1"), 5, 1);
        addGoods(db(), QStringLiteral("0003"), QStringLiteral("6900003"), 7, 7, true); // no stock row
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) "
                                    "values ('0103', '王三', 'WS', '售价一', 0.9, 20, 5.5)"));
        m_owner = std::make_unique<QWidget>();
        TXZSP_XS::create(dm(), m_owner.get());
        Txspxxs::create(dm(), m_owner.get());
        Tposxzkh::create(dm(), m_owner.get());
    }
    void cleanup()
    {
        m_owner.reset();
        m_home.reset();
    }

    // A walk-in sale typed at the desk: scan, quantity, "/" saves the bill for the payment.
    void walkInScanQuantityCheckout()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        const QString number = screen->numberBox()->text();
        QCOMPARE(number, QStringLiteral("2026031485300001"));
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QVERIFY(screen->quickEntryBox()->hasFocus());
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().count(), 1);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 12.34);
        // "3" right after a fresh line is its quantity.
        type(screen->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(screen->document().lines().count(), 1);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("SL")).toDouble(), 3.0);
        QCOMPARE(screen->amountDueBox()->text(), QStringLiteral("37.02"));
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_Slash);
        QCOMPARE(screen->quickEntryBox()->text(), QString()); // "/" is never typed
        QCOMPARE(responder.texts(), QStringList{});
        QCOMPARE(db().scalar(QStringLiteral("select ZJE from XSD_ZB where ID=?"), {number}).toDouble(), 37.02);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {number}).toInt(), 1);
        // The counter keeps no time of day.
        QVERIFY(db().scalar(QStringLiteral("select coalesce(SJ, '') from XSD_ZB where ID=?"), {number}).toString().isEmpty());
    }

    // "2" on a line of 3 is a code to search, not a quantity: it finds the goods "6900002" again
    // and starts a second line before the current one.
    void quantityOnlyOnAFreshLine()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        type(screen->quickEntryBox(), QStringLiteral("3"));
        type(screen->quickEntryBox(), QStringLiteral("2"));
        QCOMPARE(screen->document().lines().count(), 2);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("SL")).toDouble(), 1.0);
        QCOMPARE(screen->document().lines().value(1, QStringLiteral("SL")).toDouble(), 3.0);
        QCOMPARE(responder.texts(), QStringList{});
    }

    void goodsWithoutStockAreRefused()
    {
        ScriptedResponder responder;
        auto screen = shownScreen();
        // A code typed into the grid's goods column.
        screen->appendLine();
        screen->document().lines().setValue(0, QStringLiteral("SPBM"), QStringLiteral("0003"));
        QCOMPARE(screen->document().lines().count(), 0);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
    }

    // A member's level and discount price the lines (half to even on the fill, half up after a
    // change); the next bill is the walk-in buyer's at retail price again.
    void memberPricesThenTheNextBillIsRetail()
    {
        ScriptedResponder responder;
        db().execute(QStringLiteral("update BM_SP set SJ1=12.34 where BM='0001'"));
        auto screen = shownScreen();
        screen->customerCodeBox()->setFocus();
        screen->customerCodeBox()->selectAll();
        type(screen->customerCodeBox(), QStringLiteral("0103"));
        screen->quickEntryBox()->setFocus();
        QTRY_COMPARE(screen->customerNameBox()->text(), QStringLiteral("王三"));
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("1"));
        QCOMPARE(screen->balanceBox()->text(), QStringLiteral("20.00"));
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 11.11);
        type(screen->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("JE")).toDouble(), 33.33);
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("ML")).toDouble(), 15.33);
        // Goods that allow no discount keep their list price.
        type(screen->quickEntryBox(), QStringLiteral("6900002"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 3.0);

        responder.enqueue(Messages::Answer::Yes); // leave the unsaved bill
        QTest::keyClick(screen.get(), Qt::Key_F1);
        QCOMPARE(screen->customerCodeBox()->text(), QStringLiteral("999"));
        QCOMPARE(screen->priceLevelBox()->currentText(), QStringLiteral("0"));
        QCOMPARE(screen->document().priceLevel(), 0);
        type(screen->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(screen->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 12.34);
    }

    void checkoutNeedsCustomerAndLines_data()
    {
        QTest::addColumn<bool>("withName");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lines") << true << QStringLiteral("请先选择商品！");
        QTest::newRow("no name") << false << QStringLiteral("请输入客户编码和姓名!");
    }
    void checkoutNeedsCustomerAndLines()
    {
        QFETCH(bool, withName);
        QFETCH(QString, message);
        ScriptedResponder responder;
        auto screen = shownScreen();
        if (!withName) {
            type(screen->quickEntryBox(), QStringLiteral("6900001"));
            screen->document().setHeader(QStringLiteral("KHMC"), QString());
        }
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{message});
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 0);
    }
};

QTEST_MAIN(TestTPOSxsd)
#include "tst_tposxsd.moc"
