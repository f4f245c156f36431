#include "connectproxy.h"
#include "core/storedstate.h"
#include "pluginfixture.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <QScopeGuard>
#include <QtTest>

using namespace PluginFixture;
using KestZuASignOn::StoredState;

// The state kept in the daemon's store: what a new plugin process takes back
// from a request, for whom, and what each change leaves in the store.
//
// A hostile client of the identity can send any "KestAuthState" it likes
// (the daemon lets a client's keys win over stored ones). These tests hold
// what it cannot do: read another client's token, plant a token another
// client will use, or change a process that already holds state.
class tst_StateKeeping : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZuaRestHandler::TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void trustRules_data();
    void trustRules();
    void staleEntryDoesNotLockItsClientOut();
    void unreadableStateIgnored();
    void noStateInResults();
    void restore_data();
    void restore();
    void forgetting_data();
    void forgetting();
    void refreshedAfterRestore();
    void sameUserAfterRestore();
    void storedOncePerRequest();
};

const QString kOther = QStringLiteral("other");
const QString kOtherSecret = QStringLiteral("other-secret");
const QString kOtherToken = QStringLiteral("other-token");
const QString kHostileSecret = QStringLiteral("hostile-secret");
const QString kStateKey = QStringLiteral("KestAuthState");

// What a plugin process stored for two ready clients, "app" and "other",
// signed in as "user". validUntil moves app's token's end (server time).
static StoredState genuineState(qint64 appValidForMs = 3600000)
{
    Plugin old;
    old.setClient(Client::Ready);
    old.core->registerNewClient(kOther, kOtherSecret, QStringLiteral("kest"), 5);
    auto *other = old.core->getClientData(kOther);
    other->tokenInfo.token = kOtherToken;
    other->tokenInfo.tokenSecret = QStringLiteral("other-token-secret");
    other->tokenInfo.ttl = 3600;
    other->termsInfo.hasAcceptedTos = other->termsInfo.hasAcceptedPrivacyPolicy
        = other->termsInfo.hasAcceptedServiceSpecificTos = true;
    old.core->updateRegisteringUserData(QStringLiteral("user"), QStringLiteral("pw"));
    ZuaRestHandler::AccountInfoData account;
    account.username = QStringLiteral("user-id");
    old.core->updateUserData(QStringLiteral("ACC-1"), account);
    StoredState state = old.core->storedState();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (StoredState::Client &client : state.clients)
        client.validUntilMs = now + (client.consumerKey == kKey ? appValidForMs : 3600000);
    return state;
}

// A state a hostile client made: an entry under app's key that proves the
// hostile client's own secret, with a token of its choice.
static StoredState plantedState()
{
    StoredState state = genuineState();
    for (StoredState::Client &client : state.clients) {
        if (client.consumerKey == kKey) {
            client.proof = StoredState::secretProof(kHostileSecret, kKey, client.proofSalt);
            client.token = QStringLiteral("planted-token");
        }
    }
    return state;
}

static QVariantMap request(const QString &key, const QString &secret, const QVariant &state)
{
    QVariantMap map{{QStringLiteral("ConsumerKey"), key}};
    if (!secret.isNull())
        map.insert(QStringLiteral("ConsumerSecret"), secret);
    if (state.isValid())
        map.insert(kStateKey, state);
    return map;
}

static std::optional<StoredState> storedBy(const Plugin &fixture)
{
    return StoredState::decode(fixture.stored.value(kStateKey).toByteArray());
}

static QString storedToken(const StoredState &state, const QString &key)
{
    for (const StoredState::Client &client : state.clients) {
        if (client.consumerKey == key)
            return client.token.isEmpty() ? QStringLiteral("(none)") : client.token;
    }
    return QStringLiteral("(no entry)");
}

// memory x the entry under app's key x what app's "token" request proves
// -> what is restored, the answer, and whether anything is stored.
void tst_StateKeeping::trustRules_data()
{
    QTest::addColumn<bool>("liveMemory"); // the process already holds app with "live-token"
    QTest::addColumn<bool>("planted");    // the state's entry for app was made by a hostile client
    QTest::addColumn<QString>("secret");  // the request's consumer secret (null: none)
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QString>("token");   // app's token in memory afterwards
    QTest::addColumn<bool>("otherWaits"); // other's entry still waits for other

    const QStringList result{QStringLiteral("result")};
    const auto error = [](int code) { return QStringList{QStringLiteral("error %1").arg(code)}; };
    const QString none;
    QTest::newRow("empty memory, own entry, right secret: restored") << false << false << kSecret << result << kToken << true;
    QTest::newRow("empty memory, own entry, wrong secret: unknown") << false << false << QStringLiteral("wrong") << error(602) << none << true;
    QTest::newRow("empty memory, own entry, no secret") << false << false << QString() << error(601) << none << true;
    QTest::newRow("empty memory, own entry, another client's secret: unknown") << false << false << kOtherSecret << error(602) << none << true;
    QTest::newRow("empty memory, planted entry, genuine client: not used") << false << true << kSecret << error(602) << none << true;
    QTest::newRow("empty memory, planted entry, its planter: its own token") << false << true << kHostileSecret << result << QStringLiteral("planted-token") << true;
    QTest::newRow("live memory, own entry, right secret: memory wins") << true << false << kSecret << result << QStringLiteral("live-token") << false;
    QTest::newRow("live memory, planted entry, its planter") << true << true << kHostileSecret << error(603) << QStringLiteral("live-token") << false;
}

void tst_StateKeeping::trustRules()
{
    QFETCH(bool, liveMemory);
    QFETCH(bool, planted);
    QFETCH(QString, secret);
    QFETCH(QStringList, emitted);
    QFETCH(QString, token);
    QFETCH(bool, otherWaits);

    const QByteArray state = (planted ? plantedState() : genuineState()).encode();
    Plugin fixture;
    if (liveMemory) {
        fixture.setClient(Client::Ready);
        fixture.core->getClientData(kKey)->tokenInfo.token = QStringLiteral("live-token");
        emit fixture.core->stateChanged();
    }
    QCOMPARE(fixture.run(QStringLiteral("token"), request(kKey, secret, state)), emitted);
    if (emitted == QStringList{QStringLiteral("result")})
        QCOMPARE(fixture.result.value(QStringLiteral("Token")).toString(), token);
    QCOMPARE(fixture.core->isTokenExisting(kKey) ? fixture.core->getClientData(kKey)->tokenInfo.token : QString(),
             token);
    QCOMPARE(fixture.core->hasStoredEntry(kOther), otherWaits);
    QVERIFY(!fixture.core->isValidClientKey(kOther)); // nobody proved other's secret
    // Restoring changes nothing that is stored; refusing neither.
    QVERIFY(fixture.stored.isEmpty());
}

// A client whose stored entry it cannot prove (planted, or from an older
// registration) registers anew: its own entry replaces the stale one.
void tst_StateKeeping::staleEntryDoesNotLockItsClientOut()
{
    Plugin fixture;
    QVariantMap init = request(kKey, kSecret, plantedState().encode());
    init.insert(QStringLiteral("ServerUrlValue"), 5);
    QCOMPARE(fixture.run(QStringLiteral("initialise"), init),
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    QVERIFY(fixture.core->isTrustedClient(kKey, kSecret));
    QVERIFY(!fixture.core->isTokenExisting(kKey));
    const auto stored = storedBy(fixture);
    QVERIFY(stored);
    QCOMPARE(storedToken(*stored, kKey), QStringLiteral("(none)"));
    QCOMPARE(storedToken(*stored, kOther), kOtherToken); // written back as it came

    // A later process restores the genuine client from what was stored.
    Plugin next;
    next.run(QStringLiteral("initialise"), request(kKey, kSecret, stored->encode()));
    QVERIFY(next.core->isTrustedClient(kKey, kSecret));
    QVERIFY(!next.core->isTrustedClient(kKey, kHostileSecret));
}

// A state larger than the plugin ever stores (a client's: kept, it would
// bring every later request close to the daemon's pipe limit), and one of a
// later version: ignored, and left in the store as it is.
void tst_StateKeeping::unreadableStateIgnored()
{
    StoredState oversized = genuineState();
    const StoredState::Client model = oversized.clients.first();
    while (oversized.encode().size() <= 1500) {
        StoredState::Client more = model;
        more.consumerKey = QStringLiteral("padding-%1").arg(oversized.clients.size());
        oversized.clients << more;
    }
    QByteArray later = genuineState().encode();
    later[0] = char(StoredState::FormatVersion + 1);
    for (const QByteArray &value : {oversized.encode(), later}) {
        Plugin fixture;
        QCOMPARE(fixture.run(QStringLiteral("token"), request(kKey, kSecret, value)),
                 QStringList{QStringLiteral("error 602")});
        QVERIFY(!fixture.core->hasStoredEntry(kOther));
    }
}

// No result carries the stored state that the daemon merged into the
// request: "initialise" and "token" echo the request otherwise.
void tst_StateKeeping::noStateInResults()
{
    const QByteArray state = genuineState().encode();
    for (const QString &mechanism : {QStringLiteral("initialise"), QStringLiteral("token")}) {
        Plugin fixture;
        fixture.run(mechanism, request(kKey, kSecret, state));
        QCOMPARE(fixture.emitted.last(), QStringLiteral("result"));
        QVERIFY(!fixture.result.contains(kStateKey));
        QVERIFY(!fixture.result.contains(QStringLiteral("TokenSecret")));
    }
}

// How long app's token still runs, and its proxies -> its timer, a refresh
// sent at once and the proxy it went through, the answer to "token", and
// what is stored. Proxies: "A" and "B" are two CONNECT proxies on loopback,
// anything else is the text itself; "system" is the system's settings
// (https_proxy pointing at B).
void tst_StateKeeping::restore_data()
{
    QTest::addColumn<qint64>("validForMs");
    QTest::addColumn<QString>("storedProxy");  // app's stored "NetworkProxy"
    QTest::addColumn<QString>("requestProxy"); // the "token" request's (empty: none)
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("timerMs"); // -1: no timer
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("storedToken");
    QTest::addColumn<QString>("refreshVia"); // empty: not looked at

    const QStringList result{QStringLiteral("result")};
    const QStringList storedFirst{QStringLiteral("store"), QStringLiteral("result")};
    const QString none;
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    QTest::newRow("fresh: refreshed at the margin") << qint64(3600000) << none << none << result << 3300000 << 0 << none << none;
    QTest::newRow("inside the margin: refreshed at once") << qint64(200000) << none << none << result << -1 << 1 << none << none;
    QTest::newRow("just inside the margin, under the minimum") << qint64(60000) << none << none << result << -1 << 1 << none << none;
    QTest::newRow("expired: dropped as after a failed refresh") << qint64(-10000) << none << none
        << QStringList{QStringLiteral("store"), QStringLiteral("error 604")} << -1 << 0 << QStringLiteral("(none)") << none;
    QTest::newRow("inside the margin: through the stored proxy") << qint64(200000) << a << none << result << -1 << 1 << none << a;
    QTest::newRow("inside the margin: the request's proxy over the stored one") << qint64(200000) << a << b << storedFirst << -1 << 1 << none << b;
    QTest::newRow("inside the margin: malformed stored proxy, the system's settings")
        << qint64(200000) << QStringLiteral("http://127.0.0.1:3128/path") << none << storedFirst << -1 << 1 << none
        << QStringLiteral("system");
}

void tst_StateKeeping::restore()
{
    QFETCH(qint64, validForMs);
    QFETCH(QString, storedProxy);
    QFETCH(QString, requestProxy);
    QFETCH(QStringList, emitted);
    QFETCH(int, timerMs);
    QFETCH(int, sent);
    QFETCH(QString, storedToken);
    QFETCH(QString, refreshVia);

    std::unique_ptr<ConnectProxy> a, b;
    if (!refreshVia.isEmpty()) {
        a = ConnectProxy::start();
        b = ConnectProxy::start();
        QVERIFY(a && b);
    }
    const auto url = [&](const QString &name) {
        return name == QLatin1String("A") ? a->url() : name == QLatin1String("B") ? b->url() : name;
    };
    const QByteArray systemProxy = qgetenv("https_proxy");
    const bool hadSystemProxy = qEnvironmentVariableIsSet("https_proxy");
    const auto restoreSystemProxy = qScopeGuard([&] {
        if (hadSystemProxy)
            qputenv("https_proxy", systemProxy);
        else
            qunsetenv("https_proxy");
    });
    if (refreshVia == QLatin1String("system"))
        qputenv("https_proxy", b->url().toLatin1());

    StoredState state = genuineState(validForMs);
    for (StoredState::Client &client : state.clients) {
        if (client.consumerKey == kKey)
            client.proxyUrl = url(storedProxy);
    }
    Plugin fixture;
    QVariantMap token = request(kKey, kSecret, state.encode());
    if (!requestProxy.isEmpty())
        token.insert(QStringLiteral("NetworkProxy"), url(requestProxy));
    QCOMPARE(fixture.run(QStringLiteral("token"), token), emitted);
    if (emitted.last() == QStringLiteral("result"))
        QCOMPARE(fixture.result.value(QStringLiteral("Token")).toString(), kToken);
    const auto *session = fixture.core->getClientData(kKey);
    QVERIFY(session);
    QCOMPARE(session->isRefreshScheduled(), timerMs >= 0);
    if (timerMs >= 0)
        QVERIFY(qAbs(session->refreshInterval() - timerMs) < 5000);
    QCOMPARE(int(fixture.core->cachedRequestIds().size()), sent);
    if (!storedToken.isEmpty()) {
        const auto stored = storedBy(fixture);
        QVERIFY(stored);
        QCOMPARE(::storedToken(*stored, kKey), storedToken);
        QCOMPARE(::storedToken(*stored, kOther), kOtherToken);
    }

    // The other queries answer as the old process did, without a sign-in.
    if (emitted.last() != QStringLiteral("result"))
        return;
    QCOMPARE(fixture.run(QStringLiteral("userId"), request(kKey, kSecret, QVariant())),
             QStringList{QStringLiteral("result")});
    QCOMPARE(fixture.result.value(QStringLiteral("UserId")).toString(), QStringLiteral("user-id"));
    fixture.run(QStringLiteral("loginIdentifier"), request(kKey, kSecret, QVariant()));
    QCOMPARE(fixture.result.value(QStringLiteral("LoginId")).toString(), QStringLiteral("user"));
    fixture.run(QStringLiteral("signature"), [] {
        QVariantMap r = request(kKey, kSecret, QVariant());
        r.insert(QStringLiteral("SignatureBaseString"), QStringLiteral("GET&x&y"));
        return r;
    }());
    QVERIFY(!fixture.result.value(QStringLiteral("Signature")).toString().isEmpty());

    if (!refreshVia.isEmpty()) {
        // The refresh started by the restore went through exactly this proxy,
        // and the client keeps it (a malformed stored one is not kept).
        ConnectProxy *via = refreshVia == QLatin1String("A") ? a.get() : b.get();
        QTRY_COMPARE(via->targets(), QStringList{QStringLiteral("localhost:47443")});
        QCOMPARE((via == a.get() ? b : a)->targets(), QStringList{});
        const QString kept = refreshVia == QLatin1String("system") ? QString() : via->url();
        for (const StoredState::Client &client : fixture.core->storedState().clients)
            QCOMPARE(client.proxyUrl, client.consumerKey == kKey ? kept : QString());
    }
}

// A change after a restore -> the clients and the user record in the stored
// state afterwards. other's entry is never restored here: what it loses, it
// loses while still waiting in the stored state.
void tst_StateKeeping::forgetting_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QString>("appAfter");
    QTest::addColumn<QString>("otherAfter");
    QTest::addColumn<QString>("loginIdAfter");

    QTest::newRow("close") << QStringLiteral("close") << QStringLiteral("(no entry)") << kOtherToken << QStringLiteral("user");
    QTest::newRow("signOut") << QStringLiteral("privateMechanism_signOut") << QStringLiteral("(no entry)") << QStringLiteral("(no entry)") << QStringLiteral("user");
    QTest::newRow("failed refresh") << QStringLiteral("(refresh fails)") << QStringLiteral("(none)") << kOtherToken << QStringLiteral("user");
    QTest::newRow("different user signs in") << QStringLiteral("(sign-in as another user)") << QStringLiteral("new-token") << kOtherToken << QStringLiteral("someone-else");
}

void tst_StateKeeping::forgetting()
{
    QFETCH(QString, mechanism);
    QFETCH(QString, appAfter);
    QFETCH(QString, otherAfter);
    QFETCH(QString, loginIdAfter);

    Plugin fixture;
    // Inside the margin, so that a refresh is on its way.
    QCOMPARE(fixture.run(QStringLiteral("token"), request(kKey, kSecret, genuineState(200000).encode())),
             QStringList{QStringLiteral("result")});
    const QVariantMap app = request(kKey, kSecret, QVariant());
    if (mechanism == QStringLiteral("(refresh fails)")) {
        ZuaRestHandler::TokenRefreshResponse failed;
        failed.consumerKey = kKey;
        failed.requestId = fixture.core->cachedRequestIds().back();
        failed.errorCode = 500;
        fixture.emitted.clear();
        fixture.core->processTokenRefreshResponse(failed);
        QCOMPARE(fixture.emitted, QStringList{QStringLiteral("store")}); // between requests: stored at once
    } else if (mechanism == QStringLiteral("(sign-in as another user)")) {
        QVariantMap signIn = app;
        signIn.insert(QStringLiteral("UserName"), QStringLiteral("someone-else"));
        signIn.insert(QStringLiteral("Secret"), QStringLiteral("pw2"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^How is it possible")));
        fixture.run(QStringLiteral("signIn"), signIn);
        auto accepted = signInAnswer(fixture.core->cachedRequestIds().back(), 0);
        accepted.accountId = QStringLiteral("ACC-2");
        accepted.tokenInfo.token = QStringLiteral("new-token");
        fixture.emitted.clear();
        fixture.core->processSignInResponse(accepted);
        QCOMPARE(fixture.emitted, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    } else {
        QCOMPARE(fixture.run(mechanism, app).last(), QStringLiteral("result"));
        QVERIFY(fixture.emitted.contains(QStringLiteral("store")));
    }
    const auto stored = storedBy(fixture);
    QVERIFY(stored);
    QCOMPARE(storedToken(*stored, kKey), appAfter);
    QCOMPARE(storedToken(*stored, kOther), otherAfter);
    QVERIFY(stored->user);
    QCOMPARE(stored->user->loginId, loginIdAfter);
    QCOMPARE(fixture.core->hasStoredEntry(kOther), otherAfter != QStringLiteral("(no entry)"));

    // other, restored now, meets the same user as app does.
    QVariantMap otherRequest = request(kOther, kOtherSecret, QVariant());
    if (fixture.run(QStringLiteral("userId"), otherRequest).last() == QStringLiteral("result"))
        QCOMPARE(fixture.core->loginId(), loginIdAfter);
}

// A token restored inside its margin is refreshed; the answer, between
// requests, is stored at once and once.
void tst_StateKeeping::refreshedAfterRestore()
{
    Plugin fixture;
    QVariantMap token = request(kKey, kSecret, genuineState(200000).encode());
    token.insert(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), int(QDateTime::currentSecsSinceEpoch() - 600));
    fixture.run(QStringLiteral("token"), token);
    ZuaRestHandler::TokenRefreshResponse refreshed;
    refreshed.consumerKey = kKey;
    refreshed.requestId = fixture.core->cachedRequestIds().back();
    refreshed.tokenInfo.token = QStringLiteral("refreshed-token");
    refreshed.tokenInfo.tokenSecret = QStringLiteral("refreshed-secret");
    refreshed.tokenInfo.ttl = 3600;
    fixture.emitted.clear();
    fixture.core->processTokenRefreshResponse(refreshed);
    QCOMPARE(fixture.emitted, QStringList{QStringLiteral("store")});
    const auto stored = storedBy(fixture);
    QVERIFY(stored);
    QCOMPARE(storedToken(*stored, kKey), QStringLiteral("refreshed-token"));
    QCOMPARE(storedToken(*stored, kOther), kOtherToken);
    // The manual sign-in time came back with the state and stays stored.
    QVERIFY(qAbs(fixture.stored.value(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")).toLongLong()
                 - (QDateTime::currentSecsSinceEpoch() - 600)) <= 2);
    QCOMPARE(fixture.run(QStringLiteral("timeSinceLastManualLogin"), request(kKey, kSecret, QVariant())),
             QStringList{QStringLiteral("result")});
    QVERIFY(qAbs(fixture.result.value(QStringLiteral("TimeSinceLastManualLogin")).toInt() - 600) <= 2);
}

// After a restore the password is unknown: the same user signing in again
// is not taken for another one.
void tst_StateKeeping::sameUserAfterRestore()
{
    Plugin fixture;
    fixture.run(QStringLiteral("token"), request(kKey, kSecret, genuineState().encode()));
    QSignalSpy differentUser(fixture.core, &KestZuASignOn::KestAuthDataProcessor::differentUserSignsIn);
    QVariantMap signIn = request(kKey, kSecret, QVariant());
    signIn.insert(QStringLiteral("UserName"), QStringLiteral("user"));
    signIn.insert(QStringLiteral("Secret"), QStringLiteral("pw"));
    fixture.run(QStringLiteral("signIn"), signIn);
    QCOMPARE(differentUser.count(), 0);
}

// One store() per request however much it changes, and none for a request
// that changes nothing.
void tst_StateKeeping::storedOncePerRequest()
{
    Plugin fixture;
    QVariantMap init = request(kKey, kSecret, QVariant());
    init.insert(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), 1234);
    QCOMPARE(fixture.run(QStringLiteral("initialise"), init),
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    QCOMPARE(fixture.stored.value(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")).toInt(), 1234);
    QCOMPARE(fixture.run(QStringLiteral("initialise"), init), QStringList{QStringLiteral("result")});
    QCOMPARE(fixture.run(QStringLiteral("token"), request(kKey, kSecret, QVariant())),
             QStringList{QStringLiteral("error 604")});
}

KEST_TRANSPORT_TEST_MAIN(tst_StateKeeping)
#include "tst_statekeeping.moc"
