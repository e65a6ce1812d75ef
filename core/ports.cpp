/*
 * Maps the port names of the shop's settings to Linux device files and writes raw printer bytes to
 * the first device that opens. candidates asks Settings::portDevice first, then derives the LPT or
 * COM devices from the number in the name. writePrinterPort tries those devices in order and stops
 * at the first that opens, whether its write then succeeds or not.
 */
#include "core/ports.h"

#include "core/settings.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// "LPT2" -> 2 for the given prefix, 0 when the name is not of that form.
int numberOf(const QString &name, const QString &prefix)
{
    // The whole name must be letters followed by one to three digits: "LPT1" and "com12" match,
    // while "LPT", "COM1234" and "COM 1" do not. The prefix is compared without regard to case.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]+)([0-9]{1,3})$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch() || m.captured(1).compare(prefix, Qt::CaseInsensitive) != 0)
        return 0;
    // "COM0" gives 0, which candidates treats as no match.
    return m.captured(2).toInt();
}

} // namespace

namespace Ports {

QStringList candidates(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.isEmpty())
        return {};
    // A device set in the settings is the only candidate; the derived devices are not tried after
    // it.
    const QString configured = Settings::portDevice(name);
    if (!configured.isEmpty())
        return {configured};
    const int lpt = numberOf(name, QStringLiteral("LPT"));
    // "LPT2" gives /dev/usb/lp1, then /dev/lp1; LPT4 and above give no device.
    if (lpt >= 1 && lpt <= 3)
        return {QStringLiteral("/dev/usb/lp%1").arg(lpt - 1), QStringLiteral("/dev/lp%1").arg(lpt - 1)};
    const int com = numberOf(name, QStringLiteral("COM"));
    // "COM3" gives /dev/ttyS2, then /dev/ttyUSB2; the three-digit pattern is the only upper bound.
    if (com >= 1)
        return {QStringLiteral("/dev/ttyS%1").arg(com - 1), QStringLiteral("/dev/ttyUSB%1").arg(com - 1)};
    return {};
}

QString serialName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

QString noDeviceText(const QString &portName)
{
    return QStringLiteral("端口“%1”没有对应的设备，请在Default.ini的[ports]中设置！").arg(portName);
}

bool writePrinterPort(const QString &portName, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QStringList devices = candidates(portName);
    if (devices.isEmpty())
        return fail(noDeviceText(portName));
    // Holds the failure of the latest device that did not open, and only that one.
    QString reason;
    for (const QString &device : devices) {
        QFile file(device);
        // ExistingOnly: a missing device must not turn into a new plain file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
            reason = QStringLiteral("无法打开端口“%1”（%2）：%3").arg(portName, device, file.errorString());
            continue;
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // The device opened: another candidate would print somewhere else.
            return fail(QStringLiteral("写入端口“%1”（%2）失败：%3").arg(portName, device, file.errorString()));
        }
        // Closing the file explicitly hands the bytes to the device before the call reports
        // success.
        file.close();
        return true;
    }
    // Reached only when no device opened, so `reason` names the last one tried.
    return fail(reason);
}

} // namespace Ports
