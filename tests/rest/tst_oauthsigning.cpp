/*
 * Tests OAuth 1.0 HMAC-SHA1 request signing and the headers that OAuthRequest attaches to a
 * request. ProbeRequest lets each test choose URL, body, verb and whether a token is required, and
 * it signs itself as soon as it is constructed. The signing goes through a TestSignatureProvider
 * that supplies token, secrets and timestamp and records each base string it signs in signedBases.
 * Before each test a new FixedDevice is made and the provider is replaced by a fresh one, so
 * device details and recorded bases never carry over between test functions. The cases cover
 * percent-encoding, the base string, the Authorization header, user-agent caching and the
 * client-address headers.
 */
#include "fixeddevice.h"
#include "testsignatureprovider.h"

#include "rest/accountservice.h"
#include "rest/clientaddressheaders.h"
#include "rest/oauthrequest.h"
#include "rest/useragent.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace ZuaRestHandler;

// Registers the address list as a metatype so QTest can use it as a data column.
Q_DECLARE_METATYPE(QList<QHostAddress>)

namespace {

// A request whose URL, body, verb and token need are whatever the test says.
class ProbeRequest final : public OAuthRequest
{
public:
    // The base constructor gets an empty third argument and a fixed request kind. Signing is
    // started here, after the members are set, because virtual calls made during base construction
    // would not reach these overrides.
    ProbeRequest(ISignatureProvider &provider, const QString &consumerKey, const QString &url,
                 const QString &xml = QString(), bool tokenRequired = false,
                 const QString &verb = QStringLiteral("GET"))
        : OAuthRequest(provider, consumerKey, QString(), ReqDownloadProfile)
        , mUrl(url)
        , mXml(xml)
        , mTokenRequired(tokenRequired)
        , mVerb(verb)
    {
        createOAuthRequest();
    }

    // These four overrides are what the signing code reads for body, URL, verb and token use.
    QString createXMLMessage() const override { return mXml; }
    QString getRestURL() const override { return mUrl; }
    QString getHttpRequestType() const override { return mVerb; }
    bool isTokenRequired() const override { return mTokenRequired; }

private:
    QString mUrl;
    QString mXml;
    bool mTokenRequired;
    QString mVerb;
};

// Most tests use this URL; its host matches the realm that authorizationHeaderLayout checks.
const QString kUrl = QStringLiteral("https://account.kest.example/rest/1.0/accounts/acc1/profile");

QHostAddress ip(const char *text) { return QHostAddress(QString::fromLatin1(text)); }

} // namespace

class tst_OAuthSigning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void urlEncode_data();
    void urlEncode();
    void rfc5849ExampleBaseString();
    void baseStringUri_data();
    void baseStringUri();
    void bodyComesFirstDoubleEncoded();
    void tokenTakesPartOnlyWhenRequired_data();
    void tokenTakesPartOnlyWhenRequired();
    void authorizationHeaderLayout();
    void resigningRenewsNonceKeepsId();
    void userAgentHeader_data();
    void userAgentHeader();
    void userAgentIsReadOnce();
    void addressHeaders_data();
    void addressHeaders();
    void requestsCarryTheAddressHeaders();

private:
    std::unique_ptr<FixedDevice> mDevice;
    TestSignatureProvider mProvider;
};

// Runs before every test function and every data row. Assigning a default-constructed provider
// clears the token, the secrets and the recorded base strings.
void tst_OAuthSigning::init()
{
    mDevice = std::make_unique<FixedDevice>();
    mProvider = TestSignatureProvider();
}

void tst_OAuthSigning::cleanup()
{
    // Destroys the device after each test, so the next init starts from a new one.
    mDevice.reset();
}

void tst_OAuthSigning::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("unreserved stay") << "AZaz09-._~" << "AZaz09-._~";
    // Blanks must become %20; the form-style + would be read back as a literal plus by OAuth
    // decoding.
    QTest::newRow("blank is %20, not +") << "a b" << "a%20b";
    QTest::newRow("percent") << "100%" << "100%25";
    QTest::newRow("plus") << "a+b" << "a%2Bb";
    QTest::newRow("gen-delims") << ":/?#[]@" << "%3A%2F%3F%23%5B%5D%40";
    QTest::newRow("sub-delims") << "!$&'()*+,;=" << "%21%24%26%27%28%29%2A%2B%2C%3B%3D";
    QTest::newRow("braces of a nonce") << "{x}" << "%7Bx%7D";
    // Non-ASCII text is encoded as UTF-8 bytes in upper-case hex: U+00E4 is C3 A4, giving %C3%A4.
    QTest::newRow("two-byte UTF-8") << QStringLiteral("\u00e4") << "%C3%A4";
    QTest::newRow("three-byte UTF-8") << QStringLiteral("\u20ac") << "%E2%82%AC";
    QTest::newRow("four-byte UTF-8") << QString::fromUtf8("\xf0\x9f\x98\x80") << "%F0%9F%98%80";
    QTest::newRow("control and DEL") << QStringLiteral("\n\x7f") << "%0A%7F";
}

void tst_OAuthSigning::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(OAuthRequest::urlEncode(text), encoded);
}

// RFC 5849 section 3.4.1.1, with the example's query parameters (its body
// parameters are not ours: our body is the one field "XMLContent") and the
// oauth_version this system always sends.
void tst_OAuthSigning::rfc5849ExampleBaseString()
{
    // Trace of the expected base: the query values are decoded once and then encoded in sorted
    // order, so b5's "%3D%253D" becomes "=%3D", then "%3D%253D", and finally "%253D%25253D" inside
    // the base. a2's "r%20b" ends up as "r%2520b", and "c@" with an empty value ends up as
    // "c%2540%3D". The base includes oauth_token here, with the final argument true.
    mProvider.token = QStringLiteral("kkk9d7dh3k39sjv7");
    const QString url = QStringLiteral("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b");
    const ProbeRequest request(mProvider, QStringLiteral("9djdj82h48djs9d2"), url);
    // Calling createSignatureBase directly with a given nonce and timestamp makes the result fully
    // determined.
    QCOMPARE(request.createSignatureBase(QStringLiteral("7d8f3e4a"), QStringLiteral("137131201"), url, QString(),
                                         QStringLiteral("POST"), true),
             QStringLiteral("POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3Da%26b5%3D%253D%25253D"
                            "%26c%2540%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a"
                            "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201"
                            "%26oauth_token%3Dkkk9d7dh3k39sjv7%26oauth_version%3D1.0"));
}

void tst_OAuthSigning::baseStringUri_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("encodedUri");

    // RFC 5849 section 3.4.1.2: lower-case scheme and host, default port
    // dropped, escapes in the path kept as they are.
    QTest::newRow("rfc5849 3.4.1.2") << "http://EXAMPLE.COM:80/r%20v/X?id=123" << "http%3A%2F%2Fexample.com%2Fr%2520v%2FX";
    // "%2F" and "%3F" in the path are kept as they are and encoded once more, which gives %252F
    // and %253F.
    QTest::newRow("encoded slash stays encoded") << "https://h.example/rest/1.0/tokens/a%2Fb%3Fc"
                                                 << "https%3A%2F%2Fh.example%2Frest%2F1.0%2Ftokens%2Fa%252Fb%253Fc";
    QTest::newRow("fragment and user info dropped") << "https://u:p@h.example/a#frag" << "https%3A%2F%2Fh.example%2Fa";
    // Qt resolves dot segments before sending; the signature covers the result.
    QTest::newRow("dot segments resolved") << "https://h.example/a/../b/./c" << "https%3A%2F%2Fh.example%2Fb%2Fc";
    // This service signs without the port, whatever it is.
    QTest::newRow("other port dropped") << "https://localhost:47443/rest/1.0/tokens" << "https%3A%2F%2Flocalhost%2Frest%2F1.0%2Ftokens";
}

void tst_OAuthSigning::baseStringUri()
{
    QFETCH(QString, url);
    QFETCH(QString, encodedUri);
    const ProbeRequest request(mProvider, QStringLiteral("k"), url);
    const QString base = request.createSignatureBase(QStringLiteral("n"), QStringLiteral("1"), url, QString(),
                                                     QStringLiteral("POST"), false);
    // The encoded URI is the second of the three parts joined by literal '&'. The '&' characters
    // inside each part are encoded as %26, so there are only two separators.
    QCOMPARE(base.section(QLatin1Char('&'), 1, 1), encodedUri);
}

void tst_OAuthSigning::bodyComesFirstDoubleEncoded()
{
    // Trace: '<' becomes %3C, '&' becomes %26, and 'ü' becomes %C3%BC in the body. In the base
    // string each '%' is encoded again as %25. XMLContent sorts before the oauth_ parameters
    // because upper-case 'X' comes before lower-case 'o'.
    const QString xml = QStringLiteral("<a>x&amp;\u00fc</a>");
    const ProbeRequest request(mProvider, QStringLiteral("k"), kUrl, xml, false, QStringLiteral("PUT"));
    QCOMPARE(request.getHttpBody(), QStringLiteral("XMLContent=%3Ca%3Ex%26amp%3B%C3%BC%3C%2Fa%3E"));

    const QString base = request.createSignatureBase(QStringLiteral("n"), QStringLiteral("1"), kUrl, xml,
                                                     QStringLiteral("put"), false);
    QCOMPARE(base, QStringLiteral("PUT&https%3A%2F%2Faccount.kest.example%2Frest%2F1.0%2Faccounts%2Facc1%2Fprofile&"
                                  "XMLContent%3D%253Ca%253Ex%2526amp%253B%25C3%25BC%253C%252Fa%253E"
                                  "%26oauth_consumer_key%3Dk%26oauth_nonce%3Dn%26oauth_signature_method%3DHMAC-SHA1"
                                  "%26oauth_timestamp%3D1%26oauth_version%3D1.0"));
    // The request signed itself over POST, the method on the wire.
    QVERIFY(mProvider.signedBases.last().startsWith(QStringLiteral("POST&https%3A")));
    QVERIFY(mProvider.signedBases.last().contains(QStringLiteral("&XMLContent%3D%253Ca%253Ex")));
}

void tst_OAuthSigning::tokenTakesPartOnlyWhenRequired_data()
{
    QTest::addColumn<bool>("tokenRequired");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("tokenSent");

    // The token is sent only when the request requires it and the provider holds a non-empty one;
    // both the signed base and the header must agree.
    QTest::newRow("required and held") << true << "tok" << true;
    QTest::newRow("required, none held") << true << "" << false;
    QTest::newRow("held, not required") << false << "tok" << false;
}

void tst_OAuthSigning::tokenTakesPartOnlyWhenRequired()
{
    QFETCH(bool, tokenRequired);
    QFETCH(QString, token);
    QFETCH(bool, tokenSent);

    mProvider.token = token;
    // The token secret is set only together with a token, so the "none held" row has no secret
    // either.
    mProvider.tokenSecret = token.isEmpty() ? QString() : QStringLiteral("token-secret");
    const ProbeRequest request(mProvider, QStringLiteral("k"), kUrl, QString(), tokenRequired);
    QCOMPARE(mProvider.signedBases.last().contains(QStringLiteral("oauth_token")), tokenSent);
    QCOMPARE(request.getHeaders().value(QStringLiteral("Authorization")).contains(QStringLiteral("oauth_token=")),
             tokenSent);
}

void tst_OAuthSigning::authorizationHeaderLayout()
{
    mProvider.token = QStringLiteral("tok/1");
    mProvider.tokenSecret = QStringLiteral("s&=\u00e4");
    mProvider.consumerSecret = QStringLiteral("c s");
    const ProbeRequest request(mProvider, QStringLiteral("my key&"), kUrl, QString(), true);

    // The fields follow a fixed order, and every value except the signature is percent-encoded:
    // "my key&" becomes my%20key%26, and the braced UUID nonce becomes %7B…%7D. The signature has
    // 28 Base64 characters with one '=', which is the length of a 20-byte SHA-1 digest.
    const QRegularExpression layout(QStringLiteral(
        "^OAuth realm=\"https://account\\.kest\\.example\", oauth_consumer_key=\"my%20key%26\", "
        "oauth_nonce=\"%7B[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}%7D\", "
        "oauth_timestamp=\"1300000000\", oauth_signature=\"([A-Za-z0-9+/]{27}=)\", "
        "oauth_signature_method=\"HMAC-SHA1\", oauth_version=\"1.0\", oauth_token=\"tok%2F1\"$"));
    const QString header = request.getHeaders().value(QStringLiteral("Authorization"));
    const QRegularExpressionMatch match = layout.match(header);
    QVERIFY2(match.hasMatch(), qPrintable(header));
    QCOMPARE(AccountService::realm(), QStringLiteral("https://account.kest.example"));
    // The signature travels exactly as the provider made it (Base64, not encoded).
    QCOMPARE(mProvider.signedBases.size(), 1);
    // The HMAC key is the encoded consumer secret, '&', then the encoded token secret: "c s"
    // becomes c%20s and "s&=ä" becomes s%26%3D%C3%A4.
    QCOMPARE(match.captured(1), CryptographicUtils::HMACSHA1(mProvider.signedBases.last(),
                                                             QStringLiteral("c%20s&s%26%3D%C3%A4")));
}

void tst_OAuthSigning::resigningRenewsNonceKeepsId()
{
    // Signing the same request again with a new timestamp must change the header but keep the
    // request id and body; "<a/>" stays encoded as %3Ca%2F%3E.
    ProbeRequest request(mProvider, QStringLiteral("k"), kUrl, QStringLiteral("<a/>"));
    const QString first = request.getHeaders().value(QStringLiteral("Authorization"));
    const int id = request.getRequestId();
    mProvider.timeStamp = QStringLiteral("1300000999");
    request.createOAuthRequest();
    const QString second = request.getHeaders().value(QStringLiteral("Authorization"));
    QVERIFY(second != first);
    QVERIFY(second.contains(QStringLiteral("oauth_timestamp=\"1300000999\"")));
    QCOMPARE(request.getRequestId(), id);
    QCOMPARE(request.getHttpBody(), QStringLiteral("XMLContent=%3Ca%2F%3E"));
}

void tst_OAuthSigning::userAgentHeader_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("userAgent");

    // The user agent is "ZoVA/2.0 (" + manufacturer + model + "/" + firmware + ")". The
    // placeholder row checks that '%' sequences in device strings reach the header unchanged.
    QTest::newRow("device") << "Kest" << "K1" << "1.2.3" << "ZoVA/2.0 (KestK1/1.2.3)";
    QTest::newRow("nothing known") << "" << "" << "" << "ZoVA/2.0 (/)";
    QTest::newRow("placeholders stay literal") << "%1" << "%2x" << "%5" << "ZoVA/2.0 (%1%2x/%5)";
}

void tst_OAuthSigning::userAgentHeader()
{
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(QString, firmware);
    QFETCH(QString, userAgent);

    mDevice->info->setManufacturer(manufacturer);
    mDevice->info->setModel(model);
    mDevice->info->setFirmwareVersion(firmware);
    // The user agent is cached, so the cache must be cleared for the new device strings to be
    // read.
    UserAgent::clearCache();
    const ProbeRequest request(mProvider, QStringLiteral("k"), kUrl);
    const QMap<QString, QString> headers = request.getHeaders();
    QCOMPARE(headers.value(QStringLiteral("X-Taliq-Original-User-Agent")), userAgent);
    // These two headers are the same whatever the device reports.
    QCOMPARE(headers.value(QStringLiteral("Accept-Language")), QStringLiteral("en"));
    QCOMPARE(headers.value(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
}

void tst_OAuthSigning::userAgentIsReadOnce()
{
    const ProbeRequest first(mProvider, QStringLiteral("k"), kUrl);
    // The model changes between the first and second request, but the second header still shows
    // the cached K1 until clearCache is called.
    mDevice->info->setModel(QStringLiteral("K2"));
    const ProbeRequest second(mProvider, QStringLiteral("k"), kUrl);
    QCOMPARE(second.getHeaders().value(QStringLiteral("X-Taliq-Original-User-Agent")),
             QStringLiteral("ZoVA/2.0 (KestK1/1.2.3)"));
    UserAgent::clearCache();
    const ProbeRequest third(mProvider, QStringLiteral("k"), kUrl);
    QCOMPARE(third.getHeaders().value(QStringLiteral("X-Taliq-Original-User-Agent")),
             QStringLiteral("ZoVA/2.0 (KestK2/1.2.3)"));
}

void tst_OAuthSigning::addressHeaders_data()
{
    QTest::addColumn<QList<QHostAddress>>("addresses");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("forwardedFor");

    const QHostAddress loop = ip("127.0.0.1");
    const QHostAddress a = ip("192.0.2.1");
    const QHostAddress b = ip("198.51.100.2");
    const QHostAddress c = ip("203.0.113.3");
    const QHostAddress v6 = ip("2001:db8::1");
    const QHostAddress v6loop = ip("::1");

    QTest::newRow("loopback only") << QList<QHostAddress>{loop} << "127.0.0.1" << "";
    QTest::newRow("one address") << QList<QHostAddress>{a} << "192.0.2.1" << "";
    QTest::newRow("A, loopback, B") << QList<QHostAddress>{a, loop, b} << "192.0.2.1" << "192.0.2.1,";
    QTest::newRow("first usable is chosen") << QList<QHostAddress>{loop, v6, b, c} << "198.51.100.2" << "198.51.100.2";
    QTest::newRow("none usable: the last one") << QList<QHostAddress>{v6loop, loop, v6} << "2001:db8::1" << "";
    QTest::newRow("last never forwarded") << QList<QHostAddress>{a, b, c} << "192.0.2.1" << "192.0.2.1,198.51.100.2";
    QTest::newRow("usable at n-2 ends the list") << QList<QHostAddress>{loop, b, v6} << "198.51.100.2" << "198.51.100.2";
    QTest::newRow("skipped at n-2 leaves a comma") << QList<QHostAddress>{a, v6, c} << "192.0.2.1" << "192.0.2.1,";
}

void tst_OAuthSigning::addressHeaders()
{
    QFETCH(QList<QHostAddress>, addresses);
    QFETCH(QString, client);
    QFETCH(QString, forwardedFor);

    QMap<QString, QString> headers;
    ClientAddressHeaders::fill(headers, addresses);
    // fill always writes four headers, and X-Forwarded-For is present even when its value is
    // empty.
    QCOMPARE(headers.size(), 4);
    QCOMPARE(headers.value(QStringLiteral("True-Client-IP")), client);
    QCOMPARE(headers.value(QStringLiteral("X-Taliq-Original-IP")), client);
    QCOMPARE(headers.value(QStringLiteral("X-Taliq-Original-User-IP")), client);
    QVERIFY(headers.contains(QStringLiteral("X-Forwarded-For")));
    QCOMPARE(headers.value(QStringLiteral("X-Forwarded-For")), forwardedFor);
}

void tst_OAuthSigning::requestsCarryTheAddressHeaders()
{
    mDevice->setAddresses({ip("192.0.2.1"), ip("127.0.0.1"), ip("198.51.100.2")});
    const ProbeRequest withAddresses(mProvider, QStringLiteral("k"), kUrl);
    QMap<QString, QString> headers = withAddresses.getHeaders();
    QCOMPARE(headers.value(QStringLiteral("True-Client-IP")), QStringLiteral("192.0.2.1"));
    QCOMPARE(headers.value(QStringLiteral("X-Forwarded-For")), QStringLiteral("192.0.2.1,"));
    // Eight headers: the four address headers plus Accept-Language, Authorization, Content-Type
    // and the user agent.
    QCOMPARE(headers.size(), 8);

    mDevice->setAddresses({});
    const ProbeRequest withoutAddresses(mProvider, QStringLiteral("k"), kUrl);
    headers = withoutAddresses.getHeaders();
    // With no addresses, none of the address headers is added. QMap returns the keys in sorted
    // order, so the list is compared as written.
    QCOMPARE(headers.keys(), (QStringList{QStringLiteral("Accept-Language"), QStringLiteral("Authorization"),
                                          QStringLiteral("Content-Type"), QStringLiteral("X-Taliq-Original-User-Agent")}));
}

// Provides a main() that runs without a GUI; the moc include is needed for the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(tst_OAuthSigning)
#include "tst_oauthsigning.moc"
