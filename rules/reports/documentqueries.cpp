/*
 * Defines the grid reports over documents. There is one header query per document kind, line
 * queries that join each approved header to its lines, and two counter variants cut from the sales
 * queries. Each definition is a ReportDefinition value built from small column helpers and then
 * finished in one pass that marks approval columns and number-typed columns. Both lists are built
 * once, on the first call to their all(), and kept until the program ends, so pointers from find()
 * stay valid. The counter queries copy a definition out of those lists and trim the copy, which
 * leaves the shared lists unchanged.
 */
#include "rules/reports/documentqueries.h"

namespace {

// A plain text column; the field name is read as Latin-1 and the caption as UTF-8, and 80 is the
// default width.
GridColumn col(const char *field, const char *caption, int width = 80)
{
    return GridColumn::text(QString::fromLatin1(field), QString::fromUtf8(caption), width);
}

GridColumn money(const char *field, const char *caption)
{
    // Shown with two decimals and no thousands grouping.
    return col(field, caption).format(QStringLiteral("#0.00"));
}

// Every document number column shares this caption and a width of 130.
GridColumn number(const char *field) { return col(field, "单号", 130); }
GridColumn date(const char *field, const char *caption)
{
    // Marked DateTime, so typeNumbers() leaves it alone.
    return col(field, caption, 150).kindIs(ColumnKind::DateTime);
}

// Amounts, quantities and points show as numbers even when the first row has none.
void typeNumbers(QVector<ReportDefinition> &list)
{
    // Names match without case, and only columns still of kind Auto change, so dates and any kind
    // set earlier are kept.
    static const QStringList numbers{"ZSL", "ZJE", "SK", "ZL", "SS", "SS_CZ", "SS_SK", "SS_DJQ", "QK", "HK",
                                     "ZML", "JF", "SF", "JE", "BCJF", "ZQDJ", "SL", "ZK", "DJ", "JJ", "ML",
                                     "MXJF", "BCSK"};
    for (ReportDefinition &d : list)
        for (GridColumn &c : d.columns)
            if (c.kind == ColumnKind::Auto && numbers.contains(c.field, Qt::CaseInsensitive))
                c.kind = ColumnKind::Number;
}

// A linear search that ignores case. The pointer points into `list` and is valid only while that
// list lives.
const ReportDefinition *findIn(const QVector<ReportDefinition> &list, const QString &name)
{
    for (const ReportDefinition &d : list)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList fields(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// A document query over `table`: every column of its header rows, by date and number.
ReportDefinition headerQuery(const char *name, const char *caption, const char *menu, const char *table,
                             const char *printCode, const char *document)
{
    ReportDefinition d;
    d.name = QString::fromLatin1(name);
    d.caption = QString::fromUtf8(caption);
    d.menuId = QString::fromLatin1(menu);
    // select * brings every header column; only those named in `columns` get a caption, width or
    // format.
    d.select = QStringLiteral("select * from %1").arg(QLatin1String(table));
    d.dateColumn = QStringLiteral("RQ");
    // Rows sort by date, then by number.
    d.ordering = QStringLiteral("RQ, ID");
    d.printCode = QString::fromLatin1(printCode);
    // Printing and designing use the same code unless a caller sets them apart, as pdd does below.
    d.designCode = d.printCode;
    d.documentMenuId = QString::fromLatin1(document);
    return d;
}

QVector<ReportDefinition> documentQueries()
{
    using namespace ReportTexts;
    QVector<ReportDefinition> list;

    ReportDefinition xsd = headerQuery("bbxsd", "销售出库单查询", "CD_XSDCX", "XSD_ZB", "bb_xsd", "CD_XSD");
    // Only the sales header query shows the time SJ, the three SS_CZ, SS_SK and SS_DJQ parts and
    // the points JF.
    xsd.columns = {number("ID"), date("RQ", "日期"), col("SJ", "时间", 60), col("KHBM", "客户编码"),
                   col("KHMC", "客户名称", 100), col("JBR", "经办人"), col("ZDR", "制单人"),
                   col("ZSL", "总数量").sum(), money("ZJE", "总金额").sum(), money("SK", "收款").sum(),
                   money("ZL", "找零").sum(), money("SS", "现金金额").sum(), money("SS_CZ", "充值金额").sum(),
                   money("SS_SK", "刷卡金额").sum(), money("SS_DJQ", "代金券").sum(), money("QK", "欠款").sum(),
                   money("HK", "还款").sum(), money("ZML", "总毛利").sum(), col("JF", "本单积分"),
                   col("BZ", "备注", 120), col("SH", "审核", 60)};
    xsd.criteria = {auditCriterion(), debtCriterion()};
    xsd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "KHMC", "JBR", "BZ"})}};
    xsd.firstFooter = QStringLiteral("合计：");
    // ZML is the only cost column of the sales header query.
    xsd.costColumns = QStringList{QStringLiteral("ZML")};
    xsd.costRights = Rights::Copy::AtLogin;
    list << xsd;

    // Purchase receipts and returns differ in the paid column.
    auto purchase = [&](const char *name, const char *caption, const char *menu, const char *table,
                        const char *printCode, const char *document, const char *paid, const char *paidCaption) {
        // Receipts and returns share every column except the paid one, SF for receipts and SS for
        // returns, each with its own caption.
        ReportDefinition d = headerQuery(name, caption, menu, table, printCode, document);
        d.columns = {number("ID"), date("RQ", "日期"), col("GHSBM", "供货商编码"), col("GHSMC", "供货商名称", 100),
                     col("JBR", "经办人"), col("ZDR", "制单人"), col("ZSL", "总数量").sum(),
                     money("ZJE", "总金额").sum(), money(paid, paidCaption).sum(), money("QK", "欠款").sum(),
                     money("HK", "还款"), col("BZ", "备注", 120), col("SH", "审核", 60)};
        d.criteria = {auditCriterion(), debtCriterion()};
        d.filterChoices = {{QStringLiteral("全部"), fields({"ID", "GHSMC", "BZ"})}};
        return d;
    };
    list << purchase("bbrkd", "采购入库单查询", "CD_RKDCX", "RKD_ZB", "bb_rkd", "CD_RKD", "SF", "实付");
    list << purchase("bbthd", "采购退货单查询", "CD_THDCX", "THD_ZB", "bb_thd", "CD_THD", "SS", "实收");

    ReportDefinition xtd = headerQuery("bbxtd", "销售退货单查询", "CD_XTDCX", "XTD_ZB", "bb_xtd", "CD_XTD");
    xtd.columns = {number("ID"), date("RQ", "日期"), col("KHBM", "客户编码"), col("KHMC", "客户", 100),
                   col("JBR", "经办人"), col("ZDR", "制单人"), col("ZSL", "总数量").sum(), money("ZJE", "总金额"),
                   money("SF", "实付").sum(), money("QK", "欠款").sum(), money("HK", "还款"), col("JF", "积分"),
                   col("BZ", "备注", 120), col("SH", "审核", 60)};
    xtd.criteria = {auditCriterion(), debtCriterion()};
    xtd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "KHMC", "BZ"})}};
    list << xtd;

    ReportDefinition fkd = headerQuery("bbfkd", "付款单查询", "CD_FKDCX", "FKD_ZB", "bb_fkd", "CD_FKD");
    fkd.columns = {number("ID"), date("RQ", "日期"), col("GHSBM", "供货商编码"), col("GHSMC", "供货商名称", 100),
                   col("JBR", "经办人"), col("ZDR", "制单人"), money("SS", "收款").sum(), col("BZ", "备注", 120),
                   col("SH", "审核", 60)};
    // Payments and receipts take only the approval criterion, as they show no QK column.
    fkd.criteria = {auditCriterion()};
    fkd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "GHSMC", "BZ"})}};
    list << fkd;

    ReportDefinition skd = headerQuery("bbskd", "收款单查询", "CD_SKDCX", "SKD_ZB", "bb_skd", "CD_SKD");
    skd.columns = {number("ID"), date("RQ", "日期"), col("KHBM", "客户编码"), col("KHMC", "客户姓名", 100),
                   col("JBR", "经办人"), col("ZDR", "制单人"), money("SS", "实收").sum(), col("BZ", "备注", 120),
                   col("SH", "审核", 60)};
    skd.criteria = {auditCriterion()};
    skd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "KHMC", "BZ"})}};
    list << skd;

    auto otherMoney = [&](const char *name, const char *caption, const char *menu, const char *table,
                          const char *printCode, const char *document) {
        ReportDefinition d = headerQuery(name, caption, menu, table, printCode, document);
        // These queries end on BZ rather than SH, so the pass below gives them no approval column,
        // and they set no criteria.
        d.columns = {number("ID"), col("XM", "项目", 120), date("RQ", "日期"), col("JE", "金额").sum(),
                     col("BZ", "备注", 160)};
        d.filterChoices = {{QStringLiteral("全部"), fields({"ID", "XM", "BZ"})}};
        return d;
    };
    list << otherMoney("bbsrd", "其它收入单查询", "CD_SRDCX", "SRD_ZB", "bb_srd", "CD_SRD");
    list << otherMoney("bbzcd", "费用支出单查询", "CD_ZCDCX", "ZCD_ZB", "bb_zcd", "CD_ZCD");

    ReportDefinition pdd = headerQuery("bbpdd", "盘点单查询", "CD_PDDCX", "PDD_ZB", "bb_PDD", "CD_PDD");
    pdd.designCode = QStringLiteral("bb_pdd"); // the same GG_DJ row: codes compare without case
    pdd.columns = {number("ID"), date("RQ", "日期"), col("JBR", "经办人"), col("ZDR", "制单人"),
                   col("ZSL", "盈亏数量").sum(), money("ZJE", "盈亏金额").sum(), col("BZ", "备注", 120),
                   col("SH", "审核", 60)};
    pdd.criteria = {auditCriterion()};
    pdd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "BZ"})}};
    list << pdd;

    // Recharges and points redemptions list approved and unapproved documents alike.
    ReportDefinition czd = headerQuery("bbczd", "充值单查询", "CD_CZDCX", "CZD_ZB", "bb_czd", "CD_CZD");
    // The SH column has its own status caption and still becomes the approval column below, since
    // it comes last.
    czd.columns = {number("ID"), col("KH", "客户", 100), date("RQ", "日期"), col("JE", "金额").sum(),
                   col("BZ", "备注", 160), col("SH", "审核状态", 70)};
    czd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "KH", "BZ"})}};
    list << czd;

    // Designed and printed with one code of its own, so what is designed is what prints.
    ReportDefinition djf = headerQuery("bbdxjfd", "积分兑现单查询", "CD_DXJFCX", "DJF_ZB", "bb_djf", "CD_DXJF");
    djf.columns = {number("ID"), col("KH", "客户", 100), date("RQ", "日期"), col("BCJF", "兑现积分").sum(),
                   col("BZ", "备注", 160), col("SH", "审核状态", 70)};
    djf.filterChoices = {{QStringLiteral("全部"), fields({"ID", "KH", "BZ"})}};
    list << djf;

    // Every query whose last column is SH takes it as its approval column; in this list that
    // leaves out only the other income and expense queries.
    for (ReportDefinition &d : list) {
        if (d.columns.constLast().field == QLatin1String("SH"))
            d.approvalColumns = QStringList{QStringLiteral("SH")};
    }
    // Runs last, once every column exists.
    typeNumbers(list);
    return list;
}

// A line query of the sales kind: the header's date (and partner) in front of every line of an
// approved header, by date, number and goods code.
ReportDefinition lineQuery(const char *name, const char *caption, const char *menu, const QString &select,
                           const char *printCode, const char *document)
{
    ReportDefinition d;
    d.name = QString::fromLatin1(name);
    d.caption = QString::fromUtf8(caption);
    d.menuId = QString::fromLatin1(menu);
    d.select = select;
    d.dateColumn = QStringLiteral("z.RQ");
    // Only lines of approved headers appear; the condition has an empty label and binds the single
    // value 'T'.
    d.fixedConditions = {{QString(), QStringLiteral("z.SH=?"), {QStringLiteral("T")}}};
    d.criteria = {ReportTexts::lineDebtCriterion()};
    // The header's insertion order changes nothing (its number is unique) but lets the database
    // see that the headers come one by one, so it takes each one's lines in code order unsorted.
    // A line without a code comes first and lines of one code as entered, on either engine.
    d.ordering = QStringLiteral("z.RQ, z.ID, z.%1, x.SPBM nulls first, x.%1");
    d.printCode = QString::fromLatin1(printCode);
    d.designCode = d.printCode;
    d.documentMenuId = QString::fromLatin1(document);
    // By default the line queries filter on the number and the goods fields.
    d.filterChoices = {{QStringLiteral("全部"), fields({"ID", "SPMC", "SPBM"})}};
    return d;
}

QVector<GridColumn> goodsColumns()
{
    // Every line query shows these goods columns in this order, with the expiry date as a DateTime
    // column.
    return {col("SPBM", "商品编码"), col("SPMC", "商品名称", 120), col("TXM", "条形码", 110), col("XH", "型号"),
            col("DW", "单位", 50), col("SCCJ", "其他属性"), date("YXQZ", "有效期至")};
}

QVector<ReportDefinition> lineQueries()
{
    QVector<ReportDefinition> list;

    ReportDefinition xsd = lineQuery("bbxsdmx", "销售出库明细", "CD_XSDMXCX",
                                     QStringLiteral("select z.RQ as rq, z.KHBM as khbm, z.KHMC as khmc, x.* "
                                                    "from XSD_ZB z join XSD_MX x on x.ID=z.ID"),
                                     "bb_xsdmx", "CD_XSD");
    // The header's date and customer arrive under the lowercase aliases rq, khbm and khmc, so
    // these columns must use those names.
    xsd.columns = {number("ID"), date("rq", "开单日期"), col("khbm", "客户编码"), col("khmc", "客户姓名", 100)};
    xsd.columns << goodsColumns();
    xsd.columns << money("ZQDJ", "原价") << col("SL", "数量").sum() << col("ZK", "折扣", 50)
                << money("DJ", "单价") << money("JE", "金额").sum() << money("JJ", "进价").sum()
                << money("ML", "毛利").sum() << col("MXJF", "单本积分") << col("BZ", "备注", 120);
    // Besides the all-fields choice, each single field can be searched on its own.
    xsd.filterChoices = {{QStringLiteral("全部"), fields({"ID", "khmc", "SPMC", "BZ", "SPBM"})},
                         {QStringLiteral("单号"), fields({"ID"})},
                         {QStringLiteral("客户名称"), fields({"khmc"})},
                         {QStringLiteral("商品编码"), fields({"SPBM"})},
                         {QStringLiteral("商品名称"), fields({"SPMC"})},
                         {QStringLiteral("备注"), fields({"BZ"})}};
    xsd.firstFooter = QStringLiteral("合计：");
    // JJ and ML are the cost columns; together with ZQDJ and DJ they are also the price columns.
    xsd.costColumns = QStringList{QStringLiteral("JJ"), QStringLiteral("ML")};
    xsd.costRights = Rights::Copy::MenuRightsRow;
    xsd.priceColumns = QStringList{QStringLiteral("ZQDJ"), QStringLiteral("DJ"), QStringLiteral("JJ"), QStringLiteral("ML")};
    list << xsd;

    ReportDefinition xtd = lineQuery("bbxtdmx", "销售退货明细", "CD_XTDMXCX",
                                     QStringLiteral("select z.RQ as rq, z.KHMC as khmc, x.* "
                                                    "from XTD_ZB z join XTD_MX x on x.ID=z.ID"),
                                     "bb_xtdmx", "CD_XTD");
    // The select brings the header's date and customer, but only the number and the line fields
    // are shown.
    xtd.columns = {number("ID")};
    xtd.columns << goodsColumns();
    xtd.columns << col("ZQDJ", "原价") << col("SL", "数量").sum() << col("ZK", "折扣", 50) << money("DJ", "单价")
                << money("JE", "金额").sum() << money("JJ", "进价").sum() << money("ML", "毛利").sum()
                << col("BZ", "备注", 120);
    // Shares the sales lines' cost and price column lists.
    xtd.costColumns = xsd.costColumns;
    xtd.costRights = Rights::Copy::MenuRightsRow;
    xtd.priceColumns = xsd.priceColumns;
    list << xtd;

    // `formatted` picks two-decimal money columns for receipts and plain ones for returns.
    auto purchase = [&](const char *name, const char *caption, const char *menu, const char *header,
                        const char *lines, const char *printCode, const char *document, bool formatted) {
        ReportDefinition d = lineQuery(name, caption, menu,
                                       QStringLiteral("select z.RQ as rq, z.GHSBM as GHSBM, x.* from %1 z "
                                                      "join %2 x on x.ID=z.ID")
                                           .arg(QLatin1String(header), QLatin1String(lines)),
                                       printCode, document);
        d.columns = {number("ID")};
        d.columns << goodsColumns();
        d.columns << col("SL", "数量").sum();
        if (formatted)
            d.columns << money("DJ", "单价") << money("JE", "金额").sum();
        else
            d.columns << col("DJ", "单价") << col("JE", "金额").sum();
        d.columns << col("BZ", "备注", 120);
        // This footer caption uses an ASCII colon, while the sales queries use a full-width one.
        d.firstFooter = QStringLiteral("合计:");
        return d;
    };
    list << purchase("bbrkdmx", "采购入库明细", "CD_RKDMXCX", "RKD_ZB", "RKD_MX", "bb_rkdmx", "CD_RKD", true);
    list << purchase("bbthdmx", "采购退货明细", "CD_THDMXCX", "THD_ZB", "THD_MX", "bb_thdmx", "CD_THD", false);

    // Settlement lines: the header's date and approval decide, the line's own date and number order.
    auto settlement = [&](const char *name, const char *caption, const char *menu, const char *header,
                          const char *lines, const char *printCode, const char *document) {
        // The line table comes first as x; the header z supplies the approval condition set by
        // lineQuery().
        ReportDefinition d = lineQuery(name, caption, menu,
                                       QStringLiteral("select x.* from %1 x join %2 z on x.ID=z.ID")
                                           .arg(QLatin1String(lines), QLatin1String(header)),
                                       printCode, document);
        // Settlement lines take no debt criterion.
        d.criteria.clear();
        // Lines sort by their own date with undated ones first, then by number and the %1
        // placeholder.
        d.ordering = QStringLiteral("x.RQ nulls first, x.ID, x.%1");
        d.columns = {number("ID"), col("DJLX", "单据类型"), col("DJ_ID", "单据单号", 130), date("RQ", "日期"),
                     col("JBR", "经办人"), col("ZDR", "制单人"), col("ZSL", "总数量").sum(),
                     money("ZJE", "总金额").sum(), money("SS", "实收").sum(), money("QK", "欠款").sum(),
                     money("BCSK", "本次收款").sum(), col("BZ", "备注", 120)};
        d.filterChoices = {{QStringLiteral("全部"), fields({"ID", "DJ_ID", "DJLX", "BZ"})}};
        return d;
    };
    list << settlement("bbfkdmx", "付款单明细", "CD_FKDMXCX", "FKD_ZB", "FKD_MX", "bb_fkdmx", "CD_FKD");
    list << settlement("bbskdmx", "收款单明细", "CD_SKDMXCX", "SKD_ZB", "SKD_MX", "bb_skdmx", "CD_SKD");
    typeNumbers(list);
    return list;
}

} // namespace

namespace DocumentQueries {

const QVector<ReportDefinition> &all()
{
    // Built on the first call only. C++ guarantees a single initialisation even when first calls
    // run at once, and the list lives until the program ends.
    static const QVector<ReportDefinition> list = documentQueries();
    return list;
}

const ReportDefinition *find(const QString &name)
{
    // Null when no query has that name; names compare without case.
    return findIn(all(), name);
}

} // namespace DocumentQueries

namespace LineQueries {

const QVector<ReportDefinition> &all()
{
    // Built once on the first call, like the document list.
    static const QVector<ReportDefinition> list = lineQueries();
    return list;
}

const ReportDefinition *find(const QString &name)
{
    return findIn(all(), name);
}

} // namespace LineQueries

namespace {

// Without the fields in `dropped`, and with `hidden` never shown.
void trimColumns(ReportDefinition &d, const QStringList &dropped, const QStringList &hidden)
{
    QVector<GridColumn> kept;
    // Works on copies, so hidden() marks the kept copy and d.columns is replaced only at the end.
    // Field names compare with case here.
    for (GridColumn c : std::as_const(d.columns)) {
        if (dropped.contains(c.field))
            continue;
        if (hidden.contains(c.field))
            c.hidden();
        kept << c;
    }
    d.columns = kept;
}

// The counter's cut of a back-office query: today only, nothing printed or exported.
ReportDefinition counterCut(const ReportDefinition &base, const char *name)
{
    ReportDefinition d = base;
    d.name = QString::fromLatin1(name);
    // With the menu, print, design and document codes cleared, the copy no longer ties into the
    // back-office menu or printing.
    d.menuId.clear();
    d.printCode.clear();
    d.designCode.clear();
    d.documentMenuId.clear();
    d.costColumns.clear(); // hidden for every user, no right asked
    d.todayOnly = true;
    d.offersOutput = false;
    return d;
}

} // namespace

namespace CounterQueries {

ReportDefinition daySales()
{
    // SJ is dropped and ZML is kept but hidden, since cleared costColumns no longer hide it by
    // right.
    ReportDefinition d = counterCut(*DocumentQueries::find(QStringLiteral("bbxsd")), "bbposxsd");
    trimColumns(d, {QStringLiteral("SJ")}, {QStringLiteral("ZML")});
    return d;
}

ReportDefinition dayLines()
{
    ReportDefinition d = counterCut(*LineQueries::find(QStringLiteral("bbxsdmx")), "bbposxsdmx");
    // The new select no longer brings khbm, so that column is dropped too, along with MXJF; JJ and
    // ML stay hidden.
    d.select = QStringLiteral("select z.RQ as rq, z.KHMC as khmc, x.* from XSD_ZB z join XSD_MX x on x.ID=z.ID");
    trimColumns(d, {QStringLiteral("khbm"), QStringLiteral("MXJF")}, {QStringLiteral("JJ"), QStringLiteral("ML")});
    return d;
}

} // namespace CounterQueries
