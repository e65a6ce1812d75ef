/*
 * Builds the income and expense items editor over MasterTables::items with code, name and an
 * expense check box, plus a filter bar and an export button.
 */
#include "backoffice/masterdata/tbmxm.h"

#include "core/datamodule.h"
#include "rules/masterdata/mastertables.h"

namespace {

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.filter = true;
    o.exportButton = true;
    return o;
}

} // namespace

TBMXM::TBMXM(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::items(dm.db()), QStringLiteral("收支项目资料"),
                   {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 90),
                    GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 200),
                    GridColumn::text(QStringLiteral("SZ"), QStringLiteral("支出"), 60).checkBox(1, 0)},
                   options(), parent)
{
    setObjectName(QStringLiteral("BMXM"));
}
