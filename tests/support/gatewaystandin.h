#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A local HTTP/1.1 server that stands in for the SMS gateway: it listens on 127.0.0.1 on a port
// of its own, records every request (line, headers, raw body) and answers from the test's script,
// one answer per request in order. Beyond the script it answers 500. It stops listening after
// MaxRequests requests.
class GatewayStandIn : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRequests = 50;

    struct Request
    {
        QByteArray method;
        QByteArray target; // path as sent
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;
        // The first header of that name (case ignored); empty when missing.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;       // wait before answering
        bool hangUp = false;   // close the connection without an answer
        bool silent = false;   // never answer (the client's time-out ends it)
        int trickleMs = 0;     // send the body one byte at a time, this far apart

        static Answer text(const QByteArray &body) { return Answer{200, body, {}, 0, false, false}; }
        static Answer redirect(const QByteArray &location)
        {
            return Answer{302, {}, {{"Location", location}}, 0, false, false};
        }
    };

    explicit GatewayStandIn(QObject *parent = nullptr);
    ~GatewayStandIn() override;

    quint16 port() const;
    // "127.0.0.1:<port>", as [dxqf] Gateway holds it.
    QString address() const;
    void script(const QList<Answer> &answers) { m_script = answers; }
    void add(const Answer &answer) { m_script.append(answer); }

    const QList<Request> &requests() const { return m_requests; }
    // Connections the server has seen closed by the client.
    int closedByClient() const { return m_closedByClient; }

signals:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &answer);

    QTcpServer *m_server;
    QList<Answer> m_script;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_closedByClient = 0;
};
