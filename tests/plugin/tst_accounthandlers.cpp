// The account management mechanisms' contract: for each mechanism and state
// of the client, the one answer the request gets. Requests that pass their
// checks go to a server address where nothing listens, so they end with the
// transport's error after their two status messages.

#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "plugin/kestauthplugin.h"
#include "transporttestmain.h"

#include <SignOn/Error>

#include <QDataStream>
#include <QtTest>

using namespace KestZuASignOn;

namespace {
// The client every contract row registers, unless the row's state is Unknown.
const QString kKey = QStringLiteral("app");
const QString kSecret = QStringLiteral("secret");

// The registration fields that rows vary; everything else in the record is fixed.
struct RegistrationFields
{
    QString userName, captchaText, password, email;
    QByteArray serviceTag;
};

// The registration record as a client writes it (Qt 4.8 stream encoding).
QByteArray registrationRecord(const RegistrationFields &f)
{
    // Writes all fields in a fixed order with Qt 4.8 stream encoding; a record cut short or with a
    // bad length must be refused, as the truncated and hostile rows expect.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    const QString none;
    out << f.userName << f.captchaText << f.password << QStringLiteral("+3581234567") << f.email << none << none
        << QDate(1990, 5, 17) << QStringLiteral("Jo") << QStringLiteral("Doe") << QStringLiteral("FI") << qint32(1)
        << false << false << QStringLiteral("fi") << qint32(QLocale::Finnish) << qint32(QLocale::Finland)
        << qint32(0) << true << false << QStringLiteral("captcha-1") << f.serviceTag;
    return bytes;
}

// A security question record: the question id then the answer, both Qt 4.8 strings.
QByteArray securityQuestion(const QString &id, const QString &answer)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << id << answer;
    return bytes;
}

// How contract sets up the client: Unknown is not registered; Registered has no token; SignedIn
// has a token and all terms accepted; TermsPending has a token but no terms; Named is SignedIn
// with a user name set.
enum State { Unknown, Registered, SignedIn, TermsPending, Named };

// What one request was answered with.
struct Answer
{
    // Every status text, error code and result map the plugin emitted, in order.
    QStringList statuses;
    QList<int> errors;
    QList<QVariantMap> results;
};
} // namespace

// Needed for State to be a QTest column and to go through QFETCH.
Q_DECLARE_METATYPE(State)

class tst_AccountHandlers : public QObject
{
    Q_OBJECT

private slots:
    void contract_data();
    void contract();
    void passwordChangeCompletion();
    void registrationCompletion();
    void securityQuestionBytes();
};

void tst_AccountHandlers::contract_data()
{
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<State>("state");
    QTest::addColumn<QVariantMap>("request");   // besides key and secret
    // Rows with -1 pass all checks and reach the transport, whose error must come from below the
    // plugin's own codes.
    QTest::addColumn<int>("expected");          // error code; 0: a result; -1: sent to the server
    QTest::addColumn<QStringList>("statuses");  // when sent

    // The two waiting texts differ only in a doubled space; which one a mechanism sends is part of
    // its expected statuses.
    const QString waiting2 = QStringLiteral("Waiting  response from SSO Server");
    const QString waiting1 = QStringLiteral("Waiting response from SSO Server");
    const QVariantMap none;
    // Builds a request map from literal pairs; contract lays these entries over the default key
    // and secret, so a pair can replace either.
    auto with = [](std::initializer_list<std::pair<const char *, QVariant>> pairs) {
        QVariantMap map;
        for (const auto &pair : pairs)
            map.insert(QString::fromLatin1(pair.first), pair.second);
        return map;
    };

    // The client checks, in order, shared by every mechanism that needs a
    // signed-in client.
    const QStringList tokenMechanisms{
        QStringLiteral("privateMechanism_downloadProfile"), QStringLiteral("setUserId"),
        QStringLiteral("privateMechanism_changepassword"), QStringLiteral("privateMechanism_updateSecurityQuestion"),
        QStringLiteral("privateMechanism_updateDeviceInfo"), QStringLiteral("privateMechanism_updateMarketingConsent"),
        QStringLiteral("privateMechanism_retrieveMarketingConsent"), QStringLiteral("privateMechanism_updateProfile"),
        QStringLiteral("privateMechanism_retrieveContactInfo"), QStringLiteral("privateMechanism_updateContactInfo")};
    const QStringList recovery{QStringLiteral("privateMechanism_retrieveSecurityQuestion"),
                               QStringLiteral("privateMechanism_resetPassword"),
                               QStringLiteral("privateMechanism_checkUserNameAvailability"),
                               QStringLiteral("privateMechanism_retrieveSecurityQuestionList")};
    // Three rows per mechanism: an empty secret gives 601, an unregistered client 602, a wrong
    // secret 603.
    for (const QString &m : tokenMechanisms + recovery) {
        const QByteArray name = m.toLatin1();
        QTest::newRow(name + ": no secret") << m << SignedIn << with({{"ConsumerSecret", QString()}}) << 601
                                            << QStringList();
        QTest::newRow(name + ": unknown client") << m << Unknown << none << 602 << QStringList();
        QTest::newRow(name + ": untrusted client") << m << SignedIn << with({{"ConsumerSecret", QStringLiteral("x")}})
                                                   << 603 << QStringList();
    }
    // Only the token mechanisms fail on a registered client without a token (604); the recovery
    // mechanisms are meant for such a client.
    for (const QString &m : tokenMechanisms)
        QTest::newRow(m.toLatin1() + ": no token") << m << Registered << none << 604 << QStringList();

    // Confirm-only mechanisms.
    QTest::newRow("update marketing consent") << QStringLiteral("privateMechanism_updateMarketingConsent") << SignedIn
                                              << none << 0 << QStringList();
    // With terms still pending, both marketing consent mechanisms refuse with 609, while
    // updateProfile still answers with a result.
    QTest::newRow("update marketing consent, terms pending")
        << QStringLiteral("privateMechanism_updateMarketingConsent") << TermsPending << none << 609 << QStringList();
    QTest::newRow("retrieve marketing consent, terms pending")
        << QStringLiteral("privateMechanism_retrieveMarketingConsent") << TermsPending << none << 609 << QStringList();
    QTest::newRow("update profile, terms pending") << QStringLiteral("privateMechanism_updateProfile") << TermsPending
                                                   << none << 0 << QStringList();
    QTest::newRow("retrieve contacts") << QStringLiteral("privateMechanism_retrieveContactInfo") << SignedIn << none
                                       << 0 << QStringList();
    QTest::newRow("update contacts") << QStringLiteral("privateMechanism_updateContactInfo") << SignedIn << none << 0
                                     << QStringList();

    // Each sending mechanism's own checks, then what it sends.
    QTest::newRow("download profile") << QStringLiteral("privateMechanism_downloadProfile") << SignedIn << none << -1
                                      << QStringList{QStringLiteral("Sending profile download  request to SSO Server"),
                                                     waiting2};
    const QString setUserId = QStringLiteral("setUserId");
    // A Named client already has a user name: asking for none gives 1001, asking for one gives
    // 608.
    QTest::newRow("set user name, none given") << setUserId << Named << none << 1001 << QStringList();
    QTest::newRow("set user name, one set") << setUserId << Named << with({{"NewUserName", QStringLiteral("n")}})
                                            << 608 << QStringList();
    QTest::newRow("set user name") << setUserId << SignedIn << with({{"NewUserName", QStringLiteral("n")}}) << -1
                                   << QStringList{QStringLiteral("Sending set username request to SSO Server"), waiting2};
    const QString change = QStringLiteral("privateMechanism_changepassword");
    // The old password must be given and must equal Secret; "O" against "o" gives 614, so the
    // compare is case-sensitive.
    QTest::newRow("change password, no old") << change << SignedIn
                                             << with({{"NewPassword", QStringLiteral("n")}, {"Secret", QStringLiteral("o")}})
                                             << 1001 << QStringList();
    QTest::newRow("change password, no new") << change << SignedIn
                                             << with({{"OldPassword", QStringLiteral("o")}, {"Secret", QStringLiteral("o")}})
                                             << 1001 << QStringList();
    QTest::newRow("change password, wrong old")
        << change << SignedIn
        << with({{"OldPassword", QStringLiteral("O")}, {"NewPassword", QStringLiteral("n")}, {"Secret", QStringLiteral("o")}})
        << 614 << QStringList();
    QTest::newRow("change password")
        << change << SignedIn
        << with({{"OldPassword", QStringLiteral("o")}, {"NewPassword", QStringLiteral("n")}, {"Secret", QStringLiteral("o")}})
        << -1 << QStringList{QStringLiteral("Sending password change  request to SSO Server"), waiting2};
    const QString updateQuestion = QStringLiteral("privateMechanism_updateSecurityQuestion");
    const QString sendingQuestion = QStringLiteral("Sending update security question request to SSO Server");
    QTest::newRow("update question, nothing") << updateQuestion << SignedIn << none << 1001 << QStringList();
    // Five bytes that do not read back as a question record written by securityQuestion.
    QTest::newRow("update question, unreadable")
        << updateQuestion << SignedIn << with({{"UpdateSecurityQuestion", QByteArray("\x00\x00\x00\x08\x00", 5)}})
        << 1001 << QStringList();
    // An id without an answer is refused, but an answer without an id is still sent.
    QTest::newRow("update question, no answer")
        << updateQuestion << SignedIn << with({{"UpdateSecurityQuestion", securityQuestion(QStringLiteral("2"), QString())}})
        << 1001 << QStringList();
    QTest::newRow("update question")
        << updateQuestion << SignedIn
        << with({{"UpdateSecurityQuestion", securityQuestion(QStringLiteral("2"), QStringLiteral("Rex"))}}) << -1
        << QStringList{sendingQuestion, waiting2};
    QTest::newRow("update answer alone")
        << updateQuestion << SignedIn
        << with({{"UpdateSecurityQuestion", securityQuestion(QString(), QStringLiteral("Rex"))}}) << -1
        << QStringList{sendingQuestion, waiting2};
    // Device information is among the mechanisms that send the single-spaced waiting text.
    QTest::newRow("device information") << QStringLiteral("privateMechanism_updateDeviceInfo") << SignedIn << none
                                        << -1
                                        << QStringList{QStringLiteral("Sending Device info update  request to SSO Server"),
                                                       waiting1};

    // Recovery: a registered client without a token.
    const QString retrieve = QStringLiteral("privateMechanism_retrieveSecurityQuestion");
    const QString sendingRetrieve = QStringLiteral("Sending retrieve security question request to SSO Server");
    // Both the security token and a user name are needed, unless the client is Named and so
    // already has a user name.
    QTest::newRow("retrieve question, no security token") << retrieve << Registered
                                                          << with({{"UserName", QStringLiteral("demo")}}) << 1001
                                                          << QStringList();
    QTest::newRow("retrieve question, no user") << retrieve << Registered
                                                << with({{"SecurityToken", QStringLiteral("t")}}) << 1001
                                                << QStringList();
    QTest::newRow("retrieve question")
        << retrieve << Registered << with({{"SecurityToken", QStringLiteral("t")}, {"UserName", QStringLiteral("demo")}})
        << -1 << QStringList{sendingRetrieve, waiting2};
    QTest::newRow("retrieve question, signed-in user") << retrieve << Named
                                                       << with({{"SecurityToken", QStringLiteral("t")}}) << -1
                                                       << QStringList{sendingRetrieve, waiting2};
    const QString reset = QStringLiteral("privateMechanism_resetPassword");
    const QVariantMap resetRequest = with({{"SecurityToken", QStringLiteral("t")},
                                           {"SecurityAnswer", QStringLiteral("Rex")},
                                           {"NewPassword", QStringLiteral("n")},
                                           {"UserName", QStringLiteral("demo")}});
    // Each of the four fields is left out in turn, giving one 1001 row per missing field.
    for (const char *missing : {"SecurityToken", "SecurityAnswer", "NewPassword", "UserName"}) {
        QVariantMap request = resetRequest;
        request.remove(QString::fromLatin1(missing));
        QTest::newRow(QByteArray("reset password without ") + missing) << reset << Registered << request << 1001
                                                                       << QStringList();
    }
    QTest::newRow("reset password") << reset << Registered << resetRequest << -1
                                    << QStringList{QStringLiteral("Sending reset password  request to SSO Server"),
                                                   waiting2};

    // Queries while an account is made: a registered client without a token.
    const QString availability = QStringLiteral("privateMechanism_checkUserNameAvailability");
    // A registered client without a token may query name availability and the question list; only
    // the availability query needs a name.
    QTest::newRow("user name availability, no name") << availability << Registered << none << 1001 << QStringList();
    QTest::newRow("user name availability") << availability << Registered
                                            << with({{"NewUserName", QStringLiteral("jdoe")}}) << -1
                                            << QStringList{QStringLiteral("Sending user name availability request to SSO Server"),
                                                           waiting2};
    QTest::newRow("security question list") << QStringLiteral("privateMechanism_retrieveSecurityQuestionList")
                                            << Registered << none << -1
                                            << QStringList{QStringLiteral("Sending security question list request to SSO Server"),
                                                           waiting2};

    // Registration: no token needed; an unknown client is registered first.
    const QString registerAccount = QStringLiteral("privateMechanism_registerAccount");
    // A record that passes every registration check; the rows below change one part of it at a
    // time.
    const RegistrationFields good{QStringLiteral("newbie"), QStringLiteral("ab3d"), QStringLiteral("pw"),
                                  QStringLiteral("n@example.com"), QByteArray()};
    const QByteArray goodRecord = registrationRecord(good);
    // Copies the good fields, applies the change and wraps the new record with server value 5.
    auto record = [&](std::function<void(RegistrationFields &)> change) {
        RegistrationFields f = good;
        change(f);
        return with({{"RegistrationData", registrationRecord(f)}, {"ServerUrlValue", 5}});
    };
    const QVariantMap goodRequest = with({{"RegistrationData", goodRecord}, {"ServerUrlValue", 5}});
    // With an unknown client and no secret the plugin cannot register the client first, so it
    // refuses with 1001 rather than 601.
    QTest::newRow("register, unknown client without secret")
        << registerAccount << Unknown << with({{"ConsumerSecret", QString()}, {"RegistrationData", goodRecord}}) << 1001
        << QStringList();
    QTest::newRow("register, untrusted client") << registerAccount << Registered
                                                << with({{"ConsumerSecret", QStringLiteral("x")}, {"RegistrationData", goodRecord}})
                                                << 603 << QStringList();
    QTest::newRow("register, no record") << registerAccount << Unknown << none << 1001 << QStringList();
    // Dropping the last three bytes cuts off the end of the record, which must be refused.
    QTest::newRow("register, truncated record") << registerAccount << Unknown
                                                << with({{"RegistrationData", goodRecord.left(goodRecord.size() - 3)}})
                                                << 1001 << QStringList();
    QByteArray hostile = goodRecord;
    // The replaced bytes are the user name's length prefix in the record.
    hostile.replace(0, 4, QByteArray("\x7f\xff\xff\xf0", 4)); // a user name longer than the record
    QTest::newRow("register, length beyond the record") << registerAccount << Unknown
                                                        << with({{"RegistrationData", hostile}}) << 1001 << QStringList();
    QTest::newRow("register, no password") << registerAccount << Unknown
                                           << record([](RegistrationFields &f) { f.password.clear(); }) << 1001
                                           << QStringList();
    QTest::newRow("register, neither name nor e-mail")
        << registerAccount << Unknown << record([](RegistrationFields &f) { f.userName.clear(); f.email.clear(); })
        << 1001 << QStringList();
    // Without captcha text or a service tag the request is refused with 611.
    QTest::newRow("register, neither captcha nor service tag")
        << registerAccount << Unknown << record([](RegistrationFields &f) { f.captchaText.clear(); }) << 611
        << QStringList();
    // An unknown client with a good record is registered and the request sent, with only the
    // single-spaced waiting status.
    QTest::newRow("register, unknown client") << registerAccount << Unknown << goodRequest << -1
                                              << QStringList{waiting1};
    // A service tag stands in for the captcha and the e-mail for the user name, so this record
    // still gets sent.
    QTest::newRow("register by service tag, e-mail only")
        << registerAccount << Registered << record([](RegistrationFields &f) {
               f.captchaText.clear();
               f.userName.clear();
               f.serviceTag = "tag";
           })
        << -1 << QStringList{waiting1};
}

void tst_AccountHandlers::contract()
{
    QFETCH(QString, mechanism);
    QFETCH(State, state);
    QFETCH(QVariantMap, request);
    QFETCH(int, expected);
    QFETCH(QStringList, statuses);

    KestAuthPlugin plugin;
    auto *core = plugin.findChild<KestAuthDataProcessor *>();
    QVERIFY(core);
    if (state != Unknown) {
        // The client is registered for every state but Unknown; the steps below add token, terms
        // and name as the state needs.
        core->registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
        auto *session = core->getClientData(kKey);
        if (state != Registered)
            session->tokenInfo.token = QStringLiteral("tok");
        if (state != Registered && state != TermsPending)
            session->termsInfo.hasAcceptedTos = session->termsInfo.hasAcceptedPrivacyPolicy =
                session->termsInfo.hasAcceptedServiceSpecificTos = true;
        if (state == Named)
            core->updateUserName(QStringLiteral("someone"));
    }

    Answer answer;
    // Each signal appends to answer; the plugin is destroyed at the end of this function, which
    // ends these connections.
    connect(&plugin, &AuthPluginInterface::statusChanged, this,
            [&](AuthPluginState, const QString &text) { answer.statuses << text; });
    connect(&plugin, &AuthPluginInterface::error, this,
            [&](const SignOn::Error &error) { answer.errors << error.type(); });
    connect(&plugin, &AuthPluginInterface::result, this,
            [&](const SignOn::SessionData &data) { answer.results << data.toMap(); });

    // Row entries are inserted over the defaults, so a row's ConsumerSecret replaces kSecret.
    QVariantMap full{{QStringLiteral("ConsumerKey"), kKey}, {QStringLiteral("ConsumerSecret"), kSecret}};
    for (auto it = request.cbegin(); it != request.cend(); ++it)
        full.insert(it.key(), it.value());
    plugin.process(SignOn::SessionData(full), mechanism);
    // Waits up to 20 s for the first answer; requests that reach the transport take longest.
    QTRY_COMPARE_WITH_TIMEOUT(answer.errors.size() + answer.results.size(), 1, 20000);
    // Keeps handling events briefly so a second answer would fail the compare below.
    QTest::qWait(20); // a second answer would show here

    QCOMPARE(answer.statuses, statuses);
    QCOMPARE(answer.errors.size() + answer.results.size(), 1);
    if (expected > 0) {
        QCOMPARE(answer.errors, QList<int>{expected});
    } else if (expected == 0) {
        QCOMPARE(answer.results.size(), 1);
        const QVariantMap result = answer.results.first();
        QCOMPARE(result.value(QStringLiteral("ConsumerKey")).toString(), kKey);
        // A result must name the client and carry a MechanismType of at least 104.
        QVERIFY(result.value(QStringLiteral("MechanismType")).toInt() >= 104);
    } else {
        // Nothing listens at the server: the transport's own error, never
        // one of the plugin's.
        QCOMPARE(answer.errors.size(), 1);
        // 1004 is the one code of 600 or above accepted here; every code from the plugin's checks
        // in the rows is 601 or above.
        QVERIFY2(answer.errors.first() < 600 || answer.errors.first() == 1004, qPrintable(QString::number(answer.errors.first())));
    }
}

void tst_AccountHandlers::passwordChangeCompletion()
{
    KestAuthPlugin plugin;
    QSignalSpy results(&plugin, &AuthPluginInterface::result);
    QSignalSpy errors(&plugin, &AuthPluginInterface::error);
    // A completion with nothing cached cannot tell the client its password.
    QTest::ignoreMessage(QtCriticalMsg, "Unexpected error. The new password cached is empty");
    // With nothing cached, success code 0 turns into error 605 and a critical log line.
    plugin.onUserPasswordChanged(kKey, 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.last().first().value<SignOn::Error>().type(), 605);
    // A nonzero code is passed on unchanged as the error type, and no call here gives a result.
    plugin.onUserPasswordChanged(kKey, 514);
    QCOMPARE(errors.last().first().value<SignOn::Error>().type(), 514);
    QCOMPARE(results.count(), 0);
}

void tst_AccountHandlers::registrationCompletion()
{
    KestAuthPlugin plugin;
    auto *core = plugin.findChild<KestAuthDataProcessor *>();
    core->registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5);
    core->getClientData(kKey)->tokenInfo.token = QStringLiteral("tok");
    // The user name and password cached here come back as LoginId, UserId and Secret in the
    // result.
    core->updateRegisteringUserData(QStringLiteral("newbie"), QStringLiteral("pw"));
    core->updateUserName(QStringLiteral("newbie"));

    QStringList order;
    QVariantMap stored, result;
    connect(&plugin, &AuthPluginInterface::store, this, [&](const SignOn::SessionData &d) {
        order << QStringLiteral("store");
        stored = d.toMap();
    });
    connect(&plugin, &AuthPluginInterface::result, this, [&](const SignOn::SessionData &d) {
        order << QStringLiteral("result");
        result = d.toMap();
    });
    plugin.onRregistrationCompleted(kKey, 0);
    // The store comes before the result, so the saved state is in place before the client hears of
    // success.
    QCOMPARE(order, (QStringList{QStringLiteral("store"), QStringLiteral("result")}));
    // QVariantMap keys come back sorted, so this also checks that nothing else is stored.
    QCOMPARE(stored.keys(),
             (QStringList{QStringLiteral("KestAuthState"), QStringLiteral("ManualLoginTimeInSecondsSinceEpoch")}));
    QCOMPARE(result.value(QStringLiteral("MechanismType")).toInt(), 114);
    QCOMPARE(result.value(QStringLiteral("Token")).toString(), QStringLiteral("tok"));
    QCOMPARE(result.value(QStringLiteral("UserId")).toString(), QStringLiteral("newbie"));
    QCOMPARE(result.value(QStringLiteral("LoginId")).toString(), QStringLiteral("newbie"));
    QCOMPARE(result.value(QStringLiteral("Secret")).toString(), QStringLiteral("pw"));
    QVERIFY(result.contains(QStringLiteral("ServerUTCTime")));
    QVERIFY(result.contains(QStringLiteral("ZuaAccountId")));
}

void tst_AccountHandlers::securityQuestionBytes()
{
    KestAuthPlugin plugin;
    QSignalSpy results(&plugin, &AuthPluginInterface::result);
    ZuaRestHandler::SecurityQuestionData question;
    question.passwordQuestionId = QStringLiteral("1");
    question.passwordQuestionText = QStringLiteral("Nimi?");
    question.username = QStringLiteral("demo");
    // A successful retrieval is answered with the question packed as bytes, in a result of type
    // 110.
    plugin.onSecurityQuestionRetrieved(kKey, 0, question);
    QCOMPARE(results.count(), 1);
    const QVariantMap result = results.first().first().value<SignOn::SessionData>().toMap();
    QCOMPARE(result.value(QStringLiteral("MechanismType")).toInt(), 110);
    // Hand-written: three Qt 4.8 strings, UTF-16 big-endian with byte counts.
    QCOMPARE(result.value(QStringLiteral("RetrievedSecurityQuestion")).toByteArray(),
             QByteArray::fromHex("00000002" "0031"
                                 "0000000a" "004e0069006d0069003f"
                                 "00000008" "00640065006d006f"));
}

KEST_TRANSPORT_TEST_MAIN(tst_AccountHandlers)
#include "tst_accounthandlers.moc"
