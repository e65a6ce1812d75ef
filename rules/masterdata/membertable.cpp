/*
 * Specialises the master-table model for members. The list is BM_KH without the walk-in customer,
 * or the cards issued in recent days. Edits of the account figures are refused, a typed code is
 * checked against BM_KH, and a changed code resets the price level JG and the discount ZK.
 * startNewRow feeds a proposed code through assignValue so that the same reset runs.
 */
#include "rules/masterdata/membertable.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/schema.h"
#include "core/textutil.h"
#include "rules/masterdata/codeproposal.h"

namespace {

const QString AllSql = QStringLiteral("select * from BM_KH where BM<>? order by BM asc");

MasterTable::Definition memberList()
{
    MasterTable::Definition d;
    d.table = QStringLiteral("BM_KH");
    d.listSql = AllSql;
    d.listParams = {Schema::WalkInCustomerCode};
    d.mode = MasterTable::Mode::Cached;
    return d;
}

bool isField(const QString &field, const char *name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

MemberTable::MemberTable(TDM_CS &dm, QObject *parent)
    : MasterTable(dm.db(), memberList(), parent)
    , m_dm(dm)
{
}

const QStringList &MemberTable::priceLevels()
{
    static const QStringList list{QStringLiteral("原价"),   QStringLiteral("售价一"), QStringLiteral("售价二"),
                                  QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")};
    return list;
}

const QStringList &MemberTable::accountFields()
{
    static const QStringList list{QStringLiteral("ZJF"),  QStringLiteral("DXJF"), QStringLiteral("SYJF"),
                                  QStringLiteral("LJXF"), QStringLiteral("ZHYE"), QStringLiteral("ZHQK")};
    return list;
}

void MemberTable::startNewRow(int row, const QString &lastCode)
{
    // The code is set even when none can be proposed, so the code-change rule always runs.
    const QString code = CodeProposal::after(lastCode);
    if (code.isEmpty())
        fieldEdited(row, QStringLiteral("BM"));
    else
        assignValue(row, QStringLiteral("BM"), code);
}

bool MemberTable::listRecentCards(const QString &daysText, QString *error)
{
    // Text that IsNumericText rejects lists every member again instead of failing.
    if (!TextUtil::IsNumericText(daysText)) {
        listAll();
        return true;
    }
    bool whole = false;
    const int days = daysText.toInt(&whole);
    // toInt fails for numeric text it cannot read as an int, such as a fraction, and the list
    // stays as it was.
    if (!whole) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的整数！").arg(daysText);
        return false;
    }
    // With 3 days and today the 10th, RQ runs from the 8th up to, but not including, the 11th. A
    // count of 0 or fewer days gives an empty range.
    const QDate today = Clock::today();
    setList(QStringLiteral("select * from BM_KH where RQ>=? and RQ<? order by BM asc"),
            {Database::dateText(today.addDays(1 - days)), Database::dateText(today.addDays(1))});
    reload();
    return true;
}

void MemberTable::listAll()
{
    const Definition d = memberList();
    setList(d.listSql, d.listParams);
    reload();
}

MemberTable::Counts MemberTable::counts(const Database &db)
{
    Counts c;
    c.all = db.scalar(QStringLiteral("select count(BM) from BM_KH")).toInt();
    // Members without a level come first, under an empty level name.
    QSqlQuery q = db.exec(QStringLiteral("select JB, count(BM) from BM_KH group by JB order by JB nulls first"));
    while (q.next())
        c.levels.append(QStringLiteral("有%1个%2").arg(q.value(1).toInt()).arg(q.value(0).toString()));
    return c;
}

bool MemberTable::acceptEdit(int row, const QString &field, const QVariant &value)
{
    // These fields are refused for every row, new ones too, whatever the value.
    for (const QString &account : accountFields())
        if (field.compare(account, Qt::CaseInsensitive) == 0)
            return false;
    if (!isField(field, "BM"))
        return true;
    return acceptTypedCode(m_dm, QStringLiteral("BM_KH"), row, field, value);
}

void MemberTable::fieldEdited(int row, const QString &field)
{
    if (!isField(field, "BM"))
        return;
    // These go through setValue, so both edits mark the row changed and run fieldEdited again,
    // which returns at once for JG and ZK.
    setValue(row, QStringLiteral("JG"), priceLevels().first());
    setValue(row, QStringLiteral("ZK"), 1);
}
