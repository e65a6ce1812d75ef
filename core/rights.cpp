/*
 * Reads and writes employees' rights in BM_YG and answers whether the logged-in user may use a
 * menu item or holds one of the other rights. RightsStore does every table access by employee
 * code, and fromRecord turns a row into EmployeeRights. itemAllowed applies the administrator rule
 * first and then one menu column's token rule. MenuRights::load keeps its result in a process-wide
 * static that lastLoaded hands back until the user code or the database location changes. granted
 * picks which copy of QXQT to test: the login text, that kept row, or a fresh read.
 */
#include "core/rights.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/mainmenu.h"

#include <QSqlRecord>

namespace {

// QX%1 with n + 1 fills menus[0..3] from QX1..QX4, so menus[menu - 1] in itemAllowed is column
// QX<menu>.
EmployeeRights fromRecord(const QSqlRecord &r)
{
    EmployeeRights e;
    e.code = r.value(QStringLiteral("BM")).toString();
    e.name = r.value(QStringLiteral("MC")).toString();
    for (int n = 0; n < 4; ++n)
        e.menus[n] = r.value(QStringLiteral("QX%1").arg(n + 1)).toString();
    e.other = r.value(QStringLiteral("QXQT")).toString();
    return e;
}

// The menu rule: the administrator sees every item, a user without a row none.
bool itemAllowed(const QString &userCode, const std::optional<EmployeeRights> &row, int menu, int index)
{
    if (userCode == Rights::AdministratorCode)
        return true;
    // Only menus 1..4 have a column; any other menu number is refused rather than indexing past
    // the array.
    if (!row || menu < 1 || menu > 4)
        return false;
    // For example, menu 1, index 6 gives the token "116,", which QX1 "101,116," grants; an empty
    // QX1 grants every item and "null" grants none.
    return Rights::columnAllows(row->menus[menu - 1], Rights::menuToken(menu, index));
}

// The row read by the last MenuRights::load(), as the data module's rights query kept it open.
std::optional<MenuRights> &lastRow()
{
    // A function-local static: one per process, created on first use and shared by load() and
    // lastLoaded().
    static std::optional<MenuRights> row;
    return row;
}

} // namespace

namespace Rights {

const QList<OtherRight> &otherRights()
{
    static const QList<OtherRight> list{
        {CostView, QStringLiteral("成本查看、管理权")},
        {StockValue, QStringLiteral("查看库存明细中库存金额")},
        {CancelApproval, QStringLiteral("单据反审核权")},
        {ClearGoods, QStringLiteral("清空商品资料权")},
        {ChangePrice, QStringLiteral("修改商品价格权")},
        {ChangePoints, QStringLiteral("修改积分权")},
        {Reprint, QStringLiteral("销售单重复打印权")},
        {ChangeBillNo, QStringLiteral("修改单号权")},
    };
    return list;
}

QString menuToken(int menu, int index)
{
    // For example, menu 2, index 0 gives "210,". Adding 10 keeps indexes 0..89 at two digits, and
    // the comma marks where the token ends.
    return QStringLiteral("%1%2,").arg(menu).arg(index + 10);
}

bool columnAllows(const QString &column, const QString &token)
{
    // Empty is tested before "null", so an empty column always opens the whole menu.
    if (column.isEmpty())
        return true;
    if (column == QLatin1String("null"))
        return false;
    return column.contains(token);
}

QString otherRightsText(const QList<int> &codes)
{
    // Codes are written in otherRights() order, not the order of `codes`, so {12, 10} gives
    // "QX-10,12,". A code missing from the list is dropped, and a duplicate is written once.
    QString text = QStringLiteral("QX-");
    for (const OtherRight &r : otherRights()) {
        if (codes.contains(r.code))
            text += QString::number(r.code) + QLatin1Char(',');
    }
    return text;
}

bool textGrants(const QString &rightsText, int code)
{
    // A plain substring test on the decimal code: "QX-10,12," grants 10 and 12.
    return rightsText.contains(QString::number(code));
}

bool granted(TDM_CS &dm, int code, Copy copy)
{
    switch (copy) {
    case Copy::AtLogin:
        return textGrants(dm.CurrentUserRights, code);
    case Copy::MenuRightsRow:
        // lastLoaded reloads when there is no kept row yet; a kept row without a record has empty
        // text, which grants nothing.
        return textGrants(MenuRights::lastLoaded(dm).otherRights(), code);
    case Copy::Now: {
        // Reads BM_YG at this moment; a user whose row is gone gets false.
        const auto row = RightsStore(dm.db()).load(dm.CurrentUserCode);
        return row && textGrants(row->other, code);
    }
    }
    // Reached only by a Copy value outside the three listed cases.
    return false;
}

QStringList withheldCostFields(TDM_CS &dm, const QStringList &fields, Copy copy)
{
    // All or nothing: an empty list when the right is held, otherwise every field passed in.
    return granted(dm, CostView, copy) ? QStringList() : fields;
}

bool menuItemAllowed(TDM_CS &dm, const QString &id)
{
    const MainMenu::Item *item = MainMenu::find(id);
    if (!item)
        return false;
    // Menus numbered above GovernedMenuCount have no rights column and are open to everyone.
    if (item->menu > MainMenu::GovernedMenuCount)
        return true;
    // Read apart from MenuRights::load(), whose row the other rights' tests may read.
    return itemAllowed(dm.CurrentUserCode, RightsStore(dm.db()).load(dm.CurrentUserCode), item->menu, item->index);
}

} // namespace Rights

MenuRights MenuRights::load(TDM_CS &dm)
{
    MenuRights m;
    m.m_userCode = dm.CurrentUserCode;
    m.m_database = dm.db().location();
    m.m_row = RightsStore(dm.db()).load(dm.CurrentUserCode);
    // The copy kept here is what Copy::MenuRightsRow tests read until the next load().
    lastRow() = m;
    return m;
}

const MenuRights &MenuRights::lastLoaded(TDM_CS &dm)
{
    // The kept row is reused only for the same user code and the same database location; a change
    // of user or file reloads it.
    if (!lastRow() || lastRow()->m_userCode != dm.CurrentUserCode || lastRow()->m_database != dm.db().location())
        load(dm);
    return *lastRow();
}

bool MenuRights::allows(int menu, int index) const
{
    return itemAllowed(m_userCode, m_row, menu, index);
}

RightsStore::RightsStore(Database &db)
    : m_db(db)
{
}

QList<RightsStore::Employee> RightsStore::employees() const
{
    QList<Employee> out;
    const QString sql = QStringLiteral("select BM, MC from BM_YG order by %1").arg(m_db.insertionOrder());
    for (const QSqlRecord &r : m_db.rows(sql))
        out.append({r.value(0).toString(), r.value(1).toString()});
    return out;
}

std::optional<EmployeeRights> RightsStore::load(const QString &code) const
{
    const auto rows = m_db.rows(QStringLiteral("select * from BM_YG where BM=? order by %1").arg(m_db.insertionOrder()),
                                {code});
    // With no row for the code the result is nullopt; with several, the first in insertion order
    // is used.
    if (rows.isEmpty())
        return std::nullopt;
    return fromRecord(rows.first());
}

bool RightsStore::save(const EmployeeRights &rights) const
{
    Transaction t(m_db);
    const int n = m_db.execute(QStringLiteral("update BM_YG set QX1=?, QX2=?, QX3=?, QX4=?, QXQT=? where BM=?"),
                               {rights.menus[0], rights.menus[1], rights.menus[2], rights.menus[3],
                                rights.other, rights.code});
    // n is the number of rows updated, so zero means no employee has that code; the function
    // returns before commit() in that case.
    if (n <= 0)
        return false;
    t.commit();
    return true;
}
