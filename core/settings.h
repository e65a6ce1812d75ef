#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The keys of Default.ini in the program folder, each with the default most readers use.
// Every read goes to the file at that moment, so a value saved in one window (or in the other
// program) is seen by the next read anywhere.
namespace Settings {

struct Key
{
    const char *section;
    const char *name;
    const char *fallback;
};

// [dl] login
inline constexpr Key LoginUser{"dl", "user", "sa"};
inline constexpr Key LoginPassword{"dl", "mm", "735"};
inline constexpr Key RememberPassword{"dl", "bcmm", "T"};
inline constexpr Key BirthdayReminderAtLogin{"dl", "srtx", "T"};
inline constexpr Key LoginCount{"dl", "cs", "0"};
// [dbdz] database location
inline constexpr Key UseDatabasePath{"dbdz", "sfdz", "F"};
inline constexpr Key DatabasePath{"dbdz", "Tdbdz", "T"};
// [pg] the shop database server shared by several desktops. When `dbname` or `service` is set,
// both programs use the server and [dbdz] is not read:
//   [pg]
//   host=192.168.1.10     (or a socket folder; empty: this machine)
//   port=5432
//   dbname=talvoro
//   user=talvoro
//   password=...
//   service=              (a name from pg_service.conf, instead of the lines above)
inline constexpr Key ServerHost{"pg", "host", ""};
inline constexpr Key ServerPort{"pg", "port", ""};
inline constexpr Key ServerDatabase{"pg", "dbname", ""};
inline constexpr Key ServerUser{"pg", "user", ""};
inline constexpr Key ServerPassword{"pg", "password", ""};
inline constexpr Key ServerService{"pg", "service", ""};
// [xsd] documents and counter
inline constexpr Key PrintWithoutPreview{"xsd", "yl", "F"};
inline constexpr Key PrintAfterPayment{"xsd", "skdy", "F"};
inline constexpr Key NewDocumentAfterApproval{"xsd", "zdkd", "F"};
inline constexpr Key RawReceipt{"xsd", "gdxp", "F"};
inline constexpr Key ForbidPrintUnapproved{"xsd", "dyqx", "F"};
inline constexpr Key OpenDrawerAfterSale{"xsd", "tcqx", "F"};
inline constexpr Key DrawerPort{"xsd", "tcqx1", "F"};
inline constexpr Key DrawerBaud{"xsd", "tcqx2", "F"};
inline constexpr Key DrawerCommand{"xsd", "tcqx3", "F"};
inline constexpr Key ForbidNegativeStock{"xsd", "NOFKC", "F"};
inline constexpr Key FocusCustomerOnNew{"xsd", "KH_SK", "F"};
inline constexpr Key ShortBillNumbers{"xsd", "DDH", "F"};
inline constexpr Key IntroducerPoints{"xsd", "JSJF", "0"};
inline constexpr Key PriceDecimals{"xsd", "TXSW", "2"};
inline constexpr Key PoleDisplayModel{"xsd", "GXXH", ""};
inline constexpr Key PoleDisplayPort{"xsd", "GXDK", ""};
inline constexpr Key BirthdayDaysAhead{"xsd", "srtxS", "30"};
// [CZ] weighing-scale barcodes
inline constexpr Key ScalePrefix{"CZ", "BZ", ""};
inline constexpr Key ScaleGoodsCode{"CZ", "TM", ""};
inline constexpr Key ScaleWeight{"CZ", "SL", ""};
inline constexpr Key ScaleUnitPrice{"CZ", "DJ", ""};
inline constexpr Key ScaleAmount{"CZ", "JE", ""};
// What the settings dialog "系统设置" shows while a key is missing, where that differs from the
// readers' default above: the three print switches ticked, the drawer boxes empty. The dialog
// reads and writes the introducer points as `jsjf`.
namespace SettingsDialog {
inline constexpr Key PrintWithoutPreview{"xsd", "yl", "T"};
inline constexpr Key PrintAfterPayment{"xsd", "skdy", "T"};
inline constexpr Key NewDocumentAfterApproval{"xsd", "zdkd", "T"};
inline constexpr Key DrawerPort{"xsd", "tcqx1", ""};
inline constexpr Key DrawerBaud{"xsd", "tcqx2", ""};
inline constexpr Key DrawerCommand{"xsd", "tcqx3", ""};
inline constexpr Key IntroducerPoints{"xsd", "jsjf", "0"};
} // namespace SettingsDialog
// [dc] import and export
inline constexpr Key ExportFolder{"dc", "tlj", ""};
// [dxqf] SMS gateway
inline constexpr Key SmsUser{"dxqf", "UserNameEdt", "qelvun"};
inline constexpr Key SmsPassword{"dxqf", "PwdMsk", ""};
inline constexpr Key SmsBirthdayDays{"dxqf", "ts", "1"};
inline constexpr Key SmsSignature{"dxqf", "GSMM", ""};
// "host[:port]" of the SMS gateway (port 8180 when missing); the shop fills it in.
inline constexpr Key SmsGatewayAddress{"dxqf", "Gateway", ""};

// [ports] the device behind a port name of the settings, one key per name, e.g.
//   [ports]
//   LPT1=/dev/usb/lp0
//   COM2=/dev/ttyUSB0
// A name that is missing or empty here keeps its default device (see core/ports.h).
inline constexpr const char *PortsSection = "ports";
QString portDevice(const QString &portName);

QList<Key> allKeys();

QString file(); // program folder + Default.ini
// Why the settings file cannot be trusted, or empty: it is there but empty (a save on a full
// disk by an older build) or cannot be read. Every key would then read as its default, and a
// till whose file named the server would sell into the program folder's own database.
QString fileProblem();

bool contains(const Key &key);
QString value(const Key &key);
QString value(const Key &key, const QString &fallback);
// A switch is on only when the value is exactly "T".
bool isOn(const Key &key);
int intValue(const Key &key, int fallback);
// Writes at once; false when the file could not be written (it stays as it was), with the
// reason in `error`.
bool setValue(const Key &key, const QString &value, QString *error = nullptr);
// Writes several keys in one save of the file, so a failure leaves none of them written.
bool setValues(const QList<QPair<Key, QString>> &values, QString *error = nullptr);
inline QString flag(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

} // namespace Settings
