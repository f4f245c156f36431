/*
 * Tests the account service's REST request classes by building each one through a factory that
 * gets a recording TestSignatureProvider, then checking its URL, HTTP verb, body, headers and the
 * base string it signed. Data-driven slots pair a factory lambda with expected values. init gives
 * every test and every data row a fresh FixedDevice and provider, so signedBases holds only the
 * signatures of requests built in that row. The request-id check in initTestCase holds only if no
 * request was built before it runs. Later tests check that identifiers and query values stay
 * encoded inside their own URL segment or value, and a loopback TCP server captures the request
 * line Qt actually sends so it can be compared with the signed URI.
 */
#include "fixeddevice.h"
#include "testsignatureprovider.h"

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "rest/accountrequests.h"
#include "rest/accountservice.h"
#include "rest/availabilityrequests.h"
#include "network/httpresponse.h"
#include "rest/profilerequests.h"
#include "rest/recoveryrequests.h"
#include "rest/registrationrequests.h"
#include "rest/termsrequests.h"
#include "rest/tokenrequests.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ZuaRestHandler;

using RequestFactory = std::function<OAuthRequest *(ISignatureProvider &)>;
using IdentifiedRequestFactory = std::function<OAuthRequest *(ISignatureProvider &, const QString &)>;
// Declaring the factory types as metatypes lets QTest data columns hold them; without it
// addColumn<RequestFactory> and QFETCH would not compile.
Q_DECLARE_METATYPE(RequestFactory)
Q_DECLARE_METATYPE(IdentifiedRequestFactory)

namespace {

// Every request is built with this key, and requestFamily and both copy tests compare
// getConsumerKey against it.
const QString kConsumerKey = QStringLiteral("client-key");

// Expected URLs throughout are this string with a relative path appended directly, with no
// separator added, so each path column starts right after the REST root.
QString base() { return AccountService::serverBaseUrl(AccountService::Production); }

// The XML document inside a form body "XMLContent=<encoded xml>".
QString formXml(const QString &body)
{
    // The body must begin with exactly this name. Any other body yields an empty string, which
    // then fails the regular expression and contains checks that use it.
    const QString prefix = QStringLiteral("XMLContent=");
    if (!body.startsWith(prefix))
        return QString();
    // toLatin1 is enough because a percent-encoded body is plain ASCII; for example
    // "XMLContent=%3Cx%2F%3E" becomes "<x/>".
    return QUrl::fromPercentEncoding(body.mid(prefix.size()).toLatin1());
}

// The base string URI that was signed, decoded once: scheme://host/path.
QString signedUri(const QString &baseString)
{
    return QUrl::fromPercentEncoding(baseString.section(QLatin1Char('&'), 1, 1).toLatin1());
}

} // namespace

// QTEST_GUILESS_MAIN runs each private slot in turn, calling init before and cleanup after every
// test function and every data row.
class tst_Requests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestFamily_data();
    void requestFamily();
    void requestIdsAreConsecutive();
    void copyKeepsEverything();
    void responseCopyKeepsEverything();
    void registrationFollowsSim();
    void deviceDocumentsCarryTheDevicesIdentity_data();
    void deviceDocumentsCarryTheDevicesIdentity();
    void termsOfServiceQuery_data();
    void termsOfServiceQuery();
    void identifiersStayInTheirSegment_data();
    void identifiersStayInTheirSegment();
    void signedPathIsThePathSent_data();
    void signedPathIsThePathSent();

private:
    // Lives only between init and cleanup. Tests change its SIM status through info, and the
    // requests built meanwhile follow it: registrationFollowsSim shows the REST URL changing with
    // that status.
    std::unique_ptr<FixedDevice> mDevice;
    // Records each base string it signs in signedBases, which tests read back with first() or
    // last().
    TestSignatureProvider mProvider;
};

// Runs once before any test slot, so this HttpRequest is the first one built in the process; the
// check pins the first id handed out at 1001.
void tst_Requests::initTestCase()
{
    // Nothing has built a request yet in this process.
    const HttpRequest first(kConsumerKey, ReqNone);
    QCOMPARE(first.getRequestId(), 1001);
}

void tst_Requests::init()
{
    // A new device per test, so a SIM status set by one test never carries into the next.
    mDevice = std::make_unique<FixedDevice>();
    // Assigning a fresh provider empties signedBases from the previous row. The check in
    // requestFamily that exactly one base string was signed depends on this.
    mProvider = TestSignatureProvider();
    // requestFamily looks for "oauth_token%3Duser-token" in the signed base, which is this token
    // paired as oauth_token=user-token with the '=' percent-encoded.
    mProvider.token = QStringLiteral("user-token");
    mProvider.tokenSecret = QStringLiteral("token-secret");
}

void tst_Requests::cleanup()
{
    // Pairs with init, so no device outlives its test.
    mDevice.reset();
}

void tst_Requests::requestFamily_data()
{
    // The factory is called inside the test rather than here, so each row's request is built
    // against that row's fresh provider.
    QTest::addColumn<RequestFactory>("create");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path"); // below the REST root
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("tokenRequired");
    QTest::addColumn<QString>("bodyRoot"); // root element of the body, empty for none
    QTest::addColumn<QString>("language");

    const QString en = QStringLiteral("en");
    const QString acc = QStringLiteral("acc1");
    // Captured by value into the lambda, so the row keeps its own copy after this data function
    // returns.
    RegistrationInfoData registration;
    registration.userName = QStringLiteral("alice");
    registration.password = QStringLiteral("pw");
    registration.captchaImageText = QStringLiteral("xk3d");
    ProfileInfo profile;
    profile.setFirstName(QStringLiteral("Alice"));
    profile.setSecurityQuestionId(QStringLiteral("q7"));
    profile.setSecurityAnswer(QStringLiteral("Rex"));
    // Held in a shared_ptr so the lambdas that capture it by copy keep the ProfileInfo alive after
    // this function returns; updateProfile and updateSecurityQuestion share it.
    auto p = std::make_shared<ProfileInfo>(profile, nullptr);

    // Each row gives the factory, the expected getRequestType as an int, the path after base(),
    // the verb, whether a token is signed in, the body root and the Accept-Language value. Type
    // numbers run 1 to 26 in row order, so they pin the enum values. Rows whose constructor takes
    // no language expect "en".
    QTest::newRow("signIn") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new SignInRequest(s, QStringLiteral("pw"), QStringLiteral("alice"), kConsumerKey, base(), ReqSignIn);
    }) << 1 << "tokens" << "POST" << false << "tokenCreationRequest" << en;
    // refreshToken and deleteToken (tokens/tok1) share a path and differ only in verb and type.
    QTest::newRow("refreshToken") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RefreshTokenRequest(s, QStringLiteral("tok1"), kConsumerKey, base(), ReqRefreshToken);
    }) << 2 << "tokens/tok1" << "PUT" << true << "" << en;
    QTest::newRow("userNameAvailability") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveUserNameAvailabilityRequest(s, kConsumerKey, base(), QStringLiteral("alice"));
    }) << 3 << "availability/alice" << "GET" << false << "" << en;
    QTest::newRow("captchaImage") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveCaptchaImageRequest(s, 200, 80, kConsumerKey, base());
    }) << 4 << "captchas" << "POST" << false << "captchaCreationRequest" << en;
    QTest::newRow("registerAccount") << RequestFactory([registration](ISignatureProvider &s) -> OAuthRequest * {
        return new RegisterAccountRequest(s, registration, QStringLiteral("cap1"), QByteArray("tag"), kConsumerKey,
                                          base(), ReqRegisterAccount);
    }) << 5 << "accounts" << "POST" << false << "registrationRequest" << en;
    QTest::newRow("securityQuestionList") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveSecurityQuestionListRequest(s, QStringLiteral("fi"), kConsumerKey, base());
    }) << 6 << "securityquestions" << "GET" << false << "" << "fi";
    QTest::newRow("detectPreAccount") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrievePreAccountInfoRequest(s, kConsumerKey, base());
    }) << 7 << "autodetection" << "POST" << false << "autoDetectionRequest" << en;
    // The query is part of the expected path, in the order lang, country, format, and
    // TermsFormatHtml is written as "html".
    QTest::newRow("termsOfService") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveTermsOfServiceRequest(s, QStringLiteral("svc1"), QStringLiteral("en"), QStringLiteral("GB"),
                                                 TermsFormatHtml, kConsumerKey, base());
    }) << 8 << "services/svc1?lang=en&country=GB&format=html" << "GET" << false << "" << en;
    QTest::newRow("deleteToken") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new DeleteTokenRequest(s, QStringLiteral("tok1"), kConsumerKey, base(), ReqDeleteToken);
    }) << 9 << "tokens/tok1" << "DELETE" << true << "" << en;
    QTest::newRow("sendResetMessage") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new SendResetMessageRequest(s, QStringLiteral("xk3d"), QStringLiteral("cap1"), QStringLiteral("rec1"),
                                           true, QStringLiteral("hello"), QByteArray("tag"), kConsumerKey, base());
    }) << 10 << "simplifiedpasswordrecovery/rec1/send" << "POST" << false << "simplifiedSendRecoveryMessageRequest" << en;
    // The path ends in a bare slash, so the address does not appear in the URL.
    QTest::newRow("emailAvailability") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveEmailIdAvailabilityRequest(s, QStringLiteral("a@example.com"), QByteArray("tag"),
                                                      kConsumerKey, base());
    }) << 11 << "emailavailability/" << "POST" << false << "emailAvailabilityRequest" << en;
    QTest::newRow("consentQueryVariant") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new ConsentQueryVariantRequest(s, kConsumerKey, base());
    }) << 12 << "consentqueryvariant" << "POST" << false << "consentQueryVariantRequest" << en;
    // The password recovery rows carry the user name in the path and need no token, while every
    // accounts/acc1 and terms/acc1 row requires one.
    QTest::newRow("resetPassword") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new ResetPasswordRequest(s, QStringLiteral("alice"), QStringLiteral("sectok"), QStringLiteral("Rex"),
                                        QStringLiteral("newpw"), kConsumerKey, base(), ReqResetPassword,
                                        QStringLiteral("de"));
    }) << 13 << "simplifiedpasswordrecovery/alice/change" << "PUT" << false << "simplifiedChangePasswordRequest" << "de";
    QTest::newRow("retrieveSecurityQuestion") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveSecurityQuestionRequest(s, QStringLiteral("alice"), kConsumerKey, base(),
                                                   ReqRetrieveSecurityQuestion, QStringLiteral("sv"));
    }) << 14 << "simplifiedpasswordrecovery/alice/question" << "GET" << false << "" << "sv";
    // changePassword, updateProfile, updateSecurityQuestion and setUserName all PUT to
    // accounts/acc1/profile with root profileUpdateRequest; here only their type numbers tell them
    // apart.
    QTest::newRow("changePassword") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new ChangePasswordRequest(s, acc, QStringLiteral("newpw"), kConsumerKey, base(), ReqChangePassword);
    }) << 15 << "accounts/acc1/profile" << "PUT" << true << "profileUpdateRequest" << en;
    QTest::newRow("retrieveMarketingConsent") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveMarketingConsentInfoRequest(s, acc, kConsumerKey, base(), ReqRetrieveMarketingConsent);
    }) << 16 << "accounts/acc1/marketing" << "GET" << true << "" << en;
    QTest::newRow("updateMarketingConsent") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateMarketingConsentInfoRequest(s, MarketingConsentInfo(true, false), acc, kConsumerKey, base(),
                                                     ReqUpdateMarketingConsent);
    }) << 17 << "accounts/acc1/marketing" << "PUT" << true << "marketingConsentUpdateRequest" << en;
    QTest::newRow("retrieveContacts") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveContactsInfoRequest(s, acc, kConsumerKey, base(), ReqRetrieveContactsInfo);
    }) << 18 << "accounts/acc1/contacts" << "GET" << true << "" << en;
    QTest::newRow("updateContacts") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateContactsInfoRequest(s, ContactsInfo(), acc, kConsumerKey, base(), ReqUpdateContactsInfo);
    }) << 19 << "accounts/acc1/contacts" << "PUT" << true << "contactsUpdateRequest" << en;
    QTest::newRow("retrieveTermsAcceptance") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrieveTermsAcceptanceRequest(s, acc, kConsumerKey, base(), ReqRetrieveTermsAcceptance,
                                                  QStringLiteral("fr"));
    }) << 20 << "terms/acc1" << "GET" << true << "" << "fr";
    QTest::newRow("updateTermsAcceptance") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateTermsAcceptanceRequest(s, TermsAcceptanceData{true, true, false}, acc, kConsumerKey, base(),
                                                ReqUpdateTermsAcceptance);
    }) << 21 << "terms/acc1" << "POST" << true << "termsUpdateRequest" << en;
    QTest::newRow("downloadProfile") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new DownloadProfileRequest(s, acc, kConsumerKey, base(), ReqDownloadProfile);
    }) << 22 << "accounts/acc1/profile" << "GET" << true << "" << en;
    QTest::newRow("updateProfile") << RequestFactory([acc, p](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateProfileRequest(s, *p, acc, kConsumerKey, base(), ReqUpdateProfile);
    }) << 23 << "accounts/acc1/profile" << "PUT" << true << "profileUpdateRequest" << en;
    QTest::newRow("updateSecurityQuestion") << RequestFactory([acc, p](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateSecurityQuestion(s, *p, acc, kConsumerKey, base(), ReqUpdateSecurityQuestion);
    }) << 24 << "accounts/acc1/profile" << "PUT" << true << "profileUpdateRequest" << en;
    QTest::newRow("setUserName") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new SetUserNameRequest(s, QStringLiteral("bob"), acc, kConsumerKey, base(), ReqSetUserName);
    }) << 25 << "accounts/acc1/profile" << "PUT" << true << "profileUpdateRequest" << en;
    QTest::newRow("updateDeviceInfo") << RequestFactory([acc](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateDeviceInfoRequest(s, acc, kConsumerKey, base());
    }) << 26 << "accounts/acc1/devices" << "POST" << true << "devicesUpdateRequest" << en;
}

void tst_Requests::requestFamily()
{
    QFETCH(RequestFactory, create);
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(QString, verb);
    QFETCH(bool, tokenRequired);
    QFETCH(QString, bodyRoot);
    QFETCH(QString, language);

    // The factory returns a raw pointer; the unique_ptr takes ownership so each row deletes its
    // request.
    const std::unique_ptr<OAuthRequest> request(create(mProvider));
    QCOMPARE(int(request->getRequestType()), type);
    QCOMPARE(request->getConsumerKey(), kConsumerKey);
    // FullyEncoded makes any percent escapes compare exactly as written in the path column.
    QCOMPARE(request->getUrl().toString(QUrl::FullyEncoded), base() + path);
    QCOMPARE(request->getTypOfRequest(), verb);
    QCOMPARE(request->isTokenRequired(), tokenRequired);

    // An empty root means no body at all, including for PUT and DELETE rows such as refreshToken
    // and deleteToken.
    if (bodyRoot.isEmpty()) {
        QCOMPARE(request->getHttpBody(), QString());
    } else {
        const QString xml = formXml(request->getHttpBody());
        // The XML declaration must come first, and the root element must open with xmlns as its
        // first attribute. For the signIn row this matches "<?xml ...?><tokenCreationRequest
        // xmlns=".
        const QRegularExpression document(QStringLiteral("^<\\?xml [^>]*\\?><%1 xmlns=").arg(bodyRoot));
        QVERIFY2(document.match(xml).hasMatch(), qPrintable(xml));
    }

    const QMap<QString, QString> headers = request->getHeaders();
    QCOMPARE(headers.value(QStringLiteral("Accept-Language")), language);
    // Form encoding is expected even for GET and DELETE rows, matching the XMLContent= form body.
    QCOMPARE(headers.value(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    QVERIFY(headers.value(QStringLiteral("Authorization")).startsWith(QStringLiteral("OAuth realm=")));
    // Signed once, over the method POST whatever the verb.
    QCOMPARE(mProvider.signedBases.size(), 1);
    QVERIFY(mProvider.signedBases.first().startsWith(QStringLiteral("POST&")));
    // The token appears in the signed parameters exactly when the row requires one; other rows
    // must sign no oauth_token even though the provider holds one.
    QCOMPARE(mProvider.signedBases.first().contains(QStringLiteral("oauth_token%3Duser-token")), tokenRequired);
}

void tst_Requests::requestIdsAreConsecutive()
{
    // Three requests of different classes built back to back draw from one counter, so ids rise by
    // one per construction whatever the class. Only differences are compared, so ids used by
    // earlier tests do not matter.
    const DownloadProfileRequest first(mProvider, QStringLiteral("acc1"), kConsumerKey, base());
    const HttpRequest plain(kConsumerKey, ReqNone);
    const RefreshTokenRequest third(mProvider, QStringLiteral("tok"), kConsumerKey, base());
    QCOMPARE(plain.getRequestId(), first.getRequestId() + 1);
    QCOMPARE(third.getRequestId(), first.getRequestId() + 2);
}

void tst_Requests::copyKeepsEverything()
{
    QObject parent;
    // The parent is set only while copying and then cleared, so the request is owned by the
    // unique_ptr alone.
    const std::unique_ptr<OAuthRequest> request(new SetUserNameRequest(mProvider, QStringLiteral("bob"),
                                                                       QStringLiteral("acc1"), kConsumerKey, base()));
    request->setParent(&parent);
    // Copying through the HttpRequest base drops the SetUserNameRequest part. The checks below
    // show that URL, verb, body and headers survive in the base, and that the copy keeps the
    // original's id rather than drawing a new one.
    const HttpRequest copy(*request);
    request->setParent(nullptr);

    QCOMPARE(copy.getRequestId(), request->getRequestId());
    QCOMPARE(copy.getUrl(), request->getUrl());
    QCOMPARE(copy.getTypOfRequest(), QStringLiteral("PUT"));
    QVERIFY(!copy.getHttpBody().isEmpty());
    QCOMPARE(copy.getHttpBody(), request->getHttpBody());
    QCOMPARE(copy.getHeaders(), request->getHeaders());
    QCOMPARE(copy.getConsumerKey(), kConsumerKey);
    QCOMPARE(copy.getRequestType(), ReqSetUserName);
    // The copy takes the original's QObject parent as well.
    QCOMPARE(copy.parent(), &parent);
}

void tst_Requests::responseCopyKeepsEverything()
{
    // Before setServerTime is called, the server time must lie between one second before
    // construction and now, in UTC.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    HttpResponse response(QNetworkReply::TimeoutError, QStringLiteral("<x/>"), kConsumerKey, 1234);
    QVERIFY(response.getServerTime() >= before);
    QVERIFY(response.getServerTime() <= QDateTime::currentDateTimeUtc());
    const QDateTime server(QDate(2011, 3, 1), QTime(10, 20, 30), Qt::UTC);
    // Overrides that default; the copy must carry this override rather than take a fresh time.
    response.setServerTime(server);

    const HttpResponse copy(response);
    QCOMPARE(copy.getData(), QStringLiteral("<x/>"));
    QCOMPARE(copy.errorCode(), QNetworkReply::TimeoutError);
    QCOMPARE(copy.getConsumerKey(), kConsumerKey);
    QCOMPARE(copy.getRequestId(), 1234);
    QCOMPARE(copy.getServerTime(), server);
}

void tst_Requests::registrationFollowsSim()
{
    RegistrationInfoData registration;
    registration.userName = QStringLiteral("alice");
    registration.captchaImageText = QStringLiteral("xk3d");
    mDevice->info->setSimStatus(KestPlatform::SimNotAvailable);
    // With no SIM the request takes the plain accounts path and owns exactly one DeviceInfoUtil
    // child.
    RegisterAccountRequest request(mProvider, registration, QStringLiteral("cap1"), QByteArray(), kConsumerKey, base());
    QCOMPARE(request.findChildren<DeviceInfoUtil *>().size(), 1);
    QCOMPARE(request.getUrl().toString(), base() + QStringLiteral("accounts"));
    QVERIFY(formXml(request.getHttpBody()).contains(QStringLiteral("<registrationRequest ")));

    // A locked SIM counts as present: the same request now registers by phone activation.
    mDevice->info->setSimStatus(KestPlatform::SimLocked);
    // getRestURL reads the SIM status on each call, but getUrl and the body change only after
    // createOAuthRequest rebuilds them; the last check shows the rebuild also re-signs against the
    // new path.
    QCOMPARE(request.getRestURL(), base() + QStringLiteral("phoneactivationregistration"));
    request.createOAuthRequest();
    QCOMPARE(request.getUrl().toString(), base() + QStringLiteral("phoneactivationregistration"));
    const QString xml = formXml(request.getHttpBody());
    QVERIFY(xml.contains(QStringLiteral("<phoneActivationRegistrationRequest ")));
    QVERIFY(xml.contains(QStringLiteral("<mobilePhoneSerialNumber>490154203237518</mobilePhoneSerialNumber>")));
    QVERIFY(signedUri(mProvider.signedBases.last()).endsWith(QStringLiteral("/phoneactivationregistration")));

    // Switching back changes getRestURL at once, with no rebuild, which confirms it is worked out
    // on each call.
    mDevice->info->setSimStatus(KestPlatform::SimNotAvailable);
    QCOMPARE(request.getRestURL(), base() + QStringLiteral("accounts"));
}

void tst_Requests::deviceDocumentsCarryTheDevicesIdentity_data()
{
    QTest::addColumn<RequestFactory>("create");
    QTest::newRow("pre-account detection") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new RetrievePreAccountInfoRequest(s, kConsumerKey, base());
    });
    QTest::newRow("consent query variant") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new ConsentQueryVariantRequest(s, kConsumerKey, base());
    });
    QTest::newRow("phone activation registration") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        RegistrationInfoData registration;
        registration.userName = QStringLiteral("alice");
        registration.serviceTag = QByteArrayLiteral("tag");
        // Built with no captcha id. With the SIM set available by the test, this row expects the
        // same identity elements as the other device documents.
        return new RegisterAccountRequest(s, registration, QString(), registration.serviceTag, kConsumerKey, base());
    });
    QTest::newRow("device update") << RequestFactory([](ISignatureProvider &s) -> OAuthRequest * {
        return new UpdateDeviceInfoRequest(s, QStringLiteral("acc-1"), kConsumerKey, base());
    });
}

// From the device's SIM into the body, each code in its own element: the
// home network of FixedDevice is MCC 244, MNC 91, IMSI 244 91 1234567890.
void tst_Requests::deviceDocumentsCarryTheDevicesIdentity()
{
    QFETCH(RequestFactory, create);
    // With a single SIM available, every document must hold the serial number, mcc, mnc and hashed
    // MSIN as adjacent elements in exactly this order.
    mDevice->info->setSimStatus(KestPlatform::SingleSimAvailable);
    const std::unique_ptr<OAuthRequest> request(create(mProvider));
    const QString xml = formXml(request->getHttpBody());
    QVERIFY2(xml.contains(QStringLiteral("<mobilePhoneSerialNumber>490154203237518</mobilePhoneSerialNumber>"
                                         "<mcc>244</mcc><mnc>91</mnc>"
                                         "<hashedMSIN>AbMHrLpPVPVar8M7sGu79sqAPpo=</hashedMSIN>")),
             qPrintable(xml));
}

void tst_Requests::termsOfServiceQuery_data()
{
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("path");

    // Format 0 is written "text" and 1 "html". An empty language or country is left out of the
    // query rather than sent empty, and format always comes last.
    QTest::newRow("format alone") << "svc" << "" << "" << 0 << "services/svc?format=text";
    QTest::newRow("language only") << "svc" << "fi" << "" << 1 << "services/svc?lang=fi&format=html";
    QTest::newRow("country only") << "svc" << "" << "FI" << 0 << "services/svc?country=FI&format=text";
    // Format 7 has no name and falls back to "unknown" instead of failing.
    QTest::newRow("unknown format still builds") << "svc" << "en" << "US" << 7
                                                 << "services/svc?lang=en&country=US&format=unknown";
    // Values that would add or cut parameters stay inside their own value.
    QTest::newRow("language with a parameter") << "svc" << "en&format=html" << "" << 0
                                               << "services/svc?lang=en%26format%3Dhtml&format=text";
    QTest::newRow("country with a fragment") << "svc" << "" << "FI#x" << 0 << "services/svc?country=FI%23x&format=text";
    // The service id is a path segment, so its '?' and '=' are escaped and the real query still
    // begins after it.
    QTest::newRow("service id with a query") << "a?lang=xx" << "" << "" << 0 << "services/a%3Flang%3Dxx?format=text";
}

void tst_Requests::termsOfServiceQuery()
{
    QFETCH(QString, serviceId);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(int, format);
    QFETCH(QString, path);

    const RetrieveTermsOfServiceRequest request(mProvider, serviceId, language, country, TermsFormat(format),
                                                kConsumerKey, base());
    // A GET request: the parameters travel only in the URL, so the body stays empty.
    QCOMPARE(request.getUrl().toString(QUrl::FullyEncoded), base() + path);
    QCOMPARE(request.getHttpBody(), QString());
    // The query is signed as decoded pairs, each re-encoded once.
    const QString signedParameters = QUrl::fromPercentEncoding(
        mProvider.signedBases.last().section(QLatin1Char('&'), 2).toLatin1());
    if (!language.isEmpty())
        QVERIFY(signedParameters.contains(QStringLiteral("lang=") + OAuthRequest::urlEncode(language) + QLatin1Char('&')));
    QVERIFY(signedParameters.startsWith(country.isEmpty() ? QStringLiteral("format=")
                                                          : QStringLiteral("country=") + OAuthRequest::urlEncode(country)));
}

void tst_Requests::identifiersStayInTheirSegment_data()
{
    QTest::addColumn<IdentifiedRequestFactory>("create");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("segment");

    using Create = IdentifiedRequestFactory;
    // Each shape pairs a request class with the literal text around the identifier in its path.
    // All 10 shapes are crossed with all 6 identifiers below, giving 60 rows.
    const struct {
        const char *name;
        Create create;
        const char *prefix;
        const char *suffix;
    } shapes[] = {
        {"refreshToken", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new RefreshTokenRequest(s, id, kConsumerKey, base()); }, "tokens/", ""},
        {"deleteToken", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new DeleteTokenRequest(s, id, kConsumerKey, base()); }, "tokens/", ""},
        {"userNameAvailability", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new RetrieveUserNameAvailabilityRequest(s, kConsumerKey, base(), id); }, "availability/", ""},
        {"sendResetMessage", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new SendResetMessageRequest(s, QString(), QString(), id, false, QString(), QByteArray("t"),
                                                kConsumerKey, base()); }, "simplifiedpasswordrecovery/", "/send"},
        {"resetPassword", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new ResetPasswordRequest(s, id, QStringLiteral("st"), QString(), QStringLiteral("pw"),
                                             kConsumerKey, base()); }, "simplifiedpasswordrecovery/", "/change"},
        {"retrieveSecurityQuestion", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new RetrieveSecurityQuestionRequest(s, id, kConsumerKey, base()); },
         "simplifiedpasswordrecovery/", "/question"},
        {"downloadProfile", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new DownloadProfileRequest(s, id, kConsumerKey, base()); }, "accounts/", "/profile"},
        {"retrieveContacts", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new RetrieveContactsInfoRequest(s, id, kConsumerKey, base()); }, "accounts/", "/contacts"},
        {"updateDeviceInfo", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new UpdateDeviceInfoRequest(s, id, kConsumerKey, base()); }, "accounts/", "/devices"},
        {"retrieveTermsAcceptance", [](ISignatureProvider &s, const QString &id) -> OAuthRequest * {
             return new RetrieveTermsAcceptanceRequest(s, id, kConsumerKey, base()); }, "terms/", ""},
    };
    // segment is the fully encoded form expected in the path. '/', '?', '#', '%' and space are
    // escaped, non-ASCII is sent as UTF-8 bytes (ü as %C3%BC), and the unreserved characters in
    // "Ab-9._~" stay as they are.
    const struct {
        const char *name;
        QString identifier;
        const char *segment;
    } identifiers[] = {
        {"traversal", QStringLiteral("../accounts/x"), "..%2Faccounts%2Fx"},
        {"query", QStringLiteral("a/b?c"), "a%2Fb%3Fc"},
        {"fragment", QStringLiteral("x#frag"), "x%23frag"},
        {"percent", QStringLiteral("50%41"), "50%2541"},
        {"non-ascii and blank", QStringLiteral("\u00fc \u00e9"), "%C3%BC%20%C3%A9"},
        {"plain", QStringLiteral("Ab-9._~"), "Ab-9._~"},
    };
    for (const auto &shape : shapes) {
        for (const auto &id : identifiers) {
            QTest::addRow("%s %s", shape.name, id.name)
                << shape.create << QString::fromLatin1(shape.prefix) << QString::fromLatin1(shape.suffix)
                << id.identifier << QString::fromLatin1(id.segment);
        }
    }
}

void tst_Requests::identifiersStayInTheirSegment()
{
    QFETCH(IdentifiedRequestFactory, create);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, identifier);
    QFETCH(QString, segment);

    const std::unique_ptr<OAuthRequest> request(create(mProvider, identifier));
    const QUrl url = request->getUrl();
    // The path of base() is the REST root, so downloadProfile with "x#frag" expects root +
    // "accounts/x%23frag/profile".
    const QString expectedPath = QUrl(base()).path() + prefix + segment + suffix;
    QCOMPARE(url.path(QUrl::FullyEncoded), expectedPath);
    // No query and no fragment means a '?' or '#' in the id did not split the URL.
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    // Decoding the expected segment must give back the id exactly, so the encoding loses nothing.
    QCOMPARE(QUrl::fromPercentEncoding(segment.toUtf8()), identifier);
    // The signature covers that same path.
    QCOMPARE(signedUri(mProvider.signedBases.last()), QStringLiteral("https://") + AccountService::host() + expectedPath);
}

void tst_Requests::signedPathIsThePathSent_data()
{
    QTest::addColumn<QString>("accountId");
    QTest::newRow("traversal") << QStringLiteral("../accounts/x");
    QTest::newRow("query") << QStringLiteral("a/b?c=d");
    QTest::newRow("fragment") << QStringLiteral("x#y");
    QTest::newRow("percent") << QStringLiteral("50%2F");
    QTest::newRow("non-ascii") << QStringLiteral("J\u00fcrgen \u20ac");
    // Qt resolves dot segments on the wire, and no escape keeps them (QUrl
    // decodes %2E): such an id leaves its place, but is still signed as sent.
    QTest::newRow("dots") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("three dots") << QStringLiteral("...");
    QTest::newRow("empty") << QString();
}

// What Qt's HTTP stack puts on the request line must be what was signed,
// byte for byte, or the service rejects the signature.
void tst_Requests::signedPathIsThePathSent()
{
    QFETCH(QString, accountId);

    // Listens on loopback with a port the system picks; the request goes there over plain http so
    // its raw request line can be read.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString localBase = QStringLiteral("http://127.0.0.1:%1/rest/1.0/").arg(server.serverPort());
    // The expected signed URI below has no port, so the signer leaves the port out of its base
    // string.
    const DownloadProfileRequest request(mProvider, accountId, kConsumerKey, localBase);

    QNetworkAccessManager manager;
    // With no proxy the connection goes straight to the server, and the request line carries the
    // path alone rather than an absolute URL.
    manager.setProxy(QNetworkProxy::NoProxy);
    // POST with an empty body; every base string is signed with POST as well. The unique_ptr owns
    // the reply.
    std::unique_ptr<QNetworkReply> reply(manager.post(QNetworkRequest(request.getUrl()), QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket *socket = server.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(socket->canReadLine(), 5000);
    // A request line is "METHOD path HTTP/1.1", so a raw space in the path would give more than
    // three parts. Only the path, at index 1, is used.
    const QList<QByteArray> requestLine = socket->readLine().split(' ');
    QCOMPARE(requestLine.size(), 3);
    // Aborted once the line is read, so no response is awaited.
    reply->abort();

    const QString wirePath = QString::fromLatin1(requestLine.at(1));
    // Compares against the bytes Qt sent, after its own handling of dot segments, so the signer
    // must encode the path exactly as Qt does.
    QCOMPARE(signedUri(mProvider.signedBases.last()), QStringLiteral("http://127.0.0.1") + wirePath);
    // However dot segments move the id, the /profile suffix must still end the path.
    QVERIFY(wirePath.endsWith(QStringLiteral("/profile")));
}

// The GUILESS main still creates a QCoreApplication, whose event loop QTRY_VERIFY_WITH_TIMEOUT and
// QNetworkAccessManager rely on.
QTEST_GUILESS_MAIN(tst_Requests)
#include "tst_requests.moc"
