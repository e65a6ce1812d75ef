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

    // How lines group into ranking rows: by their five texts as sold, ASCII letters folded only
    // (full-width and accented letters are other texts), NULL apart from empty and first; of case
    // variants the row shows the whole key of the line first in byte order; names are cut after
    // grouping, so names that differ past 20 bytes stay two rows. Each line is "code|name|
    // barcode|model|unit|quantity" ("~" a NULL, which shows empty), each row adds its amount; then
    // the codes and names ranked by quantity.
    void rankingGroups_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("ranked");
        QTest::newRow("renamed goods") << QStringList{"R1|旧名|1|x|个|1", "R1|新名|1|x|个|2", "R1|旧名|1|x|个|0.5"}
                                       << QStringList{"R1|新名|1|x|个|2|2", "R1|旧名|1|x|个|1.5|1.5"}
                                       << QStringList{"R1|新名", "R1|旧名"};
        QTest::newRow("null and empty barcode") << QStringList{"R2|糖||x|个|1", "R2|糖|~|x|个|2", "R2|糖||x|个|3"}
                                                << QStringList{"R2|糖||x|个|2|2", "R2|糖||x|个|4|4"}
                                                << QStringList{"R2|糖", "R2|糖"};
        QTest::newRow("null and empty model") << QStringList{"R3|糖|1||个|1", "R3|糖|1|~|个|2"}
                                              << QStringList{"R3|糖|1||个|2|2", "R3|糖|1||个|1|1"}
                                              << QStringList{"R3|糖", "R3|糖"};
        QTest::newRow("null and empty unit") << QStringList{"R4|糖|1|x||1", "R4|糖|1|x|~|2"}
                                             << QStringList{"R4|糖|1|x||2|2", "R4|糖|1|x||1|1"}
                                             << QStringList{"R4|糖", "R4|糖"};
        QTest::newRow("full-width letters") << QStringList{"ｒ5|糖|1|x|个|1", "Ｒ5|糖|1|x|个|1", "R5|糖|1|x|个|1"}
                                            << QStringList{"R5|糖|1|x|个|1|1", "Ｒ5|糖|1|x|个|1|1", "ｒ5|糖|1|x|个|1|1"}
                                            << QStringList{"R5|糖", "Ｒ5|糖", "ｒ5|糖"};
        QTest::newRow("accented letters") << QStringList{"é6|糖|1|x|个|1", "É6|糖|1|x|个|1", "e6|糖|1|x|个|1"}
                                          << QStringList{"e6|糖|1|x|个|1|1", "É6|糖|1|x|个|1|1", "é6|糖|1|x|个|1|1"}
                                          << QStringList{"e6|糖", "É6|糖", "é6|糖"};
        // Both names show as their first 20 bytes.
        QTest::newRow("names apart after 20 bytes")
            << QStringList{"R7|一二三四五六七八九十乙|1|x|个|1", "R7|一二三四五六七八九十甲|1|x|个|2"}
            << QStringList{"R7|一二三四五六七八九十|1|x|个|1|1", "R7|一二三四五六七八九十|1|x|个|2|2"}
            << QStringList{"R7|一二三四五六七八九十", "R7|一二三四五六七八九十"};
        // "R8|Cola|AB" comes first in bytes and shows whole, not "R8|Cola|Ab" mixed from two lines.
        QTest::newRow("case variants show one line's key")
            << QStringList{"r8|cola|Ab|m|个|1", "R8|Cola|AB|m|个|1", "R8|cola|ab|M|个|1"}
            << QStringList{"R8|Cola|AB|m|个|3|3"} << QStringList{"R8|Cola"};
        // Equal quantities go by code without regard to case, then by the run's order.
        QTest::newRow("equal sums under case-variant codes")
            << QStringList{"b9|乙|1|x|个|2", "B9|甲|1|x|个|2", "a9|丙|1|x|个|2", "C9|丁|1|x|个|1"}
            << QStringList{"a9|丙|1|x|个|2|2", "b9|乙|1|x|个|2|2", "B9|甲|1|x|个|2|2", "C9|丁|1|x|个|1|1"}
            << QStringList{"a9|丙", "b9|乙", "B9|甲", "C9|丁"};
    }
    void rankingGroups()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, ranked);
        const QDate day(2024, 6, 1);
        header(db(), "XSD_ZB", "XG", "2024-06-01 09:00:00", QStringLiteral("张三"), "T");
        auto orNull = [](const QString &t) { return t == QLatin1String("~") ? QVariant() : QVariant(t); };
        for (const QString &l : std::as_const(lines)) {
            const QStringList f = l.split(QLatin1Char('|'));
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, TXM, XH, DW, SL, JE, ML) "
                                        "values ('XG',?,?,?,?,?,?,?,0)"),
                         {f.at(0), f.at(1), orNull(f.at(2)), orNull(f.at(3)), orNull(f.at(4)), f.at(5).toDouble(),
                          f.at(5).toDouble()});
        }
        SalesRanking::Result r = SalesRanking::run(db(), day, day);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const SalesRanking::Row &row : std::as_const(r.rows))
            got << QStringList{row.code, row.name, row.barcode, row.model, row.unit, figure(row.quantity),
                               figure(row.amount)}
                       .join(QLatin1Char('|'));
        QCOMPARE(got, rows);
        SalesRanking::rank(r.rows, SalesRanking::By::Quantity);
        QStringList order;
        for (const SalesRanking::Row &row : std::as_const(r.rows))
            order << row.code + QLatin1Char('|') + row.name;
        QCOMPARE(order, ranked);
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

    // Stock summary lines group by code alone, ASCII letters folded only; the code shows in the
    // spelling first in byte order and the name is the goods table's, whatever the lines say; a
    // stocktake's gain or loss is the sign of each goods' sum for the period. Each movement is
    // "table|code|quantity"; each line "code|name|in|out".
    void stockSummaryGroups_data()
    {
        QTest::addColumn<QStringList>("movements");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stocktake of case variants nets out first")
            << QStringList{"PDD_MX|s1|0.5", "PDD_MX|S1|-0.3", "XSD_MX|s1|1"} << QStringList{"S1|糖一|0.2|1"};
        QTest::newRow("a loss of case variants goes out")
            << QStringList{"PDD_MX|S1|0.5", "PDD_MX|s1|-0.7"} << QStringList{"S1|糖一|-|0.2"};
        QTest::newRow("full-width and accented codes are other goods")
            << QStringList{"RKD_MX|Ｓ2|1", "RKD_MX|ｓ2|2", "RKD_MX|É2|3", "RKD_MX|é2|4"}
            << QStringList{"É2|埃大|3|-", "é2|埃小|4|-", "Ｓ2|全大|1|-", "ｓ2|全小|2|-"};
        QTest::newRow("equal sums under case-variant codes")
            << QStringList{"XSD_MX|s1|1", "XTD_MX|S1|1", "RKD_MX|s3|1", "THD_MX|S3|1"}
            << QStringList{"S1|糖一|1|1", "S3|糖三|1|1"};
    }
    void stockSummaryGroups()
    {
        QFETCH(QStringList, movements);
        QFETCH(QStringList, expected);
        for (const char *g : {"s1|糖一", "s3|糖三", "Ｓ2|全大", "ｓ2|全小", "É2|埃大", "é2|埃小"}) {
            const QStringList f = QString::fromUtf8(g).split(QLatin1Char('|'));
            db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values (?,?,'05')"), {f.at(0), f.at(1)});
        }
        for (const char *h : {"RKD_ZB", "XTD_ZB", "XSD_ZB", "THD_ZB", "PDD_ZB"})
            header(db(), h, "G1", "2024-06-01 09:00:00", QStringLiteral("张三"), "T");
        for (const QString &m : std::as_const(movements)) {
            const QStringList f = m.split(QLatin1Char('|'));
            const QString table = f.at(0);
            // The lines' own names, which the summary does not show.
            if (table == QLatin1String("PDD_MX"))
                db().execute(QStringLiteral("insert into PDD_MX (ID, SPBM, SPMC, YKSL) values ('G1',?,'别名',?)"),
                             {f.at(1), f.at(2).toDouble()});
            else
                db().execute(QStringLiteral("insert into %1 (ID, SPBM, SPMC, SL) values ('G1',?,'别名',?)").arg(table),
                             {f.at(1), f.at(2).toDouble()});
        }
        StockSummary s(QStringLiteral("05"));
        QVERIFY2(s.run(db(), QDate(2024, 6, 1), QDate(2024, 6, 1)), qPrintable(s.error()));
        QStringList got;
        for (const StockSummary::Line &l : s.lines())
            if (!l.totals)
                got << QStringList{l.code, l.name, figure(l.in), figure(l.out)}.join(QLatin1Char('|'));
        QCOMPARE(got, expected);
    }

    // Figures stored as text count as the program reads a stored number (trimmed, and 0 when it
    // is no number), not as the database's own sum would take their leading digits.
    void textFigures()
    {
        if (db().isServer())
            QSKIP("the server's number columns hold numbers only");
        header(db(), "XSD_ZB", "XT", "2024-06-01 09:00:00", QStringLiteral("赵六"), "T");
        for (const char *q : {" 2.5 ", "1.5kg", "0.25"})
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, SL, JE, ML) values ('XT','001','可乐',?,?,?)"),
                         {QString::fromLatin1(q), QString::fromLatin1(q), QString::fromLatin1(q)});
        const QDate day(2024, 6, 1);
        const SalesRanking::Result r = SalesRanking::run(db(), day, day);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(figure(r.rows.at(0).quantity), QStringLiteral("2.75"));
        QCOMPARE(figure(r.rows.at(0).amount), QStringLiteral("2.75"));
        QCOMPARE(figure(r.rows.at(0).profit), QStringLiteral("2.75"));
        const SalesPerformance::Summary p = SalesPerformance::summarise(db(), day, day);
        QVERIFY2(p.ok, qPrintable(p.error));
        QCOMPARE(p.rows.size(), 1);
        QCOMPARE(figure(p.rows.at(0).salesQuantity), QStringLiteral("2.75"));
        QCOMPARE(figure(p.rows.at(0).salesAmount), QStringLiteral("2.75"));
        StockSummary s(QStringLiteral("01"));
        QVERIFY(s.run(db(), day, day));
        QCOMPARE(s.lines().size(), 3); // the totals, 001 and the long code
        QCOMPARE(s.lines().at(1).code, QStringLiteral("001"));
        QCOMPARE(figure(s.lines().at(1).out), QStringLiteral("2.75"));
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
