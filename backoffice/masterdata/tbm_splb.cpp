/*
 * Builds the goods categories editor over MasterTables::categories with code, name and the number
 * of yuan that earn one point, without move buttons, plus a tool button that copies each
 * category's points rule onto its goods after confirmation.
 */
#include "backoffice/masterdata/tbm_splb.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "rules/masterdata/mastertables.h"

namespace {

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.moveButtons = false;
    o.size = QSize(540, 345);
    return o;
}

} // namespace

TBM_SPLB::TBM_SPLB(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::categories(dm.db()), QStringLiteral("商品类别"),
                   {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 100),
                    GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 200),
                    GridColumn::text(QStringLiteral("JFGZ"), QStringLiteral("消费多少元积1分"), 140)},
                   options(), parent)
{
    setObjectName(QStringLiteral("BM_SPLB"));
    addToolButton(QStringLiteral("统一修改积分规则[&G]"), [this] { applyPointRules(); });
}

void TBM_SPLB::applyPointRules()
{
    // Every goods' own rule is overwritten: asked first, Enter answers "否".
    if (!Messages::confirmLoss(QStringLiteral("所有商品的积分规则将换成其所属类别的积分规则，确定吗？"), QStringLiteral("提示")))
        return;
    // On a DbError the error is shown and the success notice is skipped, so "修改成功！" appears only
    // after the update returned normally.
    try {
        MasterTables::applyCategoryPointRules(dataModule().db());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    Messages::plain(QStringLiteral("修改成功！"), QStringLiteral("提示"));
}
