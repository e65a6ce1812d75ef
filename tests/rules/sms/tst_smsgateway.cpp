/*
 * Drives SmsGateway against a local GatewayStandIn server on a free port. It checks the URL built
 * from the configured address, the form bodies and headers it posts, and how it decompresses, caps
 * and times out replies. It also checks how it treats redirects and failures, and how it reads the
 * gateway's reply text. Before each test, init() writes the server's address into Default.ini of a
 * fresh TestHome, and cleanup() frees both. Each test queues answers with add() or script(),
 * starts a call through run(), then inspects the result and the requests the server recorded.
 */
#include "core/inifile.h"
#include "rules/sms/smsgateway.h"
#include "tests/support/gatewaystandin.h"
#include "tests/support/testenv.h"

#include <QTest>
#include <QUrl>

#include <optional>

using Answer = GatewayStandIn::Answer;
using Call = std::function<bool(SmsGateway &, SmsGateway::Done)>;
// Registering Call and Answer as metatypes lets them serve as data-table columns read back with
// QFETCH; addColumn needs the registration to compile.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(GatewayStandIn::Answer)

namespace {

// Expected Accept header, compared byte for byte in headersAsTheGatewayKnowsThem, so it must match
// the gateway's header text exactly as written.
const QByteArray Accept = "image/gif, image/x-xbitmap, image/jpeg, image peg, application/x-shockwave-flash, "
                          "application nd.ms-excel, application/msword, */*";

} // namespace

// Every slot runs with a fresh home and server made by init(); both are held in unique_ptrs so
// cleanup() can free them, the server before the home.
class TestSmsGateway : public QObject
{
    Q_OBJECT
private:
    // Temporary home holding Default.ini, rebuilt per test so an address written by one test, such
    // as the empty one, never reaches the next.
    std::unique_ptr<TestHome> m_home;
    // Local HTTP server the gateway talks to: answers queued with add() or script() are given in
    // turn, each request is recorded, and address() yields host:port.
    std::unique_ptr<GatewayStandIn> m_server;

    // Writes the Gateway key in the dxqf section; an empty address is what
    // missingGatewayIsAnErrorAndSendsNothing uses to leave the gateway with no target.
    void setGateway(const QString &address)
    {
        QVERIFY(IniFile::write(m_home->file(QStringLiteral("Default.ini")), QStringLiteral("dxqf"),
                               QStringLiteral("Gateway"), address));
    }

    // Runs one call to its end; the result is empty when `done` never ran.
    std::optional<SmsGateway::Result> run(SmsGateway &gateway, const Call &call)
    {
        std::optional<SmsGateway::Result> result;
        // When the call returns false, as it does while the gateway is busy, there is no wait:
        // whatever done has stored by then is returned as it stands.
        if (!call(gateway, [&](const SmsGateway::Result &r) { result = r; }))
            return result;
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_server = std::make_unique<GatewayStandIn>();
        // A positive port shows the server is listening before its address is written as the
        // gateway.
        QVERIFY(m_server->port() > 0);
        setGateway(m_server->address());
    }
    void cleanup()
    {
        // Freeing both fixtures keeps queued answers and recorded requests from carrying over into
        // the next test.
        m_server.reset();
        m_home.reset();
    }

    // A bare host gets port 8180, a given port is kept and surrounding blanks are trimmed; an
    // address with no host, a non-numeric port or a bare trailing colon is refused.
    void gatewayUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("host only: port 8180") << "sms.example.com" << "http://sms.example.com:8180/service.asmx/GetBalanceStr";
        QTest::newRow("host and port") << "10.0.0.5:8080" << "http://10.0.0.5:8080/service.asmx/GetBalanceStr";
        QTest::newRow("blanks around") << "  gw.local  " << "http://gw.local:8180/service.asmx/GetBalanceStr";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("port alone") << ":8180" << "";
        QTest::newRow("port not a number") << "gw.local:abc" << "";
        QTest::newRow("colon without port") << "gw.local:" << "";
    }
    void gatewayUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        QString made;
        QString error;
        const bool ok = SmsGateway::gatewayUrl(address, QStringLiteral("GetBalanceStr"), &made, &error);
        // An empty expected url marks a refusal, so ok must be its opposite.
        QCOMPARE(ok, !url.isEmpty());
        if (ok)
            QCOMPARE(made, url);
        else
            QVERIFY(!error.isEmpty());
    }

    // Each row pairs a call with the exact path and form body it must post. Id=9571 leads every
    // body and each field ends in '&'. Values are percent-encoded as UTF-8, with blanks as '+',
    // and even '~', '.', '-', '_' and '*' are escaped. For example, "50%/~.-_*" goes out as
    // 50%25%2F%7E%2E%2D%5F%2A.
    void requestBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("balance") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("qelvun"), QStringLiteral("pw12"), d);
        }) << QByteArray("/service.asmx/GetBalanceStr") << QByteArray("Id=9571&Name=qelvun&Psw=pw12&");
        QTest::newRow("empty password") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QString(), d);
        }) << QByteArray("/service.asmx/GetBalanceStr") << QByteArray("Id=9571&Name=u&Psw=&");
        QTest::newRow("capital, small, blank") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.checkKeywords(QStringLiteral("u"), QStringLiteral("p"), QByteArray("Ab c"), d);
        }) << QByteArray("/service.asmx/CheckKeywordsStr") << QByteArray("Id=9571&Name=u&Psw=p&Keywords=Ab+c&");
        // Keywords take bytes, so the text is made UTF-8 first; each of its two characters becomes
        // three escaped bytes, six in all.
        QTest::newRow("chinese as utf-8 bytes") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.checkKeywords(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("你好").toUtf8(), d);
        }) << QByteArray("/service.asmx/CheckKeywordsStr")
           << QByteArray("Id=9571&Name=u&Psw=p&Keywords=%E4%BD%A0%E5%A5%BD&");
        QTest::newRow("reserved characters") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.updatePsw(QStringLiteral("a&b"), QStringLiteral("x=y+z"), QStringLiteral("50%/~.-_*"), d);
        }) << QByteArray("/service.asmx/UpdatePswStr")
           << QByteArray("Id=9571&Name=a%26b&OldPsw=x%3Dy%2Bz&NewPsw=50%25%2F%7E%2E%2D%5F%2A&");
        // The empty entry between the two commas is kept: ",," goes out as %2C%2C rather than
        // collapsing, and the timestamp "0" is sent as is.
        QTest::newRow("send") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.sendMessage(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("hi 店【好】").toUtf8(),
                                 QStringLiteral("13800000000,,13900000000"), QStringLiteral("0"), d);
        }) << QByteArray("/service.asmx/SendMessageStr")
           << QByteArray("Id=9571&Name=u&Psw=p&Message=hi+%E5%BA%97%E3%80%90%E5%A5%BD%E3%80%91"
                         "&Phone=13800000000%2C%2C13900000000&Timestamp=0&");
        // Control characters are escaped too: CR LF becomes %0D%0A and the tab %09.
        QTest::newRow("line break and tab") << Call([](SmsGateway &g, SmsGateway::Done d) {
            return g.checkKeywords(QStringLiteral("u"), QStringLiteral("p"), QByteArray("a\r\nb\tc"), d);
        }) << QByteArray("/service.asmx/CheckKeywordsStr") << QByteArray("Id=9571&Name=u&Psw=p&Keywords=a%0D%0Ab%09c&");
    }
    void requestBodies()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        // One queued "ok" answer: the call must succeed with that reply after exactly one POST
        // over HTTP/1.1 to the row's path, carrying the row's body.
        m_server->add(Answer::text("ok"));
        SmsGateway gateway;
        const auto result = run(gateway, call);
        QVERIFY(result.has_value());
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(result->reply, QByteArray("ok"));
        QCOMPARE(m_server->requests().size(), 1);
        const GatewayStandIn::Request &r = m_server->requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, path);
        QCOMPARE(r.version, QByteArray("HTTP/1.1"));
        QCOMPARE(r.body, body);
    }

    void headersAsTheGatewayKnowsThem()
    {
        // An empty reply still counts as success, since only the request's headers matter here.
        m_server->add(Answer::text(""));
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result && result->ok);
        const GatewayStandIn::Request &r = m_server->requests().first();
        // Referer is the full request URL, built from the server's own host:port plus the method
        // path.
        const QByteArray url = "http://" + m_server->address().toUtf8() + "/service.asmx/GetBalanceStr";
        QCOMPARE(r.header("Connection"), QByteArray("Keep-Alive"));
        QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(r.header("Referer"), url);
        QCOMPARE(r.header("Accept"), Accept);
        QCOMPARE(r.header("Accept-Language"), QByteArray("zh-cn"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache"));
        // Accept-Encoding need only mention gzip; the exact list is not fixed.
        QVERIFY(r.header("Accept-Encoding").contains("gzip"));
        // Content-Length must equal the body size the server actually read.
        QCOMPARE(r.header("Content-Length"), QByteArray::number(r.body.size()));
    }

    // With Content-Encoding deflate, the reply handed to done is the decompressed text, not the
    // bytes on the wire.
    void compressedReplyIsDecompressed()
    {
        const QByteArray text = ",Balance:1234,Sended:56,Totaled:1290";
        // qCompress puts a four-byte length before the zlib stream that "deflate" carries.
        m_server->add(Answer{200, qCompress(text).mid(4), {{"Content-Encoding", "deflate"}}, 0, false, false});
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result && result->ok);
        QCOMPARE(result->reply, text);
    }

    // A reply longer than any of the gateway's is refused as it arrives: announced by its length,
    // or growing past the limit as it is decompressed; a reply of the limit is read whole.
    void longRepliesAreRefused_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("reply"); // empty: refused
        // limit is exactly MaxReplyBytes bytes of 'x'; rows test one byte over and exactly at the
        // limit, both plain and compressed.
        const QByteArray limit(SmsGateway::MaxReplyBytes, 'x');
        QTest::newRow("announced past the limit") << Answer::text(limit + "y") << QByteArray();
        // Four times the limit of one repeated byte compresses to far less than the limit, so its
        // announced length passes and only the check while decompressing can refuse it.
        QTest::newRow("compressed, past the limit when read")
            << Answer{200, qCompress(limit.repeated(4)).mid(4), {{"Content-Encoding", "deflate"}}, 0, false, false}
            << QByteArray();
        // Decompresses to MaxReplyBytes + 1 bytes, the smallest size that must be refused.
        QTest::newRow("compressed, one byte past") << Answer{200, qCompress(limit + "y").mid(4),
                                                            {{"Content-Encoding", "deflate"}}, 0, false, false}
                                                   << QByteArray();
        QTest::newRow("the limit") << Answer::text(limit) << limit;
        QTest::newRow("the limit, compressed")
            << Answer{200, qCompress(limit).mid(4), {{"Content-Encoding", "deflate"}}, 0, false, false} << limit;
    }
    void longRepliesAreRefused()
    {
        QFETCH(Answer, answer);
        QFETCH(QByteArray, reply);
        // Every row's raw body stays under twice the limit; the largest is the plain row of limit
        // + 1 bytes.
        QVERIFY(answer.body.size() < 2 * SmsGateway::MaxReplyBytes);
        m_server->add(answer);
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result.has_value());
        QCOMPARE(result->ok, !reply.isEmpty());
        QCOMPARE(result->reply, reply);
        // A refused reply gives ok false, an empty reply and exactly tooLongText(); an accepted
        // one carries no error.
        QCOMPARE(result->error, reply.isEmpty() ? SmsGateway::tooLongText() : QString());
        QCOMPARE(SmsGateway::tooLongText(), QStringLiteral("短信网关的答复超过 64 KB，本次操作未完成。"));
        // After a refusal the gateway must be idle again, and a second call on the same object
        // must succeed with its own reply.
        QVERIFY(!gateway.busy());
        // The next call goes on as usual.
        m_server->add(Answer::text("State:1"));
        const auto next = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(next && next->ok);
        QCOMPARE(next->reply, QByteArray("State:1"));
    }

    void redirectIsFollowed()
    {
        // The server first redirects to a path on itself and then answers State:1; two requests
        // arrive, the second at the new path, and done sees only the final reply.
        m_server->script({Answer::redirect("/moved/service.asmx/GetBalanceStr"), Answer::text("State:1")});
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result && result->ok);
        QCOMPARE(result->reply, QByteArray("State:1"));
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().at(1).target, QByteArray("/moved/service.asmx/GetBalanceStr"));
    }

    // The form carries the account and its password: a redirect elsewhere is not followed,
    // and nothing reaches the other server.
    void redirectElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("location"); // OTHER: the other server's port, THIS: this one's
        QTest::newRow("another port") << "http://127.0.0.1:OTHER/service.asmx/SendMessageStr";
        QTest::newRow("another host name") << "http://localhost:THIS/service.asmx/SendMessageStr";
        QTest::newRow("another scheme") << "https://127.0.0.1:THIS/service.asmx/SendMessageStr";
    }
    void redirectElsewhereIsRefused()
    {
        QFETCH(QString, location);
        GatewayStandIn other;
        other.add(Answer::text("State:1"));
        // Placeholders become real ports only here, once the other server exists and its port is
        // known.
        const QUrl to(QString(location)
                          .replace(QLatin1String("OTHER"), QString::number(other.port()))
                          .replace(QLatin1String("THIS"), QString::number(m_server->port())));
        // A 307 pointing at the row's location must end the call with redirectRefusedText(to),
        // naming the target host, before the form with the password goes anywhere else.
        m_server->add(Answer{307, {}, {{"Location", to.toEncoded()}}, 0, false, false});
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.sendMessage(QStringLiteral("u"), QStringLiteral("secret"), "m", QStringLiteral("1"), QStringLiteral("0"), d);
        });
        QVERIFY(result.has_value());
        QVERIFY(!result->ok);
        QCOMPARE(result->error, SmsGateway::redirectRefusedText(to));
        QVERIFY2(result->error.contains(to.host()), qPrintable(result->error));
        // Leaves 100 ms for any late request to reach the other server before checking that none
        // did, even though it had an answer ready.
        QTest::qWait(100);
        QCOMPARE(other.requests().size(), 0);
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!gateway.busy());
    }

    // Headers count like the body: what Qt hands over past the limit ends the call; what it
    // stalls on (more fields than it takes) is ended by the deadline.
    void longHeadersAreRefused_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("fieldBytes");
        QTest::addColumn<QString>("error");
        // One 70 KB field alone passes the limit, and 60 fields of 2 KB add up to 120 KB. 500
        // short fields are more than Qt takes, so Qt stalls and the deadline ends the call with
        // its own message.
        QTest::newRow("one long field") << 1 << 70 * 1024 << SmsGateway::headersTooLongText();
        QTest::newRow("many fields") << 60 << 2048 << SmsGateway::headersTooLongText();
        QTest::newRow("more fields than Qt takes") << 500 << 8 << QStringLiteral("短信网关在 1.5 秒内没有答复完毕，本次操作未完成。");
    }
    void longHeadersAreRefused()
    {
        QFETCH(int, fields);
        QFETCH(int, fieldBytes);
        QFETCH(QString, error);
        Answer answer = Answer::text("State:1");
        // Extra X-Field-<i> headers of fieldBytes each are added to an otherwise good State:1
        // reply, so any failure comes from the headers alone.
        for (int i = 0; i < fields; ++i)
            answer.headers.append({"X-Field-" + QByteArray::number(i), QByteArray(fieldBytes, 'h')});
        m_server->add(answer);
        SmsGateway gateway;
        // A 1.5 s deadline keeps the stalled row short; the expected message names the same 1.5
        // seconds.
        gateway.setDeadline(1500);
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result.has_value());
        QVERIFY(!result->ok);
        QCOMPARE(result->error, error);
        QVERIFY(result->reply.isEmpty());
        QVERIFY(!gateway.busy());
    }

    // A byte now and then keeps the read time-out from running out; the deadline still ends
    // the call.
    void tricklingReplyEndsAtTheDeadline()
    {
        // 2000 bytes, one every 20 ms, would take about 40 s. Each byte comes well inside the 500
        // ms read time-out, so only the 1500 ms deadline can end the call.
        Answer answer = Answer::text(QByteArray(2000, 'x'));
        answer.trickleMs = 20;
        m_server->add(answer);
        SmsGateway gateway;
        gateway.setTimeout(500);
        gateway.setDeadline(1500);
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result.has_value());
        QVERIFY(!result->ok);
        QCOMPARE(result->error, QStringLiteral("短信网关在 1.5 秒内没有答复完毕，本次操作未完成。"));
        QVERIFY(!gateway.busy());
        // Ending the call must also close the connection, which the server counts as one close by
        // the client.
        QTRY_COMPARE(m_server->closedByClient(), 1);
    }

    void failuresAreErrors_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("errorHas");
        // Error statuses and a hang-up share one message part, while silence past the read
        // time-out has its own.
        QTest::newRow("http error status") << Answer{500, "boom", {}, 0, false, false} << "连接短信网关出错";
        QTest::newRow("not found") << Answer{404, "", {}, 0, false, false} << "连接短信网关出错";
        QTest::newRow("hang-up") << Answer{200, "", {}, 0, true, false} << "连接短信网关出错";
        // The last field makes the server stay silent, so this row ends through the 400 ms
        // time-out set in the test.
        QTest::newRow("no answer: read time-out") << Answer{200, "", {}, 0, false, true} << "没有应答";
    }
    void failuresAreErrors()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, errorHas);
        // Qt's HTTP layer itself sends a request again when the connection drops before any byte
        // of an answer; every attempt meets the same answer.
        m_server->script({answer, answer, answer});
        SmsGateway gateway;
        gateway.setTimeout(400);
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.sendMessage(QStringLiteral("u"), QStringLiteral("p"), "m", QStringLiteral("1"), QStringLiteral("0"), d);
        });
        QVERIFY(result.has_value());
        QVERIFY(!result->ok);
        QVERIFY2(result->error.contains(errorHas), qPrintable(result->error));
        QVERIFY(result->reply.isEmpty());
        // After a hang-up the request may have been sent up to three times, so the count is
        // checked only for the other rows.
        if (!answer.hangUp)
            QCOMPARE(m_server->requests().size(), 1); // an answer, even an error, is never retried
        QVERIFY(!gateway.busy());
    }

    void missingGatewayIsAnErrorAndSendsNothing()
    {
        // With an empty Gateway key the call must fail with an error naming the key; the 50 ms
        // wait then confirms that no request reached the server.
        setGateway(QString());
        SmsGateway gateway;
        const auto result = run(gateway, [](SmsGateway &g, SmsGateway::Done d) {
            return g.getBalance(QStringLiteral("u"), QStringLiteral("p"), d);
        });
        QVERIFY(result && !result->ok);
        QVERIFY2(result->error.contains(QStringLiteral("Gateway")), qPrintable(result->error));
        QTest::qWait(50);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void oneCallAtATime()
    {
        // An answer delayed by 300 ms keeps the first call open. A second call made meanwhile
        // returns false and its callback never runs, so runs settles at 1 and only one request
        // arrives.
        m_server->add(Answer{200, "1", {}, 300, false, false});
        SmsGateway gateway;
        int runs = 0;
        QVERIFY(gateway.getBalance(QStringLiteral("u"), QStringLiteral("p"), [&](const SmsGateway::Result &) { ++runs; }));
        QVERIFY(gateway.busy());
        QVERIFY(!gateway.updatePsw(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("b"),
                                   [&](const SmsGateway::Result &) { ++runs; }));
        QTRY_COMPARE(runs, 1);
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!gateway.busy());
    }

    void abortDropsTheCall()
    {
        m_server->add(Answer{200, "State:1", {}, 500, false, false});
        int runs = 0;
        {
            SmsGateway gateway;
            QVERIFY(gateway.sendMessage(QStringLiteral("u"), QStringLiteral("p"), "m", QStringLiteral("1"),
                                        QStringLiteral("0"), [&](const SmsGateway::Result &) { ++runs; }));
            // Waits until the request has arrived, so the gateway is destroyed while its reply is
            // pending rather than before sending.
            QTRY_COMPARE(m_server->requests().size(), 1);
        } // freed during the slow reply
        // Destroying the gateway mid-call must close its connection.
        QTRY_COMPARE(m_server->closedByClient(), 1);
        // 700 ms outlasts the 500 ms delay, so a callback still due would have run by now; runs
        // staying 0 shows done was dropped.
        QTest::qWait(700);
        QCOMPARE(runs, 0);
    }

    // The parsing helpers work on the reply bytes alone. Balance fields are found by name even
    // after a leading Id field. State:1 means sent but State:-1 does not. A reply of just "1"
    // means the password changed, while "1" with CR LF does not. "err-3x" is an account error, and
    // absent balance fields come back empty.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("passwordChanged");
        QTest::addColumn<bool>("accountError");
        QTest::addColumn<QStringList>("balance"); // left, sent, total
        QTest::newRow("balance") << QByteArray(",Balance:1234,Sended:56,Totaled:1290") << false << false << false
                                 << QStringList{"1234", "56", "1290"};
        QTest::newRow("balance with a prefix") << QByteArray("Id:9571,Balance:0,Sended:7,Totaled:7") << false << false
                                               << false << QStringList{"0", "7", "7"};
        QTest::newRow("sent") << QByteArray("State:1,Id:88") << true << false << false << QStringList{"", "", ""};
        QTest::newRow("refused") << QByteArray("State:-1") << false << false << false << QStringList{"", "", ""};
        QTest::newRow("password changed") << QByteArray("1") << false << true << false << QStringList{"", "", ""};
        QTest::newRow("one with a line break") << QByteArray("1\r\n") << false << false << false << QStringList{"", "", ""};
        QTest::newRow("account error anywhere") << QByteArray("err-3x") << false << false << true
                                                << QStringList{"", "", ""};
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        QFETCH(bool, passwordChanged);
        QFETCH(bool, accountError);
        QFETCH(QStringList, balance);
        // Every row checks all four helpers, so each reply must be recognised by exactly the
        // expected ones and by no others.
        QCOMPARE(SmsGateway::isSent(reply), sent);
        QCOMPARE(SmsGateway::isPasswordChanged(reply), passwordChanged);
        QCOMPARE(SmsGateway::isAccountError(reply), accountError);
        const SmsGateway::Balance b = SmsGateway::readBalance(reply);
        // Balance values stay strings and are compared in the order left, sent, total.
        QCOMPARE((QStringList{b.left, b.sent, b.total}), balance);
    }
};

// QTEST_GUILESS_MAIN runs the slots on a QCoreApplication, whose event loop qWaitFor and
// QTRY_COMPARE spin while replies arrive.
QTEST_GUILESS_MAIN(TestSmsGateway)
#include "tst_smsgateway.moc"
