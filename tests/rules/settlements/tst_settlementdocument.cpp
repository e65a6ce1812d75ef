/*
 * Tests SettlementDocument, a receipt against a customer or a payment against a supplier that
 * settles the partner's approved open documents. init builds one fixture per test: two customers
 * with ZHQK and ZHYE, two suppliers with ZHQK, and open sales, sales returns, purchases and
 * purchase returns. The tests start a document for a partner, edit the BCSK of its lines, then
 * approve with setApproved(true) and cancel with setApproved(false). They compare database figures
 * as exact strings and the messages the ScriptedResponder collected. Fault helpers break reads,
 * flag writes or balances midway to show that a refused or failed step leaves the database as it
 * was.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/decimal.h"
#include "core/runvalues.h"
#include "rules/settlements/settlementdocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QHash>
#include <QTest>

#include <algorithm>

namespace {

using Side = SettlementDocument::Side;

// Expected responder text after a successful approval; the next one is the text after a successful
// cancellation.
const QString Approved = QStringLiteral("审核通过成功！");
const QString Cancelled = QStringLiteral("取消审核成功！");

struct OpenDocument
{
    const char *table;
    const char *id;
    double debt;
};

// "RKD_ZB" -> the header's partner field.
QString partnerField(const QString &table)
{
    // Sales and sales-return headers carry the partner in KHBM; purchases and purchase returns use
    // GHSBM.
    return table.startsWith(QLatin1String("XSD")) || table.startsWith(QLatin1String("XTD")) ? QStringLiteral("KHBM")
                                                                                           : QStringLiteral("GHSBM");
}

QString paidField(const QString &table)
{
    // XSD_ZB and THD_ZB keep the amount already paid in SS, the other two tables in SF.
    return table == QLatin1String("XSD_ZB") || table == QLatin1String("THD_ZB") ? QStringLiteral("SS")
                                                                                : QStringLiteral("SF");
}

// Exact: a value off its six decimals (a residue such as 5.55e-17) shows with a "~".
QString num(const QVariant &v)
{
    // 15 significant digits show the whole double, with no rounding to hide a residue.
    const double d = v.toDouble();
    // A value that quantize would change gets "~", so a sum such as 0.1 + 0.2 reads "0.3~" instead
    // of passing as 0.3.
    return QString::number(d, 'g', 15) + (d == Decimal::quantize(d) ? QString() : QStringLiteral("~"));
}

} // namespace

class TestSettlementDocument : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init and reset in cleanup, so each test function runs on its own fresh database.
    std::unique_ptr<TestHome> m_home;

    const Database &db() { return m_home->dm().db(); }

    void addDocument(const QString &table, const QString &id, const QString &partner, double debt)
    {
        // Inserts an approved header (SH 'T') with QK equal to debt, HK 0, 10 already paid and ZJE
        // = debt + 10; X1 with debt 120 gets ZJE 130. The remark "备注" plus the id is what loaded
        // lines show in BZ.
        db().execute(QStringLiteral("insert into %1 (ID, RQ, %2, JBR, ZDR, ZSL, ZJE, %3, QK, HK, SH, BZ) "
                                    "values (?, '2024-03-01 00:00:00', ?, '张三', '李四', 3, ?, 10, ?, 0, 'T', ?)")
                         .arg(table, partnerField(table), paidField(table)),
                     {id, partner, debt + 10, debt, QStringLiteral("备注") + id});
    }

    // Every open figure the settlements touch, compared exactly: "X1=QK/HK;...|C01=ZHQK/ZHYE;...".
    QString figures()
    {
        // Ordering by ID keeps the string stable, so two snapshots can be compared with one
        // QCOMPARE.
        QStringList docs;
        for (const char *table : {"XSD_ZB", "XTD_ZB", "RKD_ZB", "THD_ZB"}) {
            for (const QSqlRecord &r : db().rows(QStringLiteral("select ID, QK, HK from %1 order by ID").arg(QLatin1String(table))))
                docs << QStringLiteral("%1=%2/%3").arg(r.value(0).toString(), num(r.value(1)), num(r.value(2)));
        }
        QStringList partners;
        // Only codes starting "C0" or "G0" are listed; suppliers show ZHQK alone.
        for (const QSqlRecord &r : db().rows(QStringLiteral("select BM, ZHQK, ZHYE from BM_KH where BM like 'C0%' order by BM")))
            partners << QStringLiteral("%1=%2/%3").arg(r.value(0).toString(), num(r.value(1)), num(r.value(2)));
        for (const QSqlRecord &r : db().rows(QStringLiteral("select BM, ZHQK from BM_GHS where BM like 'G0%' order by BM")))
            partners << QStringLiteral("%1=%2").arg(r.value(0).toString(), num(r.value(1)));
        // Documents first, then "|", then partners.
        return docs.join(QLatin1Char(';')) + QLatin1Char('|') + partners.join(QLatin1Char(';'));
    }

    // "QK/HK" of one document, or two figures of any one row.
    QString pair(const QString &sql, const QVariantList &params = {})
    {
        // An empty result gives a default record whose values read as 0, so a missing row shows
        // "0/0".
        const QSqlRecord r = db().rows(sql, params).value(0);
        return num(r.value(0)) + QLatin1Char('/') + num(r.value(1));
    }

    QString storedFlag(const SettlementDocument &doc)
    {
        // Reads SH straight from the document's header table, not from the document object, to see
        // what was committed.
        return db().scalar(QStringLiteral("select SH from %1 where ID=?").arg(doc.kind().headerTable), {doc.number()}).toString();
    }

    static int lineOf(const SettlementDocument &doc, const QString &id)
    {
        // Returns the first row whose DJ_ID matches, or -1; with a document listed twice it finds
        // the first copy.
        for (int row = 0; row < doc.lines().count(); ++row) {
            if (doc.lines().value(row, QStringLiteral("DJ_ID")).toString() == id)
                return row;
        }
        return -1;
    }

    // A new receipt or payment of `partner` with its open documents loaded.
    std::unique_ptr<SettlementDocument> started(Side side, const QString &partner)
    {
        // Returns null when either step fails, which the tests catch with QVERIFY(doc).
        auto doc = std::make_unique<SettlementDocument>(m_home->dm(), side);
        if (!doc->newDocument() || !doc->lookupPartner(partner))
            return {};
        return doc;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // A fixed clock keeps dates and numbers of new documents the same on every run.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // A logged-in user is set before any document is created.
        m_home->loginAs(QStringLiteral("853"));
        // C01 has ZHQK 300 and ZHYE 200; C02 has 50 and 0. balance() reports C01's 200.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZHQK, ZHYE) values ('C01', '王五', 300, 200), "
                                    "('C02', '赵六', 50, 0)"));
        db().execute(QStringLiteral("insert into BM_GHS (BM, MC, ZHQK) values ('G01', '丰收批发', 500), ('G02', '四季', 0)"));
        // Open amounts: X1 120 and R1 20 for C01, X2 40 for C02, P1 80.1 and T1 0.3 for G01.
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X1"), QStringLiteral("C01"), 120);
        addDocument(QStringLiteral("XTD_ZB"), QStringLiteral("R1"), QStringLiteral("C01"), 20);
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X2"), QStringLiteral("C02"), 40);
        addDocument(QStringLiteral("RKD_ZB"), QStringLiteral("P1"), QStringLiteral("G01"), 80.1);
        addDocument(QStringLiteral("THD_ZB"), QStringLiteral("T1"), QStringLiteral("G01"), 0.3);
        // Settled in full, unapproved, or another partner's: never offered.
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X3"), QStringLiteral("C01"), 0);
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X4"), QStringLiteral("C01"), 9);
        // X4 is approved by addDocument and then set back, so it is open but unapproved.
        db().execute(QStringLiteral("update XSD_ZB set SH='F' where ID='X4'"));
    }
    void cleanup()
    {
        m_home.reset();
        // Clears the fixed time so it does not carry into other test functions.
        Clock::set({});
        // openingAStoredNumberKeepsItsLines sets ReceiptReloadBills; clearing both globals keeps
        // the next test from starting with it.
        ReceiptReloadBills.clear();
        PaymentReloadBills.clear();
    }

    void loadsThePartnersOpenDocuments_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        // The six fields of each loaded line, joined with "|".
        QTest::addColumn<QStringList>("lines"); // DJLX|DJ_ID|SS|QK|BCSK|BZ
        QTest::addColumn<QString>("amounts");   // SS/CS
        // C01 gets only X1 and R1: X3 is settled, X4 unapproved and X2 another customer's. Returns
        // show negative QK and BCSK starts at QK, so SS is 120 - 20 = 100 with CS 0.
        QTest::newRow("customer") << int(Side::Customer) << "C01"
                                  << QStringList{"销售出库单|X1|10|120|120|备注X1", "销售退货单|R1|10|-20|-20|备注R1"}
                                  << "100/0";
        // The lowercase "g01" still finds G01; SS is 80.1 - 0.3 = 79.8 and the supplier's header
        // has no CS value.
        QTest::newRow("supplier") << int(Side::Supplier) << "g01"
                                  << QStringList{"采购入库单|P1|10|80.1|80.1|备注P1", "采购退货单|T1|10|-0.3|-0.3|备注T1"}
                                  << "79.8/";
    }
    void loadsThePartnersOpenDocuments()
    {
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QStringList, lines);
        QFETCH(QString, amounts);
        ScriptedResponder responder;
        auto doc = started(Side(side), partner);
        QVERIFY(doc);
        QStringList shown;
        for (int row = 0; row < doc->lines().count(); ++row) {
            QStringList values;
            for (const char *f : {"DJLX", "DJ_ID", "SS", "QK", "BCSK", "BZ"})
                values << doc->lines().value(row, QLatin1String(f)).toString();
            // Every line carries the document's number in ID.
            QCOMPARE(doc->lines().value(row, QStringLiteral("ID")).toString(), doc->number());
            shown << values.join(QLatin1Char('|'));
        }
        QCOMPARE(shown, lines);
        QCOMPARE(QStringLiteral("%1/%2").arg(doc->header("SS").toString(), doc->header("CS").toString()), amounts);
        // A new document reports the reload switch as "T"; a stored one opened by number reports
        // "F".
        QCOMPARE(doc->reloadSwitch(), QStringLiteral("T"));
        // A reload lists each document once.
        doc->loadOpenBills();
        QCOMPARE(doc->lines().count(), lines.size());
        // Loading and reloading raised no message at all.
        QVERIFY(responder.messages().isEmpty());
    }

    void unknownCodeEmptiesThePartner()
    {
        ScriptedResponder responder;
        SettlementDocument doc(m_home->dm(), Side::Supplier);
        QVERIFY(doc.newDocument());
        // A quote in the code is only a character of it.
        QVERIFY(!doc.lookupPartner(QStringLiteral("G\"01'")));
        // Exactly one message, the one for an unknown code.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您所输入的编码不存在！")});
        // A failed lookup leaves no partner and no lines behind.
        QVERIFY(doc.header("GHSBM").toString().isEmpty());
        QVERIFY(doc.lines().isEmpty());
    }

    // A partner, balance or open documents that cannot be read are a failure with the database's
    // reason: never "not found", a balance of 0 or an empty list.
    void failedReadsSayWhy_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("table");
        // Each row names the step to run and the table whose reads fail while it runs.
        QTest::newRow("partner lookup") << "lookup" << "BM_KH";
        QTest::newRow("stored-value balance") << "balance" << "BM_KH";
        QTest::newRow("open documents") << "reload" << "XSD_ZB";
    }
    void failedReadsSayWhy()
    {
        QFETCH(QString, step);
        QFETCH(QString, table);
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        // The balance read before the fault: C01's ZHYE of 200.
        QCOMPARE(doc->balance(), 200.0);
        const int listed = doc->lines().count();
        QVERIFY(listed > 0);
        // Clears the messages of the setup so only the fault's message is counted.
        responder.clear();
        {
            // Reads of the table fail only within this block.
            TestFaults::FailedReads broken(table, QStringLiteral("磁盘I/O错误"));
            if (step == QLatin1String("lookup"))
                QVERIFY(!doc->lookupPartner(QStringLiteral("C02")));
            else if (step == QLatin1String("balance"))
                doc->refreshBalance();
            else
                doc->loadOpenBills();
        }
        // The message joins the fixed prefix with the database's own reason.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        // The failure is shown with the critical icon.
        QCOMPARE(responder.messages().constLast().icon, Messages::Icon::Critical);
        // Everything loaded before the fault is kept: partner code and name, balance and line
        // count.
        QCOMPARE(doc->header("KHBM").toString(), QStringLiteral("C01"));
        QCOMPARE(doc->header("KHMC").toString(), QStringLiteral("王五"));
        QCOMPARE(doc->balance(), 200.0);
        QCOMPARE(doc->lines().count(), listed);
    }

    // Each row: the partner, edits of the loaded lines, the settlement, then its exact reversal.
    void settlementAndReversal_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        // "X1=50.25" sets BCSK, "R1=drop" removes the line, "stored" ticks the stored value,
        // "X1+30" appends a copy of X1 with BCSK 30.
        QTest::addColumn<QString>("edits"); // "X1=50.25;R1=drop;stored;X1+30"
        QTest::addColumn<QString>("after");
        // Supplier documents are unchanged in every customer row.
        const QString others = QStringLiteral("P1=80.1/0;T1=0.3/0");
        // X1 and R1 settle in full: C01's ZHQK goes 300 - 120 + 20 = 200 and ZHYE stays 200.
        QTest::newRow("sale and return in full")
            << int(Side::Customer) << "C01" << ""
            << "X1=0/120;X2=40/0;X3=0/0;X4=9/0;R1=0/20;" + others + "|C01=200/200;C02=50/0;G01=500;G02=0";
        // 50.25 of X1 leaves QK 69.75; ZHQK drops by 50.25 to 249.75.
        QTest::newRow("part of a sale")
            << int(Side::Customer) << "C01" << "X1=50.25;R1=drop"
            << "X1=69.75/50.25;X2=40/0;X3=0/0;X4=9/0;R1=20/0;" + others + "|C01=249.75/200;C02=50/0;G01=500;G02=0";
        // Settling 130 against 120 leaves QK -10 and ZHQK 170.
        QTest::newRow("more than the debt")
            << int(Side::Customer) << "C01" << "X1=130;R1=drop"
            << "X1=-10/130;X2=40/0;X3=0/0;X4=9/0;R1=20/0;" + others + "|C01=170/200;C02=50/0;G01=500;G02=0";
        // The 100 comes from CS, so ZHYE falls to 100 while the documents settle as in the first
        // row.
        QTest::newRow("from stored value")
            << int(Side::Customer) << "C01" << "stored"
            << "X1=0/120;X2=40/0;X3=0/0;X4=9/0;R1=0/20;" + others + "|C01=200/100;C02=50/0;G01=500;G02=0";
        // 50 + 30 on one document gives QK 40, HK 80 and ZHQK 220.
        QTest::newRow("one document listed twice")
            << int(Side::Customer) << "C01" << "X1=50;R1=drop;X1+30"
            << "X1=40/80;X2=40/0;X3=0/0;X4=9/0;R1=20/0;" + others + "|C01=220/200;C02=50/0;G01=500;G02=0";
        // G01's ZHQK goes 500 - 80.1 + 0.3 = 420.2.
        QTest::newRow("purchase and return")
            << int(Side::Supplier) << "G01" << ""
            << "X1=120/0;X2=40/0;X3=0/0;X4=9/0;R1=20/0;P1=0/80.1;T1=0/0.3|C01=300/200;C02=50/0;G01=420.2;G02=0";
        // T1 alone with -0.1 leaves QK 0.2 and HK 0.1, and G01's ZHQK rises to 500.1.
        QTest::newRow("only a return: the payable rises")
            << int(Side::Supplier) << "G01" << "P1=drop;T1=-0.1"
            << "X1=120/0;X2=40/0;X3=0/0;X4=9/0;R1=20/0;P1=80.1/0;T1=0.2/0.1|C01=300/200;C02=50/0;G01=500.1;G02=0";
    }
    void settlementAndReversal()
    {
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QString, edits);
        QFETCH(QString, after);
        ScriptedResponder responder;
        const QString before = figures();
        auto doc = started(Side(side), partner);
        QVERIFY(doc);
        // SkipEmptyParts makes an empty edits string mean no edits.
        for (const QString &edit : edits.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (edit == QLatin1String("stored")) {
                QVERIFY(doc->setUseStoredValue(true));
            } else if (edit.contains(QLatin1Char('+'))) {
                const QStringList p = edit.split(QLatin1Char('+'));
                // The copy keeps every field of the line, DJ_ID and ID included; only BCSK is
                // replaced before appending it as a new row.
                QVariantMap copy = doc->lines().line(lineOf(*doc, p.at(0)));
                copy.insert(QStringLiteral("BCSK"), p.at(1).toDouble());
                doc->lines().appendLines(copy.keys(), {copy.values()});
            } else {
                const QStringList p = edit.split(QLatin1Char('='));
                const int row = lineOf(*doc, p.at(0));
                QVERIFY(row >= 0);
                if (p.at(1) == QLatin1String("drop"))
                    QVERIFY(doc->lines().removeLine(row));
                else
                    QVERIFY(doc->lines().setValue(row, QStringLiteral("BCSK"), p.at(1)));
            }
        }
        QVERIFY(doc->setApproved(true));
        // The approval flag is in the database, not only in the object.
        QCOMPARE(storedFlag(*doc), QStringLiteral("T"));
        QCOMPARE(figures(), after);
        // Another window opens the receipt and cancels it: the stored amounts are taken back.
        SettlementDocument reopened(m_home->dm(), Side(side));
        // The cancellation goes through a second object that reads the receipt only from the
        // database.
        reopened.load(doc->number());
        QVERIFY(reopened.isApproved());
        QVERIFY(reopened.setApproved(false));
        // The reversal restores every figure exactly, down to the last decimal that num shows.
        QCOMPARE(figures(), before);
        // One approval and one cancellation message, nothing else.
        QCOMPARE(responder.texts(), (QStringList{Approved, Cancelled}));
    }

    // The stored value while typing: 预存抵扣 never shows more than the balance.
    void storedValueWithinTheBalance_data()
    {
        QTest::addColumn<double>("balance");
        // When set, typed into X1's BCSK after ticking the stored value.
        QTest::addColumn<QString>("typed"); // 本次收款 of X1 after ticking, or empty
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("amounts"); // SS/CS
        QTest::addColumn<double>("x1");
        QTest::addColumn<int>("refusals");
        QTest::newRow("ticked within") << 200.0 << "" << true << "0/100" << 120.0 << 0;
        // SS 100 exceeds the balance of 50: ticking is refused, SS stays 100 and one message is
        // shown.
        QTest::newRow("ticked beyond") << 50.0 << "" << false << "100/0" << 120.0 << 1;
        // 150 - 20 = 130 fits in 200, so CS becomes 130.
        QTest::newRow("typed within") << 200.0 << "150" << true << "0/130" << 150.0 << 0;
        // 250 - 20 = 230 exceeds 200: the edit is refused and X1 keeps 120, CS 100.
        QTest::newRow("typed beyond: the line keeps its amount") << 200.0 << "250" << true << "0/100" << 120.0 << 1;
        // 220 - 20 = 200 equals the balance and is accepted.
        QTest::newRow("typed to the balance exactly") << 200.0 << "220" << true << "0/200" << 220.0 << 0;
    }
    void storedValueWithinTheBalance()
    {
        QFETCH(double, balance);
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(QString, amounts);
        QFETCH(double, x1);
        QFETCH(int, refusals);
        ScriptedResponder responder;
        // The balance is set before the document starts, so balance() reads the new value.
        db().execute(QStringLiteral("update BM_KH set ZHYE=? where BM='C01'"), {balance});
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        QCOMPARE(doc->balance(), balance);
        // The result is not checked here because some rows expect the tick to be refused.
        doc->setUseStoredValue(true);
        if (!typed.isEmpty())
            QCOMPARE(doc->lines().setValue(lineOf(*doc, QStringLiteral("X1")), QStringLiteral("BCSK"), typed), refusals == 0);
        QCOMPARE(doc->usesStoredValue(), ticked);
        // arg(double) prints whole numbers without decimals, so 0 shows as "0".
        QCOMPARE(QStringLiteral("%1/%2").arg(doc->header("SS").toDouble()).arg(doc->header("CS").toDouble()), amounts);
        QCOMPARE(doc->lines().value(lineOf(*doc, QStringLiteral("X1")), QStringLiteral("BCSK")).toDouble(), x1);
        // QStringList(n, text) holds n copies of the refusal, so the count of refusals is checked
        // too.
        QCOMPARE(responder.texts(), QStringList(refusals, QStringLiteral("当前客户充值金额余额不足已支付！")));
    }

    // 本次收款/本次付款 against the sign of the line's open amount is refused while typing and the
    // line keeps what it settled; with the sign (over-settling included) it is taken, in cents.
    void typedSignFollowsTheOpenAmount_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("kept");
        QTest::addColumn<QString>("message");
        const int customer = int(Side::Customer);
        const int supplier = int(Side::Supplier);
        const QString refused = QStringLiteral("请输入正确的金额！");
        // A minus against a positive open amount is refused and the line keeps its loaded 120.
        QTest::newRow("sale, minus") << customer << "C01" << "X1" << "-50" << 120.0 << refused;
        QTest::newRow("sale return, plus") << customer << "C01" << "R1" << "5" << -20.0 << refused;
        QTest::newRow("purchase, minus") << supplier << "G01" << "P1" << "-0.01" << 80.1 << refused;
        QTest::newRow("purchase return, plus") << supplier << "G01" << "T1" << "0.1" << -0.3 << refused;
        // Zero has no sign against the open amount and is accepted.
        QTest::newRow("sale, zero") << customer << "C01" << "X1" << "0" << 0.0 << "";
        // Amounts are kept in cents: "130.005" is kept as 130.01.
        QTest::newRow("sale, beyond the debt") << customer << "C01" << "X1" << "130.005" << 130.01 << "";
        QTest::newRow("sale return, beyond") << customer << "C01" << "R1" << "-25" << -25.0 << "";
        // "-0.104" is kept as -0.1.
        QTest::newRow("purchase return, part") << supplier << "G01" << "T1" << "-0.104" << -0.1 << "";
    }
    void typedSignFollowsTheOpenAmount()
    {
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QString, document);
        QFETCH(QString, typed);
        QFETCH(double, kept);
        QFETCH(QString, message);
        ScriptedResponder responder;
        auto doc = started(Side(side), partner);
        QVERIFY(doc);
        const int row = lineOf(*doc, document);
        // setValue returns true only when the value was taken.
        QCOMPARE(doc->lines().setValue(row, QStringLiteral("BCSK"), typed), message.isEmpty());
        QCOMPARE(doc->lines().value(row, QStringLiteral("BCSK")).toDouble(), kept);
        QCOMPARE(responder.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Whether accepted or refused, SS must equal the quantized sum of all lines' BCSK.
        double sum = 0;
        for (int r = 0; r < doc->lines().count(); ++r)
            sum = Decimal::quantize(sum + doc->lines().value(r, QStringLiteral("BCSK")).toDouble());
        QCOMPARE(doc->header("SS").toDouble(), sum);
    }

    // Whatever wrote the stored lines, the approval refuses a line settled against its open amount,
    // inside its transaction: the reported case (a receipt of -50 against a debt of 100, paid
    // "from stored value") would have raised both the balance and the debt. Nothing changes.
    void approvalRefusesASignAgainstTheOpenAmount_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("document");
        // The BCSK written into the stored line; fromStoredValue puts the same amount in CS
        // instead of SS.
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("fromStoredValue");
        // C02 has X2 as its only open document, so one line is left.
        QTest::newRow("sale, minus, from stored value") << int(Side::Customer) << "C02" << "X2" << -50.0 << true;
        QTest::newRow("sale, minus, in money") << int(Side::Customer) << "C02" << "X2" << -50.0 << false;
        QTest::newRow("sale return, plus") << int(Side::Customer) << "C01" << "R1" << 30.0 << false;
        QTest::newRow("purchase, minus") << int(Side::Supplier) << "G01" << "P1" << -80.1 << false;
        QTest::newRow("purchase return, plus") << int(Side::Supplier) << "G01" << "T1" << 0.3 << false;
    }
    void approvalRefusesASignAgainstTheOpenAmount()
    {
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QString, document);
        QFETCH(double, stored);
        QFETCH(bool, fromStoredValue);
        ScriptedResponder responder;
        auto doc = started(Side(side), partner);
        QVERIFY(doc);
        // Removing from the last row back keeps the rows still to visit at their indices.
        for (int row = doc->lines().count() - 1; row >= 0; --row) {
            if (doc->lines().value(row, QStringLiteral("DJ_ID")).toString() != document)
                QVERIFY(doc->lines().removeLine(row));
        }
        QVERIFY(doc->save());
        // Another program's window, or an older one, stored the line so.
        const QString header = doc->kind().headerTable;
        // Direct updates bypass the checks made while typing, as another program's writes would.
        db().execute(QStringLiteral("update %1 set BCSK=? where ID=?").arg(doc->kind().lineTable), {stored, doc->number()});
        db().execute(QStringLiteral("update %1 set SS=? where ID=?").arg(header), {fromStoredValue ? 0.0 : stored, doc->number()});
        // Only a document with a stored-value amount gets SKD_ZB's CS written; payments skip it.
        if (doc->hasStoredValue())
            db().execute(QStringLiteral("update SKD_ZB set CS=? where ID=?"), {fromStoredValue ? stored : 0.0, doc->number()});
        SettlementDocument reopened(m_home->dm(), Side(side));
        // The reopened object reads the altered rows, so the approval sees what is stored, not
        // what was typed.
        QVERIFY(reopened.load(doc->number()));
        responder.clear();
        // The whole database as text, so any change anywhere would show.
        const QString before = DatabaseText::read(db());
        QVERIFY(!reopened.setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的金额！")});
        QCOMPARE(DatabaseText::read(db()), before);
    }

    // A receipt that paid a return into the stored value cannot be cancelled once that value was
    // spent: the balance would go below 0. Nothing changes; while it is there, the cancel works.
    void cancellationKeepsTheBalanceAtZeroOrAbove()
    {
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        // With X1 removed only R1 is left, whose -20 goes into the stored value.
        QVERIFY(doc->lines().removeLine(lineOf(*doc, QStringLiteral("X1"))));
        QVERIFY(doc->setUseStoredValue(true));
        // CS is -20: the return is paid into the stored value.
        QCOMPARE(doc->header("CS").toDouble(), -20.0);
        QVERIFY(doc->setApproved(true));
        // ZHQK 300 + 20 = 320 and ZHYE 200 + 20 = 220.
        QCOMPARE(pair(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("320/220"));
        // The till spent all but 19.99 of it.
        db().execute(QStringLiteral("update BM_KH set ZHYE = 19.99 where BM='C01'"));
        responder.clear();
        const QString before = DatabaseText::read(db());
        QVERIFY(!doc->setApproved(false));
        QCOMPARE(responder.texts(),
                 QStringList{QStringLiteral("取消审核失败！当前客户充值金额余额不足，该收款存入的预存款已被使用！")});
        QCOMPARE(DatabaseText::read(db()), before);
        // Exactly 20 is enough; the cancellation leaves ZHQK 300 and ZHYE 0.
        db().execute(QStringLiteral("update BM_KH set ZHYE = 20 where BM='C01'"));
        QVERIFY(doc->setApproved(false));
        QCOMPARE(pair(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("300/0"));
    }

    // Another desk spent the stored value after the receipt was typed: the approval reads the
    // balance in its transaction and refuses; nothing moves.
    void approvalChecksTheBalanceStoredNow()
    {
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        // The stored value pays the whole 100 (X1 120 less R1 20), so CS is 100.
        QVERIFY(doc->setUseStoredValue(true));
        QVERIFY(doc->save());
        // A second connection, so the balance changes outside the document's own connection.
        Database otherDesk(QStringLiteral("other desk"));
        QVERIFY(m_home->openDatabase(otherDesk));
        // One cent below the 100 the receipt takes.
        otherDesk.execute(QStringLiteral("update BM_KH set ZHYE = 99.99 where BM='C01'"));
        const QString before = figures();
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！当前客户充值金额余额不足已支付！")});
        QCOMPARE(figures(), before);
        // The receipt stays unapproved in the database.
        QCOMPARE(storedFlag(*doc), QStringLiteral("F"));
        // Within the balance it goes through.
        otherDesk.execute(QStringLiteral("update BM_KH set ZHYE = 100 where BM='C01'"));
        QVERIFY(doc->setApproved(true));
        // ZHQK 300 - 100 = 200 and ZHYE 100 - 100 = 0.
        QCOMPARE(pair(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("200/0"));
    }

    // Each step moves the partner's ZHQK by exactly what it moves the sum of the partner's open
    // amounts (its documents' QK, returns counted against it). Steps: "A:X1=20,R1,stored" makes
    // and saves receipt A over those lines (as loaded, or typed), "+A" approves it, "-A" cancels.
    void accountFollowsTheOpenAmounts_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("steps");
        const int customer = int(Side::Customer);
        const int supplier = int(Side::Supplier);
        QTest::newRow("parts, cancels, again")
            << customer << "C01" << QStringList{"A:X1=20", "+A", "B:X1=30.5,R1", "+B", "-A", "-B", "C:X1", "+C"};
        QTest::newRow("a fraction of a cent typed")
            << customer << "C01" << QStringList{"A:X1=10.005", "+A", "B:X1", "+B", "-A"};
        QTest::newRow("an open amount with a fraction of a cent")
            << customer << "C01" << QStringList{"A:X5", "+A", "-A", "B:X5,X1=0.004", "+B"};
        QTest::newRow("stored value and a return")
            << customer << "C01" << QStringList{"A:X1,R1,X5,stored", "+A", "-A"};
        QTest::newRow("two receipts for one document")
            << customer << "C01" << QStringList{"A:X1", "B:X1", "+A", "+B", "-A", "-B"};
        QTest::newRow("purchase at three-decimal prices")
            << supplier << "G01" << QStringList{"A:P2,T1", "+A", "B:P1=0.015", "+B", "-A"};
        QTest::newRow("a purchase return alone") << supplier << "G01" << QStringList{"A:T1=-0.104", "+A", "-A"};
    }
    void accountFollowsTheOpenAmounts()
    {
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QStringList, steps);
        ScriptedResponder responder;
        // Added here only, because their sub-cent debts would change the figures of other tests.
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X5"), QStringLiteral("C01"), 10.005);
        addDocument(QStringLiteral("RKD_ZB"), QStringLiteral("P2"), QStringLiteral("G01"), 12.345);
        const bool customer = Side(side) == Side::Customer;
        const QString account = QStringLiteral("select ZHQK from %1 where BM=?")
                                    .arg(customer ? QStringLiteral("BM_KH") : QStringLiteral("BM_GHS"));
        // Sums QK of the partner's approved documents, the first table counting plus and the
        // returns minus, quantizing after each addition.
        const auto open = [&] {
            double sum = 0;
            const QStringList tables = customer ? QStringList{"XSD_ZB", "XTD_ZB"} : QStringList{"RKD_ZB", "THD_ZB"};
            for (int t = 0; t < 2; ++t) {
                for (const QSqlRecord &r : db().rows(QStringLiteral("select QK from %1 where %2=? and SH='T'")
                                                         .arg(tables.at(t), partnerField(tables.at(t))),
                                                     {partner}))
                    sum = Decimal::quantize(sum + (t == 0 ? 1 : -1) * Database::toNumber(r.value(0)));
            }
            return sum;
        };
        QHash<QString, QString> numbers;
        for (const QString &step : steps) {
            // Both sides are read before each step, so every step is checked on its own move.
            const double accountBefore = Database::toNumber(db().scalar(account, {partner}));
            const double openBefore = open();
            if (step.contains(QLatin1Char(':'))) {
                auto doc = started(Side(side), partner);
                QVERIFY(doc);
                // The list after the colon, such as "X1=20" and "R1".
                const QStringList spec = step.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
                for (int row = doc->lines().count() - 1; row >= 0; --row) {
                    const QString id = doc->lines().value(row, QStringLiteral("DJ_ID")).toString();
                    // Matches a line by the part before "=", so "X1=20" and "X1" both name X1.
                    const auto named = std::find_if(spec.begin(), spec.end(), [&](const QString &e) {
                        return e.section(QLatin1Char('='), 0, 0) == id;
                    });
                    if (named == spec.end())
                        QVERIFY(doc->lines().removeLine(row));
                    else if (named->contains(QLatin1Char('=')))
                        QVERIFY(doc->lines().setValue(row, QStringLiteral("BCSK"), named->section(QLatin1Char('='), 1)));
                }
                // Every named id except "stored" must have been loaded; "X1,R1,X5,stored" expects
                // three lines.
                QCOMPARE(doc->lines().count(), int(spec.size() - spec.count(QStringLiteral("stored"))));
                if (spec.contains(QStringLiteral("stored")))
                    QVERIFY(doc->setUseStoredValue(true));
                QVERIFY(doc->save());
                // Remembers the number under the step's letter for the later "+A" and "-A" steps.
                numbers.insert(step.section(QLatin1Char(':'), 0, 0), doc->number());
            } else {
                SettlementDocument doc(m_home->dm(), Side(side));
                // mid(1) drops the sign to get the letter.
                doc.load(numbers.value(step.mid(1)));
                // The last message is printed if approval or cancellation fails.
                QVERIFY2(doc.setApproved(step.startsWith(QLatin1Char('+'))), qPrintable(responder.lastText()));
            }
            // Both moves are quantized before the exact comparison, so rounding residue does not
            // count as a difference.
            const double accountMoved = Decimal::quantize(Database::toNumber(db().scalar(account, {partner})) - accountBefore);
            const double openMoved = Decimal::quantize(open() - openBefore);
            QVERIFY2(accountMoved == openMoved, qPrintable(QStringLiteral("%1: account %2, open amounts %3")
                                                               .arg(step, num(accountMoved), num(openMoved))));
        }
    }

    void approvalRefusesADocumentThatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        // Each change is made in the database after the lines were loaded.
        QTest::newRow("cancelled after loading") << "update XSD_ZB set SH='F' where ID='X1'" << "销售出库单“X1”未审核！";
        QTest::newRow("deleted") << "delete from XTD_ZB where ID='R1'" << "销售退货单“R1”不存在！";
        QTest::newRow("another customer's") << "update XSD_ZB set KHBM='C02' where ID='X1'" << "销售出库单“X1”不是该客户的单据！";
        QTest::newRow("customer gone") << "delete from BM_KH where BM='C01'" << "客户编码“C01”不存在！";
    }
    void approvalRefusesADocumentThatChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, text);
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        db().execute(change);
        const QString before = figures();
        QVERIFY(!doc->setApproved(true));
        // The reason follows the approval failure prefix.
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过失败！") + text);
        QCOMPARE(figures(), before);
        // The refusal leaves the receipt unapproved both in the database and in the object.
        QCOMPARE(storedFlag(*doc), QStringLiteral("F"));
        QVERIFY(!doc->isApproved());
    }

    void aFailedFlagWriteSettlesNothing()
    {
        ScriptedResponder responder;
        const QString before = figures();
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        // The fault named "no_flag" refuses updates of SH in SKD_ZB with the reason "locked".
        TestFaults::refuse(db(), QStringLiteral("no_flag"), QStringLiteral("SKD_ZB"), QStringLiteral("update of SH"),
                           QStringLiteral("locked"));
        // The flag write fails, and the figures show that the settlement was not kept either.
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(figures(), before);
        // Removes the fault by its name.
        TestFaults::allow(db(), QStringLiteral("no_flag"), QStringLiteral("SKD_ZB"));
        // The next approval settles once.
        QVERIFY(doc->setApproved(true));
        QCOMPARE(pair(QStringLiteral("select QK, HK from XSD_ZB where ID='X1'")),
                 QStringLiteral("0/120"));
        // 300 - 120 + 20 = 200, the result of settling once.
        QCOMPARE(db().scalar(QStringLiteral("select ZHQK from BM_KH where BM='C01'")).toDouble(), 200.0);
    }

    void nothingChangesOnAnApprovedReceipt()
    {
        ScriptedResponder responder;
        const QString before = figures();
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        QVERIFY(doc->setApproved(true));
        const QString approved = figures();
        // Ticking the stored value is refused and CS stays 0.
        QVERIFY(!doc->setUseStoredValue(true));
        QCOMPARE(doc->header("CS").toDouble(), 0.0);
        QVERIFY(!doc->setHeader(QStringLiteral("SS"), 1.0));
        QVERIFY(!doc->setHeader(QStringLiteral("KHBM"), QStringLiteral("C02")));
        QVERIFY(!doc->lookupPartner(QStringLiteral("C02")));
        // No line can be inserted, removed or changed once approved.
        QCOMPARE(doc->lines().insertLine(0), -1);
        QVERIFY(!doc->lines().removeLine(0));
        QVERIFY(!doc->lines().setValue(0, QStringLiteral("BCSK"), 1.0));
        // A reload does not change the approved lines.
        doc->loadOpenBills();
        QCOMPARE(doc->lines().count(), 2);
        // The remark stays editable and is saved alone.
        QVERIFY(doc->setHeader(QStringLiteral("BZ"), QStringLiteral("已对账")));
        QVERIFY(doc->save());
        QCOMPARE(figures(), approved);
        // The save of the remark left SS 100, CS 0 and both lines as approved.
        QCOMPARE(pair(QStringLiteral("select SS, CS from SKD_ZB where ID=?"), {doc->number()}),
                 QStringLiteral("100/0"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from SKD_MX where ID=?"), {doc->number()}).toInt(), 2);
        // Deleting an approved receipt is refused with its own message.
        QVERIFY(!doc->remove());
        QCOMPARE(responder.lastText(), QStringLiteral("当前单据已“收款确认”不能删除！"));
        // The cancellation credits no stored value that the approval never took.
        QVERIFY(doc->setApproved(false));
        // The cancellation restores every figure.
        QCOMPARE(figures(), before);
    }

    void twoPaymentsAgainstOneReturn()
    {
        ScriptedResponder responder;
        // T1's open amount is raised to 10 so two payments can share it.
        db().execute(QStringLiteral("update THD_ZB set QK=10 where ID='T1'"));
        auto first = started(Side::Supplier, QStringLiteral("G01"));
        QVERIFY(first);
        QVERIFY(first->lines().removeLine(lineOf(*first, QStringLiteral("P1"))));
        // With P1 removed, row 0 is T1; -6.5 settles part of it.
        QVERIFY(first->lines().setValue(0, QStringLiteral("BCSK"), -6.5));
        QVERIFY(first->setApproved(true));
        // The second payment is offered the rest.
        auto second = started(Side::Supplier, QStringLiteral("G01"));
        QVERIFY(second);
        const int row = lineOf(*second, QStringLiteral("T1"));
        // The second payment is offered -3.5, what the first one left.
        QCOMPARE(second->lines().value(row, QStringLiteral("QK")).toDouble(), -3.5);
        QVERIFY(second->lines().removeLine(lineOf(*second, QStringLiteral("P1"))));
        QVERIFY(second->setApproved(true));
        QCOMPARE(pair(QStringLiteral("select QK, HK from THD_ZB where ID='T1'")), QStringLiteral("0/10"));
        // G01's ZHQK went 500 + 6.5 + 3.5 = 510.
        QCOMPARE(db().scalar(QStringLiteral("select ZHQK from BM_GHS where BM='G01'")).toDouble(), 510.0);
        QVERIFY(second->setApproved(false));
        QCOMPARE(pair(QStringLiteral("select QK, HK from THD_ZB where ID='T1'")), QStringLiteral("3.5/6.5"));
        // Cancelling the second payment restores only its 3.5: T1 is back to QK 3.5 and HK 6.5,
        // ZHQK to 506.5.
        QCOMPARE(db().scalar(QStringLiteral("select ZHQK from BM_GHS where BM='G01'")).toDouble(), 506.5);
    }

    void quotedCodesAndEmptyAmounts()
    {
        ScriptedResponder responder;
        // A code with both quote characters, bound as a parameter.
        const QString code = QStringLiteral("C\"0'3");
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZHQK, ZHYE) values (?, '钱七', 10, 0)"), {code});
        // A document id with a quote, to be read back the same way.
        addDocument(QStringLiteral("XSD_ZB"), QStringLiteral("X'5"), code, 10);
        auto doc = started(Side::Customer, code);
        QVERIFY(doc);
        QVERIFY(doc->save());
        // A receipt stored without its stored-value amount counts it as 0.
        db().execute(QStringLiteral("update SKD_ZB set CS=NULL where ID=?"), {doc->number()});
        QVERIFY(doc->setApproved(true));
        // ZHQK 10 - 10 = 0 and ZHYE is untouched at 0.
        QCOMPARE(pair(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM=?"), {code}),
                 QStringLiteral("0/0"));
        QCOMPARE(db().scalar(QStringLiteral("select QK from XSD_ZB where ID=?"), {QStringLiteral("X'5")}).toDouble(), 0.0);
    }

    void changingTheCustomerAppendsToTheStoredLines()
    {
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        QVERIFY(doc->save());
        // Looking up C02 appends X2 to the stored lines instead of replacing them.
        QVERIFY(doc->lookupPartner(QStringLiteral("C02")));
        QStringList ids;
        for (int row = 0; row < doc->lines().count(); ++row)
            ids << doc->lines().value(row, QStringLiteral("DJ_ID")).toString();
        // C01's two lines come first, then C02's.
        QCOMPARE(ids, (QStringList{"X1", "R1", "X2"}));
        // The first customer's documents are not this one's to settle.
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过失败！销售出库单“X1”不是该客户的单据！"));
    }

    void openingAStoredNumberKeepsItsLines()
    {
        ScriptedResponder responder;
        auto doc = started(Side::Customer, QStringLiteral("C01"));
        QVERIFY(doc);
        QVERIFY(doc->setUseStoredValue(true));
        QVERIFY(doc->save());
        SettlementDocument reopened(m_home->dm(), Side::Customer);
        // Set before loading, yet the stored receipt reports "F" and does not reload its lines.
        ReceiptReloadBills = QStringLiteral("T");
        reopened.load(doc->number());
        QCOMPARE(reopened.reloadSwitch(), QStringLiteral("F"));
        QVERIFY(reopened.usesStoredValue());
        // The stored-value tick and the balance come back with the receipt.
        QCOMPARE(reopened.balance(), 200.0);
        QCOMPARE(reopened.lines().count(), 2);
        // An edit keeps the sum where the receipt has it.
        QVERIFY(reopened.lines().setValue(0, QStringLiteral("BCSK"), 100.0));
        QCOMPARE(QStringLiteral("%1/%2").arg(reopened.header("SS").toDouble()).arg(reopened.header("CS").toDouble()),
                 QStringLiteral("0/80"));
        // Unticking moves the same 80 from CS to SS.
        QVERIFY(reopened.setUseStoredValue(false));
        QCOMPARE(QStringLiteral("%1/%2").arg(reopened.header("SS").toDouble()).arg(reopened.header("CS").toDouble()),
                 QStringLiteral("80/0"));
    }
};

// Runs the test object with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSettlementDocument)
#include "tst_settlementdocument.moc"
