/*
 * Builds the member levels editor over MasterTables::memberLevels: code, name, discount and the
 * lowest and highest points of each level's range, with an export button and a 500 by 300 size.
 */
#include "backoffice/masterdata/tbm_khjb.h"

#include "core/datamodule.h"
#include "rules/masterdata/mastertables.h"

namespace {

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.exportButton = true;
    o.size = QSize(500, 300);
    return o;
}

} // namespace

TBM_KHJB::TBM_KHJB(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::memberLevels(dm.db()), QStringLiteral("会员级别"),
                   {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 70),
                    GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 110),
                    GridColumn::text(QStringLiteral("ZK"), QStringLiteral("折扣率（%）"), 80),
                    GridColumn::text(QStringLiteral("QJF"), QStringLiteral("积分区间|最低积分"), 80),
                    GridColumn::text(QStringLiteral("ZJF"), QStringLiteral("积分区间|最高积分"), 80)},
                   options(), parent)
{
    // The object name identifies this editor; it is the table name BM_KHJB.
    setObjectName(QStringLiteral("BM_KHJB"));
}
