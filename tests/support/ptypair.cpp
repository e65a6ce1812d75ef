/*
 * Joins two pseudo-terminals through a socat child. start() launches socat with links named device
 * and peer in m_dir, waits until both exist, then opens each non-blocking, so bytes written on one
 * side can be read on the other. The destructor closes both descriptors, then terminates socat and
 * kills it if it has not ended within three seconds.
 */
#include "tests/support/ptypair.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Only the listed speeds map to numbers, e.g. B9600 gives 9600; any other, B0 included, gives 0.
int speedToBaud(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    if (m_deviceFd >= 0)
        ::close(m_deviceFd);
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}

QString PtyPair::device() const
{
    return m_dir.filePath(QStringLiteral("device"));
}

QString PtyPair::peer() const
{
    return m_dir.filePath(QStringLiteral("peer"));
}

bool PtyPair::start()
{
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Left running after an aborted test, socat would hold ctest's output open. A test already
    // gone before the signal was armed ends it at once.
    const pid_t test = ::getpid();
    m_socat.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test)
            ::_exit(1);
    });
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("pty,raw,echo=0,link=") + device(), QStringLiteral("pty,raw,echo=0,link=") + peer()});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat does not start: ") + m_socat.errorString();
        return false;
    }
    // qWaitFor keeps the event loop running while checking, for up to 5 seconds.
    if (!QTest::qWaitFor([this] { return QFileInfo::exists(device()) && QFileInfo::exists(peer()); }, 5000)) {
        m_error = QStringLiteral("socat made no pseudo-terminals");
        return false;
    }
    // O_NOCTTY keeps either terminal from becoming the test's controlling terminal; O_NONBLOCK
    // lets the read loop stop when nothing is left.
    m_deviceFd = ::open(QFile::encodeName(device()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    m_peerFd = ::open(QFile::encodeName(peer()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_deviceFd < 0 || m_peerFd < 0) {
        m_error = QStringLiteral("cannot open the pseudo-terminals");
        return false;
    }
    return true;
}

int PtyPair::deviceBaud() const
{
    termios t{};
    if (m_deviceFd < 0 || ::tcgetattr(m_deviceFd, &t) != 0)
        return 0;
    // Reports the output speed currently set on the device side, or 0 when it cannot be read or is
    // not listed.
    return speedToBaud(::cfgetospeed(&t));
}

QByteArray PtyPair::readPeer(int count, int timeoutMs)
{
    QByteArray got;
    auto drain = [&] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(m_peerFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<int>(n));
        }
    };
    // Returns whatever arrived when the time runs out. On success one more drain may add bytes, so
    // the result can be longer than count.
    if (!QTest::qWaitFor([&] {
            drain();
            return got.size() >= count;
        }, timeoutMs))
        return got;
    drain();
    return got;
}
