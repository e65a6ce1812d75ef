// What the SMS gateway answers, byte for byte (status line, headers, body), from a local server
// that then closes the connection.
#include "core/paths.h"
#include "core/settings.h"
#include "rules/sms/smsgateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_smsreply";
    static char *argv[] = {name, nullptr};
    // The application, temporary home and server are statics, so they are made on the first input
    // and reused by every later one.
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    static QTemporaryDir home;
    static QTcpServer *server = [] {
        // TALVORO_HOME is set before the gateway address is stored, and that address points at the
        // server's local port chosen by listen().
        qputenv("TALVORO_HOME", QFile::encodeName(home.path()));
        auto *s = new QTcpServer;
        s->listen(QHostAddress::LocalHost);
        Settings::setValue(Settings::SmsGatewayAddress, QStringLiteral("127.0.0.1:%1").arg(s->serverPort()));
        return s;
    }();
    (void)app;

    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each input gets its own handler carrying a copy of its bytes; it is disconnected after the
    // call so a later input never answers with stale data.
    QMetaObject::Connection accepted = QObject::connect(server, &QTcpServer::newConnection, [answer] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                // The request is read and dropped; the raw input is the whole answer and the
                // server then hangs up, so the gateway must cope with any framing or an early
                // close.
                socket->write(answer);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    SmsGateway gateway;
    gateway.setTimeout(2000);
    gateway.setDeadline(3000);
    std::optional<SmsGateway::Result> result;
    int calls = 0;
    gateway.getBalance(QStringLiteral("u"), QStringLiteral("p"), [&](const SmsGateway::Result &r) {
        ++calls;
        result = r;
    });
    QElapsedTimer clock;
    clock.start();
    // Events are pumped in 50 ms slices until the callback fires or 10 s pass, well past the 3000
    // ms deadline set above.
    while (!result && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(accepted);
    // Every reply ends the call once, within its deadline, and never holds more than the limit.
    if (!result || calls != 1 || result->reply.size() > SmsGateway::MaxReplyBytes)
        std::abort();
    // Both parsers get whatever reply was kept; only a crash in them counts.
    SmsGateway::readBalance(result->reply);
    SmsGateway::isSent(result->reply);
    return 0;
}
