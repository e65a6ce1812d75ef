/*
 * Tests PurchaseDocument for receipts and returns: filling lines from goods, price and amount
 * arithmetic under PriceDecimals, paid and unpaid amounts, supplier lookup, the batch a return
 * line takes, approval and cancellation over stock and the supplier's account, and quick entry.
 * Each test gets a fresh TestHome from init(), with a fixed clock, a logged-in user, three goods
 * and one default supplier; cleanup() drops the TestHome and clears the clock. Messages are
 * captured by a ScriptedResponder or a WritingResponder. Each installs itself for its lifetime, so
 * it must exist before the document calls whose messages a test checks. The helpers read KC_KCDTB
 * and BM_GHS directly, so expectations compare what was stored, not what the document holds.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "rules/documents/documenttexts.h"
#include "rules/purchases/purchasedocument.h"
#include "rules/stock/stockposting.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QTest>

namespace {

using Kind = PurchaseDocument::Kind;

// Code of the only supplier, inserted in init() and made the default in BM_GSXX, so new documents
// start with it in GHSBM.
const QString Supplier = QStringLiteral("G01");
// Expected after a successful approval; approvalPostsStockAndSupplier treats a message list
// without it as an approval that must be refused.
const QString Approved = QStringLiteral("审核通过成功！");
const QString Cancelled = QStringLiteral("取消审核成功！");

// The three stock columns of one KC_KCDTB row, in the order addStock and stored() use.
struct Figures
{
    double kcsl = 0, kcje = 0, cbjj = 0;
};

// "10/30/3" as KCSL/KCJE/CBJJ.
Figures figures(const QString &text)
{
    const QStringList p = text.split(QLatin1Char('/'));
    return {p.value(0).toDouble(), p.value(1).toDouble(), p.value(2).toDouble()};
}

// Stored values compared exactly: a residue such as 5.55e-17 must fail.
QString stored(const Database &db, const QString &goods, const QString &batch)
{
    // Any count other than exactly one row for the goods and batch reads as "none", so a
    // duplicated batch row also fails the comparison.
    const auto rows = db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch});
    if (rows.size() != 1)
        return QStringLiteral("none");
    const QSqlRecord &r = rows.first();
    // A tiny residue such as 5.55e-17 prints in exponent form rather than as 0, so it cannot pass
    // for an expected "0".
    return QStringLiteral("%1/%2/%3").arg(r.value(0).toDouble()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble());
}

QString supplierAccount(const Database &db)
{
    // value(0) on an empty result gives an empty record whose values read as 0, so a missing
    // supplier shows as "0/0".
    const auto r = db.rows(QStringLiteral("select LJJE, ZHQK from BM_GHS where BM=?"), {Supplier}).value(0);
    return QStringLiteral("%1/%2").arg(r.value(0).toDouble()).arg(r.value(1).toDouble());
}

// Answers like ScriptedResponder and, at the negative-stock warning, tries a write through
// another connection: it only gets through when no transaction of ours is open.
class WritingResponder : public Messages::Responder
{
public:
    // The previous responder is saved and restored in the destructor, so responders nested in one
    // scope unwind in reverse order of construction.
    explicit WritingResponder(Database &other) : m_other(other), m_previous(Messages::responder())
    {
        Messages::setResponder(this);
    }
    ~WritingResponder() override { Messages::setResponder(m_previous); }
    Messages::Answer show(const Messages::Message &m) override
    {
        texts << m.text;
        // Only the negative-stock warning triggers the write; every other text is just recorded
        // and answered.
        if (m.text == PurchaseDocument::NegativeStockText) {
            try {
                // If the approval still holds its write lock, the short lock timeout set by the
                // test makes this throw DbError, and its text is recorded instead of "written".
                Transaction tx(m_other);
                m_other.execute(QStringLiteral("update BM_GHS set BZ='写入' where BM=?"), {Supplier});
                tx.commit();
                writes << QStringLiteral("written");
            } catch (const DbError &e) {
                writes << e.text();
            }
        }
        // Answers as the defaults of the message's buttons, so the document continues as if the
        // user accepted.
        return Messages::defaultAnswer(m.buttons);
    }
    QStringList texts;
    QStringList writes;

private:
    // Held by reference: the test's second connection must outlive the responder.
    Database &m_other;
    Messages::Responder *m_previous;
};

} // namespace

class TestPurchaseDocument : public QObject
{
    Q_OBJECT
private:
    // Recreated in init() for every test function and data row, so rows inserted by one case never
    // reach the next.
    std::unique_ptr<TestHome> m_home;

    // The document manager's own connection, so rows inserted here are visible to the documents
    // under test.
    const Database &db() { return m_home->dm().db(); }
    void addStock(const QString &goods, const QString &batch, const QString &values, const QString &expiry)
    {
        const Figures f = figures(values);
        // An empty expiry stores NULL; otherwise midnight is appended, e.g. "2024-12-01" becomes
        // "2024-12-01 00:00:00", the form in which YXQZ later comes back on the lines.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
                     {goods, batch, expiry.isEmpty() ? QVariant() : QVariant(expiry + QStringLiteral(" 00:00:00")),
                      f.kcsl, f.kcje, f.cbjj});
    }
    // A new document with one line of goods 0001 (a return takes its batch by the rule).
    int startLine(PurchaseDocument &doc)
    {
        // Returns -1 when no new document could be started; only approvalPostsStockAndSupplier
        // checks for it.
        if (!doc.newDocument())
            return -1;
        const int row = doc.lines().insertLine(0);
        // The document number goes on the line before its code, because setting SPBM is what fills
        // the line from the goods.
        doc.lines().setValue(row, QStringLiteral("ID"), doc.number());
        doc.lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("0001"));
        // Setting the code can move or remove the line, so its row is looked up again by line id
        // instead of reusing row.
        return doc.lines().rowOf(doc.lines().lineId(row));
    }
    static QString lineText(const PurchaseDocument &doc, int row, const QStringList &fields)
    {
        QStringList out;
        for (const QString &f : fields) {
            const QVariant v = doc.lines().value(row, f);
            // Doubles print through QString::number, so 1.0 shows as "1" and 2.5 as "2.5"; other
            // values, such as the expiry, print with toString().
            out << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
        }
        return out.join(QLatin1Char('|'));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Fixed at 2024-03-05 09:00; new receipt lines are expected to carry the expiry 2026-03-05
        // 00:00:00, two years on.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &d = db();
        // Goods 0001 has every descriptive field and JJ 2.5; 0002 (JP MB, JJ 4) and 0003 (JP NF,
        // JJ 80) have few fields. The JP codes are what quick-entry searches match.
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, XH, DW, SCCJ, JX, JP, JJ) values "
                                 "('0001', '牛奶', '6901234567892', '250ml', '盒', '光明', '液体', 'NN', 2.5)"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, JJ) values ('0002', '面包', '6901234567908', 'MB', 4)"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, JJ) values ('0003', '奶粉', '6901234567915', 'NF', 80)"));
        // LJJE 100 and ZHQK 20 are the starting account that the approval expectations add to or
        // subtract from.
        d.execute(QStringLiteral("insert into BM_GHS (BM, MC, LJJE, ZHQK) values (?, '丰收批发', 100, 20)"), {Supplier});
        d.execute(QStringLiteral("update BM_GSXX set MR_GHS=?, MR_GHSMC='丰收批发'"), {Supplier});
    }
    void cleanup()
    {
        m_home.reset();
        // An empty QDateTime takes the fixed time off again.
        Clock::set({});
    }

    void newReceiptFillsFromTheGoods()
    {
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Receipt);
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.header(QStringLiteral("GHSBM")).toString(), Supplier);
        QCOMPARE(doc.header(QStringLiteral("GHSMC")).toString(), QStringLiteral("丰收批发"));
        // A new receipt starts with the paid switch at "f"; enterPaidBox turns it to "T".
        QCOMPARE(doc.paidSwitch(), QStringLiteral("f"));
        // Lower-case "nn" still finds goods 0001 with JP "NN".
        QCOMPARE(doc.quickEntry(QStringLiteral("nn"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        // The receipt batch defaults to "0". ZQDJ and DJ take JJ 2.5, ZK 1 and SL 1 give JE 2.5,
        // and the expiry is the clock date two years on.
        QCOMPARE(lineText(doc, 0, {"SPMC", "TXM", "XH", "DW", "SCCJ", "JX", "SCPH", "ZQDJ", "ZK", "DJ", "SL", "JE", "YXQZ"}),
                 QStringLiteral("牛奶|6901234567892|250ml|盒|光明|液体|0|2.5|1|2.5|1|2.5|2026-03-05 00:00:00"));
        // A code that is not a goods removes its line.
        const int row = doc.lines().insertLine(1);
        // 9999 is no goods, so its line disappears: the count is back to 1 and exactly one message
        // is shown.
        doc.lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("9999"));
        QCOMPARE(doc.lines().count(), 1);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
    }

    // Edits "field=value;..." on a new line of a goods with purchase price JJ.
    void receiptLineArithmetic_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<QString>("line"); // ZQDJ|ZK|DJ|SL|JE
        // Cost 12.5 with 0 price decimals: DJ rounds half up to 13, and JE = 13 × 1 = 13.
        QTest::newRow("price to 0 decimals") << 0 << 12.5 << "" << "12.5|1|13|1|13";
        // Typing DJ 11 and then SL 1.5 gives JE 16.5: the amount keeps 2 decimals although prices
        // keep 0.
        QTest::newRow("price then quantity") << 0 << 12.5 << "DJ=11;SL=1.5" << "12.5|1|11|1.5|16.5";
        QTest::newRow("discount rounds to price decimals") << 0 << 12.5 << "SL=1.5;ZK=0.9" << "12.5|0.9|11|1.5|17";
        // 2.675 has no exact double value; rounding half up on its decimal value still gives 2.68.
        QTest::newRow("half up on the decimal value") << 2 << 2.675 << "" << "2.675|1|2.68|1|2.68";
        // A typed DJ of 3.335 stays unrounded; JE = 3.335 × 3 = 10.005, which rounds half up to
        // 10.01.
        QTest::newRow("amount of quantity to 2") << 2 << 3.335 << "DJ=3.335;SL=3" << "3.335|1|3.335|3|10.01";
        // DJ = 3.33 × 0.85 = 2.8305, rounded to 3 decimals 2.831; JE = 2.831 × 3 = 8.493.
        QTest::newRow("discount to 3 decimals") << 3 << 3.33 << "SL=3;ZK=0.85" << "3.33|0.85|2.831|3|8.493";
        // A typed amount stays, and the unit price becomes what it stands for.
        QTest::newRow("typed amount stays") << 2 << 4.0 << "JE=7.5;BZ=赠品;ZQDJ=5" << "5|1|7.5|1|7.5";
        // JE 7.5 at SL 1 made DJ 7.5; changing SL to 2 then gives JE = 7.5 × 2 = 15.
        QTest::newRow("until the quantity changes") << 2 << 4.0 << "JE=7.5;SL=2" << "4|1|7.5|2|15";
        // With SL 3, a typed JE of 10 stays and DJ becomes 10 / 3 = 3.33 at 2 decimals.
        QTest::newRow("typed amount of three") << 2 << 4.0 << "SL=3;JE=10" << "4|1|3.33|3|10";
    }
    void receiptLineArithmetic()
    {
        QFETCH(int, decimals);
        QFETCH(double, cost);
        QFETCH(QString, edits);
        QFETCH(QString, line);
        // Set before the document is made, so every rounding in this case uses it.
        m_home->dm().PriceDecimals = decimals;
        db().execute(QStringLiteral("update BM_SP set JJ=? where BM='0001'"), {cost});
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Receipt);
        const int row = startLine(doc);
        for (const QString &edit : edits.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = edit.split(QLatin1Char('='));
            // BZ is a text field; every other edit is typed as a number.
            const QVariant value = p.at(0) == QLatin1String("BZ") ? QVariant(p.at(1)) : QVariant(p.at(1).toDouble());
            QVERIFY(doc.lines().setValue(row, p.at(0), value));
        }
        QCOMPARE(lineText(doc, row, {"ZQDJ", "ZK", "DJ", "SL", "JE"}), line);
        // With a single line, the header total must equal that line's JE rounded to cents.
        QCOMPARE(doc.header(QStringLiteral("ZJE")).toDouble(), Decimal::roundHalfUp(doc.lines().value(row, "JE").toDouble(), 2));
        // None of these edits may raise a message.
        QVERIFY(responder.messages().isEmpty());
    }

    void paidAmountAndUnpaidRest()
    {
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Receipt);
        QVERIFY(doc.newDocument());
        const auto unpaid = [&] { return doc.header(QStringLiteral("QK")); };
        // No lines: entering the box makes the paid amount and the rest 0.
        doc.enterPaidBox();
        QCOMPARE(doc.paidSwitch(), QStringLiteral("T"));
        QCOMPARE(doc.header(QStringLiteral("SF")).toDouble(), 0.0);
        QCOMPARE(unpaid().toDouble(), 0.0);
        // Clears the box so the next enterPaidBox finds it empty.
        doc.setPaidText(QString());
        // "MB" adds goods 0002 at JJ 4; SL 2.5 then gives ZJE 10.
        doc.quickEntry(QStringLiteral("MB"), -1);
        doc.lines().setValue(0, QStringLiteral("SL"), 2.5);
        QCOMPARE(doc.header(QStringLiteral("ZJE")).toDouble(), 10.0);
        QCOMPARE(unpaid().toDouble(), 10.0); // nothing paid: the whole total
        // An empty paid box takes the total, 10, which leaves QK at 0.
        doc.enterPaidBox();                  // an empty paid box takes the total
        QCOMPARE(doc.header(QStringLiteral("SF")).toDouble(), 10.0);
        QCOMPARE(unpaid().toDouble(), 0.0);
        // Full-width digits read as 12. 10 - 12 would be negative, so QK stops at 0.
        doc.setPaidText(QStringLiteral("１２"));
        QCOMPARE(unpaid().toDouble(), 0.0); // never below 0
        doc.setPaidText(QStringLiteral("3.5"));
        QCOMPARE(unpaid().toDouble(), 6.5);
        // SL 3 makes ZJE 12, so with 3.5 paid QK = 12 - 3.5 = 8.5.
        doc.lines().setValue(0, QStringLiteral("SL"), 3.0);
        QCOMPARE(unpaid().toDouble(), 8.5);
        // "3,5" is not read as an amount: save() refuses with a message and writes no RKD_ZB row.
        doc.setPaidText(QStringLiteral("3,5"));
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), QStringLiteral("请输入正确的金额！"));
        QVERIFY(!db().exists(QStringLiteral("select 1 from RKD_ZB")));
        doc.setPaidText(QStringLiteral("4"));
        QVERIFY(doc.save());
        const auto head = db().rows(QStringLiteral("select ZSL, ZJE, SF, QK from RKD_ZB")).value(0);
        // The saved header holds ZSL 3, ZJE 12, SF 4 and QK = 12 - 4 = 8.
        QCOMPARE(QStringLiteral("%1/%2/%3/%4").arg(head.value(0).toDouble()).arg(head.value(1).toDouble())
                     .arg(head.value(2).toDouble()).arg(head.value(3).toDouble()),
                 QStringLiteral("3/12/4/8"));
    }

    void supplierLookup()
    {
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Return);
        QVERIFY(doc.newDocument());
        // An unknown code clears both supplier boxes and shows one message.
        QVERIFY(!doc.lookupSupplier(QStringLiteral("G99")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您所输入的编码不存在！")});
        QVERIFY(doc.header(QStringLiteral("GHSBM")).toString().isEmpty());
        QVERIFY(doc.header(QStringLiteral("GHSMC")).toString().isEmpty());
        // Lower-case "g01" still finds G01, and GHSBM keeps the text as typed, as the check after
        // the fault shows.
        QVERIFY(doc.lookupSupplier(QStringLiteral("g01")));
        QCOMPARE(doc.header(QStringLiteral("GHSMC")).toString(), QStringLiteral("丰收批发"));

        // A supplier that cannot be read is not one that does not exist: the boxes stay.
        responder.clear();
        {
            // While broken lives, reads of BM_GHS fail with the given text. Leaving the scope ends
            // the fault before the header is checked.
            TestFaults::FailedReads broken(QStringLiteral("BM_GHS"), QStringLiteral("磁盘I/O错误"));
            QVERIFY(!doc.lookupSupplier(QStringLiteral("G99")));
        }
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        // A failed read leaves the supplier found earlier in both boxes.
        QCOMPARE(doc.header(QStringLiteral("GHSBM")).toString(), QStringLiteral("g01"));
        QCOMPARE(doc.header(QStringLiteral("GHSMC")).toString(), QStringLiteral("丰收批发"));
    }

    // Which batch a return line takes: the row found or picked, else the batch rule.
    void returnLineBatch_data()
    {
        QTest::addColumn<QString>("entry");  // "code:X", "search:X", "pick:X/batch"
        QTest::addColumn<QString>("line");   // SCPH|YXQZ|DJ|JE, or empty when refused
        QTest::addColumn<QString>("message");
        // Goods 0001 has "" at 0 stock (expiry 2024-01-01), B1 with 5 and B2 with 3. B2 has the
        // earliest expiry among the rows with stock, and DJ takes its CBJJ 2.6.
        QTest::newRow("code: earliest expiry in stock") << "code:0001" << "B2|2024-12-01 00:00:00|2.6|2.6" << "";
        QTest::newRow("search: the row with stock") << "search:MB" << "P7|2025-06-01 00:00:00|3.8|3.8" << "";
        // Goods 0003 has no positive stock (Z at 0, N at -2), so the line takes the earliest
        // expiry, Z, at CBJJ 70.
        QTest::newRow("code, none in stock: earliest expiry") << "code:0003" << "Z|2024-01-01 00:00:00|70|70" << "";
        // The NF search finds row N at -2 and uses it, although Z has the earlier expiry.
        QTest::newRow("search: the row found") << "search:NF" << "N|2025-02-01 00:00:00|75|75" << "";
        // Goods 0004's only stock row is at 0, so a search by its JP finds nothing and adds no
        // line.
        QTest::newRow("search ignores rows at 0") << "search:JD" << "" << "您输入的商品不存在！";
        // Entered by code, the same goods takes its only row E even at 0.
        QTest::newRow("code, only at 0") << "code:0004" << "E|2024-05-01 00:00:00|1|1" << "";
        // B1 is written after the code had already chosen B2, and the line switches to B1's expiry
        // and CBJJ.
        QTest::newRow("picked batch") << "pick:0001/B1" << "B1|2025-01-01 00:00:00|2.4|2.4" << "";
        // Goods 0005 exists but has no stock row, so the return removes its line.
        QTest::newRow("no stock row") << "code:0005" << "" << "您输入的编码不存！";
    }
    void returnLineBatch()
    {
        QFETCH(QString, entry);
        QFETCH(QString, line);
        QFETCH(QString, message);
        // Added only for this test: 0004 gets a zero-stock row below, and 0005 gets none.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP, JJ) values ('0004', '鸡蛋', 'JD', 1), "
                                    "('0005', '白糖', 'BT', 5)"));
        addStock(QStringLiteral("0001"), QStringLiteral(""), QStringLiteral("0/0/2"), QStringLiteral("2024-01-01"));
        addStock(QStringLiteral("0001"), QStringLiteral("B1"), QStringLiteral("5/12/2.4"), QStringLiteral("2025-01-01"));
        addStock(QStringLiteral("0001"), QStringLiteral("B2"), QStringLiteral("3/7.8/2.6"), QStringLiteral("2024-12-01"));
        addStock(QStringLiteral("0002"), QStringLiteral(""), QStringLiteral("0/0/4"), QStringLiteral("2024-01-01"));
        addStock(QStringLiteral("0002"), QStringLiteral("P7"), QStringLiteral("4/15.2/3.8"), QStringLiteral("2025-06-01"));
        addStock(QStringLiteral("0003"), QStringLiteral("Z"), QStringLiteral("0/0/70"), QStringLiteral("2024-01-01"));
        addStock(QStringLiteral("0003"), QStringLiteral("N"), QStringLiteral("-2/-150/75"), QStringLiteral("2025-02-01"));
        addStock(QStringLiteral("0004"), QStringLiteral("E"), QStringLiteral("0/0/1"), QStringLiteral("2024-05-01"));
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Return);
        QVERIFY(doc.newDocument());
        // "pick:0001/B1" splits into how = "pick" and what = "0001/B1"; the code is what comes
        // before the slash.
        const QString how = entry.section(QLatin1Char(':'), 0, 0);
        const QString what = entry.section(QLatin1Char(':'), 1);
        if (how == QLatin1String("search")) {
            doc.quickEntry(what, -1);
        } else {
            const int row = doc.lines().insertLine(0);
            const DocumentLines::LineId id = doc.lines().lineId(row);
            doc.lines().setValue(row, QStringLiteral("SPBM"), what.section(QLatin1Char('/'), 0, 0));
            // The stock chooser writes the batch after the code.
            if (how == QLatin1String("pick") && doc.lines().rowOf(id) >= 0)
                doc.lines().setValue(doc.lines().rowOf(id), QStringLiteral("SCPH"), what.section(QLatin1Char('/'), 1));
        }
        QCOMPARE(responder.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(doc.lines().count(), line.isEmpty() ? 0 : 1);
        if (!line.isEmpty()) {
            QCOMPARE(lineText(doc, 0, {"SCPH", "YXQZ", "DJ", "JE"}), line);
            // Every accepted return line starts at quantity 1.
            QCOMPARE(doc.lines().value(0, QStringLiteral("SL")).toDouble(), 1.0);
        }
    }

    // Approval and cancellation over stock and the supplier's account (LJJE 100, ZHQK 20 before).
    void approvalPostsStockAndSupplier_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("before"); // KCSL/KCJE/CBJJ of the line's batch, or "none"
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("soldBetween"); // sold from the batch after the approval
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("account"); // LJJE/ZHQK
        QTest::addColumn<QStringList>("messages");
        const QString warn = PurchaseDocument::NegativeStockText;
        // No batch yet: 3 at 3.335 gives JE 10.01 and CBJJ 10.01 / 3 = 3.34. LJJE 100 + 10.01 =
        // 110.01 and ZHQK 20 + 10.01 = 30.01.
        QTest::newRow("receipt makes the batch") << false << 2 << "none" << 3.0 << 3.335 << 0.0 << 0.0 << false
                                                 << "3/10.01/3.34" << "110.01/30.01" << QStringList{Approved};
        // 10/30 plus 3/10.01 gives 13/40.01 and CBJJ 40.01 / 13 = 3.078. Paying 5 leaves ZHQK 20 +
        // 10.01 - 5 = 25.01.
        QTest::newRow("receipt: average cost to 3 decimals")
            << false << 3 << "10/30/3" << 3.0 << 3.335 << 5.0 << 0.0 << false << "13/40.01/3.078" << "110.01/25.01"
            << QStringList{Approved};
        // 20 paid exceeds the total 10.01; the unpaid rest stops at 0, so ZHQK stays 20.
        QTest::newRow("receipt paid beyond its total") << false << 2 << "10/30/3" << 3.0 << 3.335 << 20.0 << 0.0
                                                       << false << "13/40.01/3.08" << "110.01/20" << QStringList{Approved};
        QTest::newRow("receipt cancelled") << false << 2 << "10/30/3" << 3.0 << 3.335 << 5.0 << 0.0 << true
                                           << "10/30/3" << "100/20" << QStringList{Approved, Cancelled};
        // The receipt gives 3/6/2 and the sale of 5 gives -2/-4/2; cancelling takes 3/6 off,
        // leaving -5/-10/2, which raises the negative-stock warning.
        QTest::newRow("receipt cancelled after a sale") << false << 2 << "none" << 3.0 << 2.0 << 0.0 << 5.0 << true
                                                        << "-5/-10/2" << "100/20"
                                                        << QStringList{Approved, warn, Cancelled};
        // 4 at 3 returns 12: stock becomes 6/18/3 and LJJE 88. The full refund leaves ZHQK at 20.
        QTest::newRow("return refunded in full") << true << 2 << "10/30/3" << 4.0 << 3.0 << 12.0 << 0.0 << false
                                                 << "6/18/3" << "88/20" << QStringList{Approved};
        // 4 at 3.5 returns 14: stock becomes 6/16 with CBJJ 16 / 6 = 2.67. LJJE becomes 86 and
        // ZHQK 20 - 14 = 6.
        QTest::newRow("return at another price") << true << 2 << "10/30/3" << 4.0 << 3.5 << 0.0 << 0.0 << false
                                                 << "6/16/2.67" << "86/6" << QStringList{Approved};
        // 2/6/3 less 5 at 3 gives -3/-9 with CBJJ kept at 3; the warning comes before the approval
        // message.
        QTest::newRow("return beyond the stock") << true << 2 << "2/6/3" << 5.0 << 3.0 << 0.0 << 0.0 << false
                                                 << "-3/-9/3" << "85/5" << QStringList{warn, Approved};
        QTest::newRow("return cancelled") << true << 2 << "10/30/3" << 4.0 << 3.5 << 1.0 << 0.0 << true
                                          << "10/30/3" << "100/20" << QStringList{Approved, Cancelled};
        // Paid against the total, the unpaid rest would exceed the goods: refused, nothing moves.
        QTest::newRow("receipt paid below 0") << false << 2 << "10/30/3" << 3.0 << 3.335 << -5.0 << 0.0 << false
                                              << "10/30/3" << "100/20" << QStringList{QStringLiteral("请输入正确的金额！")};
        QTest::newRow("return refunded below 0") << true << 2 << "10/30/3" << 4.0 << 3.0 << -12.0 << 0.0 << false
                                                 << "10/30/3" << "100/20" << QStringList{QStringLiteral("请输入正确的金额！")};
        // Typed in cents: a fraction of a cent paid is kept rounded once.
        QTest::newRow("receipt paid with a fraction of a cent")
            << false << 2 << "10/30/3" << 3.0 << 3.335 << 5.005 << 0.0 << false << "13/40.01/3.08" << "110.01/25"
            << QStringList{Approved};
    }
    void approvalPostsStockAndSupplier()
    {
        QFETCH(bool, isReturn);
        QFETCH(int, decimals);
        QFETCH(QString, before);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, paid);
        QFETCH(double, soldBetween);
        QFETCH(bool, cancel);
        QFETCH(QString, after);
        QFETCH(QString, account);
        QFETCH(QStringList, messages);
        m_home->dm().PriceDecimals = decimals;
        // A return takes the existing batch B1, while a receipt uses its default batch "0".
        const QString batch = isReturn ? QStringLiteral("B1") : QStringLiteral("0");
        if (before != QLatin1String("none"))
            addStock(QStringLiteral("0001"), batch, before, QStringLiteral("2024-06-30"));
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), isReturn ? Kind::Return : Kind::Receipt);
        const int row = startLine(doc);
        QVERIFY(row >= 0);
        doc.lines().setValue(row, QStringLiteral("DJ"), price);
        doc.lines().setValue(row, QStringLiteral("SL"), quantity);
        // enterPaidBox first fills the box with the total; setPaidText then puts in the case's
        // amount.
        doc.enterPaidBox();
        doc.setPaidText(QString::number(paid));
        // Read before approval so the test can check that the stock row ends up with the line's
        // expiry.
        const QString expiry = doc.lines().value(row, QStringLiteral("YXQZ")).toString();
        const bool refused = !messages.contains(Approved);
        QCOMPARE(doc.setApproved(true), !refused);
        if (refused) {
            QCOMPARE(stored(db(), QStringLiteral("0001"), batch), after);
            QCOMPARE(supplierAccount(db()), account);
            QCOMPARE(responder.texts(), messages);
            // After a refused approval the header row is still marked SH "F".
            QCOMPARE(db().scalar(QStringLiteral("select SH from %1").arg(doc.kind().headerTable)).toString(),
                     QStringLiteral("F"));
            return;
        }
        QCOMPARE(db().scalar(QStringLiteral("select YXQZ from KC_KCDTB where SPBM='0001' and SCPH=?"), {batch}).toString(),
                 expiry);
        // Posted outside the document on its own transaction, at 2 per unit, and allowed to go
        // negative. This stands for a sale between approval and cancellation.
        if (soldBetween > 0) {
            Transaction tx(m_home->dm().db());
            StockPosting sale(db(), {StockPosting::Direction::Out, 2, StockPosting::Negative::Accept, {}});
            StockLine l;
            l.goodsCode = QStringLiteral("0001");
            l.batch = batch;
            l.quantity = soldBetween;
            l.value = soldBetween * 2;
            sale.post(l);
            tx.commit();
        }
        if (cancel)
            QVERIFY(doc.setApproved(false));
        QCOMPARE(stored(db(), QStringLiteral("0001"), batch), after);
        QCOMPARE(supplierAccount(db()), account);
        QCOMPARE(responder.texts(), messages);
        QCOMPARE(db().scalar(QStringLiteral("select SH from %1").arg(doc.kind().headerTable)).toString(),
                 cancel ? QStringLiteral("F") : QStringLiteral("T"));
    }

    // A sale approved by the front counter after the receipt was opened is kept, and the
    // negative-stock warning waits until the approval's transaction has ended.
    void otherProgramsPostingsAreKept()
    {
        // 1/2/2: the return of 3 made later, less 1 sold in between, drives the batch to -3.
        addStock(QStringLiteral("0001"), QStringLiteral("0"), QStringLiteral("1/2/2"), QStringLiteral("2024-06-30"));
        Database other(QStringLiteral("other desk"));
        QVERIFY(m_home->openDatabase(other));
        // A write blocked by the approval's lock gives up at once rather than after the usual wait.
        other.execute(other.isServer() ? QStringLiteral("SET lock_timeout = 100") : QStringLiteral("PRAGMA busy_timeout=100"));
        WritingResponder responder(other);
        PurchaseDocument doc(m_home->dm(), Kind::Return);
        const int row = startLine(doc);
        doc.lines().setValue(row, QStringLiteral("SL"), 3.0);
        QVERIFY(doc.save());
        // Reloaded from the saved rows before the other desk sells, so the approval must use the
        // stock as it stands at approval time.
        doc.load(doc.number());
        {
            Transaction tx(other);
            StockPosting sale(other, {StockPosting::Direction::Out, 2, StockPosting::Negative::Accept, {}});
            StockLine l;
            l.goodsCode = QStringLiteral("0001");
            l.batch = QStringLiteral("0");
            l.quantity = 1;
            l.value = 2;
            sale.post(l);
            tx.commit();
        }
        QVERIFY(doc.setApproved(true));
        // 0 - 3 = -3 and 0 - 6 = -6: the other desk's sale is counted, not overwritten by stock
        // read earlier.
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("0")), QStringLiteral("-3/-6/2"));
        QCOMPARE(responder.texts, (QStringList{PurchaseDocument::NegativeStockText, Approved}));
        // The write went through, so the warning was shown only after the approval's transaction
        // had ended.
        QCOMPARE(responder.writes, QStringList{QStringLiteral("written")});
    }

    // An approval that fails after a line went below 0 changes nothing and warns of nothing.
    void failedApprovalShowsNoStockWarning()
    {
        addStock(QStringLiteral("0001"), QStringLiteral("B1"), QStringLiteral("1/3/3"), QStringLiteral("2024-06-30"));
        // Makes updates of BM_GHS fail with the given text, so the approval fails after the stock
        // step would have taken B1 from 1 to -1.
        TestFaults::refuse(db(), QStringLiteral("locked_supplier"), QStringLiteral("BM_GHS"), QStringLiteral("update"),
                           QStringLiteral("账户已锁定"));
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Return);
        const int row = startLine(doc);
        doc.lines().setValue(row, QStringLiteral("SL"), 2.0);
        QVERIFY(!doc.setApproved(true));
        // Only the failure with its reason is shown; no negative-stock warning appears.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！账户已锁定")});
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("B1")), QStringLiteral("1/3/3"));
        QCOMPARE(db().scalar(QStringLiteral("select SH from THD_ZB")).toString(), QStringLiteral("F"));
    }

    void settledDocumentIsNotCancelled_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("receipt") << false;
        QTest::newRow("return") << true;
    }
    void settledDocumentIsNotCancelled()
    {
        QFETCH(bool, isReturn);
        const QString batch = isReturn ? QStringLiteral("B1") : QStringLiteral("0");
        addStock(QStringLiteral("0001"), batch, QStringLiteral("10/30/3"), QStringLiteral("2024-06-30"));
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), isReturn ? Kind::Return : Kind::Receipt);
        const int row = startLine(doc);
        doc.lines().setValue(row, QStringLiteral("DJ"), 3.0);
        doc.lines().setValue(row, QStringLiteral("SL"), 4.0);
        QVERIFY(doc.setApproved(true));
        const QString stock = stored(db(), QStringLiteral("0001"), batch);
        const QString supplier = supplierAccount(db());
        // A supplier payment settles 5 of the 12 owed.
        const QString table = doc.kind().headerTable;
        // Stands in for a supplier payment posted against the approved document: 12 owed less 5
        // settled leaves QK 7.
        db().execute(QStringLiteral("update %1 set QK = QK - 5, HK = 5").arg(table));
        // The document must be reloaded to see the settled state before cancelling.
        doc.load(doc.number());
        QCOMPARE(doc.header(QStringLiteral("QK")).toDouble(), 7.0);
        responder.clear();
        QVERIFY(!doc.setApproved(false));
        // A document with a settled part refuses cancellation and leaves the header, stock and
        // account as they were.
        QCOMPARE(responder.texts(), QStringList{DocumentTexts::SettledCancelRefused});
        QCOMPARE(db().scalar(QStringLiteral("select SH from %1").arg(table)).toString(), QStringLiteral("T"));
        QCOMPARE(stored(db(), QStringLiteral("0001"), batch), stock);
        QCOMPARE(supplierAccount(db()), supplier);
        // Once the payment is cancelled (HK back to 0) the cancellation goes through.
        db().execute(QStringLiteral("update %1 set QK = QK + 5, HK = 0").arg(table));
        doc.load(doc.number());
        // With HK back at 0 the same cancellation succeeds and the account returns to 100/20.
        QVERIFY(doc.setApproved(false));
        QCOMPARE(supplierAccount(db()), QStringLiteral("100/20"));
    }

    void handedOverCodeIsSearchedEvenWhenItLooksLikeAQuantity()
    {
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP, JJ) values ('0100', '酸奶', 'SN', 3)"));
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Receipt);
        QVERIFY(doc.newDocument());
        doc.quickEntry(QStringLiteral("NN"), -1);
        // Passing false hands "0100" over as a goods code: it is searched and adds a second line,
        // although the digits could be read as a quantity.
        const auto handed = doc.quickEntry(QStringLiteral("0100"), 0, false);
        QCOMPARE(handed.outcome, DocumentRecord::EntryOutcome::LineAdded);
        QCOMPARE(doc.lines().value(handed.row, QStringLiteral("SPBM")).toString(), QStringLiteral("0100"));
        QCOMPARE(doc.lines().value(1, QStringLiteral("SL")).toDouble(), 1.0);
        // Typed, the same text is the current line's quantity.
        QCOMPARE(doc.quickEntry(QStringLiteral("0100"), handed.row).outcome, DocumentRecord::EntryOutcome::QuantitySet);
        QCOMPARE(doc.lines().value(handed.row, QStringLiteral("SL")).toDouble(), 100.0);
    }

    void everyGoodsOnce()
    {
        ScriptedResponder responder;
        PurchaseDocument doc(m_home->dm(), Kind::Receipt);
        QVERIFY(doc.newDocument());
        // Each call adds one line per goods, and a second call adds them again rather than
        // skipping duplicates.
        QCOMPARE(doc.addEveryGoods(), 3);
        QCOMPARE(doc.addEveryGoods(), 3);
        QCOMPARE(doc.lines().count(), 6);
        QCOMPARE(lineText(doc, 3, {"SPBM", "SPMC", "TXM", "SCPH", "ZQDJ", "ZK", "DJ", "SL", "JE", "YXQZ"}),
                 QStringLiteral("0001|牛奶|6901234567892|0|2.5|1|2.5|1|2.5|2026-03-05 00:00:00"));
        // One round costs 2.5 + 4 + 80 = 86.5, so two rounds give 173. Nothing is paid, so QK is
        // 173 as well.
        QCOMPARE(doc.header(QStringLiteral("ZJE")).toDouble(), 173.0);
        QCOMPARE(doc.header(QStringLiteral("QK")).toDouble(), 173.0);
        // Adding lines writes nothing until the document is saved.
        QVERIFY(db().scalar(QStringLiteral("select count(*) from RKD_MX")).toInt() == 0);
        PurchaseDocument returned(m_home->dm(), Kind::Return);
        QVERIFY(returned.newDocument());
        // With no stock rows in this test, a return adds no lines.
        QCOMPARE(returned.addEveryGoods(), 0);
        QVERIFY(responder.messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPurchaseDocument)
#include "tst_purchasedocument.moc"
