/*
 * Exercises StocktakeDocument against a fresh test database in each case: generating count lines
 * from stock rows, the arithmetic of each line and the header totals, entering goods by code or by
 * search, and what approval and its cancellation do to the stock row. init builds the TestHome,
 * pins the clock, logs in and adds two goods before every case, and cleanup drops it all
 * afterwards. Stock rows are written straight into KC_KCDTB. A ScriptedResponder made in each case
 * collects every message text the document shows, and the cases compare those texts.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/settings.h"
#include "rules/stock/stockposting.h"
#include "rules/stock/stocktakedocument.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

// The texts shown when approval, and then its cancellation, succeed; the approval cases match the
// responder's texts against them.
const QString Approved = QStringLiteral("审核通过成功！");
const QString Cancelled = QStringLiteral("取消审核成功！");

// Stored KCSL/KCJE/CBJJ, compared exactly: a residue such as 5.55e-17 must fail.
QString stored(const Database &db, const QString &goods, const QString &batch)
{
    const auto rows =
        db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch});
    // No row and more than one row both give "none", so a duplicated row fails the compare instead
    // of being read through its first copy.
    if (rows.size() != 1)
        return QStringLiteral("none");
    const QSqlRecord &r = rows.first();
    // QString::arg on a double uses the general format, so 50.0 prints as "50" and the expected
    // strings such as "10/50/5" carry no decimals.
    return QStringLiteral("%1/%2/%3").arg(r.value(0).toDouble()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble());
}

QString lineText(const StocktakeDocument &doc, int row, const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        const QVariant v = doc.lines().value(row, f);
        // Doubles go through QString::number, so 8.5 prints "8.5" and 10.0 prints "10"; codes,
        // names and batches come out through toString.
        out << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

class TestStocktakeDocument : public QObject
{
    Q_OBJECT
private:
    // Rebuilt by init before every case and reset by cleanup after it.
    std::unique_ptr<TestHome> m_home;

    Database &db() { return m_home->dm().db(); }
    void addStock(const QString &goods, const QString &batch, double kcsl, double kcje, double cbjj,
                  const QString &expiry = QStringLiteral("2025-06-30"))
    {
        // The date gets " 00:00:00" appended, so the expiry is stored as a date-time; with the
        // default, every row shares one expiry.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
                     {goods, batch, expiry + QStringLiteral(" 00:00:00"), kcsl, kcje, cbjj});
    }
    // What a sale's approval does to the row: out by quantity and value at cost.
    void sell(const QString &goods, const QString &batch, double quantity, double value)
    {
        // The posting is committed before the call returns, so the row already shows the sale when
        // the document's approval reads it.
        Transaction tx(db());
        StockLine line;
        line.goodsCode = goods;
        line.batch = batch;
        line.quantity = quantity;
        line.value = value;
        StockPosting(db(), {StockPosting::Direction::Out, 2, StockPosting::Negative::Accept, {}}).post(line);
        tx.commit();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        // 0001 fills every column that typedCodeTakesTheBatchRule expects to be copied onto a
        // line; 0002 fills fewer.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, XH, DW, SCCJ, JP) values "
                                    "('0001', '牛奶', '6901234567892', '250ml', '盒', '光明', 'NN')"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP) values ('0002', '面包', '6901234567908', 'MB')"));
    }
    void cleanup()
    {
        m_home.reset();
        Clock::set({});
    }

    void generationListsTheStockRows_data()
    {
        QTest::addColumn<bool>("includeZero");
        QTest::addColumn<QStringList>("expected");
        // Fields run SPBM|SPMC|SCPH|SL|XSL|YKSL|JE|XJE|YKJE. XSL starts equal to SL, so YKSL and
        // YKJE start at 0, and XJE is the row's CBJJ (5 for batch A). Row C, at -2, is listed
        // either way; only B, at exactly 0, depends on the flag.
        QTest::newRow("without zero rows") << false << QStringList{"0001|牛奶|A|10|10|0|50|5|0", "0002|面包|C|-2|-2|0|-8|4|0"};
        QTest::newRow("with zero rows") << true
                                        << QStringList{"0001|牛奶|A|10|10|0|50|5|0", "0001|牛奶|B|0|0|0|0|5|0",
                                                       "0002|面包|C|-2|-2|0|-8|4|0"};
    }
    void generationListsTheStockRows()
    {
        QFETCH(bool, includeZero);
        QFETCH(QStringList, expected);
        addStock(QStringLiteral("0001"), QStringLiteral("A"), 10, 50, 5);
        addStock(QStringLiteral("0001"), QStringLiteral("B"), 0, 0, 5);
        // 0009 has a stock row but no BM_SP entry, and neither expected list has a line for it.
        addStock(QStringLiteral("0009"), QStringLiteral("X"), 4, 4, 1); // goods no longer in the master
        addStock(QStringLiteral("0002"), QStringLiteral("C"), -2, -8, 4);
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        // Before newDocument no stocktake is open, so generate adds nothing and returns 0.
        QCOMPARE(doc.generate(includeZero), 0); // no stocktake open
        QVERIFY(doc.newDocument());
        const QStringList fields{"SPBM", "SPMC", "SCPH", "SL", "XSL", "YKSL", "JE", "XJE", "YKJE"};
        QCOMPARE(doc.generate(includeZero), expected.size());
        // Generating again lists every row again.
        QCOMPARE(doc.generate(includeZero), expected.size());
        QStringList shown;
        for (int row = 0; row < doc.lines().count(); ++row)
            shown << lineText(doc, row, fields);
        // The second call appends rather than replaces: the lines hold the expected list twice,
        // one copy after the other.
        QCOMPARE(shown, expected + expected);
        // Each generated line carries the document number in its ID field.
        QCOMPARE(doc.lines().value(0, QStringLiteral("ID")).toString(), doc.number());
        QVERIFY(responder.texts().isEmpty());
        // Generating writes nothing to PDD_MX; the lines exist only in the document.
        QVERIFY(!db().exists(QStringLiteral("select 1 from PDD_MX")));
    }

    void lineRulesAndTotals()
    {
        addStock(QStringLiteral("0001"), QStringLiteral("A"), 10, 50, 5);
        addStock(QStringLiteral("0002"), QStringLiteral("C"), 3, 12, 4);
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        doc.generate(false);
        doc.lines().setValue(0, QStringLiteral("XSL"), 8.5);
        // With XSL 8.5 against SL 10, YKSL = 8.5 - 10 = -1.5, and YKJE = -1.5 × 5 (XJE, taken from
        // CBJJ) = -7.5.
        QCOMPARE(lineText(doc, 0, {"YKSL", "YKJE"}), QStringLiteral("-1.5|-7.5"));
        doc.lines().setValue(0, QStringLiteral("XJE"), 5.1);
        // A new XJE recomputes YKJE from the same YKSL: -1.5 × 5.1 = -7.65.
        QCOMPARE(lineText(doc, 0, {"YKSL", "YKJE"}), QStringLiteral("-1.5|-7.65"));
        // A typed gain value or book value stays.
        doc.lines().setValue(0, QStringLiteral("YKJE"), -7);
        doc.lines().setValue(1, QStringLiteral("XSL"), 4);
        QCOMPARE(lineText(doc, 0, {"YKSL", "YKJE", "JE"}), QStringLiteral("-1.5|-7|50"));
        // The totals sum every line: ZSL = -1.5 + 1 (row 1 counts 4 of 3) = -0.5, and ZJE = -7
        // (typed) + 1 × 4 = -3.
        QCOMPARE(doc.header(QStringLiteral("ZSL")).toDouble(), -0.5);
        QCOMPARE(doc.header(QStringLiteral("ZJE")).toDouble(), -3.0);
        doc.lines().removeLine(0);
        // With row 0 removed, only row 1's 1 and 4 remain in the totals.
        QCOMPARE(doc.header(QStringLiteral("ZSL")).toDouble(), 1.0);
        QCOMPARE(doc.header(QStringLiteral("ZJE")).toDouble(), 4.0);
        QVERIFY(responder.texts().isEmpty());
    }

    void countBelowZeroIsRefused_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("line"); // XSL|YKSL|YKJE after it
        QTest::addColumn<QString>("message");
        // The number -5 and the typed text "-0.001" are both refused, so the check also covers
        // text input.
        QTest::newRow("-5") << QVariant(-5.0) << "8.5|-1.5|-7.5" << "请输入正确的数值！";
        QTest::newRow("-0.001 typed") << QVariant(QStringLiteral("-0.001")) << "8.5|-1.5|-7.5" << "请输入正确的数值！";
        // A count of 0 is accepted and makes the whole 10 and 50 a loss.
        QTest::newRow("0") << QVariant(0.0) << "0|-10|-50" << "";
        QTest::newRow("12") << QVariant(12.0) << "12|2|10" << "";
    }
    // Nothing can be counted below 0: the count is refused while typing and the line keeps the
    // count it had, with its gain and the totals.
    void countBelowZeroIsRefused()
    {
        QFETCH(QVariant, typed);
        QFETCH(QString, line);
        QFETCH(QString, message);
        addStock(QStringLiteral("0001"), QStringLiteral("A"), 10, 50, 5);
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        doc.generate(false);
        doc.lines().setValue(0, QStringLiteral("XSL"), 8.5);
        // The line first holds 8.5, so a refused value shows up as the line keeping 8.5 with its
        // -1.5 and -7.5.
        doc.lines().setValue(0, QStringLiteral("XSL"), typed);
        QCOMPARE(lineText(doc, 0, {"XSL", "YKSL", "YKJE"}), line);
        // ZSL has to follow the line's YKSL, which is the second field of the expected text.
        QCOMPARE(doc.header(QStringLiteral("ZSL")).toDouble(), line.section(QLatin1Char('|'), 1, 1).toDouble());
        // A refused value shows its message exactly once; accepted values show nothing.
        QCOMPARE(responder.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void typedCodeTakesTheBatchRule()
    {
        // Two batches of 0001, with the later-expiring one inserted first.
        addStock(QStringLiteral("0001"), QStringLiteral("late"), 4, 24, 6, QStringLiteral("2026-01-01"));
        addStock(QStringLiteral("0001"), QStringLiteral("early"), 2, 10, 5, QStringLiteral("2025-01-01"));
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        int row = doc.lines().insertLine(0);
        doc.lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("0001"));
        // Typing the code took batch "early", the row with the earlier expiry, whatever the
        // insertion order. It copied its 2, 10 and 5 into SL, JE and XJE, set XSL equal to SL, and
        // filled the goods fields from BM_SP.
        QCOMPARE(lineText(doc, 0, {"ID", "SPMC", "TXM", "XH", "DW", "SCCJ", "SCPH", "SL", "XSL", "YKSL", "JE", "XJE", "YKJE"}),
                 doc.number() + QStringLiteral("|牛奶|6901234567892|250ml|盒|光明|early|2|2|0|10|5|0"));
        // Goods without a stock row: the line goes.
        row = doc.lines().insertLine(1);
        doc.lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("0002"));
        // 0002 has no stock row here, so its new line is removed and only the first line stays.
        QCOMPARE(doc.lines().count(), 1);
        QCOMPARE(responder.texts(), QStringList{StocktakeDocument::UnknownCodeText});
    }

    // A single hit of the search is the line's stock row, even where the batch rule would take
    // another batch of its goods.
    void singleSearchHitKeepsItsBatch()
    {
        // With the setting at T, searching NN (0001's JP) gives one hit, batch owed. The line
        // takes owed even though batch zero expires earlier.
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("T"));
        addStock(QStringLiteral("0001"), QStringLiteral("zero"), 0, 0, 5, QStringLiteral("2025-01-01"));
        addStock(QStringLiteral("0001"), QStringLiteral("owed"), -2, -10, 5, QStringLiteral("2026-01-01"));
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        const auto result = doc.quickEntry(QStringLiteral("NN"), -1, false);
        QCOMPARE(int(result.outcome), int(DocumentRecord::EntryOutcome::LineAdded));
        // -2 and -10 are the owed row's KCSL and KCJE.
        QCOMPARE(lineText(doc, result.row, {"SPBM", "SCPH", "SL", "JE"}), QStringLiteral("0001|owed|-2|-10"));
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("F"));
        // With the setting at F, both batches match, so the document offers a chooser instead of
        // adding a line.
        QCOMPARE(int(doc.quickEntry(QStringLiteral("NN"), -1, false).outcome), int(DocumentRecord::EntryOutcome::Chooser));
        QCOMPARE(int(doc.quickEntry(QStringLiteral("XYZ"), -1, false).outcome), int(DocumentRecord::EntryOutcome::NotFound));
        // Only the NotFound search shows a message; the chooser outcome shows none.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的商品不存在！")});
    }

    void saveNeedsALineButApprovalDoesNot()
    {
        addStock(QStringLiteral("0001"), QStringLiteral("A"), 10, 50, 5);
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        // An empty document cannot be saved: saveProblem returns the reason text.
        QCOMPARE(doc.saveProblem(), QStringLiteral("请先选择您要盘点的商品！"));
        // Approving the same empty document still succeeds: SH becomes T and the stock row is left
        // at 10/50/5.
        QVERIFY(doc.setApproved(true));
        QCOMPARE(db().scalar(QStringLiteral("select SH from PDD_ZB where ID=?"), {doc.number()}).toString(),
                 QStringLiteral("T"));
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("A")), QStringLiteral("10/50/5"));
        QCOMPARE(responder.texts(), QStringList{Approved});
    }

    // One stock row of 0001 counted, approved, then the approval cancelled.
    void approvalAndCancellation_data()
    {
        QTest::addColumn<QString>("before");      // KCSL/KCJE/CBJJ at the count
        QTest::addColumn<double>("counted");
        QTest::addColumn<double>("unitValue");    // typed 单价; 0 keeps the average cost
        QTest::addColumn<double>("bookValue");    // typed 库存金额; 0 keeps the row's value
        QTest::addColumn<double>("soldBetween");  // quantity sold at 5 each after the count
        QTest::addColumn<QString>("approved");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("cancelled");

        // Gain: counting 12 of 10 adds 2 and 2 × 5 = 10, giving 12/60/5. Cancelling takes the same
        // 2 and 10 off again.
        QTest::newRow("gain") << "10/50/5" << 12.0 << 0.0 << 0.0 << 0.0 << "12/60/5" << false << "10/50/5";
        QTest::newRow("loss") << "10/50/5" << 8.0 << 0.0 << 0.0 << 0.0 << "8/40/5" << false << "10/50/5";
        // At quantity 0 the cost stays 5 instead of coming from 0 / 0.
        QTest::newRow("counted to zero keeps the average cost")
            << "3/15/5" << 0.0 << 0.0 << 0.0 << 0.0 << "0/0/5" << false << "3/15/5";
        // The loss of 2 is valued at the typed 6, so -12 is posted: 50 - 12 = 38 and 38 / 8 =
        // 4.75. Cancelling adds back 2 and 12.
        QTest::newRow("typed unit value") << "10/50/5" << 8.0 << 6.0 << 0.0 << 0.0 << "8/38/4.75" << false << "10/50/5";
        // Approval stores the typed JE 56 plus YKJE -10 = 46, and 46 / 8 = 5.75. Cancelling adds 2
        // and 10 to that row, so it ends at 10/56/5.6, not at the first 50.
        QTest::newRow("typed book value is set") << "10/50/5" << 8.0 << 0.0 << 56.0 << 0.0 << "8/46/5.75" << false
                                                 << "10/56/5.6";
        // Selling 3 after the count leaves 7/35/5. Approval applies only the -2/-10 difference,
        // giving 5/25/5 rather than the counted 8.
        QTest::newRow("sale approved after the count") << "10/50/5" << 8.0 << 0.0 << 0.0 << 3.0 << "5/25/5" << false
                                                       << "7/35/5";
        // Selling 9 leaves 1/5/5, and the -2 takes the row to -1/-5. The negative-stock message
        // comes before the approval message.
        QTest::newRow("sold below the loss") << "10/50/5" << 8.0 << 0.0 << 0.0 << 9.0 << "-1/-5/5" << true << "1/5/5";
    }
    void approvalAndCancellation()
    {
        QFETCH(QString, before);
        QFETCH(double, counted);
        QFETCH(double, unitValue);
        QFETCH(double, bookValue);
        QFETCH(double, soldBetween);
        QFETCH(QString, approved);
        QFETCH(bool, warned);
        QFETCH(QString, cancelled);
        // The before text is split on '/' to seed the single row.
        const QStringList f = before.split(QLatin1Char('/'));
        addStock(QStringLiteral("0001"), QStringLiteral("A"), f.at(0).toDouble(), f.at(1).toDouble(), f.at(2).toDouble());
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.generate(false), 1);
        doc.lines().setValue(0, QStringLiteral("XSL"), counted);
        if (unitValue != 0)
            doc.lines().setValue(0, QStringLiteral("XJE"), unitValue);
        if (bookValue != 0)
            doc.lines().setValue(0, QStringLiteral("JE"), bookValue);
        if (soldBetween != 0)
            sell(QStringLiteral("0001"), QStringLiteral("A"), soldBetween, soldBetween * 5);

        QVERIFY(doc.setApproved(true));
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("A")), approved);
        const QStringList texts = warned ? QStringList{StocktakeDocument::NegativeStockText, Approved} : QStringList{Approved};
        QCOMPARE(responder.texts(), texts);
        // Once approved, the lines can no longer be edited.
        QVERIFY(doc.lines().isReadOnly());

        // Clearing the texts leaves only the messages shown during cancellation to check.
        responder.clear();
        QVERIFY(doc.setApproved(false));
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("A")), cancelled);
        // Only the last text is checked, because other messages may come before it.
        QCOMPARE(responder.texts().last(), Cancelled);
        QCOMPARE(db().scalar(QStringLiteral("select SH from PDD_ZB where ID=?"), {doc.number()}).toString(),
                 QStringLiteral("F"));
    }

    // A row gone since the count holds 0, not the book quantity: it comes back with the gain or
    // loss alone.
    void approvalAddsAMissingRow()
    {
        addStock(QStringLiteral("0001"), QStringLiteral("A"), 10, 50, 5);
        ScriptedResponder responder;
        StocktakeDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        doc.generate(false);
        doc.lines().setValue(0, QStringLiteral("XSL"), 8);
        db().execute(QStringLiteral("delete from KC_KCDTB"));
        QVERIFY(doc.setApproved(true));
        // The row is deleted after counting, so approval inserts one holding only the difference:
        // -2, then -2 × 5 = -10, with CBJJ 0. It also shows the negative-stock message.
        QCOMPARE(stored(db(), QStringLiteral("0001"), QStringLiteral("A")), QStringLiteral("-2/-10/0"));
        QCOMPARE(responder.texts(), (QStringList{StocktakeDocument::NegativeStockText, Approved}));
    }
};

QTEST_GUILESS_MAIN(TestStocktakeDocument)
#include "tst_stocktakedocument.moc"
