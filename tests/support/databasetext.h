#pragma once

#include <QString>

class Database;

// Every row of every table of the schema as text, in a fixed order: two readings compare equal
// exactly when no table changed in between (a refusal that moved nothing).
namespace DatabaseText {

QString read(const Database &db);

} // namespace DatabaseText
