/*
 * Checks the XML request documents built by MsgCreator's static builders. A fixed system-info
 * source is installed before any test and removed after all of them, so every DeviceInfoUtil reads
 * the same IMEI, IMSI and network codes on every run. Most documents are compared byte for byte
 * with a fixture file and then parsed twice, to confirm they are well formed and declare the
 * expected root namespace. The other tests look at structure through the parse helper, which
 * records element names and leaf texts. Token creation has a random nonce, so its fixture is
 * completed with that nonce and a digest recomputed from it before the comparison.
 */
#include "rest/msgcreator.h"

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "platform/deviceinfoutil.h"
#include "platform/fixedsysteminfo.h"
#include "rest/termsacceptancedata.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ZuaRestHandler;

// The expected documents are written out by hand under fixtures/, one file per
// case, so the byte-exact form (declaration, namespace, no whitespace, empty
// elements) is checked against text no code of ours produced.
class tst_MsgCreator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void documents_data();
    void documents();
    void emptyBodiesAndMissingInputs();
    void tokenCreation();
    void fragmentsComposeRegistration();
    void hashedMsin();

    void escapedValuesReadBackUnchanged_data();
    void escapedValuesReadBackUnchanged();
    void charactersXmlCannotCarry();
    void serviceTagBytes();
};

namespace {

// Every document's root must declare this namespace; documents() checks it, and
// fragmentsComposeRegistration uses it to write a registration prefix by hand.
const char *const kNamespace = "http://account.kest.example/schemas/rest/v1_0";

// The fake SIM: IMSI 244 91 1234567890 (home MCC, home MNC, MSIN).
const char *const kImei = "490154203237518";
// The IMSI is kMcc, then kMnc, then the MSIN 1234567890, which hashedMsin expects deviceMSIN to
// return once the two codes are removed.
const char *const kImsi = "244911234567890";
const char *const kMcc = "244";
const char *const kMnc = "91";
// From Python: base64.b64encode(hashlib.sha1(b"1234567890").digest())
const char *const kFakeMsinHash = "AbMHrLpPVPVar8M7sGu79sqAPpo=";

// Reads fixtures/<name>.xml and decodes it as UTF-8. If the file cannot be opened, it returns a
// marker text instead of failing, so the QCOMPARE in documents() shows the missing name as a
// mismatch.
QString fixture(const QString &name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("fixtures/") + name + QStringLiteral(".xml"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing fixture ") + name;
    QByteArray bytes = file.readAll();
    // Editors like a final line break; the documents have none.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Result of parse(). Leaf texts are keyed by local name, so a name used twice keeps only its last
// element. An element with children gets the characters after its last child, which are usually
// empty.
struct Parsed
{
    bool wellFormed = false;
    QString error;
    QStringList elements;           // local names in document order
    QMap<QString, QString> texts;   // last text of each leaf element
    QString rootNamespace;
};

// Streams the document once with QXmlStreamReader to collect names and texts, then parses it again
// with QDomDocument. wellFormed stays true only if both parsers accept it; if the DOM parse fails,
// its message replaces the stream reader's message.
Parsed parse(const QString &document)
{
    Parsed p;
    QXmlStreamReader reader(document);
    QString leafText;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The first start element is the root, and only the root's namespace is kept.
            if (p.elements.isEmpty())
                p.rootNamespace = reader.namespaceUri().toString();
            p.elements << reader.name().toString();
            // Text seen before a child starts belongs to no leaf, so it is dropped here.
            leafText.clear();
        } else if (reader.isCharacters()) {
            // A text node can be reported in more than one piece, so the pieces are joined until
            // the element ends.
            leafText += reader.text();
        } else if (reader.isEndElement()) {
            p.texts.insert(reader.name().toString(), leafText);
            leafText.clear();
        }
    }
    p.wellFormed = !reader.hasError();
    p.error = reader.errorString();
    // A second, independent parser must agree.
    QDomDocument dom;
    // The true argument turns on namespace processing, so an undeclared prefix also counts as
    // malformed.
    if (!dom.setContent(document, true, &p.error))
        p.wellFormed = false;
    return p;
}

// Returns a heap object that the caller owns; documents_data wraps it in a unique_ptr. Language
// and country are each set twice, first as text and then as a QLocale value, so the profile holds
// both forms; later rows clear the texts to get a document with only the codes.
ProfileInfo *fullProfile()
{
    auto *profile = new ProfileInfo;
    profile->setMobilePhoneNumber(QStringLiteral("+358401234567"));
    profile->setEmailAddress(QStringLiteral("anna@example.org"));
    profile->setLanguage(QStringLiteral("sv"));
    profile->setLanguage(QLocale::Finnish);
    profile->setCountry(QStringLiteral("SE"));
    profile->setCountry(QLocale::Finland);
    profile->setDateOfBirth(QDate(1980, 2, 29));
    profile->setFirstName(QStringLiteral("Anna"));
    profile->setLastName(QStringLiteral("Virtanen"));
    profile->setGender(GenderMale);
    profile->setSecurityQuestion(QStringLiteral("Pet's name?"));
    profile->setSecurityQuestionId(QStringLiteral("q7"));
    profile->setSecurityAnswer(QStringLiteral("Musti"));
    return profile;
}

// Every field is filled, including both the text and the QLocale form of language and country.
// Mobile consent is true and email consent false, so the two consent values in the document
// differ.
RegistrationInfoData fullRegistration()
{
    RegistrationInfoData info;
    info.userName = QStringLiteral("anna");
    info.captchaImageText = QStringLiteral("x7k2p");
    info.password = QStringLiteral("s3cret!");
    info.mobileNumber = QStringLiteral("+358401234567");
    info.emailAddress = QStringLiteral("anna@example.org");
    info.passwordQuestion = QStringLiteral("q7");
    info.passwordAnswer = QStringLiteral("Musti");
    info.dateOfBirth = QDate(1980, 2, 29);
    info.firstName = QStringLiteral("Anna");
    info.lastName = QStringLiteral("Virtanen");
    info.countryText = QStringLiteral("SE");
    info.gender = GenderFemale;
    info.languageText = QStringLiteral("sv");
    info.language = QLocale::Finnish;
    info.country = QLocale::Finland;
    info.mobileMarketingConsent = true;
    info.emailMarketingConsent = false;
    return info;
}

// Only what a registration must carry: a password and a way to prove a person.
RegistrationInfoData minimalRegistration()
{
    RegistrationInfoData info;
    info.emailAddress = QStringLiteral("anna@example.org");
    info.password = QStringLiteral("pw");
    return info;
}

} // namespace

void tst_MsgCreator::initTestCase()
{
    // initTestCase runs before any data function, so the factory is in place before documents_data
    // constructs its DeviceInfoUtil.
    KestPlatform::FixedSystemInfo device;
    device.setImei(QLatin1String(kImei));
    device.setImsi(QLatin1String(kImsi));
    device.setHomeMobileCountryCode(QLatin1String(kMcc));
    device.setHomeMobileNetworkCode(QLatin1String(kMnc));
    device.setSimStatus(KestPlatform::SingleSimAvailable);
    DeviceInfoUtil::setSourceFactory(device.factory());
}

void tst_MsgCreator::cleanupTestCase()
{
    // Passing an empty factory removes the fake device once all tests have finished.
    DeviceInfoUtil::setSourceFactory({});
}

void tst_MsgCreator::documents_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("fixtureName");

    // The row name doubles as the fixture's base name, so each row needs a file of the same name
    // under fixtures/.
    auto row = [](const char *name, const QString &document) {
        QTest::newRow(name) << document << QString::fromLatin1(name);
    };

    row("captcha", MsgCreator::xmlCaptchaCreation(200, -1));

    DeviceInfoUtil device;
    // Both the pre-account detection row and the consent query row get the same device values and
    // hash; only the builder differs between them.
    const QByteArray hashed = MsgCreator::hashMsin(device.deviceMSIN());
    row("detect-pre-account",
        MsgCreator::xmlDetectPreAccount(device.deviceIMEI(), device.deviceMCC(), device.deviceMNC(), hashed));
    row("consent-query-variant",
        MsgCreator::xmlConsentQueryVariant(device.deviceIMEI(), device.deviceMCC(), device.deviceMNC(), hashed));
    row("device-update",
        MsgCreator::xmlUpdateDeviceInfo(QStringLiteral("pre-42"), QStringLiteral("490154203237518"),
                                        QStringLiteral("244"), QStringLiteral("91"), QByteArrayLiteral("aGFzaA==")));
    // Same inputs as the row above but with an empty pre-account id, so its fixture shows how a
    // missing id is written.
    row("device-update-no-pre-account",
        MsgCreator::xmlUpdateDeviceInfo(QString(), QStringLiteral("490154203237518"),
                                        QStringLiteral("244"), QStringLiteral("91"), QByteArrayLiteral("aGFzaA==")));

    // The service tag here holds Base64 punctuation. The next row passes an empty tag, which still
    // produces a document.
    row("email-availability",
        MsgCreator::xmlEmailAvailability(QStringLiteral("anna@example.org"), QByteArrayLiteral("VGFn+/=")));
    row("email-availability-no-tag",
        MsgCreator::xmlEmailAvailability(QStringLiteral("anna@example.org"), QByteArray()));

    // The three reset rows vary the boolean, the message text, the URL and the tag, so each
    // combination has its own fixture.
    row("reset-captcha-plain-token",
        MsgCreator::xmlSimpleResetMessage(QStringLiteral("c-1"), QStringLiteral("x7k2p"), false,
                                          QStringLiteral("ignored"), QStringLiteral("ignored"), QByteArray()));
    row("reset-tag-message-url",
        MsgCreator::xmlSimpleResetMessage(QStringLiteral("c-1"), QString(), true, QStringLiteral("Reset here"),
                                          QStringLiteral("https://example.org/back"), QByteArrayLiteral("VGFn")));
    row("reset-empty-message",
        MsgCreator::xmlSimpleResetMessage(QStringLiteral("c-1"), QString(), true, QString(),
                                          QStringLiteral("https://example.org/back"), QByteArray()));

    row("change-password-token",
        MsgCreator::xmlChangePasswordRequest(QStringLiteral("tok-9"), QStringLiteral("nÿ pass"),
                                             QStringLiteral("Musti")));
    // With every argument empty a document is still produced, unlike xmlChangePassword, which
    // returns an empty string for an empty password.
    row("change-password-token-empty",
        MsgCreator::xmlChangePasswordRequest(QString(), QString(), QString()));
    row("change-password", MsgCreator::xmlChangePassword(QStringLiteral("pässwörd")));
    row("user-name", MsgCreator::xmlUpdateUserName(QStringLiteral("anna.v")));

    // The profile is changed between rows. Each row's document is built at once, so a later change
    // does not alter an earlier row.
    std::unique_ptr<ProfileInfo> profile(fullProfile());
    row("profile-texts", MsgCreator::xmlUpdateProfile(*profile));
    row("security-question", MsgCreator::xmlUpdateSecurityQuestion(*profile));
    // With the text forms cleared, only the QLocale language and country remain for the builder to
    // write.
    profile->setLanguage(QString());
    profile->setCountry(QString());
    profile->setGender(GenderFemale);
    row("profile-codes", MsgCreator::xmlUpdateProfile(*profile));
    profile->setLanguage(QLocale::AnyLanguage);
    profile->setCountry(QLocale::AnyCountry);
    profile->setDateOfBirth(QDate());
    // The gender is cast from an integer that no shown enumerator uses; together with AnyLanguage,
    // AnyCountry and an invalid date, this fixture records what the builder writes for such
    // values.
    profile->setGender(static_cast<Gender>(7));
    row("profile-any-language-odd-gender", MsgCreator::xmlUpdateProfile(*profile));
    // A default-constructed profile, used for the profile row and the security-question row.
    const ProfileInfo defaults;
    row("profile-defaults", MsgCreator::xmlUpdateProfile(defaults));
    row("security-question-empty", MsgCreator::xmlUpdateSecurityQuestion(defaults));

    ContactsInfo contacts;
    // Two mobile contacts with opposite flag pairs and one email contact, so each flag appears
    // with both values.
    contacts.mobileContacts << Contact(QStringLiteral("+358401"), true, true)
                            << Contact(QStringLiteral("+358402"), false, false);
    contacts.emailContacts << Contact(QStringLiteral("anna@example.org"), false, true);
    row("contacts", MsgCreator::xmlContactsInfoUpdate(contacts));
    row("contacts-empty", MsgCreator::xmlContactsInfoUpdate(ContactsInfo()));

    row("marketing-consent", MsgCreator::xmlUpdateMarketingConsent(MarketingConsentInfo(true, false)));
    TermsAcceptanceData terms;
    terms.termsOfServiceAccepted = true;
    terms.privacyPolicyAccepted = true;
    row("terms-acceptance", MsgCreator::xmlTermsAcceptance(terms));

    const RegistrationInfoData full = fullRegistration();
    // The full registration sends both a captcha id and a service tag.
    row("registration-captcha", MsgCreator::xmlRegistration(full, QStringLiteral("c-1"), QByteArrayLiteral("VGFn")));
    RegistrationInfoData minimal = minimalRegistration();
    row("registration-tag-minimal", MsgCreator::xmlRegistration(minimal, QStringLiteral("c-1"), QByteArrayLiteral("VGFn")));
    // Starting from the minimal registration, a country code and AnyLanguage are added. The empty
    // tag leaves the captcha id as the only credential passed.
    minimal.country = QLocale::Finland;
    minimal.language = QLocale::AnyLanguage;
    row("registration-neither-codes", MsgCreator::xmlRegistration(minimal, QStringLiteral("c-1"), QByteArray()));
    row("pre-registration",
        MsgCreator::xmlPreRegistration(QStringLiteral("490154203237518"), QStringLiteral("244"),
                                       QStringLiteral("91"), QByteArrayLiteral("aGFzaA=="), QStringLiteral("c-1"),
                                       full, QByteArrayLiteral("VGFn")));
}

// The exact text comparison comes first, so a mismatch shows the differing documents; parsing then
// catches a fixture that itself is not well formed.
void tst_MsgCreator::documents()
{
    QFETCH(QString, document);
    QFETCH(QString, fixtureName);
    QCOMPARE(document, fixture(fixtureName));
    const Parsed parsed = parse(document);
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QCOMPARE(parsed.rootNamespace, QString::fromLatin1(kNamespace));
}

void tst_MsgCreator::emptyBodiesAndMissingInputs()
{
    // ignoreMessage must come before the call that logs. QtTest fails the test if the announced
    // message is not emitted.
    QTest::ignoreMessage(QtCriticalMsg, "Email Id is empty - Cannot query for Email Availability");
    QCOMPARE(MsgCreator::xmlEmailAvailability(QString(), QByteArrayLiteral("VGFn")), QString());
    // An empty password gives an empty string, and no log message is expected.
    QCOMPARE(MsgCreator::xmlChangePassword(QString()), QString());

    // Missing credentials are logged, but the document is still sent.
    QTest::ignoreMessage(QtCriticalMsg, "serviceTag should be present for Email Availability Check use case");
    QVERIFY(!MsgCreator::xmlEmailAvailability(QStringLiteral("a@b.c"), QByteArray()).isEmpty());
    QTest::ignoreMessage(QtCriticalMsg, "Niether the service tag nor the captcha is present");
    QVERIFY(!MsgCreator::xmlRegistration(minimalRegistration(), QStringLiteral("c-1"), QByteArray()).isEmpty());
}

// The document cannot be fixed in advance because of its random nonce. The test reads the nonce
// back, recomputes the digest as Base64 of SHA-1 over the UTF-8 of nonce, created and password,
// and writes both into the NONCE and DIGEST placeholders of the fixture.
void tst_MsgCreator::tokenCreation()
{
    const QString password = QStringLiteral("pässword");
    const QString created = QStringLiteral("1300000000");
    const QString document = MsgCreator::xmlTokenCreation(QStringLiteral("anna"), password, created);
    const Parsed parsed = parse(document);
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));

    const QString nonce = parsed.texts.value(QStringLiteral("nonce"));
    // 38 characters: 32 hex digits, 4 hyphens and 2 braces.
    QCOMPARE(nonce.size(), 38); // a braced UUID
    QVERIFY(nonce.startsWith(QLatin1Char('{')) && nonce.endsWith(QLatin1Char('}')));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(nonce.toUtf8() + created.toUtf8() + password.toUtf8(),
                                 QCryptographicHash::Sha1).toBase64());

    QString expected = fixture(QStringLiteral("token-creation"));
    expected.replace(QStringLiteral("NONCE"), nonce).replace(QStringLiteral("DIGEST"), digest);
    QCOMPARE(document, expected);
    // The plain password must not appear anywhere in the document, only its digest.
    QVERIFY(!document.contains(password));

    // Every document gets a nonce of its own.
    const QString again = MsgCreator::xmlTokenCreation(QStringLiteral("anna"), password, created);
    QVERIFY(parse(again).texts.value(QStringLiteral("nonce")) != nonce);
}

void tst_MsgCreator::fragmentsComposeRegistration()
{
    // The public fragment builders append exactly what the registration
    // documents are made of.
    const RegistrationInfoData info = fullRegistration();
    // The prefix is written by hand. The three fill calls below must run in the same order as
    // inside xmlRegistration for the two texts to match byte for byte.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><registrationRequest xmlns=\"")
                  + QString::fromLatin1(kNamespace) + QStringLiteral("\">");
    MsgCreator::fillCaptchaOrServiceTagInfo(xml, info, QStringLiteral("c-1"), QByteArrayLiteral("VGFn"));
    MsgCreator::fillUserInfoForRegistration(xml, info);
    MsgCreator::fillMarketingUpdateInfo(xml, info);
    xml += QStringLiteral("</registrationRequest>");
    QCOMPARE(xml, MsgCreator::xmlRegistration(info, QStringLiteral("c-1"), QByteArrayLiteral("VGFn")));
}

void tst_MsgCreator::hashedMsin()
{
    DeviceInfoUtil device;
    // Trace: IMSI 244911234567890 minus MCC 244 and MNC 91 leaves 1234567890.
    QCOMPARE(device.deviceMSIN(), QStringLiteral("1234567890"));
    const QByteArray hashed = MsgCreator::hashMsin(device.deviceMSIN());
    QCOMPARE(hashed, QByteArray(kFakeMsinHash));
    const QString document = MsgCreator::xmlDetectPreAccount(device.deviceIMEI(), device.deviceMCC(),
                                                             device.deviceMNC(), hashed);
    // The hash is written as the text of the hashedMSIN element, with no change.
    QCOMPARE(parse(document).texts.value(QStringLiteral("hashedMSIN")), QString::fromLatin1(kFakeMsinHash));
    // Non-ASCII text is hashed as UTF-8: hashlib.sha1("ä1".encode()).
    QCOMPARE(MsgCreator::hashMsin(QStringLiteral("ä1")), QByteArray("ac0OzCUbe3042frkwsY+x06HEgI="));
}

void tst_MsgCreator::escapedValuesReadBackUnchanged_data()
{
    QTest::addColumn<QString>("value");

    // The literal "&amp;" must come back as written, not decoded to "&", which shows the value is
    // escaped exactly once.
    QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry &amp;");
    QTest::newRow("angle brackets") << QStringLiteral("<b>bold</b>");
    QTest::newRow("cdata end") << QStringLiteral("a]]>b");
    QTest::newRow("quotes") << QStringLiteral("\"double\" 'single'");
    // If this text were inserted without escaping, it would close the element and open new ones;
    // the element-list comparison below would catch that.
    QTest::newRow("injected element") << QStringLiteral("x</username><admin>true</admin><username>y");
    // XML parsers turn a literal CR LF into LF, so the value can only read back unchanged if the
    // carriage return is written as a character reference.
    QTest::newRow("whitespace") << QStringLiteral("tab\tline\nreturn\r\nend ");
    QTest::newRow("non-ascii") << QStringLiteral("Åsa Öberg 😀 東京");
}

// Each case puts the value into one element through one builder. The test checks that the document
// is well formed, that the element's text reads back exactly, and that the element list matches a
// document built from the harmless text "plain".
void tst_MsgCreator::escapedValuesReadBackUnchanged()
{
    QFETCH(QString, value);

    ProfileInfo profile;
    profile.setFirstName(value);
    RegistrationInfoData registration = minimalRegistration();
    registration.userName = value;
    registration.passwordAnswer = value;
    ContactsInfo contacts;
    contacts.emailContacts << Contact(value, true, false);

    struct Case {
        const char *element;
        std::function<QString(const QString &)> build;
    };
    // Some lambdas capture profile, contacts or registration by reference and change them before
    // building. Each case sets its own field first, so the "plain" build at the end of an
    // iteration cannot leak into the next case. "username" appears twice because two builders use
    // that element.
    const QList<Case> cases = {
        {"username", [](const QString &v) { return MsgCreator::xmlTokenCreation(v, QStringLiteral("pw"), QStringLiteral("1")); }},
        {"email", [](const QString &v) { return MsgCreator::xmlEmailAvailability(v, QByteArrayLiteral("VGFn")); }},
        {"messageBody", [](const QString &v) {
             return MsgCreator::xmlSimpleResetMessage(QString(), QString(), true, v, QString(), QByteArray()); }},
        {"passwordQuestionAnswer", [](const QString &v) { return MsgCreator::xmlChangePasswordRequest(QString(), QString(), v); }},
        {"username", [](const QString &v) { return MsgCreator::xmlUpdateUserName(v); }},
        {"firstName", [&profile](const QString &v) { profile.setFirstName(v); return MsgCreator::xmlUpdateProfile(profile); }},
        {"emailAddress", [&contacts](const QString &v) {
             // Index 0 exists because one email contact was appended above.
             contacts.emailContacts[0].address = v; return MsgCreator::xmlContactsInfoUpdate(contacts); }},
        {"mobilePhoneSerialNumber", [](const QString &v) {
             return MsgCreator::xmlUpdateDeviceInfo(QString(), v, QStringLiteral("244"), QStringLiteral("91"), QByteArray()); }},
        {"passwordAnswer", [&registration](const QString &v) {
             // The captcha id is empty and the tag present, so the tag is the credential for this
             // registration.
             registration.passwordAnswer = v; return MsgCreator::xmlRegistration(registration, QString(), QByteArrayLiteral("VGFn")); }},
    };

    for (const Case &c : cases) {
        const QString document = c.build(value);
        const Parsed parsed = parse(document);
        QVERIFY2(parsed.wellFormed, qPrintable(QLatin1String(c.element) + QStringLiteral(": ") + parsed.error));
        QCOMPARE(parsed.texts.value(QLatin1String(c.element)), value);
        // No element came from the value: the structure is that of a harmless value.
        QCOMPARE(parsed.elements, parse(c.build(QStringLiteral("plain"))).elements);
    }
}

void tst_MsgCreator::charactersXmlCannotCarry()
{
    // Control characters, an unpaired surrogate and U+FFFF cannot appear in
    // XML at all; they are left out and the rest arrives.
    const QString value = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0x0B) + QChar(0xD800)
                          + QStringLiteral("c") + QChar(0xFFFF) + QChar(0xDC00);
    const QString document = MsgCreator::xmlUpdateUserName(value);
    const Parsed parsed = parse(document);
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QCOMPARE(parsed.texts.value(QStringLiteral("username")), QStringLiteral("abc"));
    // The element list also shows the document stays whole, with the root, the username and
    // userData.
    QCOMPARE(parsed.elements, QStringList({QStringLiteral("profileUpdateRequest"), QStringLiteral("username"),
                                           QStringLiteral("userData")}));
}

void tst_MsgCreator::serviceTagBytes()
{
    // Each byte is one character; bytes above 0x7f are Latin-1 characters.
    const QByteArray latin1Tag("ab&<\xe9\x7f>", 7);
    Parsed parsed = parse(MsgCreator::xmlEmailAvailability(QStringLiteral("a@b.c"), latin1Tag));
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QCOMPARE(parsed.texts.value(QStringLiteral("serviceTag")), QString::fromLatin1(latin1Tag));

    // A tag with a control byte cannot be carried; a shortened tag would be a
    // different credential, so the tag is left out as if it were missing.
    const QByteArray binaryTag("ab\x00\x01z", 5);
    parsed = parse(MsgCreator::xmlEmailAvailability(QStringLiteral("a@b.c"), binaryTag));
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QVERIFY(!parsed.elements.contains(QStringLiteral("serviceTag")));

    // Registration and reset follow the same rule as the email check: the service tag element is
    // dropped rather than shortened.
    RegistrationInfoData info = minimalRegistration();
    parsed = parse(MsgCreator::xmlRegistration(info, QStringLiteral("c-1"), binaryTag));
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QVERIFY(!parsed.elements.contains(QStringLiteral("serviceTag")));
    parsed = parse(MsgCreator::xmlSimpleResetMessage(QString(), QString(), false, QString(), QString(), binaryTag));
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error));
    QVERIFY(!parsed.elements.contains(QStringLiteral("serviceTag")));
}

// Provides a main() that runs without a GUI. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_MsgCreator)
#include "tst_msgcreator.moc"
