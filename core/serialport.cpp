/*
 * ComPort owns at most one QSerialPort. com_init releases any open port, then tries each candidate
 * device for the port number until one opens, and sets 8 data bits, no parity, one stop bit and no
 * flow control. com_send writes and blocks until the bytes have left, and com_rest and the
 * destructor release the port. A null m_port means closed, and m_error keeps the text of the last
 * failure.
 */
#include "core/serialport.h"

#include "core/ports.h"

#include <QSerialPort>

#include <termios.h>

namespace {
// The limit for each wait in com_send's loop, so a long write may wait several times this.
constexpr int WriteTimeoutMs = 3000;
}

ComPort::ComPort() = default;

ComPort::~ComPort()
{
    release();
}

bool ComPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool ComPort::com_init(int port, int baud)
{
    release();
    m_error.clear();
    const QString name = Ports::serialName(port);
    const QStringList devices = Ports::candidates(name);
    if (devices.isEmpty() || port < 1) {
        m_error = Ports::noDeviceText(name);
        return false;
    }
    if (baud <= 0) {
        m_error = QStringLiteral("“%1”不是有效的波特率！").arg(baud);
        return false;
    }
    // An open failure records its text and moves on to the next device; when none opens, m_error
    // holds the last device's reason.
    for (const QString &device : devices) {
        auto serial = std::make_unique<QSerialPort>();
        serial->setPortName(device);
        if (!serial->open(QIODevice::ReadWrite)) {
            m_error = QStringLiteral("无法打开端口“%1”（%2）：%3").arg(name, device, serial->errorString());
            continue;
        }
        // A rate or format the opened device refuses ends the search without trying the remaining
        // devices.
        if (!serial->setBaudRate(baud) || !serial->setDataBits(QSerialPort::Data8)
            || !serial->setParity(QSerialPort::NoParity) || !serial->setStopBits(QSerialPort::OneStop)
            || !serial->setFlowControl(QSerialPort::NoFlowControl)) {
            m_error = QStringLiteral("端口“%1”（%2）不能设为%3波特：%4")
                          .arg(name, device)
                          .arg(baud)
                          .arg(serial->errorString());
            serial->close();
            return false;
        }
        m_port = std::move(serial);
        m_device = device;
        return true;
    }
    return false;
}

bool ComPort::com_send(const QByteArray &bytes)
{
    if (!isOpen()) {
        m_error = QStringLiteral("端口未打开");
        return false;
    }
    // A short write counts as a failure.
    if (m_port->write(bytes) != bytes.size()) {
        m_error = m_port->errorString();
        return false;
    }
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(WriteTimeoutMs)) {
            m_error = QStringLiteral("写入端口（%1）失败：%2").arg(m_device, m_port->errorString());
            return false;
        }
    }
    // Closing puts the line's old settings back at once: let the last byte leave at our rate.
    ::tcdrain(m_port->handle());
    return true;
}

void ComPort::com_rest()
{
    release();
}

void ComPort::release()
{
    if (m_port) {
        if (m_port->isOpen())
            m_port->close();
        m_port.reset();
    }
    m_device.clear();
}
