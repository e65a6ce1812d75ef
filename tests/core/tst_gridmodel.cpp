/*
 * Tests DataGridModel, which presents a source model through configured grid columns. It covers
 * number formatting with patterns, display text by column kind, matching columns to fields,
 * read-only and check-box columns, footer sums that follow filtering and edits, numeric sorting,
 * and summing a lazily fetched SQL source. Each test sets the source with setSourceModel before
 * setColumns. Most tests attach a QAbstractItemModelTester to the proxy. The lazy-source test
 * needs a TestHome database and is skipped on a server.
 */
#include "core/gridmodel.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTest>

class TestGridModel : public QObject
{
    Q_OBJECT
private slots:
    // Cases pick values whose binary form sits just below a half, so the expected text shows
    // decimal half-up rounding rather than rounding of the stored double.
    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // 2.675 is held as a double slightly below 2.675, yet the expected text is "2.68".
        QTest::newRow("price 2") << 2.675 << "#0.00" << "2.68";
        QTest::newRow("price 3") << 1.0005 << "#0.000" << "1.001";
        QTest::newRow("price 1") << 12.35 << "#0.0" << "12.4";
        QTest::newRow("no format") << 12.5 << "" << "12.5";
        QTest::newRow("below one") << 0.5 << "#0.00" << "0.50";
        QTest::newRow("negative") << -2.675 << "#0.00" << "-2.68";
        // A negative value that rounds to zero loses its minus sign.
        QTest::newRow("negative to zero") << -0.001 << "#0.00" << "0.00";
        // "#,##0.00" groups thousands with commas.
        QTest::newRow("thousands") << 1234567.891 << "#,##0.00" << "1,234,567.89";
        // "0.##" drops trailing zeros, so 3.1 keeps one decimal.
        QTest::newRow("optional decimals") << 3.1 << "0.##" << "3.1";
        // In binary, 0.1 + 0.2 is 0.30000000000000004; with no format the expected text is still
        // "0.3".
        QTest::newRow("binary sum") << 0.1 + 0.2 << "" << "0.3";
    }
    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DataGridModel::formatNumber(value, format), expected);
    }

    void displayTextByKind_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // A DateTime value at midnight shows only its date.
        QTest::newRow("day") << QVariant("2024-03-05 00:00:00") << int(ColumnKind::DateTime) << "2024-03-05";
        // A time other than midnight is kept.
        QTest::newRow("moment") << QVariant("2024-03-05 08:09:10") << int(ColumnKind::DateTime) << "2024-03-05 08:09:10";
        // The Date kind drops the time even when it is not midnight.
        QTest::newRow("date only") << QVariant("2024-03-05 08:09:10") << int(ColumnKind::Date) << "2024-03-05";
        // An empty or null number shows as empty text, not as 0.
        QTest::newRow("empty number") << QVariant("") << int(ColumnKind::Number) << "";
        QTest::newRow("null") << QVariant() << int(ColumnKind::Number) << "";
        // The Text kind keeps leading zeros.
        QTest::newRow("code stays text") << QVariant("0001") << int(ColumnKind::Text) << "0001";
    }
    void displayTextByKind()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // An empty format is passed as the third argument.
        QCOMPARE(DataGridModel::displayText(value, ColumnKind(kind), QString()), expected);
    }

    void columnsShowFormatsChecksAndReadOnly()
    {
        // Two rows by four columns; cells that are never set stay invalid.
        QStandardItemModel source(2, 4);
        source.setHorizontalHeaderLabels({"SPBM", "DJ", "SZ", "BZ"});
        source.setData(source.index(0, 0), "0001");
        source.setData(source.index(0, 1), 2.5);
        source.setData(source.index(0, 2), 1);
        source.setData(source.index(1, 2), 0);
        DataGridModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setSourceModel(&source);
        // The first column names "spbm" in lower case against the header "SPBM". checkBox(1, 0)
        // gives the checked and unchecked values, as the checks below show.
        m.setColumns({GridColumn::text("spbm", "商品\n编码").readOnlyColumn(),
                      GridColumn::text("DJ", "单价").format("#0.000"),
                      GridColumn::text("SZ", "支出").checkBox(1, 0),
                      GridColumn::text("BZ", "备注")});
        QCOMPARE(m.column(0).sourceColumn, 0); // field names match without regard to case
        QCOMPARE(m.kindOf(1), ColumnKind::Number); // from the schema
        // Source value 2.5 with format "#0.000" gives "2.500".
        QCOMPARE(m.index(0, 1).data().toString(), QString("2.500"));
        // The caption's line break is kept in the header.
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QString("商品\n编码"));
        // readOnlyColumn removes the editable flag only from its own column; the last column stays
        // editable.
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m.flags(m.index(0, 3)) & Qt::ItemIsEditable);
        // Source value 1 reads as Checked.
        QCOMPARE(m.index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(m.flags(m.index(1, 2)) & Qt::ItemIsUserCheckable);
        // Checking row 1, which held 0, writes the checked value 1 into the source.
        QVERIFY(m.setData(m.index(1, 2), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(source.data(source.index(1, 2)).toInt(), 1);
        // setReadOnly(true) removes both editing and checking from every column.
        m.setReadOnly(true);
        QVERIFY(!(m.flags(m.index(0, 3)) & Qt::ItemIsEditable));
        QVERIFY(!(m.flags(m.index(1, 2)) & Qt::ItemIsUserCheckable));
    }

    void footerSumsAreExactAndFollowTheFilter()
    {
        QStandardItemModel source(0, 2);
        source.setHorizontalHeaderLabels({"MC", "JE"});
        // 0.1 + 0.2 + 0.3 - 0.6 is exactly 0 in decimal but not in double arithmetic, so the
        // footer must still read "0.00".
        const QList<QPair<QString, double>> rows{{"苹果", 0.1}, {"香蕉", 0.2}, {"苹果干", 0.3}, {"梨", -0.6}};
        for (const auto &r : rows) {
            auto *name = new QStandardItem(r.first);
            auto *amount = new QStandardItem;
            // The amount is stored in EditRole as a double so that it is summed as a number.
            amount->setData(r.second, Qt::EditRole);
            source.appendRow({name, amount});
        }
        DataGridModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setSourceModel(&source);
        m.setColumns({GridColumn::text("MC", "名称").footerLabel("合 计："), GridColumn::text("JE", "金额").format("#0.00").sum()});
        QCOMPARE(m.footerSum(1), 0.0);
        QCOMPARE(m.footerText(1), QString("0.00"));
        QCOMPARE(m.footerText(0), QString("合 计："));
        // The filter text matches the first and third names, which both contain it: 0.1 + 0.3
        // gives "0.40".
        m.setQuickFilter("苹果", {"MC"});
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.footerText(1), QString("0.40"));
        // No row matches, so the sum is "0.00" over zero rows.
        m.setQuickFilter("没有", {"MC"});
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.footerText(1), QString("0.00"));
        m.setQuickFilter("", {"MC"});
        QCOMPARE(m.rowCount(), 4);
        // an edit changes the sum at once
        source.setData(source.index(3, 1), 0.4);
        // Changing -0.6 to 0.4 gives 0.1 + 0.2 + 0.3 + 0.4 = "1.00".
        QCOMPARE(m.footerText(1), QString("1.00"));
        // Text set explicitly replaces the footer label.
        m.setFooterText(0, "合计:(4条)");
        QCOMPARE(m.footerText(0), QString("合计:(4条)"));
    }

    // Rows each within the range can add up beyond it: the footer says so instead of a wrapped sum.
    void footerSumBeyondTheRangeSaysSo()
    {
        QStandardItemModel source(0, 1);
        source.setHorizontalHeaderLabels({"JE"});
        // Each amount is shown on its own, but 8e9 + 2e9 = 1e10 lies outside the range the footer
        // accepts.
        for (double v : {8000000000.0, 2000000000.0}) {
            auto *amount = new QStandardItem;
            amount->setData(v, Qt::EditRole);
            source.appendRow(amount);
        }
        DataGridModel m;
        m.setSourceModel(&source);
        m.setColumns({GridColumn::text("JE", "金额").format("#0.00").sum()});
        QCOMPARE(m.footerText(0), QString("金额超出范围！"));
        QCOMPARE(m.index(0, 0).data().toString(), QString("8000000000.00"));
        // 8e9 - 2e9 = 6e9 lies within the range and prints in full.
        source.setData(source.index(1, 0), -2000000000.0);
        QCOMPARE(m.footerText(0), QString("6000000000.00"));
    }

    void sortsNumbersAsNumbers()
    {
        QStandardItemModel source(0, 2);
        source.setHorizontalHeaderLabels({"MC", "JE"});
        // The amounts are stored as strings, not numbers.
        for (const char *v : {"10", "9.5", "-1", "100"})
            source.appendRow({new QStandardItem(QString("x") + v), new QStandardItem(QString(v))});
        DataGridModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setSourceModel(&source);
        m.setColumns({GridColumn::text("MC", "名称"), GridColumn::text("JE", "金额")});
        // Text order would put "100" before "9.5"; the expected order is numeric.
        m.sort(1);
        QStringList order;
        for (int r = 0; r < m.rowCount(); ++r)
            order << m.index(r, 1).data().toString();
        QCOMPARE(order, (QStringList{"-1", "9.5", "10", "100"}));
        // The names stay text: descending order puts "x9.5" first because '9' sorts above '1' and
        // '-'.
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.index(0, 0).data().toString(), QString("x9.5"));
    }

    void lazySourceIsSummedWhole()
    {
        if (TestHome::onServer())
            QSKIP("the server's driver knows a result's size and hands its rows over at once");
        TestHome home;
        Database &db = home.dm().db();
        db.exec("create table T_BIG (BM TEXT, JE NUMERIC)");
        {
            Transaction t(db);
            // 1000 rows of 0.01 are inserted inside one transaction.
            for (int i = 1; i <= 1000; ++i)
                db.exec("insert into T_BIG values (?, ?)", {QString::number(i), 0.01});
            t.commit();
        }
        QSqlQueryModel source;
        source.setQuery("select BM, JE from T_BIG", db.handle());
        DataGridModel m;
        m.setSourceModel(&source);
        m.setColumns({GridColumn::text("BM", "编码"), GridColumn::text("JE", "金额").sum()});
        QVERIFY(m.rowCount() < 1000); // fetched lazily
        // The tester is created only after the row-count check, because its own probing may fetch
        // more rows.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The sum must fetch every row: 1000 × 0.01 = 10 exactly, and afterwards all 1000 rows are
        // present.
        QCOMPARE(m.footerSum(1), 10.0);
        QCOMPARE(m.rowCount(), 1000);
        // The snapshot covers all rows; the footer reads "10" because the column has no format.
        const TableSnapshot s = m.snapshot();
        QCOMPARE(s.rowCount, 1000);
        QCOMPARE(s.columns.size(), 2);
        QCOMPARE(s.columns.at(1).footer, QString("10"));
        // The last row's code is "1000".
        QCOMPARE(s.text(999, 0), QString("1000"));
    }
};

QTEST_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
