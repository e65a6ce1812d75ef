/*
 * Opens a cash drawer according to the port setting: it writes a pulse to a printer port, sends it
 * over a serial port through the caller's ComPort, or starts the command text as a program.
 * commandBytes picks the pulse, open dispatches on the port, and startCommandLine turns the text
 * into a program and arguments. Bad settings and printer-port failures are shown to the user; all
 * failures return false with a reason.
 */
#include "core/cashdrawer.h"

#include "core/launcher.h"
#include "core/messages.h"
#include "core/ports.h"
#include "core/serialport.h"
#include "core/textutil.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool startCommandLine(const QString &commandLine)
{
    QString program = commandLine.trimmed();
    QStringList arguments;
    // Text that names an existing file is run whole, with no arguments, so a path with spaces is
    // not split; other text is split like a shell command, and its first word is the program.
    if (!QFileInfo(program).isFile()) {
        arguments = QProcess::splitCommand(program);
        if (arguments.isEmpty())
            return false;
        program = arguments.takeFirst();
    }
    // A bare name is looked up on the search path; if it is not found, the name is passed on
    // unchanged.
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            program = found;
    }
    return Launcher::startProgram(program, arguments);
}

} // namespace

namespace CashDrawer {

QByteArray commandBytes(const QString &command)
{
    static const char *const pulses[] = {
        "\x1B\x70\x07",         "\x1B\x70\x00\x11\x08", "\x1B\x70\x00\x05\xFF", "\x1B\x70\x00\x32\xC8",
        "\x1B\x70\x00\x3C\xFF", "\x1B\x70\x00\x3C\xF0", "\x1B\x70\x00\x64\x96",
    };
    static const int lengths[] = {3, 5, 5, 5, 5, 5, 5};
    // When IsNumberChars accepts the first two characters, "03abc" selects the third sequence (5
    // bytes), while "9" or "08" fall outside 1..7 and keep 4.
    int choice = 4;
    const QString head = command.left(2);
    if (TextUtil::IsNumberChars(head)) {
        bool ok = false;
        const double n = head.toDouble(&ok);
        if (ok && n >= 1 && n <= 7 && n == static_cast<int>(n))
            choice = static_cast<int>(n);
    }
    return QByteArray(pulses[choice - 1], lengths[choice - 1]);
}

bool open(const QString &port, const QString &baud, const QString &command, ComPort &com, QString *error)
{
    QString reason;
    auto fail = [&](bool show) {
        if (show)
            Messages::error(reason);
        if (error)
            *error = reason;
        return false;
    };
    // Unset in the settings: no drawer.
    if (port.trimmed().isEmpty() || port == QLatin1String("F"))
        return true;

    const QByteArray bytes = commandBytes(command);
    if (port.contains(QLatin1String("LPT"))) {
        if (!Ports::writePrinterPort(port, bytes, &reason))
            return fail(true);
        return true;
    }
    if (port.contains(QLatin1String("COM"))) {
        bool ok = false;
        // Only the last character is read as the port number: "COM3" gives 3.
        const int number = port.right(1).toInt(&ok);
        if (!ok) {
            reason = QStringLiteral("“%1”不是有效的串口！").arg(port);
            return fail(true);
        }
        const int rate = baud.trimmed().toInt(&ok);
        if (!ok) {
            reason = QStringLiteral("“%1”不是有效的波特率！").arg(baud);
            return fail(true);
        }
        if (!com.com_init(number, rate)) {
            reason = com.errorString();
            return fail(false);
        }
        const bool sent = com.com_send(bytes);
        // The reason is read right after the send, before the port is released, so it belongs to
        // the send.
        reason = com.errorString();
        com.com_rest();
        return sent || fail(false);
    }
    if (!startCommandLine(command)) {
        reason = QStringLiteral("无法运行“%1”").arg(command);
        return fail(false);
    }
    return true;
}

} // namespace CashDrawer
