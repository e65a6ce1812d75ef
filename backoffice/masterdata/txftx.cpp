/*
 * Lost customer reminder: a MemberReminderWindow listing members with no purchase within the given
 * number of days, starting at 365 with the first query run in the constructor. condition builds
 * the lost customer query from today and those days. XFTX points at the instance made by create
 * until that instance is destroyed, and closing the window sets its days box to 1.
 */
#include "backoffice/masterdata/txftx.h"

#include "core/clock.h"

#include <QLineEdit>

TXFTX *XFTX = nullptr;

namespace {

QVector<GridColumn> columns()
{
    auto amount = [](const QString &field, const QString &caption) {
        return GridColumn::text(field, caption, 80).format(QStringLiteral("#0.00"));
    };
    return {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 70),
            GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 80),
            GridColumn::text(QStringLiteral("ZK"), QStringLiteral("适用折扣"), 60),
            GridColumn::text(QStringLiteral("ZJF"), QStringLiteral("总积分"), 70),
            GridColumn::text(QStringLiteral("RQ"), QStringLiteral("办卡日期"), 80),
            GridColumn::text(QStringLiteral("ZJRQ"), QStringLiteral("最后消费"), 130),
            GridColumn::text(QStringLiteral("JSR"), QStringLiteral("介绍人"), 70),
            GridColumn::text(QStringLiteral("JB"), QStringLiteral("级别"), 70),
            GridColumn::text(QStringLiteral("SYJF"), QStringLiteral("剩余积分"), 70),
            amount(QStringLiteral("LJXF"), QStringLiteral("累计消费")),
            amount(QStringLiteral("ZHQK"), QStringLiteral("账户欠款")),
            amount(QStringLiteral("ZHYE"), QStringLiteral("账户余额")),
            GridColumn::text(QStringLiteral("BZ"), QStringLiteral("备注"), 120)};
}

} // namespace

TXFTX::TXFTX(TDM_CS &dm, QWidget *parent)
    : MemberReminderWindow(dm, QStringLiteral("客户流失提醒"), QStringLiteral("天内未消费"),
                           MemberReminders::LostCustomerMaxDays, columns(), parent)
{
    setObjectName(QStringLiteral("XFTX"));
    daysBox()->setText(QStringLiteral("365"));
    query();
}

TXFTX::~TXFTX()
{
    // Cleared only when this is the registered instance, so a newer XFTX is left in place.
    if (XFTX == this)
        XFTX = nullptr;
}

TXFTX *TXFTX::create(TDM_CS &dm, QWidget *owner)
{
    XFTX = new TXFTX(dm, owner);
    return XFTX;
}

MemberReminders::Query TXFTX::condition(int days) const
{
    return MemberReminders::lostCustomerList(Clock::today(), days);
}

void TXFTX::closeEvent(QCloseEvent *event)
{
    MemberReminderWindow::closeEvent(event);
    // Runs after the base close handling, so from then on the days box reads "1" until it is
    // changed.
    daysBox()->setText(QStringLiteral("1"));
}
