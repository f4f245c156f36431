/*
 * Signed password-recovery requests, each addressing "<recovery root><user>/<action>" with its own
 * action. The actions send a reset message, change the password using a security token and an
 * answer, or retrieve the security question. As with the profile requests, each constructor stores
 * its inputs before it signs, so every field the overrides read is already set.
 */
#include "rest/recoveryrequests.h"

#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

namespace {

// "<recovery root><user>/<action>"
QString recoveryUrl(const QString &base, const QString &user, QLatin1String action)
{
    // For example, for user "u1" and action "send" this is the recovery root, then
    // pathSegment("u1"), then "/send".
    return RestUrlHelper::passwordRecoveryUrl(base) + RestUrlHelper::pathSegment(user)
        + QLatin1Char('/') + action;
}

} // namespace

// The request type is fixed and no language is taken, so Accept-Language stays at the default
// "en".
SendResetMessageRequest::SendResetMessageRequest(
    ISignatureProvider &provider, const QString &captchaImageText, const QString &captchaId,
    const QString &recoveryId, bool sendMessage, const QString &messageBody,
    const QByteArray &serviceTag, const QString &consumerKey, const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqSendResetMessage)
    , mCaptchaImageText(captchaImageText)
    , mCaptchaId(captchaId)
    , mRecoveryId(recoveryId)
    , mSendMessage(sendMessage)
    , mMessageBody(messageBody)
    , mServiceTag(serviceTag)
{
    createOAuthRequest();
}

QString SendResetMessageRequest::createXMLMessage() const
{
    // A solved captcha proves the user; the service tag is only the fallback.
    const QByteArray serviceTag = mCaptchaImageText.isEmpty() ? mServiceTag : QByteArray();
    // The return URL is always empty for this request.
    return MsgCreator::xmlSimpleResetMessage(mCaptchaId, mCaptchaImageText, mSendMessage,
                                             mMessageBody, QString(), serviceTag);
}

QString SendResetMessageRequest::getRestURL() const
{
    return recoveryUrl(serverBaseUrl(), mRecoveryId, QLatin1String("send"));
}

ResetPasswordRequest::ResetPasswordRequest(ISignatureProvider &provider, const QString &userId,
                                           const QString &securityToken, const QString &answer,
                                           const QString &newPassword,
                                           const QString &consumerKey,
                                           const QString &serverBaseUrl, NetRequestType type,
                                           const QString &language)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type, language)
    , mUserId(userId)
    , mSecurityToken(securityToken)
    , mAnswer(answer)
    , mNewPassword(newPassword)
{
    createOAuthRequest();
}

QString ResetPasswordRequest::createXMLMessage() const
{
    // The builder takes the token, then the new password, then the answer. This differs from the
    // constructor's answer-then-password order, and swapping them here would send the answer as
    // the password.
    return MsgCreator::xmlChangePasswordRequest(mSecurityToken, mNewPassword, mAnswer);
}

QString ResetPasswordRequest::getRestURL() const
{
    return recoveryUrl(serverBaseUrl(), mUserId, QLatin1String("change"));
}

RetrieveSecurityQuestionRequest::RetrieveSecurityQuestionRequest(
    ISignatureProvider &provider, const QString &userId, const QString &consumerKey,
    const QString &serverBaseUrl, NetRequestType type, const QString &language)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type, language)
    , mUserId(userId)
{
    createOAuthRequest();
}

QString RetrieveSecurityQuestionRequest::getRestURL() const
{
    return recoveryUrl(serverBaseUrl(), mUserId, QLatin1String("question"));
}

} // namespace ZuaRestHandler
