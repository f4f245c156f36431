/*
 * Builds the signed requests that a new account needs. Each constructor passes the consumer key,
 * server base URL and request type up to OAuthRequest, and then calls createOAuthRequest once its
 * own members are set. Every URL comes from RestUrlHelper applied to serverBaseUrl(), and every
 * body comes from MsgCreator. Requests that depend on the device read a DeviceIdentity (IMEI, MCC,
 * MNC and hashed MSIN) at the moment the body is built. RegisterAccountRequest is the one class
 * with shared state: getRestURL records whether a SIM is present, and createXMLMessage picks its
 * body from that record, so the URL must be computed before the body.
 */
#include "rest/registrationrequests.h"

#include "platform/deviceinfoutil.h"
#include "rest/deviceidentity.h"
#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

RetrieveCaptchaImageRequest::RetrieveCaptchaImageRequest(ISignatureProvider &provider, int width,
                                                         int height, const QString &consumerKey,
                                                         const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqCaptchaImage)
    , mWidth(width)
    , mHeight(height)
{
    // This runs in the constructor body, after mWidth and mHeight are initialised, so the request
    // is prepared from their final values.
    createOAuthRequest();
}

QString RetrieveCaptchaImageRequest::createXMLMessage() const
{
    return MsgCreator::xmlCaptchaCreation(mWidth, mHeight);
}

QString RetrieveCaptchaImageRequest::getRestURL() const
{
    return RestUrlHelper::retrieveCaptchaUrl(serverBaseUrl());
}

RetrieveSecurityQuestionListRequest::RetrieveSecurityQuestionListRequest(
    ISignatureProvider &provider, const QString &language, const QString &consumerKey,
    const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqSecurityQuestionList, language)
{
    // language goes to the base constructor rather than to a member, so this class keeps no fields
    // of its own.
    createOAuthRequest();
}

QString RetrieveSecurityQuestionListRequest::getRestURL() const
{
    return RestUrlHelper::securityQuestionsUrl(serverBaseUrl());
}

RetrievePreAccountInfoRequest::RetrievePreAccountInfoRequest(ISignatureProvider &provider,
                                                             const QString &consumerKey,
                                                             const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqDetectPreAccount)
    , mDeviceInfo(new DeviceInfoUtil(this))
{
    createOAuthRequest();
}

QString RetrievePreAccountInfoRequest::createXMLMessage() const
{
    // The identity is read on every call and never cached, so a rebuilt body reflects the device's
    // current values.
    const DeviceIdentity device = DeviceIdentity::read(*mDeviceInfo);
    return MsgCreator::xmlDetectPreAccount(device.imei, device.mcc, device.mnc, device.hashedMsin);
}

QString RetrievePreAccountInfoRequest::getRestURL() const
{
    return RestUrlHelper::detectPreAccountUrl(serverBaseUrl());
}

ConsentQueryVariantRequest::ConsentQueryVariantRequest(ISignatureProvider &provider,
                                                       const QString &consumerKey,
                                                       const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqConsentQueryVariant)
{
    createOAuthRequest();
}

QString ConsentQueryVariantRequest::createXMLMessage() const
{
    // Unlike RetrievePreAccountInfoRequest, this class keeps no DeviceInfoUtil member. A fresh one
    // is built and destroyed on each call.
    const DeviceInfoUtil deviceInfo;
    const DeviceIdentity device = DeviceIdentity::read(deviceInfo);
    return MsgCreator::xmlConsentQueryVariant(device.imei, device.mcc, device.mnc,
                                              device.hashedMsin);
}

QString ConsentQueryVariantRequest::getRestURL() const
{
    return RestUrlHelper::consentQueryVariantUrl(serverBaseUrl());
}

RegisterAccountRequest::RegisterAccountRequest(ISignatureProvider &provider,
                                               const RegistrationInfoData &info,
                                               const QString &captchaId,
                                               const QByteArray &serviceTag,
                                               const QString &consumerKey,
                                               const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mInfo(info)
    , mCaptchaId(captchaId)
    , mServiceTag(serviceTag)
    , mDeviceInfo(new DeviceInfoUtil(this))
{
    createOAuthRequest();
}

QString RegisterAccountRequest::createXMLMessage() const
{
    // Only getRestURL writes mSimPresent. If the body is built before any URL, the default false
    // selects the plain registration body, even on a device that has a SIM.
    if (!mSimPresent)
        return MsgCreator::xmlRegistration(mInfo, mCaptchaId, mServiceTag);
    const DeviceIdentity device = DeviceIdentity::read(*mDeviceInfo);
    return MsgCreator::xmlPreRegistration(device.imei, device.mcc, device.mnc, device.hashedMsin,
                                          mCaptchaId, mInfo, mServiceTag);
}

QString RegisterAccountRequest::getRestURL() const
{
    // This const method writes the mutable member, so the value that createXMLMessage reads later
    // matches the URL just returned.
    mSimPresent = mDeviceInfo->isSimPresent();
    return mSimPresent ? RestUrlHelper::newPreAccountRegistrationUrl(serverBaseUrl())
                       : RestUrlHelper::newRegistrationUrl(serverBaseUrl());
}

} // namespace ZuaRestHandler
