#pragma once

#include <QByteArray>
#include <QString>

class ComPort;

// Opening the till's cash drawer: the ESC p pulse on a printer port or a serial port, or a
// command line of the shop's own.
namespace CashDrawer {

// The pulse chosen by the first two characters of the command text ("01".."07"); anything
// else gets "04".
QByteArray commandBytes(const QString &command);

// Port "LPT..": the pulse is written to that printer port. Port "COM..": the serial port
// numbered by the port's last character is opened at `baud` through `com`, the pulse sent
// and the port released. Any other port runs the command text as a program, except an empty
// or unconfigured ("F") port, which does nothing.
// A printer port that cannot be written, a baud rate or COM number that is not a number are
// shown as errors; a serial port that does not open and a program that does not start are
// only answered with false. `error` gets the reason of every false.
bool open(const QString &port, const QString &baud, const QString &command, ComPort &com,
          QString *error = nullptr);

} // namespace CashDrawer
