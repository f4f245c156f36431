/*
 * Builds the token requests. Sign-in posts credentials to the collection URL, while refresh and
 * delete address one token by its percent-encoded value. Each constructor calls createOAuthRequest
 * last, after its members are set.
 */
#include "rest/tokenrequests.h"

#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

SignInRequest::SignInRequest(ISignatureProvider &provider, const QString &password,
                             const QString &userName, const QString &consumerKey,
                             const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mPassword(password)
    , mUserName(userName)
{
    createOAuthRequest();
}

QString SignInRequest::createXMLMessage() const
{
    // The body carries the base's time stamp as well as the user name and password.
    return MsgCreator::xmlTokenCreation(mUserName, mPassword, getTimeStamp());
}

QString SignInRequest::getRestURL() const
{
    return RestUrlHelper::signInUrl(serverBaseUrl());
}

RefreshTokenRequest::RefreshTokenRequest(ISignatureProvider &provider, const QString &token,
                                         const QString &consumerKey,
                                         const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mToken(token)
{
    createOAuthRequest();
}

QString RefreshTokenRequest::getRestURL() const
{
    return RestUrlHelper::tokenUrl(serverBaseUrl()) + RestUrlHelper::pathSegment(mToken);
}

DeleteTokenRequest::DeleteTokenRequest(ISignatureProvider &provider, const QString &token,
                                       const QString &consumerKey,
                                       const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mToken(token)
{
    createOAuthRequest();
}

QString DeleteTokenRequest::getRestURL() const
{
    // Delete builds exactly the refresh URL; only the verb differs.
    return RestUrlHelper::tokenUrl(serverBaseUrl()) + RestUrlHelper::pathSegment(mToken);
}

} // namespace ZuaRestHandler
