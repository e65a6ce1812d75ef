/*
 * Builds the stock detail report. It defines the grid's columns and the fields the filter
 * searches, and builds the statement joining stock rows with goods, which run() passes to
 * ReportRun. It also decides which cost and value columns the user may not see, and deletes the
 * rows whose quantity is zero inside a transaction.
 */
#include "rules/stock/stockdetail.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/rights.h"

namespace StockDetail {

QStringList rangeTexts()
{
    // The texts follow the order of Range's values, All, NonZero, ZeroOnly, so a list index maps
    // to the enum value in the same place.
    return {QStringLiteral("全部商品"), QStringLiteral("不显示数量为零的商品"), QStringLiteral("只显示数量为零的商品")};
}

QVector<GridColumn> columns()
{
    using C = GridColumn;
    const QString money = QStringLiteral("0.00");
    // Narrow enough that 库存数量 shows beside the category tree without scrolling in the work
    // area of a 1024×768 screen.
    return {C::text(QStringLiteral("BM"), QStringLiteral("商品编码"), 80).footerLabel(QStringLiteral("合计:(0条)")),
            C::text(QStringLiteral("MC"), QStringLiteral("商品名称"), 120),
            C::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 95),
            C::text(QStringLiteral("XH"), QStringLiteral("型号"), 50),
            C::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性"), 60),
            C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 60),
            C::text(QStringLiteral("SCPH"), QStringLiteral("生产批号"), 65),
            C::text(QStringLiteral("CBJJ"), QStringLiteral("成本均价"), 65).format(money),
            C::text(QStringLiteral("KCSL"), QStringLiteral("库存数量"), 65).sum(),
            C::text(QStringLiteral("KCJE"), QStringLiteral("库存金额"), 80).format(money).sum(),
            C::text(QStringLiteral("LSJ"), QStringLiteral("零售价"), 70).format(money),
            C::text(QStringLiteral("SJ1"), QStringLiteral("售价一"), 70).format(money),
            C::text(QStringLiteral("SJ2"), QStringLiteral("售价二"), 70).format(money),
            C::text(QStringLiteral("SJ3"), QStringLiteral("售价三"), 70).format(money),
            C::text(QStringLiteral("SJ4"), QStringLiteral("售价四"), 70).format(money),
            C::text(QStringLiteral("SJ5"), QStringLiteral("售价五"), 70).format(money),
            C::text(QStringLiteral("JP"), QStringLiteral("简拼"), 70),
            C::text(QStringLiteral("LB"), QStringLiteral("类别"), 60)};
}

QStringList filterFields()
{
    return {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("TXM"), QStringLiteral("JP")};
}

ReportQuery query(const QString &categoryKey, Range range)
{
    // The inner join leaves out stock rows whose goods code has no row in BM_SP. YXQZ and DW are
    // selected even though no grid column shows them.
    ReportQuery q(QStringLiteral(
        "select S.BM, S.MC, S.TXM, S.XH, S.SCCJ, S.BZ, K.SCPH, K.CBJJ, K.KCSL, K.KCJE, S.LSJ, S.SJ1, S.SJ2, S.SJ3, "
        "S.SJ4, S.SJ5, S.JP, S.LB, K.YXQZ, S.DW from KC_KCDTB K join BM_SP S on K.SPBM = S.BM"));
    // Range::All adds no quantity condition.
    if (range == Range::NonZero)
        q.where(QStringLiteral("K.KCSL <> 0"));
    else if (range == Range::ZeroOnly)
        q.where(QStringLiteral("K.KCSL = 0"));
    // In SQL this is escape '\', so a backslash in the category pattern makes the % or _ after it
    // a plain character.
    q.where(QStringLiteral("S.LB like ? escape '\\'"), {GoodsChooserTree::categoryPattern(categoryKey)});
    // The batch last, so rows of one goods come in the same order every time.
    return q.orderBy(QStringLiteral("S.LB, S.BM, K.SCPH"));
}

ReportResult run(Database &db, const QString &categoryKey, Range range)
{
    return ReportRun::run(db, query(categoryKey, range));
}

QStringList hiddenColumns(TDM_CS &dm)
{
    // Copy::Now asks for the rights as stored at this moment, so a change to the employee's rights
    // shows the next time this runs.
    QStringList hidden = Rights::withheldCostFields(dm, {QStringLiteral("CBJJ")}, Rights::Copy::Now);
    if (!Rights::granted(dm, Rights::StockValue, Rights::Copy::Now))
        hidden << QStringLiteral("KCJE");
    return hidden;
}

int deleteZeroStock(Database &db)
{
    // commit() is reached only after the delete has run, so a DbError from execute() leaves the
    // transaction uncommitted.
    Transaction tx(db);
    const int deleted = db.execute(QStringLiteral("delete from KC_KCDTB where KCSL = 0"));
    tx.commit();
    // The count comes from execute(): 0 when no row had a quantity of exactly 0.
    return deleted;
}

} // namespace StockDetail
