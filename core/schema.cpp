/*
 * Defines every table of the shop database as static data and turns it into SQL for SQLite or
 * PostgreSQL. Small helpers build the Column values, buildTables lists the tables, and tables()
 * caches that list for table(), create() and seed(). create() picks each column's SQL type for the
 * engine and makes any missing table. It adds a unique index where a key is given, then the
 * numbered extra indexes. seed() inserts the starting rows, each only when absent, so both can run
 * again on an existing database; seed() needs the tables create() makes.
 */
#include "core/schema.h"

#include "core/database.h"

namespace {

using Schema::Column;
using Schema::Table;
using Schema::Type;

// Column makers used by every table below. T is text with an optional length (0 by default) and Tn
// is text marked NOT NULL. N is a NUMERIC column, L and Ln are integers (Ln NOT NULL), D is a date
// kept as text, and B is a flag stored as an integer. For example, T("BZ", 50) yields name BZ,
// Type::Text, length 50, nullable.
Column T(const char *name, int length = 0) { return {QString::fromLatin1(name), Type::Text, length}; }
Column Tn(const char *name, int length) { return {QString::fromLatin1(name), Type::Text, length, true}; }
Column N(const char *name) { return {QString::fromLatin1(name), Type::Number}; }
Column L(const char *name) { return {QString::fromLatin1(name), Type::Integer}; }
Column Ln(const char *name) { return {QString::fromLatin1(name), Type::Integer, 0, true}; }
Column D(const char *name) { return {QString::fromLatin1(name), Type::DateTime}; }
Column B(const char *name) { return {QString::fromLatin1(name), Type::Flag}; }

// The nine goods columns that sales, purchase and stocktaking lines all copy right after ID, so in
// each of those line tables SPBM is the second column and YXQZ the tenth.
QVector<Column> goodsAttributes()
{
    return {T("SPBM", 50), T("SPMC", 50), T("TXM", 50), T("XH", 50), T("DW", 50),
            T("JX", 50),   T("SCCJ", 50), T("SCPH", 50), D("YXQZ")};
}

// Header columns shared by XSD_ZB (isReturn false) and XTD_ZB (true). Only the middle part
// differs: a return gets the single SF column and a sale the six from SK to SS_DJQ. A sale header
// therefore has 9 + 6 + 6 = 21 columns and a return 9 + 1 + 6 = 16.
QVector<Column> salesHeader(bool isReturn)
{
    QVector<Column> c{T("ID", 16), D("RQ"), T("SJ", 50), T("KHBM", 50), T("KHMC", 50),
                      T("JBR", 50), T("ZDR", 50), N("ZSL"), N("ZJE")};
    if (isReturn)
        c << N("SF");
    else
        c << N("SK") << N("ZL") << N("SS") << N("SS_CZ") << N("SS_SK") << N("SS_DJQ");
    // The common tail follows the part that differs, so its columns sit at different positions: QK
    // is the 16th column of a sale header and the 11th of a return.
    c << N("QK") << N("HK") << N("ZML") << N("JF") << T("BZ", 50) << T("SH", 50);
    return c;
}

// XSD_MX and XTD_MX both take this list: ID, the nine goods columns, then 13 more, 23 in all.
QVector<Column> salesLines()
{
    QVector<Column> c{T("ID", 16)};
    c << goodsAttributes();
    c << N("ZQDJ") << N("SL") << N("ZK") << N("DJ") << N("JE") << N("JJ") << N("ML") << B("TDZ")
      << B("TJF") << N("TJFJE") << N("MXJF") << T("JFGZ", 50) << T("BZ", 50);
    return c;
}

// Only the money column's name varies: RKD_ZB passes SF and THD_ZB passes SS, and both land as the
// ninth column, between ZJE and QK.
QVector<Column> purchaseHeader(const char *paid)
{
    return {T("ID", 16), D("RQ"), T("GHSBM", 50), T("GHSMC", 50), T("JBR", 50), T("ZDR", 50),
            N("ZSL"),    N("ZJE"), N(paid),       N("QK"),        N("HK"),      T("BZ", 50),
            T("SH", 50)};
}

// RKD_MX passes true and gets ZQDJ and ZK before DJ; THD_MX passes false, so its DJ comes right
// after the goods columns.
QVector<Column> purchaseLines(bool withDiscount)
{
    QVector<Column> c{T("ID", 16)};
    c << goodsAttributes();
    if (withDiscount)
        c << N("ZQDJ") << N("ZK");
    c << N("DJ") << N("SL") << N("JE") << T("BZ", 50);
    return c;
}

// One list for both SKD_MX and FKD_MX, so a change here alters both tables.
QVector<Column> settlementLines()
{
    return {T("ID", 16), T("DJLX", 50), T("DJ_ID", 50), D("RQ"),  T("JBR", 50), T("ZDR", 50),
            N("ZSL"),    N("ZJE"),      N("SS"),        N("QK"),   N("BCSK"),    T("BZ", 50)};
}

// The list order is the order tables() returns and create() builds in. The third member of each
// entry becomes a unique index. Master tables key on BM and document headers on ID, while line
// tables take none because one ID carries many lines. A table with an empty key gets no unique
// index at all.
QVector<Table> buildTables()
{
    const QStringList byCode{QStringLiteral("BM")};
    const QStringList byId{QStringLiteral("ID")};
    QVector<Table> t;
    // Master data
    t.append({"BM_SP",
              {T("BM", 50), T("MC", 100), T("TXM", 50), T("XH", 50), T("DW", 100), T("JX", 50),
               T("SCCJ", 100), T("PZWH", 50), T("LB", 50), T("JP", 50), N("JJ"), N("LSJ"), N("SJ1"),
               N("SJ2"), N("SJ3"), N("SJ4"), N("SJ5"), B("TDZ"), B("TJF"), T("JFGZ", 50), N("KCXX"),
               N("TSL"), N("TJE"), T("TP", 255), T("BZ", 200)},
              byCode});
    t.append({"BM_SPLB", {T("BM", 50), T("MC", 50), T("JFGZ", 50)}, byCode});
    t.append({"BM_KH",
              {T("BM", 50), T("MC", 50), T("KH", 50), T("JP", 50), T("LJ", 50), T("XB", 50),
               T("DH", 50), T("QTDH", 100), T("QQ", 50), D("SR"), D("SRBAK"), T("DW", 100),
               T("DZ", 100), T("ZJLX", 50), T("ZJ", 50), T("JSR", 50), T("JSRBM", 50), N("JSRJF"),
               T("JB", 50), T("JG", 50), N("ZK"), B("TSJ"), N("ZJF"), N("DXJF"), N("SYJF"),
               N("LJXF"), N("ZHYE"), N("ZHQK"), D("RQ"), D("ZJRQ"), B("QF"), T("BZ", 50)},
              byCode});
    t.append({"BM_KHJB", {T("BM", 50), T("MC", 50), N("ZK"), N("QJF"), N("ZJF")}, byCode});
    t.append({"BM_GHS",
              {T("BM", 50), T("MC", 50), T("LXR", 50), T("DH", 50), T("DZ", 50), N("LJJE"),
               N("ZHQK"), T("BZ", 50)},
              byCode});
    t.append({"BM_YG",
              {T("BM", 50), T("MC", 50), T("DLMC", 50), T("MM", 50), T("ZW", 50), T("DH", 50),
               T("DZ", 50), D("SR"), D("SRBZ"), T("BZ", 50), T("QX1"), T("QX2"), T("QX3"), T("QX4"),
               T("QXQT")},
              byCode});
    t.append({"BM_XM", {T("BM", 50), T("MC", 50), B("SZ")}, byCode});
    t.append({"BM_JFSP",
              {T("BM", 50), T("MC", 100), T("XH", 50), T("DW", 100), N("KCSL"), N("JF"), T("BZ", 200)},
              byCode});
    // BM_GSXX has no key; seed() inserts its row only while the table is empty.
    t.append({"BM_GSXX",
              {T("GSMC"), T("DH"), T("DZ"), T("LOG"), T("BF"), T("MR_GHS"), T("MR_GHSMC"), T("MR_KH"),
               T("MR_KHMC"), N("XJF")},
              {}});
    // BM_JP is unique on MC rather than on a code.
    t.append({"BM_JP", {T("MC"), T("JP")}, {QStringLiteral("MC")}});
    t.append({"BM_TXM",
              {T("ID", 50), L("XH"), T("SPBM", 50), T("SPMC", 50), T("TXH", 50), L("SL"), N("LSJ"),
               N("SJ1"), T("TXM", 50)},
              {}});
    // Documents
    t.append({"XSD_ZB", salesHeader(false), byId});
    t.append({"XSD_MX", salesLines(), {}});
    t.append({"XTD_ZB", salesHeader(true), byId});
    t.append({"XTD_MX", salesLines(), {}});
    t.append({"RKD_ZB", purchaseHeader("SF"), byId});
    t.append({"RKD_MX", purchaseLines(true), {}});
    t.append({"THD_ZB", purchaseHeader("SS"), byId});
    t.append({"THD_MX", purchaseLines(false), {}});
    t.append({"PDD_ZB",
              {T("ID", 16), D("RQ"), T("JBR", 50), T("ZDR", 50), N("ZSL"), N("ZJE"), T("BZ", 50),
               T("SH", 50)},
              byId});
    {
        QVector<Column> c{T("ID", 16)};
        c << goodsAttributes();
        c << N("SL") << N("XSL") << N("YKSL") << N("XJE") << N("YKJE") << N("JE") << T("BZ", 50);
        t.append({"PDD_MX", c, {}});
    }
    t.append({"SKD_ZB",
              {T("ID", 16), D("RQ"), T("KHBM", 50), T("KHMC", 50), T("JBR", 50), T("ZDR", 50),
               N("SS"), N("CS"), T("BZ", 50), T("SH", 50)},
              byId});
    t.append({"SKD_MX", settlementLines(), {}});
    t.append({"FKD_ZB",
              {T("ID", 16), D("RQ"), T("GHSBM", 50), T("GHSMC", 50), T("JBR", 50), T("ZDR", 50),
               N("SS"), T("BZ", 50), T("SH", 50)},
              byId});
    t.append({"FKD_MX", settlementLines(), {}});
    // SRD_ZB and ZCD_ZB have identical columns and no line tables.
    t.append({"SRD_ZB", {T("ID", 16), T("XM", 50), D("RQ"), N("JE"), T("BZ", 200)}, byId});
    t.append({"ZCD_ZB", {T("ID", 16), T("XM", 50), D("RQ"), N("JE"), T("BZ", 200)}, byId});
    t.append({"CZD_ZB",
              {T("ID", 16), T("KH", 50), D("RQ"), N("JE"), N("ZS"), N("ZJE"), N("ZSJF"), T("BZ", 200),
               T("SH", 1)},
              byId});
    t.append({"DJF_ZB",
              {T("ID", 50), T("JBR", 50), T("KHBM", 50), T("KH", 50), D("RQ"), N("BCJF"), N("ZSL"),
               T("BZ", 200), T("SH", 1)},
              byId});
    t.append({"DJF_MX",
              {T("ID", 50), T("SPBM", 50), T("SPMC", 50), T("DW", 50), N("SL"), N("JF"), T("BZ", 200)},
              {}});
    // JF_XG's ID is NOT NULL but not unique, so several rows may share it.
    t.append({"JF_XG",
              {Tn("ID", 20), D("RQ"), T("KHBM", 50), T("KHMC", 50), N("ZJF"), N("DXJF"), N("SYJF"),
               N("X_ZJF"), N("X_DXJF"), N("X_SYJF")},
              {}});
    // Stock
    t.append({"KC_KCDTB",
              {T("SPBM", 50), T("SCPH"), D("YXQZ"), N("KCSL"), N("KCJE"), N("CBJJ")},
              {QStringLiteral("SPBM"), QStringLiteral("SCPH")}});
    // System tables
    t.append({"GG_XZ", {Tn("YGBM", 10), Tn("DJLX", 10), Tn("RQ", 10), L("DJSL")}, {}});
    // GG_DJ is unique on DM, the code seed() checks before inserting each print format.
    t.append({"GG_DJ", {T("DM", 10), T("MC", 50), T("DZ", 100)}, {QStringLiteral("DM")}});
    // GG_BD has NOT NULL BBName and XH but no unique key; extraIndexes gives BBName a plain index.
    t.append({"GG_BD", {Tn("BBName", 50), Ln("XH"), T("T_Name", 50), L("T_KD"), T("T_XS", 10)}, {}});
    t.append({"GG_XTB", {T("MC", 50), T("SM", 50), T("XZ", 1)}, {}});
    return t;
}

// On the server text is citext (=, LIKE and unique keys without regard to case, as NOCASE) in
// the byte-order collation, so orderings match the file's. Dates stay text there too, so every
// comparison and ordering is the same, but a value that is not a date is refused.
QString serverType(const Column &column)
{
    switch (column.type) {
    case Type::Text:
        return QStringLiteral("citext COLLATE \"C\"");
    case Type::DateTime:
        // The column is passed in, not just its type, because the check names the column.
        // QString::arg fills every %1, so D("RQ") gives CHECK (RQ = '' OR RQ::timestamp IS NOT
        // NULL).
        return QStringLiteral("citext COLLATE \"C\" CHECK (%1 = '' OR %1::timestamp IS NOT NULL)").arg(column.name);
    case Type::Number:
        return QStringLiteral("NUMERIC");
    case Type::Integer:
    // Flags and integers share BIGINT here, as they share INTEGER in SQLite.
    case Type::Flag:
        return QStringLiteral("BIGINT");
    }
    // Reached only for a value outside the five enumerators, since every case above returns.
    return QStringLiteral("citext");
}

QString sqlType(Type type)
{
    // SQLite types: a date column gets the same NOCASE text type as plain text, so dates are
    // stored and compared as the strings written.
    switch (type) {
    case Type::Text:
    case Type::DateTime:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case Type::Number:
        return QStringLiteral("NUMERIC");
    case Type::Integer:
    case Type::Flag:
        return QStringLiteral("INTEGER");
    }
    return QStringLiteral("TEXT");
}

// Line tables and lookups that every screen runs: index them.
const QList<QPair<QString, QString>> &extraIndexes()
{
    // Each pair is a table and a column list that create() pastes verbatim into the index, so
    // "YGBM, DJLX, RQ" makes one three-column index. Names come from the position in this list:
    // the ninth entry becomes ix_XSD_MX_9. Append new entries at the end. Inserting one earlier
    // shifts the numbers of all later ones, and IF NOT EXISTS checks the names, not the columns.
    static const QList<QPair<QString, QString>> list{
        {"XSD_MX", "ID"},  {"XTD_MX", "ID"}, {"RKD_MX", "ID"}, {"THD_MX", "ID"}, {"PDD_MX", "ID"},
        {"SKD_MX", "ID"},  {"FKD_MX", "ID"}, {"DJF_MX", "ID"}, {"XSD_MX", "SPBM"},
        {"BM_SP", "TXM"},  {"BM_SP", "LB"},  {"GG_BD", "BBName"}, {"GG_XZ", "YGBM, DJLX, RQ"},
        {"BM_YG", "DLMC"}, {"BM_TXM", "ID"}};
    return list;
}

} // namespace

namespace Schema {

const QVector<Table> &tables()
{
    // Built on the first call and kept for the program's life, so table() can hand out pointers
    // into it.
    static const QVector<Table> all = buildTables();
    return all;
}

const Table *table(const QString &name)
{
    // Linear scan comparing names without regard to case; it returns the first match, or nullptr
    // when no table has that name. For example, table("xsd_zb") finds XSD_ZB.
    for (const Table &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString columnDefinition(const Column &column, Database::Engine engine)
{
    // For example, D("RQ") gives "RQ TEXT COLLATE NOCASE" on SQLite, and Tn("ID", 20) gives "ID
    // TEXT COLLATE NOCASE NOT NULL".
    QString def = column.name + QLatin1Char(' ')
                  + (engine == Database::Engine::PostgreSQL ? serverType(column) : sqlType(column.type));
    if (column.notNull)
        def += QStringLiteral(" NOT NULL");
    return def;
}

bool isShopDatabase(const Database &db)
{
    // Both tables must exist; a file holding only one of them counts as foreign.
    return db.hasTable(QStringLiteral("BM_YG")) && db.hasTable(QStringLiteral("BM_GSXX"));
}

void create(const Database &db)
{
    // The extension comes first because every text and date column on the server is citext.
    if (db.isServer())
        db.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    for (const Table &t : tables()) {
        QStringList defs;
        for (const Column &c : t.columns)
            defs << columnDefinition(c, db.engine());
        // The server has no rowid: its own key orders the rows as they were inserted. Last, so
        // the columns keep their places.
        if (db.isServer())
            defs << Database::SurrogateKey + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        // IF NOT EXISTS leaves an existing table as it is, so a column added to a definition
        // reaches only tables made afterwards.
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, defs.join(QStringLiteral(", "))));
        if (!t.uniqueKey.isEmpty()) {
            // Named ux_<table>, e.g. ux_BM_SP on (BM) or ux_KC_KCDTB on (SPBM, SCPH).
            db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_%1 ON %1 (%2)")
                           .arg(t.name, t.uniqueKey.join(QStringLiteral(", "))));
        }
    }
    // n numbers the indexes across the whole list, not per table.
    int n = 0;
    for (const auto &[tableName, cols] : extraIndexes()) {
        // arg(tableName) fills both %1 markers, then %2 takes the counter and %3 the column list,
        // so the first entry becomes CREATE INDEX IF NOT EXISTS ix_XSD_MX_1 ON XSD_MX (ID).
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2 ON %1 (%3)")
                       .arg(tableName)
                       .arg(++n)
                       .arg(cols));
    }
}

const QVector<PrintFormatRow> &printFormats()
{
    // Codes mix upper and lower case. GG_DJ.DM is NOCASE text on SQLite and citext on the server,
    // so the lookup in seed() matches them without regard to case.
    static const QVector<PrintFormatRow> rows{
        {"xsd", "销售单打印格式", "销售单打印格式.frf"},
        {"xtd", "销售退货单打印格式", "销售退货单打印格式.frf"},
        {"rkd", "采购入库单打印格式", "采购入库单打印格式.frf"},
        {"thd", "采购退货单打印格式", "采购退货单打印格式.frf"},
        {"pdd", "盘点单打印格式", "盘点单打印格式.frf"},
        {"skd", "收款单打印格式", "收款单打印格式.frf"},
        {"fkd", "付款单打印格式", "付款单打印格式.frf"},
        {"srd", "其他收入单打印格式", "其他收入单打印格式.frf"},
        {"zcd", "费用支出单打印格式", "费用支出单打印格式.frf"},
        {"CZD", "充值单打印格式", "充值单打印格式.frf"},
        {"djf", "积分兑换单打印格式", "积分兑换单打印格式.frf"},
        {"kc_kcdtb", "库存明细表打印格式", "库存明细表打印格式.frf"},
        {"pos_xsd", "前台销售小票打印格式", "前台销售小票打印格式.frf"},
        {"pos_xtd", "前台退货小票打印格式", "前台退货小票打印格式.frf"},
        {"TXM", "条形码打印格式", "条形码打印格式.frf"},
        {"bb_xsd", "销售单查询打印格式", "销售单查询打印格式.frf"},
        {"bb_xtd", "销售退货单查询打印格式", "销售退货单查询打印格式.frf"},
        {"bb_rkd", "采购入库单查询打印格式", "采购入库单查询打印格式.frf"},
        {"bb_thd", "采购退货单查询打印格式", "采购退货单查询打印格式.frf"},
        {"bb_pdd", "盘点单查询打印格式", "盘点单查询打印格式.frf"},
        {"bb_skd", "收款单查询打印格式", "收款单查询打印格式.frf"},
        {"bb_fkd", "付款单查询打印格式", "付款单查询打印格式.frf"},
        {"bb_srd", "其他收入单查询打印格式", "其他收入单查询打印格式.frf"},
        {"bb_zcd", "费用支出单查询打印格式", "费用支出单查询打印格式.frf"},
        {"bb_czd", "充值单查询打印格式", "充值单查询打印格式.frf"},
        {"bb_djf", "积分兑现单查询打印格式", "积分兑现单查询打印格式.frf"},
        {"bb_rkdmx", "采购入库明细查询打印格式", "采购入库明细查询打印格式.frf"},
        {"bb_thdmx", "采购退货明细查询打印格式", "采购退货明细查询打印格式.frf"},
        {"bb_xsdmx", "销售明细查询打印格式", "销售明细查询打印格式.frf"},
        {"bb_xtdmx", "销售退货明细查询打印格式", "销售退货明细查询打印格式.frf"},
        {"bb_fkdmx", "付款明细查询打印格式", "付款明细查询打印格式.frf"},
        {"bb_skdmx", "收款明细查询打印格式", "收款明细查询打印格式.frf"},
        {"bb_xsd_HZ", "销售汇总打印格式", "销售汇总打印格式.frf"},
        {"BB_LSZ", "流水账打印格式", "流水账打印格式1.frf"},
    };
    return rows;
}

void seed(const Database &db)
{
    // The administrator is found by login name DLMC, not by code, so an existing sa row with any
    // code stops the insert.
    if (!db.exists(QStringLiteral("select 1 from BM_YG where DLMC=?"), {QStringLiteral("sa")})) {
        db.execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                  "values (?, ?, ?, ?, '', '', '', '', ?)"),
                   {AdministratorCode, QStringLiteral("系统管理员"), QStringLiteral("sa"),
                    QStringLiteral("735"), QStringLiteral("QX-1011121314151617")});
    }
    // The walk-in customer is found by WalkInCustomerCode and created with ZK at 1 and its other
    // numbers at 0.
    if (!db.exists(QStringLiteral("select 1 from BM_KH where BM=?"), {WalkInCustomerCode})) {
        db.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, TSJ, ZJF, DXJF, SYJF, JSRJF, "
                                  "LJXF, ZHYE, ZHQK, QF) values (?, ?, ?, ?, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                   {WalkInCustomerCode, QStringLiteral("零售客户"), QStringLiteral("LSKH"),
                    QStringLiteral("原价")});
    }
    // Any row at all in BM_GSXX stops this insert, keeping the table at one row when seed()
    // repeats; the row names the walk-in customer as MR_KH.
    if (!db.exists(QStringLiteral("select 1 from BM_GSXX"))) {
        db.execute(QStringLiteral("insert into BM_GSXX (GSMC, DH, DZ, LOG, BF, MR_GHS, MR_GHSMC, MR_KH, "
                                  "MR_KHMC, XJF) values (?, '', '', '', '', '', '', ?, ?, 1)"),
                   {QStringLiteral("Corvane超市"), WalkInCustomerCode, QStringLiteral("零售客户")});
    }
    // The whole table list goes in only when GG_XTB is empty. A table already partly filled is
    // left as it is, so an entry added to this list reaches only fresh databases.
    if (!db.exists(QStringLiteral("select 1 from GG_XTB"))) {
        const QList<QPair<QString, QString>> list{
            {"BM_SP", "商品信息"},       {"BM_SPLB", "商品类别"},   {"BM_KH", "会员信息"},
            {"BM_KHJB", "会员级别"},     {"BM_GHS", "供应商信息"},  {"BM_YG", "员工信息"},
            {"BM_XM", "收支项目"},       {"BM_JFSP", "积分商品"},   {"KC_KCDTB", "库存明细"},
            {"XSD_ZB", "销售单"},        {"XSD_MX", "销售单明细"},  {"XTD_ZB", "销售退货单"},
            {"XTD_MX", "销售退货单明细"}, {"RKD_ZB", "采购入库单"}, {"RKD_MX", "采购入库单明细"},
            {"THD_ZB", "采购退货单"},    {"THD_MX", "采购退货单明细"}, {"PDD_ZB", "盘点单"},
            {"PDD_MX", "盘点单明细"},    {"SKD_ZB", "收款单"},      {"SKD_MX", "收款单明细"},
            {"FKD_ZB", "付款单"},        {"FKD_MX", "付款单明细"},  {"SRD_ZB", "其他收入单"},
            {"ZCD_ZB", "费用支出单"},    {"CZD_ZB", "充值单"},      {"DJF_ZB", "积分兑换单"},
            {"DJF_MX", "积分兑换单明细"}};
        for (const auto &[name, description] : list)
            db.execute(QStringLiteral("insert into GG_XTB (MC, SM, XZ) values (?, ?, 'F')"),
                       {name, description});
    }
    // Checked one code at a time, unlike GG_XTB, so a row appended to printFormats reaches an
    // existing database the next time seed() runs.
    for (const PrintFormatRow &row : printFormats()) {
        if (!db.exists(QStringLiteral("select 1 from GG_DJ where DM=?"), {row.code}))
            db.execute(QStringLiteral("insert into GG_DJ (DM, MC, DZ) values (?, ?, ?)"),
                       {row.code, row.name, row.file});
    }
}

} // namespace Schema
