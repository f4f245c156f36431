// The HTTPS transport against the account-service emulator: one typed answer
// per request, transport and service errors, the watchdog, certificate
// checks and the reply size cap.
#include "accountserviceemulator.h"
#include "connectproxy.h"
#include "livesignatureprovider.h"
#include "responserecorder.h"
#include "transporttestmain.h"
#include "tests/rest/fixeddevice.h"

#include "network/networkhandler.h"
#include "network/zazavizerrorcode.h"
#include "rest/recoveryrequests.h"
#include "rest/registrationrequests.h"
#include "rest/tokenrequests.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace ZuaRestHandler;

namespace {

// The client identity sent with each request; answers carry it back, and setClientProxy is keyed
// by it.
const QString ConsumerKey = QStringLiteral("demo-app");
// The demo account's login, set by init(). Paths with percent-escapes are the
// signing tests' concern; these tests keep to plain ones.
const QString DemoUser = QStringLiteral("demo");
// The upper bound for waiting on an answer; qWaitFor returns as soon as one arrives.
constexpr int AnswerTimeoutMs = 30000;

// A fault rule for the security-question query, applied once or, for
// faults that Qt's own retry of a closed connection would hide, every time.
QJsonObject questionFault(QJsonObject action, bool once = true)
{
    // Scopes the rule to the security-question query only.
    action.insert(QStringLiteral("operation"), QStringLiteral("retrieveSecurityQuestion"));
    if (once)
        action.insert(QStringLiteral("times"), 1);
    return action;
}

QJsonObject errorDocument(const QString &code, const QJsonObject &more = QJsonObject())
{
    // errorCode is inserted last, so it replaces any errorCode key that more already held.
    QJsonObject error = more;
    error.insert(QStringLiteral("errorCode"), code);
    return error;
}

bool noDelayOf(int fd)
{
    // A failed getsockopt, such as on a descriptor that is not TCP, reads as false, the same as
    // Nagle being on.
    int on = 0;
    socklen_t length = sizeof(on);
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

// TCP_NODELAY of each of this process's connections to the given port, but
// the one on descriptor except.
QList<bool> noDelayOfConnectionsTo(quint16 port, int except)
{
    QList<bool> found;
    const QStringList entries
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const int fd = entry.toInt();
        // sockaddr_in6 is large enough to hold an IPv4 peer address as well.
        sockaddr_in6 peer{};
        socklen_t length = sizeof(peer);
        // Descriptors that are not connected sockets fail getpeername and are skipped.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        // sin_port and sin6_port share their place.
        if ((peer.sin6_family != AF_INET && peer.sin6_family != AF_INET6) || ntohs(peer.sin6_port) != port
            || fd == except)
            continue;
        found.append(noDelayOf(fd));
    }
    return found;
}

// Every log line of the run, searched for secrets at the end.
QStringList capturedLog;
// Guards capturedLog, since Qt may call the message handler from any thread.
QMutex capturedLogMutex;
// Kept so that captured messages still reach the handler that was installed before.
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&capturedLogMutex);
        capturedLog << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// An access token travels in the URL path of refresh and deletion requests.
const QString PathToken = QStringLiteral("path-token-7f3a9c");

// Builds the request of one test row against the given base URL.
using MakeRequest = std::function<std::unique_ptr<HttpRequest>(ISignatureProvider &, const QString &base)>;

} // namespace

// Registers MakeRequest with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(MakeRequest)

class tst_NetworkHandler : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; init runs before each of them.
    void initTestCase();
    void init();

    void answersOnceWithTheRequestsRecord();
    void dateHeaderSetsServerTime();
    void connectionsRunWithoutNagle();
    void transportErrors_data();
    void transportErrors();
    void serviceErrorDocuments_data();
    void serviceErrorDocuments();
    void connectionRefused();
    void watchdogAnswersOnceAndIgnoresTheLateReply();
    void watchdogRunsSixtySecondsByDefault();
    void untrustedCertificateFails();
    void clientsProxyCarriesItsRequests();
    void certificateIsVerifiedThroughTheProxy();
    void systemProxySettingsApply();
    void oversizedReply_data();
    void oversizedReply();
    void endlessReplyWithoutLengthIsCut();
    void invalidRequestTypeSendsNothing_data();
    void invalidRequestTypeSendsNothing();
    void unsafeRequestSendsNothing_data();
    void unsafeRequestSendsNothing();
    void noSecretInAnyLogLine(); // last: reads what the others logged

private:
    // Sends a security-question query (a GET-verb request with a record
    // answer) to base and waits for the first answer.
    ResponseRecorder::Answer ask(NetworkHandler &handler, const QString &base, int *requestId = nullptr);

    // Created once in initTestCase and reset before every test.
    std::unique_ptr<AccountServiceEmulator> emulator;
    FixedDevice device;
    // Signs requests; its clockOffset is shifted by dateHeaderSetsServerTime and set back by
    // init().
    LiveSignatureProvider provider;
    // Collects every answer a handler emits once ask() or a test has attached it.
    ResponseRecorder recorder;
};

void tst_NetworkHandler::initTestCase()
{
    // Installed before anything else runs, so the last test sees every line that the whole run
    // logged.
    previousHandler = qInstallMessageHandler(captureMessage);
    emulator = AccountServiceEmulator::fromEnvironment();
    // A failure here fails initTestCase, and QtTest then skips every test.
    QVERIFY(emulator);
}

void tst_NetworkHandler::init()
{
    // Each test starts from a fresh emulator holding only the demo account, whose login is
    // DemoUser.
    QVERIFY(emulator->reset());
    QVERIFY(!emulator->control("POST", QStringLiteral("accounts/ACC-1000001"),
                               QJsonObject{{QStringLiteral("username"), DemoUser}})
                 .isUndefined());
    // Set back because dateHeaderSetsServerTime moves it; answers are cleared so that at(0) is
    // always this test's answer.
    provider.clockOffset = 0;
    recorder.answers.clear();
}

ResponseRecorder::Answer tst_NetworkHandler::ask(NetworkHandler &handler, const QString &base, int *requestId)
{
    recorder.attach(&handler);
    RetrieveSecurityQuestionRequest request(provider, DemoUser, ConsumerKey, base);
    if (requestId)
        *requestId = request.getRequestId();
    // A non-zero result means the handler refused the request; the default Answer then fails the
    // caller's checks instead of a wait running until timeout.
    if (handler.sendNetWorkRequest(&request, ReqRetrieveSecurityQuestion) != 0)
        return {};
    if (!QTest::qWaitFor([this] { return !recorder.answers.isEmpty(); }, AnswerTimeoutMs))
        return {};
    // Only the first answer is returned; callers that must rule out a second one check
    // answers.size() themselves.
    return recorder.answers.at(0);
}

void tst_NetworkHandler::answersOnceWithTheRequestsRecord()
{
    NetworkHandler handler;
    int requestId = 0;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl(), &requestId);
    QCOMPARE(answer.signal, QStringLiteral("retrieveSecurityQuestionResponse"));
    QCOMPARE(answer.errorCode, 0);
    QCOMPARE(answer.consumerKey, ConsumerKey);
    QCOMPARE(answer.requestId, requestId);
    QCOMPARE(answer.detail, QStringLiteral("1")); // the demo user's question

    // The service took it as a POST (it refuses any other method) carrying
    // the REST verb in its header.
    const QJsonArray log = emulator->requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0)[QStringLiteral("verb")].toString(), QStringLiteral("GET"));
    QCOMPARE(log.at(0)[QStringLiteral("status")].toInt(), 200);
    // A short pause lets any duplicate answer arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::dateHeaderSetsServerTime()
{
    // The service runs two hours ahead; the record carries its clock.
    QVERIFY(emulator->setClockOffset(7200));
    // The provider signs with the same offset as the emulator's clock.
    provider.clockOffset = 7200;
    NetworkHandler handler;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl());
    QCOMPARE(answer.errorCode, 0);
    QCOMPARE(answer.serverTime.timeSpec(), Qt::UTC);
    const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(answer.serverTime);
    // Allows up to 120 s either side of 7200, since the real clock keeps running during the
    // request.
    QVERIFY2(qAbs(ahead - 7200) < 120, qPrintable(QString::number(ahead)));
}

void tst_NetworkHandler::connectionsRunWithoutNagle()
{
    // Qt leaves Nagle's algorithm on; with it a request body waits for the
    // service's delayed acknowledgement of the header on a kept-alive
    // connection (benchmarks/transport/measure shows the cost).
    // Someone else's connection in this process to the same service, there
    // before ours: the switch is ours and must leave it alone.
    const quint16 port = quint16(QUrl(emulator->baseUrl()).port());
    QTcpSocket foreign;
    // Opened before the handler exists, so the handler's switch cannot be the thing that leaves it
    // untouched by accident.
    foreign.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(foreign.waitForConnected(AnswerTimeoutMs));
    const int foreignFd = int(foreign.socketDescriptor());
    // A plain QTcpSocket starts with Nagle on, so the final check on this socket is meaningful.
    QVERIFY(!noDelayOf(foreignFd));

    NetworkHandler handler;
    QCOMPARE(ask(handler, emulator->baseUrl()).errorCode, 0);
    // Read after the answer while the kept-alive connection is still open; a non-empty list proves
    // the handler's socket was found.
    const QList<bool> noDelay = noDelayOfConnectionsTo(port, foreignFd);
    QVERIFY(!noDelay.isEmpty());
    QVERIFY(!noDelay.contains(false));
    QVERIFY(!noDelayOf(foreignFd));
}

void tst_NetworkHandler::transportErrors_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    const auto status = [](int code) { return questionFault({{QStringLiteral("status"), code}}); };
    // Every status through Qt's own reading of it (ErrorCodes::fromHttpStatus).
    const QVector<QPair<int, int>> statuses{
        {400, ZazavizUnknownContentError}, {401, ZazavizNotAuthorized}, {403, ZazavizContentAccessDenied},
        {404, ZazavizContentNotFound}, {405, ZazavizContentOperationNotPermitted},
        {409, ZazavizUnknownContentError}, {410, ZazavizUnknownContentError}, {418, ZazavizUnknownContentError},
        {422, ZazavizUnknownContentError}, {500, ZazavizUnknownContentError}, {501, ZazavizUnknownContentError},
        {502, ZazavizUnknownContentError}, {503, ZazavizUnknownContentError}, {504, ZazavizUnknownContentError}};
    // One row per status, each sent once with no body, paired with the code the handler is
    // expected to report.
    for (const auto &row : statuses)
        QTest::addRow("HTTP %d without body", row.first) << status(row.first) << row.second;
    // Not limited to once, because a single drop would be hidden by Qt retrying the request.
    QTest::newRow("connection closed without answer")
        << questionFault({{QStringLiteral("drop"), QStringLiteral("close")}}, false) << int(ZazavizRemoteHostClosed);
}

void tst_NetworkHandler::transportErrors()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QVERIFY(emulator->addFault(fault));
    NetworkHandler handler;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl());
    QCOMPARE(answer.signal, QStringLiteral("retrieveSecurityQuestionResponse"));
    QCOMPARE(answer.errorCode, code);
    // However the transport fails, the owner still gets exactly one answer.
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::serviceErrorDocuments_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    const auto document = [](const QJsonObject &error, int status = 0) {
        QJsonObject action{{QStringLiteral("error"), error}};
        // A zero status leaves the emulator's own default status for the error document.
        if (status)
            action.insert(QStringLiteral("status"), status);
        return questionFault(action);
    };
    // A sub-error element with one child element, given as a [name, text] pair whose text is "x".
    const auto subError = [](const char *element, const char *child) {
        return QJsonObject{{QStringLiteral("subError"),
                            QJsonObject{{QStringLiteral("element"), QLatin1String(element)},
                                        {QStringLiteral("children"),
                                         QJsonArray{QJsonArray{QLatin1String(child), QStringLiteral("x")}}}}}};
    };
    const auto detailed = [](const char *text) {
        return QJsonObject{{QStringLiteral("detailedErrorCode"), QLatin1String(text)}};
    };
    // The document outranks the HTTP status it comes with.
    QTest::newRow("invalidAccessToken with HTTP 401")
        << document(errorDocument(QStringLiteral("invalidAccessToken")), 401) << int(ZazavizInvalidAccessToken);
    QTest::newRow("notAuthorized") << document(errorDocument(QStringLiteral("notAuthorized")))
                                   << int(ZazavizNotAuthorized);
    QTest::newRow("accountLocked") << document(errorDocument(QStringLiteral("accountLocked")))
                                   << int(ZazavizAccountLocked);
    // Error codes are compared case-sensitively, so the wrong case falls through to the general
    // error.
    QTest::newRow("code in other letter case is a general error")
        << document(errorDocument(QStringLiteral("NotAuthorized"))) << int(ZazavizGeneralError);
    QTest::newRow("sub-error usernameReserved")
        << document(errorDocument(QStringLiteral("operationFailed"), subError("registrationError", "usernameReserved")))
        << int(ZazavizUsernameReserved);
    QTest::newRow("detailed emailAddressReserved")
        << document(errorDocument(QStringLiteral("operationFailed"), detailed("emailAddressReserved")))
        << int(ZazavizEmailAddressReserved);
    QTest::newRow("detailed invalidCaptcha after captchaError")
        << document(errorDocument(QStringLiteral("captchaError"), detailed("invalidCaptcha")))
        << int(ZazavizInvalidCaptcha);
    // A detailed code decides the answer even against both a generic errorCode and the HTTP 404.
    QTest::newRow("detailed userNotFound with HTTP 404")
        << document(errorDocument(QStringLiteral("resourceNotFound"), detailed("userNotFound")), 404)
        << int(ZazavizUserNotFound);
}

void tst_NetworkHandler::serviceErrorDocuments()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QVERIFY(emulator->addFault(fault));
    NetworkHandler handler;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl());
    QCOMPARE(answer.errorCode, code);
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::connectionRefused()
{
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    // Closed again before use, so the connection attempt finds nothing listening.
    probe.close();
    NetworkHandler handler;
    const ResponseRecorder::Answer answer
        = ask(handler, QStringLiteral("https://127.0.0.1:%1/rest/1.0/").arg(port));
    QCOMPARE(answer.errorCode, int(ZazavizConnectionRefused));
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::watchdogAnswersOnceAndIgnoresTheLateReply()
{
    // The service answers after 3 s; the watchdog gives up after 0.3 s.
    QVERIFY(emulator->addFault(questionFault({{QStringLiteral("delayMs"), 3000}})));
    NetworkHandler handler;
    // The timeout is in milliseconds, so the watchdog fires long before the 3 s reply.
    handler.setReplyTimeout(300);
    int requestId = 0;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl(), &requestId);
    QCOMPARE(answer.errorCode, int(ZazavizTimeout));
    QCOMPARE(answer.requestId, requestId);

    // Once the service has answered, still nothing more reaches the owner.
    const auto answered = [this] {
        const QJsonArray log = emulator->requestLog();
        return !log.isEmpty() && log.at(0).toObject().contains(QStringLiteral("status"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), AnswerTimeoutMs);
    // Extra time for the late reply to reach the handler, which must drop it.
    QTest::qWait(300);
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::watchdogRunsSixtySecondsByDefault()
{
    NetworkHandler handler;
    recorder.attach(&handler);
    RetrieveSecurityQuestionRequest request(provider, DemoUser, ConsumerKey, emulator->baseUrl());
    QCOMPARE(handler.sendNetWorkRequest(&request, ReqRetrieveSecurityQuestion), 0);
    // The running timer itself, read rather than waited for.
    const QList<NetworkReplyContainer *> watchdogs = handler.findChildren<NetworkReplyContainer *>();
    QCOMPARE(watchdogs.size(), 1);
    const QList<QAbstractEventDispatcher::TimerInfo> timers
        = QAbstractEventDispatcher::instance()->registeredTimers(watchdogs.at(0));
    QCOMPARE(timers.size(), 1);
    // The interval is read straight from the event dispatcher, so the test does not have to wait
    // 60 s.
    QCOMPARE(timers.at(0).interval, 60000);
    QVERIFY(QTest::qWaitFor([this] { return !recorder.answers.isEmpty(); }, AnswerTimeoutMs));
    QCOMPARE(recorder.answers.at(0).errorCode, 0);
}

void tst_NetworkHandler::untrustedCertificateFails()
{
    // A second emulator with a CA of its own, which the trust store lacks.
    const std::unique_ptr<AccountServiceEmulator> stranger = AccountServiceEmulator::start();
    QVERIFY(stranger);
    NetworkHandler handler;
    const ResponseRecorder::Answer answer = ask(handler, stranger->baseUrl());
    QCOMPARE(answer.errorCode, int(ZazavizSslHandshakeFailed));
    QCOMPARE(recorder.answers.size(), 1);
    QCOMPARE(stranger->requestCount(), 0); // nothing was sent over the unverified channel
}

namespace {
// Gives the host:port form a proxy receives as its tunnel target, using 443 when the URL names no
// port.
QString hostAndPort(const QString &url)
{
    const QUrl parsed(url);
    return QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port(443));
}

// An HTTP proxy on localhost; HTTPS requests reach it as tunnel requests to host:port.
QNetworkProxy httpProxy(const ConnectProxy &proxy)
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());
}
} // namespace

void tst_NetworkHandler::clientsProxyCarriesItsRequests()
{
    const std::unique_ptr<ConnectProxy> proxy = ConnectProxy::start();
    QVERIFY(proxy);
    NetworkHandler handler;
    handler.setClientProxy(ConsumerKey, httpProxy(*proxy));
    QCOMPARE(ask(handler, emulator->baseUrl()).errorCode, 0);
    // The proxy saw exactly one tunnel, aimed at the emulator, and the emulator received the
    // request through it.
    QCOMPARE(proxy->targets(), QStringList{hostAndPort(emulator->baseUrl())});
    QCOMPARE(emulator->requestCount(), 1);

    // Back to the system's settings (none here): the next request goes direct.
    QObject::disconnect(&handler, nullptr, &recorder, nullptr);
    recorder.answers.clear();
    // DefaultProxy hands the client back to the application-wide proxy settings.
    handler.setClientProxy(ConsumerKey, QNetworkProxy(QNetworkProxy::DefaultProxy));
    QCOMPARE(ask(handler, emulator->baseUrl()).errorCode, 0);
    // The proxy's target list did not grow, and the emulator got the second request directly.
    QCOMPARE(proxy->targets().size(), 1);
    QCOMPARE(emulator->requestCount(), 2);
}

void tst_NetworkHandler::certificateIsVerifiedThroughTheProxy()
{
    // The proxy answers the tunnel with another server, whose certificate
    // the trust store does not vouch for, as a TLS-terminating proxy would.
    const std::unique_ptr<AccountServiceEmulator> stranger = AccountServiceEmulator::start();
    QVERIFY(stranger);
    // The proxy sends the tunnel to the stranger whatever target it is asked for.
    const std::unique_ptr<ConnectProxy> proxy = ConnectProxy::start(hostAndPort(stranger->baseUrl()));
    QVERIFY(proxy);
    NetworkHandler handler;
    handler.setClientProxy(ConsumerKey, httpProxy(*proxy));
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl());
    QCOMPARE(answer.errorCode, int(ZazavizSslHandshakeFailed));
    QCOMPARE(proxy->targets(), QStringList{hostAndPort(emulator->baseUrl())});
    QCOMPARE(stranger->requestCount(), 0);
    // Neither server received a request, so the handshake failed before anything was sent.
    QCOMPARE(emulator->requestCount(), 0);
}

void tst_NetworkHandler::systemProxySettingsApply()
{
    // A client without a proxy of its own follows https_proxy.
    const std::unique_ptr<ConnectProxy> proxy = ConnectProxy::start();
    QVERIFY(proxy);
    // Set before the handler is constructed, which is when the proxy settings may be read.
    qputenv("https_proxy", proxy->url().toLatin1());
    NetworkHandler handler;
    const int error = ask(handler, emulator->baseUrl()).errorCode;
    // Unset before any compare, so a failing check cannot leave the variable set for later tests.
    qunsetenv("https_proxy");
    QCOMPARE(error, 0);
    QCOMPARE(proxy->targets(), QStringList{hostAndPort(emulator->baseUrl())});
}

void tst_NetworkHandler::oversizedReply_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("code");
    // The rows put reply sizes on both sides of MaxReplyBytes: one byte over fails, while exactly
    // the cap and 4096 bytes under it pass.
    QTest::newRow("2 MiB") << 2 * 1024 * 1024 << int(ZazavizProtocolFailure);
    QTest::newRow("one byte over the cap") << int(NetworkHandler::MaxReplyBytes) + 1 << int(ZazavizProtocolFailure);
    QTest::newRow("exactly the cap") << int(NetworkHandler::MaxReplyBytes) << 0;
    QTest::newRow("just under the cap") << int(NetworkHandler::MaxReplyBytes) - 4096 << 0;
}

void tst_NetworkHandler::oversizedReply()
{
    QFETCH(int, size);
    QFETCH(int, code);
    QVERIFY(emulator->addFault(questionFault({{QStringLiteral("oversized"), size}})));
    NetworkHandler handler;
    const ResponseRecorder::Answer answer = ask(handler, emulator->baseUrl());
    QCOMPARE(answer.errorCode, code);
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::endlessReplyWithoutLengthIsCut()
{
    // A server that announces no length and streams far beyond the cap
    // (plain HTTP: the cap does not depend on TLS).
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    qint64 written = 0;
    // Each connection gets one reply stream, and every request byte is read and discarded.
    connect(&server, &QTcpServer::newConnection, this, [&server, &written] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, &written] {
            socket->readAll();
            // written is shared across connections, so only the first request gets the stream and
            // later ones get silence.
            if (written)
                return;
            // Chunked transfer carries no length header, and no closing zero-size chunk ever
            // follows, so only the cap can end the read.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            for (int i = 0; i < 64; ++i) { // 4 MiB
                socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
                written += chunk.size();
            }
        });
    });
    // A token refresh: its URL holds the token, which the warning about the
    // cut reply must not show (noSecretInAnyLogLine).
    NetworkHandler handler;
    recorder.attach(&handler);
    RefreshTokenRequest request(provider, PathToken, ConsumerKey,
                                QStringLiteral("http://127.0.0.1:%1/rest/1.0/").arg(server.serverPort()));
    QCOMPARE(handler.sendNetWorkRequest(&request, ReqRefreshToken), 0);
    QVERIFY(QTest::qWaitFor([this] { return !recorder.answers.isEmpty(); }, AnswerTimeoutMs));
    // Proves the server really streamed, so the failure comes from the cap and not from a missed
    // connection.
    QVERIFY(written > 0);
    QCOMPARE(recorder.answers.at(0).signal, QStringLiteral("tokenRefreshResponse"));
    // The oversized stream is reported as a protocol failure on the token-refresh answer.
    QCOMPARE(recorder.answers.at(0).errorCode, int(ZazavizProtocolFailure));
    QCOMPARE(recorder.answers.size(), 1);
}

void tst_NetworkHandler::invalidRequestTypeSendsNothing_data()
{
    QTest::addColumn<int>("type");
    // Each of these values is refused before sending; nothing reaches the emulator and no answer
    // is emitted.
    QTest::newRow("0") << 0;
    QTest::newRow("27") << 27;
    QTest::newRow("-1") << -1;
}

void tst_NetworkHandler::invalidRequestTypeSendsNothing()
{
    QFETCH(int, type);
    NetworkHandler handler;
    recorder.attach(&handler);
    RetrieveSecurityQuestionRequest request(provider, DemoUser, ConsumerKey, emulator->baseUrl());
    // Both expects and swallows the critical message; the test fails if it is not logged.
    QTest::ignoreMessage(QtCriticalMsg, "sendNetWorkRequest: invalid request type");
    QCOMPARE(handler.sendNetWorkRequest(&request, NetRequestType(type)), -1);
    QTest::qWait(100);
    QVERIFY(recorder.answers.isEmpty());
    QCOMPARE(emulator->requestCount(), 0);
}

void tst_NetworkHandler::unsafeRequestSendsNothing_data()
{
    QTest::addColumn<MakeRequest>("make");
    QTest::addColumn<QString>("reason"); // empty: the request is sent

    // Wraps a security-question request whose Accept-Language header is replaced with value.
    const auto withHeader = [](const QString &value) {
        return MakeRequest([value](ISignatureProvider &p, const QString &base) {
            auto request = std::make_unique<RetrieveSecurityQuestionRequest>(p, DemoUser, ConsumerKey, base);
            QMap<QString, QString> headers = request->getHeaders();
            headers.insert(QStringLiteral("Accept-Language"), value);
            request->setHeaders(headers);
            return std::unique_ptr<HttpRequest>(std::move(request));
        });
    };
    const QString languageRefused = QStringLiteral("the value of header Accept-Language holds a control character");
    // The language is a client's text that travels in "Accept-Language".
    QTest::newRow("CR LF in a client's language")
        << MakeRequest([](ISignatureProvider &p, const QString &base) {
               return std::unique_ptr<HttpRequest>(std::make_unique<RetrieveSecurityQuestionListRequest>(
                   p, QStringLiteral("en\r\nX-Injected: 1"), ConsumerKey, base));
           })
        << languageRefused;
    QTest::newRow("LF alone") << withHeader(QStringLiteral("en\nX-Injected: 1")) << languageRefused;
    QTest::newRow("CR alone") << withHeader(QStringLiteral("en\r")) << languageRefused;
    // The explicit length of 4 keeps the embedded NUL, which fromUtf16 without a length would stop
    // at.
    QTest::newRow("NUL") << withHeader(QString::fromUtf16(u"en\u0000x", 4)) << languageRefused;
    QTest::newRow("DEL") << withHeader(QStringLiteral("en\x7f")) << languageRefused;
    // U+0085 is a C1 control character, refused like the C0 ones and DEL.
    QTest::newRow("C1 next line") << withHeader(QString::fromUtf16(u"en\u0085")) << languageRefused;
    QTest::newRow("CR LF in the verb")
        << MakeRequest([](ISignatureProvider &p, const QString &base) {
               auto request = std::make_unique<RetrieveSecurityQuestionRequest>(p, DemoUser, ConsumerKey, base);
               request->setTypeOfRequest(QStringLiteral("GET\r\nX-Injected: 1"));
               return std::unique_ptr<HttpRequest>(std::move(request));
           })
        << QStringLiteral("the REST verb holds a control character");

    // The control row: a plain language value goes through the same path and is sent.
    QTest::newRow("plain language") << withHeader(QStringLiteral("de-DE")) << QString();
}

void tst_NetworkHandler::unsafeRequestSendsNothing()
{
    QFETCH(MakeRequest, make);
    QFETCH(QString, reason);

    NetworkHandler handler;
    recorder.attach(&handler);
    const std::unique_ptr<HttpRequest> request = make(provider, emulator->baseUrl());
    if (reason.isEmpty()) {
        // Each request is sent under its own type, so the check covers only header content.
        QCOMPARE(handler.sendNetWorkRequest(request.get(), request->getRequestType()), 0);
        QVERIFY(QTest::qWaitFor([this] { return !recorder.answers.isEmpty(); }, AnswerTimeoutMs));
        QCOMPARE(emulator->requestCount(), 1);
        return;
    }
    // The expected message includes the row's reason, so each row also pins which check refused
    // the request.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("sendNetWorkRequest: request refused: ") + reason));
    QCOMPARE(handler.sendNetWorkRequest(request.get(), request->getRequestType()), -1);
    QTest::qWait(100);
    QVERIFY(recorder.answers.isEmpty());
    QCOMPARE(emulator->requestCount(), 0);
}

void tst_NetworkHandler::noSecretInAnyLogLine()
{
    // Held while reading, since the message handler may still append from another thread.
    QMutexLocker lock(&capturedLogMutex);
    const QString joined = capturedLog.join(QLatin1Char('\n'));
    // The run did log: the cut reply and the refusals above.
    QVERIFY2(joined.contains(QLatin1String("Reply larger than")), qPrintable(joined));
    QVERIFY2(joined.contains(QLatin1String("request refused")), qPrintable(joined));
    // Neither the path token nor the provider's consumer secret may appear in any captured line.
    for (const QString &secret : {PathToken, provider.consumerSecret})
        QVERIFY2(!joined.contains(secret), qPrintable(joined));
}

KEST_TRANSPORT_TEST_MAIN(tst_NetworkHandler)
#include "tst_networkhandler.moc"
