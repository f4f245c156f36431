/*
 * Checks CryptographicUtils against fixed expected outputs: HMAC-SHA1 as base64, the order in
 * which getDigest and getValidator feed their inputs to the hash, and the shape and uniqueness of
 * getNOnce values. Each check compares only outputs; no expected value is computed with the code
 * under test. hmacSha1 and digestOrder are data-driven, so each row of their _data slot runs as a
 * separate case, while validatorOrder and nonceShapeAndUniqueness carry their inputs inline.
 */
#include "rest/cryptographicutils.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Known answers come from RFC 2202 and from Python's hmac/hashlib, never from
// our own code.
class tst_CryptographicUtils : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each x_data slot with x and runs x once per row added there.
    void hmacSha1_data();
    void hmacSha1();
    void digestOrder_data();
    void digestOrder();
    void validatorOrder();
    void nonceShapeAndUniqueness();
};

// HMACSHA1 returns base64, so reference digests written as hex are turned into the same form
// before comparing.
static QString hexToBase64(const char *hex)
{
    return QString::fromLatin1(QByteArray::fromHex(hex).toBase64());
}

void tst_CryptographicUtils::hmacSha1_data()
{
    // Column order must match the QFETCH calls in hmacSha1 and the order in which each row streams
    // its values.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // RFC 2202, section 3 (test cases whose key and data are text).
    QTest::newRow("rfc2202-1") << QString::fromLatin1(QByteArray(20, '\x0b')) << QStringLiteral("Hi There")
                               << hexToBase64("b617318655057264e28bc0b6fb378c8ef146be00");
    // A short text key pads to one block before hashing.
    QTest::newRow("rfc2202-2") << QStringLiteral("Jefe") << QStringLiteral("what do ya want for nothing?")
                               << hexToBase64("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // Keys and data of raw bytes above 0x7f go through fromLatin1, so each byte becomes one
    // character of the same code.
    QTest::newRow("rfc2202-3") << QString::fromLatin1(QByteArray(20, '\xaa'))
                               << QString::fromLatin1(QByteArray(50, '\xdd'))
                               << hexToBase64("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    // An 80-byte key is longer than SHA-1's 64-byte block, so it is hashed before use.
    QTest::newRow("rfc2202-6") << QString::fromLatin1(QByteArray(80, '\xaa'))
                               << QStringLiteral("Test Using Larger Than Block-Size Key - Hash Key First")
                               << hexToBase64("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("rfc2202-7") << QString::fromLatin1(QByteArray(80, '\xaa'))
                               << QStringLiteral("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
                               << hexToBase64("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
    // Key of exactly one block is used as it is; one character more is hashed first.
    QTest::newRow("key-64") << QString(64, QLatin1Char('k')) << QStringLiteral("msg")
                            << QStringLiteral("GzcpVcUWK4uiChl0gzSY0/fscoo=");
    QTest::newRow("key-65") << QString(65, QLatin1Char('k')) << QStringLiteral("msg")
                            << QStringLiteral("t1oGce0t4DnAM+VED0v4Vk83/v4=");
    // Null key and null message must still give a full-length digest.
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("+9sdGxiqbAgyS31ktx+3Y3BpDh0=");
}

void tst_CryptographicUtils::hmacSha1()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // Message comes first and key second in HMACSHA1's argument list.
    const QString mac = CryptographicUtils::HMACSHA1(message, key);
    QCOMPARE(mac, expected);
    // A 20-byte SHA-1 digest in base64 is ceil(20/3) = 7 groups of 4 characters, 28 in all, ending
    // in one '=' pad.
    QCOMPARE(mac.size(), 28);
}

void tst_CryptographicUtils::digestOrder_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("timeStamp");
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<QString>("expected");
    // getDigest(p, t, n) hashes n, then t, then p (UTF-8).
    QTest::newRow("reversed") << QStringLiteral("p") << QStringLiteral("t") << QStringLiteral("n")
                              << QStringLiteral("6mK9k8QKSS1V8/vEPCHZNs/mgl4=");
    // A non-ASCII password checks UTF-8 encoding, and the braced nonce has the form getNOnce
    // produces.
    QTest::newRow("utf8") << QStringLiteral("p\u00e4ssword") << QStringLiteral("1300000000") << QStringLiteral("{n}")
                          << QStringLiteral("AHVZIrq65UffYiU3Zzq72789LRc=");
}

void tst_CryptographicUtils::digestOrder()
{
    QFETCH(QString, password);
    QFETCH(QString, timeStamp);
    QFETCH(QString, nonce);
    QFETCH(QString, expected);
    // Arguments go in as password, timestamp, nonce, so the "reversed" row fails if the digest
    // follows argument order.
    QCOMPARE(CryptographicUtils::getDigest(password, timeStamp, nonce), expected);
}

void tst_CryptographicUtils::validatorOrder()
{
    // The expected values depend on which argument is hashed first, so swapping the arguments
    // fails the comparison.
    QCOMPARE(CryptographicUtils::getValidator(QStringLiteral("a"), QStringLiteral("b")),
             QStringLiteral("2iNhTgJGmg18e9G9q1ycR0sZBNw="));
    // A non-ASCII second argument checks that it is hashed as UTF-8.
    QCOMPARE(CryptographicUtils::getValidator(QStringLiteral("user"), QStringLiteral("p\u00e4ssword")),
             QStringLiteral("g9qF/7ITOwpPeEpv2Kb/yxBPhZI="));
}

void tst_CryptographicUtils::nonceShapeAndUniqueness()
{
    // The nonce is a braced, lowercase GUID whose version digit is 4 and whose variant digit is 8,
    // 9, a or b.
    const QRegularExpression shape(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}$"));
    QSet<QString> seen;
    // 1000 draws, each checked for shape; a repeat leaves the set below 1000 entries.
    for (int i = 0; i < 1000; ++i) {
        const QString nonce = CryptographicUtils::getNOnce();
        // The failure message prints the nonce that failed to match.
        QVERIFY2(shape.match(nonce).hasMatch(), qPrintable(nonce));
        seen.insert(nonce);
    }
    QCOMPARE(seen.size(), 1000);
}

// Creates a QCoreApplication, so no GUI platform is needed to run the test.
QTEST_GUILESS_MAIN(tst_CryptographicUtils)
#include "tst_cryptographicutils.moc"
