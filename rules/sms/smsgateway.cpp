/*
 * Sends form-encoded POST calls to the SMS gateway's /service.asmx/<method> endpoints and hands
 * each reply to a Done callback, one call at a time. postForm builds the URL from the configured
 * address, starts the request and the whole-call deadline, and connects the reply's signals.
 * readBody, the redirect and header checks, the deadline and finished share m_reply, m_body and
 * m_done. Whichever ends the call clears m_reply and takes m_done before calling it, so any later
 * signal finds no reply and the callback runs at most once. abort() and destruction drop the call
 * without calling back.
 */
#include "rules/sms/smsgateway.h"

#include "core/settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

const QByteArray UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)";
// As the gateway has always been sent it, the two odd entries included.
const QByteArray AcceptTypes = "image/gif, image/x-xbitmap, image/jpeg, image peg, application/x-shockwave-flash, "
                               "application nd.ms-excel, application/msword, */*";

// Account fields go out as UTF-8; message and keywords arrive as bytes, so their encoding is the
// caller's.
QByteArray utf8(const QString &text) { return text.toUtf8(); }

// Returns the text after the first `start` up to the first `end`, or to the reply's end when `end`
// is empty. For example, ",Balance:12,Sended:3" with ",Balance:" and ",Sended:" gives "12".
QString textBetween(const QByteArray &reply, const QByteArray &start, const QByteArray &end)
{
    const qsizetype from = reply.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype begin = from + start.size();
    if (end.isEmpty())
        return QString::fromUtf8(reply.mid(begin));
    // `end` is looked for from the reply's beginning, so an `end` found only before `begin` gives
    // an empty result.
    const qsizetype to = reply.indexOf(end);
    if (to < begin)
        return {};
    return QString::fromUtf8(reply.mid(begin, to - begin));
}

} // namespace

SmsGateway::SmsGateway(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_deadline(new QTimer(this))
{
    // Redirects are followed only where the call was going: each is checked before it is.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // The deadline bounds the whole call, while the request's transfer timeout only bounds a
    // stall.
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("短信网关在 %1 秒内没有答复完毕，本次操作未完成。").arg(m_deadlineMs / 1000.0));
    });
}

// Aborting here means no callback can run on a destroyed gateway.
SmsGateway::~SmsGateway() { abort(); }

bool SmsGateway::gatewayUrl(const QString &address, const QString &method, QString *url, QString *error)
{
    const QString missing = QStringLiteral("未设置短信网关地址：请在 Default.ini 的 [dxqf] 中写明 Gateway=主机[:端口]。");
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        *error = missing;
        return false;
    }
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setAuthority(text, QUrl::StrictMode);
    // A trailing colon is refused so that "host:" never silently means the default port. A valid
    // address with no host, such as ":80", gets the not-configured message.
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty() || text.endsWith(QLatin1Char(':'))) {
        *error = u.host().isEmpty() && u.isValid() ? missing
                                                   : QStringLiteral("短信网关地址“%1”无效：应为 主机[:端口]。").arg(text);
        return false;
    }
    if (u.port() < 0)
        u.setPort(DefaultPort);
    u.setPath(QStringLiteral("/service.asmx/") + method);
    *url = u.toString(QUrl::FullyEncoded);
    return true;
}

// Every byte except ASCII letters, digits and space becomes %XX with uppercase hex, so '-' and '.'
// are escaped too. For example, "a b-1" gives "a+b%2D1", and byte 0xE4 gives "%E4" from its high
// and low nibbles.
QByteArray SmsGateway::encodeValue(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
            out += '+';
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QByteArray SmsGateway::formBody(const Fields &fields)
{
    QByteArray body;
    // Names are sent unencoded, and a trailing '&' follows the last pair. For example, Id=7 and
    // Name "a b" give "Id=7&Name=a+b&".
    for (const auto &[name, value] : fields)
        body += name + '=' + encodeValue(value) + '&';
    return body;
}

bool SmsGateway::sendMessage(const QString &name, const QString &psw, const QByteArray &message,
                             const QString &phone, const QString &timestamp, Done done)
{
    return postForm(QStringLiteral("SendMessageStr"),
                    {{"Id", utf8(AccountId)}, {"Name", utf8(name)}, {"Psw", utf8(psw)}, {"Message", message},
                     {"Phone", utf8(phone)}, {"Timestamp", utf8(timestamp)}},
                    std::move(done));
}

bool SmsGateway::getBalance(const QString &name, const QString &psw, Done done)
{
    return postForm(QStringLiteral("GetBalanceStr"), {{"Id", utf8(AccountId)}, {"Name", utf8(name)}, {"Psw", utf8(psw)}},
                    std::move(done));
}

bool SmsGateway::checkKeywords(const QString &name, const QString &psw, const QByteArray &keywords, Done done)
{
    return postForm(QStringLiteral("CheckKeywordsStr"),
                    {{"Id", utf8(AccountId)}, {"Name", utf8(name)}, {"Psw", utf8(psw)}, {"Keywords", keywords}},
                    std::move(done));
}

bool SmsGateway::updatePsw(const QString &name, const QString &oldPsw, const QString &newPsw, Done done)
{
    return postForm(QStringLiteral("UpdatePswStr"),
                    {{"Id", utf8(AccountId)}, {"Name", utf8(name)}, {"OldPsw", utf8(oldPsw)}, {"NewPsw", utf8(newPsw)}},
                    std::move(done));
}

// Returns false only while a call is in progress. Otherwise it returns true and `done` runs later,
// at most once, unless abort() drops the call.
bool SmsGateway::postForm(const QString &method, const Fields &fields, Done done)
{
    if (busy())
        return false;
    // The call number lets a queued address error tell whether its call is still current after
    // abort() or a newer call.
    const quint64 call = ++m_call;
    m_done = std::move(done);
    QString url;
    QString error;
    if (!gatewayUrl(Settings::value(Settings::SmsGatewayAddress), method, &url, &error)) {
        // Nothing is sent; reported like any other failure, after the caller has returned.
        QMetaObject::invokeMethod(
            this,
            [this, call, error] {
                if (call == m_call && m_done)
                    std::exchange(m_done, nullptr)(Result{false, {}, error});
            },
            Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Connection", "Keep-Alive");
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Referer", url.toUtf8());
    request.setRawHeader("Accept", AcceptTypes);
    request.setRawHeader("Accept-Language", "zh-cn");
    request.setRawHeader("Cache-Control", "no-cache");
    // Accept-Encoding is Qt's own: it sends "gzip, deflate" and then decompresses the reply.
    request.setTransferTimeout(m_timeoutMs);

    // Each call starts and ends on a fresh connection, because the cache is cleared here and again
    // when the call ends.
    m_network->clearConnectionCache(); // the call starts on a fresh connection
    m_body.clear();
    m_reply = m_network->post(request, formBody(fields));
    m_deadline->start(m_deadlineMs);
    const QUrl origin = request.url();
    // A redirect is allowed only to the same scheme, host (case-insensitive) and port, with
    // DefaultPort standing in for an absent port. Anything else, such as http to https, ends the
    // call.
    connect(m_reply, &QNetworkReply::redirected, this, [this, origin](const QUrl &to) {
        // The form carries the account and its password: it goes to the gateway only.
        if (!m_reply)
            return;
        if (to.scheme() == origin.scheme() && to.host().compare(origin.host(), Qt::CaseInsensitive) == 0
            && to.port(DefaultPort) == origin.port(DefaultPort))
            emit m_reply->redirectAllowed();
        else
            fail(redirectRefusedText(to));
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply)
            return;
        // Each header is counted as name plus value plus 4 bytes for the separator and line end.
        qint64 headers = 0;
        for (const auto &[name, value] : m_reply->rawHeaderPairs())
            headers += name.size() + value.size() + 4;
        if (headers > MaxReplyBytes) {
            fail(headersTooLongText());
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // A compressed body grows when read: its length only tells when it is too long already.
        if (length.isValid() && length.toLongLong() > MaxReplyBytes)
            fail(tooLongText());
    });
    // The body is read as it arrives, so a long reply is caught before it is all buffered.
    connect(m_reply, &QNetworkReply::readyRead, this, &SmsGateway::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &SmsGateway::finished);
    return true;
}

QString SmsGateway::tooLongText()
{
    return QStringLiteral("短信网关的答复超过 %1 KB，本次操作未完成。").arg(MaxReplyBytes / 1024);
}

QString SmsGateway::headersTooLongText()
{
    return QStringLiteral("短信网关答复的头部超过 %1 KB，本次操作未完成。").arg(MaxReplyBytes / 1024);
}

QString SmsGateway::redirectRefusedText(const QUrl &to)
{
    return QStringLiteral("短信网关要求转到另一地址 %1，为保护短信账号和密码未转发，本次操作未完成。请检查 Default.ini 的 [dxqf] Gateway。")
        .arg(to.host().isEmpty() ? to.toString() : to.host() + QLatin1Char(':') + QString::number(to.port(DefaultPort)));
}

void SmsGateway::readBody()
{
    if (!m_reply)
        return;
    // Read as it arrives, never more than the limit past what is held.
    m_body += m_reply->read(MaxReplyBytes + 1 - m_body.size());
    if (m_body.size() > MaxReplyBytes)
        fail(tooLongText());
}

// m_reply is cleared before reply->abort(), so the finished signal that abort can emit finds no
// reply. The callback runs last, so it may start a new call.
void SmsGateway::fail(const QString &error)
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_deadline->stop();
    m_reply.clear();
    m_body.clear();
    Done done = std::exchange(m_done, nullptr);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_network->clearConnectionCache();
    if (done)
        done(Result{false, {}, error});
}

void SmsGateway::finished()
{
    if (!m_reply)
        return;
    if (m_reply->error() == QNetworkReply::NoError) {
        // readBody can end the call through fail(), which clears m_reply, so the check below stops
        // here.
        readBody(); // what is left; a reply past the limit ends the call here
        if (!m_reply)
            return;
    }
    QNetworkReply *reply = m_reply;
    m_reply.clear();
    m_deadline->stop();
    Done done = std::exchange(m_done, nullptr);

    Result result;
    if (reply->error() == QNetworkReply::NoError) {
        result.ok = true;
        // Moving the body out leaves m_body empty for the next call.
        result.reply = std::exchange(m_body, {});
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // abort() drops its call before it gets here, so a cancel is the read time-out.
        result.error = QStringLiteral("短信网关在 %1 秒内没有应答，本次操作未完成。").arg(m_timeoutMs / 1000.0);
    } else {
        result.error = QStringLiteral("连接短信网关出错：") + reply->errorString();
    }
    reply->deleteLater();
    m_network->clearConnectionCache(); // and closes it when done
    if (done)
        done(result);
}

// No callback is called. Incrementing m_call also silences a queued address error.
void SmsGateway::abort()
{
    m_deadline->stop();
    ++m_call;
    m_done = nullptr;
    m_body.clear();
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_network->clearConnectionCache();
}

// These are substring or equality tests on the raw reply bytes; "-3" matches anywhere in the
// reply.
bool SmsGateway::isSent(const QByteArray &reply) { return reply.contains("State:1"); }

bool SmsGateway::isPasswordChanged(const QByteArray &reply) { return reply == "1"; }

bool SmsGateway::isAccountError(const QByteArray &reply) { return reply.contains("-3"); }

// Reads ",Balance:…,Sended:…,Totaled:…", where Totaled runs to the reply's end and any field whose
// markers are missing comes back empty. For example, ",Balance:5,Sended:2,Totaled:7" gives "5",
// "2" and "7".
SmsGateway::Balance SmsGateway::readBalance(const QByteArray &reply)
{
    return {textBetween(reply, ",Balance:", ",Sended:"), textBetween(reply, ",Sended:", ",Totaled:"),
            textBetween(reply, ",Totaled:", {})};
}
