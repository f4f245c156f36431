/*
 * Declares the three signed requests of password recovery, each an OAuthRequest subclass that
 * supplies its own URL, HTTP method and body, and none of which asks for a token.
 * SendResetMessageRequest carries captcha text, a captcha id and a recovery id, with a flag and a
 * message body. ResetPasswordRequest carries a new password together with a security token and an
 * answer. RetrieveSecurityQuestionRequest fetches one user's question and sends no body.
 */
#pragma once

#include "rest/oauthrequest.h"

#include <QByteArray>

// Password recovery of a user who cannot sign in.
namespace ZuaRestHandler {

class SendResetMessageRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    SendResetMessageRequest(ISignatureProvider &provider, const QString &captchaImageText,
                            const QString &captchaId, const QString &recoveryId, bool sendMessage,
                            const QString &messageBody, const QByteArray &serviceTag,
                            const QString &consumerKey, const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    // The three recovery requests use three different HTTP methods: POST here, PUT for the reset
    // and GET for the question.
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }

private:
    QString mCaptchaImageText;
    QString mCaptchaId;
    QString mRecoveryId;
    bool mSendMessage;
    QString mMessageBody;
    QByteArray mServiceTag;
};

class ResetPasswordRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // type and language both have defaults, so a caller that needs another language must also name
    // the request type, as RESTRequestHandler does with ReqResetPassword.
    ResetPasswordRequest(ISignatureProvider &provider, const QString &userId,
                         const QString &securityToken, const QString &answer,
                         const QString &newPassword, const QString &consumerKey,
                         const QString &serverBaseUrl, NetRequestType type = ReqResetPassword,
                         const QString &language = QStringLiteral("en"));

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return false; }

private:
    QString mUserId;
    QString mSecurityToken;
    QString mAnswer;
    QString mNewPassword;
};

class RetrieveSecurityQuestionRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // As with ResetPasswordRequest, language can only be given after the type, so callers pass
    // ReqRetrieveSecurityQuestion explicitly to reach it.
    RetrieveSecurityQuestionRequest(ISignatureProvider &provider, const QString &userId,
                                    const QString &consumerKey, const QString &serverBaseUrl,
                                    NetRequestType type = ReqRetrieveSecurityQuestion,
                                    const QString &language = QStringLiteral("en"));

    // A GET request carries no body, so the message is an empty QString and the user id is the
    // only state this class keeps.
    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    bool isTokenRequired() const override { return false; }

private:
    QString mUserId;
};

} // namespace ZuaRestHandler
