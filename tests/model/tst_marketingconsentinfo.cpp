/*
 * Checks that the consent record is two bool bytes, e-mail consent first and mobile consent
 * second, for all four combinations, and that reading those bytes gives back an equal record.
 * Short input makes the read fail, keeping any flag read before the end and leaving the rest
 * false.
 */
#include "model/marketingconsentinfo.h"

#include "qt48bytes.h"

#include <QtTest>

using ZuaRestHandler::MarketingConsentInfo;

class tst_MarketingConsentInfo : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void shortInput_data();
    void shortInput();
};

void tst_MarketingConsentInfo::bytes_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QByteArray>("expected");

    // E-mail consent comes first.
    QTest::newRow("none") << false << false << hex("00 00");
    QTest::newRow("e-mail") << true << false << hex("01 00");
    QTest::newRow("mobile") << false << true << hex("00 01");
    QTest::newRow("both") << true << true << hex("01 01");
}

void tst_MarketingConsentInfo::bytes()
{
    QFETCH(bool, email);
    QFETCH(bool, mobile);
    QFETCH(QByteArray, expected);

    const MarketingConsentInfo consent(email, mobile);
    QCOMPARE(consent.serialize(), expected);
    bool ok = false;
    QCOMPARE(MarketingConsentInfo(expected, &ok), consent);
    QVERIFY(ok);
}

void tst_MarketingConsentInfo::shortInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("email");

    QTest::newRow("empty") << QByteArray() << false;
    // One byte yields the e-mail flag but no mobile flag, so the read fails with e-mail consent
    // already set.
    QTest::newRow("one flag") << hex("01") << true;
}

void tst_MarketingConsentInfo::shortInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, email);

    // Starting at true catches a reader that never reports failure.
    bool ok = true;
    const MarketingConsentInfo consent(bytes, &ok);
    QVERIFY(!ok);
    QCOMPARE(consent.emailConsent, email);
    QCOMPARE(consent.mobileConsent, false);
}

QTEST_GUILESS_MAIN(tst_MarketingConsentInfo)
#include "tst_marketingconsentinfo.moc"
