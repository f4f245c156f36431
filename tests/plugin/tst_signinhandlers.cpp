/*
 * Tests the plugin's sign-in mechanisms through the Plugin fixture. Each test sets a client state
 * with setClient, runs a mechanism on a request map, and checks three things: the list of emitted
 * strings that run returns, the result map, and the core's registration, token, refresh timer and
 * pending request ids. The contract table drives most cases. The later tests feed service answers
 * straight into processSignInResponse to follow a sign-in to its completion. The TimeStampManager
 * singleton outlives each test function, so init resets its server-time difference first.
 */
#include "pluginfixture.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <QtTest>

using namespace PluginFixture;

// Registering Client as a metatype lets it be a QTest data column and be read back with QFETCH in
// contract.
Q_DECLARE_METATYPE(PluginFixture::Client)

// "initialise", "signIn", "privateMechanism_ensureToken", "close",
// "privateMechanism_signOut" and the completion of a sign-in.
class tst_SignInHandlers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row. Resetting the difference to
    // 0 keeps the 5000 s offset that acceptedManualSignIn sets from shifting the clock seen by any
    // other test.
    void init() { ZuaRestHandler::TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void contract_data();
    void contract();
    void signInNeedsTheRegisteredSecret_data();
    void signInNeedsTheRegisteredSecret();
    void signOutForgetsEveryClient();
    void acceptedManualSignIn();
    void refusedSignInEndsTheManualSignIn();
    void refusedSignInKeepsTheRememberedPassword();
};

// These are compared as whole strings with what run collects, so any change to the wording or to
// the number in the plugin's status lines breaks every row that expects them.
static const QString kSendingSignIn = QStringLiteral("status 3 Sending signIn request to SSO Server");
static const QString kWaitingSignIn = QStringLiteral("status 4 Waiting signIn response from SSO Server");
static const QString kSendingDelete = QStringLiteral("status 3 Sending delete token request to Server");

// Builds a complete request for kKey that passes every check when left unchanged, because the
// default secret is the one setClient registers. contract removes or overrides single keys of it,
// and signInNeedsTheRegisteredSecret swaps only the consumer secret.
static QVariantMap signInRequest(const QString &consumerSecret = kSecret)
{
    return {{QStringLiteral("ConsumerKey"), kKey},
            {QStringLiteral("ConsumerSecret"), consumerSecret},
            {QStringLiteral("ServerUrlValue"), 5},
            {QStringLiteral("UserName"), QStringLiteral("user")},
            {QStringLiteral("Secret"), QStringLiteral("pw")}};
}

// mechanism x client state -> what the plugin emits at once, and what is left
// of the client. A request that went to the service is answered later.
void tst_SignInHandlers::contract_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<Client>("client");
    // An override is applied by contract. A valid value replaces or adds the key, while an invalid
    // QVariant deletes it, so a missing key and an empty string stay distinct cases.
    QTest::addColumn<QVariantMap>("changes"); // to the sign-in request; an invalid value removes the key
    QTest::addColumn<QStringList>("emitted");
    // A value of 0 means the plugin gives no result. contract then skips the MechanismType and
    // ConsumerKey checks.
    QTest::addColumn<int>("mechanismType");   // of the result, when there is one
    QTest::addColumn<bool>("registeredAfter");
    QTest::addColumn<bool>("tokenAfter");
    // Compared with cachedRequestIds().size() after the run, so it counts requests still waiting
    // for the service's answer. A value of 0 means the plugin answered or refused without going to
    // the network.
    QTest::addColumn<int>("sent");

    const QVariantMap same;
    const QVariantMap noSecret{{QStringLiteral("ConsumerSecret"), QVariant()}};
    const QVariantMap wrongSecret{{QStringLiteral("ConsumerSecret"), QStringLiteral("wrong")}};
    const QVariantMap noUser{{QStringLiteral("UserName"), QVariant()}};
    const QVariantMap noPassword{{QStringLiteral("Secret"), QVariant()}};
    // Removes Secret and adds UiPolicy 1 in one change. The two DialogPassword rows below differ
    // only in this UiPolicy entry, and that entry alone turns a sent request into error 615.
    const QVariantMap passwordDemanded{{QStringLiteral("Secret"), QVariant()}, {QStringLiteral("UiPolicy"), 1}};
    const QStringList signInSent{kSendingSignIn, kWaitingSignIn};
    // error(603) yields {"error 603"}, the form in which run records a refusal.
    const auto error = [](int code) { return QStringList{QStringLiteral("error %1").arg(code)}; };
    const QStringList result{QStringLiteral("result")};
    // What the plugin must remember changed: stored before the answer.
    const QStringList storedResult{QStringLiteral("store"), QStringLiteral("result")};

    const QString signIn = QStringLiteral("signIn");
    // Row values follow the addColumn order: mechanism, client, changes, emitted, mechanismType,
    // registeredAfter, tokenAfter, sent. Here an unknown client that brings a secret ends up
    // registered, tokenless and with one request pending.
    QTest::newRow("signIn, unknown client: registered, sent") << signIn << Client::Unknown << same << signInSent << 0 << true << false << 1;
    QTest::newRow("signIn, unknown client without secret") << signIn << Client::Unknown << noSecret << error(1001) << 0 << false << false << 0;
    QTest::newRow("signIn, no consumer secret") << signIn << Client::Ready << noSecret << error(603) << 0 << true << true << 0;
    QTest::newRow("signIn, wrong secret") << signIn << Client::Ready << wrongSecret << error(603) << 0 << true << true << 0;
    // Both the secret and the user name are bad, yet 603 is expected rather than 1001. This pins
    // the order of the checks: the secret is judged before the user name.
    QTest::newRow("signIn, wrong secret before user name") << signIn << Client::Ready << QVariantMap{{QStringLiteral("ConsumerSecret"), QStringLiteral("wrong")}, {QStringLiteral("UserName"), QVariant()}} << error(603) << 0 << true << true << 0;
    QTest::newRow("signIn, no token") << signIn << Client::NoToken << same << signInSent << 0 << true << false << 1;
    QTest::newRow("signIn, terms pending") << signIn << Client::TermsPending << same << signInSent << 0 << true << false << 1;
    // A ready client signing in again loses its old token at once, while the new request is still
    // pending, so tokenAfter is false.
    QTest::newRow("signIn, ready: the old token goes") << signIn << Client::Ready << same << signInSent << 0 << true << false << 1;
    QTest::newRow("signIn, no user name") << signIn << Client::Ready << noUser << error(1001) << 0 << true << true << 0;
    QTest::newRow("signIn, no password") << signIn << Client::Ready << noPassword << error(615) << 0 << true << true << 0;
    QTest::newRow("signIn, password demanded") << signIn << Client::Ready << passwordDemanded << error(615) << 0 << true << true << 0;
    // The password typed into the dialog stands in for a missing one, unless the request demands a password.
    QTest::newRow("signIn, password demanded, dialog password remembered") << signIn << Client::DialogPassword << passwordDemanded << error(615) << 0 << true << true << 0;
    QTest::newRow("signIn, no password, dialog password remembered: sent") << signIn << Client::DialogPassword << noPassword << signInSent << 0 << true << false << 1;

    const QString ensureToken = QStringLiteral("privateMechanism_ensureToken");
    QTest::newRow("ensureToken, no consumer secret") << ensureToken << Client::Ready << noSecret << error(601) << 0 << true << true << 0;
    QTest::newRow("ensureToken, unknown client") << ensureToken << Client::Unknown << same << error(602) << 0 << false << false << 0;
    QTest::newRow("ensureToken, wrong secret") << ensureToken << Client::Ready << wrongSecret << error(603) << 0 << true << true << 0;
    QTest::newRow("ensureToken, wrong secret, no token") << ensureToken << Client::NoToken << wrongSecret << error(603) << 0 << true << false << 0;
    QTest::newRow("ensureToken, no token: sent") << ensureToken << Client::NoToken << same << signInSent << 0 << true << false << 1;
    QTest::newRow("ensureToken, no token, no user name") << ensureToken << Client::NoToken << noUser << error(1001) << 0 << true << false << 0;
    // The only ensureToken row answered without a request. Its result must carry MechanismType 2
    // and kKey.
    QTest::newRow("ensureToken, ready: answered at once") << ensureToken << Client::Ready << same << result << 2 << true << true << 0;

    const QString close = QStringLiteral("close");
    QTest::newRow("close, no consumer secret") << close << Client::Ready << noSecret << error(601) << 0 << true << true << 0;
    QTest::newRow("close, unknown client") << close << Client::Unknown << same << error(602) << 0 << false << false << 0;
    QTest::newRow("close, wrong secret") << close << Client::Ready << wrongSecret << error(603) << 0 << true << true << 0;
    // A tokenless client is unregistered without any request, yet the change is still stored
    // before the result.
    QTest::newRow("close, no token: forgotten") << close << Client::NoToken << same << storedResult << 12 << false << false << 0;
    // With a token, one deletion request is sent and stays pending. The client is nevertheless
    // unregistered, stored and answered at once.
    QTest::newRow("close, ready: token deleted") << close << Client::Ready << same << QStringList{kSendingDelete, QStringLiteral("store"), QStringLiteral("result")} << 12 << false << false << 1;

    const QString signOut = QStringLiteral("privateMechanism_signOut");
    QTest::newRow("signOut, no consumer secret") << signOut << Client::Ready << noSecret << error(601) << 0 << true << true << 0;
    QTest::newRow("signOut, unknown client") << signOut << Client::Unknown << same << error(602) << 0 << false << false << 0;
    QTest::newRow("signOut, wrong secret") << signOut << Client::Ready << wrongSecret << error(603) << 0 << true << true << 0;
    QTest::newRow("signOut, no token") << signOut << Client::NoToken << same << error(604) << 0 << true << false << 0;
    QTest::newRow("signOut, terms pending") << signOut << Client::TermsPending << same << storedResult << 101 << false << false << 0;
    QTest::newRow("signOut, ready") << signOut << Client::Ready << same << storedResult << 101 << false << false << 0;

    const QString initialise = QStringLiteral("initialise");
    QTest::newRow("initialise, unknown client") << initialise << Client::Unknown << same << storedResult << 1 << true << false << 0;
    // Unlike row 109, a missing secret leaves the unknown client unregistered and stores nothing.
    QTest::newRow("initialise, no consumer secret") << initialise << Client::Unknown << noSecret << error(1001) << 0 << false << false << 0;
    // The first registration stays; the answer is the same.
    QTest::newRow("initialise, registered, other secret") << initialise << Client::Ready << wrongSecret << result << 1 << true << true << 0;
}

void tst_SignInHandlers::contract()
{
    QFETCH(QString, mechanism);
    QFETCH(Client, client);
    QFETCH(QVariantMap, changes);
    QFETCH(QStringList, emitted);
    QFETCH(int, mechanismType);
    QFETCH(bool, registeredAfter);
    QFETCH(bool, tokenAfter);
    QFETCH(int, sent);

    Plugin fixture;
    fixture.setClient(client);
    QVariantMap request = signInRequest();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            request.insert(it.key(), it.value());
        else
            request.remove(it.key());
    }

    QCOMPARE(fixture.run(mechanism, request), emitted);
    // Rows with mechanismType 0 have no result map to inspect.
    if (mechanismType) {
        QCOMPARE(fixture.result.value(QStringLiteral("MechanismType")).toInt(), mechanismType);
        QCOMPARE(fixture.result.value(QStringLiteral("ConsumerKey")).toString(), kKey);
    }
    // These checks hold for refusals as well: a refused request must leave registration and token
    // exactly as setClient made them.
    QCOMPARE(fixture.core->isValidClientKey(kKey), registeredAfter);
    QCOMPARE(fixture.core->isTokenExisting(kKey), tokenAfter);
    // A timer left running without a token would later refresh an empty one.
    if (registeredAfter)
        QCOMPARE(fixture.core->getClientData(kKey)->isRefreshScheduled(), tokenAfter);
    // Requests that got an answer leave this cache, so its size after run counts only those still
    // awaiting the service.
    QCOMPARE(int(fixture.core->cachedRequestIds().size()), sent);
    // Only the registered secret is ever trusted.
    if (registeredAfter)
        QVERIFY(fixture.core->isTrustedClient(kKey, kSecret));
}

// A new sign-in drops the client's token; without the client's secret it
// must change nothing at all.
void tst_SignInHandlers::signInNeedsTheRegisteredSecret_data()
{
    QTest::addColumn<QString>("consumerSecret");
    QTest::newRow("another secret") << QStringLiteral("guessed");
    QTest::newRow("no secret") << QString();
    // Expecting 603 here means the secret is compared case-sensitively.
    QTest::newRow("secret in other letter case") << kSecret.toUpper();
}

void tst_SignInHandlers::signInNeedsTheRegisteredSecret()
{
    // For each bad secret, the Ready client's token, its refresh timer and trust in kSecret must
    // all survive, and no request may go out.
    QFETCH(QString, consumerSecret);
    Plugin fixture;
    fixture.setClient(Client::Ready);
    QCOMPARE(fixture.run(QStringLiteral("signIn"), signInRequest(consumerSecret)),
             QStringList{QStringLiteral("error 603")});
    const KestZuASignOn::ZuaClientSessionData *session = fixture.core->getClientData(kKey);
    QCOMPARE(session->tokenInfo.token, kToken);
    QVERIFY(session->isRefreshScheduled());
    QVERIFY(fixture.core->cachedRequestIds().empty()); // nothing sent
    QVERIFY(fixture.core->isTrustedClient(kKey, kSecret));
}

// Two clients are registered under different keys. One signOut through kKey must unregister both
// without sending a deletion request, and must keep the user record.
void tst_SignInHandlers::signOutForgetsEveryClient()
{
    Plugin fixture;
    fixture.setClient(Client::Ready);
    fixture.setClient(Client::Ready, QStringLiteral("other-app"));
    // Gives the core a login id and password, so the test can show that the password is blanked in
    // the result while the login id survives.
    fixture.core->updateRegisteringUserData(QStringLiteral("user"), QStringLiteral("pw"));
    QCOMPARE(fixture.run(QStringLiteral("privateMechanism_signOut"), signInRequest()),
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    // An empty "Secret" makes the daemon overwrite the stored password.
    QVERIFY(fixture.result.contains(QStringLiteral("Secret")));
    QCOMPARE(fixture.result.value(QStringLiteral("Secret")).toString(), QString());
    QVERIFY(!fixture.result.contains(QStringLiteral("Token")));
    QVERIFY(!fixture.core->isValidClientKey(kKey));
    QVERIFY(!fixture.core->isValidClientKey(QStringLiteral("other-app")));
    QCOMPARE(fixture.core->loginId(), QStringLiteral("user")); // the user record stays
    QVERIFY(fixture.core->cachedRequestIds().empty());          // no deletion goes out
}

// A manual sign-in that the service accepts: the clock follows the service,
// the sign-in time is stored before the result, the result carries the token
// and the password for the daemon to keep.
void tst_SignInHandlers::acceptedManualSignIn()
{
    // Follows a manual sign-in from request to accepted answer. The answer is keyed by the last
    // cached request id, so it matches the request just sent.
    Plugin fixture;
    fixture.setClient(Client::NoToken);
    QVariantMap request = signInRequest();
    request.insert(QStringLiteral("ManualSignIn"), true);
    QCOMPARE(fixture.run(QStringLiteral("signIn"), request), (QStringList{kSendingSignIn, kWaitingSignIn}));

    // Clearing here means the next comparison sees only what the completion emitted.
    fixture.emitted.clear();
    // The service's clock is 5000 s ahead of ours.
    fixture.core->processSignInResponse(signInAnswer(fixture.core->cachedRequestIds().back(), 0, 5000));
    QCOMPARE(fixture.emitted, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    // Allows 1 s of slack for the offset the plugin derives from the answer's time.
    QVERIFY(qAbs(ZuaRestHandler::TimeStampManager::getTimeStampManager()->serverTimeDifference() - 5000) <= 1);
    QCOMPARE(fixture.stored.keys(),
             (QStringList{QStringLiteral("KestAuthState"), QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")}));
    // Expected server time in seconds: local now plus 5000. With a local clock at 1000000 s, the
    // stored login time must be within 2 s of 1005000, and ServerUTCTime, in milliseconds, within
    // 2000 of 1005000000.
    const qint64 serverNow = QDateTime::currentSecsSinceEpoch() + 5000;
    QVERIFY(qAbs(fixture.stored.value(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")).toLongLong() - serverNow)
            <= 2);
    QCOMPARE(fixture.result.value(QStringLiteral("MechanismType")).toInt(), 2);
    QCOMPARE(fixture.result.value(QStringLiteral("Token")).toString(), kToken);
    QCOMPARE(fixture.result.value(QStringLiteral("Secret")).toString(), QStringLiteral("pw"));
    QCOMPARE(fixture.result.value(QStringLiteral("LoginId")).toString(), QStringLiteral("user"));
    QCOMPARE(fixture.result.value(QStringLiteral("ZuaAccountId")).toString(), QStringLiteral("ACC-1"));
    QVERIFY(qAbs(fixture.result.value(QStringLiteral("ServerUTCTime")).toLongLong() - serverNow * 1000) <= 2000);
    // The answered request leaves the pending cache.
    QVERIFY(fixture.core->cachedRequestIds().empty());
}

// The manual flag belongs to one sign-in: after a refusal, a later
// completion that nobody typed for stores nothing.
void tst_SignInHandlers::refusedSignInEndsTheManualSignIn()
{
    // A refusal passes the service's code 504 through as the error. A later successful completion
    // for the same key then emits only a result with no store, which shows that the manual flag
    // ended with the refusal.
    Plugin fixture;
    fixture.setClient(Client::NoToken);
    QVariantMap request = signInRequest();
    request.insert(QStringLiteral("ManualSignIn"), true);
    fixture.run(QStringLiteral("signIn"), request);
    fixture.emitted.clear();
    fixture.core->processSignInResponse(signInAnswer(fixture.core->cachedRequestIds().back(), 504));
    QCOMPARE(fixture.emitted, QStringList{QStringLiteral("error 504")}); // the service's code, unchanged

    fixture.emitted.clear();
    // Gives the client a token, so that onSignInFinished with code 0 can produce a result.
    fixture.setClient(Client::Ready); // as if signed in since
    fixture.plugin.onSignInFinished(kKey, 0);
    QCOMPARE(fixture.emitted, QStringList{QStringLiteral("result")});
}

// One plugin process serves every application of the account: a wrong
// password typed in one must not reach the others as the stored "Secret".
void tst_SignInHandlers::refusedSignInKeepsTheRememberedPassword()
{
    // The first key signs in successfully with "pw". A second key then signs in with a wrong
    // password and is refused. The first key's ensureToken result must still carry "pw" as Secret.
    Plugin fixture;
    fixture.setClient(Client::NoToken);
    fixture.run(QStringLiteral("signIn"), signInRequest());
    fixture.core->processSignInResponse(signInAnswer(fixture.core->cachedRequestIds().back(), 0));

    const QString otherKey = QStringLiteral("other-app");
    fixture.setClient(Client::NoToken, otherKey);
    QVariantMap other = signInRequest();
    other.insert(QStringLiteral("ConsumerKey"), otherKey);
    other.insert(QStringLiteral("Secret"), QStringLiteral("typo"));
    // The second sign-in is expected to log a critical message starting with "How is it possible".
    // QtTest fails the test if that message is not logged.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^How is it possible")));
    fixture.run(QStringLiteral("signIn"), other);
    ZuaRestHandler::TokenCreationResponse refused = signInAnswer(fixture.core->cachedRequestIds().back(), 504);
    // Sets the answer's consumerKey to the second key, so the refusal belongs to the other-app
    // sign-in.
    refused.consumerKey = otherKey;
    fixture.core->processSignInResponse(refused);
    QCOMPARE(fixture.emitted.last(), QStringLiteral("error 504"));

    // ensureToken on the first, still-ready key answers at once; its Secret shows which password
    // the plugin remembers.
    QCOMPARE(fixture.run(QStringLiteral("privateMechanism_ensureToken"), signInRequest()),
             QStringList{QStringLiteral("result")});
    QCOMPARE(fixture.result.value(QStringLiteral("Secret")).toString(), QStringLiteral("pw"));
}

KEST_TRANSPORT_TEST_MAIN(tst_SignInHandlers)
#include "tst_signinhandlers.moc"
