/*
 * Signed requests against one account's profile resource: downloading it, or changing its
 * password, user name, profile fields or security question. Each constructor stores its inputs in
 * the member initialisers and then calls createOAuthRequest() in its body. That call pulls the URL
 * from getRestURL() and the body from createXMLMessage(), and both read those members, so the
 * members must be set first.
 */
#include "rest/profilerequests.h"

#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

namespace {

// Used by all five requests, so for one account id they all address the same URL. The id is passed
// to RestUrlHelper as given.
QString profileUrl(const QString &base, const QString &accountId)
{
    return RestUrlHelper::accountResourceUrl(base, accountId, QLatin1String("profile"));
}

} // namespace

DownloadProfileRequest::DownloadProfileRequest(ISignatureProvider &provider,
                                               const QString &accountId,
                                               const QString &consumerKey,
                                               const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mAccountId(accountId)
{
    // Called here rather than in the base constructor, because OAuthRequest's constructor cannot
    // reach these overrides. In this body the final class's getRestURL() can already read
    // mAccountId.
    createOAuthRequest();
}

QString DownloadProfileRequest::getRestURL() const
{
    return profileUrl(serverBaseUrl(), mAccountId);
}

ChangePasswordRequest::ChangePasswordRequest(ISignatureProvider &provider,
                                             const QString &accountId,
                                             const QString &newPassword,
                                             const QString &consumerKey,
                                             const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mAccountId(accountId)
    , mNewPassword(newPassword)
{
    createOAuthRequest();
}

QString ChangePasswordRequest::createXMLMessage() const
{
    // An empty new password gives an empty document, so the request is then signed and sent with
    // no XMLContent body.
    return MsgCreator::xmlChangePassword(mNewPassword);
}

QString ChangePasswordRequest::getRestURL() const
{
    return profileUrl(serverBaseUrl(), mAccountId);
}

SetUserNameRequest::SetUserNameRequest(ISignatureProvider &provider, const QString &userName,
                                       const QString &accountId, const QString &consumerKey,
                                       const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mUserName(userName)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString SetUserNameRequest::createXMLMessage() const
{
    return MsgCreator::xmlUpdateUserName(mUserName);
}

QString SetUserNameRequest::getRestURL() const
{
    return profileUrl(serverBaseUrl(), mAccountId);
}

UpdateProfileRequest::UpdateProfileRequest(ISignatureProvider &provider,
                                           const ProfileInfo &profile, const QString &accountId,
                                           const QString &consumerKey,
                                           const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mProfile(profile, nullptr)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString UpdateProfileRequest::createXMLMessage() const
{
    return MsgCreator::xmlUpdateProfile(mProfile);
}

QString UpdateProfileRequest::getRestURL() const
{
    return profileUrl(serverBaseUrl(), mAccountId);
}

UpdateSecurityQuestion::UpdateSecurityQuestion(ISignatureProvider &provider,
                                               const ProfileInfo &profile,
                                               const QString &accountId,
                                               const QString &consumerKey,
                                               const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mProfile(profile, nullptr)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString UpdateSecurityQuestion::createXMLMessage() const
{
    // Serialises the same kind of copied profile as UpdateProfileRequest but through a different
    // builder. The URL and the verb are the same, so only the document differs.
    return MsgCreator::xmlUpdateSecurityQuestion(mProfile);
}

QString UpdateSecurityQuestion::getRestURL() const
{
    return profileUrl(serverBaseUrl(), mAccountId);
}

} // namespace ZuaRestHandler
