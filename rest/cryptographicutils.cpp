/*
 * Implements the hashing helpers. The nonce is a random UUID in braces. The digest and the
 * validator are Base64 SHA-1 over the UTF-8 inputs, concatenated in a fixed order. HMACSHA1 keys
 * an HMAC-SHA1 with the Latin-1 bytes of the key, and a key longer than one SHA-1 block is first
 * reduced to its hash.
 */
#include "rest/cryptographicutils.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace {
// The SHA-1 input block size in bytes. Keys longer than this are hashed before use.
constexpr int kHmacBlockSize = 64;
}

QString CryptographicUtils::getNOnce()
{
    // Yields a 38-character string: 32 hex digits, four hyphens and two braces. The braces are
    // part of the nonce text.
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QString CryptographicUtils::getDigest(const QString &a, const QString &b, const QString &c)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The inputs are fed c, then b, then a. xmlTokenCreation passes (password, created, nonce), so
    // the hash covers nonce + created + password.
    sha1.addData(c.toUtf8());
    sha1.addData(b.toUtf8());
    sha1.addData(a.toUtf8());
    return QString::fromLatin1(sha1.result().toBase64());
}

QString CryptographicUtils::getValidator(const QString &a, const QString &b)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(a.toUtf8());
    sha1.addData(b.toUtf8());
    return QString::fromLatin1(sha1.result().toBase64());
}

QString CryptographicUtils::HMACSHA1(const QString &message, const QString &key)
{
    // The length rule counts characters, not bytes; QMessageAuthenticationCode
    // would only hash keys longer than 64 *bytes*, so apply the rule here.
    QByteArray keyBytes = key.toLatin1();
    // For example, a 70-character key is replaced by its 20-byte SHA-1 digest. A key of exactly 64
    // characters is used as it is.
    if (key.size() > kHmacBlockSize)
        keyBytes = QCryptographicHash::hash(keyBytes, QCryptographicHash::Sha1);
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toLatin1(), keyBytes, QCryptographicHash::Sha1)
            .toBase64());
}
