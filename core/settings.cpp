/*
 * Reads and writes the settings keys through IniFile, looking the file up again on every call so
 * that no value is held between reads. A single key is read or written on its own, while setValues
 * gathers several keys into one IniFile and saves once. fileProblem checks the file before its
 * values are relied on.
 */
#include "core/settings.h"

#include "core/inifile.h"
#include "core/paths.h"

#include <QFile>
#include <QFileInfo>

namespace Settings {

QList<Key> allKeys()
{
    // The SettingsDialog keys and the [ports] entries are not in this list.
    return {LoginUser, LoginPassword, RememberPassword, BirthdayReminderAtLogin, LoginCount,
            UseDatabasePath, DatabasePath, PrintWithoutPreview, PrintAfterPayment,
            NewDocumentAfterApproval, RawReceipt, ForbidPrintUnapproved, OpenDrawerAfterSale,
            DrawerPort, DrawerBaud, DrawerCommand, ForbidNegativeStock, FocusCustomerOnNew,
            ShortBillNumbers, IntroducerPoints, PriceDecimals, PoleDisplayModel, PoleDisplayPort,
            BirthdayDaysAhead, ScalePrefix, ScaleGoodsCode, ScaleWeight, ScaleUnitPrice,
            ScaleAmount, ExportFolder, SmsUser, SmsPassword, SmsBirthdayDays, SmsSignature,
            SmsGatewayAddress, ServerHost, ServerPort, ServerDatabase, ServerUser, ServerPassword,
            ServerService};
}

QString file()
{
    return Paths::settingsFile();
}

bool contains(const Key &key)
{
    return IniFile(file()).contains(QLatin1String(key.section), QLatin1String(key.name));
}

QString value(const Key &key)
{
    return value(key, QString::fromUtf8(key.fallback));
}

QString value(const Key &key, const QString &fallback)
{
    return IniFile::read(file(), QLatin1String(key.section), QLatin1String(key.name), fallback);
}

QString fileProblem()
{
    const QString path = file();
    if (!QFileInfo::exists(path))
        return {}; // a new installation: the defaults are meant
    QFile f(path);
    // The order of the checks decides the message: an unreadable file first, then what IniFile
    // reports, then a file holding only whitespace.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("设置文件 %1 无法读取（%2），程序不能确定要使用的数据库。请检查该文件及其权限后再启动程序。")
            .arg(path, f.errorString());
    if (const IniFile ini(path); !ini.problem().isEmpty())
        return QStringLiteral("设置文件 %1 无法读取：%2\n程序不能确定要使用的数据库。").arg(path, ini.problem());
    if (f.readAll().trimmed().isEmpty())
        return QStringLiteral("设置文件 %1 是空的，其中的数据库位置等设置已丢失，程序不能确定要使用的数据库。"
                              "请从备份恢复该文件（或删除它，启动后重新设置）后再启动程序。")
            .arg(path);
    return {};
}

bool isOn(const Key &key)
{
    // Any other text, such as "t" or " T", counts as off; a missing key reads as the key's own
    // default, so a key whose default is "T" is on while it is missing.
    return value(key) == QLatin1String("T");
}

int intValue(const Key &key, int fallback)
{
    bool ok = false;
    // A missing key reads as the key's own default first, so `fallback` applies only when that
    // text, once trimmed, is not a whole number: "2.5" or "" gives it.
    const int n = value(key).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool setValue(const Key &key, const QString &value, QString *error)
{
    return IniFile::write(file(), QLatin1String(key.section), QLatin1String(key.name), value, error);
}

bool setValues(const QList<QPair<Key, QString>> &values, QString *error)
{
    IniFile ini(file());
    // All pairs are set on the one IniFile first, and the file is written once, by save.
    for (const auto &[key, value] : values)
        ini.setValue(QLatin1String(key.section), QLatin1String(key.name), value);
    return ini.save(error);
}

QString portDevice(const QString &portName)
{
    // Both the port name and the device read back are trimmed.
    return IniFile::read(file(), QLatin1String(PortsSection), portName.trimmed()).trimmed();
}

} // namespace Settings
