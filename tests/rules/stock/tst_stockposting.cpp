/*
 * Tests StockPosting, which applies StockLine moves to the KC_KCDTB row of a goods code (SPBM) and
 * batch (SCPH) inside the caller's open Transaction. It updates quantity KCSL, value KCJE and cost
 * CBJJ and sets the line's expiry on YXQZ. Its settings give the direction, the decimals for the
 * cost, and how a row going negative is handled. Accept posts silently, Warn collects warnings,
 * and Stop throws DbError with the given text, leaving the transaction uncommitted. Helpers insert
 * rows and read one back, and same() compares stored figures exactly so float residue shows. The
 * same executable also runs as the child seller for the concurrency test, chosen by main from its
 * arguments.
 */
#include "core/database.h"
#include "rules/stock/stockposting.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace {

using Direction = StockPosting::Direction;
using Negative = StockPosting::Negative;

const QString Goods = QStringLiteral("0001");
const QString Batch = QStringLiteral("B1");
// Serves both as the Stop error text and as each warning's text, so tests compare either against
// it.
const QString StopText = QStringLiteral("当前行数量不足，操作后库存将为负！");

struct Row
{
    // Each field is null when the row is missing, which is how tests tell an absent row from one
    // holding zeros.
    QVariant kcsl, kcje, cbjj, yxqz;
};

Row stockRow(const Database &db, const QString &goods, const QString &batch)
{
    const QVector<QSqlRecord> rows =
        db.rows(QStringLiteral("select KCSL, KCJE, CBJJ, YXQZ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch});
    // Zero or several matches give an all-null Row, so a duplicated batch row fails the
    // comparisons.
    if (rows.size() != 1)
        return {};
    const QSqlRecord &r = rows.first();
    return {r.value(0), r.value(1), r.value(2), r.value(3)};
}

// Stored figures are compared exactly: a residue such as 5.55e-17 must fail.
bool same(const QVariant &stored, double expected)
{
    // A null stored figure never matches, even when 0 is expected.
    return !stored.isNull() && stored.toDouble() == expected;
}

void insertRow(const Database &db, const QString &goods, const QString &batch, const QVariant &kcsl,
               const QVariant &kcje, const QVariant &cbjj)
{
    // Inserted rows get an expiry different from the one line() sets, so tests can see the posting
    // replace it.
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
               {goods, batch, QStringLiteral("2025-06-30 00:00:00"), kcsl, kcje, cbjj});
}

// Builds a move of Goods with a fixed expiry. The batch defaults to B1.
StockLine line(double quantity, double value, const QString &batch = Batch)
{
    StockLine l;
    l.goodsCode = Goods;
    l.batch = batch;
    l.expiry = QDate(2026, 1, 31);
    l.quantity = quantity;
    l.value = value;
    return l;
}

// The other process of the concurrency test: waits for a line on stdin, then sells `count`
// times one unit of the batch, each sale in its own transaction with the sales stop, and prints
// how many were posted.
int sellInChildProcess(const QString &home, int count)
{
    Database db(QStringLiteral("child"));
    QString error;
    // Exit code 2 marks a setup failure, which the parent's exitCode check then reports.
    if (!TestHome::openDatabaseAt(home, db, &error))
        return 2;
    char go[8];
    // Blocks until the parent writes a line, so both children are connected before either sells.
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    int posted = 0;
    for (int i = 0; i < count; ++i) {
        try {
            // Each unit gets its own transaction, so a stop rolls back only that sale and the next
            // sale starts fresh.
            Transaction tx(db);
            StockPosting posting(db, {Direction::Out, 2, Negative::Stop, StopText});
            posting.post(line(1, 10));
            tx.commit();
            ++posted;
        } catch (const DbError &e) {
            // The stop text is the expected outcome once the batch runs out. Any other database
            // error exits with 3.
            if (e.text() != StopText)
                return 3;
        }
    }
    // The parent adds up the numbers printed by both children.
    std::printf("%d\n", posted);
    return 0;
}

} // namespace

class TestStockPosting : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void posting_data()
    {
        QTest::addColumn<bool>("rowExists");
        QTest::addColumn<QVariant>("kcsl");
        QTest::addColumn<QVariant>("kcje");
        QTest::addColumn<QVariant>("cbjj");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("expectedKcsl");
        QTest::addColumn<double>("expectedKcje");
        QTest::addColumn<double>("expectedCbjj");

        const int in = int(Direction::In);
        const int out = int(Direction::Out);
        const QVariant null;
        // Out subtracts both figures: 10 - 4 = 6 and 100 - 40 = 60, and the cost 60 / 6 = 10 is
        // unchanged.
        QTest::newRow("sale of 4 at cost 10") << true << QVariant(10) << QVariant(100) << QVariant(10) << out << 2
                                             << QList<double>{4} << QList<double>{40} << 6.0 << 60.0 << 10.0;
        // In adds them back: 6 + 4 = 10 and 60 + 40 = 100.
        QTest::newRow("its cancellation") << true << QVariant(6) << QVariant(60) << QVariant(10) << in << 2
                                          << QList<double>{4} << QList<double>{40} << 10.0 << 100.0 << 10.0;
        // Two lines of one batch both land on the same row: 10 - 3 - 2 = 5 and 100 - 30 - 20 = 50.
        QTest::newRow("two lines of one batch") << true << QVariant(10) << QVariant(100) << QVariant(10) << out << 2
                                                << QList<double>{3, 2} << QList<double>{30, 20} << 5.0 << 50.0 << 10.0;
        // Cost is value over quantity rounded half up to the given decimals: 10.7 / 4 = 2.675
        // becomes 2.68.
        QTest::newRow("cost half up to 2") << true << QVariant(0) << QVariant(0) << QVariant(0) << in << 2
                                           << QList<double>{4} << QList<double>{10.7} << 4.0 << 10.7 << 2.68;
        // 10.7 / 8 = 1.3375 becomes 1.338 at three decimals.
        QTest::newRow("cost half up to 3") << true << QVariant(0) << QVariant(0) << QVariant(0) << in << 3
                                           << QList<double>{8} << QList<double>{10.7} << 8.0 << 10.7 << 1.338;
        // 10 / 3 = 3.33333… is cut to 3.3333 at four decimals.
        QTest::newRow("cost to 4 price decimals") << true << QVariant(0) << QVariant(0) << QVariant(0) << in << 4
                                                  << QList<double>{3} << QList<double>{10} << 3.0 << 10.0 << 3.3333;
        // 25 / 2 = 12.5 rounds up to 13 with no decimals.
        QTest::newRow("cost to 0 price decimals") << true << QVariant(0) << QVariant(0) << QVariant(0) << in << 0
                                                  << QList<double>{2} << QList<double>{25} << 2.0 << 25.0 << 13.0;
        // At zero quantity there is nothing to divide by, so the previous cost 10.5 stays.
        QTest::newRow("sold down to zero keeps cost") << true << QVariant(5) << QVariant(52.5) << QVariant(10.5) << out
                                                      << 2 << QList<double>{5} << QList<double>{52.5} << 0.0 << 0.0
                                                      << 10.5;
        // In doubles, 0.3 - 0.1 - 0.2 leaves about 5.55e-17. The stored quantity and value must be
        // exactly 0.
        QTest::newRow("no residue at zero") << true << QVariant(0.3) << QVariant(0.3) << QVariant(1) << out << 2
                                            << QList<double>{0.1, 0.2} << QList<double>{0.1, 0.2} << 0.0 << 0.0 << 1.0;
        // Below zero the cost is kept too, here 10 at -3 / -30.
        QTest::newRow("below zero keeps cost") << true << QVariant(2) << QVariant(20) << QVariant(10) << out << 2
                                               << QList<double>{5} << QList<double>{50} << -3.0 << -30.0 << 10.0;
        // A missing row is created. With no earlier cost, selling 3 leaves cost 0.
        QTest::newRow("missing row sold") << false << null << null << null << out << 2 << QList<double>{3}
                                          << QList<double>{30} << -3.0 << -30.0 << 0.0;
        // 10 / 4 = 2.5 becomes the new row's cost.
        QTest::newRow("missing row received") << false << null << null << null << in << 2 << QList<double>{4}
                                              << QList<double>{10} << 4.0 << 10.0 << 2.5;
        QTest::newRow("NULL columns count as 0") << true << null << null << null << in << 2 << QList<double>{2}
                                                 << QList<double>{5} << 2.0 << 5.0 << 2.5;
        // Below zero the previous cost is kept, and a NULL cost is taken as 0.
        QTest::newRow("NULL cost below zero becomes 0") << true << null << null << null << out << 2
                                                        << QList<double>{1} << QList<double>{3} << -1.0 << -3.0 << 0.0;
    }

    void posting()
    {
        QFETCH(bool, rowExists);
        QFETCH(QVariant, kcsl);
        QFETCH(QVariant, kcje);
        QFETCH(QVariant, cbjj);
        QFETCH(int, direction);
        QFETCH(int, decimals);
        QFETCH(QList<double>, quantities);
        QFETCH(QList<double>, values);
        QFETCH(double, expectedKcsl);
        QFETCH(double, expectedKcje);
        QFETCH(double, expectedCbjj);

        // Warn mode is used below, so negative results are posted and only collected as warnings.
        if (rowExists)
            insertRow(db(), Goods, Batch, kcsl, kcje, cbjj);
        // A neighbour batch of the same goods must not move.
        insertRow(db(), Goods, QStringLiteral("B2"), 7, 70, 10);

        Transaction tx(db());
        StockPosting posting(db(), {Direction(direction), decimals, Negative::Warn, StopText});
        for (int i = 0; i < quantities.size(); ++i)
            posting.post(line(quantities.at(i), values.at(i)));
        tx.commit();

        const Row row = stockRow(db(), Goods, Batch);
        QVERIFY2(same(row.kcsl, expectedKcsl), qPrintable(row.kcsl.toString()));
        QVERIFY2(same(row.kcje, expectedKcje), qPrintable(row.kcje.toString()));
        QVERIFY2(same(row.cbjj, expectedCbjj), qPrintable(row.cbjj.toString()));
        // The line's expiry replaces the one the row was inserted with.
        QCOMPARE(row.yxqz.toString(), QStringLiteral("2026-01-31 00:00:00"));
        const Row neighbour = stockRow(db(), Goods, QStringLiteral("B2"));
        QVERIFY(same(neighbour.kcsl, 7) && same(neighbour.kcje, 70));
    }

    void approvalThenCancellationRestoresExactly()
    {
        // The value has more decimals than the cost precision, so any rounding of quantity or
        // value would show.
        insertRow(db(), Goods, Batch, 7.3, 123.457, 16.91);
        // The first line's value is not a two-decimal cost times its quantity, so the row's cost
        // moves after the Out posting.
        const QList<StockLine> lines{line(2.9, 2.9 * 16.912345), line(0.7, 0.7 * 16.91)};
        // Out and then In with the same lines must bring all three figures back exactly, with no
        // float residue. 123.457 / 7.3 rounds back to 16.91.
        for (const Direction direction : {Direction::Out, Direction::In}) {
            Transaction tx(db());
            StockPosting(db(), {direction, 2, Negative::Accept, {}}).post(lines);
            tx.commit();
        }
        const Row row = stockRow(db(), Goods, Batch);
        QVERIFY2(same(row.kcsl, 7.3), qPrintable(row.kcsl.toString()));
        QVERIFY2(same(row.kcje, 123.457), qPrintable(row.kcje.toString()));
        QVERIFY2(same(row.cbjj, 16.91), qPrintable(row.cbjj.toString()));
    }

    // Stocktake: counted 8 of a book 10 (value 50) at 5 each.
    void stocktake_data()
    {
        QTest::addColumn<double>("kcslNow");
        QTest::addColumn<double>("kcjeNow");
        QTest::addColumn<double>("expectedKcsl");
        QTest::addColumn<double>("expectedKcje");
        QTest::addColumn<double>("expectedCbjj");
        // The row still holds the book quantity 10, so the value becomes book value plus the line:
        // 50 - 10 = 40 for 8, not 52 - 10 = 42. The cost is 40 / 8 = 5.
        QTest::newRow("row as counted: the counted value is set") << 10.0 << 52.0 << 8.0 << 40.0 << 5.0;
        // Three units left since the count (10 to 7), so the line is added to the current row: 7 -
        // 2 = 5 and 35 - 10 = 25, cost 5.
        QTest::newRow("sold since the count: the loss is added") << 7.0 << 35.0 << 5.0 << 25.0 << 5.0;
    }

    void stocktake()
    {
        QFETCH(double, kcslNow);
        QFETCH(double, kcjeNow);
        QFETCH(double, expectedKcsl);
        QFETCH(double, expectedKcje);
        QFETCH(double, expectedCbjj);
        insertRow(db(), Goods, Batch, kcslNow, kcjeNow, 5);
        // A stocktake line carries counted minus book as its quantity and value, together with the
        // book figures it was counted against.
        StockLine counted = line(-2, -10);
        counted.bookQuantity = 10;
        counted.bookValue = 50;
        Transaction tx(db());
        StockPosting(db(), {Direction::In, 2, Negative::Warn, {}}).post(counted);
        tx.commit();
        const Row row = stockRow(db(), Goods, Batch);
        QVERIFY2(same(row.kcsl, expectedKcsl), qPrintable(row.kcsl.toString()));
        QVERIFY2(same(row.kcje, expectedKcje), qPrintable(row.kcje.toString()));
        QVERIFY2(same(row.cbjj, expectedCbjj), qPrintable(row.cbjj.toString()));
    }

    void negativeStock_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("kcsl"); // null: no stock row
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<double>("expectedKcsl");

        const int warn = int(Negative::Warn);
        const int stop = int(Negative::Stop);
        const int in = int(Direction::In);
        const int out = int(Direction::Out);
        QTest::newRow("accepted silently") << int(Negative::Accept) << QVariant(2) << out << 5.0 << false << 0 << -3.0;
        QTest::newRow("warned") << warn << QVariant(2) << out << 5.0 << false << 1 << -3.0;
        // -10 + 4 = -6 is still negative, so Warn warns even though the row went up.
        QTest::newRow("warned when raised but still below") << warn << QVariant(-10) << in << 4.0 << false << 1 << -6.0;
        // Ending exactly at 0 is not negative and gives no warning.
        QTest::newRow("no warning at zero") << warn << QVariant(5) << out << 5.0 << false << 0 << 0.0;
        // Stop leaves the row at 2 because the transaction is never committed.
        QTest::newRow("stop when lowered below zero") << stop << QVariant(2) << out << 5.0 << true << 0 << 2.0;
        // Selling 1 from a missing row would make -1, so the posting stops and no row is created.
        QTest::newRow("stop for a missing row") << stop << QVariant() << out << 1.0 << true << 0 << 0.0;
        QTest::newRow("no stop down to zero") << stop << QVariant(5) << out << 5.0 << false << 0 << 0.0;
        // Stop only fires when a line lowers a row below zero, so raising -10 to -6 passes.
        QTest::newRow("no stop when raised") << stop << QVariant(-10) << in << 4.0 << false << 0 << -6.0;
        QTest::newRow("no stop on a return raising a negative row") << stop << QVariant(-1) << in << 0.5 << false << 0
                                                                    << -0.5;
    }

    // Each document first moves 1 of a batch with plenty: a stop must roll that back too.
    void negativeStock()
    {
        QFETCH(int, mode);
        QFETCH(QVariant, kcsl);
        QFETCH(int, direction);
        QFETCH(double, quantity);
        QFETCH(bool, stops);
        QFETCH(int, warnings);
        QFETCH(double, expectedKcsl);

        // Batch A with 100 is moved first, so a stop also has to undo an earlier line of the same
        // document.
        insertRow(db(), Goods, QStringLiteral("A"), 100, 1000, 10);
        if (!kcsl.isNull())
            insertRow(db(), Goods, Batch, kcsl, kcsl.toDouble() * 10, 10);
        QStringList collected;
        QString stopped;
        try {
            Transaction tx(db());
            StockPosting posting(db(), {Direction(direction), 2, Negative(mode), StopText});
            posting.post(line(1, 10, QStringLiteral("A")));
            posting.post(line(quantity, quantity * 10));
            tx.commit();
            collected = posting.warnings();
        } catch (const DbError &e) {
            stopped = e.text();
        }
        QCOMPARE(stopped, stops ? StopText : QString());
        // Each warning is the stop text, so the expected list is that text repeated warnings
        // times.
        QCOMPARE(collected, QStringList(QList<QString>(warnings, StopText)));
        const Row row = stockRow(db(), Goods, Batch);
        // A stopped missing row must stay missing rather than exist holding 0.
        if (stops && kcsl.isNull())
            QVERIFY(row.kcsl.isNull()); // no row was made
        else
            QVERIFY2(same(row.kcsl, expectedKcsl), qPrintable(row.kcsl.toString()));
        // Without a stop, batch A moved by 1 in the posting direction. With a stop it stays at
        // 100.
        const double plenty = stops ? 100 : (Direction(direction) == Direction::In ? 101 : 99);
        QVERIFY(same(stockRow(db(), Goods, QStringLiteral("A")).kcsl, plenty));
    }

    // The lines of one post() take effect as if posted one by one, in their order: a row passing
    // through 0 keeps the cost it had there, a row made by one line is moved by the next, two
    // spellings of one batch are one row, a stocktake line sees what an earlier line left, and
    // each line warns or stops on its own. Rows: "batch:KCSL/KCJE/CBJJ"; moves:
    // "batch:quantity/value[/book quantity/book value]".
    void oneCallPostsAsOneByOne_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("stops");
        const int warn = int(Negative::Warn);
        // 5/50 plus 5/100 gives 10/150 at cost 15. Then -12/-120 gives -2/30, which keeps cost 15
        // and warns once.
        QTest::newRow("through zero and back above")
            << warn << QStringList{"B1:5/50/10"} << QStringList{"B1:5/100", "B1:-12/-120"}
            << QStringList{"B1:-2/30/15"} << 1 << false;
        // N1 is created by 4/10 at cost 2.5, and the later 2/5 moves that same row to 6/15.
        QTest::newRow("made by one line, moved by the next")
            << warn << QStringList{"A:1/1/1"} << QStringList{"N1:4/10", "A:1/1", "N1:2/5"}
            << QStringList{"A:2/2/1", "N1:6/15/2.5"} << 0 << false;
        // Both spellings post to the stored b1 row, whose spelling is kept: 2 + 1 + 1 = 4 and 20 +
        // 10 + 14 = 44, cost 11.
        QTest::newRow("two spellings of a stored batch")
            << warn << QStringList{"b1:2/20/10"} << QStringList{"B1:1/10", "b1:1/14"} << QStringList{"b1:4/44/11"} << 0
            << false;
        // The first spelling names the new row and the second moves it, giving 2/8 at cost 4.
        QTest::newRow("two spellings of a new batch")
            << warn << QStringList{} << QStringList{"n2:1/3", "N2:1/5"} << QStringList{"n2:2/8/4"} << 0 << false;
        // The first stocktake line finds the book quantity 10 and sets 8/40. The second sees 8,
        // not 10, so it adds -2/-10 to give 6/30.
        QTest::newRow("stocktake line after a move")
            << warn << QStringList{"B1:10/52/5"} << QStringList{"B1:-2/-10/10/50", "B1:-2/-10/10/50"}
            << QStringList{"B1:6/30/5"} << 0 << false;
        // 1 - 2 = -1 warns, -1 - 1 = -2 warns, then +5 reaches 3 with no warning: two warnings.
        QTest::newRow("each line below zero warns")
            << warn << QStringList{"B1:1/10/10"} << QStringList{"B1:-2/-20", "B1:-1/-10", "B1:5/50"}
            << QStringList{"B1:3/30/10"} << 2 << false;
        // The first line takes 1 to -1 and stops. The later +5 never counts, and the row stays
        // 1/10/10.
        QTest::newRow("a later line does not undo a stop")
            << int(Negative::Stop) << QStringList{"B1:1/10/10"} << QStringList{"B1:-2/-20", "B1:5/50"}
            << QStringList{"B1:1/10/10"} << 0 << true;
    }
    void oneCallPostsAsOneByOne()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, before);
        QFETCH(QStringList, moves);
        QFETCH(QStringList, after);
        QFETCH(int, warnings);
        QFETCH(bool, stops);
        // Parses the figures after the colon of a "batch:..." spec, splitting on slashes.
        const auto figures = [](const QString &text) {
            QList<double> out;
            for (const QString &part : text.section(QLatin1Char(':'), 1).split(QLatin1Char('/')))
                out << part.toDouble();
            return out;
        };
        // The same rows under two goods: one posted in one call, the other line by line.
        const QStringList goods{QStringLiteral("X"), QStringLiteral("Y")};
        // Both goods get identical starting rows, so the two posting styles can be compared row
        // for row.
        for (const QString &code : goods) {
            for (const QString &row : before) {
                const QList<double> f = figures(row);
                insertRow(db(), code, row.section(QLatin1Char(':'), 0, 0), f.at(0), f.at(1), f.at(2));
            }
        }
        QList<QStringList> collected;
        for (const QString &code : goods) {
            QVector<StockLine> lines;
            for (const QString &move : moves) {
                const QList<double> f = figures(move);
                StockLine l = line(f.at(0), f.at(1), move.section(QLatin1Char(':'), 0, 0));
                l.goodsCode = code;
                if (f.size() == 4) {
                    l.bookQuantity = f.at(2);
                    l.bookValue = f.at(3);
                }
                lines << l;
            }
            QString stopped;
            try {
                Transaction tx(db());
                StockPosting posting(db(), {Direction::In, 2, Negative(mode), StopText});
                // X is posted in one call with the whole list. Y is posted one line at a time in
                // the same kind of transaction.
                if (code == goods.first()) {
                    posting.post(lines);
                } else {
                    for (const StockLine &l : lines)
                        posting.post(l);
                }
                tx.commit();
                collected << posting.warnings();
            } catch (const DbError &e) {
                stopped = e.text();
                // A stop records an empty warning list, so the final comparison still lines up
                // both goods.
                collected << QStringList();
            }
            QCOMPARE(stopped, stops ? StopText : QString());
            QCOMPARE(collected.constLast().size(), warnings);

            QStringList stored;
            // Rows are read in insertion order, so new rows appear after stored ones, as the after
            // lists expect.
            for (const QSqlRecord &r : db().rows(QStringLiteral("select SCPH, KCSL, KCJE, CBJJ, YXQZ from KC_KCDTB "
                                                                "where SPBM=? order by %1")
                                                     .arg(db().insertionOrder()),
                                                 {code})) {
                stored << QStringLiteral("%1:%2/%3/%4").arg(r.value(0).toString()).arg(r.value(1).toDouble())
                                .arg(r.value(2).toDouble()).arg(r.value(3).toDouble());
                // Every row a line moved takes its expiry.
                if (!stops)
                    QCOMPARE(Database::toDate(r.value(4)), QDate(2026, 1, 31));
            }
            QCOMPARE(stored, after);
        }
        // The one-call and the one-by-one postings must produce the same warnings.
        QCOMPARE(collected.first(), collected.last());
    }

    void needsTheCallersTransaction()
    {
        // Constructing a posting without an open Transaction throws std::logic_error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, StockPosting(db(), {}));
    }

    // Two programs sell the same batch at once, each sale in its own write transaction with the
    // sales stop: every unit is sold exactly once and none beyond the stock.
    void twoProgramsSellOneBatch()
    {
        // 1500 units face two children trying 1000 each, so 500 sales must be refused.
        insertRow(db(), Goods, Batch, 1500, 15000, 10);
        QProcess first, second;
        for (QProcess *p : {&first, &second}) {
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--sell"), m_home->path(), QStringLiteral("1000")});
            QVERIFY(p->waitForStarted());
        }
        // Both are running before either starts selling.
        for (QProcess *p : {&first, &second})
            p->write("go\n");
        for (QProcess *p : {&first, &second})
            QVERIFY(p->waitForBytesWritten());
        int posted = 0;
        for (QProcess *p : {&first, &second}) {
            // Each child has sixty seconds, and a child only finishes after all of its attempts.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
            posted += p->readAllStandardOutput().trimmed().toInt();
        }
        // Exactly the stock is sold: no unit twice and none beyond 1500.
        QCOMPARE(posted, 1500);
        const Row row = stockRow(db(), Goods, Batch);
        QVERIFY2(same(row.kcsl, 0) && same(row.kcje, 0), qPrintable(row.kcsl.toString()));
        // Selling down to zero keeps the cost.
        QVERIFY(same(row.cbjj, 10));
    }
};

// main is written by hand so this binary can also act as the child seller. QCoreApplication comes
// first because the test uses applicationFilePath and QProcess.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only the exact "--sell home count" form runs the child. Any other arguments go to QTest.
    if (argc == 4 && qstrcmp(argv[1], "--sell") == 0)
        return sellInChildProcess(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TestStockPosting test;
    // Sets the source path QTest uses to find test data, as the standard QTest main macros do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stockposting.moc"
