// Prints built requests as JSON for an independent OAuth 1.0 implementation
// to verify: wire URL, headers, body and the secrets the signer used.
#include "fixeddevice.h"
#include "testsignatureprovider.h"

#include "model/contactsinfo.h"
#include "model/profileinfo.h"
#include "rest/accountrequests.h"
#include "rest/accountservice.h"
#include "rest/availabilityrequests.h"
#include "rest/profilerequests.h"
#include "rest/recoveryrequests.h"
#include "rest/termsrequests.h"
#include "rest/tokenrequests.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <functional>
#include <memory>

using namespace ZuaRestHandler;

namespace {

// One request to dump: the credentials its provider signs with and a factory that builds the
// request against that provider. The consumer key is passed to the factory on its own, so one case
// can use a key with reserved characters.
struct Case
{
    // describe converts this with fromLatin1, so it is plain single-byte text.
    const char *name;
    QString consumerKey;
    QString consumerSecret;
    // Empty token and token secret mark cases where the provider holds no token; getToken then
    // returns an empty string.
    QString token;
    QString tokenSecret;
    // The returned request is owned by the caller; describe holds it in a unique_ptr.
    std::function<OAuthRequest *(ISignatureProvider &, const QString &consumerKey)> create;
};

// Every case builds against the Production server base URL.
QString base() { return AccountService::serverBaseUrl(AccountService::Production); }

// A new provider per case keeps signedBases empty at the start, so entry 0 is the base string of
// this request alone.
QJsonObject describe(const Case &c)
{
    TestSignatureProvider provider;
    provider.consumerSecret = c.consumerSecret;
    provider.token = c.token;
    provider.tokenSecret = c.tokenSecret;
    // The current time goes into signatures, so output differs between runs and the verifier must
    // rebuild from the dumped fields.
    provider.timeStamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // If the request never calls createSignature, signedBases.value(0) yields an empty string.
    const std::unique_ptr<OAuthRequest> request(c.create(provider, c.consumerKey));

    QJsonObject headers;
    // getHeaders returns a QMap, so headers are copied in key order.
    const QMap<QString, QString> map = request->getHeaders();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        headers.insert(it.key(), it.value());
    // consumer_secret, token_secret and token_required give the verifier what it needs to rebuild
    // the HMAC key as TestSignatureProvider does: the token secret is added only when a token is
    // required.
    return QJsonObject{
        {QStringLiteral("name"), QString::fromLatin1(c.name)},
        // What Qt's HTTP stack sends: the encoded form of the URL.
        {QStringLiteral("url"), QString::fromLatin1(request->getUrl().toEncoded())},
        {QStringLiteral("verb"), request->getTypOfRequest()},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), request->getHttpBody()},
        {QStringLiteral("consumer_secret"), c.consumerSecret},
        {QStringLiteral("token_secret"), c.tokenSecret},
        {QStringLiteral("token_required"), request->isTokenRequired()},
        {QStringLiteral("our_base_string"), provider.signedBases.value(0)},
    };
}

} // namespace

// FixedDevice keeps device-info and address headers constant, then the JSON array of all cases
// goes to stdout.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Lives to the end of main; its destructor restores the platform sources after output is
    // written.
    FixedDevice device;
    // Replaces the one address FixedDevice sets with two, so anything built from the address
    // source sees a list.
    device.setAddresses({QHostAddress(QStringLiteral("192.0.2.10")), QHostAddress(QStringLiteral("127.0.0.1"))});

    const QString key = QStringLiteral("client-key");
    const QString secret = QStringLiteral("consumer-secret");
    const QString token = QStringLiteral("nnch734d00sl2jdk");
    const QString tokenSecret = QStringLiteral("pfsferu6ol9j7j98");
    // Captured by reference in the profile update case; it lives in main alongside cases, so it
    // outlives every call to create.
    ProfileInfo profile;
    // Non-ASCII characters, '&', angle brackets and a quote test how the body carries markup and
    // UTF-8.
    profile.setFirstName(QStringLiteral("Zo\u00eb & Ann"));
    profile.setLastName(QStringLiteral("<O'Neil>"));
    profile.setEmailAddress(QStringLiteral("zoe+tag@example.com"));

    const QList<Case> cases = {
        {"sign-in: body, no token", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // The password mixes non-ASCII with '&', a space and '='.
             return new SignInRequest(p, QStringLiteral("p\u00e4ss &word="), QStringLiteral("alice@example.com"), k, base());
         }},
        {"profile update: PUT, body with markup and UTF-8, token", key, secret, token, tokenSecret,
         [&profile](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new UpdateProfileRequest(p, profile, QStringLiteral("acc1"), k, base());
         }},
        {"profile download: GET, token", key, secret, token, tokenSecret,
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new DownloadProfileRequest(p, QStringLiteral("acc1"), k, base());
         }},
        {"token delete: DELETE, token in path", key, secret, token, tokenSecret,
         [token](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // The token is captured by value so the request path carries the same token the
             // provider signs with.
             return new DeleteTokenRequest(p, token, k, base());
         }},
        {"token refresh: PUT, no body", key, secret, token, tokenSecret,
         [token](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new RefreshTokenRequest(p, token, k, base());
         }},
        {"terms of service: query string", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new RetrieveTermsOfServiceRequest(p, QStringLiteral("svc 1"), QStringLiteral("en"),
                                                      QStringLiteral("GB"), TermsFormatHtml, k, base());
         }},
        {"terms of service: query values with reserved characters", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // Query values carry '&', '=', '+', a space, '%' and non-ASCII, to show how they land
             // in the wire URL and the base string.
             return new RetrieveTermsOfServiceRequest(p, QStringLiteral("svc"), QStringLiteral("en&x=1+2"),
                                                      QStringLiteral("F\u00ce %"), TermsFormatText, k, base());
         }},
        {"user name availability: hostile id in path", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // The id holds path, query and fragment separators, a percent escape and non-ASCII,
             // all passed into the path.
             return new RetrieveUserNameAvailabilityRequest(p, k, base(), QStringLiteral("../a/b?c=d#e %41 \u00fc"));
         }},
        {"profile download: account id with slash, token", key, secret, token, tokenSecret,
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new DownloadProfileRequest(p, QStringLiteral("../accounts/x"), k, base());
         }},
        {"token required, none held", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // The request needs a token but the provider returns an empty one.
             return new DownloadProfileRequest(p, QStringLiteral("acc1"), k, base());
         }},
        {"token held, not required", key, secret, token, tokenSecret,
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // The provider holds a token, but with tokenRequired false its HMAC key is the
             // consumer secret and '&' only.
             return new RetrieveSecurityQuestionRequest(p, QStringLiteral("alice"), k, base());
         }},
        {"reset password: PUT without token, body", key, secret, QString(), QString(),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             return new ResetPasswordRequest(p, QStringLiteral("alice"), QStringLiteral("st=1&2"),
                                             QStringLiteral("Rex"), QStringLiteral("new pw"), k, base());
         }},
        {"secrets and key with reserved characters", QStringLiteral("key/&= \u00e9"),
         QStringLiteral("c&s=%+ \u00e4"), QStringLiteral("t/k+n="), QStringLiteral("t&s=%\u20ac"),
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // Key and secrets carry reserved and non-ASCII characters; the provider encodes both
             // secrets with OAuthRequest::urlEncode before joining them.
             return new SetUserNameRequest(p, QStringLiteral("bob & eve"), QStringLiteral("acc1"), k, base());
         }},
        {"contacts update: PUT, empty lists, token", key, secret, token, tokenSecret,
         [](ISignatureProvider &p, const QString &k) -> OAuthRequest * {
             // A default ContactsInfo supplies the empty lists.
             return new UpdateContactsInfoRequest(p, ContactsInfo(), QStringLiteral("acc1"), k, base());
         }},
    };

    QJsonArray out;
    for (const Case &c : cases)
        out.append(describe(c));
    // The temporary QTextStream flushes when it is destroyed at the end of this statement.
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}
