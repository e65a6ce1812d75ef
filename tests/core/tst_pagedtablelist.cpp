/*
 * Tests PagedTableList, a model that reads a table or join in pages ordered by a key, against
 * seven BM_KH rows rebuilt before every test. Each test calls load with a column list, one or more
 * key columns, a WHERE clause and its bound values, then calls fetchMore while canFetchMore holds.
 * The checks cover the rows read, the total count, header names, and what clear or a failed load
 * leaves behind. The codes helper turns the loaded BM values into one list, so order and page
 * boundaries compare in one step.
 */
#include "core/database.h"
#include "core/pagedtablelist.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QSqlRecord>
#include <QTest>

class TestPagedTableList : public QObject
{
    Q_OBJECT
private:
    // Made fresh in init and dropped in cleanup, so each test gets its own home and database, and
    // db() is only valid between the two.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // Reads only the rows already loaded, so the list grows by a page with each fetchMore rather
    // than jumping to the total count.
    QStringList codes(const PagedTableList &list)
    {
        QStringList out;
        for (int row = 0; row < list.count(); ++row)
            out << list.value(row, QStringLiteral("BM")).toString();
        return out;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Emptying the table first makes the seven inserts below the only rows, whatever the home
        // started with.
        db().execute(QStringLiteral("delete from BM_KH"));
        // Codes compare without regard to case, as the key's index orders them.
        const QStringList all{"e5", "B2", "a1", "d4", "C3", "f6", "g7"};
        // The code ending in 6 (f6) gets ZJF 0 and every other code gets 1, so a filter of ZJF = 1
        // keeps six of the seven rows.
        for (const QString &code : all)
            db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF) values (?, ?, ?)"),
                         {code, QStringLiteral("会员") + code, code.endsWith(QLatin1Char('6')) ? 0 : 1});
    }
    void cleanup() { m_home.reset(); }

    // Pages of two, each read after the last key of the one before, until the rows run out.
    void readsPageByPageInKeyOrder()
    {
        PagedTableList list;
        list.setPageSize(2);
        list.load(db(), QStringLiteral("BM_KH"), {QStringLiteral("BM"), QStringLiteral("MC")}, QStringLiteral("BM"),
                  QStringLiteral("ZJF = ?"), {1});
        // totalCount already reports all six matching rows while only the first page of two is
        // loaded.
        QCOMPARE(list.totalCount(), 6);
        // a1 comes before B2 only because the order ignores case; in plain byte order B2 would
        // come first.
        QCOMPARE(codes(list), (QStringList{"a1", "B2"}));
        QCOMPARE(list.headerData(1, Qt::Horizontal).toString(), QStringLiteral("MC"));
        list.fetchMore({});
        QCOMPARE(codes(list), (QStringList{"a1", "B2", "C3", "d4"}));
        // Attached after the load: Qt 6.4's tester fetches more from inside the reset signal.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The third page brings e5 and g7, with f6 left out by the filter, and the loop stops once
        // canFetchMore turns false.
        while (list.canFetchMore({}))
            list.fetchMore({});
        QCOMPARE(codes(list), (QStringList{"a1", "B2", "C3", "d4", "e5", "g7"}));
        // Column 1 is MC, the second column asked for, which init built as the prefix followed by
        // the code.
        QCOMPARE(list.data(list.index(5, 1)).toString(), QStringLiteral("会员g7"));
        list.clear();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.totalCount(), 0);
    }

    // A list left half read holds no statement open: the same connection can still vacuum.
    void holdsNoStatementBetweenPages()
    {
        PagedTableList list;
        list.setPageSize(2);
        // A filter of 1 = 1 with no bound values keeps all seven rows.
        list.load(db(), QStringLiteral("BM_KH"), {QStringLiteral("BM")}, QStringLiteral("BM"), QStringLiteral("1 = 1"), {});
        QVERIFY(list.canFetchMore({}));
        db().execute(QStringLiteral("VACUUM"));
        list.fetchMore({});
        // Two pages of two, read on either side of the VACUUM.
        QCOMPARE(list.count(), 4);
    }

    // Stock rows keyed by code and batch over a join, some batches NULL or differing only in
    // case: pages of two give every row once, in the order the engine's own ORDER BY gives.
    void readsAJoinByAKeyOfTwoColumns()
    {
        db().execute(QStringLiteral("delete from KC_KCDTB"));
        db().execute(QStringLiteral("delete from BM_SP"));
        for (const QString &code : {QStringLiteral("G1"), QStringLiteral("g2"), QStringLiteral("G3")})
            db().execute(QStringLiteral("insert into BM_SP (BM, MC) values (?, ?)"), {code, QStringLiteral("商品") + code});
        // G1 has four batches, among them a NULL and both a2 and A1, so the paging has to resume
        // correctly past a NULL and past batches that differ only in case within one code.
        const QVector<QVariantList> stock{{"G1", "b"}, {"G1", QVariant()}, {"g2", "A"}, {"G1", "a2"},
                                          {"G3", QVariant()}, {"g2", "c"}, {"G1", "A1"}, {"G3", "z"}};
        for (const QVariantList &row : stock)
            db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values (?, ?, 1)"), row);
        // NULL batches are written as the word NULL, so they stay apart from an empty batch in the
        // comparison.
        auto key = [](const QVariant &code, const QVariant &batch) {
            return code.toString() + QLatin1Char('/') + (batch.isNull() ? QStringLiteral("NULL") : batch.toString());
        };
        QStringList expected;
        // The expected order comes from the engine's own ORDER BY on the same two columns, so the
        // list has to page to match it exactly.
        for (const QSqlRecord &r : db().rows(QStringLiteral("select k.SPBM, k.SCPH from BM_SP s join KC_KCDTB k "
                                                            "on k.SPBM = s.BM where s.MC <> '-' order by k.SPBM, k.SCPH")))
            expected << key(r.value(0), r.value(1));
        QCOMPARE(expected.size(), stock.size());

        PagedTableList list;
        list.setPageSize(2);
        // SPBM repeats across pages, so the list has to resume after both key values of the last
        // row read, not after the code alone.
        list.load(db(), QStringLiteral("BM_SP s join KC_KCDTB k on k.SPBM = s.BM"),
                  {QStringLiteral("k.SPBM"), QStringLiteral("s.MC as SPMC"), QStringLiteral("k.SCPH")},
                  {QStringLiteral("k.SPBM"), QStringLiteral("k.SCPH")}, QStringLiteral("s.MC <> ?"), {QStringLiteral("-")});
        QCOMPARE(list.totalCount(), int(stock.size()));
        while (list.canFetchMore({}))
            list.fetchMore({});
        QStringList read;
        for (int row = 0; row < list.count(); ++row)
            read << key(list.value(row, QStringLiteral("SPBM")), list.value(row, QStringLiteral("SCPH")));
        QCOMPARE(read, expected);
        // The joined name is looked up by its alias SPMC, and the first row in key order is a G1
        // row.
        QCOMPARE(list.value(0, QStringLiteral("SPMC")).toString(), QStringLiteral("商品G1"));
    }

    void failedLoadLeavesItEmpty()
    {
        PagedTableList list;
        // This first load succeeds with seven rows, so the checks after the failure show that the
        // earlier rows were dropped.
        list.load(db(), QStringLiteral("BM_KH"), {QStringLiteral("BM")}, QStringLiteral("BM"), QStringLiteral("1 = 1"), {});
        QCOMPARE(list.count(), 7);
        // The filter names a column the table lacks, so the load throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, list.load(db(), QStringLiteral("BM_KH"), {QStringLiteral("BM")},
                                                    QStringLiteral("BM"), QStringLiteral("NOSUCH = 1"), {}));
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(!list.canFetchMore({}));
    }
};

QTEST_MAIN(TestPagedTableList)
#include "tst_pagedtablelist.moc"
