#include "rest/oauthrequest.h"

#include "rest/accountservice.h"
#include "rest/clientaddressheaders.h"
#include "rest/cryptographicutils.h"
#include "rest/isignatureprovider.h"
#include "rest/useragent.h"

#include <QMap>
#include <QUrlQuery>

#include <algorithm>

namespace ZuaRestHandler {

namespace {

QString signatureMethod() { return QStringLiteral("HMAC-SHA1"); }
QString oauthVersion() { return QStringLiteral("1.0"); }

void appendHeaderParameter(QString &header, QLatin1String name, const QString &value)
{
    header.append(QLatin1String(", ")).append(name).append(QLatin1String("=\""));
    header.append(value).append(QLatin1Char('"'));
}

// Appends text that is already percent-encoded, encoded once more. Encoded
// text holds only unreserved characters and "%XX", so the second pass only
// turns each "%" into "%25"; done in place, as this runs over the whole body.
void appendEncodedAgain(QString &out, const QString &encoded)
{
    const int start = out.size();
    out.resize(start + encoded.size() + 2 * encoded.count(QLatin1Char('%')));
    QChar *dst = out.data() + start;
    for (const QChar c : encoded) {
        *dst++ = c;
        if (c == QLatin1Char('%')) {
            *dst++ = QLatin1Char('2');
            *dst++ = QLatin1Char('5');
        }
    }
}

// The URL as Qt's HTTP stack sends it. Identifiers in the path are already
// percent-encoded by the requests and the tolerant parser keeps those escapes;
// "." and ".." segments are resolved on the wire, so they are resolved here
// too: the path we sign is the path sent.
QUrl parsedUrl(const QString &url)
{
    return QUrl(url, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments);
}

} // namespace

OAuthRequest::OAuthRequest(ISignatureProvider &provider, const QString &consumerKey,
                           const QString &serverBaseUrl, NetRequestType type,
                           const QString &language)
    : HttpRequest(consumerKey, type)
    , mConsumerKey(consumerKey)
    , mServerBaseUrl(serverBaseUrl)
    , mLanguage(language)
    , mProvider(&provider)
{
}

OAuthRequest::~OAuthRequest() = default;

QString OAuthRequest::getTimeStamp() const
{
    return mProvider->getTimeStamp();
}

QString OAuthRequest::getNOnce() const
{
    return CryptographicUtils::getNOnce();
}

QString OAuthRequest::urlEncode(const QString &text)
{
    // Names, time stamps and keys mostly need no escape at all: hand them back
    // without the round trip through UTF-8.
    const auto unreserved = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.')
            || c == QLatin1Char('_') || c == QLatin1Char('~');
    };
    if (std::all_of(text.cbegin(), text.cend(), unreserved))
        return text;
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString OAuthRequest::createSignatureBase(const QString &nonce, const QString &timeStamp,
                                          const QString &url, const QString &body,
                                          const QString &method, bool tokenRequired) const
{
    return signatureBase(nonce, timeStamp, url, body.isEmpty() ? QString() : urlEncode(body), method,
                         tokenRequired);
}

QString OAuthRequest::signatureBase(const QString &nonce, const QString &timeStamp,
                                    const QString &url, const QString &encodedBody,
                                    const QString &method, bool tokenRequired) const
{
    const QUrl parsed = parsedUrl(url);

    // Sorted by UTF-16 code units, as QMap orders QStrings; a repeated query
    // name keeps its last value.
    QMap<QString, QString> parameters;
    if (parsed.hasQuery()) {
        const auto queryItems = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
        for (const auto &item : queryItems)
            parameters.insert(item.first, item.second);
    }
    parameters.insert(QStringLiteral("oauth_consumer_key"), mConsumerKey);
    parameters.insert(QStringLiteral("oauth_nonce"), nonce);
    parameters.insert(QStringLiteral("oauth_timestamp"), timeStamp);
    parameters.insert(QStringLiteral("oauth_signature_method"), signatureMethod());
    parameters.insert(QStringLiteral("oauth_version"), oauthVersion());
    if (tokenRequired) {
        const QString token = mProvider->getToken(mConsumerKey);
        if (!token.isEmpty())
            parameters.insert(QStringLiteral("oauth_token"), token);
    }

    // The base string is the method, the URL and the parameter string
    // "XMLContent=<enc(body)>&<enc(name)>=<enc(value)>&...", the last two
    // encoded once more. The parameter string is written here in that
    // doubly-encoded form directly: its parts are encoded already, so the
    // second pass only turns "%" into "%25", "=" into "%3D" and "&" into "%26".
    const QString normalisedUrl = QString::fromLatin1(parsed.toEncoded(
        QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment));
    QString base = method.toUpper();
    base.reserve(base.size() + 3 * normalisedUrl.size() + 3 * encodedBody.size() + 512);
    base.append(QLatin1Char('&')).append(urlEncode(normalisedUrl)).append(QLatin1Char('&'));
    if (!encodedBody.isEmpty()) {
        base.append(QLatin1String("XMLContent%3D"));
        appendEncodedAgain(base, encodedBody);
        base.append(QLatin1String("%26"));
    }
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        appendEncodedAgain(base, urlEncode(it.key()));
        base.append(QLatin1String("%3D"));
        appendEncodedAgain(base, urlEncode(it.value()));
        base.append(QLatin1String("%26"));
    }
    base.chop(3);
    return base;
}

QString OAuthRequest::createOAuthHeader(const QString &url, const QString &body,
                                        const QString &method) const
{
    return authorizationHeader(url, body.isEmpty() ? QString() : urlEncode(body), method);
}

QString OAuthRequest::authorizationHeader(const QString &url, const QString &encodedBody,
                                          const QString &method) const
{
    const QString timeStamp = getTimeStamp();
    const QString nonce = getNOnce();
    const bool tokenRequired = isTokenRequired();
    const QString base = signatureBase(nonce, timeStamp, url, encodedBody, method, tokenRequired);
    const QString signature = mProvider->createSignature(mConsumerKey, base, tokenRequired);

    QString header;
    header.reserve(320);
    header.append(QLatin1String("OAuth realm=\"")).append(AccountService::realm()).append(QLatin1Char('"'));
    appendHeaderParameter(header, QLatin1String("oauth_consumer_key"), urlEncode(mConsumerKey));
    appendHeaderParameter(header, QLatin1String("oauth_nonce"), urlEncode(nonce));
    appendHeaderParameter(header, QLatin1String("oauth_timestamp"), urlEncode(timeStamp));
    appendHeaderParameter(header, QLatin1String("oauth_signature"), signature);
    appendHeaderParameter(header, QLatin1String("oauth_signature_method"), signatureMethod());
    appendHeaderParameter(header, QLatin1String("oauth_version"), oauthVersion());
    if (tokenRequired) {
        const QString token = mProvider->getToken(mConsumerKey);
        if (!token.isEmpty())
            appendHeaderParameter(header, QLatin1String("oauth_token"), urlEncode(token));
    }
    return header;
}

void OAuthRequest::createOAuthRequest()
{
    // Computed once: the registration URL depends on the SIM status, and the
    // signed URL must be the one that is sent.
    const QString url = getRestURL();
    setUrl(parsedUrl(url));

    const QString xml = createXMLMessage();
    const QString encodedXml = xml.isEmpty() ? QString() : urlEncode(xml);
    setHttpBody(xml.isEmpty() ? QString() : QLatin1String("XMLContent=") + encodedXml);
    setTypeOfRequest(getHttpRequestType());

    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Accept-Language"), mLanguage);
    headers.insert(QStringLiteral("Authorization"), authorizationHeader(url, encodedXml, QStringLiteral("POST")));
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    headers.insert(QStringLiteral("X-Taliq-Original-User-Agent"), UserAgent::headerValue());
    ClientAddressHeaders::fill(headers, ClientAddressHeaders::localAddresses());
    setHeaders(headers);
}

} // namespace ZuaRestHandler
