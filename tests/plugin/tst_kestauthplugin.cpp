/*
 * Tests KestAuthPlugin as the sign-on daemon's interface sees it: its type and mechanism list, how
 * process() answers each mechanism name, the checks handlers make before anything is sent,
 * cancellation, the exported factory and the translation ids. QSignalSpy watches the error and
 * result signals, so a test can tell answers emitted inside process() from answers that arrive on
 * a later turn of the event loop. factoryReturnsOneInstance loads the built library from
 * KEST_PLUGIN_PATH. messageIdsResolve relies on the plugin's constructor to install the message
 * catalogs. The main function comes from KEST_TRANSPORT_TEST_MAIN.
 */
#include "plugin/kestauthplugin.h"
#include "plugin/kestzuadefs.h"
#include "transporttestmain.h"

#include <SignOn/Error>

#include <QLibrary>
#include <QtTest>

using KestZuASignOn::KestAuthPlugin;


class tst_KestAuthPlugin : public QObject
{
    Q_OBJECT

private slots:
    void typeAndMechanisms();
    void process_data();
    void process();
    void checksBeforeAnythingIsSent_data();
    void checksBeforeAnythingIsSent();
    void nameWithoutHandlerFailsLater();
    void cancelLeavesQueuedRequestAnswered();
    void factoryReturnsOneInstance();
    void messageIdsResolve_data();
    void messageIdsResolve();
};

void tst_KestAuthPlugin::typeAndMechanisms()
{
    KestAuthPlugin plugin;
    QCOMPARE(plugin.type(), QStringLiteral("kestauth"));
    const QStringList expected{
        QStringLiteral("initialise"), QStringLiteral("signIn"), QStringLiteral("token"), QStringLiteral("userId"),
        QStringLiteral("signature"), QStringLiteral("loginIdentifier"), QStringLiteral("timeSinceLastManualLogin"),
        QStringLiteral("serverUTCTime"), QStringLiteral("zuaAccountId"), QStringLiteral("launchSignInUi"),
        QStringLiteral("close"), QStringLiteral("emailAddress"), QStringLiteral("retrieveTermsUrls"),
        QStringLiteral("setUserId"), QStringLiteral("privateMechanism_changepassword")};
    // The list is compared in order, so adding, removing or reordering a mechanism changes this
    // expectation. privateMechanism_changepassword is listed, while other private names used
    // below, such as privateMechanism_ensureToken, are not.
    QCOMPARE(plugin.mechanisms(), expected);
    // The daemon finds the plugin interface through the meta-object.
    QVERIFY(plugin.qt_metacast("com.nokia.SingleSignOn.PluginInterface/1.3"));
}

void tst_KestAuthPlugin::process_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QString>("consumerKey");
    QTest::addColumn<int>("immediateError"); // 0: nothing may be emitted inside process()
    QTest::addColumn<int>("laterError");     // 0: nothing may follow

    const QString key = QStringLiteral("client-key");
    QTest::newRow("unknown mechanism") << QStringLiteral("login") << key << 301 << 0;
    // Names are matched with letter case, so SignIn is rejected although signIn is listed.
    QTest::newRow("wrong letter case") << QStringLiteral("SignIn") << key << 301 << 0;
    QTest::newRow("empty mechanism") << QString() << key << 301 << 0;
    // The name is checked before the consumer key: an unknown name with no key still gets 301, not
    // 600.
    QTest::newRow("unknown mechanism before missing key") << QStringLiteral("login") << QString() << 301 << 0;
    QTest::newRow("missing consumer key") << QStringLiteral("signIn") << QString() << 600 << 0;
    // A missing ConsumerKey fails at once for advertised and private mechanisms alike.
    QTest::newRow("missing key, private mechanism") << QStringLiteral("privateMechanism_ensureToken") << QString() << 600 << 0;
    // Accepted requests reach their handler, always on a later turn of the
    // event loop.
    QTest::newRow("advertised, reaches its handler") << QStringLiteral("launchSignInUi") << key << 0 << 1000;
    // A private mechanism is accepted by name even though mechanisms() does not list it; its
    // handler then answers with its own error.
    QTest::newRow("private, reaches its handler") << QStringLiteral("privateMechanism_updateTermsOfAcceptance") << key << 0 << 602;
}

void tst_KestAuthPlugin::process()
{
    QFETCH(QString, mechanism);
    QFETCH(QString, consumerKey);
    QFETCH(int, immediateError);
    QFETCH(int, laterError);

    KestAuthPlugin plugin;
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    QSignalSpy results(&plugin, &AuthPluginInterface::result);

    QVariantMap request{{QStringLiteral("ConsumerSecret"), QStringLiteral("secret")}};
    // A null consumerKey in a row means the ConsumerKey entry is left out entirely rather than
    // sent empty.
    if (!consumerKey.isNull())
        request.insert(QStringLiteral("ConsumerKey"), consumerKey);
    plugin.process(SignOn::SessionData(request), mechanism);

    if (immediateError) {
        QCOMPARE(errors.count(), 1);
        const auto error = errors.first().first().value<SignOn::Error>();
        QCOMPARE(error.type(), immediateError);
        // An immediate error carries its type and an empty message.
        QVERIFY(error.message().isEmpty());
    } else {
        QCOMPARE(errors.count(), 0);
    }
    QCOMPARE(results.count(), 0);

    // One pass of the event loop hands the queued request to its handler; rejected rows must get
    // no second error from it.
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), (immediateError ? 1 : 0) + (laterError ? 1 : 0));
    if (laterError)
        QCOMPARE(errors.last().first().value<SignOn::Error>().type(), laterError);
    QCOMPARE(results.count(), 0);
}

// Requests refused by the handlers' own checks, before the service is asked.
void tst_KestAuthPlugin::checksBeforeAnythingIsSent_data()
{
    QTest::addColumn<QStringList>("mechanisms"); // sent in order; the last one's answer is checked
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<int>("expectedError");

    const QVariantMap keyOnly{{QStringLiteral("ConsumerKey"), QStringLiteral("app")}};
    // Each map adds one entry to the one before: the key, then the secret, then the user name,
    // then UiPolicy 1.
    QVariantMap withSecret = keyOnly;
    withSecret.insert(QStringLiteral("ConsumerSecret"), QStringLiteral("secret"));
    QVariantMap withUser = withSecret;
    withUser.insert(QStringLiteral("UserName"), QStringLiteral("user"));
    QVariantMap uiPolicy = withUser;
    uiPolicy.insert(QStringLiteral("UiPolicy"), 1);

    const QString signIn = QStringLiteral("signIn");
    const QString initialise = QStringLiteral("initialise");
    QTest::newRow("initialise without secret") << QStringList{initialise} << keyOnly << 1001;
    QTest::newRow("signIn, unknown client without secret") << QStringList{signIn} << keyOnly << 1001;
    // Both signIn rows with 1001 fail on different missing entries: the first lacks the secret,
    // this one the user name.
    QTest::newRow("signIn without user name") << QStringList{signIn} << withSecret << 1001;
    QTest::newRow("signIn without password") << QStringList{signIn} << withUser << 615;
    QTest::newRow("signIn, password demanded") << QStringList{signIn} << uiPolicy << 615;
    QTest::newRow("token without secret") << QStringList{QStringLiteral("token")} << keyOnly << 601;
    QTest::newRow("token, unknown client") << QStringList{QStringLiteral("token")} << withSecret << 602;
    // initialise goes first so that the client is known; token then fails with 604 instead of the
    // 602 of the row above.
    QTest::newRow("token, no token yet") << QStringList{initialise, QStringLiteral("token")} << withSecret << 604;
    QTest::newRow("signature, no token yet") << QStringList{initialise, QStringLiteral("signature")} << withSecret
                                             << 604;
}

void tst_KestAuthPlugin::checksBeforeAnythingIsSent()
{
    QFETCH(QStringList, mechanisms);
    QFETCH(QVariantMap, request);
    QFETCH(int, expectedError);

    KestAuthPlugin plugin;
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    QSignalSpy results(&plugin, &AuthPluginInterface::result);
    for (const QString &mechanism : mechanisms)
        plugin.process(SignOn::SessionData(request), mechanism);
    // Each mechanism sent must be answered exactly once, by an error or a result; QTRY_COMPARE
    // waits for the handlers' queued answers.
    QTRY_COMPARE(errors.count() + results.count(), mechanisms.size());
    // Only one error in all: when initialise comes first in a row, it must itself end in a result.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<SignOn::Error>().type(), expectedError);
}

void tst_KestAuthPlugin::nameWithoutHandlerFailsLater()
{
    // Every listed mechanism has its handler; the dispatch still answers a
    // name it has none for.
    KestAuthPlugin plugin;
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    // The critical log line is expected exactly once.
    QTest::ignoreMessage(QtCriticalMsg, "No handler for the mechanism login");
    // execProcess reaches the dispatch without the name check in process(), and the error is
    // already counted without running the event loop.
    plugin.execProcess(SignOn::SessionData({{QStringLiteral("ConsumerKey"), QStringLiteral("k")}}),
                       QStringLiteral("login"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<SignOn::Error>().type(), 605);
}

void tst_KestAuthPlugin::cancelLeavesQueuedRequestAnswered()
{
    KestAuthPlugin plugin;
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    plugin.process(SignOn::SessionData({{QStringLiteral("ConsumerKey"), QStringLiteral("k")}}), QStringLiteral("token"));
    // cancel() runs while the token request is still queued, yet after the event loop turns the
    // request still gets its one error, so the caller is not left waiting.
    plugin.cancel();
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 1);
}

void tst_KestAuthPlugin::factoryReturnsOneInstance()
{
    QLibrary library(QStringLiteral(KEST_PLUGIN_PATH));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Factory = AuthPluginInterface *(*)();
    // The factory is looked up by its unmangled symbol name; reinterpret_cast gives the resolved
    // address the factory's function type.
    auto factory = reinterpret_cast<Factory>(library.resolve("auth_plugin_instance"));
    QVERIFY(factory);
    AuthPluginInterface *first = factory();
    QVERIFY(first);
    // A second call returns the same pointer, so every caller shares one plugin.
    QCOMPARE(factory(), first);
    QCOMPARE(first->type(), QStringLiteral("kestauth"));
    // The plugin lives until the process ends; the library stays loaded.
}

void tst_KestAuthPlugin::messageIdsResolve_data()
{
    QTest::addColumn<QString>("id");
    for (const char *id : {"qtn_kest_forgotten_password", "qtn_kest_tos_update_title", "qtn_kest_tos_update_body",
                           "qtn_kest_tos_link", "qtn_kest_privacy_policy_link", "qtn_kest_tos_for_yahoo"})
        QTest::newRow(id) << QString::fromLatin1(id);
}

void tst_KestAuthPlugin::messageIdsResolve()
{
    QFETCH(QString, id);
    KestAuthPlugin plugin; // installs the catalogs
    // qtTrId takes a const char *, so the id is converted to Latin-1 and kept alive in latin
    // during the call.
    const QByteArray latin = id.toLatin1();
    const QString text = qtTrId(latin.constData());
    // qtTrId returns the id itself when no catalog holds it, so the check fails for the bare id as
    // well as for an empty text.
    QVERIFY2(!text.isEmpty() && text != id, qPrintable(text));
}

KEST_TRANSPORT_TEST_MAIN(tst_KestAuthPlugin)
#include "tst_kestauthplugin.moc"
