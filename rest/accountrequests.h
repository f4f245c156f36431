/*
 * Declares the account-resource requests, all subclasses of OAuthRequest. Each one fixes its HTTP
 * verb inline and says whether a token is needed. The retrieve classes send GET with an empty
 * body, the updates send PUT with a body built from the model object they copy, and the device
 * update sends POST. All five need the user's token, so each is signed with the token secret as
 * well as the consumer secret.
 */
#pragma once

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "rest/oauthrequest.h"

// The signed-in user's other account resources: marketing consent, contacts
// and devices, below "accounts/<account id>/".
namespace ZuaRestHandler {

class DeviceInfoUtil;

// Reads the account's marketing consent. It carries nothing but the account id.
class RetrieveMarketingConsentInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // The request type defaults to ReqRetrieveMarketingConsent but can be overridden, so the same
    // class can be reported under another type.
    RetrieveMarketingConsentInfoRequest(ISignatureProvider &provider, const QString &accountId,
                                        const QString &consumerKey, const QString &serverBaseUrl,
                                        NetRequestType type = ReqRetrieveMarketingConsent);

    // An empty string means no body: a GET sends nothing.
    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    // True for the whole group, since these resources belong to a signed-in account.
    bool isTokenRequired() const override { return true; }

private:
    QString mAccountId;
};

// Writes the consent flags held in mConsent to the account's marketing resource.
class UpdateMarketingConsentInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    UpdateMarketingConsentInfoRequest(ISignatureProvider &provider,
                                      const MarketingConsentInfo &consent,
                                      const QString &accountId, const QString &consumerKey,
                                      const QString &serverBaseUrl,
                                      NetRequestType type = ReqUpdateMarketingConsent);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    // A copy taken at construction. Later changes to the caller's object do not reach this
    // request.
    MarketingConsentInfo mConsent;
    QString mAccountId;
};

// Reads the account's mobile and e-mail contact lists.
class RetrieveContactsInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrieveContactsInfoRequest(ISignatureProvider &provider, const QString &accountId,
                                const QString &consumerKey, const QString &serverBaseUrl,
                                NetRequestType type = ReqRetrieveContactsInfo);

    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    bool isTokenRequired() const override { return true; }

private:
    QString mAccountId;
};

// Replaces the account's contact lists with the copy in mContacts, using PUT.
class UpdateContactsInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    UpdateContactsInfoRequest(ISignatureProvider &provider, const ContactsInfo &contacts,
                              const QString &accountId, const QString &consumerKey,
                              const QString &serverBaseUrl,
                              NetRequestType type = ReqUpdateContactsInfo);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("PUT"); }
    bool isTokenRequired() const override { return true; }

private:
    ContactsInfo mContacts;
    QString mAccountId;
};

// Posts the device's handset and SIM identity to the account. There is no request-type parameter;
// the type is always ReqUpdateDeviceInfo.
class UpdateDeviceInfoRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    UpdateDeviceInfoRequest(ISignatureProvider &provider, const QString &accountId,
                            const QString &consumerKey, const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    // POST, unlike the PUT used by the other updates in this header.
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return true; }

private:
    QString mAccountId;
    DeviceInfoUtil *mDeviceInfo; // child of this request
};

} // namespace ZuaRestHandler
