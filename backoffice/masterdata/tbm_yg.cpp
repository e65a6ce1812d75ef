/*
 * Builds the employees editor over MasterTables::employees with code, name, login name,
 * department, phone, address, two birthday dates and notes, without move buttons.
 */
#include "backoffice/masterdata/tbm_yg.h"

#include "core/datamodule.h"
#include "rules/masterdata/mastertables.h"

namespace {

// Shared caption prefix of both birthday columns; the text after '|' names each of them.
const QString Birthday = QStringLiteral("生日（只能输入任意一个）|");

QVector<GridColumn> columns()
{
    // The password column MM stays in the column list, but both visible and fieldVisible are
    // cleared so it is not shown.
    GridColumn password = GridColumn::text(QStringLiteral("MM"), QStringLiteral("密码"));
    password.visible = false;
    password.fieldVisible = false;
    return {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 70),
            GridColumn::text(QStringLiteral("MC"), QStringLiteral("姓名"), 90),
            GridColumn::text(QStringLiteral("DLMC"), QStringLiteral("登录名称"), 90),
            password,
            GridColumn::text(QStringLiteral("ZW"), QStringLiteral("部门"), 90),
            GridColumn::text(QStringLiteral("DH"), QStringLiteral("电话"), 110),
            GridColumn::text(QStringLiteral("DZ"), QStringLiteral("地址"), 180),
            GridColumn::text(QStringLiteral("SR"), Birthday + QStringLiteral("公历生日"), 100).kindIs(ColumnKind::Date),
            GridColumn::text(QStringLiteral("SRBZ"), Birthday + QStringLiteral("农历生日"), 100).kindIs(ColumnKind::Date),
            GridColumn::text(QStringLiteral("BZ"), QStringLiteral("备注"), 150)};
}

MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.moveButtons = false;
    return o;
}

} // namespace

TBM_YG::TBM_YG(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::employees(dm.db()), QStringLiteral("员工资料"), columns(), options(), parent)
{
    setObjectName(QStringLiteral("BM_YG"));
}
