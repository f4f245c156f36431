/*
 * Tests the session data types that the plugin reads from and writes into a SignOn::SessionData
 * map: KestAuthSessionData and the two private data types. It checks the three defaults of a fresh
 * object, how getters answer for missing or unconvertible keys, that the server time is kept as a
 * millisecond count, that assignment replaces the whole map, and how the UpdateSecurityQuestion
 * bytes are read back from a QDataStream serialisation, including cut-off and empty input.
 */
#include "plugin/kestauthpluginprivatedata.h"
#include "plugin/kestauthsessionprivatedata.h"

#include <QDataStream>
#include <QtTest>

using namespace KestZuASignOn;

class tst_SessionData : public QObject
{
    Q_OBJECT

private slots:
    void freshObjectCarriesDefaults();
    void gettersOfMissingOrUnconvertibleKeys();
    void serverTimeIsMillisecondCount();
    void assignmentReplacesWholeMap();
    void updateSecurityQuestion_data();
    void updateSecurityQuestion();
};

void tst_SessionData::freshObjectCarriesDefaults()
{
    const QVariantMap map = KestAuthSessionData().toMap();
    QCOMPARE(map.size(), 3);
    QCOMPARE(map.value(QStringLiteral("ManualSignIn")), QVariant(false));
    QCOMPARE(map.value(QStringLiteral("VerifyUser")), QVariant(false));
    QCOMPARE(map.value(QStringLiteral("ZuaIdHashRequestType")), QVariant(0));
    // A fresh KestAuthSessionPrivateData starts with the same three entries.
    QCOMPARE(KestAuthSessionPrivateData().toMap(), map);
}

void tst_SessionData::gettersOfMissingOrUnconvertibleKeys()
{
    SignOn::SessionData in(QVariantMap{{QStringLiteral("ConsumerKey"), QStringLiteral("key")},
                                       {QStringLiteral("ManualSignIn"), QStringLiteral("true")},
                                       {QStringLiteral("ManualLoginTimeInSecondsSinceEpoch"), QStringLiteral("abc")}});
    const auto data = in.data<KestAuthSessionData>();
    QCOMPARE(data.ConsumerKey(), QStringLiteral("key"));
    QVERIFY(data.ConsumerSecret().isEmpty());
    // The string "true" converts to the bool true.
    QCOMPARE(data.ManualSignIn(), true);
    // The string abc does not convert to a number, so the getter yields 0.
    QCOMPARE(in.data<KestAuthPluginPrivateData>().ManualLoginTimeInSecondsSinceEpoch(), 0);
    QVERIFY(in.data<KestAuthSessionPrivateData>().NewPassword().isEmpty());
}

void tst_SessionData::serverTimeIsMillisecondCount()
{
    KestAuthSessionData data;
    // The value keeps its trailing 123 ms; stored as whole seconds or as a 32-bit int, part of it
    // would be lost.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1300000000123), Qt::UTC);
    data.setServerUTCTime(time);
    const QVariant value = data.getProperty(QStringLiteral("ServerUTCTime"));
    QCOMPARE(value.userType(), int(QMetaType::LongLong));
    QCOMPARE(value.toLongLong(), Q_INT64_C(1300000000123));
}

void tst_SessionData::assignmentReplacesWholeMap()
{
    KestAuthSessionData data;
    data.setToken(QStringLiteral("t"));
    // The token set before is gone, and only UserId remains.
    data = SignOn::SessionData(QVariantMap{{QStringLiteral("UserId"), QStringLiteral("u")}}).data<KestAuthSessionData>();
    QCOMPARE(data.toMap().keys(), QStringList{QStringLiteral("UserId")});
}

void tst_SessionData::updateSecurityQuestion_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("questionId");
    QTest::addColumn<QString>("answer");

    QByteArray both;
    {
        QDataStream out(&both, QIODevice::WriteOnly);
        // Written with the Qt 4.8 stream format, where each QString is a 32-bit byte length
        // followed by UTF-16; the reader must use the same format.
        out.setVersion(QDataStream::Qt_4_8);
        out << QStringLiteral("q7") << QStringLiteral("Blue \u00e4");
    }
    QTest::newRow("question and answer") << both << QStringLiteral("q7") << QStringLiteral("Blue \u00e4");
    // Dropping the last 3 bytes cuts into the answer, and then neither field is returned, not even
    // the question id read before it.
    QTest::newRow("truncated") << both.left(both.size() - 3) << QString() << QString();
    // No bytes at all give two empty strings.
    QTest::newRow("absent") << QByteArray() << QString() << QString();
    // A length field far beyond the input must not be trusted.
    QTest::newRow("huge length") << QByteArray::fromHex("7ffffff0") << QString() << QString();
}

void tst_SessionData::updateSecurityQuestion()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, questionId);
    QFETCH(QString, answer);
    SignOn::SessionData in(QVariantMap{{QStringLiteral("UpdateSecurityQuestion"), bytes}});
    const auto input = in.data<KestAuthSessionPrivateData>().UpdateSecurityQuestion();
    QCOMPARE(input.securityQuestionId, questionId);
    QCOMPARE(input.securityAnswer, answer);
}

QTEST_GUILESS_MAIN(tst_SessionData)
#include "tst_sessiondata.moc"
