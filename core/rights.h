#pragma once

#include "core/schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Database;
class TDM_CS;

// Each employee's rights: which items of the four governed main menus are open (columns QX1..QX4
// of BM_YG) and the other rights 10 to 17 that single functions test (column QXQT).
namespace Rights {

// Menus are never restricted for this code.
inline const QString AdministratorCode = Schema::AdministratorCode;

enum Code : int {
    CostView = 10,          // 成本查看、管理权
    StockValue = 11,        // 查看库存明细中库存金额
    CancelApproval = 12,    // 单据反审核权
    ClearGoods = 13,        // 清空商品资料权
    ChangePrice = 14,       // 修改商品价格权
    ChangePoints = 15,      // 修改积分权
    Reprint = 16,           // 销售单重复打印权
    ChangeBillNo = 17,      // 修改单号权
};

struct OtherRight
{
    int code;
    QString caption;
};
// The eight other rights in code order, with their captions in the rights editor.
const QList<OtherRight> &otherRights();

// The token of item `index` of menu `menu`: menu number, index + 10, comma ("116,").
QString menuToken(int menu, int index);
// One menu column's rule: empty grants the whole menu, the text "null" none, anything else the
// items whose token occurs in it.
bool columnAllows(const QString &column, const QString &token);

// "QX-" followed by each code and a comma, in code order.
QString otherRightsText(const QList<int> &codes);
// A right is granted when its two-digit code occurs in the text.
bool textGrants(const QString &rightsText, int code);

// Which copy of the user's QXQT a test reads.
enum class Copy {
    AtLogin,        // CurrentUserRights, read when the user logged in
    MenuRightsRow,  // the row read when the menu rights were last applied
    Now,            // BM_YG read at the moment of the test
};
// Whether the logged-in user holds right `code`. A user whose row has vanished holds none
// (the Now and MenuRightsRow copies).
bool granted(TDM_CS &dm, int code, Copy copy);

// The fields a user without the cost right may not see, on screen, in exports or in prints: a
// sales line's 进价 and 毛利 and the document's total margin.
inline const QStringList CostFields{QStringLiteral("JJ"), QStringLiteral("ML"), QStringLiteral("ZML")};
// The one rule of what a user without the cost right is kept from: `fields` when the copy
// `copy` of the logged-in user's rights lacks it, else none. Document windows and their prints
// ask it with the defaults (read at login, what the window shows by); a report window with its
// own cost columns and copy.
QStringList withheldCostFields(TDM_CS &dm, const QStringList &fields = CostFields, Copy copy = Copy::AtLogin);

// Whether the logged-in user may use the main-menu item with that component name, by the
// employee row read now (a window reached by another door than the menu asks this). The help
// menu is open to everyone; an unknown item to no one. Throws DbError.
bool menuItemAllowed(TDM_CS &dm, const QString &id);

} // namespace Rights

// One employee's stored rights.
struct EmployeeRights
{
    QString code;
    QString name;
    std::array<QString, 4> menus; // QX1..QX4
    QString other;                // QXQT
};

// The logged-in user's rights as the main menu applies them.
class MenuRights
{
public:
    // Reads the user's BM_YG row now, and keeps it as the row later tests may read.
    static MenuRights load(TDM_CS &dm);
    // The row read by the last load() (loads it when none was read yet).
    static const MenuRights &lastLoaded(TDM_CS &dm);

    // Whether item `index` of menu `menu` (1..4) is open. The administrator sees every item;
    // a user without a row sees none.
    bool allows(int menu, int index) const;
    bool hasRow() const { return m_row.has_value(); }
    QString otherRights() const { return m_row ? m_row->other : QString(); }

private:
    QString m_userCode;
    QString m_database;
    std::optional<EmployeeRights> m_row;
};

// Reading and writing the rights of employees, always by employee code.
class RightsStore
{
public:
    explicit RightsStore(Database &db);

    struct Employee
    {
        QString code;
        QString name;
    };
    // Every employee in the table's order. Throws DbError.
    QList<Employee> employees() const;
    // The row of that code, or nothing when it is gone. Throws DbError.
    std::optional<EmployeeRights> load(const QString &code) const;
    // Writes QX1..QX4 and QXQT of the row of `rights.code` in one transaction. False when no row
    // has that code. Throws DbError (nothing is written then).
    bool save(const EmployeeRights &rights) const;

private:
    Database &m_db;
};
