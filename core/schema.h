#pragma once

#include "core/database.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The 36 tables of the shop database, defined once: the build's data.mdb, every test database
// and the upgrade of an older file all come from here.
namespace Schema {

enum class Type { Text, Number, Integer, DateTime, Flag };

struct Column
{
    QString name;
    Type type;
    int length = 0; // characters for text columns; 0 = unlimited
    bool notNull = false;
};

struct Table
{
    QString name;
    QVector<Column> columns;
    QStringList uniqueKey; // columns that must be unique together (empty: none)
};

const QVector<Table> &tables();
const Table *table(const QString &name); // found without regard to case
// "NAME TYPE [NOT NULL]" as CREATE TABLE and ADD COLUMN take it.
QString columnDefinition(const Column &column, Database::Engine engine = Database::Engine::SQLite);

// Whether an open file holds the tables every database of ours has (employees and company), so
// an empty SQLite file or somebody else's is told apart. Throws DbError.
bool isShopDatabase(const Database &db);

// Creates every missing table and index. Throws DbError.
void create(const Database &db);
// The first rows the installation ships (administrator "sa", walk-in customer "999", the company
// row, the table list of import and export, the print formats). Throws DbError.
void seed(const Database &db);

// Print codes shipped in GG_DJ: code, name, template file.
struct PrintFormatRow
{
    QString code;
    QString name;
    QString file;
};
const QVector<PrintFormatRow> &printFormats();

inline const QString AdministratorCode = QStringLiteral("853");
inline const QString WalkInCustomerCode = QStringLiteral("999");

} // namespace Schema
