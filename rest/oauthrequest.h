#pragma once

#include "network/httprequest.h"

#include <QString>

namespace ZuaRestHandler {

class ISignatureProvider;

// A request to the account service that builds and signs itself. A concrete
// request stores its inputs and then calls createOAuthRequest(), so it is
// complete as soon as it exists; calling createOAuthRequest() again re-signs
// it with a fresh time stamp and nonce (for a resend).
//
// Every request travels as an HTTP POST whose form field "XMLContent" carries
// the XML document; the REST verb goes in a header, so the signature always
// covers the method POST.
class OAuthRequest : public HttpRequest
{
    Q_OBJECT

public:
    OAuthRequest(ISignatureProvider &provider, const QString &consumerKey,
                 const QString &serverBaseUrl, NetRequestType type,
                 const QString &language = QStringLiteral("en"));
    ~OAuthRequest() override;

    // The XML body, or an empty string for a request without one.
    virtual QString createXMLMessage() const = 0;
    // The full request URL, identifiers percent-encoded.
    virtual QString getRestURL() const = 0;
    // "GET", "POST", "PUT" or "DELETE".
    virtual QString getHttpRequestType() const = 0;
    // Whether the user's access token takes part in the signature.
    virtual bool isTokenRequired() const = 0;

    QString getLanguage() const { return mLanguage; }
    QString getTimeStamp() const;
    QString getNOnce() const;

    // RFC 3986 percent-encoding of the UTF-8 bytes: only A-Z a-z 0-9 - . _ ~
    // stay as they are (the OAuth 1.0 encoding).
    static QString urlEncode(const QString &text);

    QString createSignatureBase(const QString &nonce, const QString &timeStamp,
                                const QString &url, const QString &body,
                                const QString &method, bool tokenRequired) const;
    // The value of the Authorization header for url and the unencoded body.
    QString createOAuthHeader(const QString &url, const QString &body,
                              const QString &method) const;
    // Fills URL, verb, body and every header of this request.
    void createOAuthRequest();

protected:
    QString serverBaseUrl() const { return mServerBaseUrl; }

private:
    // The same as the public pair, for a body that is already percent-encoded:
    // the form body and the signature share one encoding of the XML.
    QString signatureBase(const QString &nonce, const QString &timeStamp, const QString &url,
                          const QString &encodedBody, const QString &method,
                          bool tokenRequired) const;
    QString authorizationHeader(const QString &url, const QString &encodedBody,
                                const QString &method) const;

    QString mConsumerKey;
    QString mServerBaseUrl;
    QString mLanguage;
    ISignatureProvider *mProvider; // not owned; outlives the request
};

} // namespace ZuaRestHandler
