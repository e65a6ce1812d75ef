#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Port names as the shop's settings know them ("LPT1", "COM2") and the Linux devices behind
// them. [ports] of Default.ini can point any name at a device of its own; otherwise
//   LPT1..LPT3 -> /dev/usb/lp0..2, then /dev/lp0..2
//   COMn       -> /dev/ttyS(n-1), then /dev/ttyUSB(n-1)
// and the first device that opens is used. Opening never creates a file: a name that points
// nowhere is an error for the caller.
namespace Ports {

// The devices to try for a port name, in order; empty for a name we cannot place.
QStringList candidates(const QString &portName);

// "COM<number>".
QString serialName(int number);

// Writes the bytes to a printer port as to a file (no line end), flushes and closes it.
// False, with the reason in `error`, when no device of the name opens or the write fails.
bool writePrinterPort(const QString &portName, const QByteArray &bytes, QString *error = nullptr);

// Text for a name that has no device.
QString noDeviceText(const QString &portName);

} // namespace Ports
