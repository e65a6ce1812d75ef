/*
 * Tests GoodsLookup, which finds goods and stock rows from a typed text, against a plain LIKE
 * filter with escaped wildcards. For each text both must return the same codes, across wildcards,
 * mixed case, Chinese, full-width letters, quotes and backslashes. init gives each test a fresh
 * TestHome with a fixed set of goods and stock rows and the lookup index present, and cleanup
 * drops it. Other tests check that a text of three characters is answered without reading a whole
 * table, and that the index follows inserts, updates, replaces and deletes. They also check that
 * opening an old database builds the index and that compacting the file keeps it right.
 */
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodslookup.h"
#include "core/maintenance.h"
#include "core/schemaupgrade.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

// Codes with wildcards, mixed case, Chinese, full-width letters, a quote and a backslash.
void addGoods(const Database &db)
{
    // A null QVariant stores NULL, so some goods have no barcode or pinyin and can be found only
    // by code.
    const QVariant none;
    const QList<QVariantList> rows{
        {"A001", "PGZ", "6901234567892"},   {"a002", "pgz", "6901234567908"},  {"B_01", "XJ", "6902000000017"},
        {"B%01", "XJB", none},              {"BX01", "xjb", "12345"},           {"苹果01", "PG苹", "6903000000016"},
        {"ＡＢＣ1", "ＡＢＣ", none},         {"Q\"1\\", "Q\"", none},             {"C001", none, none}};
    // MC is the same constant for every row; the plain filters compare only JP, BM and TXM.
    for (const QVariantList &r : rows)
        db.execute(QStringLiteral("insert into BM_SP (BM, JP, TXM, MC) values (?, ?, ?, '货')"), r);
}

// The stock row A002 belongs to the goods a002: codes join without regard to case.
void addStock(const Database &db)
{
    // A001 also has a zero-stock batch and 苹果01 has only zero stock, so results differ when only
    // non-zero stock is asked for.
    const QList<QVariantList> rows{{"A001", "P1", 5}, {"A001", "P2", 0}, {"A002", "P1", 2}, {"B_01", "P1", 3},
                                   {"苹果01", "P1", 0}};
    for (const QVariantList &r : rows)
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values (?, ?, ?)"), r);
}

QString escapedContains(const QString &text)
{
    QString t = text;
    // The backslash is doubled before % is escaped, so the escapes added here are not doubled
    // again.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    // For example, b_0 becomes %b\_0%, which finds b_0 anywhere in a value and treats _ as a
    // letter.
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Each row's fields are joined with '/', as A001/P1, and the list is sorted so results compare
// regardless of row order.
QStringList column(const QVector<QSqlRecord> &rows, const QStringList &fields)
{
    QStringList out;
    for (const QSqlRecord &r : rows) {
        QStringList parts;
        for (const QString &f : fields)
            parts << r.value(f).toString();
        out << parts.join(QLatin1Char('/'));
    }
    return sorted(out);
}

QStringList goodsFound(const Database &db, const QString &text)
{
    return column(GoodsLookup::findGoods(db, text), {QStringLiteral("BM")});
}

// The filter as the shop's earlier system wrote it, with the wildcards escaped.
QStringList plainGoods(const Database &db, const QString &text)
{
    if (text.isEmpty())
        return column(db.rows(QStringLiteral("select BM from BM_SP")), {QStringLiteral("BM")});
    const QString p = escapedContains(text);
    // The same pattern is tried on pinyin, code and barcode; a goods matching more than one still
    // comes back once.
    return column(db.rows(QStringLiteral("select BM from BM_SP where JP like ? escape '\\' or BM like ? escape '\\' "
                                         "or TXM like ? escape '\\'"),
                          {p, p, p}),
                  {QStringLiteral("BM")});
}

QStringList plainStock(const Database &db, const QString &text, bool nonZeroOnly)
{
    const QString p = escapedContains(text);
    // Stock is joined to its goods so that pinyin and barcode, held only in BM_SP, can match;
    // stock with no goods row is not returned.
    QString sql = QStringLiteral("select k.SPBM, k.SCPH from BM_SP s, KC_KCDTB k where k.SPBM = s.BM "
                                 "and (s.JP like ? escape '\\' or k.SPBM like ? escape '\\' or s.TXM like ? escape '\\')");
    if (nonZeroOnly)
        sql += QStringLiteral(" and k.KCSL <> 0");
    return column(db.rows(sql, {p, p, p}), {QStringLiteral("SPBM"), QStringLiteral("SCPH")});
}

// Whether a statement reads a whole table of the catalogue instead of an index.
bool scansATable(const Database &db, const QString &sql, const QVariantList &values)
{
    // On the server, analyze refreshes statistics so the plan reflects the added rows, and any Seq
    // Scan line in the plan counts as reading a table.
    if (db.isServer()) {
        db.execute(QStringLiteral("analyze BM_SP"));
        db.execute(QStringLiteral("analyze KC_KCDTB"));
        for (const QSqlRecord &r : db.rows(QStringLiteral("explain ") + sql, values)) {
            if (r.value(0).toString().contains(QLatin1String("Seq Scan")))
                return true;
        }
        return false;
    }
    // For the file, a plan line beginning SCAN reads a whole table, but scans of a virtual table
    // are not counted.
    for (const QSqlRecord &r : db.rows(QStringLiteral("explain query plan ") + sql, values)) {
        const QString detail = r.value(QStringLiteral("detail")).toString();
        if (detail.startsWith(QLatin1String("SCAN ")) && !detail.contains(QLatin1String("VIRTUAL TABLE")))
            return true;
    }
    return false;
}

} // namespace

class TestGoodsLookup : public QObject
{
    Q_OBJECT
private:
    // init makes it anew for each test function, so every test starts from the same rows.
    std::unique_ptr<TestHome> m_home;

    const Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        addGoods(db());
        addStock(db());
        // Every test below relies on the index being present in the fresh database.
        QVERIFY(GoodsLookup::hasIndex(db()));
    }
    void cleanup() { m_home.reset(); }

    void goodsAsThePlainLike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // The empty text lists every goods, C001 included, though it has no pinyin or barcode.
        QTest::newRow("empty: every goods") << "" << QStringList{"A001", "a002", "B_01", "B%01", "BX01", "苹果01",
                                                                 "ＡＢＣ1", "Q\"1\\", "C001"};
        QTest::newRow("one letter") << "a" << QStringList{"A001", "a002"};
        QTest::newRow("one digit") << "0" << QStringList{"A001", "a002", "B_01", "B%01", "BX01", "苹果01", "C001"};
        // _ and % are literal here: each finds only the code that contains it, not every code.
        QTest::newRow("underscore alone") << "_" << QStringList{"B_01"};
        QTest::newRow("percent alone") << "%" << QStringList{"B%01"};
        QTest::newRow("underscore inside") << "b_0" << QStringList{"B_01"};
        QTest::newRow("percent inside") << "b%0" << QStringList{"B%01"};
        QTest::newRow("pinyin lower") << "pgz" << QStringList{"A001", "a002"};
        // PG matches the pinyin PGZ, pgz and PG苹.
        QTest::newRow("pinyin two letters") << "PG" << QStringList{"A001", "a002", "苹果01"};
        QTest::newRow("pinyin mixed case") << "xJb" << QStringList{"B%01", "BX01"};
        QTest::newRow("13-digit barcode") << "6901234567892" << QStringList{"A001"};
        QTest::newRow("barcode start") << "690" << QStringList{"A001", "a002", "B_01", "苹果01"};
        // 2345 lies inside the barcodes 6901234567892, 6901234567908 and 12345.
        QTest::newRow("barcode middle") << "2345" << QStringList{"A001", "a002", "BX01"};
        QTest::newRow("two Chinese") << "苹果" << QStringList{"苹果01"};
        QTest::newRow("Chinese and digit") << "苹果0" << QStringList{"苹果01"};
        QTest::newRow("letter and Chinese") << "g苹" << QStringList{"苹果01"};
        QTest::newRow("full-width as stored") << "ＡＢＣ" << QStringList{"ＡＢＣ1"};
        // Full-width letters match only in the case stored, so ａｂｃ finds nothing.
        QTest::newRow("full-width other case") << "ａｂｃ" << QStringList{};
        QTest::newRow("quote") << "q\"1" << QStringList{"Q\"1\\"};
        QTest::newRow("backslash") << "1\\" << QStringList{"Q\"1\\"};
        QTest::newRow("quote and backslash") << "\"1\\" << QStringList{"Q\"1\\"};
        QTest::newRow("nothing") << "no such" << QStringList{};
    }
    void goodsAsThePlainLike()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QCOMPARE(goodsFound(db(), text), sorted(codes));
        QCOMPARE(plainGoods(db(), text), sorted(codes));
    }

    void stockAsThePlainLike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("nonZeroOnly");
        QTest::addColumn<QStringList>("rows");
        // The stock rows whose SPBM is A002 come back for a002. A001/P2 has zero stock and drops
        // out once only non-zero stock is asked for.
        QTest::newRow("code, every row") << "a00" << false << QStringList{"A001/P1", "A001/P2", "A002/P1"};
        QTest::newRow("code, in stock") << "a00" << true << QStringList{"A001/P1", "A002/P1"};
        QTest::newRow("wildcard") << "_" << false << QStringList{"B_01/P1"};
        QTest::newRow("pinyin") << "PGZ" << true << QStringList{"A001/P1", "A002/P1"};
        QTest::newRow("Chinese, every row") << "苹果" << false << QStringList{"苹果01/P1"};
        // The only stock row of 苹果01 has zero quantity.
        QTest::newRow("Chinese, in stock") << "苹果" << true << QStringList{};
        QTest::newRow("barcode") << "6901234567908" << false << QStringList{"A002/P1"};
        // xjb matches goods that have no stock row, so the stock search returns nothing.
        QTest::newRow("goods without stock") << "xjb" << false << QStringList{};
    }
    void stockAsThePlainLike()
    {
        QFETCH(QString, text);
        QFETCH(bool, nonZeroOnly);
        QFETCH(QStringList, rows);
        const QStringList found = column(GoodsLookup::findStock(db(), text, nonZeroOnly),
                                         {QStringLiteral("SPBM"), QStringLiteral("SCPH")});
        QCOMPARE(found, sorted(rows));
        QCOMPARE(plainStock(db(), text, nonZeroOnly), sorted(rows));
    }

    void threeCharactersReadNoWholeTable_data()
    {
        QTest::addColumn<bool>("stock");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scans");
        QTest::newRow("goods, barcode") << false << "6901234567892" << false;
        QTest::newRow("goods, pinyin") << false << "PGZ" << false;
        QTest::newRow("stock, code") << true << "a00" << false;
        // Two characters are expected to read the table, while the longer texts above must not.
        QTest::newRow("goods, two characters") << false << "PG" << true;
    }
    void threeCharactersReadNoWholeTable()
    {
        QFETCH(bool, stock);
        QFETCH(QString, text);
        QFETCH(bool, scans);
        // A catalogue large enough that the server's planner weighs its index against reading
        // the table, each goods with a stock row; none matches the texts below.
        db().execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                                    "insert into BM_SP (BM, JP, TXM) select 'X' || i, 'Q' || i, '88' || i from n"));
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) select BM, 'P1', 1 from BM_SP "
                                    "where BM like 'X%'"));
        // The condition's sql and values follow a where clause, using s and k as the aliases of
        // goods and stock.
        const GoodsLookup::Condition c = stock ? GoodsLookup::stock(db(), text) : GoodsLookup::goods(db(), text);
        const QString sql = stock ? QStringLiteral("select * from BM_SP s join KC_KCDTB k on k.SPBM = s.BM where ")
                                  : QStringLiteral("select * from BM_SP where ");
        QCOMPARE(scansATable(db(), sql + c.sql, c.values), scans);
    }

    void indexFollowsEveryChange()
    {
        const Database &d = db();
        // Each change must reach the index at once: an insert is found by a barcode fragment and
        // by pinyin, and an update hides the old values and shows the new ones.
        d.execute(QStringLiteral("insert into BM_SP (BM, JP, TXM) values ('T001', 'XYZ', '6909999999999')"));
        QCOMPARE(goodsFound(d, QStringLiteral("999999")), QStringList{"T001"});
        QCOMPARE(goodsFound(d, QStringLiteral("xyz")), QStringList{"T001"});

        d.execute(QStringLiteral("update BM_SP set TXM = '6908888888888', JP = 'UVW' where BM = 'T001'"));
        QCOMPARE(goodsFound(d, QStringLiteral("999999")), QStringList{});
        QCOMPARE(goodsFound(d, QStringLiteral("xyz")), QStringList{});
        QCOMPARE(goodsFound(d, QStringLiteral("888888")), QStringList{"T001"});
        QCOMPARE(goodsFound(d, QStringLiteral("uvw")), QStringList{"T001"});

        // A new code, changed together with another column, must be found under the new code only.
        d.execute(QStringLiteral("update BM_SP set BM = 'T002', LSJ = 3 where BM = 'T001'"));
        QCOMPARE(goodsFound(d, QStringLiteral("t00")), QStringList{"T002"});

        if (d.isServer()) { // the file's replacing insert, which the server does not have
            d.execute(QStringLiteral("delete from BM_SP where BM = 'T002'"));
            d.execute(QStringLiteral("insert into BM_SP (BM, JP, TXM) values ('T002', 'RST', '6907777777777')"));
        } else {
            // Replacing removes the old row and adds a new one, so the barcode 888888 must vanish
            // and 777777 appear.
            d.execute(QStringLiteral("insert or replace into BM_SP (BM, JP, TXM) values ('T002', 'RST', '6907777777777')"));
        }
        QCOMPARE(goodsFound(d, QStringLiteral("888888")), QStringList{});
        QCOMPARE(goodsFound(d, QStringLiteral("777777")), QStringList{"T002"});

        // After the delete, neither the barcode nor the code fragment finds the goods.
        d.execute(QStringLiteral("delete from BM_SP where BM = 'T002'"));
        QCOMPARE(goodsFound(d, QStringLiteral("777777")), QStringList{});
        QCOMPARE(goodsFound(d, QStringLiteral("t00")), QStringList{});
    }

    // A database from before the index: the open adds it with the goods already there.
    void oldDatabaseGetsTheIndexOnOpen()
    {
        TDM_CS &dm = m_home->dm();
        // Dropping the index and setting the schema version to 1 recreates a database from before
        // the index. The goods added next can then be seen only by the plain search.
        GoodsLookup::dropIndex(dm.db());
        dm.db().setSchemaVersion(1);
        dm.db().execute(QStringLiteral("insert into BM_SP (BM, JP, TXM) values ('OLD1', 'JSP', '6906666666666')"));
        QVERIFY(!GoodsLookup::hasIndex(dm.db()));
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("666666")), QStringList{"OLD1"}); // the plain LIKE

        QString error;
        // Reopening upgrades the schema to the latest version, which builds the index over the
        // goods already there, OLD1 included.
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QCOMPARE(SchemaUpgrade::version(dm.db()), SchemaUpgrade::latestVersion());
        QVERIFY(GoodsLookup::hasIndex(dm.db()));
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("666666")), QStringList{"OLD1"});
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("690")), sorted({"A001", "a002", "B_01", "OLD1", "苹果01"}));
        // Goods added after the upgrade are indexed as well.
        dm.db().execute(QStringLiteral("insert into BM_SP (BM, TXM) values ('NEW1', '6905555555555')"));
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("555555")), QStringList{"NEW1"});
    }

    // The index refers to goods by rowid, which compacting must keep.
    void compactKeepsTheIndexRight()
    {
        if (TestHome::onServer())
            QSKIP("the file's index and its rowids; the server's indexes follow the rows themselves");
        TDM_CS &dm = m_home->dm();
        // Deleting three goods first leaves gaps among the rowids, which compacting must keep for
        // the index to stay right.
        dm.db().execute(QStringLiteral("delete from BM_SP where BM in ('A001', 'a002', 'B_01')"));
        QString error;
        QVERIFY2(Maintenance(dm).compact(&error), qPrintable(error));
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("690")), QStringList{"苹果01"});
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("xjb")), sorted({"B%01", "BX01"}));
        // An update after compacting must still reach the right index entry.
        dm.db().execute(QStringLiteral("update BM_SP set TXM = '6904444444444' where BM = 'BX01'"));
        QCOMPARE(goodsFound(dm.db(), QStringLiteral("444444")), QStringList{"BX01"});
    }
};

QTEST_GUILESS_MAIN(TestGoodsLookup)
#include "tst_goodslookup.moc"
