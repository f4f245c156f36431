/*
 * Declares the two pre-registration lookups, for user-name and e-mail availability. Neither
 * requires a token, because no account has signed in yet. The user-name check is a bodiless GET;
 * the e-mail check is a POST with an XML body.
 */
#pragma once

#include "rest/oauthrequest.h"

#include <QByteArray>

// Whether a user name or an e-mail address is still free.
namespace ZuaRestHandler {

// Asks whether a user name is free. The name travels in the URL path.
class RetrieveUserNameAvailabilityRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrieveUserNameAvailabilityRequest(ISignatureProvider &provider, const QString &consumerKey,
                                        const QString &serverBaseUrl, const QString &userId);

    QString createXMLMessage() const override { return QString(); }
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("GET"); }
    // False, so the signature uses only the consumer secret, with no token secret.
    bool isTokenRequired() const override { return false; }

private:
    QString mUserId;
};

// Asks whether an e-mail address is free. The address and the service tag go in the body.
class RetrieveEmailIdAvailabilityRequest final : public OAuthRequest
{
    Q_OBJECT

public:
    RetrieveEmailIdAvailabilityRequest(ISignatureProvider &provider, const QString &emailId,
                                       const QByteArray &serviceTag, const QString &consumerKey,
                                       const QString &serverBaseUrl);

    QString createXMLMessage() const override;
    QString getRestURL() const override;
    QString getHttpRequestType() const override { return QStringLiteral("POST"); }
    bool isTokenRequired() const override { return false; }

private:
    QString mEmailId;
    // Raw tag bytes, turned into element text by XmlBodyWriter::serviceTagText when the body is
    // built.
    QByteArray mServiceTag;
};

} // namespace ZuaRestHandler
