/*
 * Defines the account-resource requests: reading and updating marketing consent and contacts, and
 * reporting device information. Each constructor stores what its URL and body need, then calls
 * createOAuthRequest() so the request is signed as soon as it exists. The base class supplies the
 * signing. Each subclass supplies the URL below the account, the XML body from MsgCreator, and the
 * HTTP verb from its header. The update-device body is not stored: it is built from device
 * readings each time createXMLMessage() is called.
 */
#include "rest/accountrequests.h"

#include "platform/deviceinfoutil.h"
#include "rest/deviceidentity.h"
#include "rest/msgcreator.h"
#include "rest/resturlhelper.h"

namespace ZuaRestHandler {

RetrieveMarketingConsentInfoRequest::RetrieveMarketingConsentInfoRequest(
    ISignatureProvider &provider, const QString &accountId, const QString &consumerKey,
    const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mAccountId(accountId)
{
    // Called in the body, after mAccountId is set. The class is final, so any virtual call made
    // from here reaches this class's overrides, and they see the account id.
    createOAuthRequest();
}

QString RetrieveMarketingConsentInfoRequest::getRestURL() const
{
    // Same resource as UpdateMarketingConsentInfoRequest. Only the verb and the body differ.
    return RestUrlHelper::accountResourceUrl(serverBaseUrl(), mAccountId, QLatin1String("marketing"));
}

UpdateMarketingConsentInfoRequest::UpdateMarketingConsentInfoRequest(
    ISignatureProvider &provider, const MarketingConsentInfo &consent, const QString &accountId,
    const QString &consumerKey, const QString &serverBaseUrl, NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mConsent(consent)
    , mAccountId(accountId)
{
    // Runs after both mConsent and mAccountId are initialised, so a body built during signing
    // already carries the consent values.
    createOAuthRequest();
}

QString UpdateMarketingConsentInfoRequest::createXMLMessage() const
{
    // The serialised consent is built anew from the copy held in mConsent on each call.
    return MsgCreator::xmlUpdateMarketingConsent(mConsent);
}

QString UpdateMarketingConsentInfoRequest::getRestURL() const
{
    return RestUrlHelper::accountResourceUrl(serverBaseUrl(), mAccountId, QLatin1String("marketing"));
}

// Same shape as the marketing read: no body, and the account id is kept only to build the URL.
RetrieveContactsInfoRequest::RetrieveContactsInfoRequest(ISignatureProvider &provider,
                                                         const QString &accountId,
                                                         const QString &consumerKey,
                                                         const QString &serverBaseUrl,
                                                         NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mAccountId(accountId)
{
    createOAuthRequest();
}

QString RetrieveContactsInfoRequest::getRestURL() const
{
    // Shared with UpdateContactsInfoRequest, which writes to the same "contacts" resource with
    // PUT.
    return RestUrlHelper::accountResourceUrl(serverBaseUrl(), mAccountId, QLatin1String("contacts"));
}

UpdateContactsInfoRequest::UpdateContactsInfoRequest(ISignatureProvider &provider,
                                                     const ContactsInfo &contacts,
                                                     const QString &accountId,
                                                     const QString &consumerKey,
                                                     const QString &serverBaseUrl,
                                                     NetRequestType type)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, type)
    , mContacts(contacts)
    , mAccountId(accountId)
{
    // Signed only after mContacts is copied in, so a body built during signing reflects the list
    // passed to this constructor.
    createOAuthRequest();
}

QString UpdateContactsInfoRequest::createXMLMessage() const
{
    // Writes the mobile list before the e-mail list, as xmlContactsInfoUpdate orders them.
    return MsgCreator::xmlContactsInfoUpdate(mContacts);
}

QString UpdateContactsInfoRequest::getRestURL() const
{
    return RestUrlHelper::accountResourceUrl(serverBaseUrl(), mAccountId, QLatin1String("contacts"));
}

// Unlike the other constructors, the request type is fixed to ReqUpdateDeviceInfo. The
// DeviceInfoUtil is created with this request as its parent.
UpdateDeviceInfoRequest::UpdateDeviceInfoRequest(ISignatureProvider &provider,
                                                 const QString &accountId,
                                                 const QString &consumerKey,
                                                 const QString &serverBaseUrl)
    : OAuthRequest(provider, consumerKey, serverBaseUrl, ReqUpdateDeviceInfo)
    , mAccountId(accountId)
    , mDeviceInfo(new DeviceInfoUtil(this))
{
    // mDeviceInfo is initialised before this call, so a body built during signing can already read
    // the device.
    createOAuthRequest();
}

QString UpdateDeviceInfoRequest::createXMLMessage() const
{
    // This request never carries a pre-account id.
    const DeviceIdentity device = DeviceIdentity::read(*mDeviceInfo);
    // The empty first argument makes xmlUpdateDeviceInfo leave out the preAccountId element. IMEI,
    // MCC, MNC and the hashed MSIN are read fresh on every call.
    return MsgCreator::xmlUpdateDeviceInfo(QString(), device.imei, device.mcc, device.mnc,
                                           device.hashedMsin);
}

QString UpdateDeviceInfoRequest::getRestURL() const
{
    // Device data goes to the "devices" resource under the account, sent with POST.
    return RestUrlHelper::accountResourceUrl(serverBaseUrl(), mAccountId, QLatin1String("devices"));
}

} // namespace ZuaRestHandler
