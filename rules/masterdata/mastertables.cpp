/*
 * Builds the models of the simple master-data editors. A local helper fills a Definition with the
 * table, its list query and the write mode. Each factory adjusts what its editor needs and
 * constructs a MasterTable, or a MemberLevelTable for member levels. The two last functions each
 * run one statement directly on the database.
 */
#include "rules/masterdata/mastertables.h"

#include "core/database.h"
#include "core/schema.h"

namespace {

class MemberLevelTable : public MasterTable
{
public:
    using MasterTable::MasterTable;

protected:
    void fieldEdited(int row, const QString &field) override
    {
        // The code is matched without regard to case. setValue then runs fieldEdited for ZK, which
        // is not BM, so the chain stops there.
        if (field.compare(QLatin1String("BM"), Qt::CaseInsensitive) == 0)
            setValue(row, QStringLiteral("ZK"), 1);
    }
};

MasterTable::Definition definition(const char *table, const char *listSql, MasterTable::Mode mode)
{
    MasterTable::Definition d;
    d.table = QString::fromLatin1(table);
    d.listSql = QString::fromLatin1(listSql);
    d.mode = mode;
    return d;
}

} // namespace

namespace MasterTables {

MasterTable *categories(Database &db, QObject *parent)
{
    auto d = definition("BM_SPLB", "select * from BM_SPLB order by BM asc", MasterTable::Mode::Direct);
    d.tracksChanges = false;
    return new MasterTable(db, d, parent);
}

MasterTable *suppliers(Database &db, QObject *parent)
{
    return new MasterTable(db, definition("BM_GHS", "select * from BM_GHS order by BM asc", MasterTable::Mode::Cached),
                           parent);
}

MasterTable *employees(Database &db, QObject *parent)
{
    auto d = definition("BM_YG", "select * from BM_YG where BM<>? order by BM asc", MasterTable::Mode::Direct);
    // The list's one placeholder takes the administrator's code, so that row is never listed.
    d.listParams = {Schema::AdministratorCode};
    return new MasterTable(db, d, parent);
}

MasterTable *items(Database &db, QObject *parent)
{
    auto d = definition("BM_XM", "select * from BM_XM order by BM asc", MasterTable::Mode::Cached);
    // This is a starting value and is not counted as typed, so a new row nobody types into stays
    // untouched and is never written.
    d.newRowValues.insert(QStringLiteral("SZ"), 1);
    return new MasterTable(db, d, parent);
}

MasterTable *pointsGoods(Database &db, QObject *parent)
{
    return new MasterTable(db, definition("BM_JFSP", "select * from BM_JFSP  order by bm asc", MasterTable::Mode::Direct),
                           parent);
}

MasterTable *memberLevels(Database &db, QObject *parent)
{
    return new MemberLevelTable(
        db, definition("BM_KHJB", "select * from BM_KHJB order by BM asc", MasterTable::Mode::Cached), parent);
}

int supplierCount(const Database &db)
{
    return db.scalar(QStringLiteral("select count(BM) from BM_GHS")).toInt();
}

int applyCategoryPointRules(Database &db)
{
    // Goods whose LB matches no category code find no joined row and keep their JFGZ.
    return db.execute(QStringLiteral("update BM_SP set JFGZ = l.JFGZ from BM_SPLB l where BM_SP.LB = l.BM"));
}

} // namespace MasterTables
