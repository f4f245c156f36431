/*
 * Declares the five final request classes for that resource, and each is complete as soon as it is
 * constructed. Only DownloadProfileRequest declares GET and has no body; the other four declare
 * PUT and carry an XML document. Each one returns true from isTokenRequired(), so the provider's
 * access token joins the signature whenever it is non-empty.
 */
#pragma once

#include "model/profileinfo.h"
#include "rest/oauthrequest.h"

// The signed-in user's profile resource "accounts/<account id>/profile".
namespace ZuaRestHandler {

class DownloadProfileRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    DownloadProfileRequest(ISignatureProvider &provider, const QString &accountId,
                           const QString &consumerKey, const QString &serverBaseUrl,
                           NetRequestType type = ReqDownloadProfile);

    // An empty document makes createOAuthRequest() leave the form body empty and keeps XMLContent
    // out of the signature base.
    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    // This is only the declared verb. The request still travels as a POST and is signed as one.
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    bool isTokenRequired() const override { return true; }

private:
    // Read by getRestURL(), including when createOAuthRequest() runs from the constructor.
    QString mAccountId;
};

class ChangePasswordRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    ChangePasswordRequest(ISignatureProvider &provider, const QString &accountId,
                          const QString &newPassword, const QString &consumerKey,
                          const QString &serverBaseUrl, NetRequestType type = ReqChangePassword);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    QString mAccountId;
    // Kept as plain text until signing. MsgCreator escapes it into the document.
    QString mNewPassword;
};

class SetUserNameRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    SetUserNameRequest(ISignatureProvider &provider, const QString &userName,
                       const QString &accountId, const QString &consumerKey,
                       const QString &serverBaseUrl, NetRequestType type = ReqSetUserName);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    // Any value is accepted here. MsgCreator escapes it into the document.
    QString mUserName;
    QString mAccountId;
};

class UpdateProfileRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    UpdateProfileRequest(ISignatureProvider &provider, const ProfileInfo &profile,
                         const QString &accountId, const QString &consumerKey,
                         const QString &serverBaseUrl, NetRequestType type = ReqUpdateProfile);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    ProfileInfo mProfile; // own copy: the caller's record may go away first
    QString mAccountId;
};

class UpdateSecurityQuestion final : public OAuthRequest
{
    Q_OBJECT

public:
    // Takes the same inputs as UpdateProfileRequest. Only the default request type, the XML
    // builder and the class differ.
    UpdateSecurityQuestion(ISignatureProvider &provider, const ProfileInfo &profile,
                           const QString &accountId, const QString &consumerKey,
                           const QString &serverBaseUrl,
                           NetRequestType type = ReqUpdateSecurityQuestion);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    // Read by xmlUpdateSecurityQuestion() each time the request is signed.
    ProfileInfo mProfile; // own copy: the caller's record may go away first
    QString mAccountId;
};

} // namespace ZuaRestHandler
