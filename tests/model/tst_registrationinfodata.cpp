/*
 * Tests the RegistrationInfoData constructor, which parses a serialized registration from bytes
 * and reports success through a bool pointer. Input comes from two places: a hex record written by
 * hand from the layout, passed through hex(), and clientBytes(), which writes every field with a
 * QDataStream from qt48Bytes and can take its gender, language and country from a Fields value.
 * The tests compare single fields, and also the whole record against expectedClientRecord(). They
 * check how out-of-range gender and locale numbers are mapped, and that every truncated prefix and
 * each corrupt input sets ok to false without filling the service tag.
 */
#include "model/registrationinfodata.h"

#include "qt48bytes.h"

#include <QtTest>

using namespace ZuaRestHandler;

namespace {

// A registration written out by hand from the documented layout.
const char smallHex[] =
    "00000002 0075"                   // user name "u"
    "ffffffff"                        // captcha image text: null
    "00000002 0070"                   // password "p"
    "ffffffff ffffffff ffffffff ffffffff" // mobile, e-mail, question, answer
    "00257846"                        // date of birth 2011-03-01
    "ffffffff ffffffff"               // first and last name
    "00000004 0046 0049"              // country text "FI"
    "00000002"                        // gender female
    "01 00"                           // reserved flags
    "ffffffff"                        // language text
    "00000024 00000049"               // language Finnish, country Finland
    "00000007"                        // reserved integer
    "01 00"                           // mobile consent, e-mail consent
    "00000002 0063"                   // captcha id "c"
    "00000001 54";                    // service tag "T"

// The three integers clientBytes writes for gender, language and country; the defaults give
// exactly the record expectedClientRecord builds.
struct Fields
{
    // 1 is the written value that gender_data maps to GenderMale, which expectedClientRecord
    // expects.
    qint32 gender = 1;
    qint32 language = QLocale::German;
    qint32 country = QLocale::Germany;
};

// A full registration as a client writes it, with Qt's own stream.
QByteArray clientBytes(const Fields &fields = Fields())
{
    // The values are streamed in the same order as the fields in smallHex, so a change to the
    // reader's layout has to change both. The last value is built with an explicit length of 6 so
    // that its leading zero byte does not end the literal.
    return qt48Bytes([&](QDataStream &out) {
        out << QStringLiteral("aino") << QStringLiteral("x7Kq") << QStringLiteral("s\u00e4lasana")
            << QStringLiteral("+358401") << QStringLiteral("a@x.fi") << QStringLiteral("Pet?")
            << QStringLiteral("cat") << QDate(1980, 2, 29) << QStringLiteral("Aino")
            << QStringLiteral("\u00c5str\u00f6m") << QStringLiteral("DE") << fields.gender << false
            << true << QStringLiteral("de") << fields.language << fields.country << qint32(-5)
            << false << true << QStringLiteral("cap-1") << QByteArray("\x00\xff tag", 6);
    });
}

// Mirrors clientBytes() with default Fields, field by field, so that clientRecord can compare with
// operator== in one step.
RegistrationInfoData expectedClientRecord()
{
    RegistrationInfoData info;
    info.userName = QStringLiteral("aino");
    info.captchaImageText = QStringLiteral("x7Kq");
    info.password = QStringLiteral("s\u00e4lasana");
    info.mobileNumber = QStringLiteral("+358401");
    info.emailAddress = QStringLiteral("a@x.fi");
    info.passwordQuestion = QStringLiteral("Pet?");
    info.passwordAnswer = QStringLiteral("cat");
    // A leap day, so a date that exists only in leap years must survive the round trip.
    info.dateOfBirth = QDate(1980, 2, 29);
    info.firstName = QStringLiteral("Aino");
    info.lastName = QStringLiteral("\u00c5str\u00f6m");
    info.countryText = QStringLiteral("DE");
    // The default written gender of 1 reads back as male.
    info.gender = GenderMale;
    info.reservedFlag1 = false;
    info.reservedFlag2 = true;
    info.languageText = QStringLiteral("de");
    info.language = QLocale::German;
    info.country = QLocale::Germany;
    info.reservedValue = -5;
    info.mobileMarketingConsent = false;
    info.emailMarketingConsent = true;
    info.captchaId = QStringLiteral("cap-1");
    // The same 6 bytes as in clientBytes, including the zero byte, which a length-less QByteArray
    // constructor would drop.
    info.serviceTag = QByteArray("\x00\xff tag", 6);
    return info;
}

} // namespace

class tst_RegistrationInfoData : public QObject
{
    Q_OBJECT

private slots:
    void handWrittenBytes();
    void clientRecord();
    void gender_data();
    void gender();
    void unknownLanguageAndCountry();
    void everyTruncationFails();
    void corruptInput_data();
    void corruptInput();
};

// Checks the reader against bytes laid out by hand instead of by QDataStream, so a reader and a
// writer that share one mistake cannot pass together.
void tst_RegistrationInfoData::handWrittenBytes()
{
    bool ok = false;
    const RegistrationInfoData info(hex(smallHex), &ok);
    QVERIFY(ok);
    QCOMPARE(info.userName, QStringLiteral("u"));
    // The field is written as null and must come back empty; isEmpty does not tell null from
    // empty.
    QVERIFY(info.captchaImageText.isEmpty());
    QCOMPARE(info.password, QStringLiteral("p"));
    QVERIFY(info.mobileNumber.isEmpty());
    QCOMPARE(info.dateOfBirth, QDate(2011, 3, 1));
    QCOMPARE(info.countryText, QStringLiteral("FI"));
    // Written 2 reads as female, the same mapping as the "female" row of gender_data.
    QCOMPARE(info.gender, GenderFemale);
    QVERIFY(info.reservedFlag1);
    QVERIFY(!info.reservedFlag2);
    QCOMPARE(info.language, QLocale::Finnish);
    QCOMPARE(info.country, QLocale::Finland);
    QCOMPARE(info.reservedValue, 7);
    QVERIFY(info.mobileMarketingConsent);
    QVERIFY(!info.emailMarketingConsent);
    QCOMPARE(info.captchaId, QStringLiteral("c"));
    // The tag is a byte array, so its length prefix counts single bytes, while each string prefix
    // counts two bytes per character ("u" has 2, "FI" has 4).
    QCOMPARE(info.serviceTag, QByteArray("T"));
}

void tst_RegistrationInfoData::clientRecord()
{
    bool ok = false;
    const RegistrationInfoData info(clientBytes(), &ok);
    QVERIFY(ok);
    // One comparison covers every field, so a misread field anywhere in the record fails here.
    QVERIFY(info == expectedClientRecord());
}

void tst_RegistrationInfoData::gender_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("expected");

    // Only 1 and 2 name a gender; 0, out-of-range numbers and negatives all give GenderNotSet.
    QTest::newRow("not set") << 0 << int(GenderNotSet);
    QTest::newRow("male") << 1 << int(GenderMale);
    QTest::newRow("female") << 2 << int(GenderFemale);
    QTest::newRow("3") << 3 << int(GenderNotSet);
    QTest::newRow("-1") << -1 << int(GenderNotSet);
    // 0x10001 is 65537, whose low 16 bits equal 1; the row requires the whole 32-bit value to be
    // compared, so it must not read as male.
    QTest::newRow("high bits over male") << 0x10001 << int(GenderNotSet);
}

void tst_RegistrationInfoData::gender()
{
    QFETCH(int, written);
    QFETCH(int, expected);

    Fields fields;
    fields.gender = written;
    bool ok = false;
    const RegistrationInfoData info(clientBytes(fields), &ok);
    QVERIFY(ok);
    QCOMPARE(int(info.gender), expected);
    // A later field still reads correctly, so an unknown gender number is skipped without shifting
    // the stream.
    QCOMPARE(info.captchaId, QStringLiteral("cap-1"));
}

void tst_RegistrationInfoData::unknownLanguageAndCountry()
{
    Fields fields;
    // One past the last QLocale language, and a negative country, both lie outside the enums and
    // must fall back to QLocale::C and AnyCountry.
    fields.language = QLocale::LastLanguage + 1;
    fields.country = -2;
    bool ok = false;
    const RegistrationInfoData info(clientBytes(fields), &ok);
    QVERIFY(ok);
    QCOMPARE(info.language, QLocale::C);
    QCOMPARE(info.country, QLocale::AnyCountry);
    // The free-text language field is kept as written, whatever happens to the enum value.
    QCOMPARE(info.languageText, QStringLiteral("de"));
}

void tst_RegistrationInfoData::everyTruncationFails()
{
    const QByteArray whole = clientBytes();
    // Every strict prefix is tried, from the empty one up to one byte short; the full length is
    // covered by clientRecord.
    for (int length = 0; length < whole.size(); ++length) {
        // Starting from true proves that the constructor itself sets ok to false.
        bool ok = true;
        const RegistrationInfoData info(whole.left(length), &ok);
        QVERIFY2(!ok, qPrintable(QStringLiteral("accepted %1 of %2 bytes").arg(length).arg(whole.size())));
        // The service tag is the last field, so no prefix may hold enough bytes to fill it.
        QVERIFY(info.serviceTag.isEmpty());
    }
}

void tst_RegistrationInfoData::corruptInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("captchaId");

    const QByteArray whole = clientBytes();
    // The tag field is a 4-byte length plus 6 bytes of data, so the last 10 bytes are the tag and
    // tagAt is where its length prefix starts.
    const int tagAt = whole.size() - 10;
    QByteArray hugeTag = whole.left(tagAt);
    // Replaces the tag with a length of 0x7fffffff followed by only two bytes, far more than the
    // input holds.
    hugeTag += hex("7fffffff 00ff");
    QByteArray nullTag = whole.left(tagAt);
    nullTag += hex("ffffffff");

    // The expected userName and captchaId show how far parsing got: when only the tag is bad,
    // every earlier field keeps its value; when the first field is bad, all fields stay empty.
    QTest::newRow("service tag beyond input") << hugeTag << QStringLiteral("aino") << QStringLiteral("cap-1");
    // A length of 1 cannot hold whole two-byte characters, so the very first field is refused even
    // though a full valid record follows.
    QTest::newRow("odd length in first field") << hex("00000001 00") + whole << QString() << QString();
    // An even length, so it is refused only for claiming more bytes than follow.
    QTest::newRow("user name beyond input") << hex("7ffffffe 0061") << QString() << QString();
    QTest::newRow("garbage") << QByteArray(64, '\xff') << QString() << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();
}

void tst_RegistrationInfoData::corruptInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, userName);
    QFETCH(QString, captchaId);

    // Starts from true so that a refusal has to be reported explicitly.
    bool ok = true;
    const RegistrationInfoData info(bytes, &ok);
    QVERIFY(!ok);
    QCOMPARE(info.userName, userName);
    QCOMPARE(info.captchaId, captchaId);
    QVERIFY(info.serviceTag.isEmpty());
    // Gender was read as male only in the row that fails at the tag; in the other rows nothing was
    // read, so it stays at GenderNotSet.
    QCOMPARE(info.gender, userName.isEmpty() ? GenderNotSet : GenderMale);
}

QTEST_GUILESS_MAIN(tst_RegistrationInfoData)
#include "tst_registrationinfodata.moc"
