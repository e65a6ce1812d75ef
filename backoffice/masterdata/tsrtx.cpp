/*
 * Birthday reminder window: a MemberReminderWindow with the birthday columns, whose days box
 * starts from the stored BirthdayDaysAhead setting before the first query runs in the constructor.
 * condition turns the days into the birthday query for today, and daysChecked writes each checked
 * days text back to the setting, warning when that fails. SRTX points at the instance made by
 * create and is cleared when that instance is destroyed.
 */
#include "backoffice/masterdata/tsrtx.h"

#include "core/clock.h"
#include "core/messages.h"
#include "core/settings.h"

#include <QLineEdit>

TSRTX *SRTX = nullptr;

namespace {

QVector<GridColumn> columns()
{
    // Prefix shared by both birthday columns, put before their own captions after the "|".
    const QString birthday = QStringLiteral("生日（只能输入任意一个）|");
    auto points = [](const QString &field, const QString &caption) {
        // Points are shown as whole numbers, amounts with two decimals.
        return GridColumn::text(field, caption, 70).format(QStringLiteral("#0"));
    };
    auto amount = [](const QString &field, const QString &caption) {
        return GridColumn::text(field, caption, 80).format(QStringLiteral("#0.00"));
    };
    return {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 70),
            GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 80),
            GridColumn::text(QStringLiteral("LJ"), QStringLiteral("年龄"), 40),
            GridColumn::text(QStringLiteral("XB"), QStringLiteral("性别"), 40),
            GridColumn::text(QStringLiteral("DH"), QStringLiteral("电话"), 100),
            GridColumn::text(QStringLiteral("QQ"), QStringLiteral("QQ"), 80),
            GridColumn::text(QStringLiteral("SR"), birthday + QStringLiteral("公历生日"), 80).kindIs(ColumnKind::Date),
            GridColumn::text(QStringLiteral("SRBAK"), birthday + QStringLiteral("农历生日"), 80).kindIs(ColumnKind::Date),
            GridColumn::text(QStringLiteral("DW"), QStringLiteral("单位"), 100),
            GridColumn::text(QStringLiteral("DZ"), QStringLiteral("地址"), 120),
            GridColumn::text(QStringLiteral("JG"), QStringLiteral("适用价格"), 60),
            GridColumn::text(QStringLiteral("ZK"), QStringLiteral("适用折扣"), 60),
            points(QStringLiteral("ZJF"), QStringLiteral("总积分")),
            points(QStringLiteral("DXJF"), QStringLiteral("兑现积分")),
            points(QStringLiteral("SYJF"), QStringLiteral("剩余积分")),
            amount(QStringLiteral("LJXF"), QStringLiteral("累计消费")),
            amount(QStringLiteral("ZHQK"), QStringLiteral("账户欠款")),
            amount(QStringLiteral("ZHYE"), QStringLiteral("账户余额")),
            GridColumn::text(QStringLiteral("BZ"), QStringLiteral("备注"), 120)};
}

} // namespace

TSRTX::TSRTX(TDM_CS &dm, QWidget *parent)
    : MemberReminderWindow(dm, QStringLiteral("生日提醒"), QStringLiteral("天以内"), MemberReminders::BirthdayMaxDays,
                           columns(), parent)
{
    setObjectName(QStringLiteral("SRTX"));
    // Filled before query() so the first list already uses the stored number of days.
    daysBox()->setText(Settings::value(Settings::BirthdayDaysAhead));
    query();
}

TSRTX::~TSRTX()
{
    // Cleared only when this is the registered instance, so destroying an older one leaves a newer
    // SRTX in place.
    if (SRTX == this)
        SRTX = nullptr;
}

TSRTX *TSRTX::create(TDM_CS &dm, QWidget *owner)
{
    // Replaces SRTX without deleting an instance made before.
    SRTX = new TSRTX(dm, owner);
    return SRTX;
}

MemberReminders::Query TSRTX::condition(int days) const
{
    return MemberReminders::birthdayList(Clock::today(), days);
}

void TSRTX::daysChecked(const QString &text)
{
    QString error;
    if (!Settings::setValue(Settings::BirthdayDaysAhead, text, &error))
        Messages::warning(error);
}
