#pragma once

#include "model/registrationinfodata.h"
#include "rest/oauthrequest.h"

#include <QByteArray>

// What a new account needs: a captcha, the security questions, the device's
// pre-account and consent variant, and the registration itself.
namespace ZuaRestHandler {

class DeviceInfoUtil;

class RetrieveCaptchaImageRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrieveCaptchaImageRequest(ISignatureProvider &provider, int width, int height,
                                const QString &consumerKey, const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }

private:
    int mWidth;
    int mHeight;
};

class RetrieveSecurityQuestionListRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // The questions come in the given language.
    RetrieveSecurityQuestionListRequest(ISignatureProvider &provider, const QString &language,
                                        const QString &consumerKey, const QString &serverBaseUrl);

    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    bool isTokenRequired() const override { return false; }
};

class RetrievePreAccountInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrievePreAccountInfoRequest(ISignatureProvider &provider, const QString &consumerKey,
                                  const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }

private:
    DeviceInfoUtil *mDeviceInfo; // child of this request
};

class ConsentQueryVariantRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    ConsentQueryVariantRequest(ISignatureProvider &provider, const QString &consumerKey,
                               const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }
};

class RegisterAccountRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RegisterAccountRequest(ISignatureProvider &provider, const RegistrationInfoData &info,
                           const QString &captchaId, const QByteArray &serviceTag,
                           const QString &consumerKey, const QString &serverBaseUrl,
                           NetRequestType type = ReqRegisterAccount);

    // With a SIM the device registers through phone activation. The SIM is
    // looked at each time the URL is computed, so a rebuilt request follows a
    // changed SIM; the body follows the resource that URL chose.
    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }

private:
    RegistrationInfoData mInfo;
    QString mCaptchaId;
    QByteArray mServiceTag;
    DeviceInfoUtil *mDeviceInfo; // child of this request
    mutable bool mSimPresent = false; // as the last URL computation found it
};

} // namespace ZuaRestHandler
