// kestauth-client's registration record, read back by the reader the plugin
// uses: what a developer types is what the plugin sees.

#include "../../tools/kestauth-client/registrationrecord.h"
#include "model/registrationinfodata.h"

#include <QtTest>

using ZuaRestHandler::RegistrationInfoData;

class tst_RegistrationRecord : public QObject
{
    Q_OBJECT

private slots:
    void fieldsReachTheReader();
    void refusedFields_data();
    void refusedFields();
};

void tst_RegistrationRecord::fieldsReachTheReader()
{
    QByteArray record;
    QString error;
    // Fields are comma-separated key=value pairs in which a backslash escapes a comma or a
    // backslash. The C++ text "p\\,w\\\\x" reaches the builder as p\,w\\x and the reader as p,w\x,
    // which the password check below confirms.
    QVERIFY(buildRegistrationRecord(
        QStringLiteral("user=jdoe,email=j@example.com,password=p\\,w\\\\x,captcha=ab3d,captcha-id=c-1,"
                       "birth=1990-05-17,gender=female,language=fi,country=FI,email-marketing=true,"
                       "service-tag=tag,first-name=Jo"),
        record, error));
    // The builder's output goes through the same reader constructor as in
    // tst_RegistrationInfoData, so the builder and the reader must agree on the layout.
    bool ok = false;
    const RegistrationInfoData info(record, &ok);
    QVERIFY(ok);
    QCOMPARE(info.userName, QStringLiteral("jdoe"));
    QCOMPARE(info.emailAddress, QStringLiteral("j@example.com"));
    QCOMPARE(info.password, QStringLiteral("p,w\\x"));
    QCOMPARE(info.captchaImageText, QStringLiteral("ab3d"));
    QCOMPARE(info.captchaId, QStringLiteral("c-1"));
    QCOMPARE(info.dateOfBirth, QDate(1990, 5, 17));
    // gender=female is stored as 2, the number the reader maps to GenderFemale.
    QCOMPARE(int(info.gender), 2);
    QCOMPARE(info.language, QLocale::Finnish);
    QCOMPARE(info.country, QLocale::Finland);
    // Only email-marketing was given, so mobile consent keeps its default of false.
    QVERIFY(info.emailMarketingConsent && !info.mobileMarketingConsent);
    QCOMPARE(info.serviceTag, QByteArray("tag"));
    QCOMPARE(info.firstName, QStringLiteral("Jo"));
    // A field that was not named is written empty rather than left out.
    QVERIFY(info.mobileNumber.isEmpty());

    // Nothing given: an empty but complete record.
    QVERIFY(buildRegistrationRecord(QString(), record, error));
    const RegistrationInfoData empty(record, &ok);
    QVERIFY(ok);
    // With no fields at all, the record still parses and equals a default-constructed
    // RegistrationInfoData.
    QCOMPARE(empty, RegistrationInfoData());
}

void tst_RegistrationRecord::refusedFields_data()
{
    // Each row is a field text that the builder must refuse, covering an unknown key, a missing
    // "=", and values that do not parse as a date, a gender or a flag.
    QTest::addColumn<QString>("fields");
    QTest::newRow("unknown field") << QStringLiteral("user=a,nickname=b");
    QTest::newRow("no value separator") << QStringLiteral("user");
    QTest::newRow("bad date") << QStringLiteral("birth=17.5.1990");
    QTest::newRow("bad gender") << QStringLiteral("gender=x");
    QTest::newRow("bad flag") << QStringLiteral("email-marketing=yes");
}

void tst_RegistrationRecord::refusedFields()
{
    QFETCH(QString, fields);
    QByteArray record;
    QString error;
    QVERIFY(!buildRegistrationRecord(fields, record, error));
    // A refusal must come with an error text, not just a false return value.
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_RegistrationRecord)
#include "tst_registrationrecord.moc"
