/*
 * Tests the query mechanisms token, userId, loginIdentifier, emailAddress, zuaAccountId,
 * signature, timeSinceLastManualLogin and serverUTCTime through the PluginFixture Plugin. Its
 * run() returns what the plugin emitted as a list such as "result" or "error 604". contract_data
 * pairs every mechanism with each client state the fixture can set. contract checks the single
 * answer and, for a result, its MechanismType, ConsumerKey and output value, and that no request
 * was cached for the service. timeAnswers checks the two clock-dependent answers under a server
 * clock offset set on the TimeStampManager singleton.
 */
#include "pluginfixture.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <QtTest>

using namespace PluginFixture;

// Lets the fixture's Client enum be used as a test data column.
Q_DECLARE_METATYPE(PluginFixture::Client)

// The identity, time, signature and token queries: each answers at once from
// what the core holds, after the same checks.
class tst_QueryHandlers : public QObject
{
    Q_OBJECT

private slots:
    // The offset lives in a singleton shared by every test, so one left by timeAnswers would
    // otherwise carry into the contract rows.
    void init() { ZuaRestHandler::TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void contract_data();
    void contract();
    void timeAnswers();
};

// Gives the core the user whose values the ready rows expect: user-id for userId, the e-mail for
// emailAddress, ACC-1 for zuaAccountId and login-id for loginIdentifier.
static void fillUser(KestZuASignOn::KestAuthDataProcessor &core)
{
    ZuaRestHandler::AccountInfoData info;
    info.username = QStringLiteral("user-id");
    info.email = QStringLiteral("user@example.com");
    core.updateUserData(QStringLiteral("ACC-1"), info);
    core.updateRegisteringUserData(QStringLiteral("login-id"), QStringLiteral("pw"));
}

// mechanism x client state -> answer. Checks run in the order secret, known
// client, trusted client, token, terms; "serverUTCTime" skips the terms.
void tst_QueryHandlers::contract_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<Client>("client");
    QTest::addColumn<QString>("consumerSecret");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("mechanismType");
    QTest::addColumn<QString>("outputKey");
    QTest::addColumn<QVariant>("output"); // invalid: time-dependent, see timeAnswers

    // One entry per mechanism: the MechanismType and output key its result carries, the expected
    // value, and whether pending terms block it.
    struct Query
    {
        const char *mechanism;
        int mechanismType;
        const char *outputKey;
        QVariant output;
        bool termsMatter;
    };
    const Query queries[] = {
        {"token", 3, "Token", kToken, true},
        {"userId", 5, "UserId", QStringLiteral("user-id"), true},
        {"loginIdentifier", 4, "LoginId", QStringLiteral("login-id"), true},
        {"emailAddress", 6, "EmailAddress", QStringLiteral("user@example.com"), true},
        {"zuaAccountId", 7, "AccountIdHash", QStringLiteral("ACC-1"), true},
        // HMAC-SHA1 of "GET&x&y" under "app-secret&token-secret" (Python's hmac).
        {"signature", 8, "Signature", QStringLiteral("szz+Fp3Ct9y5SI+Gcz/NVZgz7nk="), true},
        {"timeSinceLastManualLogin", 9, "TimeSinceLastManualLogin", QVariant(), true},
        {"serverUTCTime", 10, "ServerUTCTime", QVariant(), false},
    };
    for (const Query &q : queries) {
        const QString m = QString::fromLatin1(q.mechanism);
        // Adds one data row named after the mechanism and the client state; it captures q and m by
        // reference, which stay valid for this loop pass.
        const auto row = [&](const char *state, Client client, const QString &secret, const QString &answer) {
            QTest::addRow("%s, %s", q.mechanism, state)
                << m << client << secret << answer << q.mechanismType << QString::fromLatin1(q.outputKey) << q.output;
        };
        row("no consumer secret", Client::Ready, QString(), QStringLiteral("error 601"));
        row("unknown client", Client::Unknown, kSecret, QStringLiteral("error 602"));
        row("wrong secret", Client::Ready, QStringLiteral("wrong"), QStringLiteral("error 603"));
        // A wrong secret with no token still answers 603, not 604, because the secret is checked
        // before the token.
        row("wrong secret, no token", Client::NoToken, QStringLiteral("wrong"), QStringLiteral("error 603"));
        row("no token", Client::NoToken, kSecret, QStringLiteral("error 604"));
        row("terms pending", Client::TermsPending, kSecret,
            q.termsMatter ? QStringLiteral("error 609") : QStringLiteral("result"));
        row("ready", Client::Ready, kSecret, QStringLiteral("result"));
    }
    // The base string is looked at only after every other check.
    QTest::newRow("signature without base string, terms pending")
        << QStringLiteral("signature") << Client::TermsPending << kSecret << QStringLiteral("error 609") << 8
        << QStringLiteral("Signature") << QVariant(QString());
    // With every other check passed, a missing base string gives 1001.
    QTest::newRow("signature without base string")
        << QStringLiteral("signature") << Client::Ready << kSecret << QStringLiteral("error 1001") << 8
        << QStringLiteral("Signature") << QVariant(QString());
}

void tst_QueryHandlers::contract()
{
    QFETCH(QString, mechanism);
    QFETCH(Client, client);
    QFETCH(QString, consumerSecret);
    QFETCH(QString, answer);
    QFETCH(int, mechanismType);
    QFETCH(QString, outputKey);
    QFETCH(QVariant, output);

    Plugin fixture;
    fillUser(*fixture.core);
    fixture.setClient(client);
    QVariantMap request{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), consumerSecret}};
    // A row whose expected output is an empty string sends no base string.
    if (!(output.isValid() && output.toString().isEmpty()))
        request.insert(QStringLiteral("SignatureBaseString"), QStringLiteral("GET&x&y"));

    // Exactly one answer: no store comes before it and no second answer follows.
    QCOMPARE(fixture.run(mechanism, request), QStringList{answer});
    if (answer != QLatin1String("result"))
        return;
    QCOMPARE(fixture.result.value(QStringLiteral("MechanismType")).toInt(), mechanismType);
    QCOMPARE(fixture.result.value(QStringLiteral("ConsumerKey")).toString(), kKey);
    QVERIFY(fixture.result.contains(outputKey));
    // Rows with an invalid output check only that the key is present; timeAnswers checks their
    // values.
    if (output.isValid())
        QCOMPARE(fixture.result.value(outputKey), output);
    QVERIFY(fixture.core->cachedRequestIds().empty()); // answered without the service
}

void tst_QueryHandlers::timeAnswers()
{
    Plugin fixture;
    fixture.setClient(Client::Ready);
    const QVariantMap request{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret}};
    // The server's clock is an hour ahead of ours.
    ZuaRestHandler::TimeStampManager::getTimeStampManager()->setServerTimeDifference(3600);
    // Expected server time in milliseconds: our clock plus 3600 s, so a local 1,700,000,000,000 ms
    // gives 1,700,003,600,000 ms.
    const qint64 serverNowMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;

    QCOMPARE(fixture.run(QStringLiteral("serverUTCTime"), request), QStringList{QStringLiteral("result")});
    const QVariant serverTime = fixture.result.value(QStringLiteral("ServerUTCTime"));
    QCOMPARE(serverTime.userType(), int(QMetaType::LongLong)); // milliseconds do not fit 32 bits
    // Two seconds leave room for the time between computing serverNowMs and the plugin reading the
    // clock.
    QVERIFY(qAbs(serverTime.toLongLong() - serverNowMs) < 2000);

    // Before any manual sign-in the answer is the whole server time; after
    // "initialise" brought back a stored sign-in time, the time since it.
    QCOMPARE(fixture.run(QStringLiteral("timeSinceLastManualLogin"), request), QStringList{QStringLiteral("result")});
    // With no stored sign-in time the answer is in seconds and equals the server time, serverNowMs
    // / 1000, give or take 2.
    QVERIFY(qAbs(fixture.result.value(QStringLiteral("TimeSinceLastManualLogin")).toLongLong() - serverNowMs / 1000)
            <= 2);
    QVariantMap initialise = request;
    // A sign-in 600 s before the server's now, in seconds, which fits an int.
    initialise.insert(QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), int(serverNowMs / 1000 - 600));
    // initialise stores state before it answers, so the list is store, then result.
    QCOMPARE(fixture.run(QStringLiteral("initialise"), initialise),
             (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    QCOMPARE(fixture.run(QStringLiteral("timeSinceLastManualLogin"), request), QStringList{QStringLiteral("result")});
    // The answer is about 600, measured against the server clock: measured against the local clock
    // it would be about 600 - 3600 = -3000.
    QVERIFY(qAbs(fixture.result.value(QStringLiteral("TimeSinceLastManualLogin")).toInt() - 600) <= 2);
}

KEST_TRANSPORT_TEST_MAIN(tst_QueryHandlers)
#include "tst_queryhandlers.moc"
