#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

// The SMS gateway's four calls: one form POST over plain HTTP to
// http://host:port/service.asmx/<method>, whose whole reply body is the result. The host comes
// from [dxqf] Gateway of Default.ini ("host[:port]", port 8180 when missing), read at each call.
// One call runs at a time and never blocks the caller: its result arrives through `done`.
class SmsGateway : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 8180;
    // Read time-out: the call fails when no byte arrives for this long.
    static constexpr int DefaultTimeoutMs = 600000;
    // Nor does a call outlast this, however its bytes arrive: a trickle keeps the read time-out
    // from ever running out.
    static constexpr int DefaultDeadlineMs = 600000;
    // The gateway's replies are a few words: a longer one (announced or arriving, decompressed,
    // or its headers together) ends the call as a failure, so a hostile or broken server cannot
    // fill the memory or a box.
    static constexpr qint64 MaxReplyBytes = 64 * 1024;
    // The shop's account number at the gateway.
    inline static const QString AccountId = QStringLiteral("9571");

    struct Result
    {
        bool ok = false;
        QByteArray reply; // the response body as received (decompressed)
        QString error;    // what the user is told when !ok
    };
    using Done = std::function<void(const Result &)>;
    using Fields = QList<QPair<QByteArray, QByteArray>>; // name, value bytes

    explicit SmsGateway(QObject *parent = nullptr);
    ~SmsGateway() override;

    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setDeadline(int ms) { m_deadlineMs = ms; }
    bool busy() const { return bool(m_done); }

    // Each call answers false and sends nothing while another call runs. Otherwise `done` runs
    // once, later, with the reply or the error (a missing gateway address is an error too),
    // unless abort() came first.
    bool sendMessage(const QString &name, const QString &psw, const QByteArray &message,
                     const QString &phone, const QString &timestamp, Done done);
    bool getBalance(const QString &name, const QString &psw, Done done);
    bool checkKeywords(const QString &name, const QString &psw, const QByteArray &keywords, Done done);
    bool updatePsw(const QString &name, const QString &oldPsw, const QString &newPsw, Done done);
    bool postForm(const QString &method, const Fields &fields, Done done);

    // Drops the running call: its connection is closed and its `done` never runs.
    void abort();

    // "host[:port]" → the method's URL; false with the user's message when the host is missing or
    // the port is not one.
    static bool gatewayUrl(const QString &address, const QString &method, QString *url, QString *error);
    // Byte by byte: a blank is "+", ASCII digits and letters stay, every other byte is "%XX".
    static QByteArray encodeValue(const QByteArray &bytes);
    // Each field as name=value followed by "&", the last one too.
    static QByteArray formBody(const Fields &fields);
    // What the user reads of a reply past MaxReplyBytes.
    static QString tooLongText();
    // What the user reads of a reply whose headers pass MaxReplyBytes.
    static QString headersTooLongText();
    // What the user reads when the gateway sends the call to another host or port: the account
    // and password are not sent there.
    static QString redirectRefusedText(const QUrl &to);

    // Readers of the replies.
    static bool isSent(const QByteArray &reply);             // SendMessageStr: holds "State:1"
    static bool isPasswordChanged(const QByteArray &reply);  // UpdatePswStr: exactly "1"
    static bool isAccountError(const QByteArray &reply);     // CheckKeywordsStr: holds "-3"
    struct Balance
    {
        QString left, sent, total;
    };
    // GetBalanceStr: ",Balance:" left ",Sended:" sent ",Totaled:" total; a missing marker
    // gives empty texts where it bounds.
    static Balance readBalance(const QByteArray &reply);

private:
    void finished();
    void readBody();
    // Ends the running call with `error`, its connection dropped.
    void fail(const QString &error);

    QNetworkAccessManager *m_network;
    QTimer *m_deadline;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    Done m_done;
    quint64 m_call = 0;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_deadlineMs = DefaultDeadlineMs;
};
