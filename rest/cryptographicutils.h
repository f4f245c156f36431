#pragma once

#include <QString>

// Nonces, the sign-in password digest, the validator hash and the HMAC-SHA1
// of OAuth signatures. All results are Base64 text (standard alphabet, padded).
class CryptographicUtils
{
public:
    static QString getNOnce();
    // Base64(SHA-1(utf8(c) + utf8(b) + utf8(a))): note the reversed order.
    static QString getDigest(const QString &a, const QString &b, const QString &c);
    // Base64(SHA-1(utf8(a) + utf8(b))).
    static QString getValidator(const QString &a, const QString &b);
    // Base64(HMAC-SHA1(key, message)); both are taken as Latin-1 text.
    static QString HMACSHA1(const QString &message, const QString &key);
};
