/*
 * Tests the sales return document against a seeded database: pricing a typed line, the owed part
 * and the refund, approval and cancellation with their stock and member-account effects, refund
 * limits, locking after approval, and copying lines from a stored sale. Each test gets a fresh
 * TestHome from init, with the clock fixed and goods "0001" and member "0001" seeded, so the
 * figures in the data rows can be traced by hand. Documents are built through returnOf or
 * typedReturn, which load ReturnNumber before taking the customer. A ScriptedResponder made in
 * each test collects the texts the document shows, and the tests assert on them.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "rules/documents/documenttexts.h"
#include "rules/sales/salesdocument.h"
#include "rules/sales/salesreturn.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// Every return here uses this number, so a document saved or approved by one object can be
// reloaded by a fresh SalesReturn and cancelled.
const QString ReturnNumber = QStringLiteral("2026031485300001");
// The reason shown after the cancellation's failure prefix when lowering batch stock would leave
// it below 0 under ForbidNegativeStock.
const QString StopText = QStringLiteral("当前行数量不足，操作后库存将为负！");

// Seeds a goods master row whose barcode is "69" plus the code and whose quick-entry text is "SP"
// plus the code; linePrice and typedReturn show that quick entry accepts both. An empty
// allowsDiscount still prices with the customer's discount, while 0 turns it off. A rule of "0"
// refuses the line.
void addGoods(const Database &db, const QString &code, double cost, double retail, double level1,
              const QVariant &allowsDiscount = {}, const QString &rule = {})
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, DW, JP, JJ, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, TDZ, TJF, JFGZ) "
                              "values (?, ?, ?, '个', ?, ?, ?, ?, 0, 0, 0, 0, ?, 1, ?)"),
               {code, QStringLiteral("商品") + code, QStringLiteral("69") + code, QStringLiteral("SP") + code, cost,
                retail, level1, allowsDiscount, rule});
}

// A stock row (goods, batch) of `quantity` at `cost`.
void addStock(const Database &db, const QString &goods, const QString &batch, double quantity, double cost)
{
    // KCJE is stored as quantity × cost, so a row of 1 at 7 holds 7.0, which the average-cost
    // figures in approveAndCancel build on.
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?)"),
               {goods, batch, quantity, quantity * cost, cost});
}

// Returns KCSL, KCJE and CBJJ as doubles; with no matching row the default record has no fields
// and the list is empty.
QVariantList stockRow(const Database &db, const QString &goods, const QString &batch)
{
    const QSqlRecord r =
        db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch}).value(0);
    QVariantList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.value(i).toDouble();
    return out;
}

// The five numeric columns are made doubles so whole rows compare with QCOMPARE; JB is kept as
// read, so the level name compares as text.
QVariantList account(const Database &db, const QString &code)
{
    const QSqlRecord r =
        db.rows(QStringLiteral("select LJXF, ZJF, SYJF, ZHQK, ZHYE, JB from BM_KH where BM=?"), {code}).value(0);
    QVariantList out;
    for (int i = 0; i < r.count(); ++i)
        out << (i < 5 ? QVariant(r.value(i).toDouble()) : r.value(i));
    return out;
}

double lineValue(const SalesDocument &doc, int row, const char *field)
{
    return Database::toNumber(doc.lines().value(row, QLatin1String(field)));
}

} // namespace

class TestSalesReturn : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and dropped in cleanup, so no database state carries from one test
    // function or data row to the next.
    std::unique_ptr<TestHome> m_home;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // The customer is taken after the load, so it lands on the loaded document; lines entered
    // afterwards are priced with its discount, 0.9 for member "0001".
    std::unique_ptr<SalesReturn> returnOf(const QString &customerCode, const SalesReturnPolicy &policy)
    {
        auto doc = std::make_unique<SalesReturn>(dm(), policy);
        doc->load(ReturnNumber);
        doc->takeCustomer(db().rows(QStringLiteral("select * from BM_KH where BM=?"), {customerCode}).value(0));
        return doc;
    }

    // A return of `quantity` of goods "0001" to member "0001", refund `refund` (empty: none).
    std::unique_ptr<SalesReturn> typedReturn(double quantity, const QVariant &refund,
                                             const SalesReturnPolicy &policy = SalesReturnPolicy::backOffice(2))
    {
        auto doc = returnOf(QStringLiteral("0001"), policy);
        // If quick entry does not add a line, the helper returns null, which callers check with
        // QVERIFY(doc).
        const auto entry = doc->quickEntry(QStringLiteral("SP0001"), -1);
        if (entry.outcome != DocumentRecord::EntryOutcome::LineAdded)
            return nullptr;
        // The quantity is set after entry: an entered line starts at 1 (linePrice sees JE equal to
        // DJ), and changing SL carries through to the header total, e.g. 2 pieces give 18.46.
        doc->lines().setValue(entry.row, QStringLiteral("SL"), quantity);
        // An invalid QVariant sets no refund at all, which is not the same as a refund of 0: with
        // none, debt shows the whole amount owed.
        if (refund.isValid())
            doc->setRefund(refund);
        return doc;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The fixed clock makes the document date, and from it the YXQZ checked in linePrice, the
        // same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two price decimals drive the cent rounding of 9.225 and of the amounts in every data row
        // below.
        dm().PriceDecimals = 2;
        // XJF=10 gives ten of money per point: the point counts in approveAndCancel are amount ÷
        // 10, cut, and newReturn reads 10 back.
        db().execute(QStringLiteral("update BM_GSXX set XJF=10"));
        addGoods(db(), QStringLiteral("0001"), 8.5, 10.25, 10.25);
        // ZK 0.9, LJXF 500, ZJF 120, SYJF 100, ZHQK 50, ZHYE 30 and JB 银卡 are the starting figures
        // that approveAndCancel subtracts from.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, LJXF, ZJF, DXJF, SYJF, ZHQK, ZHYE, TSJ, JB) "
                                    "values ('0001', '张三', 'ZS', '原价', 0.9, 500, 120, 20, 100, 50, 30, 1, '银卡')"));
        // Level 银卡 needs QJF 100, so ZJF falling below 100 moves the member to 普通, whose QJF is 0.
        db().execute(QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values ('01', '普通', 1, 0, 100), "
                                    "('02', '银卡', 0.95, 100, 0)"));
        // Negative stock is allowed by default; only negativeStockStopsOnlyWhenStockFalls turns
        // the check on.
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("F"));
    }
    void cleanup() { m_home.reset(); }

    // A new line is priced from the goods master at the customer's level and discount, under
    // batch "0", with the purchase price as its cost; each window rounds by its own policy.
    void linePrice_data()
    {
        QTest::addColumn<bool>("counter");
        QTest::addColumn<QVariant>("allowsDiscount");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("margin");
        // 10.25 × 0.9 = 9.225: half up in the back office, half to even at the counter.
        QTest::newRow("back office") << false << QVariant() << 9.23 << 0.73;
        QTest::newRow("front counter") << true << QVariant() << 9.22 << 0.72;
        // TDZ=0 turns the customer's 0.9 off: the price is the retail 10.25 and the margin is
        // 10.25 − 8.5 = 1.75.
        QTest::newRow("goods without discount") << true << QVariant(0) << 10.25 << 1.75;
    }
    void linePrice()
    {
        QFETCH(bool, counter);
        QFETCH(QVariant, allowsDiscount);
        QFETCH(double, price);
        QFETCH(double, margin);
        // Applies the row's TDZ to every goods row, here only "0001".
        db().execute(QStringLiteral("update BM_SP set TDZ=?"), {allowsDiscount});
        ScriptedResponder responder;
        auto doc = returnOf(QStringLiteral("0001"),
                            counter ? SalesReturnPolicy::frontCounter() : SalesReturnPolicy::backOffice(2));
        // No stock row at all: a return needs none.
        QCOMPARE(doc->quickEntry(QStringLiteral("690001"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        // With the starting quantity of 1 the amount JE equals the unit price, and ML is the price
        // less the purchase price 8.5, e.g. 9.23 − 8.5 = 0.73.
        QCOMPARE(lineValue(*doc, 0, "DJ"), price);
        QCOMPARE(lineValue(*doc, 0, "JE"), price);
        QCOMPARE(lineValue(*doc, 0, "JJ"), 8.5);
        QCOMPARE(lineValue(*doc, 0, "ML"), margin);
        QCOMPARE(doc->lines().value(0, QStringLiteral("SCPH")).toString(), QStringLiteral("0"));
        QCOMPARE(Database::toDate(doc->lines().value(0, QStringLiteral("YXQZ"))), QDate(2028, 3, 13));
        // Pricing a line shows no message; anything shown would appear in the responder.
        QVERIFY(responder.messages().isEmpty());
    }

    void entryMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing found") << "XYZ" << "您输入的编码不存在！";
        QTest::newRow("a rule of 0 refuses the line") << "SP0002" << "您输入的编码不存！";
    }
    void entryMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Goods "0002" carries points rule "0", which quick entry refuses with its own text,
        // unlike an unknown code.
        addGoods(db(), QStringLiteral("0002"), 1, 2, 2, {}, QStringLiteral("0"));
        ScriptedResponder responder;
        auto doc = returnOf(QStringLiteral("0001"), SalesReturnPolicy::backOffice(2));
        doc->quickEntry(text, -1);
        // Either refusal shows its text and leaves the document without lines.
        QCOMPARE(responder.lastText(), message);
        QCOMPARE(doc->lines().count(), 0);
    }

    // QK is the part not refunded, never below 0; an empty refund leaves all of it owed.
    void debt_data()
    {
        QTest::addColumn<QVariant>("refund");
        QTest::addColumn<double>("debt");
        QTest::newRow("no refund") << QVariant() << 100.0;
        QTest::newRow("60 of 100") << QVariant(60.0) << 40.0;
        QTest::newRow("120 of 100") << QVariant(120.0) << 0.0;
    }
    void debt()
    {
        QFETCH(QVariant, refund);
        QFETCH(double, debt);
        // LSJ=100 with TDZ=0 makes one piece cost exactly 100, free of the member discount, so the
        // debt reads directly: 100 − 60 = 40, and a refund of 120 leaves 0 rather than −20.
        db().execute(QStringLiteral("update BM_SP set LSJ=100, TDZ=0"));
        ScriptedResponder responder;
        auto doc = typedReturn(1, refund);
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 100.0);
        QCOMPARE(doc->header(QStringLiteral("QK")).toDouble(), debt);
    }

    void refundStartsAsAmountDue()
    {
        ScriptedResponder responder;
        auto doc = typedReturn(2, {});
        // With no refund set, beginRefund fills SF with the whole amount due, 2 × 9.23 = 18.46,
        // which leaves QK at 0.
        doc->beginRefund();
        QCOMPARE(doc->header(QStringLiteral("SF")).toDouble(), 18.46);
        QCOMPARE(doc->header(QStringLiteral("QK")).toDouble(), 0.0);
        // Once a refund is set, beginRefund keeps it instead of resetting it to the amount due.
        doc->setRefund(10.0);
        doc->beginRefund();
        QCOMPARE(doc->header(QStringLiteral("SF")).toDouble(), 10.0);
    }

    // Approval puts the goods back under batch "0" and takes the value off the member's
    // account; cancellation restores both exactly. The average cost keeps the policy's decimals.
    void approveAndCancel_data()
    {
        // Across the rows ZHQK falls by the part not refunded: by 27.69 with no refund, by nothing
        // when the refund covers the total. LJXF falls by the whole amount, and ZJF and SYJF fall
        // by the same cut points.
        QTest::addColumn<bool>("counter");
        QTest::addColumn<double>("stockBefore"); // of batch "0"; -1: no row
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QVariant>("refund");
        QTest::addColumn<QVariantList>("stockAfter");
        QTest::addColumn<QVariantList>("accountAfter");

        // 3 × 9.23 = 27.69: 2 points (27.69 ÷ 10, cut) off 120 keep 银卡 (from 100 points).
        QTest::newRow("new row, no refund, back office")
            << false << -1.0 << 3.0 << QVariant() << QVariantList{3.0, 25.5, 8.5}
            << QVariantList{472.31, 118.0, 98.0, 22.31, 30.0, QStringLiteral("银卡")};
        // 1 × 7.0 + 3 × 8.5 = 32.5 over 4: 8.125 to three decimals, or 8.13 at the counter.
        QTest::newRow("existing row, back office") << false << 1.0 << 3.0 << QVariant(27.69)
                                                   << QVariantList{4.0, 32.5, 8.125}
                                                   << QVariantList{472.31, 118.0, 98.0, 50.0, 30.0, QStringLiteral("银卡")};
        // 3 × 9.22 = 27.66 at the counter: ZJF still falls by 2 (2.766 cut), and the refund of 20
        // leaves 7.66 owed, so ZHQK goes from 50 to 42.34 while LJXF falls by the full 27.66.
        QTest::newRow("existing row, counter") << true << 1.0 << 3.0 << QVariant(20.0)
                                               << QVariantList{4.0, 32.5, 8.13}
                                               << QVariantList{472.34, 118.0, 98.0, 42.34, 30.0, QStringLiteral("银卡")};
        // 30 × 9.23 = 276.9, 27 points: 120 − 27 = 93 falls back to 普通.
        QTest::newRow("points fall below the level") << false << -1.0 << 30.0 << QVariant(276.9)
                                                     << QVariantList{30.0, 255.0, 8.5}
                                                     << QVariantList{223.1, 93.0, 73.0, 50.0, 30.0, QStringLiteral("普通")};
    }
    void approveAndCancel()
    {
        QFETCH(bool, counter);
        QFETCH(double, stockBefore);
        QFETCH(double, quantity);
        QFETCH(QVariant, refund);
        QFETCH(QVariantList, stockAfter);
        QFETCH(QVariantList, accountAfter);
        // Batch "0" starts with stockBefore pieces at cost 7, so its KCJE is 7 × stockBefore.
        if (stockBefore >= 0)
            addStock(db(), QStringLiteral("0001"), QStringLiteral("0"), stockBefore, 7);
        // Snapshots taken before the return, for comparison after the cancellation.
        const QVariantList stock0 = stockRow(db(), QStringLiteral("0001"), QStringLiteral("0"));
        const QVariantList account0 = account(db(), QStringLiteral("0001"));

        ScriptedResponder responder;
        auto doc = typedReturn(quantity, refund,
                               counter ? SalesReturnPolicy::frontCounter() : SalesReturnPolicy::backOffice(2));
        QVERIFY(doc);
        QVERIFY(doc->setApproved(true));
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")), stockAfter);
        QCOMPARE(account(db(), QStringLiteral("0001")), accountAfter);

        // Cancelled from a fresh load, as the back office does.
        SalesReturn stored(dm(), counter ? SalesReturnPolicy::frontCounter() : SalesReturnPolicy::backOffice(2));
        stored.load(ReturnNumber);
        QVERIFY(stored.setApproved(false));
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核成功！"));
        // Only KCSL and KCJE are compared, since CBJJ is not checked after cancellation. A row the
        // approval created stays in place at zero quantity and value.
        if (stockBefore >= 0)
            QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")).mid(0, 2), stock0.mid(0, 2));
        else
            QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")).mid(0, 2), (QVariantList{0.0, 0.0}));
        // Every account figure, JB included, returns to its value before approval.
        QCOMPARE(account(db(), QStringLiteral("0001")), account0);
    }

    // The refund is at most the return's amount due, of its sign and in cents, in both programs:
    // beyond it the till pays out money nothing stands for, against it the customer's debt would
    // fall by more than the goods returned. The approval checks the stored return inside its
    // transaction; a refusal changes nothing.
    void refundWithinTheReturn_data()
    {
        QTest::addColumn<bool>("counter");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("refund");
        QTest::addColumn<QString>("refusal"); // empty: approved

        const QString wrong = QStringLiteral("请输入正确的金额！");
        const QString beyond = SalesReturn::RefundBeyondReturnText;
        // One piece: 9.23 in the back office, 9.22 at the counter.
        QTest::newRow("refund below 0") << false << 1.0 << -20.0 << wrong;
        // A negative quantity makes a negative return: its refund must be 0 or below, and it is
        // measured against the return's size, so −9.24 is beyond −9.23.
        QTest::newRow("refund of a negative return above 0") << false << -1.0 << 5.0 << wrong;
        QTest::newRow("refund of a negative return below 0") << false << -1.0 << -5.0 << "";
        QTest::newRow("refund 0") << false << 1.0 << 0.0 << "";
        QTest::newRow("the whole return") << false << 1.0 << 9.23 << "";
        QTest::newRow("a cent beyond") << false << 1.0 << 9.24 << beyond;
        QTest::newRow("far beyond") << false << 1.0 << 300.0 << beyond;
        QTest::newRow("beyond a negative return") << false << -1.0 << -9.24 << beyond;
        // 5.005 has a fraction of a cent and is refused as a wrong amount, not as beyond the
        // return.
        QTest::newRow("a fraction of a cent") << false << 1.0 << 5.005 << wrong;
        QTest::newRow("counter: the whole return") << true << 1.0 << 9.22 << "";
        QTest::newRow("counter: a cent beyond") << true << 1.0 << 9.23 << beyond;
        QTest::newRow("counter: far beyond") << true << 1.0 << 300.0 << beyond;
        QTest::newRow("counter: refund below 0") << true << 1.0 << -1.0 << wrong;
    }
    void refundWithinTheReturn()
    {
        QFETCH(bool, counter);
        QFETCH(double, quantity);
        QFETCH(double, refund);
        QFETCH(QString, refusal);
        // Batch "0" gets a stock row of 5 at cost 7 before the return is saved.
        addStock(db(), QStringLiteral("0001"), QStringLiteral("0"), 5, 7);
        ScriptedResponder responder;
        auto doc = typedReturn(quantity, refund,
                               counter ? SalesReturnPolicy::frontCounter() : SalesReturnPolicy::backOffice(2));
        QVERIFY(doc);
        // The return is saved and the responder cleared first, so the snapshot holds the stored
        // return and the only texts left to check are the approval's.
        QVERIFY(doc->save());
        responder.clear();
        const QString before = DatabaseText::read(db());
        // The approval succeeds exactly when the row expects no refusal.
        QCOMPARE(doc->setApproved(true), refusal.isEmpty());
        if (refusal.isEmpty()) {
            // An approved refund is stored unchanged in the header's SF.
            QCOMPARE(Database::toNumber(db().scalar(QStringLiteral("select SF from XTD_ZB where ID=?"), {ReturnNumber})),
                     refund);
            return;
        }
        // A refusal shows exactly one text: the approval-failure prefix followed by the reason.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！") + refusal});
        // The whole database reads back as in the snapshot, so the refused approval wrote nothing.
        QCOMPARE(DatabaseText::read(db()), before);
        QVERIFY(!doc->isApproved());
    }

    // Under NOFKC only the step that lowers stock stops: an approval raises it even when batch
    // "0" already stands below 0; its cancellation may not take it below 0.
    void negativeStockStopsOnlyWhenStockFalls()
    {
        // Turns the negative-stock check on for this test only; init sets it back to F before the
        // next one.
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("T"));
        addStock(db(), QStringLiteral("0001"), QStringLiteral("0"), -5, 7);
        ScriptedResponder responder;
        auto doc = typedReturn(2, {});
        QVERIFY(doc->setApproved(true));
        // Batch "0" starts at −5; returning 2 raises it to −3, and the approval still goes
        // through.
        QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")).value(0).toDouble(), -3.0);

        // With KCSL set to 1, cancelling would take the 2 pieces out again and leave −1, which the
        // check refuses.
        db().execute(QStringLiteral("update KC_KCDTB set KCSL=1 where SPBM='0001'"));
        SalesReturn stored(dm(), SalesReturnPolicy::backOffice(2));
        stored.load(ReturnNumber);
        QVERIFY(!stored.setApproved(false));
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核失败！") + StopText);
        // The refused cancellation keeps the return approved and the stock at 1.
        QVERIFY(stored.isApproved());
        QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("0")).value(0).toDouble(), 1.0);
    }

    // A return settled by a customer receipt cannot be cancelled: the receipt would lose its part.
    void settledReturnIsNotCancelled()
    {
        ScriptedResponder responder;
        auto doc = typedReturn(1, {});
        QVERIFY(doc->setApproved(true));
        // A nonzero HK written straight to the stored header marks the return as settled; the
        // cancellation sees it even though the open document was loaded before it was written.
        db().execute(QStringLiteral("update XTD_ZB set HK=5 where ID=?"), {ReturnNumber});
        const QVariantList before = account(db(), QStringLiteral("0001"));
        QVERIFY(!doc->setApproved(false));
        QCOMPARE(responder.lastText(), DocumentTexts::SettledCancelRefused);
        QCOMPARE(account(db(), QStringLiteral("0001")), before);
        // SH stays "T": the stored return is still approved.
        QCOMPARE(db().scalar(QStringLiteral("select SH from XTD_ZB where ID=?"), {ReturnNumber}).toString(),
                 QStringLiteral("T"));
    }

    // An approved return keeps its lines, customer and amounts; date, handler and remark stay
    // open, and a save writes only those.
    void approvedReturnKeepsLinesAndAmounts()
    {
        ScriptedResponder responder;
        auto doc = typedReturn(2, 5.0);
        // Row 0 inserts a second line of one piece, so the return holds 3 × 9.23 = 27.69 over two
        // lines.
        doc->quickEntry(QStringLiteral("SP0001"), 0);
        QVERIFY(doc->setApproved(true));
        // After approval, each change to the lines, customer or refund returns false or −1, and
        // the stored figures below show that none took effect.
        QVERIFY(!doc->lines().removeLine(0));
        QCOMPARE(doc->lines().insertLine(0), -1);
        QVERIFY(!doc->lines().setValue(0, QStringLiteral("SL"), 9.0));
        QVERIFY(!doc->setHeader(QStringLiteral("KHBM"), QStringLiteral("999")));
        QVERIFY(!doc->setRefund(1.0));
        QVERIFY(doc->setHeader(QStringLiteral("BZ"), QStringLiteral("换货")));
        QVERIFY(doc->save());
        // Copying from a sale is refused too, with 0 lines copied; the stored line count confirms
        // that nothing was added.
        QCOMPARE(doc->copyFromSale(QStringLiteral("X")), 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XTD_MX where ID=?"), {ReturnNumber}).toInt(), 2);
        const QSqlRecord head =
            db().rows(QStringLiteral("select KHBM, SF, ZJE, BZ from XTD_ZB where ID=?"), {ReturnNumber}).value(0);
        QCOMPARE(head.value(0).toString(), QStringLiteral("0001"));
        QCOMPARE(head.value(1).toDouble(), 5.0);
        QCOMPARE(head.value(2).toDouble(), 27.69);
        QCOMPARE(head.value(3).toString(), QStringLiteral("换货"));
    }

    // AmountPerPoint is read when the return is made and loaded, not only by "新增": a stored
    // return opened in a fresh run takes goods without a points rule.
    void amountPerPointOfLoadedReturn()
    {
        ScriptedResponder responder;
        {
            // The scope destroys the saving document before the fresh one loads, so the two share
            // only the stored rows.
            auto doc = typedReturn(1, {});
            QVERIFY(doc->save());
        }
        // A counter-policy document in a fresh object; entering at row 0 places the new line
        // first.
        SalesReturn fresh(dm(), SalesReturnPolicy::frontCounter());
        fresh.load(ReturnNumber);
        QCOMPARE(fresh.quickEntry(QStringLiteral("SP0001"), 0).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QVERIFY(responder.messages().isEmpty());
        QCOMPARE(fresh.lines().count(), 2);
        // 10.25 × 0.9 = 9.22 at the counter, a point per 10.
        QCOMPARE(lineValue(fresh, 0, "MXJF"), 0.922);
    }

    // Only an approved sale is copied, at its unit prices, quantities and costs.
    void copyFromSale_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("copied");
        QTest::newRow("approved sale") << "T" << 3;
        QTest::newRow("unapproved sale") << "F" << 0;
        // An empty SH counts as unapproved.
        QTest::newRow("flag missing") << "" << 0;
    }
    void copyFromSale()
    {
        QFETCH(QString, flag);
        QFETCH(int, copied);
        addGoods(db(), QStringLiteral("0002"), 3, 5, 5);
        const QString sale = QStringLiteral("2026031385300007");
        // The sale belongs to customer "999", not to the return's member, and an approved one is
        // still copied.
        db().execute(QStringLiteral("insert into XSD_ZB (ID, KHBM, KHMC, SH) values (?, '999', '散客', ?)"), {sale, flag});
        // Each row is goods, quantity, unit price, purchase price and margin, in the column order
        // of the insert below; all are sold under batch "A".
        const QList<QVariantList> sold{{QStringLiteral("0001"), 2.0, 9.99, 8.0, 3.98},
                                       {QStringLiteral("0002"), 1.5, 4.5, 2.75, 2.63},
                                       {QStringLiteral("0001"), 1.0, 10.0, 8.1, 1.9}};
        for (const QVariantList &l : sold)
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SCPH, SL, DJ, JJ, ML) values (?, ?, 'A', ?, ?, ?, ?)"),
                         {sale, l[0], l[1], l[2], l[3], l[4]});

        ScriptedResponder responder;
        auto doc = returnOf(QStringLiteral("0001"), SalesReturnPolicy::backOffice(2));
        // Text with quotes is taken only as a sale number and matches nothing, so no lines are
        // copied.
        QCOMPARE(doc->copyFromSale(QStringLiteral("' or '1'='1")), 0);
        QCOMPARE(doc->copyFromSale(sale), copied);
        QCOMPARE(doc->lines().count(), copied);
        // Copied lines keep the sale's unit price as both ZQDJ and DJ, along with its cost and
        // margin, but move to batch "0"; the member's 0.9 discount is not applied.
        for (int row = 0; row < copied; ++row) {
            QCOMPARE(doc->lines().value(row, QStringLiteral("SPBM")), sold[row][0]);
            QCOMPARE(lineValue(*doc, row, "SL"), sold[row][1].toDouble());
            QCOMPARE(lineValue(*doc, row, "ZQDJ"), sold[row][2].toDouble());
            QCOMPARE(lineValue(*doc, row, "DJ"), sold[row][2].toDouble());
            QCOMPARE(lineValue(*doc, row, "JJ"), sold[row][3].toDouble());
            QCOMPARE(lineValue(*doc, row, "ML"), sold[row][4].toDouble());
            QCOMPARE(doc->lines().value(row, QStringLiteral("SCPH")).toString(), QStringLiteral("0"));
        }
        if (copied) {
            // 19.98 + 6.75 + 10.00
            QCOMPARE(lineValue(*doc, 1, "JE"), 6.75);
            QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 36.73);
        }
        QVERIFY(responder.messages().isEmpty());
    }

    // A sold line whose goods are gone from the master is refused with its message; the others
    // are copied.
    void copyFromSaleWithGoodsGone()
    {
        const QString sale = QStringLiteral("2026031385300008");
        db().execute(QStringLiteral("insert into XSD_ZB (ID, KHBM, KHMC, SH) values (?, '999', '散客', 'T')"), {sale});
        // Goods "0009" has no master row and sits between two lines of "0001".
        for (const char *goods : {"0001", "0009", "0001"})
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SCPH, SL, DJ, JJ, ML) values (?, ?, 'A', 1, 9, 8, 1)"),
                         {sale, QLatin1String(goods)});
        ScriptedResponder responder;
        auto doc = returnOf(QStringLiteral("0001"), SalesReturnPolicy::backOffice(2));
        // Two lines come across and the missing goods raise one refusal text; copying continues
        // past it.
        QCOMPARE(doc->copyFromSale(sale), 2);
        QCOMPARE(responder.texts(), QStringList{SalesReturn::LineRefusedText});
        QCOMPARE(doc->lines().count(), 2);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(doc->lines().value(row, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
            // Both copied lines keep the sale's unit price of 9.
            QCOMPARE(lineValue(*doc, row, "DJ"), 9.0);
        }
    }

    // A new return has no time of day and counts points from the company's money per point.
    void newReturn()
    {
        ScriptedResponder responder;
        SalesReturn doc(dm(), SalesReturnPolicy::backOffice(2));
        // newDocument starts an unsaved return whose SJ header is empty.
        QVERIFY(doc.newDocument());
        QVERIFY(doc.header(QStringLiteral("SJ")).toString().isEmpty());
        // amountPerPoint returns the XJF of 10 set in init.
        QCOMPARE(doc.amountPerPoint(), 10.0);
    }
};

// Runs the tests under a main without widgets.
QTEST_GUILESS_MAIN(TestSalesReturn)
#include "tst_salesreturn.moc"
