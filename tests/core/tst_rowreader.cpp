/*
 * Tests RowReader, which runs a statement with bound parameters and reports through two callbacks.
 * The first receives the column list, each column with its name and whether it is numeric. The
 * second is called once per row with a pointer to that many cells, each one null, a number or
 * UTF-8 text. read and readThroughQuery must produce the same output, and both throw DbError when
 * the statement fails. readWith flattens the callbacks' output into string lists so that results
 * compare directly.
 */
#include "core/database.h"
#include "core/rowreader.h"
#include "tests/support/testenv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds one run's output: each column as "name:number" or "name:text", and each cell as "null",
// "n:value" or "t:text".
struct Read
{
    QStringList columns; // name and whether a number
    QStringList cells;   // kind and value, row by row
};

using Reader = void (*)(const Database &, const QString &, const QVariantList &, const RowReader::Begin &,
                        const RowReader::Row &);

// The row callback gets a bare pointer with no length, so count is taken from the begin callback,
// which must run before any row. For example, a numeric cell holding 12.5 becomes "n:12.5" and
// empty text becomes "t:".
Read readWith(Reader reader, const Database &db, const QString &sql, const QVariantList &params = {})
{
    Read out;
    int count = 0;
    reader(
        db, sql, params,
        [&](const QVector<RowReader::Column> &columns) {
            count = int(columns.size());
            for (const RowReader::Column &c : columns)
                out.columns << c.name + (c.number ? QStringLiteral(":number") : QStringLiteral(":text"));
        },
        [&](const RowReader::Cell *cells) {
            for (int i = 0; i < count; ++i) {
                const RowReader::Cell &c = cells[i];
                switch (c.kind) {
                case RowReader::Cell::Kind::Null:
                    out.cells << QStringLiteral("null");
                    break;
                case RowReader::Cell::Kind::Number:
                    out.cells << QStringLiteral("n:%1").arg(c.number);
                    break;
                case RowReader::Cell::Kind::Text:
                    out.cells << QStringLiteral("t:") + QString::fromUtf8(c.utf8);
                    break;
                }
            }
        });
    return out;
}

} // namespace

class TestRowReader : public QObject
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so m_db goes before the temporary directory holding
    // its file is removed.
    QTemporaryDir m_dir;
    Database m_db{QStringLiteral("rowreader")};

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.create(m_dir.filePath(QStringLiteral("rows.mdb"))));
        // JE has NUMERIC affinity, so the stored 'abc' stays text. The JE column is still reported
        // as a number, while that one cell comes back as text. The empty ID is text, not null.
        m_db.execute(QStringLiteral("create table T (ID TEXT COLLATE NOCASE, RQ TEXT COLLATE NOCASE, JE NUMERIC, SL INTEGER)"));
        m_db.execute(QStringLiteral("insert into T values ('A1', '2024-05-02 10:00:00', 12.5, 3), "
                                    "('零售客户', null, null, null), ('', '2024-05-03 00:00:00', 'abc', 0), "
                                    "('B2', '2024-05-02 23:59:59', 7, -1)"));
    }

    // The direct path and the portable one hand over the same columns and cells.
    void bothPathsReadTheSame_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("every row") << "select * from T" << QVariantList{};
        QTest::newRow("bound date range") << "select ID, JE from T where RQ>=? and RQ<? order by RQ"
                                          << QVariantList{QDate(2024, 5, 2), QDate(2024, 5, 3)};
        QTest::newRow("bound text and number") << "select ID from T where ID=? or JE>?"
                                               << QVariantList{QStringLiteral("零售客户"), 10.0};
        QTest::newRow("no row") << "select ID, JE from T where 0" << QVariantList{};
    }
    void bothPathsReadTheSame()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        const Read direct = readWith(&RowReader::read, m_db, sql, params);
        const Read portable = readWith(&RowReader::readThroughQuery, m_db, sql, params);
        QCOMPARE(direct.columns, portable.columns);
        QCOMPARE(direct.cells, portable.cells);
        QVERIFY(!direct.columns.isEmpty());
    }

    void cellsAsStored()
    {
        const Read r = readWith(&RowReader::read, m_db, QStringLiteral("select * from T order by rowid"));
        QCOMPARE(r.columns, (QStringList{"ID:text", "RQ:text", "JE:number", "SL:number"}));
        QCOMPARE(r.cells.mid(0, 8), (QStringList{"t:A1", "t:2024-05-02 10:00:00", "n:12.5", "n:3", "t:零售客户", "null",
                                                 "null", "null"}));
        QCOMPARE(r.cells.mid(8, 4), (QStringList{"t:", "t:2024-05-03 00:00:00", "t:abc", "n:0"}));
        const Read range = readWith(&RowReader::read, m_db, QStringLiteral("select ID from T where RQ>=? and RQ<?"),
                                    {QDate(2024, 5, 2), QDate(2024, 5, 3)});
        QCOMPARE(range.cells, (QStringList{"t:A1", "t:B2"}));
    }

    // On the shop's database, either engine: columns named as the statement names them, and no
    // column of the server's own.
    void shopColumnsAsTheStatementNamesThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // Aliases keep the case they are written in ("jp", "n"), and k.* expands to the columns of
        // KC_KCDTB in table order.
        QTest::newRow("every column") << "select * from BM_SPLB" << QStringList{"BM", "MC", "JFGZ"};
        QTest::newRow("aliases") << "select s.BM, s.MC as SPMC, s.JP as jp, count(*) as n from BM_SP s group by s.BM, s.MC, s.JP"
                                 << QStringList{"BM", "SPMC", "jp", "n"};
        QTest::newRow("joined tables") << "select k.*, s.MC from KC_KCDTB k join BM_SP s on s.BM = k.SPBM"
                                       << QStringList{"SPBM", "SCPH", "YXQZ", "KCSL", "KCJE", "CBJJ", "MC"};
    }
    void shopColumnsAsTheStatementNamesThem()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        TestHome home;
        const Database &db = home.dm().db();
        QCOMPARE(db.columns(QStringLiteral("BM_SPLB")), (QStringList{"BM", "MC", "JFGZ"}));
        const Read r = readWith(&RowReader::read, db, sql);
        QStringList read;
        // Drops the ":number" or ":text" suffix that readWith added, leaving only the name.
        for (const QString &c : r.columns)
            read << c.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(read, names);
    }

    void failuresThrow()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, readWith(&RowReader::read, m_db, QStringLiteral("select * from NO_SUCH")));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 readWith(&RowReader::readThroughQuery, m_db, QStringLiteral("select * from NO_SUCH")));
    }
};

QTEST_GUILESS_MAIN(TestRowReader)
#include "tst_rowreader.moc"
