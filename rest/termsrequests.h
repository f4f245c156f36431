/*
 * Declares the three terms requests as final OAuthRequest subclasses. Each answers the base
 * through overrides: the URL, the body, the HTTP verb and whether a token is required. The .cpp
 * builds the URL and the body from the members kept here.
 */
#pragma once

#include "rest/oauthrequest.h"
#include "rest/termsacceptancedata.h"
#include "rest/termsformat.h"

// The terms of service of a service, and what the signed-in user accepted.
namespace ZuaRestHandler {

class RetrieveTermsOfServiceRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    // An empty language or country is left out of the query.
    RetrieveTermsOfServiceRequest(ISignatureProvider &provider, const QString &serviceId,
                                  const QString &language, const QString &country,
                                  TermsFormat format, const QString &consumerKey,
                                  const QString &serverBaseUrl);

    // A GET sends no body, so the XML message is empty.
    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    // Needs no token, so it can be sent before any sign-in.
    bool isTokenRequired() const override { return false; }

private:
    QString mServiceId;
    QString mLanguage;
    QString mCountry;
    // Read only by getRestURL, through termsFormatText.
    TermsFormat mFormat;
};

class RetrieveTermsAcceptanceRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrieveTermsAcceptanceRequest(ISignatureProvider &provider, const QString &accountId,
                                   const QString &consumerKey, const QString &serverBaseUrl,
                                   NetRequestType type = ReqRetrieveTermsAcceptance,
                                   const QString &language = QStringLiteral("en"));

    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    // Requires a token, unlike RetrieveTermsOfServiceRequest.
    bool isTokenRequired() const override { return true; }

private:
    QString mAccountId;
};

class UpdateTermsAcceptanceRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    UpdateTermsAcceptanceRequest(ISignatureProvider &provider, const TermsAcceptanceData &terms,
                                 const QString &accountId, const QString &consumerKey,
                                 const QString &serverBaseUrl,
                                 NetRequestType type = ReqUpdateTermsAcceptance);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    // A POST with a body, sent to the same URL that the retrieve request GETs.
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return true; }

private:
    // Held by value, so the caller's TermsAcceptanceData may go away after construction.
    TermsAcceptanceData mTerms;
    QString mAccountId;
};

} // namespace ZuaRestHandler
