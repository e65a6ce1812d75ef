#include "core/numbering.h"
#include "core/clock.h"
#include "core/datamodule.h"
// temporary stand-in until the numbering branch lands
QString GetNextBillNo(TDM_CS &dm, const QString &type)
{
    const QString today = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    const int n = dm.db().scalar(QStringLiteral("select DJSL from GG_XZ where YGBM=? and DJLX=? and RQ=?"), {dm.CurrentUserCode, type, today}).toInt();
    if (n == 0) {
        dm.db().execute(QStringLiteral("delete from GG_XZ where YGBM=? and DJLX=?"), {dm.CurrentUserCode, type});
        dm.db().execute(QStringLiteral("insert into GG_XZ values (?,?,?,0)"), {dm.CurrentUserCode, type, today});
    }
    return today + dm.CurrentUserCode + QString::number(n + 1).rightJustified(5, QLatin1Char('0'));
}
void CommitBillNo(TDM_CS &dm, const QString &type, const QString &number)
{
    const QString today = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    dm.db().execute(QStringLiteral("update GG_XZ set DJSL=? where YGBM=? and DJLX=? and RQ=?"), {number.right(5).toInt(), dm.CurrentUserCode, type, today});
}
