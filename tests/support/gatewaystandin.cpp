#include "gatewaystandin.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The first header that matches case-insensitively wins, so a repeated header gives its first
// value.
QByteArray GatewayStandIn::Request::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool GatewayStandIn::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

GatewayStandIn::GatewayStandIn(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &GatewayStandIn::accept);
}

GatewayStandIn::~GatewayStandIn() { m_server->close(); }

quint16 GatewayStandIn::port() const { return m_server->serverPort(); }

QString GatewayStandIn::address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void GatewayStandIn::accept()
{
    // One newConnection signal may stand for several connections, so every pending one is taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_closedByClient;
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void GatewayStandIn::readFrom(QTcpSocket *socket)
{
    // Requests may come one after another on one connection: take each whole one.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.version = first.value(2);
        qsizetype length = 0;
        // Lines are split on '\n' alone, so a trailing '\r' is cut here; lines without a colon are
        // skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // Example: a head ending at offset 100 with Content-Length 5 needs 109 bytes (100 + 4 +
        // 5). With fewer, the body is still coming, and the head is parsed again on the next read.
        if (buffer.size() < headEnd + 4 + length)
            break;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        m_requests.append(request);
        const Answer next = m_script.isEmpty() ? Answer{500, "no answer scripted", {}, 0, false, false}
                                               : m_script.takeFirst();
        // Closing stops new connections only; sockets already open are still served.
        if (m_requests.size() >= MaxRequests)
            m_server->close();
        emit requestReceived();
        if (next.delayMs > 0) {
            // If the socket is deleted before the delay ends, the guard becomes null and nothing
            // is sent.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(next.delayMs, this, [this, guard, next] {
                if (guard)
                    answer(guard, next);
            });
        } else {
            answer(socket, next);
        }
    }
}

void GatewayStandIn::answer(QTcpSocket *socket, const Answer &a)
{
    if (a.silent)
        return;
    if (a.hangUp) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status < 400 ? " OK" : " Error") + "\r\n";
    bool typed = false;
    for (const auto &[n, v] : a.headers) {
        out += n + ": " + v + "\r\n";
        typed = typed || n.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!typed)
        out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n";
    if (a.trickleMs <= 0 || a.body.isEmpty()) {
        socket->write(out + a.body);
        return;
    }
    socket->write(out);
    auto *timer = new QTimer(socket);
    // Each tick writes the byte at `sent` and stops after the last, e.g. a 3-byte body at 10 ms
    // takes three ticks, about 30 ms. The timer belongs to the socket and goes with it.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body = a.body, sent = qsizetype(0)]() mutable {
        socket->write(body.mid(sent++, 1));
        if (sent >= body.size())
            timer->stop();
    });
    timer->start(a.trickleMs);
}
