/*
 * Builds the statements that clear the shop's business tables, adding goods, categories, suppliers
 * and members for the Everything scope. run then executes that list in order inside one
 * transaction.
 */
#include "rules/maintenance/initialisation.h"

#include "core/database.h"
#include "core/schema.h"

namespace Initialisation {

namespace {

// Runs last, after any member rows are deleted, so it zeroes the figures of the rows that remain,
// including the walk-in customer's.
const QString ResetAccounts = QStringLiteral("update bm_kh set zhye=0,zhqk=0,zjf=0,syjf=0,dxjf=0,ljxf=0");

} // namespace

QStringList statements(Scope scope)
{
    QStringList list{
        QStringLiteral("delete from rkd_zb"), QStringLiteral("delete from rkd_mx"),
        QStringLiteral("delete from skd_zb"), QStringLiteral("delete from skd_mx"),
        QStringLiteral("delete from fkd_zb"), QStringLiteral("delete from fkd_mx"),
        QStringLiteral("delete from thd_zb"), QStringLiteral("delete from thd_mx"),
        QStringLiteral("delete from xsd_zb"), QStringLiteral("delete from xsd_mx"),
        QStringLiteral("delete from xtd_zb"), QStringLiteral("delete from xtd_mx"),
        QStringLiteral("delete from zcd_zb"), QStringLiteral("delete from srd_zb")};
    if (scope == Scope::Everything) {
        list << QStringLiteral("delete from bm_sp") << QStringLiteral("delete from bm_splb")
             << QStringLiteral("delete from bm_ghs")
             // Walk-in sales post to "999": its row stays, its figures are reset below.
             << QStringLiteral("delete from bm_kh where BM<>'%1'").arg(Schema::WalkInCustomerCode);
    }
    list << QStringLiteral("delete from pdd_zb") << QStringLiteral("delete from pdd_mx")
         << QStringLiteral("delete from kc_kcdtb") << QStringLiteral("delete from czd_zb")
         << QStringLiteral("delete from DJF_MX") << QStringLiteral("delete from DJF_ZB") << ResetAccounts;
    return list;
}

void run(Database &db, Scope scope)
{
    // If a statement throws, commit is never reached, so none of the deletes stays.
    Transaction transaction(db);
    for (const QString &statement : statements(scope))
        db.execute(statement);
    transaction.commit();
}

} // namespace Initialisation
