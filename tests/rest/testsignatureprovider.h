#pragma once

#include "rest/cryptographicutils.h"
#include "rest/isignatureprovider.h"
#include "rest/oauthrequest.h"

#include <QStringList>

// Signs as the account session core does: HMAC-SHA1 keyed with the encoded
// consumer secret, "&" and, for token requests, the encoded token secret. It
// also records every base string it was asked to sign.
class TestSignatureProvider : public ZuaRestHandler::ISignatureProvider
{
public:
    QString consumerSecret = QStringLiteral("consumer-secret");
    QString token;
    QString tokenSecret;
    QString timeStamp = QStringLiteral("1300000000");
    QStringList signedBases;

    QString getToken(const QString &) override { return token; }

    QString createSignature(const QString &, const QString &baseString, bool tokenRequired) override
    {
        signedBases.append(baseString);
        using ZuaRestHandler::OAuthRequest;
        const QString key = OAuthRequest::urlEncode(consumerSecret) + QLatin1Char('&')
            + (tokenRequired ? OAuthRequest::urlEncode(tokenSecret) : QString());
        return CryptographicUtils::HMACSHA1(baseString, key);
    }

    QString getTimeStamp() override { return timeStamp; }
};
