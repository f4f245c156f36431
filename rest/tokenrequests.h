/*
 * Declares the three token requests as final OAuthRequest subclasses that differ in URL, verb,
 * body and whether a token is required.
 */
#pragma once

#include "rest/oauthrequest.h"

// The token resource: sign-in creates a token, refresh and delete address it.
namespace ZuaRestHandler {

class SignInRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // Takes password before userName, the reverse of RESTRequestHandler::sendSignInRequest. Both
    // are QStrings, so a swap compiles without warning.
    SignInRequest(ISignatureProvider &provider, const QString &password, const QString &userName,
                  const QString &consumerKey, const QString &serverBaseUrl,
                  NetRequestType type = ReqSignIn);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    // Sign-in needs no token, since it is the request that creates one.
    bool isTokenRequired() const override { return false; }

private:
    QString mPassword;
    QString mUserName;
};

class RefreshTokenRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RefreshTokenRequest(ISignatureProvider &provider, const QString &token,
                        const QString &consumerKey, const QString &serverBaseUrl,
                        NetRequestType type = ReqRefreshToken);

    // Refresh is a PUT with an empty body; the token it refreshes is named in the URL.
    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    // Kept raw; it is percent-encoded only when the URL is built.
    QString mToken;
};

class DeleteTokenRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    DeleteTokenRequest(ISignatureProvider &provider, const QString &token,
                       const QString &consumerKey, const QString &serverBaseUrl,
                       NetRequestType type = ReqDeleteToken);

    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("DELETE"); }
    bool isTokenRequired() const override { return true; }

private:
    QString mToken;
};

} // namespace ZuaRestHandler
