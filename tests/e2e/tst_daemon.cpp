// Runs against the real signond on a private bus (see scripts/with-signond),
// which loads the plugin from the build tree.

#include <SignOn/AuthService>
#include <SignOn/AuthSession>
#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <QFile>
#include <QtTest>

namespace {

// Method name the plugin is registered under with signond; every session here is created for it.
const QString kMethod = QStringLiteral("kestauth");
// Milliseconds each wait allows before a check fails or processOnce gives up.
constexpr int kTimeout = 15000;

// isResult is true only for a response; errorType -1 marks no answer within kTimeout, otherwise it
// holds the daemon's error type.
struct Answer
{
    bool isResult = false;
    int errorType = 0;
    QVariantMap result;
};

// One request through the daemon; waits for its single answer.
Answer processOnce(SignOn::AuthSession *session, const QVariantMap &request, const QString &mechanism)
{
    // The spies are attached before process() so that an answer arriving while qWaitFor runs the
    // event loop is counted.
    QSignalSpy responses(session, &SignOn::AuthSession::response);
    QSignalSpy errors(session, &SignOn::AuthSession::error);
    session->process(SignOn::SessionData(request), mechanism);
    if (!QTest::qWaitFor([&] { return responses.count() + errors.count() > 0; }, kTimeout))
        return {false, -1, {}};
    // A response wins if both signals were caught; only the first of each is read.
    if (!responses.isEmpty())
        return {true, 0, responses.first().first().value<SignOn::SessionData>().toMap()};
    return {false, errors.first().first().value<SignOn::Error>().type(), {}};
}

} // namespace

// storedSession is shared by all tests so they go through one identity and its plugin process;
// storedIdentity is parented to the test object.
class tst_Daemon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void methodIsKnown();
    void mechanismsInOrder();
    void requestsAreCheckedAndDispatched_data();
    void requestsAreCheckedAndDispatched();
    void everyRequestGetsItsOwnAnswer();
    void logReachesPluginLog();

private:
    SignOn::Identity *storedIdentity = nullptr;
    SignOn::AuthSessionP storedSession;
};

void tst_Daemon::initTestCase()
{
    // The plugins directory must be set in the environment, which the wrapper script does.
    QVERIFY2(!qEnvironmentVariableIsEmpty("SSO_PLUGINS_DIR"), "run through scripts/with-signond");

    // A stored identity: every client application of the account shares one
    // plugin process through it. An empty mechanism list allows them all.
    SignOn::IdentityInfo info;
    info.setCaption(QStringLiteral("e2e account"));
    info.setUserName(QStringLiteral("e2e-user"));
    info.setMethod(kMethod, QStringList());
    // The wildcard access list lets any application open sessions on the identity.
    info.setAccessControlList(QStringList{QStringLiteral("*")});
    storedIdentity = SignOn::Identity::newIdentity(info, this);
    QSignalSpy stored(storedIdentity, &SignOn::Identity::credentialsStored);
    storedIdentity->storeCredentials();
    // The session is created only after the daemon reports the credentials stored.
    QVERIFY(stored.wait(kTimeout));
    storedSession = storedIdentity->createSession(kMethod);
    QVERIFY(storedSession);
}

void tst_Daemon::methodIsKnown()
{
    SignOn::AuthService service;
    QSignalSpy methods(&service, &SignOn::AuthService::methodsAvailable);
    service.queryMethods();
    QVERIFY(methods.wait(kTimeout));
    QVERIFY(methods.first().first().toStringList().contains(kMethod));
}

void tst_Daemon::mechanismsInOrder()
{
    SignOn::AuthService service;
    QSignalSpy mechanisms(&service, &SignOn::AuthService::mechanismsAvailable);
    service.queryMechanisms(kMethod);
    QVERIFY(mechanisms.wait(kTimeout));
    // QCOMPARE on string lists is order-sensitive, so the plugin must advertise exactly these
    // mechanisms in this order.
    const QStringList expected{
        QStringLiteral("initialise"), QStringLiteral("signIn"), QStringLiteral("token"), QStringLiteral("userId"),
        QStringLiteral("signature"), QStringLiteral("loginIdentifier"), QStringLiteral("timeSinceLastManualLogin"),
        QStringLiteral("serverUTCTime"), QStringLiteral("zuaAccountId"), QStringLiteral("launchSignInUi"),
        QStringLiteral("close"), QStringLiteral("emailAddress"), QStringLiteral("retrieveTermsUrls"),
        QStringLiteral("setUserId"), QStringLiteral("privateMechanism_changepassword")};
    // The signal carries the method name first, then its mechanisms.
    QCOMPARE(mechanisms.first().at(0).toString(), kMethod);
    QCOMPARE(mechanisms.first().at(1).toStringList(), expected);
}

void tst_Daemon::requestsAreCheckedAndDispatched_data()
{
    QTest::addColumn<bool>("onStoredIdentity");
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QString>("consumerKey");
    QTest::addColumn<int>("expectedError");

    const QString key = QStringLiteral("e2e-client");
    // Every row exists twice, once on the stored identity and once on an unstored one, named
    // identity 0 in the row names.
    for (bool stored : {false, true}) {
        const char *where = stored ? "stored identity" : "identity 0";
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", where, name) << stored; };
        row("unknown mechanism") << QStringLiteral("login") << key << 301;
        // Mechanism names are matched with their letter case, so signin is refused like an unknown
        // name.
        row("wrong letter case") << QStringLiteral("signin") << key << 301;
        row("empty consumer key") << QStringLiteral("signIn") << QString() << 600;
        row("advertised, client unknown to the plugin") << QStringLiteral("launchSignInUi") << key << 1000;
        // This name is not in the advertised list, yet it reaches the plugin, whose handler
        // answers with its own error.
        row("private, reaches its handler") << QStringLiteral("privateMechanism_resetPassword") << key << 602;
    }
}

void tst_Daemon::requestsAreCheckedAndDispatched()
{
    QFETCH(bool, onStoredIdentity);
    QFETCH(QString, mechanism);
    QFETCH(QString, consumerKey);
    QFETCH(int, expectedError);

    std::unique_ptr<SignOn::Identity> anonymous;
    SignOn::AuthSessionP session = storedSession;
    if (!onStoredIdentity) {
        // A new identity with no stored credentials, owned here and deleted when the test ends.
        anonymous.reset(SignOn::Identity::newIdentity());
        session = anonymous->createSession(kMethod);
    }
    QVERIFY(session);
    const Answer answer = processOnce(session.data(),
                                      {{QStringLiteral("ConsumerKey"), consumerKey},
                                       {QStringLiteral("ConsumerSecret"), QStringLiteral("secret")}},
                                      mechanism);
    // -1 here can only come from processOnce timing out.
    QVERIFY2(answer.errorType != -1, "no answer in time");
    QVERIFY(!answer.isResult);
    QCOMPARE(answer.errorType, expectedError);
}

void tst_Daemon::everyRequestGetsItsOwnAnswer()
{
    // The daemon pairs answers with requests by order: a missing or doubled
    // answer would shift every later one. Alternate the error paths.
    const QVariantMap withKey{{QStringLiteral("ConsumerKey"), QStringLiteral("k")}};
    for (int round = 0; round < 5; ++round) {
        // Three different error types in turn: a lost or doubled answer would pair the next
        // request with the wrong code and fail the comparison.
        QCOMPARE(processOnce(storedSession.data(), withKey, QStringLiteral("launchSignInUi")).errorType, 1000);
        // An empty request carries no consumer key.
        QCOMPARE(processOnce(storedSession.data(), {}, QStringLiteral("token")).errorType, 600);
        QCOMPARE(processOnce(storedSession.data(), withKey, QStringLiteral("Token")).errorType, 301);
    }
}

void tst_Daemon::logReachesPluginLog()
{
    // The log file path comes from the environment; the plugin's startup line must already be in
    // it when this test runs.
    const QString path = qEnvironmentVariable("KESTAUTH_LOG_FILE");
    QVERIFY(!path.isEmpty());
    QFile log(path);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(path));
    QVERIFY(log.readAll().contains("info kestauth.plugin: kestauth plugin started"));
}

QTEST_GUILESS_MAIN(tst_Daemon)
#include "tst_daemon.moc"
