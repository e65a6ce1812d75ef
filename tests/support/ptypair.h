#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Two pseudo-terminals joined by socat: a program opens `device()` as its serial port and the
// test reads what it sent at `peer()`. The test also holds the device end open, so it can read
// the line settings (baud rate) that the program set while the program has the port open.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Starts socat and waits for both ends; false with the reason in errorString(). socat dies
    // with the test process, also when the test aborts.
    bool start();
    QString errorString() const { return m_error; }

    QString device() const;
    // socat's process id, for a test that sees it go.
    qint64 processId() const { return m_socat.processId(); }
    QString peer() const;

    // Output speed of the device end in bits per second (0 when unknown).
    int deviceBaud() const;
    // Waits until `count` bytes arrived at the peer end (or the time-out passed) and returns
    // everything that arrived.
    QByteArray readPeer(int count, int timeoutMs = 5000);

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_deviceFd = -1;
    int m_peerFd = -1;
    QString m_error;
};
