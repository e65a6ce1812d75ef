/*
 * Carries out one login attempt. It looks the name up in BM_YG, compares the stored MM with the
 * entered password exactly, and counts wrong passwords on this service object. On success it fills
 * the data module's user and pole display values and saves the login settings.
 */
#include "core/login.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/settings.h"

#include <QSqlRecord>

LoginService::LoginService(TDM_CS &dm)
    : m_dm(dm)
{
}

LoginDefaults LoginService::defaults()
{
    LoginDefaults d;
    d.user = Settings::value(Settings::LoginUser);
    d.rememberPassword = Settings::isOn(Settings::RememberPassword);
    d.password = d.rememberPassword ? Settings::value(Settings::LoginPassword) : QString();
    d.birthdayReminder = Settings::isOn(Settings::BirthdayReminderAtLogin);
    return d;
}

bool LoginService::firstLogin()
{
    // A missing count reads as 0, so a fresh settings file counts as a first login.
    return Settings::intValue(Settings::LoginCount, 0) == 0;
}

LoginService::Outcome LoginService::attempt(const QString &user, const QString &password,
                                            bool rememberPassword, bool birthdayReminder)
{
    const QString caption = QStringLiteral("提示");
    if (user.isEmpty()) {
        Messages::plain(QStringLiteral("请先填写“登录名称”!"), caption);
        return Outcome::EmptyName;
    }
    QSqlRecord row;
    try {
        const auto found = m_dm.db().rows(
            QStringLiteral("select * from BM_YG where DLMC=? order by %1").arg(m_dm.db().insertionOrder()), {user});
        if (found.isEmpty()) {
            Messages::plain(QStringLiteral("\"登录名称\"不存在,请重新填写!"), caption);
            return Outcome::UnknownName;
        }
        row = found.first();
    } catch (const DbError &e) {
        Messages::error(e.text(), caption);
        return Outcome::DatabaseError;
    }

    const QString stored = row.value(QStringLiteral("MM")).toString();
    if (stored != password) {
        ++m_failures;
        // Only wrong passwords count, never an unknown name, and the count is not reset here: the
        // first two give WrongPassword, the third and any later one TooManyFailures.
        if (m_failures > 2) {
            Messages::plain(QStringLiteral("错误次数过多，系统将自动退出！"), caption);
            return Outcome::TooManyFailures;
        }
        Messages::plain(QStringLiteral("“登录密码”有误,请重新填写!"), caption);
        return Outcome::WrongPassword;
    }

    // The run values are set whatever the settings save does: a failed save only warns, and the
    // attempt still succeeds.
    m_dm.CurrentUserCode = row.value(QStringLiteral("BM")).toString();
    m_dm.CurrentUserName = row.value(QStringLiteral("MC")).toString();
    m_dm.CurrentUserRights = row.value(QStringLiteral("QXQT")).toString();
    m_dm.loadShortBillNoMode();

    // A password the user asked not to keep is not written. One save: a full disk keeps the
    // file as it was (the database it names among the rest), and the user hears of it.
    QString unsaved;
    if (!Settings::setValues({{Settings::LoginUser, user},
                              {Settings::LoginPassword, rememberPassword ? password : QString()},
                              {Settings::RememberPassword, Settings::flag(rememberPassword)},
                              {Settings::LoginCount, QString::number(Settings::intValue(Settings::LoginCount, 0) + 1)},
                              {Settings::BirthdayReminderAtLogin, Settings::flag(birthdayReminder)}},
                             &unsaved))
        Messages::warning(QStringLiteral("登录信息未能保存到设置文件，设置文件保持原样。\n") + unsaved, caption);

    m_dm.PoleDisplayModel = Settings::value(Settings::PoleDisplayModel);
    m_dm.PoleDisplayPort = Settings::value(Settings::PoleDisplayPort);
    return Outcome::Success;
}
