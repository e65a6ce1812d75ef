/*
 * Exercises SalesDocument against a new TestHome database for each test slot: prices by customer
 * level and discount, points, debt and change, numbering, batch choice, goods entry, customer
 * lookup, scale labels, and the stock and member postings of approval and cancellation. The free
 * helpers insert goods, stock and customers, and read back stock rows, member account columns and
 * the approval flag. Stored figures are compared exactly. The same binary is also the child
 * program of the two concurrency tests. main picks that mode from its arguments before QTest runs,
 * and each child waits for a line on stdin so both begin writing together.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/paths.h"
#include "core/settings.h"
#include "rules/documents/documenttexts.h"
#include "rules/members/memberaccount.h"
#include "rules/sales/salesdocument.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Texts the document shows through the responder, compared exactly. NotFoundText: a typed code
// without a stock row, or a scale label of unknown goods. NoGoodsText: the goods search finds
// nothing. IncompleteText: a points rule of 0, or a label piece that is not a number.
const QString NotFoundText = QStringLiteral("您输入的编码不存在！");
const QString NoGoodsText = QStringLiteral("您输入的商品不存在！");
const QString IncompleteText = QStringLiteral("您选择的商品部分资料未输入完整！");

// One BM_SP row as addGoods writes it. The defaults give retail 10 and level prices 9 and 8, with
// TDZ NULL and TJF 1. It is initialised in field order, so {code, barcode, 25, 25, 25, 1, 1, rule}
// sets all three prices, TDZ, TJF and the rule.
struct Goods
{
    QString code;
    QString barcode;
    double retail = 10;
    double level1 = 9;
    double level2 = 8;
    // A NULL TDZ still lets the customer discount apply, as the first row of linePrice shows; 0
    // blocks the discount.
    QVariant allowsDiscount = {}; // TDZ
    QVariant earnsPoints = 1;     // TJF
    // With no rule, points follow the company's money per point, as amountPerPointOfLoadedDocument
    // checks.
    QString rule = {};            // JFGZ
};

void addGoods(const Database &db, const Goods &g)
{
    // MC is 商品 plus the code, which linePrice reads back as SPMC. JP is SP plus the code, the
    // pinyin initials the points tests type. SJ3 to SJ5 are 0, so only the retail, level one and
    // level two prices are set.
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, XH, DW, JX, SCCJ, JP, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, TDZ, "
                              "TJF, JFGZ) values (?, ?, ?, 'M', '个', 'J', 'C', ?, ?, ?, ?, 0, 0, 0, ?, ?, ?)"),
               {g.code, QStringLiteral("商品") + g.code, g.barcode, QStringLiteral("SP") + g.code, g.retail, g.level1,
                g.level2, g.allowsDiscount, g.earnsPoints, g.rule});
}

// KCJE is stored as quantity times cost, so 50 at 6 gives 300. A NULL expiry is stored as NULL,
// which batchRule uses for a batch without expiry.
void addStock(const Database &db, const QString &goods, const QString &batch, const QVariant &expiry, double quantity,
              double cost)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
               {goods, batch, expiry, quantity, quantity * cost, cost});
}

void addCustomer(const Database &db, const QString &code, const QString &name, const QString &level, double discount,
                 const QString &phone = QString())
{
    // Every customer gets ZHYE 12.5 and ZHQK 3, the balance and debt that newDocument reads back.
    // The card number is K plus the code and the pinyin is HY plus the code; customerLookup
    // searches both. `level` is the level name stored in JG, and `discount` goes to ZK.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, KH, JP, DH, JG, ZK, ZHYE, ZHQK) values (?, ?, ?, ?, ?, ?, ?, 12.5, 3)"),
               {code, name, QStringLiteral("K") + code, QStringLiteral("HY") + code, phone, level, discount});
}

QSqlRecord customer(const Database &db, const QString &code)
{
    // An unknown code gives an empty QSqlRecord, since QList::value returns a default value out of
    // range.
    return db.rows(QStringLiteral("select * from BM_KH where BM=?"), {code}).value(0);
}

double lineValue(const SalesDocument &doc, int row, const char *field)
{
    // Converts the cell through Database::toNumber so that QCOMPARE works on doubles, not on
    // QVariants.
    return Database::toNumber(doc.lines().value(row, QLatin1String(field)));
}

// The negative-stock text that follows 审核通过失败！ when NOFKC stops an approval. The approving child
// exits with 4 on any other refusal text.
const QString StopText = QStringLiteral("当前行数量不足，操作后库存将为负！");

// Another desk that saves its own lines of a sale (delete and insert, as every save does) just as
// this one's approval reads what is stored after its own save.
Database *otherDesk = nullptr;
// Number of the sale the probe rewrites; it is set together with otherDesk just before the
// approval.
QString otherDeskSale;
// Statement probe. It acts on the first statement whose text contains line_count, taken as the
// approval's read of the stored lines, and returns an empty string in every case.
QString otherDeskSavesLines(const QString &sql)
{
    if (!otherDesk || !sql.contains(QLatin1String("line_count")))
        return {};
    // std::exchange clears otherDesk before the probe's own writes, so any statement those writes
    // pass through the probe finds it empty. The probe acts once, and the test reads the cleared
    // pointer as proof that it fired.
    Database *desk = std::exchange(otherDesk, nullptr);
    desk->execute(QStringLiteral("delete from XSD_MX where ID=?"), {otherDeskSale});
    // The stored lines become one 9-unit line of batch A1. If the approval posted this instead of
    // its own 2 units, A1 would end at 41 rather than 48.
    desk->execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SCPH, SL, JJ, DJ, JE) values (?, '0001', 'A1', 9, 6, 10, 90)"),
                  {otherDeskSale});
    return {};
}

// A stock row's KCSL, KCJE and CBJJ as stored; empty when there is no row.
QList<QVariant> stockRow(const Database &db, const QString &goods, const QString &batch)
{
    const auto rows =
        db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch});
    if (rows.isEmpty())
        return {};
    // Values stay QVariants, so a NULL column reaches sameFigures as null and fails there.
    return {rows.first().value(0), rows.first().value(1), rows.first().value(2)};
}

// Stored figures are compared exactly: a binary residue must fail.
bool sameFigures(const QList<QVariant> &stored, const QList<double> &expected)
{
    // A missing stock row gives an empty list, which fails here unless the expected list is empty
    // too.
    if (stored.size() != expected.size())
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        if (stored.at(i).isNull() || stored.at(i).toDouble() != expected.at(i))
            return false;
    }
    return true;
}

// Formats stored figures for a failure message. Seventeen significant digits tell any two distinct
// doubles apart, so a residue that sameFigures rejects is visible, and NULL is printed by name.
QString describe(const QList<QVariant> &stored)
{
    QStringList out;
    for (const QVariant &v : stored)
        out << (v.isNull() ? QStringLiteral("NULL") : QString::number(v.toDouble(), 'g', 17));
    return out.join(QLatin1Char(' '));
}

// The member account columns a sale moves, with level and last purchase date.
QVariantList account(const Database &db, const QString &code)
{
    // The column order fixes the indexes the tests use: 0 LJXF, 1 ZJF, 2 DXJF, 3 SYJF, 4 ZHQK, 5
    // ZHYE, 6 JB, 7 ZK, 8 ZJRQ. An unknown code gives an empty list.
    const QSqlRecord r = db.rows(QStringLiteral("select LJXF, ZJF, DXJF, SYJF, ZHQK, ZHYE, JB, ZK, ZJRQ from BM_KH where BM=?"),
                                 {code})
                             .value(0);
    QVariantList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.value(i);
    return out;
}

QString storedFlag(const Database &db, const QString &number)
{
    // The tests expect T after an approval, and F after a plain save or a cancellation.
    return db.scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString();
}

// The other program of the concurrency test: waits for a line on stdin, then approves `count`
// sales of one unit of goods "0001" to member "0001" under NOFKC, each a document of its own,
// and prints how many were approved.
int approveInChildProcess(const QString &home, const QString &tag, int count)
{
    // The child opens the main database of the parent's test home through the program folder, with
    // its own TDM_CS and connection. It sets the same user code that the parent's loginAs used.
    Paths::setProgramFolder(home);
    TDM_CS dm;
    // Exit code 2 marks a setup or stdin failure, 3 a line that was not kept, and 4 a refusal
    // other than the stop. The parent requires 0.
    if (!dm.openMainDatabase())
        return 2;
    dm.CurrentUserCode = QStringLiteral("853");
    // Collects the texts each approval shows. It is cleared before each sale, so lastText belongs
    // to that sale.
    ScriptedResponder responder;
    char go[8];
    // Blocks until the parent writes its go line, so both children begin approving together. Eight
    // bytes hold "go\n" with its terminator.
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    const QSqlRecord member = customer(dm.db(), QStringLiteral("0001"));
    int approved = 0;
    for (int i = 0; i < count; ++i) {
        SalesDocument doc(dm);
        // Numbers are the tag followed by a five-digit counter, A00000 to A00039 for 40 sales, so
        // the two children never load each other's documents.
        doc.load(QStringLiteral("%1%2").arg(tag).arg(i, 5, 10, QLatin1Char('0')));
        doc.takeCustomer(member);
        // Typed into the line: under NOFKC the goods search no longer finds a batch sold out.
        doc.lines().setValue(doc.lines().insertLine(0), QStringLiteral("SPBM"), QStringLiteral("0001"));
        // Any line count other than one means the typed code did not keep its line, and the child
        // exits with 3.
        if (doc.lines().count() != 1)
            return 3;
        responder.clear();
        // Only a refusal with exactly the stop text is allowed. A1 holds 50 units, so the two
        // children's 80 attempts must end in 50 approvals and 30 stops.
        if (doc.setApproved(true))
            ++approved;
        else if (responder.lastText() != QStringLiteral("审核通过失败！") + StopText)
            return 4;
    }
    // The parent adds up the counts printed by both children.
    std::printf("%d\n", approved);
    return 0;
}

// A till of the same-login test: starts a new sale as the window's 新增 does, prints its number,
// waits for a line on stdin, then sells one unit of goods "0001" and approves it, as the
// payment's confirmation does. Prints the number it was approved under.
int sellOnNewNumberInChildProcess(const QString &home)
{
    Paths::setProgramFolder(home);
    // The same fixed clock as init, so the number this child picks matches the one the parent
    // expects.
    Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
    TDM_CS dm;
    if (!dm.openMainDatabase())
        return 2;
    // Both children use user 853, so both take their number from the same counter.
    dm.CurrentUserCode = QStringLiteral("853");
    ScriptedResponder responder;
    SalesDocument doc(dm);
    // Both children call newDocument before either one saves, so both show the same number.
    if (!doc.newDocument())
        return 3;
    std::printf("%s\n", qPrintable(doc.number()));
    // Flushed at once so the parent can read the number while this child is still blocked on
    // stdin.
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    if (doc.quickEntry(QStringLiteral("0001"), -1).outcome != DocumentRecord::EntryOutcome::LineAdded)
        return 3;
    // On refusal, every message text goes to stderr, and the parent shows it in its failure.
    if (!doc.setApproved(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(responder.texts().join(QLatin1Char('|'))));
        return 4;
    }
    // The approved number may differ from the one shown; the parent expects the day's first and
    // second numbers between the two tills.
    std::printf("%s\n", qPrintable(doc.number()));
    return 0;
}

} // namespace

// init builds a new TestHome before every slot and cleanup resets it afterwards. Every slot
// therefore starts from the goods, stock and customers that init inserts.
class TestSalesDocument : public QObject
{
    Q_OBJECT
private:
    // Owns the test's home and database. dm() and db() dereference it, so they are valid only
    // between init and cleanup.
    std::unique_ptr<TestHome> m_home;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // A document of the goods' customer `code`, number given.
    std::unique_ptr<SalesDocument> document(const QString &number, const QString &customerCode)
    {
        auto doc = std::make_unique<SalesDocument>(dm());
        // The customer is taken after the load, so the document prices at that customer's level
        // whatever customer the loaded number holds.
        doc->load(number);
        doc->takeCustomer(customer(db(), customerCode));
        return doc;
    }

    // A sale of `lines` (goods code, quantity), entered as at the desk after `paid` (SS and the
    // other payment fields), not yet saved.
    std::unique_ptr<SalesDocument> sale(const QString &number, const QString &customerCode,
                                        const QList<QPair<QString, double>> &lines, const QVariantMap &paid = {})
    {
        auto doc = document(number, customerCode);
        // Payment fields are set first. Each later line change then recomputes QK and ZL against
        // the amount paid, as debtAndChange shows.
        for (auto it = paid.begin(); it != paid.end(); ++it)
            doc->setHeader(it.key(), it.value());
        for (const auto &[goods, quantity] : lines) {
            const auto entry = doc->quickEntry(goods, -1);
            // If a line is not added, the helper returns nullptr, and callers check it with
            // QVERIFY(doc) before use.
            if (entry.outcome != DocumentRecord::EntryOutcome::LineAdded)
                return nullptr;
            // The quantity goes on the row that quickEntry reports, which need not be the last
            // row.
            doc->lines().setValue(entry.row, QStringLiteral("SL"), quantity);
        }
        return doc;
    }

    // Saves a document of one line of goods "0001" for `customerCode` under `number`.
    void storeSale(const QString &number, const QString &customerCode)
    {
        ScriptedResponder responder;
        auto doc = document(number, customerCode);
        // QCOMPARE and QVERIFY return from this helper only. A failure here is recorded, but the
        // calling test keeps running.
        QCOMPARE(doc->quickEntry(QStringLiteral("0001"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QVERIFY(doc->save());
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // A fixed clock and user 853 are set before any document exists, because the document
        // numbers and the sale time SJ depend on them.
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two price decimals; only approvalAndCancellation changes this.
        dm().PriceDecimals = 2;
        // Goods 0001 has barcode 6900001, retail 10 and level prices 9 and 8. Its batch A1 holds
        // 50 units at cost 6.
        addGoods(db(), {QStringLiteral("0001"), QStringLiteral("6900001")});
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A1"), QStringLiteral("2027-01-01 00:00:00"), 50, 6);
        // Customer 0001 is at level 售价一 with discount 0.9, and customer 0002 at 售价二 with discount
        // 1. Both carry balance 12.5 and debt 3.
        addCustomer(db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("售价一"), 0.9);
        addCustomer(db(), QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("售价二"), 1);
    }
    void cleanup() { m_home.reset(); }

    // The price level and the discount of the customer, and the goods' own say on the discount.
    void linePrice_data()
    {
        QTest::addColumn<QString>("customerCode");
        QTest::addColumn<QVariant>("allowsDiscount");
        QTest::addColumn<double>("listPrice");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("price");

        // Customer 0001 takes the level one price, 9 × 0.9 = 8.1. With TDZ 0 the discount drops to
        // 1 and the price stays 9. Customer 0002 takes level two, 8, and the walk-in buyer 999
        // takes retail 10.
        QTest::newRow("member 售价一 with 0.9") << "0001" << QVariant() << 9.0 << 0.9 << 8.1;
        QTest::newRow("member, goods without discount") << "0001" << QVariant(0) << 9.0 << 1.0 << 9.0;
        QTest::newRow("member 售价二 without discount") << "0002" << QVariant(1) << 8.0 << 1.0 << 8.0;
        QTest::newRow("walk-in buyer: retail") << "999" << QVariant(1) << 10.0 << 1.0 << 10.0;
    }
    void linePrice()
    {
        QFETCH(QString, customerCode);
        QFETCH(QVariant, allowsDiscount);
        QFETCH(double, listPrice);
        QFETCH(double, discount);
        QFETCH(double, price);
        // Every goods row gets the data row's TDZ before the entry reads the goods.
        db().execute(QStringLiteral("update BM_SP set TDZ=?"), {allowsDiscount});
        auto doc = document(QStringLiteral("2026031485300001"), customerCode);
        ScriptedResponder responder;
        // The barcode finds goods 0001. JJ is A1's cost of 6, so the margin ML is the price minus
        // 6. At quantity 1, JE equals DJ.
        const auto entry = doc->quickEntry(QStringLiteral("6900001"), -1);
        QCOMPARE(entry.outcome, DocumentRecord::EntryOutcome::LineAdded);
        QCOMPARE(lineValue(*doc, 0, "ZQDJ"), listPrice);
        QCOMPARE(lineValue(*doc, 0, "ZK"), discount);
        QCOMPARE(lineValue(*doc, 0, "DJ"), price);
        QCOMPARE(lineValue(*doc, 0, "JE"), price);
        QCOMPARE(lineValue(*doc, 0, "JJ"), 6.0);
        QCOMPARE(lineValue(*doc, 0, "ML"), price - 6.0);
        QCOMPARE(doc->lines().value(0, QStringLiteral("SPMC")).toString(), QStringLiteral("商品0001"));
        QCOMPARE(doc->lines().value(0, QStringLiteral("SCPH")).toString(), QStringLiteral("A1"));
        QVERIFY(responder.messages().isEmpty());
    }

    // Header points are the truncated sum of the lines, none for the walk-in buyer; a change of
    // a line recomputes them, so doubling is lost.
    void points()
    {
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("F"));
        // XJF 10 as money per point: a line at 25 earns 2.5 points and a line at 9 earns 0.9 for
        // customer 0002.
        db().execute(QStringLiteral("update BM_GSXX set XJF=10"));
        addGoods(db(), {QStringLiteral("0002"), QStringLiteral("6900002"), 25, 25, 25, 1, 1, QStringLiteral("x")});
        addGoods(db(), {QStringLiteral("0003"), QStringLiteral("6900003"), 9, 9, 9, 1, 1, QString()});
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B"), QVariant(), 9, 1);
        addStock(db(), QStringLiteral("0003"), QStringLiteral("C"), QVariant(), 9, 1);
        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("0002"));
        // Pinyin initials: a number typed under a line of quantity 1 would set its quantity.
        for (const char *code : {"SP0002", "SP0002", "SP0003"})
            QCOMPARE(doc->quickEntry(QLatin1String(code), 0).outcome, DocumentRecord::EntryOutcome::LineAdded);
        // The lines sum to 2.5 + 2.5 + 0.9 = 5.9, while the header holds the truncated 5.
        QCOMPARE(doc->lines().sum(QStringLiteral("MXJF")), 5.9);
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 5.0);
        // The header goes 5, 10, 5, 2.5 through doubling and two halvings; it is not rebuilt from
        // the lines.
        doc->doublePoints();
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 10.0);
        doc->halvePoints();
        doc->halvePoints();
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 2.5);
        doc->doublePoints();
        // Row 0 is the 0003 line, entered last. At quantity 2 it earns 1.8, so the header becomes
        // 1.8 + 2.5 + 2.5 = 6.8, truncated to 6, and the doubling just applied is gone.
        doc->lines().setValue(0, QStringLiteral("SL"), 2.0);
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 6.0);

        // The walk-in buyer gets no header points, yet the line points stay.
        doc->takeCustomer(customer(db(), QStringLiteral("999")));
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 0.0);
        QVERIFY(doc->lines().sum(QStringLiteral("MXJF")) > 0);
        QVERIFY(responder.messages().isEmpty());
    }

    void debtAndChange()
    {
        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("0002"));
        doc->quickEntry(QStringLiteral("0001"), -1);
        // Customer 0002 pays the level two price of 8. Three units make ZJE 24, all of it owed as
        // QK, with no change ZL.
        doc->lines().setValue(0, QStringLiteral("SL"), 3.0);
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 24.0);
        QCOMPARE(doc->header(QStringLiteral("QK")).toDouble(), 24.0);
        QCOMPARE(doc->header(QStringLiteral("ZL")).toDouble(), 0.0);
        // With 30 paid and the quantity cut to 2, ZJE is 16: nothing is owed, and the change is 30
        // − 16 = 14.
        doc->setHeader(QStringLiteral("SS"), 30.0);
        doc->lines().setValue(0, QStringLiteral("SL"), 2.0);
        QCOMPARE(doc->header(QStringLiteral("QK")).toDouble(), 0.0);
        QCOMPARE(doc->header(QStringLiteral("ZL")).toDouble(), 14.0);
    }

    // A change whose amount would lie beyond the amount range is refused; the line keeps its
    // figures.
    void amountBeyondRange()
    {
        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("999"));
        doc->quickEntry(QStringLiteral("0001"), -1);
        // 8e9 units at 10 would make JE 8e10. The change is refused with a message, and JE and ZJE
        // keep 10.
        doc->lines().setValue(0, QStringLiteral("SL"), 8e9);
        QCOMPARE(responder.lastText(), QStringLiteral("金额超出范围！"));
        QCOMPARE(lineValue(*doc, 0, "JE"), 10.0);
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 10.0);
    }

    // AmountPerPoint is read when the document is made and when it loads, not only by 新增: a
    // stored document opened in a fresh run takes goods without a points rule.
    void amountPerPointOfLoadedDocument_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("message");
        // With no rule, goods at 8 earn 8 / 16 = 0.5 points at the XJF the load reads. A rule of 0
        // leaves the goods incomplete, and no line is added.
        QTest::newRow("no rule: the company's money per point") << "" << 0.5 << "";
        QTest::newRow("a rule of 0 stays incomplete") << "0" << 0.0 << IncompleteText;
    }
    void amountPerPointOfLoadedDocument()
    {
        QFETCH(QString, rule);
        QFETCH(double, points);
        QFETCH(QString, message);
        // Stored first, so the load below finds a document with one line; a new goods line makes
        // it two.
        storeSale(QStringLiteral("2026031485300001"), QStringLiteral("0002"));
        addGoods(db(), {QStringLiteral("0009"), QStringLiteral("6900009"), 8, 8, 8, 1, 1, rule});
        addStock(db(), QStringLiteral("0009"), QStringLiteral("Z"), QVariant(), 9, 1);

        ScriptedResponder responder;
        SalesDocument fresh(dm());
        // Made before XJF changes, the document holds 1. load must pick up the new 16.
        QCOMPARE(fresh.amountPerPoint(), 1.0); // the window opens
        db().execute(QStringLiteral("update BM_GSXX set XJF=16"));
        fresh.load(QStringLiteral("2026031485300001"));
        QCOMPARE(fresh.amountPerPoint(), 16.0);
        const auto entry = fresh.quickEntry(QStringLiteral("SP0009"), 0);
        QCOMPARE(responder.lastText(), message);
        QCOMPARE(fresh.lines().count(), message.isEmpty() ? 2 : 1);
        if (message.isEmpty())
            QCOMPARE(lineValue(fresh, entry.row, "MXJF"), points);
    }

    // New and loaded documents price at the level of their own customer, never the level of the
    // customer shown before.
    void priceLevelFollowsTheDocument()
    {
        storeSale(QStringLiteral("2026031485300001"), QStringLiteral("0002"));
        storeSale(QStringLiteral("2026031485300002"), QStringLiteral("999"));
        ScriptedResponder responder;
        SalesDocument doc(dm());
        // Number 9 was never stored. The customer taken after the load gives level 1 and discount
        // 0.9.
        doc.load(QStringLiteral("2026031485300009"));
        doc.takeCustomer(customer(db(), QStringLiteral("0001")));
        QCOMPARE(doc.priceLevel(), 1);
        QCOMPARE(doc.customerDiscount(), 0.9);

        // 新增: the default customer, the walk-in buyer.
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.header(QStringLiteral("KHBM")).toString(), QStringLiteral("999"));
        QCOMPARE(doc.priceLevel(), 0);
        QCOMPARE(doc.customerDiscount(), 1.0);
        doc.quickEntry(QStringLiteral("0001"), -1);
        QCOMPARE(lineValue(doc, 0, "DJ"), 10.0);

        doc.takeCustomer(customer(db(), QStringLiteral("0001")));
        // The customer taken before a load does not survive it. Stored number 1 belongs to 0002,
        // so the level is 2 and the discount 1.
        doc.load(QStringLiteral("2026031485300001"));
        QCOMPARE(doc.priceLevel(), 2);
        QCOMPARE(doc.customerDiscount(), 1.0);
        doc.takeCustomer(customer(db(), QStringLiteral("0001")));
        // Stored number 2 belongs to the walk-in buyer, so the level is 0.
        doc.load(QStringLiteral("2026031485300002"));
        QCOMPARE(doc.priceLevel(), 0);
        // A number without a customer yet.
        doc.takeCustomer(customer(db(), QStringLiteral("0001")));
        // Unstored number 7 drops the customer taken before back to level 0 and discount 1.
        doc.load(QStringLiteral("2026031485300007"));
        QCOMPARE(doc.priceLevel(), 0);
        QCOMPARE(doc.customerDiscount(), 1.0);
    }

    void newDocument()
    {
        // The company row names 0002 as the default customer and sets XJF 4. The new document
        // therefore prices at level 2, counts 4 per point, and shows 0002's balance 12.5 and debt
        // 3.
        db().execute(QStringLiteral("update BM_GSXX set XJF=4, MR_KH='0002', MR_KHMC='李四'"));
        ScriptedResponder responder;
        SalesDocument doc(dm());
        QVERIFY(doc.newDocument());
        QVERIFY(doc.isNewNumber());
        // The day's first number, since nothing is stored yet. SJ shows the fixed clock's time.
        QCOMPARE(doc.number(), QStringLiteral("2026031485300001"));
        QCOMPARE(doc.header(QStringLiteral("KHBM")).toString(), QStringLiteral("0002"));
        QCOMPARE(doc.header(QStringLiteral("KHMC")).toString(), QStringLiteral("李四"));
        QCOMPARE(doc.header(QStringLiteral("SJ")).toString(), QStringLiteral("09:41"));
        QCOMPARE(doc.priceLevel(), 2);
        QCOMPARE(doc.amountPerPoint(), 4.0);
        QCOMPARE(doc.customerBalance(), 12.5);
        QCOMPARE(doc.customerDebt(), 3.0);
        // A new document holding only its defaults counts as unmodified.
        QVERIFY(!doc.isModified());
    }

    // A number that already has lines is stepped past, to the first one without.
    void numberWithLinesIsSteppedPast()
    {
        storeSale(QStringLiteral("2026031485300004"), QStringLiteral("0002"));
        storeSale(QStringLiteral("2026031485300005"), QStringLiteral("0002"));
        SalesDocument doc(dm());
        // Numbers 4 and 5 hold lines, so asking for 4 lands on 6. Asking for 3 keeps 3, which
        // holds none.
        doc.loadUnusedNumber(QStringLiteral("2026031485300004"));
        QCOMPARE(doc.number(), QStringLiteral("2026031485300006"));
        QVERIFY(doc.isNewNumber());
        doc.loadUnusedNumber(QStringLiteral("2026031485300003"));
        QCOMPARE(doc.number(), QStringLiteral("2026031485300003"));
    }

    // The stock row a line takes: the one the search found or the chooser picked, else the
    // earliest expiry with stock, then the earliest expiry, then the batch code.
    void batchRule_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<double>("cost");
        // Goods 0005: E1 empty and first to expire, E2 with stock, E3 with stock and later.
        QTest::newRow("code typed into the line: earliest expiry with stock") << "cell 0005" << "E2" << 2.0;
        QTest::newRow("the chooser's batch") << "pick E3" << "E3" << 3.0;
        // Goods 0004 under NOFKC: the search finds H2 only, H1 is empty and expires first.
        QTest::newRow("the batch the search found") << "search 6900004" << "H2" << 4.0;
        // Goods 0006: no batch has stock; F1 has no expiry, F3 and F2 expire on the same day.
        QTest::newRow("none with stock: earliest expiry, then batch code") << "cell 0006" << "F2" << 5.0;
    }
    void batchRule()
    {
        QFETCH(QString, entered);
        QFETCH(QString, batch);
        QFETCH(double, cost);
        // NOFKC is on for every row; the 6900004 search depends on it, as the data comment says.
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("T"));
        addGoods(db(), {QStringLiteral("0005"), QStringLiteral("6900005")});
        // Rows go in out of expiry order, E3 before E2 and F3 before F2, so the expected batch
        // cannot come from insertion order.
        addStock(db(), QStringLiteral("0005"), QStringLiteral("E1"), QStringLiteral("2026-04-01 00:00:00"), 0, 1);
        addStock(db(), QStringLiteral("0005"), QStringLiteral("E3"), QStringLiteral("2026-09-01 00:00:00"), 4, 3);
        addStock(db(), QStringLiteral("0005"), QStringLiteral("E2"), QStringLiteral("2026-06-01 00:00:00"), 4, 2);
        addGoods(db(), {QStringLiteral("0004"), QStringLiteral("6900004")});
        addStock(db(), QStringLiteral("0004"), QStringLiteral("H1"), QStringLiteral("2026-04-01 00:00:00"), 0, 1);
        addStock(db(), QStringLiteral("0004"), QStringLiteral("H2"), QStringLiteral("2026-08-01 00:00:00"), -3, 4);
        addGoods(db(), {QStringLiteral("0006"), QStringLiteral("6900006")});
        addStock(db(), QStringLiteral("0006"), QStringLiteral("F1"), QVariant(), 0, 7);
        addStock(db(), QStringLiteral("0006"), QStringLiteral("F3"), QStringLiteral("2026-05-01 00:00:00"), 0, 6);
        addStock(db(), QStringLiteral("0006"), QStringLiteral("F2"), QStringLiteral("2026-05-01 00:00:00"), -1, 5);

        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("999"));
        // The data row's first word says how the goods are entered, and the rest is the text
        // entered.
        const QString how = entered.section(QLatin1Char(' '), 0, 0);
        const QString what = entered.section(QLatin1Char(' '), 1);
        if (how == QLatin1String("search")) {
            QCOMPARE(doc->quickEntry(what, -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        } else {
            // A blank line at row 0, filled as the desk would fill it.
            const int row = doc->lines().insertLine(0);
            if (how == QLatin1String("cell")) {
                doc->lines().setValue(row, QStringLiteral("SPBM"), what);
            } else {
                // As the stock chooser writes its pick: the code, then the batch and its expiry.
                doc->lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("0005"));
                doc->lines().setValue(row, QStringLiteral("SCPH"), what);
                doc->lines().setValue(row, QStringLiteral("YXQZ"), QStringLiteral("2026-09-01 00:00:00"));
            }
        }
        // Walk-in retail is 10 for all three goods, so the cost JJ and the margin 10 − cost show
        // which batch was taken.
        QCOMPARE(doc->lines().count(), 1);
        QCOMPARE(doc->lines().value(0, QStringLiteral("SCPH")).toString(), batch);
        QCOMPARE(lineValue(*doc, 0, "JJ"), cost);
        QCOMPARE(lineValue(*doc, 0, "ML"), 10.0 - cost);
        QVERIFY(responder.messages().isEmpty());
    }

    // What the goods entry says when it cannot add a line; no line changes.
    void entryRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("outcome");
        QTest::newRow("nothing found") << "nothing" << NoGoodsText << int(DocumentRecord::EntryOutcome::NotFound);
        // 69000 is part of both 6900001 and 6900007, each with a stock row, so the chooser opens
        // with no message and no new line.
        QTest::newRow("several stock rows: the chooser") << "69000" << QString()
                                                         << int(DocumentRecord::EntryOutcome::Chooser);
    }
    void entryRefusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, outcome);
        addGoods(db(), {QStringLiteral("0007"), QStringLiteral("6900007")});
        addStock(db(), QStringLiteral("0007"), QStringLiteral("G"), QVariant(), 1, 1);
        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("999"));
        // An existing 0001 line shows that a refused entry leaves the lines as they were.
        doc->quickEntry(QStringLiteral("0001"), -1);
        QCOMPARE(int(doc->quickEntry(text, 0).outcome), outcome);
        QCOMPARE(responder.lastText(), message);
        QCOMPARE(doc->lines().count(), 1);
        QCOMPARE(doc->lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
    }

    // A goods code without a stock row, typed into a line, removes the line.
    void goodsWithoutStock()
    {
        addGoods(db(), {QStringLiteral("0008"), QStringLiteral("6900008")});
        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("999"));
        doc->quickEntry(QStringLiteral("0001"), -1);
        // Row 1 goes below the 0001 line. Typing 0008, which has no stock row, shows NotFoundText
        // with caption 提示 and removes the row, so ZJE stays 10.
        const int row = doc->lines().insertLine(1);
        doc->lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("0008"));
        QCOMPARE(responder.lastText(), NotFoundText);
        QCOMPARE(responder.messages().constLast().caption, QStringLiteral("提示"));
        QCOMPARE(doc->lines().count(), 1);
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 10.0);
    }

    // The customer lookup finds a typed text in code, card number, name, pinyin and phone, with
    // quotes and wildcards taken as typed.
    void customerLookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("code") << "0001" << false << QStringList{"0001"};
        QTest::newRow("card number") << "K0002" << false << QStringList{"0002"};
        QTest::newRow("name") << "李" << false << QStringList{"0002"};
        QTest::newRow("pinyin, any case") << "hy00" << false << QStringList{"0001", "0002", "0003"};
        QTest::newRow("phone") << "13800" << false << QStringList{"0003"};
        QTest::newRow("quote in the text") << "O'Brien" << false << QStringList{"0003"};
        // A typed % matches nothing, since no stored field holds that character.
        QTest::newRow("percent is a character") << "%" << false << QStringList{};
        QTest::newRow("exact") << "0001" << true << QStringList{"0001"};
        // An exact search needs a whole field: 000 is part of every code but equals none.
        QTest::newRow("exact finds no part") << "000" << true << QStringList{};
        QTest::newRow("walk-in code is exact") << "999" << false << QStringList{"999"};
    }
    void customerLookup()
    {
        QFETCH(QString, code);
        QFETCH(bool, exact);
        QFETCH(QStringList, found);
        // A third customer whose name holds a quote and who has a phone number. Its pinyin HY0003
        // makes hy00 match all three customers, listed by code.
        addCustomer(db(), QStringLiteral("0003"), QStringLiteral("O'Brien"), QStringLiteral("原价"), 1,
                    QStringLiteral("13800138000"));
        SalesDocument doc(dm());
        QStringList codes;
        for (const QSqlRecord &r : doc.findCustomers(code, exact))
            codes << r.value(QStringLiteral("BM")).toString();
        QCOMPARE(codes, found);
    }

    // Weighing-scale labels: the goods by the barcode piece, the figures from the label.
    void scaleLabel_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("quantityAt");
        QTest::addColumn<QString>("priceAt");
        QTest::addColumn<QString>("amountAt");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("listPrice");
        QTest::addColumn<double>("margin");

        // Goods 12345 at 20.00, cost 12.
        QTest::newRow("quantity: the settings' example") << "22" << "8,5" << "" << "" << "2212345002319" << ""
                                                          << 0.231 << 4.6 << 20.0 << 1.83;
        // The amount piece 01023 reads 10.23, kept as 10.2. The quantity is 10.2 / 20 = 0.51, and
        // the margin 10.2 − 6.12 = 4.08.
        QTest::newRow("amount 10.23") << "22" << "" << "" << "8,5" << "2212345010239" << "" << 0.51 << 10.2 << 20.0
                                      << 4.08;
        // 10.25 rounds up to 10.3, and the quantity 10.3 / 20 = 0.515 becomes 0.52. The amount is
        // not recomputed as 0.52 × 20 = 10.4. The margin is 10.3 − 6.24 = 4.06.
        QTest::newRow("amount 10.25 kept, not 10.4") << "22" << "" << "" << "8,5" << "2212345010259" << "" << 0.52
                                                     << 10.3 << 20.0 << 4.06;
        // The quantity piece 00500 is 0.5. The price piece at 13,5 reads 01999 as 19.99, which
        // only becomes ZQDJ; DJ stays 20, so JE is 10 and the margin 10 − 6 = 4.
        QTest::newRow("unit price: list price only, 18 digits") << "22" << "8,5" << "13,5" << "" << "221234500500019999"
                                                                << "" << 0.5 << 10.0 << 19.99 << 4.0;
        // Goods piece 54321 matches no goods.
        QTest::newRow("no goods with that barcode") << "22" << "8,5" << "" << "" << "2254321002319" << NotFoundText
                                                    << 0.0 << 0.0 << 0.0 << 0.0;
        // The quantity piece 0a231 is not a number.
        QTest::newRow("piece not a number") << "22" << "8,5" << "" << "" << "22123450a2319" << IncompleteText << 0.0
                                            << 0.0 << 0.0 << 0.0;
        // Without a matching prefix, the label is searched as goods text and finds nothing.
        QTest::newRow("other prefix: searched as a code") << "21" << "8,5" << "" << "" << "2212345002319" << NoGoodsText
                                                          << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("no prefix in the settings") << "" << "8,5" << "" << "" << "2212345002319" << NoGoodsText << 0.0
                                                   << 0.0 << 0.0 << 0.0;
    }
    void scaleLabel()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, quantityAt);
        QFETCH(QString, priceAt);
        QFETCH(QString, amountAt);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(double, quantity);
        QFETCH(double, amount);
        QFETCH(double, listPrice);
        QFETCH(double, margin);
        // The setting is written only for a non-empty prefix, while ScaleBarcode is set on dm for
        // every row.
        if (!prefix.isEmpty())
            Settings::setValue(Settings::ScalePrefix, prefix);
        // Prefix, the goods piece at 3,5, then the quantity, price and amount pieces as
        // start,length; a piece left empty is unused.
        dm().ScaleBarcode = {prefix, QStringLiteral("3,5"), quantityAt, priceAt, amountAt};
        addGoods(db(), {QStringLiteral("0010"), QStringLiteral("12345"), 20, 20, 20, 1, 1, QString()});
        addStock(db(), QStringLiteral("0010"), QStringLiteral("W"), QVariant(), 9, 12);

        ScriptedResponder responder;
        auto doc = document(QStringLiteral("2026031485300001"), QStringLiteral("999"));
        doc->quickEntry(QStringLiteral("0001"), -1);
        const auto entry = doc->quickEntry(label, 0);
        QCOMPARE(responder.lastText(), message);
        if (!message.isEmpty()) {
            QCOMPARE(doc->lines().count(), 1);
            return;
        }
        QCOMPARE(entry.outcome, DocumentRecord::EntryOutcome::LineAdded);
        QCOMPARE(doc->lines().count(), 2);
        QCOMPARE(doc->lines().value(entry.row, QStringLiteral("SPBM")).toString(), QStringLiteral("0010"));
        QCOMPARE(lineValue(*doc, entry.row, "SL"), quantity);
        QCOMPARE(lineValue(*doc, entry.row, "JE"), amount);
        QCOMPARE(lineValue(*doc, entry.row, "DJ"), 20.0);
        QCOMPARE(lineValue(*doc, entry.row, "ZQDJ"), listPrice);
        QCOMPARE(lineValue(*doc, entry.row, "ML"), margin);
        // MXJF equals JE here, one point per unit of money.
        QCOMPARE(lineValue(*doc, entry.row, "MXJF"), amount);
        // ZJE adds the label line to the 10 of the 0001 line.
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 10 + amount);
    }

    // Approval then cancellation: stock by goods and batch (two lines of one batch, a batch
    // without a stock row), the average cost half up to the price decimals, the customer's last
    // purchase date, and the member's account and level; the cancellation restores every figure.
    void approvalAndCancellation_data()
    {
        QTest::addColumn<int>("priceDecimals");
        QTest::addColumn<double>("costAfterSale");
        QTest::addColumn<double>("costAfterCancel");
        // C1 holds 5 worth 50.01: 2 left worth 20.01 cost 10.005 each, back to 10.002.
        QTest::newRow("price decimals 2") << 2 << 10.01 << 10.0;
        QTest::newRow("price decimals 3") << 3 << 10.005 << 10.002;
    }
    void approvalAndCancellation()
    {
        QFETCH(int, priceDecimals);
        QFETCH(double, costAfterSale);
        QFETCH(double, costAfterCancel);
        dm().PriceDecimals = priceDecimals;
        addGoods(db(), {QStringLiteral("0011"), QStringLiteral("770011")});
        // Inserted directly so that KCJE is 50.01 rather than 5 × 10, which gives the average cost
        // after the sale a third decimal.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0011', 'C1', 5, 50.01, 10)"));
        addGoods(db(), {QStringLiteral("0012"), QStringLiteral("770012")});
        // D1 holds the one unit of 0012 that must stay untouched once its line moves to D9.
        addStock(db(), QStringLiteral("0012"), QStringLiteral("D1"), QVariant(), 1, 4);
        // The member follows its points; its account columns are NULL, as older files hold them.
        const QString levels = QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values (?, ?, ?, ?, 0)");
        // Level 02 starts at 40 points, so this sale's 48 points lift the member from 普通卡 to 银卡
        // and its discount from 0.9 to 0.8.
        db().execute(levels, {QStringLiteral("01"), QStringLiteral("普通卡"), 0.9, 0});
        db().execute(levels, {QStringLiteral("02"), QStringLiteral("银卡"), 0.8, 40});
        // ZJRQ is set to an earlier day, so the posting's change of date shows.
        db().execute(QStringLiteral("update BM_KH set TSJ=1, JB='普通卡', ZJRQ='2020-01-01 00:00:00' where BM='0001'"));
        const QVariantList before = account(db(), QStringLiteral("0001"));

        ScriptedResponder responder;
        // 8.10 each: 0011 twice on one batch, 0001, and 0012 moved to a batch without stock.
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0001"),
                        {{QStringLiteral("0011"), 2}, {QStringLiteral("0011"), 1}, {QStringLiteral("0001"), 1},
                         {QStringLiteral("0012"), 2}},
                        // As the payment dialog leaves it: 30 paid, 10 of it from the stored value.
                        {{QStringLiteral("SS"), 30.0}, {QStringLiteral("SS_CZ"), 10.0}});
        QVERIFY(doc);
        // Row 0 is the 0012 line, entered last. Moved to D9, which has no stock row, it leaves −2
        // units worth −8 at cost 0 there.
        doc->lines().setValue(0, QStringLiteral("SCPH"), QStringLiteral("D9"));
        // Six units at 9 × 0.9 = 8.1 make 48.6. With 30 paid, 18.6 is owed, and the points are
        // 48.6 truncated to 48.
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 48.6);
        QCOMPARE(doc->header(QStringLiteral("QK")).toDouble(), 18.6);
        QCOMPARE(doc->header(QStringLiteral("JF")).toDouble(), 48.0);

        QVERIFY(doc->setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QCOMPARE(responder.messages().constLast().caption, QStringLiteral("提示："));
        QCOMPARE(storedFlag(db(), doc->number()), QStringLiteral("T"));
        // C1 loses 3 units at cost 10, leaving 2 worth 50.01 − 30 = 20.01. The cost 10.005 is
        // rounded half up to the price decimals.
        QVERIFY2(sameFigures(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")), {2, 20.01, costAfterSale}),
                 qPrintable(describe(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")))));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {49, 294, 6}));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0012"), QStringLiteral("D9")), {-2, -8, 0}));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0012"), QStringLiteral("D1")), {1, 4, 4}));
        const QVariantList posted = account(db(), QStringLiteral("0001"));
        // LJXF 48.6, points 48, debt 3 + 18.6 = 21.6, balance 12.5 − 10 paid from stored value =
        // 2.5, level 银卡 at 0.8, and ZJRQ set to the sale's day.
        const QVariantList expected{48.6, 48, 0, 48, 21.6, 2.5, QStringLiteral("银卡"), 0.8,
                                    QStringLiteral("2026-03-14 00:00:00")};
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(posted.at(i) == expected.at(i), qPrintable(QStringLiteral("%1: %2").arg(i).arg(posted.at(i).toString())));

        // ZJRQ is pushed back again, so the check below shows that the cancellation writes the
        // document's day rather than restoring the prior value.
        db().execute(QStringLiteral("update BM_KH set ZJRQ='2020-01-01 00:00:00' where BM='0001'"));
        responder.clear();
        QVERIFY(doc->setApproved(false));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("取消审核成功！")});
        QCOMPARE(storedFlag(db(), doc->number()), QStringLiteral("F"));
        // The cancellation takes back 3 units at 10 each: 5 units worth 50.01, with cost 10.002
        // rounded half up to the decimals.
        QVERIFY2(sameFigures(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")), {5, 50.01, costAfterCancel}),
                 qPrintable(describe(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")))));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {50, 300, 6}));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0012"), QStringLiteral("D9")), {0, 0, 0}));
        const QVariantList restored = account(db(), QStringLiteral("0001"));
        // NULL figures come back as 0; the date is the document's again.
        const QVariantList original{0, 0, 0, 0, 3, 12.5, QStringLiteral("普通卡"), 0.9, QStringLiteral("2026-03-14 00:00:00")};
        for (int i = 0; i < original.size(); ++i)
            QVERIFY2(restored.at(i) == original.at(i), qPrintable(QStringLiteral("%1: %2").arg(i).arg(restored.at(i).toString())));
        // The account started with NULL in LJXF; the restore writes 0 instead.
        QVERIFY(before.at(0).isNull());
    }

    // The negative-stock stop of NOFKC: a line that would leave its batch below 0 stops the
    // approval, and nothing of the other lines, the member or the date stays. Down to exactly 0
    // passes; a cancellation, which raises stock, is never stopped.
    void negativeStockStop_data()
    {
        QTest::addColumn<QString>("forbid");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<double>("left");
        // C1 holds 5. Selling 6 would leave −1, so the second line stops the approval and 0013 on
        // the first line keeps its 10. Selling 5 leaves exactly 0.
        QTest::newRow("stopped on the second line") << "T" << 6.0 << false << 5.0;
        QTest::newRow("sold down to zero") << "T" << 5.0 << true << 0.0;
        QTest::newRow("below zero without NOFKC") << "F" << 6.0 << true << -1.0;
    }
    void negativeStockStop()
    {
        QFETCH(QString, forbid);
        QFETCH(double, quantity);
        QFETCH(bool, approved);
        QFETCH(double, left);
        Settings::setValue(Settings::ForbidNegativeStock, forbid);
        addGoods(db(), {QStringLiteral("0011"), QStringLiteral("770011")});
        addStock(db(), QStringLiteral("0011"), QStringLiteral("C1"), QVariant(), 5, 10);
        addGoods(db(), {QStringLiteral("0013"), QStringLiteral("770013")});
        addStock(db(), QStringLiteral("0013"), QStringLiteral("E1"), QVariant(), 10, 3);
        // A snapshot of the whole account, compared after a stop.
        const QVariantList member = account(db(), QStringLiteral("0001"));

        ScriptedResponder responder;
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0001"),
                        {{QStringLiteral("0013"), 1}, {QStringLiteral("0011"), quantity}, {QStringLiteral("0001"), 1}},
                        {{QStringLiteral("SS"), 100.0}});
        QVERIFY(doc);
        QCOMPARE(doc->setApproved(true), approved);
        QCOMPARE(storedFlag(db(), doc->number()), approved ? QStringLiteral("T") : QStringLiteral("F"));
        // C1 ends with `left` units at cost 10: 5 after a stop, 0, or −1 without NOFKC.
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")), {left, left * 10, 10}));
        if (!approved) {
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过失败！") + StopText});
            QCOMPARE(responder.messages().constLast().caption, QStringLiteral("提示："));
            QCOMPARE(responder.messages().constLast().icon, Messages::Icon::Warning);
            QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0013"), QStringLiteral("E1")), {10, 30, 3}));
            QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {50, 300, 6}));
            QCOMPARE(account(db(), QStringLiteral("0001")), member);
            // Saved before the approval, with what the payment wrote.
            QCOMPARE(db().scalar(QStringLiteral("select SS from XSD_ZB where ID=?"), {doc->number()}).toDouble(), 100.0);
            QVERIFY(!doc->isApproved());
            return;
        }
        // NOFKC is turned on before cancelling, so even the −1 row shows that a cancellation is
        // not stopped. C1 returns to 5 units worth 50.
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("T"));
        QVERIFY(doc->setApproved(false));
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核成功！"));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0011"), QStringLiteral("C1")), {5, 50, 10}));
    }

    // A customer code without a member row: refused with the code named, nothing posted.
    void unknownCustomerRefused()
    {
        ScriptedResponder responder;
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0002"), {{QStringLiteral("0001"), 2}});
        QVERIFY(doc);
        // KHBM changes, after the lines are priced, to a code without a BM_KH row. The approval
        // stops with A1 still at 50.
        doc->setHeader(QStringLiteral("KHBM"), QStringLiteral("7777"));
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(responder.lastText(),
                 QStringLiteral("审核通过失败！") + MemberAccount::unknownMemberText(QStringLiteral("7777")));
        // The text names the code itself, whatever unknownMemberText builds around it.
        QVERIFY(responder.lastText().contains(QStringLiteral("7777")));
        QCOMPARE(storedFlag(db(), doc->number()), QStringLiteral("F"));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {50, 300, 6}));
    }

    // A write the database refuses part way through an approval or a cancellation (stock, last
    // purchase date, member account, flag): the action fails with the database's reason, and
    // stock, member, flag and the balances shown stay as stored. Then the same action goes through
    // and the balances shown are the stored ones.
    void refusedWriteLeavesEverything_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("approve");
        // Eight rows: each of four writes is refused once during an approval and once during a
        // cancellation.
        for (const bool approve : {true, false}) {
            const char *action = approve ? "approval" : "cancellation";
            QTest::addRow("%s: stock row", action) << "KC_KCDTB" << "update" << approve;
            QTest::addRow("%s: last purchase date", action) << "BM_KH" << "update of ZJRQ" << approve;
            QTest::addRow("%s: member account", action) << "BM_KH" << "update of SYJF" << approve;
            QTest::addRow("%s: approval flag", action) << "XSD_ZB" << "update of SH" << approve;
        }
    }
    void refusedWriteLeavesEverything()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(bool, approve);
        // Nonzero ZJF and SYJF and an earlier ZJRQ, so each refused write would have changed a
        // stored value.
        db().execute(QStringLiteral("update BM_KH set ZJRQ='2020-01-01 00:00:00', ZJF=10, DXJF=0, SYJF=10 where BM='0001'"));
        ScriptedResponder responder;
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0001"), {{QStringLiteral("0001"), 2}},
                        {{QStringLiteral("SS"), 5.0}});
        QVERIFY(doc);
        // A cancellation needs an approved sale first.
        if (!approve)
            QVERIFY(doc->setApproved(true));
        const QVariantList member = account(db(), QStringLiteral("0001"));
        const QVariantList stock = stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1"));
        // The debt and balance the document shows, compared after the refusal with what it shows
        // then.
        const double debt = doc->customerDebt();
        const double balance = doc->customerBalance();

        // Makes the database reject that event on that table with the given text, which must
        // follow the document's failure text.
        TestFaults::refuse(db(), QStringLiteral("write_refused"), table, event, QStringLiteral("写入被拒绝"));
        responder.clear();
        QVERIFY(!doc->setApproved(approve));
        QCOMPARE(responder.texts(),
                 QStringList{(approve ? QStringLiteral("审核通过失败！") : QStringLiteral("取消审核失败！"))
                             + QStringLiteral("写入被拒绝")});
        // The save before an approval stands.
        QCOMPARE(storedFlag(db(), doc->number()), approve ? QStringLiteral("F") : QStringLiteral("T"));
        QCOMPARE(doc->isApproved(), !approve);
        QCOMPARE(account(db(), QStringLiteral("0001")), member);
        QCOMPARE(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), stock);
        QCOMPARE(doc->customerDebt(), debt);
        QCOMPARE(doc->customerBalance(), balance);

        // With the refusal lifted, the same action passes. The debt, balance and discount shown
        // then match columns 4, 5 and 7 of the stored account.
        TestFaults::allow(db(), QStringLiteral("write_refused"), table);
        responder.clear();
        QVERIFY(doc->setApproved(approve));
        QCOMPARE(storedFlag(db(), doc->number()), approve ? QStringLiteral("T") : QStringLiteral("F"));
        const QVariantList after = account(db(), QStringLiteral("0001"));
        QVERIFY(after != member);
        QCOMPARE(doc->customerDebt(), Database::toNumber(after.at(4)));
        QCOMPARE(doc->customerBalance(), Database::toNumber(after.at(5)));
        QCOMPARE(doc->customerDiscount(), Database::toNumber(after.at(7)));
    }

    // The approval writes the lines its save wrote a moment before only when something rewrote
    // them in between: what is stored is always what was posted.
    void linesRewrittenBetweenSaveAndApproval()
    {
        if (!TestHome::onServer())
            QSKIP("a file's writer holds the whole file from the save on; runs as tst_salesdocument_pg");
        Database desk(QStringLiteral("other desk"));
        QVERIFY(m_home->openDatabase(desk));
        ScriptedResponder responder;
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0001"), {{QStringLiteral("0001"), 2}});
        QVERIFY(doc);
        otherDesk = &desk;
        otherDeskSale = doc->number();
        // The probe sees every statement until it is removed right after the approval, before any
        // check can return from the test.
        Database::setStatementProbe(otherDeskSavesLines);
        const bool approved = doc->setApproved(true);
        Database::setStatementProbe(nullptr);
        // If otherDesk is still set, no statement with line_count ran.
        QVERIFY2(!otherDesk, "the approval did not read what its save left");
        QVERIFY(approved);
        const auto stored = db().rows(QStringLiteral("select SL from XSD_MX where ID=?"), {doc->number()});
        QCOMPARE(stored.size(), 1);
        // The stored lines hold the document's 2 units again, not the other desk's 9, and A1 lost
        // 2: 48 units worth 288.
        QCOMPARE(Database::toNumber(stored.first().value(0)), 2.0);
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {48, 288, 6}));
        // Cancelled, the stored lines take back exactly what was posted.
        QVERIFY(doc->setApproved(false));
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {50, 300, 6}));
    }

    // A sale a customer receipt has settled in part keeps its approval: no cancellation while
    // HK is not 0.
    void settledSaleIsNotCancelled()
    {
        ScriptedResponder responder;
        auto doc = sale(QStringLiteral("2026031485300001"), QStringLiteral("0001"), {{QStringLiteral("0001"), 2}});
        QVERIFY(doc);
        QVERIFY(doc->setApproved(true));
        const QVariantList member = account(db(), QStringLiteral("0001"));
        // HK is set directly to 5, a partial settlement by a receipt.
        db().execute(QStringLiteral("update XSD_ZB set HK=5 where ID=?"), {doc->number()});
        responder.clear();
        QVERIFY(!doc->setApproved(false));
        QCOMPARE(responder.texts(), QStringList{DocumentTexts::SettledCancelRefused});
        QCOMPARE(responder.messages().constLast().caption, QStringLiteral("提示"));
        QCOMPARE(storedFlag(db(), doc->number()), QStringLiteral("T"));
        QVERIFY(doc->isApproved());
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {48, 288, 6}));
        QCOMPARE(account(db(), QStringLiteral("0001")), member);
    }

    // The day's number counter may refuse its update (a lock, a broken row): the sale is saved
    // all the same, on the server too, where the failed statement must not abort the save.
    void savedWhenTheNumberCounterRefuses()
    {
        ScriptedResponder responder;
        SalesDocument doc(dm());
        QVERIFY(doc.newDocument());
        // The refusal comes after newDocument has taken its number, so only the counter update
        // that comes with the save meets it.
        TestFaults::refuse(db(), QStringLiteral("counter_refused"), QStringLiteral("GG_XZ"), QStringLiteral("update"),
                           QStringLiteral("计数器已锁定"));
        QCOMPARE(doc.quickEntry(QStringLiteral("0001"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QVERIFY(doc.save());
        QCOMPARE(responder.texts(), QStringList());
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {doc.number()}).toInt(), 1);
        // DJSL stays 0 after the refused update, while the sale's line is stored.
        QCOMPARE(db().scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
    }

    // Two programs approve sales of one batch at once under NOFKC: every unit is sold once and
    // none beyond the stock, and the member gets every sale.
    void twoProgramsApproveSalesOfOneBatch()
    {
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("T"));
        QProcess first, second;
        const QStringList tags{QStringLiteral("A"), QStringLiteral("B")};
        QList<QProcess *> children{&first, &second};
        for (int i = 0; i < children.size(); ++i) {
            // Each child gets the home path, its tag and 40 sales.
            children.at(i)->start(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--approve"), m_home->path(), tags.at(i), QStringLiteral("40")});
            QVERIFY(children.at(i)->waitForStarted());
        }
        // Both children are running and blocked on stdin; go is written only now, so their
        // approvals overlap.
        for (QProcess *p : children)
            p->write("go\n");
        for (QProcess *p : children)
            QVERIFY(p->waitForBytesWritten());
        int approved = 0;
        for (QProcess *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
            approved += p->readAllStandardOutput().trimmed().toInt();
        }
        // 80 attempts on A1's 50 units give exactly 50 approvals, with A1 left at 0 units worth 0.
        QCOMPARE(approved, 50);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_ZB where SH='T'")).toInt(), 50);
        QVERIFY2(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {0, 0, 6}),
                 qPrintable(describe(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")))));
        const QVariantList member = account(db(), QStringLiteral("0001"));
        QCOMPARE(member.at(0).toDouble(), 405.0); // 50 × 8.10
        QCOMPARE(member.at(1).toDouble(), 400.0); // 50 × 8 points
    }

    // Two tills logged in as one cashier start a sale at the same moment, so both show the same
    // number; both sales are approved, under different numbers.
    void twoTillsOfOneCashierBothSell()
    {
        QProcess first, second;
        QList<QProcess *> children{&first, &second};
        QStringList shown;
        for (QProcess *p : children) {
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sell-new"), m_home->path()});
            QVERIFY(p->waitForStarted());
        }
        // Both numbers are read before go is written, so both tills picked their number before
        // either one saved.
        for (QProcess *p : children) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            shown << QString::fromLocal8Bit(p->readLine()).trimmed();
        }
        QCOMPARE(shown.at(0), QStringLiteral("2026031485300001"));
        QCOMPARE(shown.at(1), shown.at(0));
        for (QProcess *p : children)
            p->write("go\n");
        for (QProcess *p : children)
            QVERIFY(p->waitForBytesWritten());
        QStringList approved;
        for (QProcess *p : children) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            approved << QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
        }
        // Sorted, since which till finishes first is not fixed.
        approved.sort();
        QCOMPARE(approved, (QStringList{"2026031485300001", "2026031485300002"}));
        for (const QString &number : approved) {
            QCOMPARE(storedFlag(db(), number), QStringLiteral("T"));
            QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX where ID=?"), {number}).toInt(), 1);
        }
        QVERIFY(sameFigures(stockRow(db(), QStringLiteral("0001"), QStringLiteral("A1")), {48, 288, 6}));
        // The counter of user 853 counts both sales.
        QCOMPARE(db().scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD' and YGBM='853'")).toInt(), 2);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child modes are chosen by exact argument counts before QTest parses anything; any other
    // command line runs the test slots.
    if (argc == 3 && qstrcmp(argv[1], "--sell-new") == 0)
        return sellOnNewNumberInChildProcess(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], "--approve") == 0)
        return approveInChildProcess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                     QByteArray(argv[4]).toInt());
    TestSalesDocument test;
    // Records this source's path for QFINDTESTDATA and for failure locations.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_salesdocument.moc"
