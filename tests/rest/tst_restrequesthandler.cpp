// The request handler facade against the account-service emulator: every
// operation sends its request type and is answered by its typed signal,
// kept requests are handed over, and a resend repeats the request as it is.
#include "accountserviceemulator.h"
#include "livesignatureprovider.h"
#include "responserecorder.h"
#include "transporttestmain.h"
#include "tests/rest/fixeddevice.h"

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "network/zazavizerrorcode.h"
#include "rest/cryptographicutils.h"
#include "rest/oauthrequest.h"
#include "rest/restrequesthandler.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace ZuaRestHandler;

namespace {

// The consumer key handed to every operation. Answers that report a consumer key must report this
// one.
const QString Key = QStringLiteral("demo-app");
// The demo account's login, set by init(). Paths with percent-escapes are the
// signing tests' concern; these tests keep to plain ones.
const QString DemoUser = QStringLiteral("demo");
// Never sent directly: the validator derived from it and the path "/accounts/demo/" is what
// sign-in carries.
const QString DemoPassword = QStringLiteral("demo-password");
// init() binds this account to DemoUser through the emulator's control call. The account-scoped
// rows address it, and sign-in, profile download and user-name change expect it back as their
// detail.
const QString DemoAccount = QStringLiteral("ACC-1000001");
// Registration passes this in place of a captcha, and the reset-message and e-mail-availability
// rows send it too.
const QByteArray ServiceTag = QByteArrayLiteral("device-service-tag");
// The pre-registered device of the emulator's seed.
const QString PreRegisteredImei = QStringLiteral("356938035643809");
// Upper bound for every wait on an asynchronous answer, so a missing answer fails a check instead
// of hanging the run.
constexpr int AnswerTimeoutMs = 30000;

// One facade operation; out is null for the operations that keep nothing.
using Send = std::function<int(RESTRequestHandler &, ISignatureProvider &, const QString &base, OAuthRequest **out)>;

// A complete registration. Row 5 captures a copy of it in both its variants and expects its
// userName back as the detail.
RegistrationInfoData newRegistration()
{
    RegistrationInfoData data;
    data.userName = QStringLiteral("newcomer");
    data.password = QStringLiteral("newcomer-password");
    data.emailAddress = QStringLiteral("newcomer@example.net");
    data.passwordQuestion = QStringLiteral("1");
    data.passwordAnswer = QStringLiteral("Rex");
    data.dateOfBirth = QDate(1990, 1, 1);
    data.firstName = QStringLiteral("New");
    data.lastName = QStringLiteral("Comer");
    data.languageText = QStringLiteral("en");
    data.countryText = QStringLiteral("GB");
    data.serviceTag = ServiceTag; // instead of a captcha
    return data;
}

// Sets only first and last name, for the profile update row.
ProfileInfo profileUpdate()
{
    ProfileInfo profile;
    profile.setFirstName(QStringLiteral("Dana"));
    profile.setLastName(QStringLiteral("Renamed"));
    return profile;
}

// Sets question id "2" and its answer, for the security question update row.
ProfileInfo securityQuestionUpdate()
{
    ProfileInfo profile;
    profile.setSecurityQuestionId(QStringLiteral("2"));
    profile.setSecurityAnswer(QStringLiteral("Leeds"));
    return profile;
}

} // namespace

// Lets addColumn<Send> and QFETCH store and fetch the std::function operations in data rows.
Q_DECLARE_METATYPE(Send)

class tst_RESTRequestHandler : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The device gets the pre-registered IMEI, and the emulator is
    // taken from the environment; without one, every test is abandoned.
    void initTestCase();
    // Runs before each test function and each data row, so every row starts from the emulator's
    // seed, signed out, with no recorded answers.
    void init();

    void everyOperation_data();
    void everyOperation();
    void resendSendsTheSameRequestAgain();
    void dotIdentifiersSendNothing_data();
    void dotIdentifiersSendNothing();

private:
    // Spins the event loop until the shared recorder holds at least count answers. It returns
    // false after AnswerTimeoutMs.
    bool waitForAnswers(int count);
    // Signs the demo user in through handler; the provider then holds the token.
    bool signIn(RESTRequestHandler &handler);

    // Owned for the whole run and reset, not recreated, per test.
    std::unique_ptr<AccountServiceEmulator> emulator;
    // Only its IMEI is set here, before any handler exists.
    FixedDevice device;
    // Passed to every operation. Its token and secret are cleared by init() and filled by
    // signIn().
    LiveSignatureProvider provider;
    // Shared by all tests. attach() ties it to each new handler, and init() empties its answers.
    ResponseRecorder recorder;
};

void tst_RESTRequestHandler::initTestCase()
{
    device.info->setImei(PreRegisteredImei);
    emulator = AccountServiceEmulator::fromEnvironment();
    QVERIFY(emulator);
}

void tst_RESTRequestHandler::init()
{
    // The reset makes requestLog() and requestCount() start empty, which every count comparison
    // relies on.
    QVERIFY(emulator->reset());
    // An undefined reply from the control call counts as failure.
    QVERIFY(!emulator->control("POST", QStringLiteral("accounts/") + DemoAccount,
                               QJsonObject{{QStringLiteral("username"), DemoUser}})
                 .isUndefined());
    // Rows that need a token must earn it through signIn() in the same row.
    provider.token.clear();
    provider.tokenSecret.clear();
    recorder.answers.clear();
}

// The check is ">=" so it only waits. Callers check the exact count afterwards, after a further
// short wait.
bool tst_RESTRequestHandler::waitForAnswers(int count)
{
    return QTest::qWaitFor([this, count] { return recorder.answers.size() >= count; }, AnswerTimeoutMs);
}

// Runs before the shared recorder is attached, so the sign-in answer is neither counted nor
// compared by the caller.
bool tst_RESTRequestHandler::signIn(RESTRequestHandler &handler)
{
    // Serves only as the connection's context object. The lambda writes the answer into record.
    ResponseRecorder signInRecorder;
    TokenCreationResponse record;
    connect(&handler, &RESTRequestHandler::signInResponse, &signInRecorder,
            [&record](const TokenCreationResponse &response) { record = response; });
    const QString validator = CryptographicUtils::getValidator(
        QStringLiteral("/accounts/") + DemoUser + QLatin1Char('/'), DemoPassword);
    OAuthRequest *request = nullptr;
    // A non-zero result means nothing was sent, so there is no answer to wait for.
    if (handler.sendSignInRequest(provider, Key, DemoUser, validator, emulator->baseUrl(), &request) != 0)
        return false;
    // Owns the kept request so it is deleted on every return path, including the timeout.
    const std::unique_ptr<OAuthRequest> kept(request);
    // Stops on either a token or an error code, whichever arrives.
    if (!QTest::qWaitFor([&record] { return !record.tokenInfo.token.isEmpty() || record.errorCode; },
                         AnswerTimeoutMs))
        return false;
    // The token is copied even on error, but only an error code of 0 counts as signed in.
    provider.token = record.tokenInfo.token;
    provider.tokenSecret = record.tokenInfo.tokenSecret;
    return record.errorCode == 0;
}

// One row per facade operation. kept marks operations that hand their request back through out,
// and needsToken makes the row sign in first.
void tst_RESTRequestHandler::everyOperation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("needsToken");
    QTest::addColumn<Send>("send");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("detail"); // what the recorder reads from the last answer's payload

    // Helper for operations answered by a single signal. An empty detail means the last answer's
    // detail must be empty.
    const auto row = [](const char *name, int type, bool kept, bool needsToken, Send send, const char *signal,
                        const QString &detail = QString()) {
        QTest::newRow(name) << type << kept << needsToken << send
                            << QStringList(QString::fromLatin1(signal)) << detail;
    };
    // Computed once and captured by value in the sign-in row.
    const QString validator = CryptographicUtils::getValidator(
        QStringLiteral("/accounts/") + DemoUser + QLatin1Char('/'), DemoPassword);

    // Example: sign-in keeps its request, needs no token, and expects one signInResponse whose
    // detail is DemoAccount.
    row("1 sign-in", ReqSignIn, true, false,
        [validator](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendSignInRequest(p, Key, DemoUser, validator, base, out);
        },
        "signInResponse", DemoAccount);
    row("2 token refresh", ReqRefreshToken, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendTokenRefreshRequest(p, Key, base, out);
        },
        "tokenRefreshResponse", QStringLiteral("3600"));
    row("3 user name availability", ReqUserNameAvailability, true, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendisUserIdAvailRequest(p, QStringLiteral("free-name"), Key, base, out);
        },
        "userNameAvailabilityResponse", QStringLiteral("available"));
    // Not kept: the lambda ignores out, because this facade call takes no place to hand the
    // request to.
    row("4 captcha", ReqCaptchaImage, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendRetrieveCaptchaImageRequest(p, 160, 60, Key, base);
        },
        "retrieveCaptchaImageResponse", QStringLiteral("image"));
    const auto registration = newRegistration();
    // Written out by hand because one request is answered by two signals, in this order.
    QTest::newRow("5 registration")
        << int(ReqRegisterAccount) << false << false
        << Send([registration](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
               return h.sendRegisterAccountRequest(p, registration, QString(), ServiceTag, Key, base);
           })
        << QStringList{QStringLiteral("registerAccountResponse"), QStringLiteral("accountRegistrationResponse")}
        << registration.userName;
    // The same registration, this time handing its request back through out.
    QTest::newRow("5 registration, kept")
        << int(ReqRegisterAccount) << true << false
        << Send([registration](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
               return h.sendRegisterAccountRequest(p, registration, QString(), ServiceTag, Key, base, out);
           })
        << QStringList{QStringLiteral("registerAccountResponse"), QStringLiteral("accountRegistrationResponse")}
        << registration.userName;
    row("6 security question list", ReqSecurityQuestionList, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendRetrieveSecQueListRequest(p, QStringLiteral("de"), Key, base);
        },
        "retrieveSecQueListResponse", QStringLiteral("4"));
    row("7 pre-account detection", ReqDetectPreAccount, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.senddetectPreAccountRequest(p, Key, base);
        },
        "detectPreAccountResponse", QStringLiteral("PRE-3000001"));
    row("8 terms of service", ReqTermsOfService, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendretrieveTOSRequest(p, QStringLiteral("kest"), QStringLiteral("en"), QStringLiteral("GB"),
                                            TermsFormatHtml, Key, base);
        },
        "retrieveTOSResponse", QStringLiteral("privacyPolicyUrl,serviceSpecificTosUrl,serviceUrl,tosUrl"));
    row("9 token deletion", ReqDeleteToken, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendDeleteTokenRequest(p, Key, base, out);
        },
        "tokenDeletionResponse");
    row("10 reset message", ReqSendResetMessage, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendresetPasswordRequest(p, QString(), QString(), DemoUser, true, QStringLiteral("Your code"),
                                              ServiceTag, Key, base);
        },
        "requestPasswordResetResponse");
    row("11 e-mail availability", ReqEmailAvailability, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendisEmailAddAvailableRequest(p, QStringLiteral("free@example.net"), ServiceTag, Key, base);
        },
        "emailIdAvailabilityResponse");
    // The detail is the enum value ConsentPreTicked written as a decimal number.
    row("12 consent query variant", ReqConsentQueryVariant, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendQueryMarketingRequest(p, Key, base);
        },
        "queryMarketingVariantResponse", QString::number(ConsentPreTicked));
    row("13 password reset", ReqResetPassword, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendResetPasswordRequest(p, Key, DemoUser, QString(), QStringLiteral("Rex"),
                                              QStringLiteral("new-password"), QStringLiteral("en"), base);
        },
        "passwordResetResponse");
    row("14 security question", ReqRetrieveSecurityQuestion, false, false,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
            return h.sendRetrieveSecurityQuestionRequest(p, Key, DemoUser, QStringLiteral("en"), base);
        },
        "retrieveSecurityQuestionResponse", QStringLiteral("1"));
    row("15 password change", ReqChangePassword, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendChangePasswordRequest(p, DemoAccount, QStringLiteral("changed-password"), Key, base, out);
        },
        "changePasswordResponse");
    row("16 marketing consent", ReqRetrieveMarketingConsent, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendRetrieveMarketingConsentRequest(p, DemoAccount, Key, base, out);
        },
        "retrieveMarketingConsentResponse");
    row("17 marketing consent update", ReqUpdateMarketingConsent, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendUpdateMarketingConsentRequest(p, MarketingConsentInfo(true, false), DemoAccount, Key, base,
                                                       out);
        },
        "updateMarketingConsentResponse");
    row("18 contacts", ReqRetrieveContactsInfo, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendRetrieveContactsInfoRequest(p, DemoAccount, Key, base, out);
        },
        "retrieveContactsInfoResponse");
    row("19 contacts update", ReqUpdateContactsInfo, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            ContactsInfo contacts;
            contacts.emailContacts.append(Contact(QStringLiteral("demo@example.com"), true, true));
            return h.sendUpdateContactsInfoRequest(p, contacts, DemoAccount, Key, base, out);
        },
        "updateContactsInfoResponse");
    row("20 terms acceptance", ReqRetrieveTermsAcceptance, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendRetrieveTermsAcceptanceRequest(p, DemoAccount, QStringLiteral("en"), Key, base, out);
        },
        "retrieveTermsAcceptanceResponse", QStringLiteral("accepted"));
    row("21 terms acceptance update", ReqUpdateTermsAcceptance, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendUpdateTermsAcceptanceRequest(p, TermsAcceptanceData{true, true, true}, DemoAccount, Key,
                                                      base, out);
        },
        "updateTermsAcceptanceResponse");
    row("22 profile download", ReqDownloadProfile, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendDownloadProfileRequest(p, DemoAccount, Key, base, out);
        },
        "downloadProfileResponse", DemoAccount);
    row("23 profile update", ReqUpdateProfile, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendUpdateProfileRequest(p, profileUpdate(), DemoAccount, Key, base, out);
        },
        "updateProfileResponse");
    row("24 security question update", ReqUpdateSecurityQuestion, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendUpdateSecurityQuestionRequest(p, securityQuestionUpdate(), DemoAccount, Key, base, out);
        },
        "updateSecurityQuestionResponse");
    row("25 user name change", ReqSetUserName, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendSetUserNameRequest(p, QStringLiteral("renamed"), DemoAccount, Key, base, out);
        },
        "setUserIdResponse", DemoAccount);
    row("26 device information", ReqUpdateDeviceInfo, true, true,
        [](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendUpdateDeviceInfoRequest(p, Key, DemoAccount, base, out);
        },
        "updateDeviceInfoResponse");
}

// Each row runs in order: sign in if needed, attach the recorder, send, then check the kept
// request, the answer signals, their errors and detail, and the single logged request.
void tst_RESTRequestHandler::everyOperation()
{
    QFETCH(int, type);
    QFETCH(bool, kept);
    QFETCH(bool, needsToken);
    QFETCH(Send, send);
    QFETCH(QStringList, answers);
    QFETCH(QString, detail);

    RESTRequestHandler handler;
    // Signing in before attach() keeps its answer out of the recorder.
    if (needsToken)
        QVERIFY(signIn(handler));
    recorder.attach(&handler);
    // Taken after sign-in, so the sign-in request is not counted against this row.
    const int before = emulator->requestLog().size();

    // For kept operations, a null out must return -1, log no request and emit no answer within 50
    // ms.
    if (kept) {
        // Without a place to hand the request to, nothing is sent.
        QCOMPARE(send(handler, provider, emulator->baseUrl(), nullptr), -1);
        QTest::qWait(50);
        QCOMPARE(emulator->requestLog().size(), before);
        QVERIFY(recorder.answers.isEmpty());
    }

    OAuthRequest *sent = nullptr;
    // Only kept rows pass a place for the request. Every row must return 0.
    QCOMPARE(send(handler, provider, emulator->baseUrl(), kept ? &sent : nullptr), 0);
    const std::unique_ptr<OAuthRequest> request(sent);
    // A request comes back exactly when the row is kept, and its type must match the row's.
    QCOMPARE(bool(request), kept);
    if (request)
        QCOMPARE(int(request->getRequestType()), type);

    QVERIFY(waitForAnswers(answers.size()));
    QTest::qWait(50); // and no more than these
    // Compares signal names in arrival order. For registration, registerAccountResponse must come
    // before accountRegistrationResponse.
    QCOMPARE(recorder.signalNames(), answers);
    for (const ResponseRecorder::Answer &answer : qAsConst(recorder.answers))
        QCOMPARE(answer.errorCode, 0);
    // The detail is read from the last answer only.
    const ResponseRecorder::Answer &last = recorder.answers.constLast();
    QCOMPARE(last.detail, detail);
    // Key and request id are compared only when the answer reports a consumer key.
    if (request && !last.consumerKey.isEmpty()) {
        QCOMPARE(last.consumerKey, Key);
        QCOMPARE(last.requestId, request->getRequestId());
    }

    const QJsonArray log = emulator->requestLog();
    // Exactly one request reached the emulator, even for kept rows that called twice. This
    // confirms that the null-out call sent nothing.
    QCOMPARE(log.size(), before + 1);
    QCOMPARE(log.last()[QStringLiteral("type")].toInt(), type);
}

// A null request is refused with -1 before anything is sent.
void tst_RESTRequestHandler::resendSendsTheSameRequestAgain()
{
    RESTRequestHandler handler;
    recorder.attach(&handler);
    QCOMPARE(handler.resendRequest(nullptr), -1);

    OAuthRequest *sent = nullptr;
    const QString validator = CryptographicUtils::getValidator(
        QStringLiteral("/accounts/") + DemoUser + QLatin1Char('/'), DemoPassword);
    QCOMPARE(handler.sendSignInRequest(provider, Key, DemoUser, validator, emulator->baseUrl(), &sent), 0);
    const std::unique_ptr<OAuthRequest> request(sent);
    QVERIFY(waitForAnswers(1));
    // Each resend waits for the previous answer, so answers and log entries line up by index.
    QCOMPARE(handler.resendRequest(request.get()), 0);
    QVERIFY(waitForAnswers(2));
    QCOMPARE(handler.resendRequest(request.get()), 0);
    QVERIFY(waitForAnswers(3));

    // The same request three times: the service took the first and refused
    // the copies for their reused nonce.
    QCOMPARE(recorder.answers.size(), 3);
    // Only the first sign-in is accepted. Each later copy is answered with ZazavizNotAuthorized.
    const int expectedCodes[] = {0, ZazavizNotAuthorized, ZazavizNotAuthorized};
    const QJsonArray log = emulator->requestLog();
    QCOMPARE(log.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Every answer carries the kept request's id, because a resend repeats that request
        // unchanged.
        QCOMPARE(recorder.answers.at(i).requestId, request->getRequestId());
        QCOMPARE(recorder.answers.at(i).errorCode, expectedCodes[i]);
        QCOMPARE(log.at(i)[QStringLiteral("operation")].toString(), QStringLiteral("signIn"));
        // The accepted entry logs an empty error code, and the refused copies log "notAuthorized".
        QCOMPARE(log.at(i)[QStringLiteral("errorCode")].toString(),
                 i == 0 ? QString() : QStringLiteral("notAuthorized"));
    }
}

// An identifier is one percent-encoded path segment, but no escape keeps "."
// or "..", and Qt resolves them before sending: "accounts/../profile" would
// reach "profile".
void tst_RESTRequestHandler::dotIdentifiersSendNothing_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<bool>("refused");

    // Builds a user-name availability operation for the given name. It passes out through, so a
    // kept request could come back.
    const auto userName = [](const QString &name) {
        return Send([name](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
            return h.sendisUserIdAvailRequest(p, name, Key, base, out);
        });
    };
    QTest::newRow("user name to test ..") << userName(QStringLiteral("..")) << true;
    QTest::newRow("user name to test .") << userName(QStringLiteral(".")) << true;
    QTest::newRow("user id ..")
        << Send([](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
               return h.sendRetrieveSecurityQuestionRequest(p, Key, QStringLiteral(".."), QStringLiteral("en"), base);
           })
        << true;
    QTest::newRow("recovery id .")
        << Send([](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
               return h.sendresetPasswordRequest(p, QString(), QString(), QStringLiteral("."), true,
                                                 QStringLiteral("Your code"), ServiceTag, Key, base);
           })
        << true;
    QTest::newRow("account id ..")
        << Send([](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **out) {
               return h.sendDownloadProfileRequest(p, QStringLiteral(".."), Key, base, out);
           })
        << true;
    QTest::newRow("service id ..")
        << Send([](RESTRequestHandler &h, ISignatureProvider &p, const QString &base, OAuthRequest **) {
               return h.sendretrieveTOSRequest(p, QStringLiteral(".."), QStringLiteral("en"), QStringLiteral("GB"),
                                               TermsFormatHtml, Key, base);
           })
        << true;
    // Dots that are not the whole identifier, and escapes, stay a name.
    QTest::newRow("user name to test ...") << userName(QStringLiteral("...")) << false;
    // Not refused: the whole identifier is neither "." nor "..", so the request goes out and is
    // answered.
    QTest::newRow("user name to test x/..") << userName(QStringLiteral("x/..")) << false;
    // The escapes are literal text here, so the request is sent like any other name.
    QTest::newRow("user name to test %2E%2E") << userName(QStringLiteral("%2E%2E")) << false;
}

void tst_RESTRequestHandler::dotIdentifiersSendNothing()
{
    QFETCH(Send, send);
    QFETCH(bool, refused);

    RESTRequestHandler handler;
    recorder.attach(&handler);
    // Announces the expected critical message before sending. Its absence, or any other unexpected
    // message, fails the row.
    if (refused)
        QTest::ignoreMessage(QtCriticalMsg, "Request refused: an identifier in its URL is \".\" or \"..\"");
    OAuthRequest *kept = nullptr;
    // Every row passes a place for the request. Operations without an out parameter ignore it.
    const int result = send(handler, provider, emulator->baseUrl(), &kept);
    const std::unique_ptr<OAuthRequest> request(kept);
    // An accepted identifier yields one answer and exactly one request at the emulator.
    if (!refused) {
        QCOMPARE(result, 0);
        QVERIFY(waitForAnswers(1));
        QCOMPARE(emulator->requestCount(), 1);
        return;
    }
    // A refused identifier yields -1, no kept request, no answer within 100 ms, and nothing at the
    // emulator.
    QCOMPARE(result, -1);
    QVERIFY(!request);
    QTest::qWait(100);
    QVERIFY(recorder.answers.isEmpty());
    QCOMPARE(emulator->requestCount(), 0);
}

KEST_TRANSPORT_TEST_MAIN(tst_RESTRequestHandler)
#include "tst_restrequesthandler.moc"
