#include "core/database.h"
#include "core/goodslookup.h"
#include "core/xlsxexport.h"
#include "rules/maintenance/tabletransfer.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using TableTransfer::Format;
using TableTransfer::Mode;

Q_DECLARE_METATYPE(TableTransfer::Format)

namespace {

// A value as SQL quotes it, so a type change shows (5 against '5', '' against NULL). The
// server holds one type per column, so a number is shown by its value alone.
QString shown(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: // the server's driver reads a bigint that is not negative so
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
}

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
    return shownRows(db, QStringLiteral("select %1 from %2 order by %3")
                             .arg(db.columns(table).join(QLatin1Char(',')), table, db.insertionOrder()));
}

QHash<QString, QStringList> snapshotAll(const Database &db)
{
    QHash<QString, QStringList> all;
    for (const QString &t : TableTransfer::listedTables(db))
        all.insert(t, snapshot(db, t));
    return all;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTableTransfer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
    Database &db() { return m_home->dm().db(); }
    QString folder() const { return m_folder->path(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_folder = std::make_unique<QTemporaryDir>();
        Database &d = db();
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '饮料', '10'), ('02', '零食', NULL)"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, LB, LSJ, JJ, KCXX) values "
                                 "('0001', '可乐', '6901234567890', '01', 3.5, 2.123456, 10), "
                                 "('0002', '薯片 \"大\"', '0042', '02', 12, 7.1, NULL)"));
        d.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, SH) values "
                                 "('XSD0001', '2024-03-05 09:30:15', '999', '零售客户', 15.5, 'T')"));
        d.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, SL, DJ, JE, TDZ, YXQZ) values "
                                 "('XSD0001', '0001', '可乐', 2, 3.5, 7, 1, '2025-01-31 00:00:00'), "
                                 "('XSD0001', '0002', '薯片', 1, 8.5, 8.5, 0, NULL)"));
        d.execute(QStringLiteral("insert into GG_XZ (YGBM, DJLX, RQ, DJSL) values ('853', 'XSD', '20240305', 7)"));
    }
    void cleanup()
    {
        m_folder.reset();
        m_home.reset();
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("no separator") << "";
        QTest::newRow("slash") << "/";
        QTest::newRow("backslash") << "\\";
    }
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
        QVERIFY2(TableTransfer::exportAll(d, folder(), format, [&](int p) { positions << p; }, &error), qPrintable(error));
        const QStringList tables = TableTransfer::listedTables(d);
        QCOMPARE(positions.size(), tables.size());
        QCOMPARE(positions.last(), tables.size());
        for (const QString &t : tables)
            QVERIFY(QFile::exists(TableTransfer::filePath(folder(), t, format)));
        if (format == Format::Dat) {
            // A .dat file is an SQLite file of the table's own columns, whichever engine wrote it.
            Database file(QStringLiteral("dat-file"));
            QVERIFY(file.open(TableTransfer::filePath(folder(), QStringLiteral("XSD_MX"), format)));
            QCOMPARE(file.columns(QStringLiteral("XSD_MX")), d.columns(QStringLiteral("XSD_MX")));
            QCOMPARE(snapshot(file, QStringLiteral("XSD_MX")), before.value(QStringLiteral("XSD_MX")));
        }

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

    void failedImportLeavesTable_data()
    {
        QTest::addColumn<Format>("format");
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
        QVERIFY(GoodsLookup::hasIndex(d)); // the trigram index of either engine
        QVERIFY_THROWS_EXCEPTION(DbError, TableTransfer::importTable(d, QStringLiteral("BM_SP"), folder(), Format::Dat,
                                                                     Mode::Replace));
        QVERIFY(GoodsLookup::hasIndex(d));
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("234567")).size(), 1);
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM) values ('0009', '新', '777888')"));
        QCOMPARE(GoodsLookup::findGoods(d, QStringLiteral("777888")).size(), 1);
    }

    void missingFilesAreSkipped()
    {
        Database &d = db();
        const QHash<QString, QStringList> before = snapshotAll(d);
        QString error;
        QVERIFY(TableTransfer::importAll(d, folder(), Format::Excel, Mode::Replace, {}, &error));
        QVERIFY(TableTransfer::importAll(d, folder(), Format::Dat, Mode::Replace, {}, &error));
        QCOMPARE(snapshotAll(d), before);
    }

    // An old .xls workbook (written by another program): columns by name without case, unknown
    // columns ignored, numbers in text columns as plain numbers.
    void readsOldWorkbook()
    {
        Database &d = db();
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_SOURCE_DIR "/tests/rules/maintenance/data/BM_SPLB.xls"),
                            QDir(folder()).filePath(QStringLiteral("BM_SPLB.xls"))));
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), Format::Excel, Mode::Replace));
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")),
                 (QStringList{"'0001'|'饮料'|'10'", "'2'|'零食'|'2.5'"}));
    }

    // A workbook made elsewhere may hold numbers in text columns and texts in number columns.
    void workbookValues()
    {
        Database &d = db();
        {
            XlsxExport::WriterOptions options;
            options.sheetName = QStringLiteral("Sheet1");
            XlsxExport::Writer w(QDir(folder()).filePath(QStringLiteral("BM_SP.xlsx")), options);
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
        TableTransfer::exportTable(d, QStringLiteral("BM_SPLB"), path, format);
        d.execute(QStringLiteral("delete from BM_SPLB"));
        QVERIFY(TableTransfer::importTable(d, QStringLiteral("BM_SPLB"), folder(), format, Mode::Add));
        QCOMPARE(snapshot(d, QStringLiteral("BM_SPLB")).size(), 3);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // More rows than a worksheet holds: refused with the reason, nothing written.
    void tooLargeForSheet()
    {
        Database &d = db();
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
        QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void openingClearsSelection()
    {
        Database &d = db();
        d.execute(QStringLiteral("update GG_XTB set XZ='T'"));
        TableTransfer::clearSelection(d);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from GG_XTB where XZ<>'F'")).toInt(), 0);
        QVERIFY(TableTransfer::listedTables(d).startsWith(QStringLiteral("BM_SP")));
    }
};

QTEST_GUILESS_MAIN(TestTableTransfer)
#include "tst_tabletransfer.moc"
