/*
 * Each document kind's line editor, lines(), is tested here. A typed price, discount, points
 * figure or out-of-range product must be refused with a message naming the row, and the line and
 * header must stay as they were. save() and setApproved(true) must check the stored rows again,
 * and a typed amount must yield the unit price. Each test gets a fresh TestHome from init(), with
 * goods 0001 and its stock, points goods A and members M050 and M051 seeded. The test then builds
 * its document through document() or withLine(). m_responder gathers the texts shown to the user
 * and is cleared just before the step under test, so only that step's messages are compared.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "rules/members/redemptiondocument.h"
#include "rules/purchases/purchasedocument.h"
#include "rules/sales/countersale.h"
#include "rules/sales/salesdocument.h"
#include "rules/sales/salesreturn.h"
#include "rules/stock/stocktakedocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

// Every document kind with lines, in both programs: a price below 0 is refused as it is typed
// and on the stored row, an amount is its price times its quantity, and a refused change leaves
// the line as it was.
namespace {

// Both names are shared by the data rows and by document(), which picks the counter-sale and
// front-counter return classes by comparing against them.
const QString Counter = QStringLiteral("前台销售");
const QString CounterReturn = QStringLiteral("前台退货");
// The order matters: Kinds.mid(0, 6) takes the four sales kinds and the two purchase kinds, and
// Kinds.mid(0, 4) takes only the four sales kinds, so any new kind belongs after them.
const QStringList Kinds{QStringLiteral("销售出库单"), Counter, QStringLiteral("销售退货单"), CounterReturn,
                        QStringLiteral("采购入库单"), QStringLiteral("采购退货单"), QStringLiteral("盘点单"),
                        QStringLiteral("兑换积分单")};

// Redemption lines use the points goods A seeded into BM_JFSP, and every other kind uses 0001 from
// BM_SP; the same code appears in the expected messages, as in 第1行（A）.
QString goodsOf(const QString &kind)
{
    return kind == QStringLiteral("兑换积分单") ? QStringLiteral("A") : QStringLiteral("0001");
}

} // namespace

// QTest runs each private slot as a test, calling init() before it and cleanup() after it, and a
// slot named with _data supplies its rows.
class TestLineRule : public QObject
{
    Q_OBJECT
private:
    // Owned here and rebuilt for each test, so dm() and db() are valid only between init() and
    // cleanup().
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedResponder> m_responder;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    QSqlRecord customer(const QString &code)
    {
        return db().rows(QStringLiteral("select * from BM_KH where BM=?"), {code}).value(0);
    }

    // The kind string picks the class and its policy: backOffice(2) for the back-office return,
    // frontCounter() for the counter return. Any string not matched falls through to
    // RedemptionDocument. Null is returned when newDocument() fails, so callers check the pointer
    // with QVERIFY.
    std::unique_ptr<DocumentRecord> document(const QString &kind, const QString &member = QStringLiteral("M050"))
    {
        std::unique_ptr<DocumentRecord> doc;
        if (kind == QStringLiteral("销售出库单"))
            doc = std::make_unique<SalesDocument>(dm());
        else if (kind == Counter)
            doc = std::make_unique<CounterSale>(dm());
        else if (kind == QStringLiteral("销售退货单"))
            doc = std::make_unique<SalesReturn>(dm(), SalesReturnPolicy::backOffice(2));
        else if (kind == CounterReturn)
            doc = std::make_unique<SalesReturn>(dm(), SalesReturnPolicy::frontCounter());
        else if (kind == QStringLiteral("采购入库单"))
            doc = std::make_unique<PurchaseDocument>(dm(), PurchaseDocument::Kind::Receipt);
        else if (kind == QStringLiteral("采购退货单"))
            doc = std::make_unique<PurchaseDocument>(dm(), PurchaseDocument::Kind::Return);
        else if (kind == QStringLiteral("盘点单"))
            doc = std::make_unique<StocktakeDocument>(dm());
        else
            doc = std::make_unique<RedemptionDocument>(dm());
        if (!doc->newDocument())
            return nullptr;
        // Only a document whose class casts to SalesDocument takes the member's customer record;
        // qobject_cast yields null for every other class.
        if (auto *sale = qobject_cast<SalesDocument *>(doc.get()))
            sale->takeCustomer(customer(member));
        // The redemption document is tied to its member through the header fields KHBM and KH,
        // with KH taken from the MC column of the member's BM_KH row.
        if (kind == QStringLiteral("兑换积分单")) {
            doc->setHeader(QStringLiteral("KHBM"), member);
            doc->setHeader(QStringLiteral("KH"), customer(member).value(QStringLiteral("MC")));
        }
        return doc;
    }

    // A document of `kind` with one line of its goods.
    std::unique_ptr<DocumentRecord> withLine(const QString &kind)
    {
        auto doc = document(kind);
        if (!doc)
            return nullptr;
        // The row that insertLine() returns is used for the goods code, rather than assuming row
        // 0.
        const int row = doc->lines().insertLine(0);
        doc->lines().setValue(row, QStringLiteral("SPBM"), goodsOf(kind));
        // Setting SPBM is what accepts the goods; a refused code takes the line away again, so a
        // count other than 1 means the goods were not taken, and the responder's texts are logged
        // to show why.
        if (doc->lines().count() != 1) {
            qWarning() << "no line:" << m_responder->texts();
            return nullptr;
        }
        return doc;
    }

private slots:
    // Each test gets a fresh home, a clock fixed at one moment and user 853 logged in.
    // PriceDecimals is set to 2, matching the two-place prices the rows expect, such as 83.33.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        dm().PriceDecimals = 2;
        const Database &d = db();
        d.execute(QStringLiteral("update BM_GSXX set XJF=10, MR_GHS='G01', MR_GHSMC='丰收批发'"));
        d.execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G01', '丰收批发')"));
        // Goods 0001 have JJ 60 and LSJ 100; the stock row below holds 100 units at CBJJ 60, which
        // makes its KCJE of 6000.
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, DW, JP, JJ, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, TDZ, TJF) "
                                 "values ('0001', '牛奶', '6901234567892', '盒', 'NN', 60, 100, 100, 0, 0, 0, 0, 1, 1)"));
        d.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                 "values ('0001', 'A', '2027-01-01', 100, 6000, 60)"));
        // The points goods A has KCSL 5 and JF 10.
        d.execute(QStringLiteral("insert into BM_JFSP (BM, MC, DW, KCSL, JF) values ('A', '杯子', '个', 5, 10)"));
        // M050, the default member of document(), has ZK 1; M051 has ZK -1, the below-zero
        // discount memberDiscountBelowZero relies on.
        d.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZJF, DXJF, SYJF, ZHYE, ZHQK) values "
                                 "('M050', '王五', 'WW', '原价', 1, 100, 0, 100, 50, 0), "
                                 "('M051', '赵六', 'ZL', '原价', -1, 0, 0, 0, 0, 0)"));
        m_responder = std::make_unique<ScriptedResponder>();
    }
    // Setting the clock to an empty QDateTime stops the fixed time from carrying into later tests.
    void cleanup()
    {
        m_responder.reset();
        m_home.reset();
        Clock::set({});
    }

    // A price typed below 0: refused with the line named, and the line and totals stay as they were.
    void typedPriceBelowZero_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // Row 1 and goods 0001 come from withLine(); every kind except redemption shares this
        // unit-price text.
        const QString unit = QStringLiteral("第1行（0001）：单价不能小于0！");
        QTest::newRow("sale, unit price") << "销售出库单" << "DJ" << unit;
        QTest::newRow("sale, discount") << "销售出库单" << "ZK" << "第1行（0001）：折扣率不能小于0！";
        QTest::newRow("sale, list price") << "销售出库单" << "ZQDJ" << "第1行（0001）：原价不能小于0！";
        QTest::newRow("counter sale, unit price") << Counter << "DJ" << unit;
        QTest::newRow("counter sale, discount") << Counter << "ZK" << "第1行（0001）：折扣率不能小于0！";
        QTest::newRow("return, unit price") << "销售退货单" << "DJ" << unit;
        QTest::newRow("counter return, discount") << CounterReturn << "ZK" << "第1行（0001）：折扣率不能小于0！";
        QTest::newRow("counter return, unit price") << CounterReturn << "DJ" << unit;
        QTest::newRow("receipt, unit price") << "采购入库单" << "DJ" << unit;
        QTest::newRow("receipt, discount") << "采购入库单" << "ZK" << "第1行（0001）：折扣率不能小于0！";
        QTest::newRow("purchase return, unit price") << "采购退货单" << "DJ" << unit;
        // The stocktake's price field is XJE, yet its refusal uses the same unit-price caption as
        // DJ.
        QTest::newRow("stocktake, unit price") << "盘点单" << "XJE" << unit;
        QTest::newRow("redemption, points") << "兑换积分单" << "JF" << "第1行（A）：积分不能小于0！";
    }
    // The quantity is set to 2 first so that the line has non-zero derived figures; comparing the
    // snapshots afterwards shows the refused -1 changed none of them, nor any header total.
    void typedPriceBelowZero()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, message);
        auto doc = withLine(kind);
        QVERIFY(doc);
        doc->lines().setValue(0, QStringLiteral("SL"), 2.0);
        const QVariantMap line = doc->lines().line(0);
        const QVariantMap header = doc->headerValues();
        m_responder->clear();
        // setValue returns false on refusal, and exactly one message is expected, not one for each
        // derived field.
        QVERIFY(!doc->lines().setValue(0, field, -1.0));
        QCOMPARE(m_responder->texts(), QStringList{message});
        QCOMPARE(doc->lines().line(0), line);
        QCOMPARE(doc->headerValues(), header);
    }

    // A product beyond the amount range: "金额超出范围！", and the cell holds what it held, with
    // the figures worked out from it.
    void productBeyondRangeKeepsTheLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        // Each value is chosen so that its product with the line's other figures is one the test
        // expects to be refused as out of range.
        for (const QString &kind : {QStringLiteral("销售出库单"), Counter, QStringLiteral("销售退货单"), CounterReturn,
                                    QStringLiteral("采购入库单"), QStringLiteral("采购退货单")})
            QTest::addRow("%s, quantity", qPrintable(kind)) << kind << "SL" << 200000000.0;
        // With the quantity of 2 set in the test, DJ 8999999999 gives a product of 17999999998.
        QTest::newRow("sale, unit price") << "销售出库单" << "DJ" << 8999999999.0;
        QTest::newRow("stocktake, counted") << "盘点单" << "XSL" << 200000000.0;
        QTest::newRow("stocktake, unit price") << "盘点单" << "XJE" << 8999999999.0;
    }
    void productBeyondRangeKeepsTheLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(double, value);
        auto doc = withLine(kind);
        QVERIFY(doc);
        // A stocktake counts in XSL and every other kind counts in SL, so the quantity of 2 goes
        // into whichever field the kind uses.
        doc->lines().setValue(0, kind == QStringLiteral("盘点单") ? QStringLiteral("XSL") : QStringLiteral("SL"), 2.0);
        const QVariantMap line = doc->lines().line(0);
        const QVariantMap header = doc->headerValues();
        m_responder->clear();
        QVERIFY(!doc->lines().setValue(0, field, value));
        // The expected text is taken from Decimal::RangeError::text(), not written out, so it
        // follows that class.
        QCOMPARE(m_responder->texts(), QStringList{Decimal::RangeError::text()});
        QCOMPARE(doc->lines().line(0), line);
        QCOMPARE(doc->headerValues(), header);
    }

    // A goods code refused in a line that has goods puts back the line's code and figures; the
    // line stays.
    void refusedCodeKeepsTheLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("sale") << "销售出库单" << "您输入的编码不存在！";
        QTest::newRow("counter sale") << Counter << "您输入的编码不存！";
        QTest::newRow("return") << "销售退货单" << "您输入的编码不存！";
        QTest::newRow("counter return") << CounterReturn << "您输入的编码不存！";
        QTest::newRow("receipt") << "采购入库单" << "您输入的编码不存！";
        QTest::newRow("purchase return") << "采购退货单" << "您输入的编码不存！";
        QTest::newRow("stocktake") << "盘点单" << "您输入的编码不存！";
        QTest::newRow("redemption") << "兑换积分单" << "您输入的编码不存！";
    }
    // 6910000000024 is not seeded anywhere in init(), so every kind refuses it. The line, which
    // already holds goods, must keep its old code, its quantity of 4 and its derived figures.
    void refusedCodeKeepsTheLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        auto doc = withLine(kind);
        QVERIFY(doc);
        doc->lines().setValue(0, kind == QStringLiteral("盘点单") ? QStringLiteral("XSL") : QStringLiteral("SL"), 4.0);
        const QVariantMap line = doc->lines().line(0);
        const QVariantMap header = doc->headerValues();
        m_responder->clear();
        QVERIFY(!doc->lines().setValue(0, QStringLiteral("SPBM"), QStringLiteral("6910000000024")));
        QCOMPARE(m_responder->texts(), QStringList{message});
        QCOMPARE(doc->lines().count(), 1);
        QCOMPARE(doc->lines().line(0), line);
        QCOMPARE(doc->headerValues(), header);
        // A line just started (no code yet) still goes.
        const int row = doc->lines().insertLine(1);
        QVERIFY(!doc->lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("6910000000024")));
        QCOMPARE(doc->lines().count(), 1);
    }

    // Whatever put a line into memory, the save and the approval check the stored rows: the
    // refusal names the line, and nothing in the database moves.
    void storedLineRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("changes"); // field=value;...
        QTest::addColumn<QString>("message");
        // Each kind gets its own price field set to -100, plus its amount field, except on
        // redemption lines, which get only JF. The message caption is 积分 for redemption and 单价
        // otherwise, for example 第1行（0001）：单价不能小于0！.
        for (const QString &kind : Kinds) {
            const QString price = kind == QStringLiteral("盘点单")     ? QStringLiteral("XJE")
                                  : kind == QStringLiteral("兑换积分单") ? QStringLiteral("JF")
                                                                          : QStringLiteral("DJ");
            const QString caption = kind == QStringLiteral("兑换积分单") ? QStringLiteral("积分") : QStringLiteral("单价");
            const QString amount = kind == QStringLiteral("盘点单") ? QStringLiteral("YKJE=-100") : QStringLiteral("JE=-100");
            QTest::addRow("%s, negative price", qPrintable(kind))
                << kind << price + QStringLiteral("=-100;") + (kind == QStringLiteral("兑换积分单") ? QString() : amount)
                << QStringLiteral("第1行（%1）：%2不能小于0！").arg(goodsOf(kind), caption);
        }
        // Only the six sales and purchase kinds get this row. DJ 100 × SL 100000000 is
        // 10000000000, yet JE holds 100, and the message prints the figures as they are stored.
        for (const QString &kind : Kinds.mid(0, 6))
            QTest::addRow("%s, amount against quantity", qPrintable(kind))
                << kind << "DJ=100;SL=100000000;JE=100"
                << "第1行（0001）：金额100不等于单价100×数量100000000！";
        // DJ 11.11 × SL 3 = 33.33, one off the stored 34.33.
        QTest::newRow("sale, amount a yuan off") << "销售出库单" << "DJ=11.11;SL=3;JE=34.33"
                                                << "第1行（0001）：金额34.33不等于单价11.11×数量3！";
        // XJE 60 × YKSL 2 = 120 against a YKJE of -120, so a difference in sign alone is refused
        // like any other difference.
        QTest::newRow("stocktake, gain against its value") << "盘点单" << "XJE=60;YKSL=2;YKJE=-120"
                                                          << "第1行（0001）：盈亏金额-120不等于单价60×盈亏数量2！";
    }
    // setValueQuietly accepts values that setValue refuses, which is how a bad row reaches memory
    // here. Both save() and setApproved(true) must then refuse with 保存失败！ in front of the line
    // message. DatabaseText::read taken before and after shows that no stored data changed.
    void storedLineRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, changes);
        QFETCH(QString, message);
        auto doc = withLine(kind);
        QVERIFY(doc);
        for (const QString &change : changes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = change.split(QLatin1Char('='));
            QVERIFY(doc->lines().setValueQuietly(0, p.at(0), p.at(1).toDouble()));
        }
        const QString before = DatabaseText::read(db());
        m_responder->clear();
        QVERIFY(!doc->save());
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("保存失败！") + message});
        QCOMPARE(DatabaseText::read(db()), before);
        // The responder is cleared again so the approval's refusal is compared on its own; it must
        // carry the same message as the save.
        m_responder->clear();
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("保存失败！") + message});
        QCOMPARE(DatabaseText::read(db()), before);
    }

    // Sound lines of every kind still save and approve.
    void soundLinesApprove_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : Kinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }
    // The quantity of 3 goes into XSL or SL, then approval must succeed with a last message
    // containing 成功. A sales return gets beginRefund() before approval; the other kinds approve
    // straight away.
    void soundLinesApprove()
    {
        QFETCH(QString, kind);
        auto doc = withLine(kind);
        QVERIFY(doc);
        doc->lines().setValue(0, kind == QStringLiteral("盘点单") ? QStringLiteral("XSL") : QStringLiteral("SL"), 3.0);
        if (auto *ret = qobject_cast<SalesReturn *>(doc.get()))
            ret->beginRefund();
        m_responder->clear();
        QVERIFY(doc->setApproved(true));
        QVERIFY(m_responder->lastText().contains(QStringLiteral("成功")));
    }

    // A member whose discount is below 0: no line is priced below 0 at the counter or in the
    // back office, and nothing is due.
    void memberDiscountBelowZero_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : Kinds.mid(0, 4))
            QTest::newRow(qPrintable(kind)) << kind;
    }
    // Member M051 carries ZK -1. Quick entry of 0001 must be refused with the discount message and
    // report NotFound. No line may be left, and the header's ZJE must be zero.
    void memberDiscountBelowZero()
    {
        QFETCH(QString, kind);
        auto doc = document(kind, QStringLiteral("M051"));
        QVERIFY(doc);
        m_responder->clear();
        const auto entry = doc->quickEntry(QStringLiteral("0001"), -1);
        QCOMPARE(entry.outcome, DocumentRecord::EntryOutcome::NotFound);
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("第1行（0001）：折扣率不能小于0！")});
        QCOMPARE(doc->lines().count(), 0);
        QVERIFY(Decimal::isZero(Database::toNumber(doc->header(QStringLiteral("ZJE")))));
    }

    // An amount typed on a line stays; the unit price becomes what the amount stands for.
    void typedAmountGivesThePrice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amountField");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("price");
        // 250 / 3 = 83.333…, which is expected as 83.33, while JE keeps the 250 that was typed.
        QTest::newRow("sale") << "销售出库单" << "JE" << 250.0 << 83.33;
        QTest::newRow("counter sale") << Counter << "JE" << 250.0 << 83.33;
        // 150 / 3 = 50.
        QTest::newRow("receipt") << "采购入库单" << "JE" << 150.0 << 50.0;
        QTest::newRow("purchase return") << "采购退货单" << "JE" << 150.0 << 50.0;
        // On the stocktake, YKJE 150 spread over a gain of 3 gives XJE 50.
        QTest::newRow("stocktake") << "盘点单" << "YKJE" << 150.0 << 50.0;
    }
    void typedAmountGivesThePrice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, amountField);
        QFETCH(double, amount);
        QFETCH(double, price);
        auto doc = withLine(kind);
        QVERIFY(doc);
        // The stocktake counts 3 more than the books.
        doc->lines().setValue(0, kind == QStringLiteral("盘点单") ? QStringLiteral("XSL") : QStringLiteral("SL"),
                              kind == QStringLiteral("盘点单") ? 103.0 : 3.0);
        // The amount goes through setValue, not quietly, so no message may appear. The save must
        // then pass even though 83.33 × 3 = 249.99, not the stored 250.
        m_responder->clear();
        QVERIFY(doc->lines().setValue(0, amountField, amount));
        QVERIFY(m_responder->texts().isEmpty());
        QCOMPARE(Database::toNumber(doc->lines().value(0, amountField)), amount);
        const QString priceField = kind == QStringLiteral("盘点单") ? QStringLiteral("XJE") : QStringLiteral("DJ");
        QCOMPARE(Database::toNumber(doc->lines().value(0, priceField)), price);
        QVERIFY(doc->save());
    }
};

// This runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLineRule)
#include "tst_linerule.moc"
