// The sign-in dialog, the answers of both dialogs and the terms mechanisms'
// own checks, with the plugin in this process and no service: what needs the
// service runs against the emulator (tst_termsflow) and through the daemon
// (tests/e2e).

#include "plugin/forgotpasswordcommand.h"
#include "plugin/kestauthplugin.h"
#include "transporttestmain.h"

#include <SignOn/Error>

#include <QtTest>

using KestZuASignOn::KestAuthPlugin;

namespace {
// The client credentials that registeredPlugin registers and most requests echo;
// termsMechanismChecks sends "x" instead of kSecret to get the wrong-secret case.
const QString kKey = QStringLiteral("app");
const QString kSecret = QStringLiteral("secret");
// Used as the server value, a request that passes the plugin's own checks is really sent and then
// fails in the transport, which termsMechanismChecks expects as a code in 401–423.
constexpr int kLocalEmulator = 5; // nothing listens there: the test has a network namespace of its own

// Reads the SignOn::Error carried as the first argument of the index-th recorded error signal;
// callers check the spy's count first, since at() needs that entry to exist.
int errorType(const QSignalSpy &errors, int index = 0)
{
    return errors.at(index).first().value<SignOn::Error>().type();
}
} // namespace

// Each test builds its own plugin and drives it through process(), userActionFinished() or a
// handler called directly, then reads what came out through QSignalSpy.
class tst_DialogHandlers : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy needs the type registered to record statusChanged, whose arguments are read in
    // termsMechanismChecks.
    void initTestCase() { qRegisterMetaType<AuthPluginState>("AuthPluginState"); }
    void signInDialog();
    void signInDialogNeedsAKnownClient();
    void ensureTokenWithoutPasswordAsksTheUser();
    void answers_data();
    void answers();
    void secondAnswerIsOnlyLogged();
    void termsMechanismChecks_data();
    void termsMechanismChecks();

private:
    // A plugin with the client registered (service "mail", server 3).
    std::unique_ptr<KestAuthPlugin> registeredPlugin(int server = 3);
    void run(KestAuthPlugin &plugin, const QString &mechanism, const QVariantMap &request);
};

// Registers the client by sending "initialise" with key, secret, server and service "mail", and
// requires exactly one result signal back.
std::unique_ptr<KestAuthPlugin> tst_DialogHandlers::registeredPlugin(int server)
{
    auto plugin = std::make_unique<KestAuthPlugin>();
    QSignalSpy results(plugin.get(), &AuthPluginInterface::result);
    run(*plugin, QStringLiteral("initialise"),
        {{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret},
         {QStringLiteral("ServerUrlValue"), server}, {QStringLiteral("KestService"), QStringLiteral("mail")}});
    // QCOMPARE returns from the function it is written in, which cannot happen in a function
    // returning a value, so it sits in a lambda; on a mismatch the test is marked failed and the
    // plugin is still returned.
    [&] { QCOMPARE(results.count(), 1); }();
    return plugin;
}

// Events are processed once only, so the caller sees what the handler did on that turn; work that
// waits for the network is polled later with QTRY_COMPARE.
void tst_DialogHandlers::run(KestAuthPlugin &plugin, const QString &mechanism, const QVariantMap &request)
{
    plugin.process(SignOn::SessionData(request), mechanism);
    QCoreApplication::processEvents(); // the handler runs on the next turn
}

void tst_DialogHandlers::signInDialog()
{
    // The expected ForgotPassword link and the critical message below both assume the accounts
    // program is absent, so the test cannot run where it exists.
    if (QFileInfo::exists(KestZuASignOn::ForgotPasswordCommand::defaultProgram()))
        QSKIP("the accounts program is installed here; tst_forgotpasswordcommand covers the link target");
    auto plugin = registeredPlugin();
    QSignalSpy dialogs(plugin.get(), &AuthPluginInterface::userActionRequired);
    QSignalSpy answers(plugin.get(), &AuthPluginInterface::result);
    QSignalSpy errors(plugin.get(), &AuthPluginInterface::error);

    // The plugin logs this exact critical text when the accounts program is missing; declaring it
    // makes the message expected rather than stray output.
    QTest::ignoreMessage(QtCriticalMsg, "KEST ACCOUNTS UI exe is missing..... account-plugin-kest installed ?????");
    run(*plugin, QStringLiteral("launchSignInUi"),
        {{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret},
         {QStringLiteral("UserName"), QStringLiteral("user@example.com")}});

    QCOMPARE(dialogs.count(), 1);
    // The request held no server or service, so ServerUrlValue and ServiceId can only come from
    // the client registered by registeredPlugin.
    const QVariantMap expected{
        {QStringLiteral("ConsumerKey"), kKey},
        {QStringLiteral("ConsumerSecret"), kSecret},
        {QStringLiteral("ServerUrlValue"), 3},     // what the core holds for the client
        {QStringLiteral("ServiceId"), QStringLiteral("mail")},
        {QStringLiteral("UserName"), QStringLiteral("user@example.com")},
        {QStringLiteral("QueryUserName"), false},
        {QStringLiteral("QueryPassword"), true},
        {QStringLiteral("QueryMessageId"), 1},
        // Without the accounts program the link has an empty target.
        {QStringLiteral("ForgotPassword"), QStringLiteral("<a href=\"\">Forgot your password? </a>")},
    };
    QCOMPARE(dialogs.first().first().value<SignOn::UiSessionData>().toMap(), expected);
    QCOMPARE(answers.count() + errors.count(), 0); // the answer waits for the dialog
}

// A plugin that never ran "initialise" knows no client: the sign-in dialog is refused with error
// 1000 and nothing is shown.
void tst_DialogHandlers::signInDialogNeedsAKnownClient()
{
    KestAuthPlugin plugin;
    QSignalSpy dialogs(&plugin, &AuthPluginInterface::userActionRequired);
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    run(plugin, QStringLiteral("launchSignInUi"), {{QStringLiteral("ConsumerKey"), kKey}});
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errorType(errors), 1000);
}

// The same request with an empty Secret goes down two mechanisms: ensureToken opens the sign-in
// dialog and emits no error, while signIn emits 615 and opens no second dialog.
void tst_DialogHandlers::ensureTokenWithoutPasswordAsksTheUser()
{
    auto plugin = registeredPlugin();
    QSignalSpy dialogs(plugin.get(), &AuthPluginInterface::userActionRequired);
    QSignalSpy errors(plugin.get(), &AuthPluginInterface::error);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("KEST ACCOUNTS UI exe is missing")));
    const QVariantMap request{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret},
                              {QStringLiteral("UserName"), QStringLiteral("u")}, {QStringLiteral("Secret"), QString()}};
    run(*plugin, QStringLiteral("privateMechanism_ensureToken"), request);
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(errors.count(), 0);
    // "signIn" asks nobody: no password is no password there.
    run(*plugin, QStringLiteral("signIn"), request);
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errorType(errors), 615);
}

// Dialog open x answer -> what the pending request gets. No answer code, or
// one that is not a number, is never taken for "confirmed".
void tst_DialogHandlers::answers_data()
{
    QTest::addColumn<int>("dialog"); // 0 none, 1 sign-in, 2 terms
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<int>("expectedError"); // 0: no signal at all
    QTest::addColumn<QStringList>("logged");

    // The credentials a dialog answer carries back; with() copies them and adds each given key,
    // and insert replaces a key already there.
    const QVariantMap echoed{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret}};
    auto with = [&](std::initializer_list<std::pair<const QString, QVariant>> keys) {
        QVariantMap map = echoed;
        for (const auto &key : keys)
            map.insert(key.first, key.second);
        return map;
    };
    const QString code = QStringLiteral("QueryErrorCode");
    const QString secret = QStringLiteral("Secret");
    const QString unexpected = QStringLiteral("Unexpected error from signon UI");
    // The warning logged when an answer has no QueryErrorCode or one that is not a number; such
    // sign-in answers then also log the unexpected-error text and get 613.
    const QString noCode = QStringLiteral("Dialog answer without QueryErrorCode");

    // Sign-in codes 4 and 11 each have an error of their own, while codes 1 and 2 both give 613
    // with the unexpected-error log.
    QTest::newRow("sign-in cancelled") << 1 << with({{code, 4}}) << 606 << QStringList();
    QTest::newRow("forgotten password") << 1 << with({{code, 11}}) << 612 << QStringList();
    QTest::newRow("general error") << 1 << with({{code, 1}}) << 613 << QStringList{unexpected};
    QTest::newRow("no dialog service (the daemon's code 2)") << 1 << with({{code, 2}}) << 613 << QStringList{unexpected};
    // A typed Secret without a code does not count as confirmed: the answer goes the no-code way.
    QTest::newRow("sign-in answer without code") << 1 << with({{secret, QStringLiteral("typed")}}) << 613
                                                 << QStringList{noCode, unexpected};
    QTest::newRow("sign-in code not a number") << 1 << with({{code, QStringLiteral("yes")}, {secret, QStringLiteral("t")}})
                                               << 613 << QStringList{noCode, unexpected};
    // A confirmed answer runs "signIn", whose own checks apply.
    QTest::newRow("confirmed without user name") << 1 << with({{code, 0}, {secret, QStringLiteral("typed")}}) << 1001
                                                 << QStringList();
    // Any terms answer other than a confirmed one gives 609; only a missing code adds the warning.
    QTest::newRow("terms declined") << 2 << with({{code, 4}}) << 609 << QStringList();
    QTest::newRow("terms, general error") << 2 << with({{code, 1}}) << 609 << QStringList();
    QTest::newRow("terms answer without code") << 2 << echoed << 609 << QStringList{noCode};
    // The answer names a key that was never registered, so accepting fails with 605 and a critical
    // log naming that key.
    QTest::newRow("terms accepted for a client the core lost") << 2 << QVariantMap{{code, 0}, {QStringLiteral("ConsumerKey"), QStringLiteral("gone")}}
                                                         << 605 << QStringList{QStringLiteral("Unable to find client with Consumer key = gone")};
    // With no dialog open the answer is only logged and no signal at all follows.
    QTest::newRow("nothing pending") << 0 << with({{code, 0}}) << 0 << QStringList{QStringLiteral("Unexpected signal: userActionFinished")};
}

void tst_DialogHandlers::answers()
{
    QFETCH(int, dialog);
    QFETCH(QVariantMap, answer);
    QFETCH(int, expectedError);
    QFETCH(QStringList, logged);

    auto plugin = registeredPlugin();
    QSignalSpy dialogs(plugin.get(), &AuthPluginInterface::userActionRequired);
    if (dialog == 1)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("KEST ACCOUNTS UI exe is missing")));
    if (dialog == 1)
        run(*plugin, QStringLiteral("launchSignInUi"), {{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret}});
    if (dialog == 2)
        plugin->onTermsUrlsForTOSAcceptanceRetreived(kKey, 0, {});
    QCOMPARE(dialogs.count(), dialog ? 1 : 0);

    // These spies start after the dialog is open, so they record only what the answer causes.
    QSignalSpy errors(plugin.get(), &AuthPluginInterface::error);
    QSignalSpy results(plugin.get(), &AuthPluginInterface::result);
    // Only the no-code text begins with "Dialog" and is a warning; every other expected line is
    // critical.
    for (const QString &line : logged)
        QTest::ignoreMessage(line.startsWith(QLatin1String("Dialog")) ? QtWarningMsg : QtCriticalMsg, qPrintable(line));
    plugin->userActionFinished(SignOn::UiSessionData(answer));
    QCoreApplication::processEvents();

    // No row produces a result: the one confirmed sign-in row fails in signIn's own checks.
    QCOMPARE(results.count(), 0);
    QCOMPARE(errors.count(), expectedError ? 1 : 0);
    if (expectedError)
        QCOMPARE(errorType(errors), expectedError);
}

// The first cancel answers the pending request; the second finds nothing pending and is only
// logged. No events are processed, so the 606 error must be emitted within userActionFinished
// itself.
void tst_DialogHandlers::secondAnswerIsOnlyLogged()
{
    auto plugin = registeredPlugin();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("KEST ACCOUNTS UI exe is missing")));
    run(*plugin, QStringLiteral("launchSignInUi"), {{QStringLiteral("ConsumerKey"), kKey}});
    QSignalSpy errors(plugin.get(), &AuthPluginInterface::error);
    const SignOn::UiSessionData cancelled(QVariantMap{{QStringLiteral("QueryErrorCode"), 4}});
    plugin->userActionFinished(cancelled);
    QTest::ignoreMessage(QtCriticalMsg, "Unexpected signal: userActionFinished");
    plugin->userActionFinished(cancelled);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errorType(errors), 606);
}

// Mechanism x request state -> answer, for the checks made before anything
// is sent. "sent" means the request went to the service: the status texts
// come, and the answer is the transport's own failure code.
void tst_DialogHandlers::termsMechanismChecks_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("expectedError"); // -1: sent

    const QString urls = QStringLiteral("retrieveTermsUrls");
    const QString update = QStringLiteral("privateMechanism_updateTermsOfAcceptance");
    const QString retrieve = QStringLiteral("privateMechanism_retrieveTermsOfAcceptance");
    // Each of the three mechanisms gets the same credential rows: missing secret 601, unknown
    // client 602, wrong secret 603.
    for (const QString &mechanism : {urls, update, retrieve}) {
        const QByteArray name = mechanism.toLatin1();
        QTest::newRow(name + ", no secret") << mechanism << QStringLiteral("no secret") << 601;
        QTest::newRow(name + ", unknown client") << mechanism << QStringLiteral("unknown") << 602;
        QTest::newRow(name + ", wrong secret") << mechanism << QStringLiteral("wrong secret") << 603;
    }
    // With correct credentials and a client that never obtained a token, only retrieveTermsUrls
    // goes on to send; the two private mechanisms stop with 604.
    QTest::newRow("retrieveTermsUrls needs no token") << urls << QStringLiteral("no token") << -1;
    QTest::newRow("update needs a token") << update << QStringLiteral("no token") << 604;
    QTest::newRow("retrieve needs a token") << retrieve << QStringLiteral("no token") << 604;
}

void tst_DialogHandlers::termsMechanismChecks()
{
    QFETCH(QString, mechanism);
    QFETCH(QString, state);
    QFETCH(int, expectedError);

    // The "unknown" state uses a plugin that never registered anything; every other state
    // registers against kLocalEmulator so a sent request fails in the transport.
    auto plugin = state == QLatin1String("unknown") ? std::make_unique<KestAuthPlugin>() : registeredPlugin(kLocalEmulator);
    QSignalSpy errors(plugin.get(), &AuthPluginInterface::error);
    QSignalSpy results(plugin.get(), &AuthPluginInterface::result);
    QSignalSpy status(plugin.get(), &AuthPluginInterface::statusChanged);
    QVariantMap request{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("TermsUrlsCountry"), QStringLiteral("DE")}};
    // "no secret" leaves ConsumerSecret out, "wrong secret" sends "x", and every other state sends
    // kSecret.
    if (state != QLatin1String("no secret"))
        request.insert(QStringLiteral("ConsumerSecret"), state == QLatin1String("wrong secret") ? QStringLiteral("x") : kSecret);
    run(*plugin, mechanism, request);

    // A failed check ends the request at once: one error and no status text.
    if (expectedError > 0) {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errorType(errors), expectedError);
        QCOMPARE(status.count(), 0);
        return;
    }
    // A sent request emits exactly two status texts, read from the second argument of each signal.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(0).at(1).toString(), QStringLiteral("Sending terms urls  request to SSO Server"));
    QCOMPARE(status.at(1).at(1).toString(), QStringLiteral("Waiting  response from SSO Server"));
    // QTRY_COMPARE keeps processing events until the transport answers. The answer must be one
    // error and no result, and a failure message prints the code that came instead.
    QTRY_COMPARE(errors.count() + results.count(), 1);
    QCOMPARE(errors.count(), 1);
    QVERIFY2(errorType(errors) >= 401 && errorType(errors) <= 423, qPrintable(QString::number(errorType(errors))));
}

KEST_TRANSPORT_TEST_MAIN(tst_DialogHandlers)
#include "tst_dialoghandlers.moc"
