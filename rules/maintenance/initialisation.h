#pragma once

#include <QStringList>

class Database;

// The initialisation of the shop's data ("帐套初始化"): either the business documents only, with
// every member's account figures reset, or the documents together with goods, categories,
// suppliers, members and stock. Employees, member levels, items, points goods, the company,
// print formats, number counters, points corrections, label lists and grid layouts stay.
namespace Initialisation {

enum class Scope { Documents, Everything };

// The statements in the order they run.
QStringList statements(Scope scope);

// Runs every statement in one transaction: a failure undoes them all and throws DbError with the
// database's reason. The walk-in customer "999", which every walk-in sale posts to, is never
// deleted; its account figures are reset like every member's.
void run(Database &db, Scope scope);

} // namespace Initialisation
