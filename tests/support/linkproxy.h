#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A network between a program and the test's database server: a TCP listener on 127.0.0.1 that
// passes every connection on to the server's socket, on a thread of its own (the program waits
// inside libpq for its replies). It can lose a COMMIT or its reply, as a network that breaks at
// that moment does. A silent network (nothing answers, nothing closes) is the loopback interface
// taken down inside a network namespace of the test's own (see LinkProxy::privateNetwork()).
class LinkProxy
{
public:
    enum class Fault {
        None,
        // The COMMIT reaches the server; its reply is dropped and the program's link closed.
        CommitReplyLost,
        // The COMMIT is dropped; both links close, so the server ends the session.
        CommitLost,
        // The COMMIT is dropped and the program's link closed; the server's link stays open and
        // silent, so the server still waits inside the transaction.
        CommitLostServerWaits,
        // The COMMIT is dropped, both links close, and the server cannot be reached again (each
        // new link is closed at once) until setReachable(true).
        CommitLostServerGone,
    };

    // `serverSocket`: the path of the server's Unix socket.
    explicit LinkProxy(const QString &serverSocket);
    ~LinkProxy();
    LinkProxy(const LinkProxy &) = delete;
    LinkProxy &operator=(const LinkProxy &) = delete;

    bool isListening() const { return m_listener >= 0; }
    int port() const { return m_port; }
    // The message from a program that holds the next COMMIT (after `passing` more have passed)
    // meets `fault`; then it is spent.
    void arm(Fault fault, int passing = 0)
    {
        m_passing = passing;
        m_struck = false;
        m_fault = fault;
    }
    void setReachable(bool reachable) { m_unreachable = !reachable; }
    // Whether the armed fault has happened.
    bool struck() const { return m_struck; }

    // Moves this process (its threads made from now on, and its children) into a network
    // namespace of its own with only the loopback interface, up. False with the reason when the
    // system does not allow it (it needs root's rights).
    static bool privateNetwork(QString *why);
    // Takes the private loopback interface down (every TCP link on it goes silent: nothing
    // arrives, nothing is refused) or up again.
    static bool setLoopbackUp(bool up, QString *why);

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    QString m_serverSocket;
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<int> m_passing{0};
    std::atomic<bool> m_struck{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unreachable{false};
    std::thread m_thread;
};
