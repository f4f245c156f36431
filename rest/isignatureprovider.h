#pragma once

#include <QString>

namespace ZuaRestHandler {

// What a request needs from the owner of the client secrets to sign itself.
// The request never sees a secret: it hands over its base string and gets the
// signature back.
class ISignatureProvider
{
public:
    // The client's access token, or an empty string when it has none.
    virtual QString getToken(const QString &consumerKey) = 0;
    // Base64 HMAC-SHA1 of baseString, keyed with the client's consumer secret
    // and, when tokenRequired is true, its token secret.
    virtual QString createSignature(const QString &consumerKey, const QString &baseString,
                                    bool tokenRequired) = 0;
    // Server-corrected seconds since 1970, in decimal.
    virtual QString getTimeStamp() = 0;

protected:
    ~ISignatureProvider() = default;
};

} // namespace ZuaRestHandler
