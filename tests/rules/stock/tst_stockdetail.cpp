/*
 * Tests StockDetail against a test database. run lists KC_KCDTB rows for goods whose BM_SP
 * category falls under a key, filtered by a Range. deleteZeroStock removes rows whose quantity is
 * zero, and hiddenColumns decides from the logged-in employee's QXQT rights which figures to hide.
 * init logs in as 853 and seeds five goods with category codes plus eight stock rows. These
 * include a row for goods GONE that has no BM_SP entry and a B1 row holding only 0.000001.
 * listed() turns a report into "code/batch" strings, or into a one-item list holding the error
 * text when run fails.
 */
#include "core/database.h"
#include "core/goodschoosers.h"
#include "rules/stock/stockdetail.h"
#include "tests/support/testenv.h"

#include <QTest>

using Range = StockDetail::Range;

class TestStockDetail : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    Database &db() { return m_home->dm().db(); }
    // "code/batch" of the listed rows.
    QStringList listed(const QString &key, Range range)
    {
        const ReportResult r = StockDetail::run(db(), key, range);
        if (!r.ok)
            return {r.error};
        QStringList out;
        // Columns are looked up by name, so the helper does not depend on the report's column
        // order.
        const int bm = r.table->columnOf(QStringLiteral("BM"));
        const int scph = r.table->columnOf(QStringLiteral("SCPH"));
        for (int row = 0; row < r.table->rowCount(); ++row)
            out << r.table->text(row, bm) + QLatin1Char('/') + r.table->text(row, scph);
        return out;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        for (const auto &[bm, lb] : {std::pair{"A1", "01"}, std::pair{"A2", "0101"}, std::pair{"B1", "02"},
                                     std::pair{"C1", "1_"}, std::pair{"C2", "10"}})
            db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values (?, ?, ?)"),
                         {QLatin1String(bm), QLatin1String(bm), QLatin1String(lb)});
        // The fields are goods code, batch, quantity and value. A1/y is the only row with exactly
        // zero quantity.
        const QList<QVariantList> stock{{"A2", "x", 3, 30}, {"A1", "y", 0, 5},       {"A1", "x", -2, -10},
                                        {"B1", "x", 4, 8},  {"C1", "x", 1, 1},       {"C2", "x", 1, 1},
                                        {"GONE", "x", 7, 7}, {"B1", "y", 0.000001, 0}};
        for (const QVariantList &s : stock)
            db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE) values (?, ?, ?, ?)"), s);
    }
    void cleanup() { m_home.reset(); }

    void rangesAndCategories_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("expected");
        const QString root = GoodsChooserTree::RootKey;
        // Rows follow category code ("01", "0101", "02", "10", "1_"), so C2 comes before C1. GONE
        // never appears because it has no goods entry. NonZero keeps A1/x at -2 and B1/y at
        // 0.000001.
        QTest::newRow("root, not zero") << root << int(Range::NonZero)
                                        << QStringList{"A1/x", "A2/x", "B1/x", "B1/y", "C2/x", "C1/x"};
        QTest::newRow("root, all") << root << int(Range::All)
                                   << QStringList{"A1/x", "A1/y", "A2/x", "B1/x", "B1/y", "C2/x", "C1/x"};
        // Only the exact zero counts here, not the 0.000001 row.
        QTest::newRow("root, zero only") << root << int(Range::ZeroOnly) << QStringList{"A1/y"};
        // Category 01 also takes its subcategory 0101, but not 02 or 10.
        QTest::newRow("category and its subcategories") << "01" << int(Range::All) << QStringList{"A1/x", "A1/y", "A2/x"};
        // The underscore matches only itself, so category 10 is not included.
        QTest::newRow("underscore is literal") << "1_" << int(Range::All) << QStringList{"C1/x"};
    }
    void rangesAndCategories()
    {
        QFETCH(QString, key);
        QFETCH(int, range);
        QFETCH(QStringList, expected);
        QCOMPARE(listed(key, Range(range)), expected);
    }

    void deletingZeroStockLeavesEveryOtherRow()
    {
        // Only A1/y is deleted. The 0.000001 row is not treated as zero.
        QCOMPARE(StockDetail::deleteZeroStock(db()), 1);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from KC_KCDTB")).toInt(), 7);
        QVERIFY(!db().exists(QStringLiteral("select 1 from KC_KCDTB where SPBM='A1' and SCPH='y'")));
        QVERIFY(db().exists(QStringLiteral("select 1 from KC_KCDTB where SPBM='B1' and SCPH='y'")));
    }

    // Two employees share a name: the rights are the logged-in code's own, not the first namesake's.
    void hiddenColumnsByTheEmployeesCode_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("both") << "QX-10,11," << QStringList{};
        // Right 10 lets CBJJ show and right 11 lets KCJE show. Without either, both are hidden,
        // listed CBJJ first.
        QTest::newRow("value only") << "QX-11," << QStringList{"CBJJ"};
        QTest::newRow("cost only") << "QX-10," << QStringList{"KCJE"};
        QTest::newRow("neither") << "QX-12," << QStringList{"CBJJ", "KCJE"};
    }
    void hiddenColumnsByTheEmployeesCode()
    {
        QFETCH(QString, rights);
        QFETCH(QStringList, hidden);
        // E0 has the same name but different rights, so a lookup by name rather than by code would
        // return the wrong set.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('E0', '小王', 'QX-13,')"));
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('E1', '小王', ?)"), {rights});
        m_home->loginAs(QStringLiteral("E1"));
        QCOMPARE(StockDetail::hiddenColumns(m_home->dm()), hidden);
    }
};

QTEST_GUILESS_MAIN(TestStockDetail)
#include "tst_stockdetail.moc"
