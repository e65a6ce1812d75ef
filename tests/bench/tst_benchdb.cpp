/*
 * Checks the generated benchmark database. initTestCase builds a tiny size once in a temporary
 * directory, and later tests open that file through Database to compare row counts with the size,
 * check that document headers agree with their lines, and compare content checksums. The remaining
 * tests build their own files in the same directory. They show that BenchDatabase::ensure keeps a
 * file of the same size and seed, rebuilds a file of another size, and refuses a bad size with its
 * message, leaving no file behind.
 */
#include "bench/support/benchdb.h"
#include "core/database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tables checksum hashes, in this order; a table missing from this list could differ between
// files without sameSeedSameContent noticing.
const QStringList FilledTables{"BM_SPLB", "BM_SP",  "KC_KCDTB", "BM_KHJB", "BM_KH",  "BM_YG",  "BM_GHS",
                               "XSD_ZB",  "XSD_MX", "XTD_ZB",   "XTD_MX",  "RKD_ZB", "RKD_MX"};

BenchDbSize tinySize()
{
    // The seed keeps its default, so sameSeedSameContent can change it by one to get a second,
    // different file.
    BenchDbSize s;
    s.goods = 40;
    s.stockRows = 55; // fifteen goods with a second batch
    s.members = 25;
    s.handlers = 3;
    s.suppliers = 4;
    s.salesLines = 300;
    s.returnLines = 12;
    s.purchaseLines = 60;
    // documentsHoldTogether checks every document day against this range with literal bounds, so
    // changing these days needs that query changed too.
    s.firstDay = QDate(2026, 1, 1);
    s.lastDay = QDate(2026, 1, 10);
    return s;
}

// Every value of every filled table, in row order.
QByteArray checksum(const QString &path)
{
    Database db(QStringLiteral("checksum"));
    // A file that cannot be opened gives an empty checksum, which sameSeedSameContent rejects for
    // the first file.
    if (!db.open(path))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &table : FilledTables) {
        QSqlQuery q = db.exec(QStringLiteral("select * from %1 order by rowid").arg(table));
        while (q.next()) {
            // Each value is hashed as text followed by '|', so neighbouring values cannot run
            // together: "1","23" and "12","3" hash differently.
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '|');
        }
        // Finishing the query releases its result before the next table is read.
        q.finish();
    }
    // The SHA-1 result as 40 hex characters.
    return hash.result().toHex();
}

} // namespace

class TestBenchDb : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so every file built in it stays available to all tests.
    QTemporaryDir m_dir;
    QString m_tiny; // built once with tinySize()

    // Takes the single value a query returns as a number; every count(*) check here goes through
    // it.
    qlonglong count(Database &db, const QString &sql) { return db.scalar(sql).toLongLong(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tiny = m_dir.filePath(QStringLiteral("tiny.mdb"));
        QString error;
        // The error text from ensure is shown if the tiny build fails.
        QVERIFY2(BenchDatabase::ensure(m_tiny, tinySize(), &error), qPrintable(error));
    }

    void rowCounts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        const BenchDbSize s = tinySize();
        QTest::newRow("goods") << "BM_SP" << s.goods;
        QTest::newRow("stock") << "KC_KCDTB" << s.stockRows;
        // The customer table holds one row more than the size asks for, so 25 members give 26
        // rows.
        QTest::newRow("members and the walk-in customer") << "BM_KH" << s.members + 1;
        QTest::newRow("handlers and the administrator") << "BM_YG" << s.handlers + 1;
        QTest::newRow("suppliers") << "BM_GHS" << s.suppliers;
        QTest::newRow("sales lines") << "XSD_MX" << s.salesLines;
        QTest::newRow("return lines") << "XTD_MX" << s.returnLines;
        QTest::newRow("purchase lines") << "RKD_MX" << s.purchaseLines;
    }
    void rowCounts()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        Database db(QStringLiteral("counts"));
        QVERIFY(db.open(m_tiny));
        QCOMPARE(count(db, QStringLiteral("select count(*) from %1").arg(table)), rows);
    }

    // Reports read headers and lines together: they must agree as the document forms make them.
    void documentsHoldTogether_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::newRow("sales") << "XSD_ZB" << "XSD_MX";
        QTest::newRow("returns") << "XTD_ZB" << "XTD_MX";
        QTest::newRow("purchases") << "RKD_ZB" << "RKD_MX";
    }
    void documentsHoldTogether()
    {
        QFETCH(QString, header);
        QFETCH(QString, lines);
        Database db(QStringLiteral("documents"));
        QVERIFY(db.open(m_tiny));
        // More than one header, so the checks below run over several documents instead of passing
        // on an empty table.
        QVERIFY(count(db, QStringLiteral("select count(*) from %1").arg(header)) > 1);
        // Counts lines whose ID matches no header; there must be none.
        QCOMPARE(count(db, QStringLiteral("select count(*) from %1 l where not exists "
                                          "(select 1 from %2 h where h.ID = l.ID)").arg(lines, header)), 0);
        // Totals are the sums of the lines, to the cent.
        QCOMPARE(count(db, QStringLiteral("select count(*) from %2 h where abs(h.ZJE - (select sum(JE) from %1 l "
                                          "where l.ID = h.ID)) > 0.001 or h.ZSL <> (select sum(SL) from %1 l "
                                          "where l.ID = h.ID)").arg(lines, header)), 0);
        // Numbers: the day of the document, a handler's three-character code, a five-digit serial.
        QCOMPARE(count(db, QStringLiteral("select count(*) from %1 where length(ID) <> 16 or substr(ID, 1, 8) <> "
                                          "replace(substr(RQ, 1, 10), '-', '') or substr(ID, 9, 3) not in "
                                          "(select BM from BM_YG) or substr(RQ, 1, 10) not between '2026-01-01' "
                                          "and '2026-01-10'")
                               .arg(header)), 0);
    }

    void sameSeedSameContent()
    {
        const QString again = m_dir.filePath(QStringLiteral("again.mdb"));
        BenchDbSize other = tinySize();
        // Changing the seed by one is enough to make the content differ.
        other.seed += 1;
        const QString otherSeed = m_dir.filePath(QStringLiteral("other.mdb"));
        QVERIFY(BenchDatabase::ensure(again, tinySize()));
        QVERIFY(BenchDatabase::ensure(otherSeed, other));

        const QByteArray first = checksum(m_tiny);
        // Guards against two unreadable files both hashing to empty and comparing equal.
        QVERIFY(!first.isEmpty());
        QCOMPARE(checksum(again), first);
        QVERIFY(checksum(otherSeed) != first);
    }

    // A file of the same size and seed is kept; another size builds it anew.
    void reusesOnlyTheSameContent()
    {
        const QString path = m_dir.filePath(QStringLiteral("reuse.mdb"));
        QVERIFY(BenchDatabase::ensure(path, tinySize()));
        // Opens the file, optionally inserts a marker row into BM_XM, and reports whether the
        // marker is there; it survives only if ensure leaves the file untouched.
        const auto mark = [&path](bool write) {
            Database db(QStringLiteral("mark"));
            db.open(path);
            if (write)
                db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('X1', '标记', 0)"));
            return db.exists(QStringLiteral("select 1 from BM_XM where BM='X1'"));
        };
        QVERIFY(mark(true));
        QVERIFY(BenchDatabase::ensure(path, tinySize()));
        QVERIFY(mark(false));

        BenchDbSize bigger = tinySize();
        bigger.goods += 1;
        // One good more is another size, so ensure rebuilds the file and the marker is gone.
        QVERIFY(BenchDatabase::ensure(path, bigger));
        QVERIFY(!mark(false));
        Database db(QStringLiteral("bigger"));
        QVERIFY(db.open(path));
        QCOMPARE(count(db, QStringLiteral("select count(*) from BM_SP")), bigger.goods);
    }

    void badSizeChangesNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("bad.mdb"));
        BenchDbSize bad = tinySize();
        // Zero handlers is outside the range named in the expected message.
        bad.handlers = 0;
        QString error;
        QVERIFY(!BenchDatabase::ensure(path, bad, &error));
        QCOMPARE(error, QStringLiteral("handlers must be 1 to 899"));
        // Neither the target nor the ".new" file beside it may exist after the refusal.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    }
};

QTEST_GUILESS_MAIN(TestBenchDb)
#include "tst_benchdb.moc"
