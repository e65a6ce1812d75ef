/*
 * Points goods editor: a MasterEditor over the points goods table with seven columns and no move
 * buttons. columns() is public and static so the same layout can be used outside this window.
 */
#include "backoffice/masterdata/tjfsp.h"

#include "core/datamodule.h"
#include "rules/masterdata/mastertables.h"

namespace {

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.moveButtons = false;
    return o;
}

} // namespace

QVector<GridColumn> TJFSP::columns()
{
    using C = GridColumn;
    return {C::text(QStringLiteral("BM"), QStringLiteral("商品编码"), 100),
            C::text(QStringLiteral("MC"), QStringLiteral("商品名称"), 160),
            C::text(QStringLiteral("XH"), QStringLiteral("型号"), 90),
            C::text(QStringLiteral("DW"), QStringLiteral("单位"), 60),
            C::text(QStringLiteral("BZ"), QStringLiteral("备注"), 160),
            C::text(QStringLiteral("KCSL"), QStringLiteral("库存数量"), 80).kindIs(ColumnKind::Number).format(QStringLiteral("#0.00")),
            C::text(QStringLiteral("JF"), QStringLiteral("所需积分"), 80).kindIs(ColumnKind::Number).format(QStringLiteral("#0.00"))};
}

TJFSP::TJFSP(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::pointsGoods(dm.db()), QStringLiteral("积分兑换商品"), columns(), options(), parent)
{
    setObjectName(QStringLiteral("JFSP"));
}
