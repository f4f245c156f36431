// The plugin in this process, signing in against the local account-service
// emulator (scripts/with-account-service runs this test and makes its CA
// trusted). Every log line of the whole flow is captured and searched for
// the secrets used.

#include "plugin/kestauthplugin.h"
#include "connectproxy.h"
#include "transporttestmain.h"

#include <SignOn/Error>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using KestZuASignOn::KestAuthPlugin;

namespace {

QStringList capturedLog;
// Guards capturedLog, since a message handler can be called from any thread that logs.
QMutex capturedLogMutex;
// The handler that was installed before, so messages still reach it after being captured.
QtMessageHandler previousHandler = nullptr;

// Appends the line under the mutex, then releases the lock before the earlier handler runs.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&capturedLogMutex);
        // Messages without a category are filed under default.
        capturedLog << QString::fromLatin1(context.category ? context.category : "default") + QLatin1String(": ")
                + message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Credentials for the emulator; each one is searched for in the captured log at the end.
const QString kConsumerKey = QStringLiteral("demo-app");
const QString kConsumerSecret = QStringLiteral("demo-secret");
const QString kUserName = QStringLiteral("demo@example.com");
const QString kPassword = QStringLiteral("demo-password");

// What the plugin emitted for one request, in order.
struct Outcome
{
    QStringList order; // "store", "result", "error"
    QVariantMap result;
    QVariantMap stored;
    // Type of the last error emitted, or 0 when there was none.
    int error = 0;
};

} // namespace

class tst_SignInFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manualSignInStoresBeforeResult();
    void queriesAndSignatureAfterSignIn();
    void automaticSignInKeepsTheManualSignInTime();
    void serviceRefusalReachesClient();
    void malformedNetworkProxyIsRefused_data();
    void malformedNetworkProxyIsRefused();
    void signInThroughNetworkProxy();
    void onlyTheOwningClientSetsItsProxy();
    void noSecretInAnyLogLine();

private:
    Outcome run(const QString &mechanism, QVariantMap request);
    QJsonDocument control(const QString &path);
    void rememberTokens();

    // One plugin serves the tests in order, so each test starts from the state the one before
    // left, such as the signed-in client; the unique_ptr lets the last test destroy it.
    std::unique_ptr<KestAuthPlugin> plugin;
    QNetworkAccessManager controlAccess;
    QStringList tokenSecrets; // the access tokens the service issued, and their secrets
};

void tst_SignInFlow::initTestCase()
{
    // The control URL comes from the environment and is the prefix for reset, tokens and counters.
    QVERIFY2(!qEnvironmentVariableIsEmpty("KEST_ACCOUNT_SERVICE_CONTROL"), "run through scripts/with-account-service");
    // Turns on every kestauth logging category, so the search covers the most detailed lines as
    // well.
    QLoggingCategory::setFilterRules(QStringLiteral("kestauth.*=true"));
    // Installed before the plugin is created, so the constructor's messages are captured too.
    previousHandler = qInstallMessageHandler(captureMessage);
    plugin = std::make_unique<KestAuthPlugin>();
    // Resets the emulator, so the run starts with no tokens issued.
    control(QStringLiteral("reset"));
}

QJsonDocument tst_SignInFlow::control(const QString &path)
{
    QNetworkRequest request(QUrl(qEnvironmentVariable("KEST_ACCOUNT_SERVICE_CONTROL") + path));
    // reset is the only control call sent as a POST; all others are GETs.
    QNetworkReply *reply = path == QLatin1String("reset")
        ? controlAccess.post(request, QByteArray("{}"))
        : controlAccess.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits up to 10 s; after a timeout the reply is read as it is, and an incomplete body gives a
    // null document.
    finished.wait(10000);
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return document;
}

// No line may show them later.
void tst_SignInFlow::rememberTokens()
{
    // Each entry of the returned array has a token and a secret; both go on the list, and an empty
    // one fails the test.
    const QJsonArray tokens = control(QStringLiteral("tokens")).array();
    for (const QJsonValue &token : tokens) {
        for (const char *key : {"token", "secret"}) {
            const QString value = token.toObject().value(QLatin1String(key)).toString();
            QVERIFY(!value.isEmpty());
            tokenSecrets << value;
        }
    }
}

Outcome tst_SignInFlow::run(const QString &mechanism, QVariantMap request)
{
    // ConsumerKey is always set; a secret the caller gave is kept and only a missing one is filled
    // in, so a test can send a wrong secret.
    request.insert(QStringLiteral("ConsumerKey"), kConsumerKey);
    if (!request.contains(QStringLiteral("ConsumerSecret")))
        request.insert(QStringLiteral("ConsumerSecret"), kConsumerSecret);
    Outcome outcome;
    // The lambdas write into the local outcome by reference, so the connections are cut before
    // returning and a late signal cannot reach a destroyed local.
    QMetaObject::Connection connections[] = {
        connect(plugin.get(), &AuthPluginInterface::store, this,
                [&](const SignOn::SessionData &data) { outcome.order << QStringLiteral("store"); outcome.stored = data.toMap(); }),
        connect(plugin.get(), &AuthPluginInterface::result, this,
                [&](const SignOn::SessionData &data) { outcome.order << QStringLiteral("result"); outcome.result = data.toMap(); }),
        connect(plugin.get(), &AuthPluginInterface::error, this,
                [&](const SignOn::Error &error) { outcome.order << QStringLiteral("error"); outcome.error = error.type(); }),
    };
    plugin->process(SignOn::SessionData(request), mechanism);
    // Waits up to 30 s for a result or an error; a store alone does not end the wait.
    const bool answered = QTest::qWaitFor(
        [&] { return outcome.order.contains(QStringLiteral("result")) || outcome.order.contains(QStringLiteral("error")); },
        30000);
    QTest::qWait(50); // a second answer would show up here
    for (const auto &connection : connections)
        disconnect(connection);
    if (!answered)
        outcome.order << QStringLiteral("timeout");
    return outcome;
}

// The manual flag selects a manual or an automatic sign-in; the sign-in time handed in is 0.
static QVariantMap signInRequest(bool manual, const QString &password = kPassword)
{
    return {{QStringLiteral("ServerUrlValue"), 5},
            {QStringLiteral("UserName"), kUserName},
            {QStringLiteral("Secret"), password},
            {QStringLiteral("ManualSignIn"), manual},
            {QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), 0}};
}

void tst_SignInFlow::manualSignInStoresBeforeResult()
{
    // The client is initialised before any sign-in; initialise also stores before it answers.
    QCOMPARE(run(QStringLiteral("initialise"), {{QStringLiteral("ServerUrlValue"), 5}}).order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    const Outcome signedIn = run(QStringLiteral("signIn"), signInRequest(true));
    QCOMPARE(signedIn.order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    // A manual sign-in stores only the state and a new sign-in time, which must lie within a
    // minute of now.
    QCOMPARE(signedIn.stored.keys(),
             (QStringList{QStringLiteral("KestAuthState"), QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")}));
    const qint64 storedTime = signedIn.stored.value(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")).toLongLong();
    QVERIFY(qAbs(storedTime - QDateTime::currentSecsSinceEpoch()) < 60);
    QCOMPARE(signedIn.result.value(QStringLiteral("MechanismType")).toInt(), 2);
    QCOMPARE(signedIn.result.value(QStringLiteral("Secret")).toString(), kPassword); // for the daemon to keep
    QVERIFY(!signedIn.result.value(QStringLiteral("Token")).toString().isEmpty());
    // The token joins the values searched for in the log.
    tokenSecrets << signedIn.result.value(QStringLiteral("Token")).toString();

    rememberTokens();
    QVERIFY(!tokenSecrets.isEmpty());
}

void tst_SignInFlow::queriesAndSignatureAfterSignIn()
{
    const Outcome since = run(QStringLiteral("timeSinceLastManualLogin"), {});
    QCOMPARE(since.order, QStringList{QStringLiteral("result")});
    // Relies on the manual sign-in of the test before, less than a minute earlier.
    QVERIFY(since.result.value(QStringLiteral("TimeSinceLastManualLogin")).toInt() < 60);
    const Outcome signature = run(QStringLiteral("signature"),
                                  {{QStringLiteral("SignatureBaseString"), QStringLiteral("GET&x&y")}});
    // A base64-encoded 20-byte HMAC-SHA1 digest is 28 characters long.
    QCOMPARE(signature.result.value(QStringLiteral("Signature")).toString().size(), 28);
    QCOMPARE(run(QStringLiteral("signature"), {{QStringLiteral("SignatureBaseString"), QString()}}).error, 1001);
    QCOMPARE(run(QStringLiteral("userId"), {{QStringLiteral("ConsumerSecret"), QStringLiteral("wrong")}}).error, 603);
}

void tst_SignInFlow::automaticSignInKeepsTheManualSignInTime()
{
    // The token from the earlier manual sign-in is still held, so ensureToken answers without
    // storing anything.
    const Outcome signedIn = run(QStringLiteral("privateMechanism_ensureToken"), signInRequest(false));
    QCOMPARE(signedIn.order, QStringList{QStringLiteral("result")}); // a token exists: no traffic, no store
    // A new token is stored, with the manual sign-in time the daemon handed
    // back, not a new one.
    QVariantMap request = signInRequest(false);
    request.insert(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), 1234);
    const Outcome again = run(QStringLiteral("signIn"), request);
    QCOMPARE(again.order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    QCOMPARE(again.stored.value(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")).toInt(), 1234);
}

void tst_SignInFlow::serviceRefusalReachesClient()
{
    const Outcome refused = run(QStringLiteral("signIn"), signInRequest(true, QStringLiteral("wrong-password")));
    QCOMPARE(refused.order, (QStringList{QStringLiteral("store"), QStringLiteral("error")})); // the old token is gone
    // The emulator refused the wrong password, and the plugin reports it as 504.
    QCOMPARE(refused.error, 504);
    // The refused sign-in dropped the client's token.
    QCOMPARE(run(QStringLiteral("token"), {}).error, 604);
    // An automatic sign-in with the right password brings a token back.
    const Outcome back = run(QStringLiteral("signIn"), signInRequest(false));
    QCOMPARE(back.order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    rememberTokens();
    // close also ends with a store before its result.
    QCOMPARE(run(QStringLiteral("close"), {}).order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
}

void tst_SignInFlow::malformedNetworkProxyIsRefused_data()
{
    QTest::addColumn<QVariant>("proxy");
    QTest::newRow("not a URL") << QVariant(QStringLiteral("proxy.example.com port 3128"));
    QTest::newRow("no host") << QVariant(QStringLiteral("http://:3128"));
    QTest::newRow("unknown scheme") << QVariant(QStringLiteral("ftp://127.0.0.1:3128"));
    QTest::newRow("https proxy") << QVariant(QStringLiteral("https://127.0.0.1:3128"));
    QTest::newRow("with a path") << QVariant(QStringLiteral("http://127.0.0.1:3128/pac"));
    QTest::newRow("port out of range") << QVariant(QStringLiteral("http://127.0.0.1:70000"));
    QTest::newRow("not text") << QVariant(3128);
}

void tst_SignInFlow::malformedNetworkProxyIsRefused()
{
    // Refused before anything is sent, rather than going out directly.
    QFETCH(QVariant, proxy);
    QVariantMap request = signInRequest(true);
    request.insert(QStringLiteral("NetworkProxy"), proxy);
    // The counter is read with -1 before and -2 after as fallbacks, so a missing counter can never
    // compare equal and pass.
    const int before = control(QStringLiteral("counters")).object().value(QStringLiteral("total")).toInt(-1);
    const Outcome refused = run(QStringLiteral("signIn"), request);
    QCOMPARE(refused.order, QStringList{QStringLiteral("error")});
    // Every malformed proxy gets 1001, and the emulator's request total stays the same.
    QCOMPARE(refused.error, 1001);
    QCOMPARE(control(QStringLiteral("counters")).object().value(QStringLiteral("total")).toInt(-2), before);
}

void tst_SignInFlow::signInThroughNetworkProxy()
{
    const std::unique_ptr<ConnectProxy> proxy = ConnectProxy::start();
    // start() gives no proxy if it could not start.
    QVERIFY(proxy);
    const QString proxyPassword = QStringLiteral("proxy-pass-51c2");
    tokenSecrets << proxyPassword; // never in a log line either
    QVariantMap request = signInRequest(true);
    request.insert(QStringLiteral("NetworkProxy"),
                   QStringLiteral("http://user:%1@127.0.0.1:%2").arg(proxyPassword).arg(proxy->port()));
    const Outcome signedIn = run(QStringLiteral("signIn"), request);
    QCOMPARE(signedIn.order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    // The proxy received exactly one CONNECT, to localhost:47443.
    QCOMPARE(proxy->targets(), QStringList{QStringLiteral("localhost:47443")});
    rememberTokens();

    // Later requests of the client keep to its proxy ("close" deletes the
    // token); a kept-alive tunnel may carry them without a new CONNECT.
    QCOMPARE(run(QStringLiteral("close"), {}).order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    const QStringList targets = proxy->targets();
    // Every tunnel target recorded so far must be that same address.
    QVERIFY2(targets.count(QStringLiteral("localhost:47443")) == targets.size(), qPrintable(targets.join(QLatin1Char(' '))));
}

void tst_SignInFlow::onlyTheOwningClientSetsItsProxy()
{
    const std::unique_ptr<ConnectProxy> proxy = ConnectProxy::start();
    QVERIFY(proxy);
    const QString proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(proxy->port());
    // Signs in again without a proxy, so the client holds a token and no proxy.
    QCOMPARE(run(QStringLiteral("signIn"), signInRequest(true)).order,
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));

    // A caller that knows the key but not the secret cannot reroute the client.
    QVariantMap hostile = signInRequest(true);
    hostile.insert(QStringLiteral("ConsumerSecret"), QStringLiteral("not-the-secret"));
    hostile.insert(QStringLiteral("NetworkProxy"), proxyUrl);
    // The wrong secret is refused with 603, and the proxy named in the request is not taken up.
    QCOMPARE(run(QStringLiteral("signIn"), hostile).error, 603);
    rememberTokens();
    QCOMPARE(run(QStringLiteral("close"), {}).order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));

    // Nor plant a proxy for a key no client holds, for whoever registers it next.
    const QVariantMap planted{{QStringLiteral("NetworkProxy"), proxyUrl}};
    // After close the key has no client, so token answers 602, and the proxy in the request is not
    // kept for later.
    QCOMPARE(run(QStringLiteral("token"), planted).error, 602);
    // The next sign-in for that key goes out directly.
    QCOMPARE(run(QStringLiteral("signIn"), signInRequest(true)).order,
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    rememberTokens();
    // No connection at all was made through the proxy.
    QCOMPARE(proxy->targets(), QStringList{});
}

void tst_SignInFlow::noSecretInAnyLogLine()
{
    // Destroying the plugin while the capturing handler is still installed.
    plugin.reset(); // whatever is logged on the way out counts too
    QMutexLocker lock(&capturedLogMutex);
    // At least 3 captured lines are required, so an empty capture cannot pass the search.
    QVERIFY2(capturedLog.size() >= 3, qPrintable(capturedLog.join(QLatin1Char('\n'))));
    // The refused wrong-password is searched for as well.
    const QStringList secrets = QStringList{kPassword, QStringLiteral("wrong-password"), kConsumerSecret} + tokenSecrets;
    for (const QString &line : qAsConst(capturedLog)) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

KEST_TRANSPORT_TEST_MAIN(tst_SignInFlow)
#include "tst_signinflow.moc"
