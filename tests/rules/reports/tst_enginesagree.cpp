/*
 * Runs every report of the shop twice on one fixture: once on a local file filled by fillShop, and
 * once on a server database that ServerCopy copied that file into. Every column, figure, text and
 * row order must match. initTestCase builds both databases and cleanupTestCase drops the server
 * one. Each test slot passes both Database objects through the same lambda, turns the output into
 * Rows of tagged cell text with cell, and hands both to COMPARE_ENGINES. That macro fails on an
 * empty file result and otherwise names the first row and column where the two differ. Everything
 * is skipped when no test server is configured.
 */
#include "core/database.h"
#include "core/decimal.h"
#include "core/servercopy.h"
#include "rules/reports/cashreports.h"
#include "rules/reports/documentqueries.h"
#include "rules/reports/labellist.h"
#include "rules/reports/salesperformance.h"
#include "rules/reports/salesranking.h"
#include "rules/reports/stockalarms.h"
#include "rules/reports/stocksummary.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Every report of the shop run on one fixture twice: on its SQLite file and on a server database
// the file was copied to. Each figure, text and row must be the same on both.
namespace {

// Documents sit on both edges of First..Last: XS05 and SR03 at 23:59:59 on Last, XS06 on Last with
// no time, and XS07 at midnight on June 1.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 31);
// Today, later than every fixture date, is passed to the journal as its end for the
// carried-forward balance.
const QDate Today(2024, 6, 15);
// Reports marked todayOnly run on this single day, which holds XS03, XS04, XS10, XS11 and CZ01.
const QDate CounterDay(2024, 5, 3);

using Rows = QVector<QStringList>;

// A value as the reports hand it over: its kind and its text, so 1 and "1" differ.
QString cell(const QVariant &v)
{
    // Invalid and null both print ∅, while an empty string prints "t:". A NULL on one engine and
    // '' on the other therefore count as a difference.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("∅");
    switch (v.typeId()) {
    // Both float widths print through Decimal::toText, so a column that both engines hold as a
    // floating number is compared by its decimal text.
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("n:") + Decimal::toText(v.toDouble());
    // Int and LongLong share the "i:" tag, so the engines may widen integers differently without a
    // mismatch. An integer on one side against a double on the other still differs.
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::QDate:
        // Dates get their own tag, so a QDate and a date-looking string differ.
        return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
    default:
        // Strings and every other type fall here and are compared by their toString text.
        return QStringLiteral("t:") + v.toString();
    }
}

QString money(double v)
{
    // Wraps a plain double so cash figures carry the same "n:" tag as report cells.
    return cell(QVariant(v));
}

// Where two lists first differ, or empty when they are the same.
QString difference(const Rows &file, const Rows &server)
{
    // Runs to the longer list, so extra rows on either side are caught.
    for (int r = 0; r < qMax(file.size(), server.size()); ++r) {
        // When one list runs out first, the row counts are reported rather than a cell.
        if (r >= file.size() || r >= server.size())
            return QStringLiteral("file has %1 rows, server %2").arg(file.size()).arg(server.size());
        const QStringList &a = file.at(r);
        const QStringList &b = server.at(r);
        for (int c = 0; c < qMax(a.size(), b.size()); ++c) {
            // A missing cell reads as "(none)", so rows of unequal length differ at the first
            // column the shorter one lacks.
            const QString x = a.value(c, QStringLiteral("(none)"));
            const QString y = b.value(c, QStringLiteral("(none)"));
            if (x != y)
                return QStringLiteral("row %1 column %2: file %3, server %4").arg(r).arg(c).arg(x, y);
        }
    }
    // An empty string means the lists are equal; COMPARE_ENGINES relies on this.
    return {};
}

// A report that failed gives no rows, which fails the comparison: the fixture gives every report some.
#define COMPARE_ENGINES(file, server)                                                                             \
    do {                                                                                                          \
        const Rows fileRows_ = (file);                                                                            \
        const Rows serverRows_ = (server);                                                                        \
        QVERIFY2(!fileRows_.isEmpty(), "no rows from the file");                                                  \
        const QString difference_ = difference(fileRows_, serverRows_);                                           \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                                                 \
    } while (false)

// Logs the report's own error text, so the cause shows up before the empty Rows fail the
// comparison.
bool succeeded(bool ok, const QString &error)
{
    if (!ok)
        qWarning("report failed: %s", qPrintable(error));
    return ok;
}

// The column names (the server spells them in lower case) with how each column is held.
QStringList columnsOf(const ReportResult &result)
{
    // Upper-casing hides the server's lower-case spelling. The "#" suffix marks Number storage, so
    // a column held as a number on one engine and as text on the other still shows up.
    QStringList names;
    const ReportTable &t = *result.table;
    for (int c = 0; c < t.columnCount(); ++c)
        names << t.columnName(c).toUpper() + (t.storage(c) == ReportTable::Storage::Number ? "#" : "");
    return names;
}

// Every cell of a query's table.
Rows tableRows(const ReportResult &result)
{
    Rows out;
    // The table is read only after ok is confirmed; a failed result gives empty Rows.
    if (!succeeded(result.ok, result.error))
        return out;
    const ReportTable &t = *result.table;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t.columnCount(); ++c)
            row << cell(t.value(r, c));
        out << row;
    }
    return out;
}

// Line is a report's row struct, and value is a function taking a line and a column index and
// returning a QVariant, such as SalesRanking::value. The callers pass their report's
// fields().size() as columns, so every field is compared.
template <typename Line, typename Value>
Rows listRows(const QVector<Line> &lines, int columns, Value value)
{
    Rows out;
    for (const Line &l : lines) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << cell(value(l, c));
        out << row;
    }
    return out;
}

void insertRows(const Database &db, const char *table, const char *columns, const QVector<QVariantList> &rows)
{
    const QString names = QString::fromLatin1(columns);
    // One "?" per column, counted from the commas. The list must be comma-separated with no
    // trailing comma, and each row must carry exactly that many values.
    const QStringList marks(names.count(QLatin1Char(',')) + 1, QStringLiteral("?"));
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(QLatin1String(table), names, marks.join(QLatin1Char(',')));
    // Runs one statement per row with bound values, so an N in a row goes in as NULL.
    for (const QVariantList &row : rows)
        db.execute(sql, row);
}

// One shop with every kind of document: approved, unapproved, empty and missing flags; dates
// before, on the edges of and after the range, with and without a time; amounts beyond 32-bit
// millionths; lines without a goods code, of deleted goods, of one code twice in a document and
// of a code spelt in another case; goods without a category; batches of one goods without a
// batch number.
void fillShop(Database &db)
{
    // A default QVariant, bound as NULL, to set against the empty strings used elsewhere in the
    // rows.
    const QVariant N;
    // All inserts run in one transaction, committed at the end of the function.
    Transaction t(db);
    // SP04 below uses none of these categories; its LB is NULL.
    insertRows(db, "BM_SPLB", "BM, MC",
               {{"01", "饮料"}, {"0101", "碳酸饮料"}, {"02", "食品"}, {"03", "电器"}});
    // sp03 is the only lower-case code and A_1 has an underscore. sp03 leaves TXM, SCCJ, SJ1, TSL
    // and TJE NULL. BZ mixes NULL, '', "abc" and "ABC" across the goods.
    insertRows(db, "BM_SP", "BM, MC, TXM, XH, DW, SCCJ, LB, JP, LSJ, SJ1, KCXX, TSL, TJE, BZ",
               {{"SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "0101", "KL", 3.5, 3.2, 10, 0.1, 0, N},
                {"SP02", "面包", "6901234567908", "", "个", "", "02", "MB", 5, 4.5, 5, 0, 0.05, "促销"},
                {"sp03", "饼干", N, "大包", "袋", N, "02", "BG", 2, N, 0, N, N, "abc"},
                {"SP04", "散装糖", N, N, "斤", "乙厂", N, "SZT", 2, 2, 2, 0.2, 0.01, "ABC"},
                {"SP05", "大额商品", N, N, "台", "甲厂", "03", "DESP", 12345.67, 12000, 1, 1, 0.001, ""},
                {"A_1", "特殊商品", "A_1", "小", "个", "丙厂", "01", "TSSP", 1, 1, 5, N, 0.1, N}});
    // SP01 has a batch with no SCPH, and SP02's P1 is negative. SP04's P1 and P2 share an expiry
    // written with and without a time. A_1 has two rows with NULL batch and the same expiry. SP03
    // is stored upper-case though the goods code is sp03, and GONE has no goods row at all.
    insertRows(db, "KC_KCDTB", "SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ",
               {{"SP01", "P1", "2024-06-05 00:00:00", 0.1, 0.25, 2.5},
                {"SP01", "P2", "2024-05-20", 0.7, 1.75, 2.5},
                {"SP01", N, N, 1.4, 3.5, 2.5},
                {"SP02", "P1", "2024-05-30 00:00:00", -2, -10, 5},
                {"SP02", "P2", N, 5, 25, 5},
                {"SP04", "P1", "2024-06-01", 1.4, 2.8, 2},
                {"SP04", "P2", "2024-06-01 00:00:00", 2.8, 5.6, 2},
                {"SP04", "P3", N, 3.3, 6.6, 2},
                {"SP05", "P1", "2024-07-01", 300, 3103701, 10345.67},
                {"A_1", N, "2024-06-10", 2, 2, 1},
                {"A_1", N, "2024-06-10", 1, 1, 1},
                {"SP03", "P1", "2024-06-03", 4, 8, 2},
                {"GONE", "P1", "2024-06-04", 5, 5, 1}});

    // XS01 is before First. XS04 is 'F', XS08 has a NULL flag and XS10 an empty one. XS02 carries
    // amounts past 32-bit millionths, and XS09 has QK -1. XS05/XS06 fall on Last with and without
    // a time, and XS07 on the day after. Handlers appear as "abc", "ABC", "ＡＢＣ" and "Abc" as well
    // as NULL.
    insertRows(db, "XSD_ZB",
               "ID, RQ, SJ, KHBM, KHMC, JBR, ZDR, ZSL, ZJE, SK, ZL, SS, SS_CZ, SS_SK, SS_DJQ, QK, HK, ZML, JF, BZ, SH",
               {{"XS01", "2024-04-20 09:00:00", "09:00", "K01", "张三丰", "张三", "853", 2, 7, 10, 3, 7, 0, 0, 0, 0, 0, 2, 7, "", "T"},
                {"XS02", "2024-05-02 10:00:00", "10:00", "K01", "张三丰", "张三", "853", 3.1, 24695.19, 25000, 304.81,
                 24695.19, 0, 0, 0, 0, 0, 4000.15, 24, "大单", "T"},
                {"XS03", "2024-05-03 11:30:00", "11:30", "K02", "李四", "李四", "853", 1.5, 5.55, 0, 0, 0, 0, 0, 0, 5.55,
                 0, 0.55, 5, "", "T"},
                {"XS04", "2024-05-03 12:00:00", "12:00", "K02", "李四", "李四", "853", 9, 45, 45, 0, 45, 0, 0, 0, 0, 0, 9,
                 45, "", "F"},
                {"XS05", "2024-05-31 23:59:59", "23:59", "K03", "Wang Wu", "abc", "853", 1.8, 1.9, 2, 0.1, 1.9, 10, 5.5,
                 2, 0, 0, 0.3, 1, N, "T"},
                {"XS06", "2024-05-31", N, "K03", "Wang Wu", "ABC", "853", 3.2, 6.4, 6.4, 0, 6.4, 0, 0, 0, 0, 3, 1.4, 6,
                 "", "T"},
                {"XS07", "2024-06-01 00:00:00", "00:00", "K01", "张三丰", "张三", "853", 5, 17.5, 17.5, 0, 17.5, 0, 0, 0,
                 0, 0, 5, 17, "", "T"},
                {"XS08", "2024-05-10 08:00:00", "08:00", "K01", "张三丰", "张三", "853", 4, 14, 14, 0, 14, 0, 0, 0, 0, 0,
                 4, 14, "", N},
                {"XS09", "2024-05-10 09:00:00", "09:00", "999", "零售客户", N, "853", 1.4, 2.8, 2.8, 0, 2.8, 0, 0, 0, -1,
                 0, 0.5, 2, "", "T"},
                {"XS10", "2024-05-03 18:00:00", "18:00", "999", "零售客户", "张三", "853", 1, 3.5, 3.5, 0, 3.5, 0, 0, 0, 0,
                 0, 1, 3, "", ""},
                {"XS11", "2024-05-03 19:00:00", "19:00", "999", "零售客户", "李四", "853", 2, 10, 10, 0, 10, 0, 0, 0, 0,
                 0, 2, 10, "", "T"},
                // Entered last, dated first: the engines may read its lines first or last.
                {"XS12", "2024-05-01 08:00:00", "08:00", "999", "零售客户", "李四", "853", 1, 5, 5, 0, 5, 0, 0, 0, 0,
                 0, 1, 5, "", "T"},
                // Lines the summaries group: see the lines of XS13 and XS14.
                {"XS13", "2024-05-11 08:00:00", "08:00", "999", "零售客户", "ＡＢＣ", "853", 1, 5, 5, 0, 5, 0, 0, 0, 0,
                 0, 1, 5, "", "T"},
                {"XS14", "2024-05-12 08:00:00", "08:00", "999", "零售客户", "Abc", "853", 1, 5, 5, 0, 5, 0, 0, 0, 0,
                 0, 1, 5, "", "T"}});
    // XS02 sells SP01's batch P2 twice. XS03 has a lower-case sp01 line and a line with a NULL
    // code. XS05 and XT02 sell the deleted goods GONE.
    insertRows(db, "XSD_MX", "ID, SPBM, SPMC, TXM, XH, DW, SCCJ, SCPH, YXQZ, ZQDJ, SL, ZK, DJ, JE, JJ, ML, MXJF, BZ",
               {{"XS01", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 2, 1, 3.5, 7, 2.5, 2, 7, ""},
                {"XS02", "SP05", "大额商品", N, N, "台", "甲厂", "P1", "2024-07-01", 12345.67, 2, 1, 12345.67, 24691.34,
                 10345.67, 4000, 24, ""},
                {"XS02", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P2", N, 3.5, 1, 1, 3.5, 3.5, 2.5, 0.1,
                 0, "第一行"},
                {"XS02", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P2", N, 3.5, 0.1, 1, 3.5, 0.35, 2.5,
                 0.05, 0, "第二行"},
                {"XS03", "sp01", "可乐(小写)", "6901234567892", "330ml", "瓶", "甲厂", N, N, 3.5, 1, 1, 3.5, 3.5, 2.5, 1,
                 3, ""},
                {"XS03", N, "无码商品", N, N, N, N, N, N, 4.1, 0.5, 1, 4.1, 2.05, 3, -0.45, 2, ""},
                {"XS04", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 9, 1, 5, 45, 4, 9, 45, ""},
                {"XS05", "GONE", "旧商品", N, N, "个", N, N, N, 1, 1, 1, 1, 1, 0.8, 0.2, 1, ""},
                {"XS05", "A_1", "特殊商品", "A_1", "小", "个", "丙厂", N, "2024-06-10", 1, 0.7, 1, 1, 0.7, 0.7, 0, 0, ""},
                {"XS05", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 2, 0.1, 1, 2, 0.2, 0.1, 0.1, 0, ""},
                {"XS06", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 2, 0.2, 1, 2, 0.4, 0.1, 0.2, 0, ""},
                {"XS06", "sp03", "饼干", N, "大包", "袋", N, N, N, 2, 3, 1, 2, 6, 1, 3, 6, ""},
                {"XS07", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 5, 1, 3.5, 17.5, 2.5, 5,
                 17, ""},
                {"XS08", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 4, 1, 3.5, 14, 2.5, 4, 14,
                 ""},
                {"XS09", "SP04", "散装糖", N, N, "斤", "乙厂", "P1", "2024-06-01", 2, 1.4, 1, 2, 2.8, 2, 0.5, 2, ""},
                {"XS10", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 1, 1, 3.5, 3.5, 2.5, 1, 3,
                 ""},
                {"XS11", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 2, 1, 5, 10, 4, 2, 10, ""},
                {"XS12", "sp02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 1, 1, 5, 5, 4, 1, 5, ""},
                // A renamed goods; NULL against empty barcode, model and unit; full-width and
                // accented case variants; names apart after 20 bytes; case variants whose
                // spellings differ column by column; equal sums under case-variant codes.
                {"XS13", "SP02", "面包(新)", "6901234567908", "", "个", "", "P2", N, 5, 1, 1, 5, 5, 4, 1, 5, ""},
                {"XS13", "SP04", "散装糖", "", "", "", "乙厂", "P1", N, 2, 1, 1, 2, 2, 2, 0, 2, ""},
                {"XS13", "SP04", "散装糖", N, "", N, "乙厂", "P1", N, 2, 2, 1, 2, 4, 2, 0, 4, ""},
                {"XS13", "SP04", "散装糖", "", N, "", "乙厂", "P1", N, 2, 3, 1, 2, 6, 2, 0, 6, ""},
                {"XS13", "Ｑ1", "全角", N, N, N, N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS13", "ｑ1", "全角", N, N, N, N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS13", "É1", "重音", N, N, N, N, N, N, 1, 2, 1, 1, 2, 1, 0, 2, ""},
                {"XS13", "é1", "重音", N, N, N, N, N, N, 1, 2, 1, 1, 2, 1, 0, 2, ""},
                {"XS14", "A_1", "一二三四五六七八九十甲", "A_1", "小", "个", "丙厂", N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "A_1", "一二三四五六七八九十乙", "A_1", "小", "个", "丙厂", N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "zz1", "cola", "Ab", "m", "个", N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "ZZ1", "Cola", "AB", "m", "个", N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "ZZ1", "cola", "ab", "M", "个", N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "yy2", "乙", N, N, N, N, N, N, 1, 2, 1, 1, 2, 1, 0, 2, ""},
                {"XS14", "YY2", "甲", N, N, N, N, N, N, 1, 2, 1, 1, 2, 1, 0, 2, ""},
                {"XS14", "Yy2", "乙", N, N, N, N, N, N, 1, 1, 1, 1, 1, 1, 0, 1, ""},
                {"XS14", "xx2", "丙", N, N, N, N, N, N, 1, 3, 1, 1, 3, 1, 0, 3, ""}});

    // XT04 is before First and XT03 is unapproved. XT02 has a negative margin on its GONE line.
    insertRows(db, "XTD_ZB", "ID, RQ, SJ, KHBM, KHMC, JBR, ZDR, ZSL, ZJE, SF, QK, HK, ZML, JF, BZ, SH",
               {{"XT01", "2024-05-04 10:00:00", "10:00", "K01", "张三丰", "张三", "853", 1, 3.5, 3.5, 0, 0, 1, 3, "", "T"},
                {"XT02", "2024-05-20 10:00:00", "10:00", "K02", "李四", "ABC", "853", 1.5, 3, 0, 2, 0, 0.5, 3, "", "T"},
                {"XT03", "2024-05-21 10:00:00", "10:00", "K02", "李四", "王五", "853", 1, 3.5, 3.5, 0, 0, 1, 3, "", "F"},
                {"XT04", "2024-04-10 00:00:00", "00:00", "K02", "李四", "王五", "853", 1, 5, 5, 0, 0, 1, 5, "", "T"}});
    insertRows(db, "XTD_MX", "ID, SPBM, SPMC, TXM, XH, DW, SCCJ, SCPH, YXQZ, ZQDJ, SL, ZK, DJ, JE, JJ, ML, BZ",
               {{"XT01", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 1, 1, 3.5, 3.5, 2.5, 1, ""},
                {"XT02", "sp03", "饼干", N, "大包", "袋", N, N, N, 2, 1, 1, 2, 2, 1, 1, ""},
                {"XT02", "GONE", "旧商品", N, N, "个", N, N, N, 2, 0.5, 1, 2, 1, 0.8, -0.5, ""},
                {"XT03", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 3.5, 1, 1, 3.5, 3.5, 2.5, 1, ""},
                {"XT04", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 1, 1, 5, 5, 4, 1, ""}});

    // RK01 (3133718) and RK06 fall before First, while RK02 brings 20692.09 into the range. RK03
    // is 'F', and RK04 has a NULL flag and no time.
    insertRows(db, "RKD_ZB", "ID, RQ, GHSBM, GHSMC, JBR, ZDR, ZSL, ZJE, SF, QK, HK, BZ, SH",
               {{"RK01", "2024-04-01 08:00:00", "G01", "甲供应商", "张三", "853", 340.5, 3133718, 3133718, 0, 0, "", "T"},
                {"RK02", "2024-05-05 08:00:00", "G01", "甲供应商", "张三", "853", 3.3, 20692.09, 20000, 692.09, 0, "", "T"},
                {"RK03", "2024-05-06 08:00:00", "G02", "乙供应商", "李四", "853", 100, 250, 0, 250, 0, "", "F"},
                {"RK04", "2024-05-07", "G02", "乙供应商", "李四", "853", 1, 4, 4, 0, 0, "", N},
                {"RK05", "2024-05-25 08:00:00", "G02", "乙供应商", "李四", "853", 2, 10, 10, 0, 0, "", "T"},
                {"RK06", "2024-03-01 08:00:00", "G02", "乙供应商", "李四", "853", 1, 1, 1, 0, 0, "", "T"}});
    // RK02 includes a line with a NULL code and zero price, and RK06 spells A_1 as a_1.
    insertRows(db, "RKD_MX", "ID, SPBM, SPMC, TXM, XH, DW, SCCJ, SCPH, YXQZ, ZQDJ, ZK, DJ, SL, JE, BZ",
               {{"RK01", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 2.5, 1, 2.5, 20, 50, ""},
                {"RK01", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 1, 5, 10, 50, ""},
                {"RK01", "SP04", "散装糖", N, N, "斤", "乙厂", "P1", N, 2, 1, 2, 7.5, 15, ""},
                {"RK01", "SP05", "大额商品", N, N, "台", "甲厂", "P1", N, 10345.67, 1, 10345.67, 300, 3103701, ""},
                {"RK01", "A_1", "特殊商品", "A_1", "小", "个", "丙厂", N, N, 1, 1, 1, 3, 3, ""},
                {"RK02", "SP05", "大额商品", N, N, "台", "甲厂", "P1", N, 10345.67, 1, 10345.67, 2, 20691.34, ""},
                {"RK02", "sp01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P2", N, 2.5, 1, 2.5, 0.3, 0.75, ""},
                {"RK02", N, "无码商品", N, N, N, N, N, N, 0, 1, 0, 1, 0, ""},
                {"RK03", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P3", N, 2.5, 1, 2.5, 100, 250, ""},
                {"RK04", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 4, 1, 4, 1, 4, ""},
                {"RK05", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 1, 5, 2, 10, ""},
                {"RK06", "a_1", "特殊商品", "A_1", "小", "个", "丙厂", N, N, 1, 1, 1, 1, 1, ""}});

    // TH02 is unapproved and has no time. TH03 returns the lower-case sp03.
    insertRows(db, "THD_ZB", "ID, RQ, GHSBM, GHSMC, JBR, ZDR, ZSL, ZJE, SS, QK, HK, BZ, SH",
               {{"TH01", "2024-05-08 09:00:00", "G01", "甲供应商", "张三", "853", 5, 25, 25, 0, 0, "", "T"},
                {"TH02", "2024-05-09", "G02", "乙供应商", "李四", "853", 1, 2.5, 0, 2.5, 0, "", "F"},
                {"TH03", "2024-05-26 09:00:00", "G02", "乙供应商", "李四", "853", 0.5, 2.5, 1.5, 1, 0, "", "T"}});
    insertRows(db, "THD_MX", "ID, SPBM, SPMC, TXM, XH, DW, SCCJ, SCPH, YXQZ, DJ, SL, JE, BZ",
               {{"TH01", "SP02", "面包", "6901234567908", "", "个", "", "P2", N, 5, 5, 25, ""},
                {"TH02", "SP01", "可乐", "6901234567892", "330ml", "瓶", "甲厂", "P1", N, 2.5, 1, 2.5, ""},
                {"TH03", "sp03", "饼干", N, "大包", "袋", N, N, N, 5, 0.5, 2.5, ""}});

    // PD01 is in range. PD02 falls before First and PD03 is unapproved.
    insertRows(db, "PDD_ZB", "ID, RQ, JBR, ZDR, ZSL, ZJE, BZ, SH",
               {{"PD01", "2024-05-15 20:00:00", "张三", "853", -0.3, -0.85, "月中", "T"},
                {"PD02", "2024-04-15", "张三", "853", 1, 5, "", "T"},
                {"PD03", "2024-05-16", "李四", "853", 10, 25, "", "F"}});
    // PD01 counts SP04 and sp04, and ZZ1 and zz1, as separate lines of one document.
    insertRows(db, "PDD_MX", "ID, SPBM, SPMC, SL, XSL, YKSL, XJE, YKJE, JE, BZ",
               {{"PD01", "SP01", "可乐", 2.2, 1.7, -0.5, 4.25, -1.25, 4.25, ""},
                {"PD01", "SP04", "散装糖", 7.3, 7.5, 0.2, 15, 0.4, 15, ""},
                {"PD01", "sp04", "散装糖", 7.6, 7.3, -0.3, 15, -0.6, 15, ""},
                {"PD01", "ZZ1", "Cola", 0, 0.5, 0.5, 0, 0, 0, ""},
                {"PD01", "zz1", "cola", 0, 0, -0.25, 0, 0, 0, ""},
                {"PD02", "SP02", "面包", 9, 10, 1, 50, 5, 50, ""},
                {"PD03", "SP01", "可乐", 0, 10, 10, 25, 25, 25, ""}});

    // SK02 is unapproved and SK03 is before First. The header amounts differ from the sums of the
    // BCSK lines below.
    insertRows(db, "SKD_ZB", "ID, RQ, KHBM, KHMC, JBR, ZDR, SS, BZ, SH",
               {{"SK01", "2024-05-12 10:00:00", "K02", "李四", "李四", "853", 5.55, "", "T"},
                {"SK02", "2024-05-12 11:00:00", "K01", "张三丰", "张三", "853", 1, "", "F"},
                {"SK03", "2024-04-12", "K01", "张三丰", "张三", "853", 2, "", "T"}});
    // SK01 pays off sales and also references the return XT02. XS01 is referenced from two
    // receipts.
    insertRows(db, "SKD_MX", "ID, DJLX, DJ_ID, RQ, JBR, ZDR, ZSL, ZJE, SS, QK, BCSK, BZ",
               {{"SK01", "销售出库单", "XS03", "2024-05-03 11:30:00", "李四", "853", 1.5, 5.55, 0, 5.55, 5, ""},
                {"SK01", "销售出库单", "XS09", N, N, "853", 1.4, 2.8, 2.8, 0.55, 0.55, ""},
                {"SK01", "销售退货单", "XT02", "2024-05-03 11:30:00", "ABC", "853", 1.5, 3, 0, 2, 0, ""},
                {"SK02", "销售出库单", "XS01", "2024-04-20 09:00:00", "张三", "853", 2, 7, 7, 0, 1, ""},
                {"SK03", "销售出库单", "XS01", "2024-04-20 09:00:00", "张三", "853", 2, 7, 7, 0, 2, ""}});
    // FK01 is dated at midnight, and FK02 is unapproved with no time.
    insertRows(db, "FKD_ZB", "ID, RQ, GHSBM, GHSMC, JBR, ZDR, SS, BZ, SH",
               {{"FK01", "2024-05-13 00:00:00", "G01", "甲供应商", "张三", "853", 692.09, "", "T"},
                {"FK02", "2024-05-14", "G02", "乙供应商", "李四", "853", 250, "", "F"}});
    // FK01's TH01 line has a NULL date.
    insertRows(db, "FKD_MX", "ID, DJLX, DJ_ID, RQ, JBR, ZDR, ZSL, ZJE, SS, QK, BCSK, BZ",
               {{"FK01", "采购入库单", "RK02", "2024-05-05 08:00:00", "张三", "853", 3.3, 20692.09, 20000, 692.09,
                 692.09, ""},
                {"FK01", "采购退货单", "TH01", N, "张三", "853", 5, 25, 25, 0, 0, ""},
                {"FK02", "采购入库单", "RK03", "2024-05-06 08:00:00", "李四", "853", 100, 250, 0, 250, 250, ""}});

    // These rows carry no SH column. SR02 falls before First, SR03 at 23:59:59 on Last and SR04
    // after it.
    insertRows(db, "SRD_ZB", "ID, XM, RQ, JE, BZ",
               {{"SR01", "房租收入", "2024-05-02 09:00:00", 1000.5, ""},
                {"SR02", "房租收入", "2024-04-02", 20, ""},
                {"SR03", "废品", "2024-05-31 23:59:59", 0.1, "Rent"},
                {"SR04", "废品", "2024-06-02", 5, ""}});
    // ZC02 is a negative amount, and ZC03 falls at 23:59:59 on the day before First.
    insertRows(db, "ZCD_ZB", "ID, XM, RQ, JE, BZ",
               {{"ZC01", "水电费", "2024-05-02 09:00:00", 2500.25, ""},
                {"ZC02", "冲销", "2024-05-20", -0.2, ""},
                {"ZC03", "水电费", "2024-04-30 23:59:59", 7, ""}});
    // CZ02 is unapproved and CZ03 falls before First.
    insertRows(db, "CZD_ZB", "ID, KH, RQ, JE, ZS, ZJE, ZSJF, BZ, SH",
               {{"CZ01", "K01", "2024-05-03 10:00:00", 3000, 100, 3100, 0, "", "T"},
                {"CZ02", "K02", "2024-05-04", 100, 0, 100, 0, "", "F"},
                {"CZ03", "K01", "2024-04-04", 50, 0, 50, 0, "", "T"}});
    // DJ02 has a NULL SH.
    insertRows(db, "DJF_ZB", "ID, JBR, KHBM, KH, RQ, BCJF, ZSL, BZ, SH",
               {{"DJ01", "张三", "K01", "张三丰", "2024-05-05 10:00:00", 100, 1, "", "T"},
                {"DJ02", "李四", "K02", "李四", "2024-05-06", 20, 1, "", N}});

    // User "853" gets two label rows, entered with XH 2 before XH 1, and "001" one. labelLists
    // loads both users.
    insertRows(db, "BM_TXM", "ID, XH, SPBM, SPMC, TXH, SL, LSJ, SJ1, TXM",
               {{"853", 2, "SP05", "大额商品", N, 1, 12345.67, 12000, N},
                {"853", 1, "SP01", "可乐", "330ml", 3, 3.5, 3.2, "6901234567892"},
                {"001", 1, "A_1", "特殊商品", "小", 2, 1, 1, "A_1"}});
    // Commits the whole fixture at once.
    t.commit();
}

} // namespace

class TestEnginesAgree : public QObject
{
    Q_OBJECT
private:
    // Holds the copied file and removes it when the test object goes.
    QTemporaryDir m_dir;
    // Separate connection names keep the file and server databases apart.
    Database m_file{QStringLiteral("file")};
    Database m_server{QStringLiteral("server")};
    // Stays empty until initTestCase names the database, so cleanupTestCase drops nothing if setup
    // stopped earlier.
    QString m_serverDatabase;

    // A database cannot be dropped while connected to it, so create and drop go through their own
    // "admin" connection to the server's postgres database. A failed connect aborts the whole run
    // through qFatal.
    static void administer(const QString &statement)
    {
        Database admin(QStringLiteral("admin"));
        QString error;
        if (!admin.openServer(TestHome::testServer(QStringLiteral("postgres")), &error))
            qFatal("test server: %s", qPrintable(error));
        admin.execute(statement);
    }


private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every slot of this class.
        if (!TestHome::onServer())
            QSKIP("no database server for the tests (TALVORO_TEST_SERVER is unset)");
        // Copying the seed leaves the shared seed database untouched by fillShop.
        const QString path = m_dir.filePath(QStringLiteral("data.mdb"));
        QVERIFY(QFile::copy(TestHome::seedDatabase(), path));
        // QFile::copy keeps the source's permissions, so a read-only seed would give a read-only
        // copy; this makes it writable.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString error;
        QVERIFY2(m_file.open(path, &error), qPrintable(error));
        fillShop(m_file);

        // "agree", the process id and a random 64-bit number in base 36 give only letters, digits
        // and "_". The name therefore goes into the SQL unquoted, and runs on one server do not
        // clash.
        m_serverDatabase = QStringLiteral("agree%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate64(), 0, 36);
        administer(QStringLiteral("create database %1").arg(m_serverDatabase));
        QVERIFY2(m_server.openServer(TestHome::testServer(m_serverDatabase), &error), qPrintable(error));
        // The copy runs after fillShop, so the server receives exactly the filled fixture.
        QVERIFY2(ServerCopy::copy(m_file, m_server, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // Both connections close before the drop. "with (force)" ends any other session still
        // using that database.
        m_server.close();
        m_file.close();
        if (!m_serverDatabase.isEmpty())
            administer(QStringLiteral("drop database if exists %1 with (force)").arg(m_serverDatabase));
    }

    // Every query window and the counter's, under every choice of each of its combos.
    void queries_data()
    {
        // For each report there is one row with every criterion at choice 0, then one row for each
        // other choice of each criterion with the rest left at 0. A report whose criteria have 3
        // and 2 choices gets 1 + 2 + 1 = 4 rows; choices are never crossed with each other.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVector<int>>("choices");
        QVector<ReportDefinition> all = DocumentQueries::all();
        all << LineQueries::all() << CounterQueries::daySales() << CounterQueries::dayLines();
        for (const ReportDefinition &d : std::as_const(all)) {
            QTest::addRow("%s", qPrintable(d.name)) << d.name << QVector<int>{};
            for (int i = 0; i < d.criteria.size(); ++i)
                for (int choice = 1; choice < d.criteria.at(i).choices.size(); ++choice) {
                    QVector<int> choices(d.criteria.size(), 0);
                    choices[i] = choice;
                    // The row name joins the report name with the choice text, so a failure names
                    // the combo.
                    QTest::addRow("%s %s", qPrintable(d.name), qPrintable(d.criteria.at(i).choices.at(choice).text))
                        << d.name << choices;
                }
        }
    }
    void queries()
    {
        QFETCH(QString, name);
        QFETCH(QVector<int>, choices);
        ReportDefinition d;
        // The row carries only a name. It is looked up in DocumentQueries, then LineQueries, and
        // any other name is taken as one of the two counter reports by comparing it with daySales'
        // name.
        if (const ReportDefinition *found = DocumentQueries::find(name))
            d = *found;
        else if (const ReportDefinition *line = LineQueries::find(name))
            d = *line;
        else
            d = name == CounterQueries::daySales().name ? CounterQueries::daySales() : CounterQueries::dayLines();
        // todayOnly reports get CounterDay as both ends and all others the month First..Last.
        const QDate from = d.todayOnly ? CounterDay : First;
        const QDate to = d.todayOnly ? CounterDay : Last;
        const ReportResult file = d.run(m_file, from, to, choices);
        const ReportResult server = d.run(m_server, from, to, choices);
        // Columns are compared first, so a differing layout is reported as such before any row
        // check.
        QCOMPARE(columnsOf(server), columnsOf(file));
        COMPARE_ENGINES(tableRows(file), tableRows(server));
    }

    void cashReports()
    {
        // Besides the nine boxes, the derived income(), expense() and cash() are compared too.
        auto sums = [](Database &db) {
            const CashReports::CashSums s = CashReports::cashSums(db, First, Last);
            return Rows{{money(s.purchases), money(s.purchaseReturns), money(s.sales), money(s.salesReturns),
                         money(s.receipts), money(s.payments), money(s.otherIncome), money(s.expenses),
                         money(s.recharges), money(s.income()), money(s.expense()), money(s.cash())}};
        };
        COMPARE_ENGINES(sums(m_file), sums(m_server));
        // Returns four rows, one for each purchase/sale breakdown, then the single figures and the
        // four derived totals.
        auto profit = [](Database &db) {
            const CashReports::ProfitCash p = CashReports::profitCash(db, First, Last);
            auto purchase = [](const CashReports::ProfitCash::Purchase &x) {
                return QStringList{money(x.total), money(x.cash), money(x.debt)};
            };
            auto sale = [](const CashReports::ProfitCash::Sale &x) {
                return QStringList{money(x.total), money(x.cash), money(x.debt), money(x.margin)};
            };
            return Rows{purchase(p.purchases), sale(p.salesReturns), purchase(p.purchaseReturns), sale(p.sales),
                        {money(p.expenses), money(p.payments), money(p.storedValueCardVoucher), money(p.otherIncome),
                         money(p.recharges), money(p.receipts)},
                        {money(p.total()), money(p.cash()), money(p.debt()), money(p.profit())}};
        };
        COMPARE_ENGINES(profit(m_file), profit(m_server));
        // Compares the lines, the three balances, and the row order from journalRows with zero
        // lines hidden, for both orders. The by-kind sort must come out the same on both engines.
        auto journal = [](Database &db) {
            const CashReports::Journal j = CashReports::journal(db, First, Last, Today);
            Rows out;
            for (const CashReports::JournalLine &l : j.lines)
                out << QStringList{l.kind, l.id, l.date, l.detail, money(l.income), money(l.expense)};
            for (const CashReports::JournalBalance &b : {j.range, j.broughtForward, j.carriedForward})
                out << QStringList{money(b.income), money(b.expense), money(b.balance())};
            for (auto order : {CashReports::JournalOrder::ByNumber, CashReports::JournalOrder::ByKind}) {
                QStringList rows;
                for (int r : CashReports::journalRows(j.lines, order, true))
                    rows << QString::number(r);
                out << rows;
            }
            return out;
        };
        COMPARE_ENGINES(journal(m_file), journal(m_server));
    }

    void salesRanking()
    {
        auto ranking = [](Database &db) {
            // r.rows is modified in place by rank below, so it is taken by value rather than as
            // const.
            SalesRanking::Result r = SalesRanking::run(db, First, Last);
            Rows out;
            if (!succeeded(r.ok, r.error))
                return out;
            const int n = int(SalesRanking::fields().size());
            // The rows are recorded as returned, before any ranking, and then after each of the
            // three ranks, so every resulting order must match.
            out << listRows(r.rows, n, SalesRanking::value);
            for (auto by : {SalesRanking::By::Quantity, SalesRanking::By::Amount, SalesRanking::By::Profit}) {
                SalesRanking::rank(r.rows, by);
                out << listRows(r.rows, n, SalesRanking::value);
            }
            return out;
        };
        COMPARE_ENGINES(ranking(m_file), ranking(m_server));
    }

    void salesPerformance()
    {
        // For each handler in the summary, a detail query runs on the same engine, with the
        // handler's name written as a separating row. A failed detail discards all rows, which
        // fails the comparison.
        auto performance = [](Database &db) {
            const SalesPerformance::Summary s = SalesPerformance::summarise(db, First, Last);
            Rows out;
            if (!succeeded(s.ok, s.error))
                return out;
            out << listRows(s.rows, int(SalesPerformance::summaryFields().size()), SalesPerformance::summaryValue);
            for (const SalesPerformance::HandlerRow &h : s.rows) {
                const SalesPerformance::Detail d = SalesPerformance::detail(db, h.handler, First, Last);
                if (!succeeded(d.ok, d.error))
                    return Rows();
                out << QStringList{h.handler};
                out << listRows(d.rows, int(SalesPerformance::detailFields().size()), SalesPerformance::detailValue);
            }
            return out;
        };
        COMPARE_ENGINES(performance(m_file), performance(m_server));
    }

    void stockSummary_data()
    {
        QTest::addColumn<QString>("category");
        // An empty category is the row named for every goods.
        QTest::newRow("every goods") << QString();
        QTest::newRow("drinks") << QStringLiteral("01");
        QTest::newRow("food") << QStringLiteral("02");
    }
    void stockSummary()
    {
        QFETCH(QString, category);
        // StockSummary keeps its result in the object. run fills it, then lines() and the indexes
        // from shownLines() are read.
        auto summary = [&](Database &db) {
            StockSummary s(category);
            Rows out;
            if (!succeeded(s.run(db, First, Last), s.error()))
                return out;
            // shownLines() gives indexes into lines(), recorded as numbers, so both the lines and
            // which of them are shown must match.
            out << listRows(s.lines(), int(StockSummary::fields().size()), StockSummary::value);
            QStringList shown;
            for (int i : s.shownLines())
                shown << QString::number(i);
            out << shown;
            return out;
        };
        COMPARE_ENGINES(summary(m_file), summary(m_server));
    }

    void stockAlarms_data()
    {
        QTest::addColumn<QString>("category");
        // The row named for every category passes "%".
        QTest::newRow("every category") << QStringLiteral("%");
        QTest::newRow("drinks") << QStringLiteral("01");
    }
    void stockAlarms()
    {
        QFETCH(QString, category);
        auto alarm = [&](Database &db) {
            const StockAlarm::Result r = StockAlarm::run(db, category);
            Rows out;
            if (!succeeded(r.ok, r.error))
                return out;
            out << listRows(r.lines, int(StockAlarm::fields().size()), StockAlarm::value);
            return out;
        };
        COMPARE_ENGINES(alarm(m_file), alarm(m_server));
    }

    void expiryAlarm_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::newRow("expiring") << false;
        QTest::newRow("expired") << true;
    }
    void expiryAlarm()
    {
        QFETCH(bool, expired);
        auto expiry = [&](Database &db) {
            // The base date 2024-05-30 and 30 days fall among the batch expiries from May 20 to
            // July 1. The expired flag switches between the two lists. Rows are raw QVariant
            // lists, so each cell goes through cell.
            const ExpiryAlarm::Result r = ExpiryAlarm::run(db, QDate(2024, 5, 30), 30, expired);
            Rows out;
            if (!succeeded(r.ok, r.error))
                return out;
            for (const QVariantList &row : r.rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << cell(v);
                out << cells;
            }
            return out;
        };
        COMPARE_ENGINES(expiry(m_file), expiry(m_server));
    }

    void stockDetailSummary_data()
    {
        QTest::addColumn<QString>("choice");
        // One row per choice text, and groupingOf turns it back into a Grouping. The QVERIFY fails
        // if a listed choice has no grouping.
        for (const QString &c : StockDetailSummary::choices())
            QTest::newRow(qPrintable(c)) << c;
    }
    void stockDetailSummary()
    {
        QFETCH(QString, choice);
        StockDetailSummary::Grouping grouping;
        QVERIFY(StockDetailSummary::groupingOf(choice, &grouping));
        auto summary = [&](Database &db) {
            const StockDetailSummary::Result r = StockDetailSummary::run(db, grouping);
            Rows out;
            if (!succeeded(r.ok, r.error))
                return out;
            out << listRows(r.lines, int(StockDetailSummary::fields().size()), StockDetailSummary::value);
            return out;
        };
        COMPARE_ENGINES(summary(m_file), summary(m_server));
    }

    // Label lines come from three sources: each user's saved list, the stock of a category, and
    // the goods found by typed text with the line lineFor builds for each.
    void labelLists()
    {
        auto labels = [](Database &db) {
            auto row = [](const LabelLine &l) {
                // copies prints as a plain number, while retail and price1 keep their cell tags.
                return QStringList{l.code, l.name, l.model, QString::number(l.copies), cell(l.retail), cell(l.price1),
                                   l.barcode};
            };
            Rows out;
            for (const QString &user : {QStringLiteral("853"), QStringLiteral("001")})
                for (const LabelLine &l : LabelList::load(db, user))
                    out << row(l);
            for (const QString &category : {QStringLiteral("%"), QStringLiteral("01")})
                for (const LabelLine &l : LabelList::stockLines(db, category))
                    out << row(l);
            // The typed texts are a lower-case prefix against mostly upper-case codes, exactly the
            // lower-case goods sp03, and a code containing an underscore.
            for (const QString &typed : {QStringLiteral("sp"), QStringLiteral("sp03"), QStringLiteral("A_1")})
                for (const LabelList::Goods &g : LabelList::findGoods(db, typed)) {
                    out << QStringList{g.code, g.name, g.model, cell(g.retail), cell(g.price1), g.barcode};
                    out << row(LabelList::lineFor(db, g));
                }
            return out;
        };
        COMPARE_ENGINES(labels(m_file), labels(m_server));
    }
};

// Gives the test a main without a GUI application object; the moc output below is included because
// the class is declared in this file.
QTEST_GUILESS_MAIN(TestEnginesAgree)
#include "tst_enginesagree.moc"
