#include "core/settings.h"

#include "core/inifile.h"
#include "core/paths.h"

namespace Settings {

QList<Key> allKeys()
{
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

bool isOn(const Key &key)
{
    return value(key) == QLatin1String("T");
}

int intValue(const Key &key, int fallback)
{
    bool ok = false;
    const int n = value(key).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool setValue(const Key &key, const QString &value)
{
    return IniFile::write(file(), QLatin1String(key.section), QLatin1String(key.name), value);
}

bool setValues(const QList<QPair<Key, QString>> &values)
{
    IniFile ini(file());
    for (const auto &[key, value] : values)
        ini.setValue(QLatin1String(key.section), QLatin1String(key.name), value);
    return ini.save();
}

QString portDevice(const QString &portName)
{
    return IniFile::read(file(), QLatin1String(PortsSection), portName.trimmed()).trimmed();
}

} // namespace Settings
