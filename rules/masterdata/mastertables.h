#pragma once

#include "rules/masterdata/mastertable.h"

class Database;

// The lists of the five simple master-data editors and their own rules.
namespace MasterTables {

// Goods categories BM_SPLB: direct mode; nothing sets its changed flag.
MasterTable *categories(Database &db, QObject *parent = nullptr);
// Suppliers BM_GHS: cached mode.
MasterTable *suppliers(Database &db, QObject *parent = nullptr);
// Employees BM_YG but the administrator: direct mode.
MasterTable *employees(Database &db, QObject *parent = nullptr);
// Income and expense items BM_XM: cached mode; a new row starts as an expense item (SZ 1).
MasterTable *items(Database &db, QObject *parent = nullptr);
// Member levels BM_KHJB: cached mode; a changed code sets the discount ZK to 1.
MasterTable *memberLevels(Database &db, QObject *parent = nullptr);
// Points goods BM_JFSP: direct mode, rows written when posted.
MasterTable *pointsGoods(Database &db, QObject *parent = nullptr);

// The number of suppliers ("客户数量："). Throws DbError.
int supplierCount(const Database &db);

// "统一修改积分规则": every goods row whose category LB equals a stored category's code takes
// that category's points rule JFGZ (sub-categories keep their own). Answers the rows changed.
// Throws DbError.
int applyCategoryPointRules(Database &db);

} // namespace MasterTables
