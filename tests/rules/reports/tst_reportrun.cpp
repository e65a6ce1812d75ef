#include "core/database.h"
#include "core/parallelreads.h"
#include "rules/reports/cashreports.h"
#include "rules/reports/documentqueries.h"
#include "rules/reports/reportmodel.h"
#include "tests/support/testenv.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

namespace {

const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 3);

QStringList ids(const ReportTable &table, const QString &field = QStringLiteral("ID"))
{
    QStringList out;
    const int c = table.columnOf(field);
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.text(r, c);
    return out;
}

QStringList shownIds(const ReportModel &model)
{
    QStringList out;
    const int c = model.table().columnOf(QStringLiteral("ID"));
    for (int r : model.shownRows())
        out << model.table().text(r, c);
    return out;
}

// A table of one text column holding `values` (a null QVariant is a missing value), added
// row by row as a statement's reader hands them over.
ReportTable textTable(const QVariantList &values)
{
    ReportTable table;
    table.addColumn(QStringLiteral("T"), ReportTable::Storage::Text);
    for (const QVariant &v : values) {
        RowReader::Cell cell;
        QByteArray utf8;
        if (v.typeId() == QMetaType::Double) {
            cell.kind = RowReader::Cell::Kind::Number;
            cell.number = v.toDouble();
        } else if (!v.isNull()) {
            utf8 = v.toString().toUtf8();
            cell.kind = RowReader::Cell::Kind::Text;
            cell.utf8 = utf8;
        }
        table.appendRow(&cell);
    }
    return table;
}

QStringList texts(const ReportTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.text(r, 0);
    return out;
}

const ReportDefinition &documentQuery(const QString &name)
{
    const ReportDefinition *d = DocumentQueries::find(name);
    if (!d)
        qFatal("no document query %s", qPrintable(name));
    return *d;
}

const ReportDefinition &lineQuery(const QString &name)
{
    const ReportDefinition *d = LineQueries::find(name);
    if (!d)
        qFatal("no line query %s", qPrintable(name));
    return *d;
}

// Headers over three days and their edges, in every approval state and debt.
void insertHeaders(const Database &db, const QString &table, bool withDebt)
{
    struct H
    {
        const char *id, *rq;
        QVariant sh, qk;
    };
    const QVariant null;
    const H headers[] = {
        {"X1", "2024-04-30 23:59:59", "T", 0},  {"X2", "2024-05-01 00:00:00", "T", 5},
        {"X3", "2024-05-02 12:00:00", "F", 0},  {"X4", "2024-05-02 13:00:00", "", -1},
        {"X5", "2024-05-03 08:00:00", null, null}, {"X6", "2024-05-03 23:59:00", "T", 0},
        {"X7", "2024-05-04 00:00:00", "T", 0},
    };
    for (const H &h : headers) {
        if (withDebt)
            db.execute(QStringLiteral("insert into %1 (ID, RQ, SH, QK) values (?, ?, ?, ?)").arg(table),
                       {QString::fromLatin1(h.id), QString::fromLatin1(h.rq), h.sh, h.qk});
        else
            db.execute(QStringLiteral("insert into %1 (ID, RQ, SH) values (?, ?, ?)").arg(table),
                       {QString::fromLatin1(h.id), QString::fromLatin1(h.rq), h.sh});
    }
}

// Three years of headers (four a day, most approved) and three lines each in the tables of a
// query's statement, analysed, for the server's planner.
void fillYear(const Database &db, const QString &select)
{
    static const QRegularExpression tables(QStringLiteral("(?:from|join) (\\w+)"));
    for (auto it = tables.globalMatch(select); it.hasNext();) {
        const QString table = it.next().captured(1);
        const QStringList columns = db.columns(table);
        auto has = [&](const char *column) { return columns.contains(QLatin1String(column), Qt::CaseInsensitive); };
        if (table.endsWith(QLatin1String("_ZB"), Qt::CaseInsensitive)) {
            db.execute(QStringLiteral("insert into %1 (ID, RQ%2) select 'G' || n, to_char(timestamp '2022-01-01' + "
                                      "n * interval '6 hours', 'YYYY-MM-DD HH24:MI:SS')%3 from generate_series(1, 4000) n")
                           .arg(table, has("SH") ? QStringLiteral(", SH") : QString(),
                                has("SH") ? QStringLiteral(", case when n % 4 = 0 then 'F' else 'T' end") : QString()));
        } else {
            db.execute(QStringLiteral("insert into %1 (ID%2) select 'G' || (n % 4000 + 1)%3 from generate_series(1, 12000) n")
                           .arg(table, has("SPBM") ? QStringLiteral(", SPBM") : QString(),
                                has("SPBM") ? QStringLiteral(", 'S' || (n % 50)") : QString()));
        }
        db.execute(QStringLiteral("analyze %1").arg(table));
    }
}

// Every cell of a table as "kind:value", a missing value as "-", one string per row.
QStringList cells(const ReportTable &table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columnCount(); ++c) {
            const QVariant v = table.value(r, c);
            row << QStringLiteral("%1:%2").arg(table.storage(c) == ReportTable::Storage::Number ? QStringLiteral("n") : QStringLiteral("t"),
                                                v.isValid() ? table.text(r, c) : QStringLiteral("-"));
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The same statement read at once, on one connection: what a run must give.
QStringList readAtOnce(Database &db, const ReportQuery &q)
{
    ReadSnapshot snapshot(db);
    ReportTable table;
    table.read(db, q.sql(), q.values());
    return cells(table);
}

// Sales of `days` days from `first`: on each day two documents in the same first second of the
// day and one in its last second (and one not approved), so whatever day a run cuts its range
// at has lines on both sides. Lines repeat names and units across all days, and leave codes,
// barcodes and amounts missing.
void insertDays(Database &db, const QDate &first, int days)
{
    Transaction t(db);
    for (int d = 0; d < days; ++d) {
        const QString day = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        const struct
        {
            const char *suffix, *time, *sh;
        } docs[] = {{"a", "00:00:00", "T"}, {"b", "00:00:00", "T"}, {"c", "23:59:59", "T"}, {"d", "12:00:00", "F"}};
        for (const auto &doc : docs) {
            const QString id = QStringLiteral("S%1%2").arg(d, 3, 10, QLatin1Char('0')).arg(QLatin1String(doc.suffix));
            db.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH, QK, KHMC) values (?, ?, ?, 0, ?)"),
                       {id, day + QLatin1Char(' ') + QLatin1String(doc.time), QLatin1String(doc.sh),
                        d % 3 ? QVariant(QStringLiteral("张三")) : QVariant()});
            db.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, TXM, DW, SL, JE, BZ) values "
                                      "(?, NULL, '苹果', NULL, '斤', 1.5, NULL, ?), (?, 'G1', '苹果', '690', '斤', 2, 3.25, ?), "
                                      "(?, 'G2', ?, NULL, NULL, NULL, 0.1, '')"),
                       {id, id, id, day, id, QStringLiteral("名称%1").arg(d % 7)});
        }
    }
    t.commit();
}

} // namespace

class TestReportRun : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    // Whole days: a document at 23:59 on the last day is in.
    void dateBounds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listed");
        QTest::newRow("day before, last second") << "2024-04-30 23:59:59" << false;
        QTest::newRow("first day, midnight") << "2024-05-01 00:00:00" << true;
        QTest::newRow("last day, 23:59") << "2024-05-03 23:59:00" << true;
        QTest::newRow("last day, last second") << "2024-05-03 23:59:59" << true;
        QTest::newRow("last day, date only") << "2024-05-03" << true;
        QTest::newRow("day after, midnight") << "2024-05-04 00:00:00" << false;
    }
    void dateBounds()
    {
        QFETCH(QString, stored);
        QFETCH(bool, listed);
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('S1', '房租', ?, 10)"), {stored});
        const ReportResult r = documentQuery(QStringLiteral("bbsrd")).run(db(), First, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.table->rowCount(), listed ? 1 : 0);
    }

    void startAfterEndListsNothing()
    {
        insertHeaders(db(), QStringLiteral("XSD_ZB"), true);
        const ReportResult r = documentQuery(QStringLiteral("bbxsd")).run(db(), Last, First);
        QVERIFY(r.ok);
        QCOMPARE(r.table->rowCount(), 0);
    }

    // Every query with the audit combo: a missing or empty flag is unapproved, and shows so.
    void auditChoices_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("withDebt");
        QTest::newRow("sales") << "bbxsd" << "XSD_ZB" << true;
        QTest::newRow("purchase receipts") << "bbrkd" << "RKD_ZB" << true;
        QTest::newRow("purchase returns") << "bbthd" << "THD_ZB" << true;
        QTest::newRow("sales returns") << "bbxtd" << "XTD_ZB" << true;
        QTest::newRow("payments") << "bbfkd" << "FKD_ZB" << false;
        QTest::newRow("receipts") << "bbskd" << "SKD_ZB" << false;
        QTest::newRow("stocktakes") << "bbpdd" << "PDD_ZB" << false;
    }
    void auditChoices()
    {
        QFETCH(QString, query);
        QFETCH(QString, table);
        QFETCH(bool, withDebt);
        insertHeaders(db(), table, withDebt);
        const ReportDefinition &d = documentQuery(query);
        QCOMPARE(d.criteria.first().label, QStringLiteral("审核状态："));
        const QStringList all{"X2", "X3", "X4", "X5", "X6"};
        QCOMPARE(ids(*d.run(db(), First, Last, {0}).table), all);
        QCOMPARE(ids(*d.run(db(), First, Last, {1}).table), (QStringList{"X3", "X4", "X5"}));
        QCOMPARE(ids(*d.run(db(), First, Last, {2}).table), (QStringList{"X2", "X6"}));
        QCOMPARE(ids(*d.run(db(), First, Last, {0}).table, QStringLiteral("SH")),
                 (QStringList{"已审核", "未审核", "未审核", "未审核", "已审核"}));
    }

    // "欠款单据" is QK above 0, "未欠款单据" 0 or below; a missing QK is under neither.
    void debtChoices_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::newRow("sales") << "bbxsd" << "XSD_ZB";
        QTest::newRow("purchase receipts") << "bbrkd" << "RKD_ZB";
        QTest::newRow("purchase returns") << "bbthd" << "THD_ZB";
        QTest::newRow("sales returns") << "bbxtd" << "XTD_ZB";
    }
    void debtChoices()
    {
        QFETCH(QString, query);
        QFETCH(QString, table);
        insertHeaders(db(), table, true);
        const ReportDefinition &d = documentQuery(query);
        QCOMPARE(d.criteria.at(1).label, QStringLiteral("收款状态："));
        QCOMPARE(ids(*d.run(db(), First, Last, {0, 1}).table), QStringList{"X2"});
        QCOMPARE(ids(*d.run(db(), First, Last, {0, 2}).table), (QStringList{"X3", "X4", "X6"}));
        QCOMPARE(ids(*d.run(db(), First, Last, {2, 2}).table), QStringList{"X6"});
    }

    // Recharges and redemptions list approved and unapproved alike; their column tells them apart.
    void datesOnlyQueriesListEveryState()
    {
        insertHeaders(db(), QStringLiteral("CZD_ZB"), false);
        const ReportDefinition &d = documentQuery(QStringLiteral("bbczd"));
        QVERIFY(d.criteria.isEmpty());
        const ReportResult r = d.run(db(), First, Last);
        QCOMPARE(ids(*r.table), (QStringList{"X2", "X3", "X4", "X5", "X6"}));
        QCOMPARE(ids(*r.table, QStringLiteral("SH")).count(QStringLiteral("未审核")), 3);
    }

    void salesLinesOfApprovedDocuments()
    {
        insertHeaders(db(), QStringLiteral("XSD_ZB"), true);
        db().execute(QStringLiteral("update XSD_ZB set KHBM='K1', KHMC='张三'"));
        // Lines entered out of code order; X3 is not approved, X7 out of range.
        for (const auto &[id, code] : {std::pair{"X6", "B"}, std::pair{"X2", "C"}, std::pair{"X6", "A"},
                                       std::pair{"X3", "A"}, std::pair{"X2", "A"}, std::pair{"X7", "A"}})
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SL, JE) values (?, ?, 1, 2)"),
                         {QString::fromLatin1(id), QString::fromLatin1(code)});
        const ReportDefinition &d = lineQuery(QStringLiteral("bbxsdmx"));
        const ReportResult r = d.run(db(), First, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(ids(*r.table), (QStringList{"X2", "X2", "X6", "X6"}));
        QCOMPARE(ids(*r.table, QStringLiteral("SPBM")), (QStringList{"A", "C", "A", "B"}));
        // The header's date and customer stand in front of the line's own columns.
        QCOMPARE(r.table->columnNames().mid(0, 4), (QStringList{"rq", "khbm", "khmc", "ID"}));
        QCOMPARE(r.table->text(0, r.table->columnOf(QStringLiteral("khmc"))), QStringLiteral("张三"));
        // The debt choice applies to the header: X2 owes 5, X6 nothing.
        QCOMPARE(ids(*d.run(db(), First, Last, {1}).table), (QStringList{"X2", "X2"}));
        QCOMPARE(ids(*d.run(db(), First, Last, {2}).table), (QStringList{"X6", "X6"}));
    }

    // Lines in the same order on either engine: a line without a goods code (or a settlement
    // line without a date) first, lines that tie in the order as they were entered.
    void lineOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("remarks");
        QTest::newRow("sales lines") << "bbxsdmx" << QStringList{"2", "3", "5", "1", "4"};
        QTest::newRow("receipt lines") << "bbskdmx" << QStringList{"2", "3", "5", "4", "1"};
    }
    void lineOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, remarks);
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH, QK) values ('X1', '2024-05-02 10:00:00', 'T', 0)"));
        db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, BZ) values ('X1', 'B', '1'), ('X1', NULL, '2'), "
                                    "('X1', 'A', '3'), ('X1', 'B', '4'), ('X1', 'A', '5')"));
        db().execute(QStringLiteral("insert into SKD_ZB (ID, RQ, SH) values ('R1', '2024-05-02 10:00:00', 'T')"));
        db().execute(QStringLiteral("insert into SKD_MX (ID, RQ, BZ) values ('R1', '2024-04-03 00:00:00', '1'), "
                                    "('R1', NULL, '2'), ('R1', '2024-04-01 00:00:00', '3'), "
                                    "('R1', '2024-04-02 00:00:00', '4'), ('R1', '2024-04-01 00:00:00', '5')"));
        const ReportResult r = lineQuery(query).run(db(), First, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(ids(*r.table, QStringLiteral("BZ")), remarks);
    }

    void counterDayQueries_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("day's sales") << false
                                     << QStringList{"ID", "RQ", "KHBM", "KHMC", "JBR", "ZDR", "ZSL", "ZJE", "SK", "ZL",
                                                    "SS", "SS_CZ", "SS_SK", "SS_DJQ", "QK", "HK", "ZML", "JF", "BZ", "SH"}
                                     << QStringList{"ZML"} << QStringList{"X5", "X6"};
        QTest::newRow("day's lines") << true
                                     << QStringList{"ID", "rq", "khmc", "SPBM", "SPMC", "TXM", "XH", "DW", "SCCJ", "YXQZ",
                                                    "ZQDJ", "SL", "ZK", "DJ", "JE", "JJ", "ML", "BZ"}
                                     << QStringList{"JJ", "ML"} << QStringList{"X6"};
    }
    // The counter's cut: its columns, margin and cost hidden for everyone, nothing to print, and
    // one day's sales (the lines of approved ones only).
    void counterDayQueries()
    {
        QFETCH(bool, lines);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, listed);
        insertHeaders(db(), QStringLiteral("XSD_ZB"), true);
        for (const char *id : {"X4", "X5", "X6", "X7"})
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM) values (?, 'A')"), {QString::fromLatin1(id)});
        const ReportDefinition d = lines ? CounterQueries::dayLines() : CounterQueries::daySales();
        QStringList fields, hiddenFields;
        for (const GridColumn &c : d.columns) {
            fields << c.field;
            if (!c.visible)
                hiddenFields << c.field;
        }
        QCOMPARE(fields, columns);
        QCOMPARE(hiddenFields, hidden);
        QVERIFY(d.todayOnly && !d.offersOutput && d.costColumns.isEmpty() && d.documentMenuId.isEmpty());
        const ReportResult r = d.run(db(), Last, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(ids(*r.table), listed);
    }

    void lineDebtCountsNegativeDebt()
    {
        for (const auto &[id, qk] : {std::pair{"N", QVariant(-2)}, std::pair{"Z", QVariant(0)},
                                     std::pair{"U", QVariant()}}) {
            db().execute(QStringLiteral("insert into XTD_ZB (ID, RQ, SH, QK) values (?, '2024-05-02 10:00:00', 'T', ?)"),
                         {QString::fromLatin1(id), qk});
            db().execute(QStringLiteral("insert into XTD_MX (ID, SPBM) values (?, '01')"), {QString::fromLatin1(id)});
        }
        const ReportDefinition &d = lineQuery(QStringLiteral("bbxtdmx"));
        QCOMPARE(ids(*d.run(db(), First, Last, {0}).table), (QStringList{"N", "U", "Z"}));
        QCOMPARE(ids(*d.run(db(), First, Last, {1}).table), QStringList{"N"});
        QCOMPARE(ids(*d.run(db(), First, Last, {2}).table), QStringList{"Z"});
    }

    // Settlement lines: the header's approval and date decide, the line's own date orders.
    void settlementLines()
    {
        db().execute(QStringLiteral("insert into SKD_ZB (ID, RQ, SH) values ('R1', '2024-05-03 18:00:00', 'T'), "
                                    "('R2', '2024-05-02 09:00:00', 'T'), ('R3', '2024-05-02 09:00:00', 'F'), "
                                    "('R4', '2024-05-04 09:00:00', 'T')"));
        db().execute(QStringLiteral("insert into SKD_MX (ID, DJ_ID, RQ, BCSK) values "
                                    "('R1', 'XS1', '2024-04-01 00:00:00', 1), ('R2', 'XS2', '2024-04-20 00:00:00', 2), "
                                    "('R3', 'XS3', '2024-04-02 00:00:00', 3), ('R4', 'XS4', '2024-04-03 00:00:00', 4)"));
        const ReportResult r = lineQuery(QStringLiteral("bbskdmx")).run(db(), First, Last);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(ids(*r.table, QStringLiteral("DJ_ID")), (QStringList{"XS1", "XS2"}));
    }

    // Codes, barcodes, numbers and handlers come out whole, however long.
    void longCodesAreNeverCut()
    {
        const QString number = QStringLiteral("2024050285312345");
        const QString code = QStringLiteral("690123456789212345678901234567");
        const QString barcode = QStringLiteral("6901234567892");
        const QString handler = QStringLiteral("欧阳诸葛长名经办人员甲乙丙丁");
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, JBR, SH) values (?, '2024-05-02 10:00:00', ?, 'T')"),
                     {number, handler});
        db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, TXM) values (?, ?, ?)"), {number, code, barcode});
        const ReportResult headers = documentQuery(QStringLiteral("bbxsd")).run(db(), First, Last);
        QCOMPARE(ids(*headers.table), QStringList{number});
        QCOMPARE(ids(*headers.table, QStringLiteral("JBR")), QStringList{handler});
        const ReportResult lines = lineQuery(QStringLiteral("bbxsdmx")).run(db(), First, Last);
        QCOMPARE(ids(*lines.table, QStringLiteral("SPBM")), QStringList{code});
        QCOMPARE(ids(*lines.table, QStringLiteral("TXM")), QStringList{barcode});
    }

    void failedRunGivesItsReasonAndNoRows()
    {
        db().execute(QStringLiteral("drop table SRD_ZB"));
        const ReportResult r = documentQuery(QStringLiteral("bbsrd")).run(db(), First, Last);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("SRD_ZB"), Qt::CaseInsensitive), qPrintable(r.error));
        QCOMPARE(r.table->rowCount(), 0);
        // The read left no transaction behind: a write starts at once.
        Transaction t(db());
        db().execute(QStringLiteral("insert into ZCD_ZB (ID) values ('Z1')"));
        t.commit();
    }

    // Every query ranges over its header's date index; the goods line queries read each
    // document's lines in code order from their index, with no sort of the whole result.
    void plansUseTheIndexes_data()
    {
        QTest::addColumn<QString>("name");
        for (const QVector<ReportDefinition> *list : {&DocumentQueries::all(), &LineQueries::all()})
            for (const ReportDefinition &d : *list)
                QTest::newRow(qPrintable(d.name)) << d.name;
    }
    void plansUseTheIndexes()
    {
        QFETCH(QString, name);
        const ReportDefinition *d = DocumentQueries::find(name);
        const bool lines = !d;
        if (lines)
            d = LineQueries::find(name);
        const ReportQuery q = d->query(db(), First, Last, {1, 1});
        if (db().isServer()) {
            // The server plans from its statistics: among years of documents a range of three days
            // is worth its date index, and the lines of its few documents their number index. It
            // sorts the few rows of such a range itself.
            fillYear(db(), d->select);
            QString plan;
            for (const QSqlRecord &r : db().rows(QStringLiteral("explain ") + q.sql(), q.values()))
                plan += r.value(0).toString() + QLatin1Char('\n');
            QVERIFY2(plan.contains(QRegularExpression(QStringLiteral(
                         "(Scan using|Index Scan on) ix_\\w+_zb_(rq|cash) [^\\n]*\\n\\s*Index Cond: \\(\\(rq >= [^\\n]* AND \\(rq < "))),
                     qPrintable(plan));
            if (lines)
                QVERIFY2(plan.contains(QRegularExpression(QStringLiteral(
                             "(Scan using|Index Scan on) ix_\\w+_mx_\\w+ [^\\n]*\\n\\s*Index Cond: \\(id = z\\.id\\)"))),
                         qPrintable(plan));
            return;
        }
        QString plan;
        for (const QSqlRecord &r : db().rows(QStringLiteral("explain query plan ") + q.sql(), q.values()))
            plan += r.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QRegularExpression(QStringLiteral("USING INDEX ix_\\w+_ZB_RQ \\(RQ>\\? AND RQ<\\?\\)"))),
                 qPrintable(plan));
        const bool settlementLines = lines && !d->ordering.contains(QLatin1String("SPBM"));
        if (!settlementLines)
            QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
    }

    // A run reads one snapshot: what another program commits between two of its statements is
    // not in the run's figures, and the next run has it.
    void runReadsOneSnapshot()
    {
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('A', '房租', '2024-05-01 09:00:00', 10)"));
        Database other(QStringLiteral("other"));
        QString error;
        QVERIFY2(m_home->openDatabase(other, &error), qPrintable(error));
        const ReportDefinition &d = documentQuery(QStringLiteral("bbsrd"));
        {
            ReadSnapshot snapshot(db());
            QCOMPARE(ids(*d.run(db(), First, Last).table), QStringList{"A"});
            Transaction t(other);
            other.execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('B', '房租', '2024-05-02 09:00:00', 5)"));
            t.commit();
            QCOMPARE(ids(*d.run(db(), First, Last).table), QStringList{"A"});
            QCOMPARE(CashReports::cashSums(db(), First, Last).otherIncome, 10.0);
        }
        QCOMPARE(ids(*d.run(db(), First, Last).table), (QStringList{"A", "B"}));
        QCOMPARE(CashReports::cashSums(db(), First, Last).otherIncome, 15.0);
    }

    // The quick filter: a literal, case-blind substring of any listed field; sums follow it.
    void quickFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("shown");
        const QStringList both{"XM", "BZ"};
        QTest::newRow("empty shows all") << "" << both << QStringList{"A", "B", "C", "D"};
        QTest::newRow("ascii without case") << "rent" << both << QStringList{"A", "C"};
        QTest::newRow("chinese") << "水电" << both << QStringList{"B"};
        QTest::newRow("percent is a character") << "50%" << both << QStringList{"D"};
        QTest::newRow("underscore is a character") << "a_b" << both << QStringList{"C"};
        QTest::newRow("accented letters without case") << "É" << both << QStringList{"B"};
        QTest::newRow("only the listed fields") << "rent" << QStringList{"BZ"} << QStringList{"C"};
        QTest::newRow("no row") << "无此内容" << both << QStringList{};
    }
    void quickFilter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, shown);
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE, BZ) values "
                                    "('A', 'Rent', '2024-05-01 09:00:00', 0.1, ''), "
                                    "('B', '水电费', '2024-05-01 10:00:00', 0.2, 'café'), "
                                    "('C', '杂项', '2024-05-01 11:00:00', 0.2, 'RENT a_b'), "
                                    "('D', '折扣', '2024-05-01 12:00:00', -0.1, '50%')"));
        ReportModel model;
        model.setFilter(text, fields); // typed before the run: it applies to the run's rows
        model.setTable(documentQuery(QStringLiteral("bbsrd")).run(db(), First, First).table);
        QCOMPARE(shownIds(model), shown);
        QCOMPARE(model.rowCount(), int(shown.size()));
        QCOMPARE(model.table().rowCount(), 4);
    }

    // Rows share the text they repeat; each row still reads back exactly its own, also in a copy
    // of the table and after its texts are replaced.
    void textsComeBackAsStored_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("expected");
        const QVariant missing;
        QTest::newRow("repeats next to each other and apart")
            << QVariantList{"a", "a", "b", "a", "b", "b"} << QStringList{"a", "a", "b", "a", "b", "b"};
        // Same length, same first and last eight bytes.
        const QString left = QStringLiteral("AAAAAAAA1BBBBBBBB"), right = QStringLiteral("AAAAAAAA2BBBBBBBB");
        QTest::newRow("texts alike at both ends") << QVariantList{left, right, left, right}
                                                  << QStringList{left, right, left, right};
        QTest::newRow("case and width variants are other texts")
            << QVariantList{"Rent", "rent", "ｒｅｎｔ", "Rent", "RENT"}
            << QStringList{"Rent", "rent", "ｒｅｎｔ", "Rent", "RENT"};
        QTest::newRow("empty, missing and a number")
            << QVariantList{"", missing, "x", 1.5, missing, "1.5", ""} << QStringList{"", "", "x", "1.5", "", "1.5", ""};
        QTest::newRow("chinese prefixes") << QVariantList{"水电费", "水电", "水电费", "水"}
                                          << QStringList{"水电费", "水电", "水电费", "水"};
        // Around the lengths where a text's stored length takes a second and a third byte.
        QVariantList longValues;
        QStringList longTexts;
        for (int n : {127, 128, 129, 16383, 16384, 128, 127, 16384}) {
            const QString t = QString(n - 1, QLatin1Char('x')) + QChar(u'0' + n % 10);
            longValues << t;
            longTexts << t;
        }
        QTest::newRow("long texts") << longValues << longTexts;
        // More distinct texts than a column remembers, then each again in reverse order.
        QVariantList many;
        QStringList manyTexts;
        for (int i = 0; i < 9000; ++i)
            manyTexts << QStringLiteral("goods %1").arg(i);
        for (int i = 8999; i >= 0; i -= 3)
            manyTexts << QStringLiteral("goods %1").arg(i);
        for (const QString &t : std::as_const(manyTexts))
            many << t;
        QTest::newRow("many texts") << many << manyTexts;
    }
    void textsComeBackAsStored()
    {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, expected);
        ReportTable copy;
        {
            ReportTable table = textTable(values);
            QCOMPARE(table.rowCount(), int(expected.size()));
            QCOMPARE(texts(table), expected);
            copy = table;
        }
        QCOMPARE(texts(copy), expected);
        copy.mapText(0, [](const QString &t) { return t.isEmpty() ? QStringLiteral("空") : t.toUpper(); });
        QStringList mapped;
        for (const QString &t : std::as_const(expected))
            mapped << (t.isEmpty() ? QStringLiteral("空") : t.toUpper());
        QCOMPARE(texts(copy), mapped);
    }

    // The filter over shared texts: every row holding a matching text, and never a match made of
    // the end of one row's text and the start of the next.
    void filterOverSharedTexts_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QVector<int>>("rows");
        QTest::newRow("a shared text on every row") << QVariantList{"rent", "x", "RENT", "rent", "x", "rent"} << "Rent"
                                                     << QVector<int>{0, 2, 3, 5};
        QTest::newRow("not across two rows") << QVariantList{"ab", "cd", "ab", "cd"} << "bc" << QVector<int>{};
        QTest::newRow("not across rows after a long text")
            << QVariantList{QString(200, QLatin1Char('a')), "b", QString(200, QLatin1Char('a'))} << "ab"
            << QVector<int>{};
        QTest::newRow("accented letters without case")
            << QVariantList{"Café", "x", "café", "Café", "cafe"} << "CAFÉ" << QVector<int>{0, 2, 3};
        QTest::newRow("a number in a text column") << QVariantList{2.5, "x", 2.5, "2.50"} << "2.5"
                                                   << QVector<int>{0, 2, 3};
    }
    void filterOverSharedTexts()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, needle);
        QFETCH(QVector<int>, rows);
        const ReportTable table = textTable(values);
        QCOMPARE(table.matching({0}, needle), rows);
    }

    // Sums are exact decimals: 0.1 + 0.2 - 0.3 is 0, 0.1 + 0.2 is 0.3.
    void sumsAreQuantised()
    {
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE, BZ) values "
                                    "('A', 'x', '2024-05-01 09:00:00', 0.1, 'k'), ('B', 'x', '2024-05-01 09:00:00', 0.2, 'k'), "
                                    "('C', 'x', '2024-05-01 09:00:00', -0.3, ''), ('D', 'x', '2024-05-01 09:00:00', null, 'k')"));
        ReportModel model;
        model.setTable(documentQuery(QStringLiteral("bbsrd")).run(db(), First, First).table);
        QCOMPARE(model.sum(QStringLiteral("JE")), 0.0);
        model.setFilter(QStringLiteral("k"), {QStringLiteral("BZ")});
        QCOMPARE(model.sum(QStringLiteral("JE")), 0.3);
    }
    // A run over many days reads its range in parts at once where the file allows; its rows,
    // their order and every cell are those of one read of the whole range.
    void partsGiveTheRowsOfOneRead_data()
    {
        QTest::addColumn<int>("startDay");
        QTest::addColumn<int>("endDay");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("all days") << 0 << 59 << false;
        QTest::newRow("range wider than the lines") << -10 << 75 << false;
        QTest::newRow("range inside the lines") << 7 << 40 << false;
        QTest::newRow("two days") << 20 << 21 << false;
        QTest::newRow("more parts than days") << 3 << 9 << false;
        QTest::newRow("in the caller's transaction") << 0 << 59 << true;
    }
    void partsGiveTheRowsOfOneRead()
    {
        QFETCH(int, startDay);
        QFETCH(int, endDay);
        QFETCH(bool, inTransaction);
        const QDate first(2024, 1, 1);
        insertDays(db(), first, 60);
        const ReportDefinition &d = lineQuery(QStringLiteral("bbxsdmx"));
        const ReportQuery q = d.query(db(), first.addDays(startDay), first.addDays(endDay), {});
        QVERIFY(q.ordersByDateRange());
        if (!db().isServer() && ParallelReads::threads() > 1 && !inTransaction)
            QVERIFY(ParallelReads(db()).parallel());
        std::unique_ptr<Transaction> t;
        if (inTransaction) {
            t = std::make_unique<Transaction>(db());
            // What the caller wrote and not yet committed is in the figures.
            db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH, QK) values ('NEW', '2024-01-31 00:00:00', 'T', 0)"));
            db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SL) values ('NEW', 'G9', 7)"));
        }
        const QStringList expected = readAtOnce(db(), q);
        const qsizetype days = std::min(endDay, 59) - std::max(startDay, 0) + 1;
        QCOMPARE(expected.size(), days * 9 + (inTransaction ? 1 : 0));
        const ReportResult r = ReportRun::run(db(), q);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(cells(*r.table), expected);
        // The window's own run: the same rows, footer count and sums.
        ReportModel model;
        model.setTable(d.run(db(), first.addDays(startDay), first.addDays(endDay)).table);
        QCOMPARE(model.rowCount(), int(expected.size()));
        QCOMPARE(model.sum(QStringLiteral("JE")), 10.05 * double(days)); // three approved documents a day
        model.setFilter(QStringLiteral("名称3"), {QStringLiteral("SPMC")});
        int named = 0;
        for (int day = std::max(startDay, 0); day <= std::min(endDay, 59); ++day)
            named += day % 7 == 3 ? 3 : 0;
        QCOMPARE(model.rowCount(), named);
    }

    // A column the statement does not type takes its kind from its first value; parts that
    // took it differently are not joined, and the run is one read.
    void partsOfAnUntypedColumn()
    {
        db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('A', 'x', '2024-01-01 09:00:00', 1), "
                                    "('B', 'x', '2024-06-30 09:00:00', 2), ('C', 'x', '2024-12-31 09:00:00', 3)"));
        ReportQuery q(QStringLiteral("select ID, case when ID='A' then null else JE * 2 end as E from SRD_ZB"));
        q.dateRange(QStringLiteral("RQ"), QDate(2024, 1, 1), QDate(2024, 12, 31)).orderBy(QStringLiteral("RQ, ID"));
        const QStringList expected = readAtOnce(db(), q);
        QCOMPARE(expected.size(), 3);
        const ReportResult r = ReportRun::run(db(), q);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(cells(*r.table), expected);
    }

    void ordersByDateRange_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("byDate");
        QTest::newRow("date then number") << "z.RQ, z.ID" << true;
        QTest::newRow("other spelling, ascending") << " Z.rq  asc ,ID" << true;
        QTest::newRow("date alone") << "z.RQ" << true;
        QTest::newRow("descending") << "z.RQ desc, z.ID" << false;
        QTest::newRow("another column first") << "z.ID, z.RQ" << false;
        QTest::newRow("a longer name") << "z.RQX, z.ID" << false;
        QTest::newRow("no ordering") << "" << false;
    }
    void ordersByDateRange()
    {
        QFETCH(QString, ordering);
        QFETCH(bool, byDate);
        ReportQuery q(QStringLiteral("select * from XSD_ZB z"));
        q.dateRange(QStringLiteral("z.RQ"), First, Last).orderBy(ordering);
        QCOMPARE(q.ordersByDateRange(), byDate);
        QVERIFY(!ReportQuery().orderBy(QStringLiteral("z.RQ")).ordersByDateRange()); // no range
    }

    // Joined parts give back every text, number and missing value of each part, in order, and
    // the quick filter finds texts of every part.
    void joinedParts()
    {
        const QString longText(300, QLatin1Char('x'));
        std::vector<ReportTable> parts;
        parts.push_back(textTable({QStringLiteral("苹果"), QStringLiteral("苹果"), QVariant()}));
        parts.push_back(textTable({}));
        parts.push_back(textTable({QStringLiteral("苹果"), longText, 2.5}));
        parts.push_back(textTable({QString(), QStringLiteral("梨 Pear")}));
        ReportTable table = textTable({QStringLiteral("梨")});
        QVERIFY(table.join(parts));
        const QStringList all{"梨", "苹果", "苹果", "", "苹果", longText, "2.5", "", "梨 Pear"};
        QCOMPARE(texts(table), all);
        QCOMPARE(table.matching({0}, QStringLiteral("梨")), (QVector<int>{0, 8}));
        QCOMPARE(table.matching({0}, QStringLiteral("pEAR")), QVector<int>{8});
        QCOMPARE(table.matching({0}, QStringLiteral("2.5")), QVector<int>{6});
        for (const ReportTable &p : parts)
            QCOMPARE(p.rowCount(), 0);
        // A part holding the column as numbers is not joined, and nothing changes.
        ReportTable numbers;
        numbers.addColumn(QStringLiteral("T"), ReportTable::Storage::Number);
        RowReader::Cell cell;
        cell.kind = RowReader::Cell::Kind::Number;
        cell.number = 4;
        numbers.appendRow(&cell);
        std::vector<ReportTable> other;
        other.push_back(textTable({QStringLiteral("a")}));
        other.push_back(std::move(numbers));
        QVERIFY(!table.join(other));
        QCOMPARE(texts(table), all);
        QCOMPARE(other.front().rowCount(), 1);
    }
    // Columns of many texts, past the size from which their blocks are mapped on their own:
    // every text comes back, also in a copy and after joining.
    void largeColumnsComeBackWhole()
    {
        QVariantList first, second;
        for (int i = 0; i < 70000; ++i) {
            first << QStringLiteral("商品%1").arg(i);
            second << (i % 5 ? QVariant(QStringLiteral("code-%1").arg(i * 7)) : QVariant());
        }
        ReportTable table = textTable(first);
        const QStringList expected = texts(table);
        QCOMPARE(expected.size(), 70000);
        QCOMPARE(expected.at(69999), QStringLiteral("商品69999"));
        ReportTable copy = table;
        copy = table; // over a block already mapped
        QCOMPARE(texts(copy), expected);
        std::vector<ReportTable> parts;
        parts.push_back(textTable(second));
        parts.push_back(std::move(copy));
        QVERIFY(table.join(parts));
        QCOMPARE(table.rowCount(), 210000);
        QCOMPARE(texts(table).mid(0, 70000), expected);
        QCOMPARE(table.text(70000 + 7, 0), QStringLiteral("code-49"));
        QCOMPARE(table.text(70000 + 5, 0), QString());
        QCOMPARE(texts(table).mid(140000), expected);
        QCOMPARE(table.matching({0}, QStringLiteral("商品69999")), (QVector<int>{69999, 209999}));
    }
};

QTEST_GUILESS_MAIN(TestReportRun)
#include "tst_reportrun.moc"
