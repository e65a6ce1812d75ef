/*
 * Tests exporting the listed tables to .dat files (SQLite) or .xlsx workbooks and importing them
 * back, in Add or Replace mode. Each test gets a fresh TestHome database, seeded in init() with a
 * few categories, goods, one sales order with two lines and one counter row, and a fresh temporary
 * folder; cleanup() drops both. Helpers in the anonymous namespace snapshot tables as SQL-quoted
 * rows in insertion order, so a comparison catches changed values and changed types. Other helpers
 * write workbooks or alter .dat files the way an outside program would, and fill tables with edge
 * values. Refusal tests check the exact Chinese message, that the table keeps its rows and that no
 * transaction is left open.
 */
#include "core/database.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/schema.h"
#include "core/sheetreader.h"
#include "core/xlsxexport.h"
#include "rules/maintenance/tabletransfer.h"
#include "rules/masterdata/masterranges.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using TableTransfer::Format;
using TableTransfer::Mode;

// Registers Format with the meta-type system so QTest::addColumn and QFETCH can carry it in
// data-driven rows.
Q_DECLARE_METATYPE(TableTransfer::Format)

namespace {

// A value as SQL quotes it, so a type change shows (5 against '5', '' against NULL). The
// server holds one type per column, so a number is shown by its value alone.
QString shown(const QVariant &v)
{
    // NULL is tested before the type, so a null QVariant of any type shows as NULL and stays apart
    // from the quoted empty text ''.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: // the server's driver reads a bigint that is not negative so
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        // Text and any other type is quoted as an SQL literal, with inner quotes doubled: ab'c
        // becomes 'ab''c'.
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
}

// One string per record, with its shown values joined by '|', for example "'0001'|'可乐'|3.5".
QStringList shownRows(const Database &db, const QString &sql)
{
    QStringList rows;
    for (const QSqlRecord &r : db.rows(sql)) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << shown(r.value(i));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of a table in the order it was written.
QStringList snapshot(const Database &db, const QString &table)
{
    // The columns are named from db.columns rather than '*', so their order is fixed. Rows are
    // ordered by db.insertionOrder(), so two databases filled the same way compare row by row.
    return shownRows(db, QStringLiteral("select %1 from %2 order by %3")
                             .arg(db.columns(table).join(QLatin1Char(',')), table, db.insertionOrder()));
}

// Keyed by table name over listedTables, so two shops compare table by table whatever the hash
// order.
QHash<QString, QStringList> snapshotAll(const Database &db)
{
    QHash<QString, QStringList> all;
    for (const QString &t : TableTransfer::listedTables(db))
        all.insert(t, snapshot(db, t));
    return all;
}

// A workbook as another program writes it: sheet "Sheet1", each row's cells from column A on.
// A cell "" is left out, "n:<number>" is a number, "e:<error>" a formula whose result is that
// error, "t:<text>" an inline text (also an empty one), anything else an inline text.
bool writeSheet(const QString &path, const QList<QStringList> &rows)
{
    // These namespace declarations go on both root elements, the workbook and the worksheet.
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    QByteArray data;
    for (int r = 0; r < rows.size(); ++r) {
        // Sheet rows are numbered from 1, so list index r becomes row r + 1.
        data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString cell = rows.at(r).at(c);
            // The column letter is 'A' + c, so only rows of at most 26 cells give valid
            // references. The third cell of the second row is C2.
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            // Escaping happens before the two-byte prefix is cut. No prefix holds an escapable
            // character, so mid(2) on the escaped bytes drops exactly the prefix.
            const QByteArray escaped = cell.toHtmlEscaped().toUtf8();
            // An empty string writes no <c> element at all, so the cell is absent rather than
            // empty text. An empty text needs "t:".
            if (cell.isEmpty())
                continue;
            // A number cell has no t attribute and only <v>. An error cell has t="e", a formula
            // and the error as its cached value. The other two are inline strings.
            if (cell.startsWith(QLatin1String("n:")))
                data += "<c r=\"" + ref + "\"><v>" + escaped.mid(2) + "</v></c>";
            else if (cell.startsWith(QLatin1String("e:")))
                data += "<c r=\"" + ref + "\" t=\"e\"><f>1+\"a\"</f><v>" + escaped.mid(2) + "</v></c>";
            else if (cell.startsWith(QLatin1String("t:")))
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped.mid(2) + "</t></is></c>";
            else
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped + "</t></is></c>";
        }
        data += "</row>";
    }
    // Three package entries: the workbook naming Sheet1, its relationship to
    // worksheets/sheet1.xml, and the sheet data built above.
    const QList<QPair<const char *, QByteArray>> entries{
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns
                                + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + data + "</sheetData></worksheet>"},
    };
    // APPEND_STATUS_CREATE makes a new archive. If it cannot be opened, nothing is written and
    // false is returned.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // Because ok is chained with &&, no further entry is opened after the first failure. zipClose
    // still runs afterwards to release the handle.
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        ok = ok && zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK
             && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose comes first in the expression, so the archive is always closed, even when an entry
    // failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Runs statements on a .dat file as another program would, past our own checks.
bool alterDat(const QString &path, const QStringList &statements)
{
    // Uses its own named connection, "alter-dat", so the test's Database connection is untouched.
    bool ok = true;
    {
        // The inner block destroys the QSqlDatabase and QSqlQuery objects before removeDatabase
        // below, which Qt needs to drop a connection that no object still uses.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter-dat"));
        file.setDatabaseName(path);
        // If the open fails, ok guards every exec, so no statement runs and false comes back.
        ok = file.open();
        for (const QString &sql : statements) {
            QSqlQuery q(file);
            // After the first failing statement the rest are skipped. The failed SQL and the
            // driver's text go to the log.
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alter-dat"));
    return ok;
}

// Three rows for every column of the table, each of a sort of value at the edge of what the
// shop stores: codes with leading zeros, texts as long as the column allows, texts that look
// like numbers or a sheet's error, the largest amounts, whole numbers, dates in the quirky
// first months of the workbooks' 1900 and before it, empty texts and NULLs. Key and NOT NULL
// columns hold a value on every row. A master figure that feeds money holds the edges of its own
// range instead.
void fillEdgeRows(const Database &db, const Schema::Table &table)
{
    // A default QVariant, bound as SQL NULL.
    const QVariant null;
    for (int r = 0; r < 3; ++r) {
        QStringList names;
        QVariantList values;
        for (int i = 0; i < table.columns.size(); ++i) {
            const Schema::Column &c = table.columns.at(i);
            // For row 2, key and NOT NULL text columns get "1.50" instead of the cycling values.
            // Rows 0 and 1 give "0007" and a full-length text, so a one-column text key stays
            // distinct on all three rows.
            const bool needed = table.uniqueKey.contains(c.name) || c.notNull;
            QVariant v;
            switch (c.type) {
            case Schema::Type::Text: {
                // Non-key text columns of row 2 cycle through this list by column index: empty,
                // NULL, "#VALUE!", "1.50", then empty again at the fifth column.
                const QVariantList last{QStringLiteral(""), null, QStringLiteral("#VALUE!"), QStringLiteral("1.50")};
                // Row 1 repeats one character to the column's length, or 300 times when the column
                // has no length (length 0).
                v = r == 0   ? QVariant(QStringLiteral("000%1").arg(r + 7))
                    : r == 1 ? QVariant(QString(c.length > 0 ? c.length : 300, QChar(0x9F99)))
                    : needed ? QVariant(QStringLiteral("1.50"))
                             : last.at(i % last.size());
                // Never longer than the column: an import refuses that.
                if (c.length > 0 && !v.isNull())
                    v = v.toString().left(c.length);
                // After truncation a length-1 column gets "0" on row 0 (cut from "0007") and "1"
                // on row 2 (cut from "1.50").
                break;
            }
            // Row 0 holds Decimal::Limit and row 1 -8999999999.999999. On row 2, odd-indexed
            // columns hold 0.000001 and even ones NULL.
            case Schema::Type::Number:
                v = r == 0 ? Decimal::Limit : r == 1 ? -8999999999.999999 : i % 2 ? QVariant(0.000001) : null;
                break;
            // Row 1 holds 2147483647, the largest 32-bit signed integer. Row 2 holds 0 where the
            // column needs a value and NULL otherwise.
            case Schema::Type::Integer:
                v = r == 0 ? 1 : r == 1 ? 2147483647LL : needed ? QVariant(0) : null;
                break;
            // r % 2 gives 0, 1, 0 over the three rows.
            case Schema::Type::Flag:
                v = r % 2;
                break;
            // Rows 0 and 1 give fixed date-times. Row 2 cycles by column index through 1899-12-31
            // noon, NULL and empty text.
            case Schema::Type::DateTime: {
                const QVariantList last{QStringLiteral("1899-12-31 12:00:00"), null, QStringLiteral("")};
                v = r == 0 ? QVariant(QStringLiteral("1900-01-01 00:00:00"))
                    : r == 1 ? QVariant(QStringLiteral("2024-02-29 23:59:59"))
                             : last.at(i % last.size());
                break;
            }
            }
            // A non-empty problem means MasterRanges refuses the value. The row then takes its own
            // edge (1, 0.0001 or "1"), or 10000 when that edge is refused too. For a discount that
            // must be above 0 and at most 1, row 0 gets 1 and row 1 gets 0.0001.
            if (!MasterRanges::problem(table.name, c.name, v).isEmpty()) {
                const QVariantList edges{1, 0.0001, QStringLiteral("1")};
                v = MasterRanges::problem(table.name, c.name, edges.at(r)).isEmpty() ? edges.at(r) : QVariant(10000);
            }
            names << c.name;
            values << v;
        }
        // One insert per row. Placeholders are bound by position, so names and values must stay in
        // step.
        db.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(table.name, names.join(QLatin1Char(',')),
                            QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   values);
    }
}

// Gives an empty array when the file cannot be opened, so a test checking for non-empty contents
// also catches a missing file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is run by QTest as one test, with init() before it and cleanup() after it.
class TestTableTransfer : public QObject
{
    Q_OBJECT
private:
    // Recreated for every test in init(). shopRoundTrip replaces it halfway to get a fresh shop.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Goes through m_home on every call, so after m_home is replaced, db() returns the new
    // database. A Database& taken before the reset no longer refers to it.
    Database &db() { return m_home->dm().db(); }
    QString folder() const { return m_folder->path(); }

private slots:
    void init()
    {
        // The home is rebuilt before the folder, and all seeding below runs against this new
        // database.
        m_home = std::make_unique<TestHome>();
        m_folder = std::make_unique<QTemporaryDir>();
        Database &d = db();
        // Category 02 has a NULL points rule. The goods include a name with double quotes, a NULL
        // KCXX and the leading-zero barcode '0042', which roundTrip searches for later.
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '饮料', '10'), ('02', '零食', NULL)"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, LB, LSJ, JJ, KCXX) values "
                                 "('0001', '可乐', '6901234567890', '01', 3.5, 2.123456, 10), "
                                 "('0002', '薯片 \"大\"', '0042', '02', 12, 7.1, NULL)"));
        d.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, SH) values "
                                 "('XSD0001', '2024-03-05 09:30:15', '999', '零售客户', 15.5, 'T')"));
        d.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, SL, DJ, JE, TDZ, YXQZ) values "
                                 "('XSD0001', '0001', '可乐', 2, 3.5, 7, 1, '2025-01-31 00:00:00'), "
                                 "('XSD0001', '0002', '薯片', 1, 8.5, 8.5, 0, NULL)"));
        // RQ is given as the text '20240305', not as a date-time text.
        d.execute(QStringLiteral("insert into GG_XZ (YGBM, DJLX, RQ, DJSL) values ('853', 'XSD', '20240305', 7)"));
    }
    void cleanup()
    {
        // The folder goes before the home, so exported files are deleted before the database
        // closes.
        m_folder.reset();
        m_home.reset();
    }

    void fileNames_data()
    {
        // The folder is passed bare, with a trailing slash and with a trailing backslash.
        QTest::addColumn<QString>("separator");
        QTest::newRow("no separator") << "";
        QTest::newRow("slash") << "/";
        QTest::newRow("backslash") << "\\";
    }
    // basePath must not double a separator that is already present. filePath adds .dat or .xlsx to
    // the same base.
    void fileNames()
    {
        QFETCH(QString, separator);
        const QString expected = QDir(folder()).filePath(QStringLiteral("BM_SP"));
        QCOMPARE(TableTransfer::basePath(folder() + separator, QStringLiteral("BM_SP")), expected);
        QCOMPARE(TableTransfer::filePath(folder() + separator, QStringLiteral("BM_SP"), Format::Dat), expected + ".dat");
        QCOMPARE(TableTransfer::filePath(folder() + separator, QStringLiteral("BM_SP"), Format::Excel), expected + ".xlsx");
    }

    void roundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("dat") << Format::Dat;
        QTest::newRow("xlsx") << Format::Excel;
    }
    // Every listed table out and back in: same rows, same values, same types.
    void roundTrip()
    {
        QFETCH(Format, format);
        Database &d = db();
        const QHash<QString, QStringList> before = snapshotAll(d);
        QString error;
        QVector<int> positions;
        // The progress callback records each position. The checks below require one call per
        // table, with the last position equal to the table count, so positions count from 1.
        QVERIFY2(TableTransfer::exportAll(d, folder(), format, [&](int p) { positions << p; }, &error), qPrintable(error));
        const QStringList tables = TableTransfer::listedTables(d);
        QCOMPARE(positions.size(), tables.size());
        QCOMPARE(positions.last(), tables.size());
        for (const QString &t : tables)
            QVERIFY(QFile::exists(TableTransfer::filePath(folder(), t, format)));
        // Opens the exported .dat with a separate connection to show its columns and rows match
        // the live table.
        if (format == Format::Dat) {
            // A .dat file is an SQLite file of the table's own columns, whichever engine wrote it.
            Database file(QStringLiteral("dat-file"));
            QVERIFY(file.open(TableTransfer::filePath(folder(), QStringLiteral("XSD_MX"), format)));
            QCOMPARE(file.columns(QStringLiteral("XSD_MX")), d.columns(QStringLiteral("XSD_MX")));
            QCOMPARE(snapshot(file, QStringLiteral("XSD_MX")), before.value(QStringLiteral("XSD_MX")));
        }

        // Every listed table is emptied first, so the Add import meets no existing keys.
        for (const QString &t : tables)
            d.execute(QStringLiteral("delete from %1").arg(t));
        QVERIFY2(TableTransfer::importAll(d, folder(), format, Mode::Add, {}, &error), qPrintable(error));
        const QHash<QString, QStringList> after = snapshotAll(d);
        for (const QString &t : tables)
            QCOMPARE(after.value(t), before.value(t));

        // Replacing imports the same rows once more, not twice.
        QVERIFY2(TableTransfer::importAll(d, folder(), format, Mode::Replace, {}, &error), qPrintable(error));
        QCOMPARE(snapshot(d, QStringLiteral("XSD_MX")), before.value(QStringLiteral("XSD_MX")));
        // The goods lookup, made again after the goods went in, finds them.
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("234567")).size(), 1);
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("004")).size(), 1);
        // Adding them again meets the unique codes.
        QVERIFY(!TableTransfer::importAll(d, folder(), format, Mode::Add, {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void shopRoundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("dat") << Format::Dat;
        QTest::newRow("xlsx") << Format::Excel;
    }
    // Every listed table of a shop holding edge values goes out and into a fresh shop: the two
    // databases hold the same rows, values and types, table by table.
    void shopRoundTrip()
    {
        QFETCH(Format, format);
        // Schema::table must know every listed table. Each then gets the three edge rows on top of
        // the seeded ones.
        for (const QString &t : TableTransfer::listedTables(db())) {
            const Schema::Table *known = Schema::table(t);
            QVERIFY2(known, qPrintable(t));
            fillEdgeRows(db(), *known);
        }
        const QHash<QString, QStringList> before = snapshotAll(db());
        QString error;
        QVERIFY2(TableTransfer::exportAll(db(), folder(), format, {}, &error), qPrintable(error));
        // The old home is destroyed before the new one is made, so the import goes into a freshly
        // created shop.
        m_home.reset();
        m_home = std::make_unique<TestHome>();
        QVERIFY2(TableTransfer::importAll(db(), folder(), format, Mode::Replace, {}, &error), qPrintable(error));
        const QHash<QString, QStringList> after = snapshotAll(db());
        // Table counts must match before rows are compared.
        QCOMPARE(after.keys().size(), before.keys().size());
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QStringList &was = it.value();
            const QStringList now = after.value(it.key());
            // Loops to the longer list, so a missing or extra row fails too. The message shows
            // "nothing" for the side that lacks the row.
            for (int r = 0; r < std::max(was.size(), now.size()); ++r) {
                QVERIFY2(r < was.size() && r < now.size() && was.at(r) == now.at(r),
                         qPrintable(QStringLiteral("%1 row %2: %3 became %4")
                                        .arg(it.key())
                                        .arg(r + 1)
                                        .arg(was.value(r, QStringLiteral("nothing")), now.value(r, QStringLiteral("nothing")))));
            }
        }
    }

    void refusedFiles_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("table");
        // Workbook rows use the writeSheet cell prefixes.
        QTest::addColumn<QList<QStringList>>("sheet");  // the workbook's rows
        QTest::addColumn<QStringList>("datChanges");    // run on the table's exported .dat file
        // Row numbers count the header as row 1, so the first data row is row 2.
        QTest::addColumn<QString>("message");           // after "文件 <path> 表 <table> "
        const QStringList none;
        const QList<QStringList> noSheet;
        QTest::newRow("xlsx header naming no column of the table")
            << Format::Excel << "BM_JFSP" << QList<QStringList>{{"QBM", "QMC", "QJF"}, {"J01", "毛巾", "n:5"}} << none
            << "第 1 行没有 BM 列。";
        // A header that names none of a line table's columns gets its own message, not the
        // missing-key one.
        QTest::newRow("xlsx line table, no column of it")
            << Format::Excel << "XSD_MX" << QList<QStringList>{{"QID", "QSPBM"}, {"XSD0009", "0001"}} << none
            << "第 1 行没有这个表的任何列。";
        QTest::newRow("xlsx key misnamed") << Format::Excel << "BM_JFSP"
                                           << QList<QStringList>{{"BMX", "MC"}, {"J01", "毛巾"}} << none
                                           << "第 1 行没有 BM 列。";
        // KC_KCDTB's key is SPBM plus SCPH, so naming only SPBM is refused for the missing SCPH.
        QTest::newRow("xlsx half a two-column key")
            << Format::Excel << "KC_KCDTB" << QList<QStringList>{{"SPBM", "KCSL"}, {"0001", "n:5"}} << none
            << "第 1 行没有 SCPH 列。";
        QTest::newRow("xlsx text in a number column")
            << Format::Excel << "KC_KCDTB"
            << QList<QStringList>{{"SPBM", "SCPH", "KCSL"}, {"0001", "P1", "n:5"}, {"0002", "P1", "abc"}} << none
            << "第 3 行 KCSL 列的值“abc”不是数字。";
        // A formula error in a number column is reported as not a number. In a text column (next
        // row) it is reported as a formula error.
        QTest::newRow("xlsx formula error in a number column")
            << Format::Excel << "BM_SP"
            << QList<QStringList>{{"BM", "MC", "LSJ"}, {"0001", "可乐", "n:3.5"}, {"0002", "薯片", "e:#VALUE!"}} << none
            << "第 3 行 LSJ 列的值“#VALUE!”不是数字。";
        QTest::newRow("xlsx formula error in a text column")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "MC"}, {"0003", "e:#N/A"}} << none
            << "第 2 行 MC 列的值“#N/A”是公式的错误值。";
        QTest::newRow("xlsx amount out of range")
            << Format::Excel << "SRD_ZB" << QList<QStringList>{{"ID", "JE"}, {"S1", "n:12345678901234"}} << none
            << "第 2 行 JE 列的值“12345678901234”超出范围。";
        QTest::newRow("xlsx text that is no date")
            << Format::Excel << "XSD_ZB" << QList<QStringList>{{"ID", "RQ"}, {"X1", "2024-03-05"}, {"X2", "2024-13-01"}}
            << none << "第 3 行 RQ 列的值“2024-13-01”不是日期。";
        // A negative number cannot be read as a date.
        QTest::newRow("xlsx number that is no date")
            << Format::Excel << "XSD_ZB" << QList<QStringList>{{"ID", "RQ"}, {"X1", "n:-5"}} << none
            << "第 2 行 RQ 列的值“-5”不是日期。";
        QTest::newRow("xlsx fraction in a yes/no column")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "TDZ"}, {"0005", "n:0.5"}} << none
            << "第 2 行 TDZ 列的值“0.5”不是整数。";
        // writeSheet leaves the "" cell out, so row 3 has no BM cell at all.
        QTest::newRow("xlsx key without a value")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "MC"}, {"0005", "a"}, {"", "b"}} << none
            << "第 3 行 BM 列没有值。";
        // With no rows there is no header row, so row 1 is reported.
        QTest::newRow("xlsx empty workbook") << Format::Excel << "BM_SP" << QList<QStringList>{} << none
                                             << "第 1 行应为字段名。";
        // The .dat rows are numbered as if a header were row 1. Goods '0002' is the second seeded
        // row, so it is reported on row 3.
        QTest::newRow("dat text in a number column")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set LSJ='abc' where BM='0002'"}
            << "第 3 行 LSJ 列的值“abc”不是数字。";
        QTest::newRow("dat key misnamed") << Format::Dat << "BM_SP" << noSheet
                                          << QStringList{"alter table BM_SP rename column BM to BMX"} << "第 1 行没有 BM 列。";
        QTest::newRow("dat key without a value")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set BM=NULL where BM='0002'"}
            << "第 3 行 BM 列没有值。";
        QTest::newRow("dat text that is no date")
            << Format::Dat << "XSD_ZB" << noSheet << QStringList{"update XSD_ZB set RQ='yesterday'"}
            << "第 2 行 RQ 列的值“yesterday”不是日期。";
        QTest::newRow("dat fraction in a yes/no column")
            << Format::Dat << "XSD_MX" << noSheet << QStringList{"update XSD_MX set TDZ=0.5 where SPBM='0002'"}
            << "第 3 行 TDZ 列的值“0.5”不是整数。";
        // 1e15 is quoted as the value prints, "1e+15".
        QTest::newRow("dat amount out of range")
            << Format::Dat << "XSD_ZB" << noSheet << QStringList{"update XSD_ZB set ZJE=1e15"}
            << "第 2 行 ZJE 列的值“1e+15”超出范围。";

        // Texts longer than their column, keys of blanks or repeated, a file of another table.
        const QString x50 = QString(50, QLatin1Char('x')) + QStringLiteral("…");
        // 100 characters fit MC's length of 100 and pass on row 2. 101 are refused on row 3.
        QTest::newRow("xlsx text longer than its column")
            << Format::Excel << "BM_JFSP"
            << QList<QStringList>{{"BM", "MC"}, {"J01", QString(100, QChar(0x9F99))}, {"J02", QString(101, QLatin1Char('x'))}}
            << none << QStringLiteral("第 3 行 MC 列的值“%1”有 101 个字符，该列最多 100 个字符。").arg(x50);
        // The number 12 read into a one-character text column counts as two characters.
        QTest::newRow("xlsx number longer than its text column")
            << Format::Excel << "CZD_ZB" << QList<QStringList>{{"ID", "SH"}, {"C1", "n:12"}} << none
            << "第 2 行 SH 列的值“12”有 2 个字符，该列最多 1 个字符。";
        // Past what a workbook's cell holds, the reader keeps the beginning only: the file is
        // refused whatever the rest.
        QTest::newRow("xlsx text past a cell")
            << Format::Excel << "BM_JFSP"
            << QList<QStringList>{{"BM", "MC"}, {"J01", QString(SheetReader::MaxCellBytes + 1, QLatin1Char('x'))}} << none
            << QStringLiteral("第 2 行 MC 列的值“%1”超过 32767 个字符，该列最多 100 个字符。").arg(x50);
        QTest::newRow("xlsx text past a cell, column without a length")
            << Format::Excel << "BM_YG"
            << QList<QStringList>{{"BM", "QX1"}, {"Y1", QString(SheetReader::MaxCellBytes + 1, QLatin1Char('x'))}} << none
            << QStringLiteral("第 2 行 QX1 列的值“%1”超过 32767 个字符。").arg(x50);
        // MaxCellBytes + 1 zeros followed by "1", so the cell itself exceeds what a cell holds.
        QTest::newRow("xlsx number past a cell")
            << Format::Excel << "BM_JFSP"
            << QList<QStringList>{{"BM", "JF"}, {"J01", "n:" + QString(SheetReader::MaxCellBytes + 1, QLatin1Char('0')) + "1"}}
            << none << QStringLiteral("第 2 行 JF 列的值“%1”超过 32767 个字符。").arg(QString(50, QLatin1Char('0')) + "…");
        // A key made only of blanks counts as no value.
        QTest::newRow("xlsx key of blanks")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "MC"}, {"0005", "a"}, {" \u3000 ", "b"}} << none
            << "第 3 行 BM 列没有值。";
        // "t:" writes an empty inline text, not an absent cell, and it is still refused as no
        // value.
        QTest::newRow("xlsx key of empty text")
            << Format::Excel << "GG_DJ" << QList<QStringList>{{"DM", "MC"}, {"t:", "a"}} << none << "第 2 行 DM 列没有值。";
        // Keys are compared without case, so "A05" on row 4 repeats "a05" on row 2.
        QTest::newRow("xlsx key repeated, letters of another case")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "MC"}, {"a05", "a"}, {"0006", "b"}, {"A05", "c"}}
            << none << "第 4 行 BM 列的值“A05”与第 2 行重复。";
        // With the same SPBM, "p1" repeats "P1" without case. "P2" on row 3 is distinct.
        QTest::newRow("xlsx two-column key repeated")
            << Format::Excel << "KC_KCDTB"
            << QList<QStringList>{{"SPBM", "SCPH"}, {"0001", "P1"}, {"0001", "P2"}, {"0001", "p1"}} << none
            << "第 4 行 SPBM、SCPH 列的值“0001”“p1”与第 2 行重复。";
        // hex(zeroblob(101)) is 202 '0' characters. Replacing each '00' pair with 'x' gives
        // exactly 101 x's.
        QTest::newRow("dat text longer than its column")
            << Format::Dat << "BM_SP" << noSheet
            << QStringList{"update BM_SP set MC=replace(hex(zeroblob(101)), '00', 'x') where BM='0002'"}
            << QStringLiteral("第 3 行 MC 列的值“%1”有 101 个字符，该列最多 100 个字符。").arg(x50);
        QTest::newRow("dat key of blanks")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set BM='  ' where BM='0002'"}
            << "第 3 行 BM 列没有值。";
        QTest::newRow("dat key of empty text")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set BM='' where BM='0001'"}
            << "第 2 行 BM 列没有值。";
        QTest::newRow("dat key repeated")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set BM='0001' where BM='0002'"}
            << "第 3 行 BM 列的值“0001”与第 2 行重复。";
        // Renamed in the file, the file holds only BM_KH, so the BM_SP import finds no table of
        // its name.
        QTest::newRow("dat of another table")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"alter table BM_SP rename to BM_KH"}
            << "不在文件中：文件中的表是 BM_KH。";
        // Master figures that feed money stay in their range, workbook or .dat file.
        QTest::newRow("xlsx member discount below 0")
            << Format::Excel << "BM_KH" << QList<QStringList>{{"BM", "MC", "ZK"}, {"M050", "王五", "n:-0.5"}} << none
            << "第 2 行 ZK 列的值“-0.5”不可用：折扣率须是大于0且不大于1的数（1表示不打折，0.9表示九折）。";
        QTest::newRow("xlsx level discount of 0")
            << Format::Excel << "BM_KHJB" << QList<QStringList>{{"BM", "MC", "ZK"}, {"01", "金卡", "n:0"}} << none
            << "第 2 行 ZK 列的值“0”不可用：折扣率须是大于0且不大于1的数（1表示不打折，0.9表示九折）。";
        QTest::newRow("xlsx goods price below 0")
            << Format::Excel << "BM_SP" << QList<QStringList>{{"BM", "MC", "LSJ"}, {"0003", "面包", "n:-100"}} << none
            << "第 2 行 LSJ 列的值“-100”不可用：零售价不能小于0。";
        QTest::newRow("dat goods level price below 0")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"update BM_SP set SJ2=-3 where BM='0002'"}
            << "第 3 行 SJ2 列的值“-3”不可用：售价二不能小于0。";
        QTest::newRow("dat points rule of 0")
            << Format::Dat << "BM_SPLB" << noSheet << QStringList{"update BM_SPLB set JFGZ='0' where BM='01'"}
            << "第 2 行 JFGZ 列的值“0”不可用：积分规则须大于0（消费多少元积一分）。";
        // BM_JFSP is not seeded, so the inserted row is the file's first, row 2.
        QTest::newRow("dat points goods of negative points")
            << Format::Dat << "BM_JFSP" << noSheet << QStringList{"insert into BM_JFSP (BM, MC, JF) values ('J9', '杯子', -10)"}
            << "第 2 行 JF 列的值“-10”不可用：积分不能小于0。";
        // Its value would be worked out as it is read: a gigabyte of text per row.
        QTest::newRow("dat with a computed column")
            << Format::Dat << "BM_SP" << noSheet
            // The column comes after the row, so that making the file does not work it out.
            << QStringList{"drop table BM_SP", "create table BM_SP (BM text)",
                           "insert into BM_SP (BM) values ('0001')",
                           "alter table BM_SP add column MC text as (printf('%.*c', 1000000000, 'x'))"}
            << "MC 列是计算列，不能导入。";
        // With the table dropped, the file holds no table at all.
        QTest::newRow("dat of no table")
            << Format::Dat << "BM_SP" << noSheet << QStringList{"drop table BM_SP"} << "不在文件中：文件中没有任何表。";
    }
    // A file that does not fit its table is refused whole, adding or replacing, with the place
    // of the fault; the table keeps every row it had.
    void refusedFiles()
    {
        QFETCH(Format, format);
        QFETCH(QString, table);
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QStringList, datChanges);
        QFETCH(QString, message);
        Database &d = db();
        // Made absolute because the message quotes the file by its absolute path.
        const QString path = QFileInfo(TableTransfer::filePath(folder(), table, format)).absoluteFilePath();
        if (format == Format::Dat) {
            // The seeded table is exported first and then altered behind the importer's back.
            TableTransfer::exportTable(d, table, path, format);
            QVERIFY(alterDat(path, datChanges));
        } else {
            QVERIFY(writeSheet(path, sheet));
            // Deflate shrinks the long repeated texts, so the file stays small while its cells
            // exceed the cell limit.
            QVERIFY(QFileInfo(path).size() < 64 * 1024); // the hostile texts are inflated by the reader
        }
        const QStringList before = snapshot(d, table);
        // Replace runs first, so a Replace that emptied the table before refusing would show in
        // the snapshot.
        for (const Mode mode : {Mode::Replace, Mode::Add}) {
            try {
                TableTransfer::importTable(d, table, folder(), format, mode);
                QFAIL("the file was imported");
            } catch (const DbError &e) {
                QCOMPARE(e.text(), QStringLiteral("文件 %1 表 %2 %3").arg(path, table, message));
            }
            QCOMPARE(snapshot(d, table), before);
            // A depth of 0 shows the import closed its transaction on the way out of the throw.
            QCOMPARE(d.transactionDepth(), 0);
        }
    }

    void addingMeetsKeysOfTheTable_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("dat") << Format::Dat;
        QTest::newRow("xlsx") << Format::Excel;
    }
    // Adding rows whose code the table holds already (in letters of another case too) is refused
    // in Chinese, naming the row; replacing them is not.
    void addingMeetsKeysOfTheTable()
    {
        QFETCH(Format, format);
        Database &d = db();
        // The exported file then holds 01, 02 and a3, as rows 2, 3 and 4.
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('a3', '日用')"));
        const QString path = QFileInfo(TableTransfer::filePath(folder(), QStringLiteral("BM_SPLB"), format)).absoluteFilePath();
        TableTransfer::exportTable(d, QStringLiteral("BM_SPLB"), path, format);
        // The table keeps 02 and gets A3, so both row 3 (02) and row 4 (a3 against A3, without
        // case) clash. Either report is accepted.
        d.execute(QStringLiteral("delete from BM_SPLB where BM<>'02'"));
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('A3', '其他')"));
        const QStringList before = snapshot(d, QStringLiteral("BM_SPLB"));
        try {
            TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode::Add);
            QFAIL("the rows were added");
        } catch (const DbError &e) {
            const QString first = QStringLiteral("文件 %1 表 BM_SPLB 第 3 行 BM 列的值“02”在表中已有。").arg(path);
            const QString second = QStringLiteral("文件 %1 表 BM_SPLB 第 4 行 BM 列的值“A3”在表中已有。").arg(path);
            QVERIFY2(e.text() == first || e.text() == second, qPrintable(e.text()));
        }
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")), before);
        // With 02 gone, only row 4 still clashes.
        d.execute(QStringLiteral("delete from BM_SPLB where BM='02'"));
        try {
            TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode::Add);
            QFAIL("the rows were added");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("文件 %1 表 BM_SPLB 第 4 行 BM 列的值“A3”在表中已有。").arg(path));
        }
        // Replace empties the table and loads all three rows, despite the clash in Add.
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode::Replace));
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from BM_SPLB")).toInt(), 3);
    }

    void brokenDatFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "text";
        QTest::newRow("pages overwritten") << "pages";
        QTest::newRow("cut short") << "cut";
    }
    // A .dat file that is no database or a damaged one is refused in Chinese, naming the file
    // (and the row, where the damage was met reading them); the database's English stays in the
    // log and the table keeps its rows.
    void brokenDatFile()
    {
        QFETCH(QString, damage);
        Database &d = db();
        {
            // 3000 goods with 60-character notes in one transaction make the file larger than 200
            // KiB, so damage in the middle hits data pages.
            Transaction adding(d);
            for (int i = 0; i < 3000; ++i)
                d.execute(QStringLiteral("insert into BM_SP (BM, MC, BZ) values (?, ?, ?)"),
                          {QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                           QString(60, QChar(0x8BF4))});
            adding.commit();
        }
        const QString path = QFileInfo(TableTransfer::filePath(folder(), QStringLiteral("BM_SP"), Format::Dat)).absoluteFilePath();
        TableTransfer::exportTable(d, QStringLiteral("BM_SP"), path, Format::Dat);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(size > 200 * 1024);
        if (damage == QLatin1String("text")) {
            QVERIFY(file.resize(0));
            // The file is replaced by comma-separated text, which is no SQLite file at all.
            file.write(QByteArray("BM,MC\n0001,可乐\n").repeated(100));
        } else if (damage == QLatin1String("pages")) {
            // Overwrites 8192 bytes with one repeated byte from the file's middle on.
            QVERIFY(file.seek(size / 2));
            file.write(QByteArray(8192, '\x5a'));
        } else {
            // Cuts the file to half its size.
            QVERIFY(file.resize(size / 2));
        }
        file.close();
        const QStringList before = snapshot(d, QStringLiteral("BM_SP"));
        for (const Mode mode : {Mode::Replace, Mode::Add}) {
            try {
                TableTransfer::importTable(d, QStringLiteral("BM_SP"), folder(), Format::Dat, mode);
                QFAIL("the file was imported");
            } catch (const DbError &e) {
                QVERIFY2(e.text().startsWith(QStringLiteral("文件 %1 表 BM_SP").arg(path)), qPrintable(e.text()));
                QVERIFY2(e.text().contains(QStringLiteral("文件已损坏")), qPrintable(e.text()));
                // Nothing but the path in letters of the database's language.
                QVERIFY2(!QString(e.text()).remove(path).contains(QRegularExpression(QStringLiteral("[A-Za-z]{4}"))),
                         qPrintable(e.text()));
                // Only the overwritten pages must name a row, since that damage is met while
                // reading rows.
                if (damage == QLatin1String("pages"))
                    QVERIFY2(e.text().contains(QRegularExpression(QStringLiteral("第 \\d+ 行"))), qPrintable(e.text()));
            }
            QCOMPARE(snapshot(d, QStringLiteral("BM_SP")), before);
            QCOMPARE(d.transactionDepth(), 0);
        }
    }

    void failedRunSaysWhatWasDone_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("done");
        // listedTables begins BM_SP, BM_SPLB, BM_KH, so a refusal at BM_SP imports nothing, and
        // one at BM_KH follows the other two.
        QTest::newRow("first table") << "BM_SP" << "没有导入任何表。";
        QTest::newRow("third table") << "BM_KH" << "已导入的表：BM_SP、BM_SPLB。";
    }
    // A refused table stops the run: the tables before it stay imported, and the message says so.
    void failedRunSaysWhatWasDone()
    {
        QFETCH(QString, refused);
        QFETCH(QString, done);
        Database &d = db();
        QString error;
        QVERIFY2(TableTransfer::exportAll(d, folder(), Format::Dat, {}, &error), qPrintable(error));
        const QString path = QFileInfo(TableTransfer::filePath(folder(), refused, Format::Dat)).absoluteFilePath();
        // Renaming BM in the refused table's file makes it fail the header check.
        QVERIFY(alterDat(path, {QStringLiteral("alter table %1 rename column BM to BMX").arg(refused)}));
        const QHash<QString, QStringList> before = snapshotAll(d);
        // Categories are emptied and members cut to '999', so a table the run re-imports shows its
        // rows again, while one it never reached stays cut.
        d.execute(QStringLiteral("delete from BM_SPLB"));
        d.execute(QStringLiteral("delete from BM_KH where BM<>'999'"));
        const QStringList keptGoods = snapshot(d, QStringLiteral("BM_SPLB"));
        const QStringList keptMembers = snapshot(d, QStringLiteral("BM_KH"));
        QVERIFY(!TableTransfer::importAll(d, folder(), Format::Dat, Mode::Replace, {}, &error));
        QCOMPARE(error, QStringLiteral("文件 %1 表 %2 第 1 行没有 BM 列。%3").arg(path, refused, done));
        // If BM_SP is refused, BM_SPLB is never reached and stays empty. If BM_KH is refused,
        // BM_SPLB was replaced back to its exported rows.
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")), refused == QLatin1String("BM_SP") ? keptGoods : before.value("BM_SPLB"));
        // The refused BM_KH, or the unreached one, keeps only '999'.
        QCOMPARE(snapshot(d, QStringLiteral("BM_KH")), keptMembers);
        // BM_SP matches either way: it was refused untouched, or replaced by its own rows.
        QCOMPARE(snapshot(d, QStringLiteral("BM_SP")), before.value("BM_SP"));
    }

    void failedImportLeavesTable_data()
    {
        QTest::addColumn<Format>("format");
        // Mode is carried as int because it has no declared meta-type, and is turned back at the
        // import.
        QTest::addColumn<int>("mode");
        QTest::newRow("dat replace") << Format::Dat << int(Mode::Replace);
        QTest::newRow("xlsx replace") << Format::Excel << int(Mode::Replace);
        QTest::newRow("dat add") << Format::Dat << int(Mode::Add);
        QTest::newRow("xlsx add") << Format::Excel << int(Mode::Add);
    }
    void failedImportLeavesTable()
    {
        QFETCH(Format, format);
        QFETCH(int, mode);
        Database &d = db();
        // The file holds 01, 02 and 03. The table then holds only 09.
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('03', '日用')"));
        TableTransfer::exportTable(d, QStringLiteral("BM_SPLB"),
                                   TableTransfer::filePath(folder(), QStringLiteral("BM_SPLB"), format), format);
        d.execute(QStringLiteral("delete from BM_SPLB"));
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('09', '其他')"));
        // The last row of the file is refused, after the others went in.
        TestFaults::refuse(d, QStringLiteral("refuse"), QStringLiteral("BM_SPLB"), QStringLiteral("insert"),
                           QStringLiteral("类别03被拒绝"), QStringLiteral("new.BM='03'"));
        const QStringList before = snapshot(d, QStringLiteral("BM_SPLB"));
        try {
            TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode(mode));
            QFAIL("the import went through");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("类别03被拒绝")), qPrintable(e.text()));
        }
        // Even Replace, which removed 09 before inserting, must leave 09 alone in the table.
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")), before);
        QCOMPARE(d.transactionDepth(), 0);
    }

    // A refused goods import keeps the goods and their lookup index as they were.
    void failedGoodsImportKeepsLookup()
    {
        Database &d = db();
        TableTransfer::exportTable(d, QStringLiteral("BM_SP"), TableTransfer::filePath(folder(), QStringLiteral("BM_SP"), Format::Dat),
                                   Format::Dat);
        TestFaults::refuse(d, QStringLiteral("refuse"), QStringLiteral("BM_SP"), QStringLiteral("insert"),
                           QStringLiteral("拒绝"), QStringLiteral("new.BM='0002'"));
        // The goods lookup index is checked before and after the failed Replace.
        QVERIFY(GoodsLookup::hasIndex(d)); // the trigram index of either engine
        QVERIFY_THROWS_EXCEPTION(DbError, TableTransfer::importTable(d, QStringLiteral("BM_SP"), folder(), Format::Dat,
                                                                     Mode::Replace));
        QVERIFY(GoodsLookup::hasIndex(d));
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("234567")).size(), 1);
        // A goods row added after the rollback is found, so the lookup still follows new goods.
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM) values ('0009', '新', '777888')"));
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("777888")).size(), 1);
    }

    void missingFilesAreSkipped()
    {
        Database &d = db();
        const QHash<QString, QStringList> before = snapshotAll(d);
        QString error;
        // The folder is empty. Both imports succeed, skip every table and change nothing.
        QVERIFY(TableTransfer::importAll(d, folder(), Format::Excel, Mode::Replace, {}, &error));
        QVERIFY(TableTransfer::importAll(d, folder(), Format::Dat, Mode::Replace, {}, &error));
        QCOMPARE(snapshotAll(d), before);
    }

    // An old .xls workbook (written by another program): columns by name without case, unknown
    // columns ignored, numbers in text columns as plain numbers.
    void readsOldWorkbook()
    {
        Database &d = db();
        // TALVORO_SOURCE_DIR must be defined by the build so the test finds its data file.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_SOURCE_DIR "/tests/rules/maintenance/data/BM_SPLB.xls"),
                            QDir(folder()).filePath(QStringLiteral("BM_SPLB.xls"))));
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), Format::Excel, Mode::Replace));
        // The second row's code and points rule came in as numbers and are stored as the texts '2'
        // and '2.5'.
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")),
                 (QStringList{"'0001'|'饮料'|'10'", "'2'|'零食'|'2.5'"}));
    }

    // A workbook made elsewhere may hold numbers in text columns and texts in number columns.
    void workbookValues()
    {
        Database &d = db();
        {
            // The block destroys the writer before the import reads the file.
            XlsxExport::WriterOptions options;
            options.sheetName = QStringLiteral("Sheet1");
            XlsxExport::Writer w(QDir(folder()).filePath(QStringLiteral("BM_SP.xlsx")), options);
            // Header names in mixed case still match the columns, and NOTHERE names none, so its
            // column is ignored.
            w.text(0, 0, QStringLiteral("bm"));
            w.text(0, 1, QStringLiteral("Mc"));
            w.text(0, 2, QStringLiteral("LSJ"));
            w.text(0, 3, QStringLiteral("NOTHERE"));
            w.number(1, 0, 1);
            w.text(1, 1, QStringLiteral("毛巾"));
            w.text(1, 2, QStringLiteral("4.5"));
            w.number(1, 3, 9);
            w.text(2, 0, QStringLiteral("0003"));
            w.number(2, 1, 1.25);
            w.number(2, 2, 6);
            QVERIFY(w.finish());
        }
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SP"), folder(), Format::Excel, Mode::Replace));
        QCOMPARE(snapshot(d, QStringLiteral("BM_SP")).size(), 2);
        // The number 1 in BM becomes text '1', the text "4.5" in LSJ becomes the number 4.5, and
        // the number 1.25 in MC becomes text '1.25'.
        QCOMPARE(shownRows(d, QStringLiteral("select BM, MC, LSJ from BM_SP order by %1").arg(d.insertionOrder())),
                 (QStringList{"'1'|'毛巾'|4.5", "'0003'|'1.25'|6"}));
    }

    // A failed export keeps the previous file whole and leaves no scratch file.
    void failedExportKeepsPreviousFile()
    {
        Database &d = db();
        const QString path = TableTransfer::filePath(folder(), QStringLiteral("BM_SP"), Format::Excel);
        TableTransfer::exportTable(d, QStringLiteral("BM_SP"), path, Format::Excel);
        const QByteArray first = contents(path);
        QVERIFY(!first.isEmpty());
        // A text longer than a cell holds.
        d.execute(QStringLiteral("update BM_SP set BZ=? where BM='0002'"), {QString(40000, QLatin1Char('x'))});
        QVERIFY_THROWS_EXCEPTION(DbError, TableTransfer::exportTable(d, QStringLiteral("BM_SP"), path, Format::Excel));
        QCOMPARE(contents(path), first);
        // Hidden files are listed too, so a leftover scratch file would show beside BM_SP.xlsx.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("BM_SP.xlsx")});
    }

    void exportReplacesFile_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("dat") << Format::Dat;
        QTest::newRow("xlsx") << Format::Excel;
    }
    void exportReplacesFile()
    {
        QFETCH(Format, format);
        Database &d = db();
        const QString path = TableTransfer::filePath(folder(), QStringLiteral("BM_SPLB"), format);
        TableTransfer::exportTable(d, QStringLiteral("BM_SPLB"), path, format);
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('09', '新类')"));
        // The second export overwrites the first file, which by then holds 01, 02 and 09.
        TableTransfer::exportTable(d, QStringLiteral("BM_SPLB"), path, format);
        d.execute(QStringLiteral("delete from BM_SPLB"));
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode::Add));
        // Three rows show the import read the second export, not the first.
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")).size(), 3);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // More rows than a worksheet holds: refused with the reason, nothing written.
    void tooLargeForSheet()
    {
        Database &d = db();
        // Inserts MaxSheetRows rows on top of the one seeded GG_XZ row, so the table holds one row
        // more than a sheet takes.
        d.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                 "insert into GG_XZ (YGBM, DJLX, RQ, DJSL) select '1', 'XSD', '20240101', i from n")
                      .arg(TableTransfer::MaxSheetRows));
        const QString path = TableTransfer::filePath(folder(), QStringLiteral("GG_XZ"), Format::Excel);
        try {
            TableTransfer::exportTable(d, QStringLiteral("GG_XZ"), path, Format::Excel);
            QFAIL("a sheet was cut short");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QString::number(TableTransfer::MaxSheetRows)), qPrintable(e.text()));
        }
        // The refused export must leave no file of any kind in the folder.
        QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void openingClearsSelection()
    {
        Database &d = db();
        // Marks every GG_XTB row selected, so clearSelection has work to do.
        d.execute(QStringLiteral("update GG_XTB set XZ='T'"));
        TableTransfer::clearSelection(d);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from GG_XTB where XZ<>'F'")).toInt(), 0);
        // listedTables begins with BM_SP, the order failedRunSaysWhatWasDone relies on.
        QVERIFY(TableTransfer::listedTables(d).startsWith(QStringLiteral("BM_SP")));
    }
};

// Makes main() run the tests without a GUI application. The .moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestTableTransfer)
#include "tst_tabletransfer.moc"
