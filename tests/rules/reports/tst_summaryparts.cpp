/*
 * Checks that the sales ranking, handler performance and stock summary reports give the same rows
 * whether they read in parts or in one read. initTestCase fills one TestHome with fillYear for
 * every case and cleanupTestCase drops it, so a case that writes must roll back or use a home of
 * its own. The ranking, performance and stock helpers flatten each report into '|'-joined cells
 * through text(). report() picks one of those helpers by name, so data rows can name the report.
 * Further cases check which spelling of case variants a row shows, uncommitted writes, and a
 * 15000-code load whose figures are computed in the test.
 */
#include "core/database.h"
#include "rules/reports/salesperformance.h"
#include "rules/reports/salesranking.h"
#include "rules/reports/stocksummary.h"
#include "tests/support/testenv.h"

#include <QTest>

// The summaries over a year of documents, which they read a few days at a time on several
// connections where the database allows it: the figures are those of one read on one
// connection, as inside a transaction (where uncommitted documents count).
namespace {

// 2024 is a leap year, so the range spans 366 days, numbered 0 to 365 by fillYear.
const QDate YearStart(2024, 1, 1);
const QDate YearEnd(2024, 12, 31);

// A linear congruential generator with a fixed seed, so fillYear writes the same year on every run
// and the expected spellings stay put.
struct Random
{
    quint32 state = 2024;
    int below(int n)
    {
        state = state * 1103515245u + 12345u;
        // Takes the upper bits of the new state, reduced to 0 .. n-1; n must be positive.
        return int((state >> 16) % quint32(n));
    }
};

// A year of approved (and some unapproved) documents of every kind. Goods codes come in
// ASCII case variants ("g07", "G07"), barcodes NULL, empty or set, goods renamed mid-year,
// handlers in case variants; quantities with three decimals. Code g01 is sold as "g01" but in
// December, when it is sold as "G01", and handler "ann" is "Ann" only in December.
void fillYear(Database &db)
{
    Random r;
    // Goods G01 to G30: odd numbers in category 01, even in 02; TSL is NULL for multiples of 5 and
    // TJE for multiples of 7.
    for (int g = 1; g <= 30; ++g)
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, SCCJ, XH, LB, TSL, TJE) values (?,?,?,?,?,?,?)"),
                   {QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(g),
                    QStringLiteral("厂%1").arg(g % 3), QStringLiteral("型%1").arg(g % 4),
                    g % 2 ? QStringLiteral("01") : QStringLiteral("02"), g % 5 ? QVariant(0.25) : QVariant(),
                    g % 7 ? QVariant(0.01) : QVariant()});
    // Header and line tables indexed by k: sales, sales returns, stock-in, the THD kind and
    // stocktakes, whose lines hold YKSL alone.
    const char *kinds[][2] = {{"XSD_ZB", "XSD_MX"}, {"XTD_ZB", "XTD_MX"}, {"RKD_ZB", "RKD_MX"},
                              {"THD_ZB", "THD_MX"}, {"PDD_ZB", "PDD_MX"}};
    // Kind k is written on days whose zero-based index is a multiple of every[k]: sales daily,
    // stocktakes on days 0, 30, 60 and so on.
    const int every[] = {1, 5, 7, 11, 30};
    const QStringList handlers{"ann", "bob", "陈", "Bob"};
    // The whole year is written in one transaction and committed once, at the end of the loop.
    Transaction t(db);
    int number = 0;
    for (QDate day = YearStart; day <= YearEnd; day = day.addDays(1)) {
        const int dayOfYear = YearStart.daysTo(day);
        for (int k = 0; k < 5; ++k) {
            if (dayOfYear % every[k] != 0)
                continue;
            const QString id = QStringLiteral("D%1").arg(++number);
            // Every draw happens in a fixed order, so adding or moving one r.below call changes
            // all the data after it.
            QString handler = handlers.at(r.below(handlers.size()));
            if (handler == QLatin1String("ann") && day.month() == 12)
                handler = QStringLiteral("Ann");
            db.execute(QStringLiteral("insert into %1 (ID, RQ, JBR, SH) values (?,?,?,?)").arg(QLatin1String(kinds[k][0])),
                       {id, Database::dateTimeText(QDateTime(day, QTime(8 + r.below(12), r.below(60)))), handler,
                        r.below(10) == 0 ? QStringLiteral("F") : QStringLiteral("T")});
            const int lines = 1 + r.below(4);
            for (int l = 0; l < lines; ++l) {
                const int g = 1 + r.below(30);
                // The case draw is taken even for g == 1, whose code is then replaced, so the
                // random sequence does not depend on g.
                QString code = QStringLiteral("%1%2").arg(r.below(2) ? QLatin1Char('g') : QLatin1Char('G')).arg(g, 2, 10, QLatin1Char('0'));
                if (g == 1)
                    code = day.month() == 12 ? QStringLiteral("G01") : QStringLiteral("g01");
                // Three decimals from 0.001 to 99.999 (a draw of 1233 gives 1.234); the && skips
                // the sign draw outside stocktakes, and half of stocktake lines are negative.
                const double quantity = (1 + r.below(99999)) / 1000.0 * (k == 4 && r.below(2) ? -1 : 1);
                // 0 writes NULL, 1 an empty barcode and 2 "69" plus the number; g01 always gets
                // one, so its rows differ only by name and spelling.
                const int barcode = g == 1 ? 2 : r.below(3);
                const QString table = QLatin1String(kinds[k][1]);
                if (k == 4) {
                    db.execute(QStringLiteral("insert into PDD_MX (ID, SPBM, YKSL) values (?,?,?)"), {id, code, quantity});
                } else if (k <= 1) {
                    // Goods are renamed from July: 商品g through June, 新商品g after, so a code sold in
                    // both halves gives two ranking rows.
                    db.execute(QStringLiteral("insert into %1 (ID, SPBM, SPMC, TXM, XH, DW, SL, JE, ML) values (?,?,?,?,?,?,?,?,?)")
                                   .arg(table),
                               {id, code,
                                day.month() <= 6 ? QStringLiteral("商品%1").arg(g) : QStringLiteral("新商品%1").arg(g),
                                barcode == 0 ? QVariant() : barcode == 1 ? QVariant(QString()) : QVariant(QStringLiteral("69%1").arg(g)),
                                QStringLiteral("型"), QStringLiteral("个"), quantity, quantity * 3.1, quantity * 0.7});
                } else {
                    db.execute(QStringLiteral("insert into %1 (ID, SPBM, SL, JE) values (?,?,?,?)").arg(table),
                               {id, code, quantity, quantity * 2});
                }
            }
        }
    }
    t.commit();
}

// NULL shows as "~" so it differs from an empty text; doubles use 15 significant digits, enough to
// show a sum that is off in its last bits.
QString text(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("~") : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
}

QStringList ranking(Database &db, const QDate &from, const QDate &to)
{
    const SalesRanking::Result r = SalesRanking::run(db, from, to);
    // An error becomes a single row, so a QCOMPARE prints it and sameFiguresAsOneRead's "^error"
    // filter catches it.
    if (!r.ok)
        return {QStringLiteral("error ") + r.error};
    QStringList out;
    for (const SalesRanking::Row &row : r.rows) {
        QStringList cells;
        // One cell per field in fields() order, through value(), so every column the report offers
        // is compared.
        for (int c = 0; c < SalesRanking::fields().size(); ++c)
            cells << text(SalesRanking::value(row, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList performance(Database &db, const QDate &from, const QDate &to)
{
    const SalesPerformance::Summary s = SalesPerformance::summarise(db, from, to);
    if (!s.ok)
        return {QStringLiteral("error ") + s.error};
    QStringList out;
    for (const SalesPerformance::HandlerRow &row : s.rows) {
        QStringList cells;
        for (int c = 0; c < SalesPerformance::summaryFields().size(); ++c)
            cells << text(SalesPerformance::summaryValue(row, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList stock(Database &db, const QString &category, const QDate &from, const QDate &to)
{
    StockSummary s(category);
    if (!s.run(db, from, to))
        return {QStringLiteral("error ") + s.error()};
    QStringList out;
    for (const StockSummary::Line &line : s.lines()) {
        QStringList cells;
        for (int c = 0; c < StockSummary::fields().size(); ++c)
            cells << text(StockSummary::value(line, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestSummaryParts : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    QStringList report(const QString &which, const QDate &from, const QDate &to)
    {
        if (which == QLatin1String("ranking"))
            return ranking(db(), from, to);
        if (which == QLatin1String("performance"))
            return performance(db(), from, to);
        // Any other name gives the stock summary; an empty QString is used as the category for
        // plain "stock".
        return stock(db(), which == QLatin1String("stock 01") ? QStringLiteral("01") : QString(), from, to);
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        // Filled once for all cases, since a year of documents is slow to write; cases that write
        // to it roll back.
        fillYear(db());
    }
    void cleanupTestCase() { m_home.reset(); }

    void sameFiguresAsOneRead_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        for (const char *which : {"ranking", "performance", "stock", "stock 01"}) {
            QTest::addRow("%s, year", which) << which << YearStart << YearEnd;
            QTest::addRow("%s, june", which) << which << QDate(2024, 6, 1) << QDate(2024, 6, 30);
            QTest::addRow("%s, one day", which) << which << QDate(2024, 3, 1) << QDate(2024, 3, 1);
            // A range after the last document, where both reads must agree even though no document
            // falls in it.
            QTest::addRow("%s, days without documents", which) << which << QDate(2025, 2, 1) << QDate(2025, 3, 1);
        }
    }
    // Read in parts at once, the figures are those of one read on one connection.
    void sameFiguresAsOneRead()
    {
        QFETCH(QString, which);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const QStringList parts = report(which, from, to);
        QStringList whole;
        {
            Transaction t(db()); // the reports then read on this connection alone
            whole = report(which, from, to);
            t.rollback();
        }
        QCOMPARE(parts, whole);
        // Both reads could fail alike and still compare equal, so error rows are ruled out
        // separately.
        QVERIFY(parts.filter(QRegularExpression(QStringLiteral("^error"))).isEmpty());
    }

    // Of spellings in different parts of the year, the row shows the first in byte order: g01
    // sold under its new name from July shows as December's "G01", under its old name as "g01".
    void firstSpellingOfTheYear()
    {
        const QStringList rows = ranking(db(), YearStart, YearEnd);
        QStringList codes;
        for (const QString &row : rows)
            if (row.startsWith(QLatin1String("g01"), Qt::CaseInsensitive))
                codes << row.section(QLatin1Char('|'), 0, 1);
        QVERIFY(codes.size() >= 2);
        for (const QString &code : std::as_const(codes))
            QCOMPARE(code.section(QLatin1Char('|'), 0, 0),
                     code.endsWith(QStringLiteral("|新商品1")) ? QStringLiteral("G01") : QStringLiteral("g01"));
        QVERIFY(!codes.filter(QStringLiteral("|新商品1")).isEmpty());
        QVERIFY(!codes.filter(QStringLiteral("g01|商品1")).isEmpty());
        const QStringList handlers = performance(db(), YearStart, YearEnd);
        // "Ann" is written only in December, but it sorts before "ann" and heads the single row;
        // "Bob" likewise beats "bob".
        QVERIFY(handlers.filter(QRegularExpression(QStringLiteral("^Ann\\|"))).size() == 1);
        QVERIFY(handlers.filter(QRegularExpression(QStringLiteral("^ann\\|"))).isEmpty());
        QVERIFY(handlers.filter(QRegularExpression(QStringLiteral("^Bob\\|"))).size() == 1);
    }

    // Inside the caller's transaction the reports count what it has written and not committed.
    void uncommittedDocumentsCount()
    {
        const QDate day(2024, 7, 15);
        const QStringList before = report(QStringLiteral("ranking"), YearStart, YearEnd);
        Transaction t(db());
        // Written and not committed; the reports read inside the same transaction must count it,
        // and the rollback at the end must remove it.
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, JBR, SH) values ('NEW', ?, 'zed', 'T')"),
                     {Database::dateTimeText(QDateTime(day, QTime(9, 0)))});
        db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, SL, JE, ML) values ('NEW', 'NEW1', '新', 7, 70, 7)"));
        const QStringList ranked = report(QStringLiteral("ranking"), YearStart, YearEnd);
        QCOMPARE(ranked.size(), before.size() + 1);
        // NEW1 has no barcode, model or unit, so those cells are empty; quantity 7, amount 70 and
        // profit 7 follow, and the last cell is a NULL.
        QVERIFY(ranked.contains(QStringLiteral("NEW1|新||||7|70|7|~")));
        QVERIFY(performance(db(), YearStart, YearEnd).filter(QRegularExpression(QStringLiteral("^zed\\|7\\|70\\|"))).size() == 1);
        const QStringList moved = stock(db(), QString(), day, day);
        QVERIFY(moved.filter(QRegularExpression(QStringLiteral("^NEW1\\|"))).size() == 1);
        t.rollback();
        // After the rollback the ranking is again as it was before the insert.
        QCOMPARE(report(QStringLiteral("ranking"), YearStart, YearEnd), before);
    }

    // Enough goods for the grouping, the rows and the lines to be made on several threads: each
    // code sold twice in the year, in two spellings; the figures are worked out here.
    void manyGoods()
    {
        // A home of its own, so the shared year stays as the other cases expect it.
        TestHome home;
        Database &db = home.dm().db();
        constexpr int Codes = 15000;
        constexpr int LinesADocument = 100;
        QVector<QVariantList> headers, lines;
        QMap<QString, double> sold; // by the code shown: the upper-case spelling, first in bytes
        int number = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int c = 0; c < Codes; ++c) {
                if (c % LinesADocument == 0) {
                    // The day is taken before number is incremented: the third header has number 2
                    // and falls on day 14, 2024-01-15.
                    const QDate day = YearStart.addDays((number * 7) % 366);
                    headers.append({QStringLiteral("M%1").arg(++number), Database::dateTimeText(QDateTime(day, QTime(9, 0))),
                                    QStringLiteral("张三"), QStringLiteral("T")});
                }
                const QString code = QStringLiteral("%1%2").arg(pass == 0 ? QLatin1Char('c') : QLatin1Char('C')).arg(c, 5, 10, QLatin1Char('0'));
                // Every quantity is a multiple of 1/8, which binary holds exactly, so sums added
                // here in another order equal the report's (c = 0: 0.125 + 1.125 = 1.25).
                const double quantity = (c % 97 + 1) / 8.0 + pass;
                lines.append({QStringLiteral("M%1").arg(number), code, QStringLiteral("货"), quantity, quantity * 2});
                // Keyed by the upper-case spelling, which sorts before the lower one; QMap's key
                // order then matches the report's code order.
                sold[code.toUpper()] += quantity;
            }
        }
        {
            Transaction t(db);
            db.insertRows(QStringLiteral("XSD_ZB"), {"ID", "RQ", "JBR", "SH"}, headers);
            db.insertRows(QStringLiteral("XSD_MX"), {"ID", "SPBM", "SPMC", "SL", "JE"}, lines);
            t.commit();
        }
        QStringList expected;
        for (auto it = sold.cbegin(); it != sold.cend(); ++it)
            expected << QStringLiteral("%1|货||||%2|%3|0|~").arg(it.key(), text(it.value()), text(2 * it.value()));
        QCOMPARE(ranking(db, YearStart, YearEnd), expected);

        const QStringList listed = stock(db, QString(), YearStart, YearEnd);
        QCOMPARE(listed.size(), Codes + 1); // and the totals line
        QStringList out;
        for (auto it = sold.cbegin(); it != sold.cend(); ++it)
            out << QStringLiteral("%1||||~|~|%2|%3|%4").arg(it.key(), text(it.value()), text(-it.value()),
                                                              StockSummary::deletedNote());
        QCOMPARE(listed.mid(1), out);
    }
};

QTEST_GUILESS_MAIN(TestSummaryParts)
#include "tst_summaryparts.moc"
