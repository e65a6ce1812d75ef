#include "core/database.h"
#include "rules/reports/salesperformance.h"
#include "rules/reports/salesranking.h"
#include "rules/reports/stocksummary.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 2);
// A goods code and a handler too long for the original's in-memory columns.
const QString LongCode = QStringLiteral("6920000000017");
const QString LongName = QStringLiteral("一二三四五六七八九十十一");

void header(const Database &db, const char *table, const char *id, const char *rq, const QString &handler,
            const char *sh)
{
    db.execute(QStringLiteral("insert into %1 (ID, RQ, JBR, SH) values (?, ?, ?, ?)").arg(QLatin1String(table)),
               {QString::fromLatin1(id), QString::fromLatin1(rq), handler, QString::fromLatin1(sh)});
}

void line(const Database &db, const char *table, const char *id, const QString &code, double sl, double dj = 0,
          double je = 0, double ml = 0)
{
    // Name, barcode and unit as the goods had them when sold.
    const QVariant name = db.scalar(QStringLiteral("select MC from BM_SP where BM=?"), {code});
    const QVariant barcode = db.scalar(QStringLiteral("select TXM from BM_SP where BM=?"), {code});
    const QString t = QString::fromLatin1(table);
    if (t == QLatin1String("XSD_MX") || t == QLatin1String("XTD_MX"))
        db.execute(QStringLiteral("insert into %1 (ID, SPBM, SPMC, TXM, DW, SL, DJ, JE, ML) values (?,?,?,?,?,?,?,?,?)")
                       .arg(t),
                   {QString::fromLatin1(id), code, name.isValid() ? name : QStringLiteral("旧商品"), barcode,
                    QStringLiteral("个"), sl, dj, je, ml});
    else if (t == QLatin1String("PDD_MX"))
        db.execute(QStringLiteral("insert into PDD_MX (ID, SPBM, YKSL) values (?,?,?)"),
                   {QString::fromLatin1(id), code, sl});
    else
        db.execute(QStringLiteral("insert into %1 (ID, SPBM, SL, DJ, JE) values (?,?,?,?,?)").arg(t),
                   {QString::fromLatin1(id), code, sl, dj, je});
}

// The shop of every case below; the figures in the tests are worked out by hand from it.
// Goods 999 was sold and then deleted from the goods table.
void fillShop(const Database &db)
{
    const QVariant null;
    struct G
    {
        QString bm, mc, txm, xh, sccj, lb;
        QVariant tsl, tje;
    };
    const G goods[] = {
        {"001", "可乐", "6901234567892", "500ml", "甲厂", "01", 0.5, 0.02},
        {"002", "面包", "6901234567908", "", "", "02", null, 0.1},
        {"003", "散装糖", "", "", "", "0_1", null, null},
        {LongCode, LongName, "", "", "", "0101", 1, null},
    };
    for (const G &g : goods)
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, XH, SCCJ, LB, TSL, TJE) values (?,?,?,?,?,?,?,?)"),
                   {g.bm, g.mc, g.txm, g.xh, g.sccj, g.lb, g.tsl, g.tje});

    const QString zhang = QStringLiteral("张三"), li = QStringLiteral("李四"), wang = QStringLiteral("王五");
    header(db, "RKD_ZB", "R1", "2024-04-01 08:00:00", zhang, "T");
    line(db, "RKD_MX", "R1", "001", 20);
    line(db, "RKD_MX", "R1", "002", 10);
    line(db, "RKD_MX", "R1", LongCode, 5);
    header(db, "RKD_ZB", "R2", "2024-05-01 08:00:00", zhang, "T");
    line(db, "RKD_MX", "R2", "003", 0.3);

    header(db, "XSD_ZB", "X0", "2024-04-30 12:00:00", zhang, "T");
    line(db, "XSD_MX", "X0", "001", 10, 3, 30, 10);
    header(db, "XSD_ZB", "X1", "2024-05-01 10:00:00", zhang, "T");
    line(db, "XSD_MX", "X1", "001", 0.7, 3, 2.1, 0.7);
    line(db, "XSD_MX", "X1", "001", 0.1, 3, 0.3, 0.1);
    line(db, "XSD_MX", "X1", "002", 0.8, 5, 4, 0.8);
    header(db, "XSD_ZB", "X2", "2024-05-02 23:59:00", li, "T");
    line(db, "XSD_MX", "X2", LongCode, 2, 10, 20, 5);
    line(db, "XSD_MX", "X2", "999", 1, 8, 8, 2);
    header(db, "XSD_ZB", "X3", "2024-05-02 09:00:00", zhang, "F");
    line(db, "XSD_MX", "X3", "002", 100, 5, 500, 100);
    header(db, "XSD_ZB", "X4", "2024-05-03 00:00:00", zhang, "T");
    line(db, "XSD_MX", "X4", "002", 50, 5, 250, 50);

    header(db, "XTD_ZB", "T1", "2024-05-02 11:00:00", zhang, "T");
    line(db, "XTD_MX", "T1", "001", 0.1, 3, 0.3, 0.1);
    header(db, "XTD_ZB", "T2", "2024-05-02 12:00:00", wang, "T");
    line(db, "XTD_MX", "T2", "002", 1, 5, 5, 1);

    header(db, "THD_ZB", "P1", "2024-05-02 15:00:00", zhang, "T");
    line(db, "THD_MX", "P1", "002", 2);
    line(db, "THD_MX", "P1", "003", 0.1);
    line(db, "THD_MX", "P1", "003", 0.2);

    header(db, "PDD_ZB", "K1", "2024-05-01 18:00:00", zhang, "T");
    line(db, "PDD_MX", "K1", "001", -0.5);
    line(db, "PDD_MX", "K1", "002", 0.3);
}

QString figure(const SalesPerformance::Figure &f)
{
    return f ? QString::number(*f, 'g', 15) : QStringLiteral("-");
}

} // namespace

class TestSummaryReports : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        fillShop(db());
    }
    void cleanup() { m_home.reset(); }

    // Approved sales of the range per goods, in code order; returns are not deducted; codes and
    // barcodes whole, names cut to 20 bytes.
    void rankingRun()
    {
        const SalesRanking::Result r = SalesRanking::run(db(), First, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const SalesRanking::Row &row : r.rows)
            got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(row.code, row.name, row.barcode).arg(row.quantity)
                       .arg(row.amount).arg(row.profit).arg(row.place);
        const QStringList expected{
            "001 可乐 6901234567892 0.8 2.4 0.8 0",
            "002 面包 6901234567908 0.8 4 0.8 0",
            LongCode + " 一二三四五六七八九十  2 20 5 0",
            "999 旧商品  1 8 2 0",
        };
        QCOMPARE(got, expected);
    }

    // 001 sold 0.7 + 0.1 (0.7999999999999999 in binary) ties with 002's 0.8 and goes first by code.
    void rankingPlaces_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("quantity") << int(SalesRanking::By::Quantity) << QStringList{LongCode, "999", "001", "002"};
        QTest::newRow("amount") << int(SalesRanking::By::Amount) << QStringList{LongCode, "999", "002", "001"};
        QTest::newRow("profit") << int(SalesRanking::By::Profit) << QStringList{LongCode, "999", "001", "002"};
    }
    void rankingPlaces()
    {
        QFETCH(int, by);
        QFETCH(QStringList, codes);
        QVector<SalesRanking::Row> rows = SalesRanking::run(db(), First, Last).rows;
        // Ranked after another choice, the order is the same.
        SalesRanking::rank(rows, SalesRanking::By::Amount);
        SalesRanking::rank(rows, SalesRanking::By(by));
        QStringList got;
        QList<int> places;
        for (const SalesRanking::Row &row : rows) {
            got << row.code;
            places << row.place;
        }
        QCOMPARE(got, codes);
        QCOMPARE(places, (QList<int>{1, 2, 3, 4}));
    }

    void performanceSummary()
    {
        const SalesPerformance::Summary s = SalesPerformance::summarise(db(), First, Last);
        QVERIFY2(s.ok, qPrintable(s.error));
        QStringList got;
        for (const SalesPerformance::HandlerRow &r : s.rows)
            got << QStringList{r.handler,
                               figure(r.salesQuantity),
                               figure(r.salesAmount),
                               figure(r.returnQuantity),
                               figure(r.returnAmount),
                               figure(r.netQuantity),
                               figure(r.netAmount),
                               figure(r.quantityCommission),
                               figure(r.amountCommission),
                               figure(r.commission)}
                       .join(QLatin1Char(' '));
        // 李四's deleted goods 999 keeps its 1 and 8 and earns nothing; 王五 has only a return.
        const QStringList expected{
            "李四 3 28 - - 3 28 2 0 2",
            "王五 - - 1 5 -1 -5 0 -0.5 -0.5",
            "张三 1.6 6.4 0.1 0.3 1.5 6.1 0.35 0.442 0.792",
        };
        QCOMPARE(got, expected);
    }

    void performanceDetail()
    {
        const SalesPerformance::Detail d = SalesPerformance::detail(db(), QStringLiteral("张三"), First, Last);
        QVERIFY2(d.ok, qPrintable(d.error));
        QStringList got;
        for (const SalesPerformance::DetailRow &r : d.rows)
            got << QStringList{r.date.toString(Qt::ISODate), r.kind, r.number, r.code, figure(r.quantity),
                               figure(r.price), figure(r.amount), figure(r.margin), figure(r.unitRate),
                               figure(r.amountRate), figure(r.quantityCommission), figure(r.amountCommission),
                               figure(r.commission)}
                       .join(QLatin1Char(' '));
        const QStringList expected{
            " 合  计   - - - - - - 0.35 0.442 0.792",
            "2024-05-01 销售出库单 X1 001 0.7 3 2.1 0.7 0.5 0.02 0.35 0.042 0.392",
            "2024-05-01 销售出库单 X1 001 0.1 3 0.3 0.1 0.5 0.02 0.05 0.006 0.056",
            "2024-05-01 销售出库单 X1 002 0.8 5 4 0.8 - 0.1 - 0.4 0.4",
            "2024-05-02 销售退货单 T1 001 -0.1 3 -0.3 -0.1 0.5 0.02 -0.05 -0.006 -0.056",
        };
        QCOMPARE(got, expected);
    }

    // The deleted goods' line stays, with no commission; the long code is whole.
    void performanceDetailOfDeletedGoods()
    {
        const SalesPerformance::Detail d = SalesPerformance::detail(db(), QStringLiteral("李四"), First, Last);
        QVERIFY(d.ok);
        QCOMPARE(d.rows.size(), 3);
        QCOMPARE(d.rows.at(1).code, LongCode);
        QCOMPARE(d.rows.at(1).name, QStringLiteral("一二三四五六七八九十十一"));
        QCOMPARE(d.rows.at(2).code, QStringLiteral("999"));
        QCOMPARE(figure(d.rows.at(2).amount), QStringLiteral("8"));
        QCOMPARE(figure(d.rows.at(2).quantityCommission), QStringLiteral("-"));
        QCOMPARE(d.rows.at(2).commission, 0.0);
        QCOMPARE(figure(d.rows.at(0).commission), QStringLiteral("2"));
    }

    // A handler name past the original's 50 bytes stays whole: it keys the row and the detail.
    void longHandlerKeptWhole()
    {
        const QString handler = QString(26, QChar(0x7532)); // 26 × "甲", 52 GBK bytes
        header(db(), "XSD_ZB", "X9", "2024-05-01 09:00:00", handler, "T");
        line(db(), "XSD_MX", "X9", "001", 1, 3, 3, 1);
        header(db(), "XTD_ZB", "T9", "2024-05-01 10:00:00", handler, "T");
        line(db(), "XTD_MX", "T9", "001", 1, 3, 3, 1);
        const SalesPerformance::Summary s = SalesPerformance::summarise(db(), First, Last);
        int rows = 0;
        for (const SalesPerformance::HandlerRow &r : s.rows) {
            if (r.handler.startsWith(QChar(0x7532))) {
                ++rows;
                QCOMPARE(r.handler, handler);
                QCOMPARE(figure(r.netQuantity), QStringLiteral("0"));
            }
        }
        QCOMPARE(rows, 1);
        QCOMPARE(SalesPerformance::detail(db(), handler, First, Last).rows.size(), 3);
    }

    // A code or a handler spelt in another case is the same row, shown in the spelling that
    // comes first in byte order, whichever document the database happens to read first.
    void spellingsThatDifferInCase()
    {
        header(db(), "XSD_ZB", "X5", "2024-05-01 07:00:00", QStringLiteral("zhao"), "T");
        line(db(), "XSD_MX", "X5", QStringLiteral("ab1"), 1, 2, 2, 1);
        header(db(), "XSD_ZB", "X6", "2024-05-02 07:00:00", QStringLiteral("ZHAO"), "T");
        line(db(), "XSD_MX", "X6", QStringLiteral("AB1"), 1, 2, 2, 1);
        QStringList ranked;
        for (const SalesRanking::Row &r : SalesRanking::run(db(), First, Last).rows)
            if (r.code.compare(QLatin1String("ab1"), Qt::CaseInsensitive) == 0)
                ranked << r.code + QLatin1Char(' ') + figure(r.quantity);
        QCOMPARE(ranked, QStringList{"AB1 2"});
        QStringList handlers;
        for (const SalesPerformance::HandlerRow &r : SalesPerformance::summarise(db(), First, Last).rows)
            if (r.handler.compare(QLatin1String("zhao"), Qt::CaseInsensitive) == 0)
                handlers << r.handler + QLatin1Char(' ') + figure(r.salesQuantity);
        QCOMPARE(handlers, QStringList{"ZHAO 2"});
        StockSummary summary;
        QVERIFY(summary.run(db(), First, Last));
        QStringList lines;
        for (const StockSummary::Line &l : summary.lines())
            if (l.code.compare(QLatin1String("ab1"), Qt::CaseInsensitive) == 0)
                lines << l.code + QLatin1Char(' ') + figure(l.out);
        QCOMPARE(lines, QStringList{"AB1 2"});
    }

    void stockSummary()
    {
        StockSummary s;
        QVERIFY2(s.run(db(), First, Last), qPrintable(s.error()));
        QStringList got;
        for (int i : s.shownLines()) {
            const StockSummary::Line &l = s.lines().at(i);
            got << QStringList{l.code, l.name, figure(l.opening), figure(l.in), figure(l.out), figure(l.closing),
                               l.note}
                       .join(QLatin1Char(' '));
        }
        // 003: 0.3 in, 0.1 + 0.2 out is exactly 0 left and hidden. The long code is one line
        // with its opening and its sales and keeps its name.
        const QStringList expected{
            "001 可乐 10 0.1 1.3 8.8 ",
            "002 面包 10 1.3 2.8 8.5 ",
            LongCode + " 一二三四五六七八九十 5 - 2 3 ",
            "999  - - 1 -1 该商品可能已删除！",
        };
        QCOMPARE(got, expected);
        QCOMPARE(s.lines().first().name, QStringLiteral("合  计"));
        QVERIFY(!StockSummary::isShown(s.lines().first()));
    }

    // A category counts goods whose category code begins with it; "_" is a plain character.
    void stockSummaryCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("01 and below") << "01" << QStringList{"001", LongCode};
        QTest::newRow("underscore") << "0_" << QStringList{"003"};
        QTest::newRow("none") << "9" << QStringList{};
    }
    void stockSummaryCategory()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, codes);
        StockSummary s(category);
        QVERIFY(s.run(db(), First, Last));
        QStringList got;
        for (const StockSummary::Line &l : s.lines())
            if (!l.totals)
                got << l.code;
        QCOMPARE(got, codes);
    }

    // Everything before a start later than the end is opening; the range counts nothing.
    void stockSummaryStartAfterEnd()
    {
        StockSummary s;
        QVERIFY(s.run(db(), QDate(2024, 5, 3), QDate(2024, 5, 1)));
        for (const StockSummary::Line &l : s.lines()) {
            QVERIFY(!l.in && !l.out);
            if (l.code == QLatin1String("002"))
                QCOMPARE(figure(l.closing), QStringLiteral("8.5"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSummaryReports)
#include "tst_summaryreports.moc"
