/*
 * Exercises KestAuthDataProcessor without a live service: client registration, sign-in, token
 * refresh and deletion, and OAuth signing. Each test builds its own core and registers a client
 * under a consumer key. It then drives the core by feeding hand-built response structs to the
 * process*Response methods. Requests are named by the ids that cachedRequestIds reports. The clock
 * correction lives in the TimeStampManager singleton that every core shares, so it is reset before
 * each test and again on each attempt of clockSkewRule.
 */
#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "core/tokenrefreshpolicy.h"
#include "rest/accountservice.h"
#include "rest/oauthrequest.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <QtTest>

using namespace KestZuASignOn;
using ZuaRestHandler::TimeStampManager;

// The core without a service: requests go to a port where nothing listens.
class tst_KestAuthDataProcessor : public QObject
{
    Q_OBJECT

private slots:
    // The correction is process-wide, so a skew synchronised by an earlier test would otherwise
    // shift the timestamps and skew checks of the next one.
    void init() { TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void firstRegistrationStays();
    void serverIndexSelectsBaseUrl_data();
    void serverIndexSelectsBaseUrl();
    void unknownClients();
    void termsPending();
    void signature_data();
    void signature();
    void accountIdHash();
    void skewedRefusalOfUnknownRequestStillAnswers();
    void clockSkewRule_data();
    void clockSkewRule();
    void cachedRequestsGoWithTheCore();
    void onlyAnAcceptedPasswordIsRemembered();
    void refreshAnswer_data();
    void refreshAnswer();
    void deletionResentForItsOwnToken();
};

// Every test uses this consumer key; its value also appears inside the expected log text in
// unknownClients, so the two must change together.
static const QString kKey = QStringLiteral("app");
static const QString kSecret = QStringLiteral("secret");

// Registering an existing key again still returns 0 but keeps the first secret, service and server
// index; the secret comparison is case-sensitive, as the "SECRET" check shows.
void tst_KestAuthDataProcessor::firstRegistrationStays()
{
    KestAuthDataProcessor core;
    QCOMPARE(core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5), 0);
    QCOMPARE(core.registerNewClient(kKey, QStringLiteral("other"), QStringLiteral("mail"), 1), 0);
    QVERIFY(core.isTrustedClient(kKey, kSecret));
    QVERIFY(!core.isTrustedClient(kKey, QStringLiteral("other")));
    QVERIFY(!core.isTrustedClient(kKey, QStringLiteral("SECRET")));
    QString service;
    int index = -1;
    QCOMPARE(core.kestService(kKey, service), 0);
    QCOMPARE(service, QStringLiteral("kest"));
    QCOMPARE(core.serverUrl(kKey, index), 0);
    QCOMPARE(index, 5);
}

// Indices outside the table, here 6 and -1, fall back to the same base URL as index 2; index 5 is
// the only row with a literal URL.
void tst_KestAuthDataProcessor::serverIndexSelectsBaseUrl_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("baseUrl");
    const QString production = ZuaRestHandler::AccountService::serverBaseUrl(2);
    QTest::newRow("local emulator") << 5 << QStringLiteral("https://localhost:47443/rest/1.0/");
    QTest::newRow("production") << 2 << production;
    QTest::newRow("not in the table") << 6 << production;
    QTest::newRow("negative") << -1 << production;
    QTest::newRow("test environment A") << 0 << ZuaRestHandler::AccountService::serverBaseUrl(0);
}

void tst_KestAuthDataProcessor::serverIndexSelectsBaseUrl()
{
    QFETCH(int, index);
    QFETCH(QString, baseUrl);
    KestAuthDataProcessor core;
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), index);
    // Guards the table itself, so a wrong row fails here rather than as a confusing comparison
    // with the core's URL.
    QVERIFY(baseUrl.startsWith(QLatin1String("https://")) && baseUrl.endsWith(QLatin1String("/rest/1.0/")));
    QCOMPARE(core.getClientData(kKey)->serverBaseUrl, baseUrl);
}

void tst_KestAuthDataProcessor::unknownClients()
{
    KestAuthDataProcessor core;
    QString token = QStringLiteral("untouched");
    QTest::ignoreMessage(QtCriticalMsg, "Unable to provide token, as client info is not available.");
    // An unknown key fails with -1 and leaves the out-parameter as it was.
    QCOMPARE(core.token(kKey, token), -1);
    QCOMPARE(token, QStringLiteral("untouched"));
    QTest::ignoreMessage(QtCriticalMsg, "Unable to find client with Consumer key = app");
    QCOMPARE(core.removeClient(kKey), -1);
    QCOMPARE(core.getClientData(kKey), nullptr);
    QVERIFY(!core.isValidClientKey(kKey)); // lookups never insert
    QVERIFY(!core.isTokenExisting(kKey));

    // Signing out forgets the clients, not the user.
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    // Remembers a login, so the check after removeAllClients can show that it survives the removal
    // of every client.
    core.updateRegisteringUserData(QStringLiteral("user"), QStringLiteral("pw"));
    core.removeAllClients();
    QVERIFY(!core.isValidClientKey(kKey));
    QCOMPARE(core.loginId(), QStringLiteral("user"));
}

void tst_KestAuthDataProcessor::termsPending()
{
    KestAuthDataProcessor core;
    // Pending is reported even for a key that was never registered, and after registration it
    // stays pending until all three acceptance flags are set.
    QVERIFY(core.isTermsAcceptancePending(kKey));
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    QVERIFY(core.isTermsAcceptancePending(kKey));
    auto &terms = core.getClientData(kKey)->termsInfo;
    terms.hasAcceptedTos = terms.hasAcceptedPrivacyPolicy = true;
    QVERIFY(core.isTermsAcceptancePending(kKey));
    terms.hasAcceptedServiceSpecificTos = true;
    QVERIFY(!core.isTermsAcceptancePending(kKey));
}

// Expected values computed with Python's hmac over the OAuth key
// quote(consumer secret) & quote(token secret).
void tst_KestAuthDataProcessor::signature_data()
{
    QTest::addColumn<QString>("consumerSecret");
    QTest::addColumn<QString>("tokenSecret");
    QTest::addColumn<bool>("tokenRequired");
    QTest::addColumn<QString>("expected");
    // Contains '&', '=', a space, '~' and a non-ASCII letter, so the rows check that the secrets
    // are quoted before they enter the key.
    const QString odd = QStringLiteral("s&c=r t~\u00fc");
    QTest::newRow("no token") << kSecret << QString() << true << QStringLiteral("UngLJEVl8YQN/z1W7nA5PjQ+SeZ=");
    // Without a token secret, tokenRequired makes no difference: both rows expect the same
    // signature.
    QTest::newRow("no token, not required") << kSecret << QString() << false << QStringLiteral("UngLJEVl8YQN/z1W7nA5PjQ+SeZ=");
    QTest::newRow("token secret") << odd << QStringLiteral("tok/secret") << true << QStringLiteral("UhpG3NI2jPAXQuhkGY5XKoOSQ7a=");
    // Same secrets as the row above, but with tokenRequired false the token secret is left out, so
    // the expected value differs.
    QTest::newRow("token not required") << odd << QStringLiteral("tok/secret") << false << QStringLiteral("83uxhF0GlE6Lb70+RLjfe4HSUNw=");
}

void tst_KestAuthDataProcessor::signature()
{
    QFETCH(QString, consumerSecret);
    QFETCH(QString, tokenSecret);
    QFETCH(bool, tokenRequired);
    QFETCH(QString, expected);
    KestAuthDataProcessor core;
    core.registerNewClient(kKey, consumerSecret, QStringLiteral("kest"), 5);
    // Sets the token secret straight on the session, so no sign-in round trip is needed.
    core.getClientData(kKey)->tokenInfo.tokenSecret = tokenSecret;
    QCOMPARE(core.createSignature(kKey, QStringLiteral("POST&x&y"), tokenRequired), expected);

    QTest::ignoreMessage(QtCriticalMsg, "Unable to create signature");
    // A key the core does not know yields an empty signature and a critical log entry, not a
    // failure of the test.
    QVERIFY(core.createSignature(QStringLiteral("unknown"), QStringLiteral("POST&x&y"), true).isEmpty());
}

void tst_KestAuthDataProcessor::accountIdHash()
{
    KestAuthDataProcessor core;
    // Before any account id is set, the core already returns a fixed digest; after updateUserData
    // the value changes and the user counts as signed in.
    QCOMPARE(core.accountIdSHA1(), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    core.updateUserData(QStringLiteral("ACC-1"), ZuaRestHandler::AccountInfoData());
    QCOMPARE(core.accountIdSHA1(), QStringLiteral("9e465494fcc7b93fcf09d8c2519f816fb71d3021"));
    QVERIFY(core.isUserSignedIn());
}

// Builds a 504 answer for kKey whose serverTime lies serverOffsetSecs away from our real clock,
// ignoring any correction; callers add the correction themselves when they need it.
static ZuaRestHandler::TokenCreationResponse refusal(int requestId, int serverOffsetSecs)
{
    ZuaRestHandler::TokenCreationResponse response;
    response.consumerKey = kKey;
    response.errorCode = 504;
    response.requestId = requestId;
    // Whole seconds, as the service's "Date:" header gives them.
    response.serverTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + serverOffsetSecs, Qt::UTC);
    return response;
}

// The refusal is 7200 s off, far beyond the skew limit, but id 424242 was never sent, so nothing
// can be resent. signInFinished must fire exactly once, carrying 504 as its second argument.
void tst_KestAuthDataProcessor::skewedRefusalOfUnknownRequestStillAnswers()
{
    // Nothing to resend: the operation must still end, with the refusal.
    KestAuthDataProcessor core;
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    QSignalSpy finished(&core, &KestAuthDataProcessor::signInFinished);
    QTest::ignoreMessage(QtWarningMsg, "requestId 424242: Missing in map that stores requests for resending ");
    core.processSignInResponse(refusal(424242, 7200));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toInt(), 504);
}

// closeClientSession caches the deletion request as well as the pending sign-in, so two requests
// outlive the client; reset then destroys the core while both are still cached.
void tst_KestAuthDataProcessor::cachedRequestsGoWithTheCore()
{
    // Under the sanitizers a request left in the cache would show as a leak.
    auto core = std::make_unique<KestAuthDataProcessor>();
    core->registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    QCOMPARE(core->signInClient(kKey, QStringLiteral("user"), QStringLiteral("pw")), 0);
    QCOMPARE(core->closeClientSession(kKey), 0); // the deletion is kept too
    QVERIFY(!core->isValidClientKey(kKey));      // gone before the answer comes
    QCOMPARE(core->cachedRequestIds().size(), size_t(2));
    core.reset();
}

// The exact text the core logs when a sign-in uses credentials other than the remembered ones;
// ignoreMessage needs it to match character for character.
static const char kDifferentUser[] = "How is it possible to have another username and password from same "
                                    "identity... Something wrong happened, or user edited data from signon ui?";

// Builds an accepted sign-in with a one-hour ttl, stamped with our current clock, so it carries no
// skew while the correction is zero.
static ZuaRestHandler::TokenCreationResponse signInAccepted(const QString &key, int requestId,
                                                            const QString &token = QStringLiteral("token"))
{
    ZuaRestHandler::TokenCreationResponse response;
    response.consumerKey = key;
    response.requestId = requestId;
    response.serverTime = QDateTime::currentDateTimeUtc();
    response.accountId = QStringLiteral("ACC-1");
    response.tokenInfo.token = token;
    response.tokenInfo.tokenSecret = token + QStringLiteral("-secret");
    response.tokenInfo.ttl = 3600;
    response.tokenInfo.authenticationTime = response.serverTime;
    return response;
}

// Relies on ids growing, so the last element is the request just sent; the vector must not be
// empty when this is called.
static int newestRequestId(const KestAuthDataProcessor &core)
{
    return core.cachedRequestIds().back(); // ids only grow
}

// One plugin process serves every application of the account: what one of
// them types counts only once the service accepts it.
void tst_KestAuthDataProcessor::onlyAnAcceptedPasswordIsRemembered()
{
    const QString otherKey = QStringLiteral("other-app");
    KestAuthDataProcessor core;
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    core.registerNewClient(otherKey, kSecret, QStringLiteral("kest"), 5);
    QSignalSpy differentUser(&core, &KestAuthDataProcessor::differentUserSignsIn);
    // signInClient returning 0 only means the request went out; the password is not stored until
    // the answer is processed.
    QCOMPARE(core.signInClient(kKey, QStringLiteral("user"), QStringLiteral("pw")), 0);
    QVERIFY(core.loginSecret().isEmpty()); // not before the service has accepted it
    core.processSignInResponse(signInAccepted(kKey, newestRequestId(core)));
    QCOMPARE(core.loginId(), QStringLiteral("user"));
    QCOMPARE(core.loginSecret(), QStringLiteral("pw"));
    QCOMPARE(differentUser.count(), 0);

    // Another application signs in with a wrong password: reported, sent,
    // refused, and forgotten.
    QTest::ignoreMessage(QtCriticalMsg, kDifferentUser);
    // The core reports the mismatch through differentUserSignsIn and the log, yet still sends the
    // request and returns 0.
    QCOMPARE(core.signInClient(otherKey, QStringLiteral("user"), QStringLiteral("typo")), 0);
    QCOMPARE(differentUser.count(), 1);
    // With offset 0 the refusal is an ordinary one and is not resent, and the remembered "pw" is
    // kept.
    core.processSignInResponse(refusal(newestRequestId(core), 0));
    QCOMPARE(core.loginId(), QStringLiteral("user"));
    QCOMPARE(core.loginSecret(), QStringLiteral("pw"));

    // The next attempts are measured against the password that works.
    QCOMPARE(core.signInClient(otherKey, QStringLiteral("user"), QStringLiteral("pw")), 0);
    const int sameAgain = newestRequestId(core);
    QCOMPARE(differentUser.count(), 1);
    QTest::ignoreMessage(QtCriticalMsg, kDifferentUser);
    QCOMPARE(core.signInClient(otherKey, QStringLiteral("user"), QStringLiteral("new-pw")), 0);
    const int changed = newestRequestId(core);
    // Answers in any order: each applies what its own request carried.
    core.processSignInResponse(signInAccepted(otherKey, changed));
    QCOMPARE(core.loginSecret(), QStringLiteral("new-pw"));
    core.processSignInResponse(refusal(sameAgain, 0));
    QCOMPARE(core.loginSecret(), QStringLiteral("new-pw"));
    // Both requests have been answered, so nothing stays cached.
    QVERIFY(core.cachedRequestIds().empty());
}

// A refresh answer applies to the token the refresh was sent for, and only
// while the client still holds it.
void tst_KestAuthDataProcessor::refreshAnswer_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("tokenAfter");
    QTest::addColumn<int>("interval"); // of the refresh timer afterwards; 0: none runs
    QTest::addColumn<int>("expired");  // tokenExpired signals

    // With a ttl of 7200 s the expected interval is 6900000 ms. Row 264, whose token comes from
    // signInAccepted with a ttl of 3600 s, expects 3300000. Both are 300000 ms less than the ttl
    // in milliseconds.
    QTest::newRow("accepted: new token, timer re-armed") << QString() << 0 << QStringLiteral("refreshed") << 6900000 << 0;
    // The client still holds "first", so the refusal drops it, emits tokenExpired once and leaves
    // no timer running.
    QTest::newRow("refused: token dropped") << QString() << 503 << QString() << 0 << 1;
    QTest::newRow("accepted after a new sign-in") << QStringLiteral("signed in") << 0 << QStringLiteral("second") << 3300000 << 0;
    // The refusal concerns "first", which is no longer held, so "second" and its timer stay
    // untouched and no expiry is signalled.
    QTest::newRow("refused after a new sign-in") << QStringLiteral("signed in") << 503 << QStringLiteral("second") << 3300000 << 0;
    // The session is gone, so there is nothing to update and no tokenExpired signal.
    QTest::newRow("refused after the client closed") << QStringLiteral("closed") << 503 << QString() << 0 << 0;
}

void tst_KestAuthDataProcessor::refreshAnswer()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, errorCode);
    QFETCH(QString, tokenAfter);
    QFETCH(int, interval);
    QFETCH(int, expired);

    KestAuthDataProcessor core;
    core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    core.signInClient(kKey, QStringLiteral("user"), QStringLiteral("pw"));
    core.processSignInResponse(signInAccepted(kKey, newestRequestId(core), QStringLiteral("first")));
    // The spy is attached to the session object, not to the core, because tokenExpired is a
    // session signal.
    QSignalSpy expiredSpy(core.getClientData(kKey), &ZuaClientSessionData::tokenExpired);
    // The refresh timer has fired: it stays stopped while the refresh is out.
    core.getClientData(kKey)->setTokenRefresh(0, KestZuASignOn::TokenRefreshPolicy::RefreshMargin);
    QCOMPARE(core.refreshToken(kKey), 0);
    const int refreshId = newestRequestId(core);

    if (meanwhile == QLatin1String("signed in")) {
        // Drops the first token before signing in again, so the outstanding refresh now belongs to
        // a token the client no longer holds.
        core.clearClientSignInData(kKey);
        core.signInClient(kKey, QStringLiteral("user"), QStringLiteral("pw"));
        core.processSignInResponse(signInAccepted(kKey, newestRequestId(core), QStringLiteral("second")));
    } else if (meanwhile == QLatin1String("closed")) {
        QCOMPARE(core.closeClientSession(kKey), 0);
    }

    ZuaRestHandler::TokenRefreshResponse answer;
    answer.consumerKey = kKey;
    answer.requestId = refreshId;
    answer.errorCode = errorCode;
    answer.serverTime = QDateTime::currentDateTimeUtc();
    if (errorCode == 0) {
        answer.tokenInfo.token = QStringLiteral("refreshed");
        answer.tokenInfo.ttl = 7200;
    }
    // Each row with an intervening change expects the answer to be ignored with this warning.
    if (!meanwhile.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "Token refresh answer for a token the client no longer holds: ignored");
    core.processTokenRefreshResponse(answer);

    const std::vector<int> cached = core.cachedRequestIds();
    // Whether it is applied, refused or ignored, the refresh request leaves the cache.
    QVERIFY(std::find(cached.begin(), cached.end(), refreshId) == cached.end());
    QCOMPARE(expiredSpy.count(), expired);
    const ZuaClientSessionData *session = core.getClientData(kKey);
    // Only the "closed" row has lost its session; the remaining checks need one.
    QCOMPARE(session != nullptr, meanwhile != QLatin1String("closed"));
    if (!session)
        return;
    QCOMPARE(session->tokenInfo.token, tokenAfter);
    QCOMPARE(session->isRefreshScheduled(), interval != 0);
    if (interval)
        QCOMPARE(session->refreshInterval(), interval);
}

// A deletion resent after a clock refusal still deletes the token it was
// sent for, signed as it was, even when the same application has signed in
// again since.
void tst_KestAuthDataProcessor::deletionResentForItsOwnToken()
{
    KestAuthDataProcessor core;
    // Registering again is harmless for an existing key, as firstRegistrationStays shows; the
    // lambda mainly swaps the held token and secret.
    const auto giveToken = [&](const QString &token) {
        core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
        core.getClientData(kKey)->tokenInfo.token = token;
        core.getClientData(kKey)->tokenInfo.tokenSecret = token + QStringLiteral("-secret");
    };
    giveToken(QStringLiteral("first"));
    // Closing removes the client and caches a deletion request for "first".
    QCOMPARE(core.closeClientSession(kKey), 0);
    const int deletion = newestRequestId(core);
    // The same application now holds "second", so a resend that read the current token would go to
    // the wrong one.
    giveToken(QStringLiteral("second"));

    ZuaRestHandler::RESTResponseBase refused;
    refused.consumerKey = kKey;
    refused.requestId = deletion;
    refused.errorCode = 504;
    // 7200 s exceeds the skew limit, so this refusal leads to a resend rather than an answer.
    refused.serverTime = QDateTime::currentDateTimeUtc().addSecs(7200);
    core.processTokenDeleteResponse(refused);

    const ZuaRestHandler::OAuthRequest *resent = core.cachedRequest(deletion);
    QVERIFY(resent);
    // The resent request's URL still ends with the first token, not the one now held.
    QVERIFY(resent->getRestURL().endsWith(QLatin1String("/first")));
    const QString authorization = resent->getHeaders().value(QStringLiteral("Authorization"));
    QVERIFY2(authorization.contains(QLatin1String("oauth_token=\"first\"")), qPrintable(authorization));
    // Signed with the first token's secret: recompute with it in place.
    const auto parameter = [&](const char *name) {
        const QRegularExpression pattern(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
        return QUrl::fromPercentEncoding(pattern.match(authorization).captured(1).toLatin1());
    };
    // Puts the first token back so that createSignature computes with the first token's secret.
    giveToken(QStringLiteral("first"));
    // Rebuilds the signature base from the sent nonce and timestamp, the URL, an empty body and
    // POST, so the check covers the exact values in the header.
    const QString base = resent->createSignatureBase(parameter("oauth_nonce"), parameter("oauth_timestamp"),
                                                     resent->getRestURL(), QString(), QStringLiteral("POST"), true);
    QCOMPARE(parameter("oauth_signature"), core.createSignature(kKey, base, true));

    // Its ordinary answer ends it.
    refused.errorCode = 0;
    // After the resend the correction is 7200 s, so this time stamp agrees with our estimate and
    // the answer counts as an ordinary one.
    refused.serverTime = QDateTime::currentDateTimeUtc().addSecs(7200);
    core.processTokenDeleteResponse(refused);
    QVERIFY(core.cachedRequestIds().empty());
}

// Answers to one sign-in, each arriving with the service's clock this many
// seconds from our estimate of it at that moment: a refusal (504) more than
// half an hour off is resent after the clock follows the service's.
void tst_KestAuthDataProcessor::clockSkewRule_data()
{
    QTest::addColumn<QList<int>>("refusals"); // offsets of successive 504 answers
    QTest::addColumn<bool>("thenAccepted");   // an accepted answer follows, from the service's clock
    QTest::addColumn<QList<int>>("finished"); // codes of signInFinished
    QTest::addColumn<bool>("stillCached");
    QTest::addColumn<int>("difference");      // our clock's correction afterwards, seconds

    using L = QList<int>;
    // Exactly 1800 s is still within the limit; only a difference greater than 1800 leads to a
    // resend.
    QTest::newRow("1800 s ahead: an ordinary refusal") << L{1800} << false << L{504} << false << 0;
    QTest::newRow("1800 s behind: an ordinary refusal") << L{-1800} << false << L{504} << false << 0;
    QTest::newRow("1801 s ahead: resent") << L{1801} << false << L{} << true << 1801;
    QTest::newRow("1801 s behind: resent") << L{-1801} << false << L{} << true << -1801;
    QTest::newRow("resent, then accepted") << L{1801} << true << L{0} << false << 1801;
    // The second refusal matches the corrected clock, so it is answered with 504 and the
    // correction stays 1801.
    QTest::newRow("second refusal from the same clock: answered") << L{1801, 0} << false << L{504} << false << 1801;
    // Offsets are measured from the current estimate, so the second refusal lies 3602 s from our
    // real clock and the correction grows to that value.
    QTest::newRow("second skewed refusal: resent again") << L{1801, 1801} << false << L{} << true << 3602;
    QTest::newRow("refusal within the limit: not synchronised") << L{1790} << false << L{504} << false << 0;
}

void tst_KestAuthDataProcessor::clockSkewRule()
{
    QFETCH(QList<int>, refusals);
    QFETCH(bool, thenAccepted);
    QFETCH(QList<int>, finished);
    QFETCH(bool, stillCached);
    QFETCH(int, difference);

    TimeStampManager *clock = TimeStampManager::getTimeStampManager();
    // The rule compares whole seconds of our clock: a case during which the
    // clock's second turned is run again.
    for (int attempt = 0;; ++attempt) {
        // Five attempts, each needing a turned second, would mean something else keeps the run
        // from finishing within one second.
        QVERIFY(attempt < 5);
        clock->setServerTimeDifference(0);
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        KestAuthDataProcessor core;
        core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
        QCOMPARE(core.signInClient(kKey, QStringLiteral("user"), QStringLiteral("pw")), 0);
        const int id = newestRequestId(core);
        QSignalSpy finishedSpy(&core, &KestAuthDataProcessor::signInFinished);
        for (int offset : refusals)
            core.processSignInResponse(refusal(id, clock->serverTimeDifference() + offset));
        if (thenAccepted) {
            auto accepted = signInAccepted(kKey, id);
            // Shifts the accepted answer onto the service's clock, so it agrees with the corrected
            // estimate and counts as ordinary.
            accepted.tokenInfo.authenticationTime = accepted.serverTime.addSecs(clock->serverTimeDifference());
            accepted.serverTime = accepted.tokenInfo.authenticationTime;
            core.processSignInResponse(accepted);
        }
        // If the second turned, whole-second comparisons may have seen a one-second difference, so
        // the attempt is discarded and run again.
        if (QDateTime::currentSecsSinceEpoch() != second)
            continue;

        QList<int> codes;
        for (const QList<QVariant> &signal : qAsConst(finishedSpy))
            codes << signal.at(1).toInt();
        QCOMPARE(codes, finished);
        // A resent request stays cached until it is answered; an answered one does not.
        QCOMPARE(core.cachedRequestIds().size(), size_t(stillCached ? 1 : 0));
        QCOMPARE(clock->serverTimeDifference(), difference);
        break;
    }
}

KEST_TRANSPORT_TEST_MAIN(tst_KestAuthDataProcessor)
#include "tst_kestauthdataprocessor.moc"
