/*
 * Forwards TCP links from a loopback port to a Unix-socket server on a thread of its own. The
 * constructor opens the listener on a system-chosen port and a wake pipe, then starts run(). The
 * destructor sets m_stop and writes a byte to the pipe so run() leaves its poll(), then joins.
 * run() pairs each accepted program connection with a new server connection and copies bytes both
 * ways, while the fault fields, set from the test thread through atomics, decide what happens to a
 * message holding COMMIT.
 */
#include "tests/support/linkproxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

namespace {

// Writes all of `data`, waiting at most a few seconds for room: a link that takes nothing for
// that long is given up.
bool sendAll(int fd, const char *data, ssize_t size)
{
    // MSG_DONTWAIT keeps send() from blocking, and MSG_NOSIGNAL makes a closed peer an error
    // instead of SIGPIPE.
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 3000) <= 0)
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

// Returns a connected stream socket to the Unix path, or -1. A path too long for sun_path is cut,
// keeping the final zero of the zeroed address.
int connectUnix(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Leaves -1 behind, so a second call on the same fd does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

LinkProxy::LinkProxy(const QString &serverSocket)
    : m_serverSocket(serverSocket)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure no thread starts, so isListening() is false and port() stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(fd);
        return;
    }
    m_listener = fd;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

LinkProxy::~LinkProxy()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    closeFd(m_listener);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void LinkProxy::run()
{
    struct Link
    {
        int program = -1;
        int server = -1;
        bool swallowReply = false;
    };
    std::vector<Link> links;
    char buffer[65536];
    while (!m_stop) {
        // Rebuilt each round: slot 0 is the listener, slot 1 the wake pipe, and link i owns slots
        // 2+2i (program) and 3+2i (server). A closed side keeps its slot with fd -1 and no events,
        // which poll ignores, so the indexes stay aligned.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Link &l : links) {
            watched.push_back({l.program, short(l.program >= 0 ? POLLIN : 0), 0});
            watched.push_back({l.server, short(l.server >= 0 ? POLLIN : 0), 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents & POLLIN) {
            const int program = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (program >= 0 && m_unreachable) {
                ::close(program);
            } else if (program >= 0) {
                const int server = connectUnix(m_serverSocket);
                if (server < 0)
                    ::close(program);
                else
                    links.push_back({program, server, false});
            }
        }
        // Links accepted this round have no slots yet; the size check leaves them to the next
        // round.
        for (std::size_t i = 0; i < links.size() && 2 + 2 * i + 1 < watched.size(); ++i) {
            Link &l = links[i];
            const pollfd &fromProgram = watched[2 + 2 * i];
            const pollfd &fromServer = watched[2 + 2 * i + 1];
            if (l.program >= 0 && fromProgram.fd == l.program && (fromProgram.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(l.program, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closeFd(l.program);
                    closeFd(l.server);
                    continue;
                }
                // m_passing is counted down only for messages holding COMMIT while a fault is
                // armed. Example: arm(CommitLost, 1) lets the first such message through (1 is
                // above 0) and strikes the second. The fault is then cleared, so it strikes once.
                const Fault fault = m_fault;
                if (fault != Fault::None && QByteArray::fromRawData(buffer, n).contains("COMMIT")
                    && m_passing-- <= 0) {
                    m_fault = Fault::None;
                    m_struck = true;
                    switch (fault) {
                    case Fault::CommitReplyLost:
                        sendAll(l.server, buffer, n);
                        // The server's next data, or its closing, then closes both sides instead
                        // of reaching the program.
                        l.swallowReply = true;
                        break;
                    case Fault::CommitLostServerGone:
                        m_unreachable = true;
                        [[fallthrough]];
                    case Fault::CommitLost:
                        closeFd(l.program);
                        closeFd(l.server);
                        break;
                    case Fault::CommitLostServerWaits:
                        // The server side stays in the poll set; whatever it sends later is read
                        // and dropped, with no program side to take it.
                        closeFd(l.program);
                        break;
                    case Fault::None:
                        break;
                    }
                    continue;
                }
                if (l.server < 0 || !sendAll(l.server, buffer, n)) {
                    closeFd(l.program);
                    closeFd(l.server);
                }
                continue;
            }
            // Reached only when the program side had nothing this round, since that branch always
            // continues.
            if (l.server >= 0 && fromServer.fd == l.server && (fromServer.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(l.server, buffer, sizeof buffer, 0);
                if (n <= 0 || l.swallowReply) {
                    // The server is done (the COMMIT's reply, when it is to be lost, goes nowhere).
                    closeFd(l.program);
                    closeFd(l.server);
                    continue;
                }
                if (l.program >= 0 && !sendAll(l.program, buffer, n)) {
                    closeFd(l.program);
                    closeFd(l.server);
                }
            }
        }
        std::erase_if(links, [](const Link &l) { return l.program < 0 && l.server < 0; });
    }
    for (Link &l : links) {
        closeFd(l.program);
        closeFd(l.server);
    }
}

bool LinkProxy::privateNetwork(QString *why)
{
    // A new network namespace starts with its loopback interface down, so it is raised at once.
    if (::unshare(CLONE_NEWNET) != 0) {
        if (why)
            *why = QStringLiteral("no network namespace of the test's own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return setLoopbackUp(true, why);
}

// Reads the flags of "lo", changes only IFF_UP and writes them back, leaving the other flags as
// they were. The reason names the errno of the last call that failed.
bool LinkProxy::setLoopbackUp(bool up, QString *why)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        if (up)
            request.ifr_flags |= IFF_UP;
        else
            request.ifr_flags &= ~IFF_UP;
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok && why)
        *why = QStringLiteral("the loopback interface cannot be switched: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (fd >= 0)
        ::close(fd);
    return ok;
}
