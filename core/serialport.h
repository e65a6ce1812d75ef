#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

// The till's small serial library: open a numbered port at a baud rate, send bytes, release it.
// The cash drawer and the pole display use it. Port numbers are the settings' COM numbers,
// placed on devices by Ports. Lines run 8 data bits, no parity, one stop bit, no flow control.
// Each user holds its own instance, so the drawer never closes the pole display's port.
class ComPort
{
public:
    ComPort();
    virtual ~ComPort();
    ComPort(const ComPort &) = delete;
    ComPort &operator=(const ComPort &) = delete;

    // Opens COM<port> at `baud`; an open port is released first. False, with errorString(),
    // when no device of that name opens or the rate cannot be set.
    bool com_init(int port, int baud);
    // Sends the bytes and waits until they have left. False when the port is not open or the
    // write fails.
    bool com_send(const QByteArray &bytes);
    // Releases the port; nothing happens when none is open. Virtual so that a test can read the
    // line's settings at the last moment the port is ours.
    virtual void com_rest();

    bool isOpen() const;
    QString device() const { return m_device; }
    QString errorString() const { return m_error; }

private:
    void release();

    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
    QString m_error;
};
