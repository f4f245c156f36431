/*
 * Pins the byte layout of a whole profile record and how it behaves on copy and on damaged input.
 * The record holds the security question, id and answer, the date of birth, first and last name,
 * then gender, language and country as 16-bit numbers, the service list and the language and
 * country texts. Three length-prefixed blocks follow: the account (user name, phone, e-mail and
 * their two verified flags), marketing consent, and contacts. Each block's size is reported both
 * after writing and after reading. The layout is checked against a hand-written small profile and
 * against a full profile written field by field with Qt's 4.8 stream. A failed read keeps the
 * fields completed before the fault and leaves the rest at their defaults.
 */
#include "model/profileinfodata.h"
#include "model/accountinfodata.h"

#include "qt48bytes.h"

#include <QtTest>

using namespace ZuaRestHandler;

namespace {

// Builds a profile with every field set, including non-ASCII text, two mobile contacts with
// different flags and one e-mail contact; the given parent owns it.
ProfileInfoData *fullProfile(QObject *parent)
{
    auto profile = new ProfileInfoData(parent);
    profile->setUserName(QStringLiteral("user"));
    profile->setMobilePhoneNumber(QStringLiteral("+358401"));
    profile->setEmailAddress(QStringLiteral("u@x.fi"));
    profile->setEmailVerified(true);
    profile->setMobilePhoneVerified(false);
    profile->setSecurityQuestion(QStringLiteral("Pet?"));
    profile->setSecurityQuestionId(QStringLiteral("q7"));
    profile->setSecurityAnswer(QStringLiteral("M\u00f6t\u00f6"));
    profile->setDateOfBirth(QDate(1980, 2, 29));
    profile->setFirstName(QStringLiteral("Aino"));
    profile->setLastName(QStringLiteral("\u00c5str\u00f6m"));
    profile->setGender(GenderFemale);
    profile->setLanguage(QLocale::Finnish);
    profile->setCountry(QLocale::Finland);
    profile->setLanguage(QStringLiteral("fi"));
    profile->setCountry(QStringLiteral("FI"));
    profile->setServiceInfo({QStringLiteral("music"), QStringLiteral("maps")});
    profile->setMarketingConsent(MarketingConsentInfo(false, true));
    ContactsInfo contacts;
    contacts.mobileContacts << Contact(QStringLiteral("+358401"), true, false)
                            << Contact(QStringLiteral("+358402"), false, true);
    contacts.emailContacts << Contact(QStringLiteral("u@x.fi"), true, true);
    profile->setContacts(contacts);
    return profile;
}

// A contact as ContactsInfo writes it inside its block: the address string followed by preferred
// and verified.
QByteArray contactBlock(const QString &address, bool preferred, bool verified)
{
    return qt48Bytes([&](QDataStream &out) { out << address << preferred << verified; });
}

// fullProfile() written field by field with Qt's own stream; a non-null
// QByteArray goes out as its 32-bit length and its bytes, as a block does.
QByteArray fullProfileReference(int *accountSize, int *marketingSize, int *contactsSize)
{
    // Each block is first written on its own, so its size can be reported and compared with the
    // record's block sizes.
    const QByteArray account = qt48Bytes([](QDataStream &out) {
        out << QStringLiteral("user") << QStringLiteral("+358401") << QStringLiteral("u@x.fi")
            << true << false;
    });
    const QByteArray marketing = qt48Bytes([](QDataStream &out) { out << false << true; });
    const QByteArray contacts = qt48Bytes([](QDataStream &out) {
        out << quint32(2) << contactBlock(QStringLiteral("+358401"), true, false)
            << contactBlock(QStringLiteral("+358402"), false, true) << quint32(1)
            << contactBlock(QStringLiteral("u@x.fi"), true, true);
    });
    *accountSize = account.size();
    *marketingSize = marketing.size();
    *contactsSize = contacts.size();
    // Gender 2 is GenderFemale as fullProfile sets it; language and country go out as their
    // QLocale numbers in 16 bits, and the three blocks come last.
    return qt48Bytes([&](QDataStream &out) {
        out << QStringLiteral("Pet?") << QStringLiteral("q7") << QStringLiteral("M\u00f6t\u00f6")
            << QDate(1980, 2, 29) << QStringLiteral("Aino") << QStringLiteral("\u00c5str\u00f6m")
            << qint16(2) << qint16(QLocale::Finnish) << qint16(QLocale::Finland)
            << QStringList{QStringLiteral("music"), QStringLiteral("maps")}
            << QStringLiteral("fi") << QStringLiteral("FI") << account << marketing << contacts;
    });
}

// A small profile written out by hand from the documented layout.
const char smallHex[] =
    "ffffffff ffffffff ffffffff"         // security question, id, answer: null
    "00000000"                           // date of birth: null
    "ffffffff ffffffff"                  // first and last name: null
    "0001 0001 0000"                     // gender male, language C, country any
    "00000001 00000002 0073"             // service info: "s"
    "ffffffff 00000004 0046 0049"        // language text null, country text "FI"
    "00000010 00000002 0075 ffffffff ffffffff 01 00" // account: "u", e-mail verified
    "00000002 00 01"                     // marketing: mobile consent
    "00000008 00000000 00000000";        // contacts: none

} // namespace

class tst_ProfileInfoData : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void handWrittenBytes();
    void fullProfileMatchesQtStream();
    void defaultRoundTrip();
    void copiesAreDeep();
    void everyTruncationFails();
    void truncationKeepsWhatWasRead();
    void corruptInput_data();
    void corruptInput();
};

void tst_ProfileInfoData::defaults()
{
    const ProfileInfoData profile;
    QVERIFY(profile.userName().isEmpty());
    QVERIFY(profile.securityQuestion().isEmpty());
    QVERIFY(profile.dateOfBirth().isNull());
    QCOMPARE(profile.gender(), GenderNotSet);
    QCOMPARE(profile.language(), QLocale::C);
    QCOMPARE(profile.country(), QLocale::AnyCountry);
    QVERIFY(profile.serviceInfo().isEmpty());
    QVERIFY(!profile.emailVerified());
    QVERIFY(!profile.mobilePhoneVerified());
    QCOMPARE(profile.marketingConsent(), MarketingConsentInfo());
    QCOMPARE(profile.contacts(), ContactsInfo());
    QCOMPARE(profile.account().parent(), &profile);
}

void tst_ProfileInfoData::handWrittenBytes()
{
    ProfileInfoData profile;
    profile.setUserName(QStringLiteral("u"));
    profile.setEmailVerified(true);
    profile.setGender(GenderMale);
    profile.addServiceInfo(QStringLiteral("s"));
    profile.setCountry(QStringLiteral("FI"));
    profile.setMarketingConsent(MarketingConsentInfo(false, true));

    QCOMPARE(profile.serialize(), hex(smallHex));
    // 16 is the 6-byte "u" string, two 4-byte null strings and the two flag bytes; the marketing
    // block holds two flags and the contacts block two zero counts.
    QCOMPARE(profile.accountBlockSize(), 16);
    QCOMPARE(profile.marketingBlockSize(), 2);
    QCOMPARE(profile.contactsBlockSize(), 8);

    bool ok = false;
    const ProfileInfoData read(hex(smallHex), &ok);
    QVERIFY(ok);
    QVERIFY(read == profile);
    // The reader records the block sizes as well, not only serialize().
    QCOMPARE(read.accountBlockSize(), 16);
    QCOMPARE(read.marketingBlockSize(), 2);
    QCOMPARE(read.contactsBlockSize(), 8);
}

void tst_ProfileInfoData::fullProfileMatchesQtStream()
{
    QObject owner;
    const ProfileInfoData *profile = fullProfile(&owner);
    int accountSize = 0;
    int marketingSize = 0;
    int contactsSize = 0;
    const QByteArray reference = fullProfileReference(&accountSize, &marketingSize, &contactsSize);

    QCOMPARE(profile->serialize().toHex(), reference.toHex());
    QCOMPARE(profile->accountBlockSize(), accountSize);
    QCOMPARE(profile->marketingBlockSize(), marketingSize);
    QCOMPARE(profile->contactsBlockSize(), contactsSize);

    bool ok = false;
    const ProfileInfoData read(reference, &ok);
    QVERIFY(ok);
    QVERIFY(read == *profile);
    // Order and flags of the contacts survive.
    QCOMPARE(read.contacts().mobileContacts.at(0), Contact(QStringLiteral("+358401"), true, false));
    QCOMPARE(read.contacts().mobileContacts.at(1), Contact(QStringLiteral("+358402"), false, true));
    QCOMPARE(read.contacts().emailContacts, QList<Contact>{Contact(QStringLiteral("u@x.fi"), true, true)});
}

void tst_ProfileInfoData::defaultRoundTrip()
{
    bool ok = false;
    // A default profile must also read back, with its null strings, null date and default enum
    // values intact.
    const ProfileInfoData read(ProfileInfoData().serialize(), &ok);
    QVERIFY(ok);
    QVERIFY(read == ProfileInfoData());
    QCOMPARE(read.language(), QLocale::C);
    QCOMPARE(read.gender(), GenderNotSet);
}

void tst_ProfileInfoData::copiesAreDeep()
{
    QObject owner;
    ProfileInfoData *original = fullProfile(&owner);
    QObject copyOwner;
    // The copy takes the new parent and builds its own account object, parented to the copy.
    ProfileInfoData copy(*original, &copyOwner);
    QVERIFY(copy == *original);
    QCOMPARE(copy.parent(), &copyOwner);
    QVERIFY(&copy.account() != &original->account());
    QCOMPARE(copy.account().parent(), &copy);

    copy.setUserName(QStringLiteral("other"));
    copy.setContacts(ContactsInfo());
    copy.addServiceInfo(QStringLiteral("more"));
    QCOMPARE(original->userName(), QStringLiteral("user"));
    QCOMPARE(original->contacts().mobileContacts.size(), 2);
    QCOMPARE(original->serviceInfo().size(), 2);

    ProfileInfoData assigned;
    assigned = *original;
    QVERIFY(assigned == *original);
    QCOMPARE(assigned.account().parent(), &assigned);
    // Changed after the assignment to show that the assigned profile holds its own value.
    original->setEmailAddress(QString());
    QCOMPARE(assigned.emailAddress(), QStringLiteral("u@x.fi"));
}

void tst_ProfileInfoData::everyTruncationFails()
{
    QObject owner;
    const QByteArray whole = fullProfile(&owner)->serialize();
    // Every proper prefix, from empty to one byte short, must fail; no field's end may pass for
    // the record's end.
    for (int length = 0; length < whole.size(); ++length) {
        bool ok = true;
        const ProfileInfoData read(whole.left(length), &ok);
        QVERIFY2(!ok, qPrintable(QStringLiteral("accepted %1 of %2 bytes").arg(length).arg(whole.size())));
    }
}

void tst_ProfileInfoData::truncationKeepsWhatWasRead()
{
    QObject owner;
    const ProfileInfoData *profile = fullProfile(&owner);
    const QByteArray whole = profile->serialize();
    // Cut inside the contacts block: everything before it is intact.
    bool ok = true;
    // Cutting three bytes off the end lands inside the last e-mail contact in the contacts block,
    // so the mobile contacts before it are kept and the e-mail list stays empty.
    const ProfileInfoData read(whole.left(whole.size() - 3), &ok);
    QVERIFY(!ok);
    QCOMPARE(read.lastName(), profile->lastName());
    QCOMPARE(read.serviceInfo(), profile->serviceInfo());
    QCOMPARE(read.userName(), profile->userName());
    QCOMPARE(read.marketingConsent(), profile->marketingConsent());
    QCOMPARE(read.contacts().mobileContacts, profile->contacts().mobileContacts);
    QVERIFY(read.contacts().emailContacts.isEmpty());
}

void tst_ProfileInfoData::corruptInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("services");

    // head ends after the first name "A" and a null last name. tail holds null language and
    // country texts, a 14-byte account block of three null strings and two flags, a marketing
    // block and an empty contacts block.
    const char *head = "ffffffff ffffffff ffffffff 00000000 00000002 0041 ffffffff";
    const char *tail = "ffffffff ffffffff"
                       "0000000e ffffffff ffffffff ffffffff 00 00"
                       "00000002 00 00 00000008 00000000 00000000";
    // A profile is head, then from middle the gender, language and country (16 bits each) and the
    // service count, then tail.
    auto profile = [&](const char *middle) {
        return hex(head) + hex(middle) + hex(tail);
    };
    const int C = QLocale::C;
    const int any = QLocale::AnyCountry;

    // Gender 2, language 0x24 = 36 and country 0x49 = 73 are in range and are read as they are.
    QTest::newRow("valid") << profile("0002 0024 0049 00000000") << true << QStringLiteral("A") << 2 << 36 << 73 << 0;
    // An unknown gender is carried as it is; the profile update calls it "unknown".
    QTest::newRow("gender 7") << profile("0007 0001 0000 00000000") << true << QStringLiteral("A") << 7 << C << any << 0;
    // Language 0x7fff is past the last known language and becomes C; country 0xffff is -1 as a
    // signed 16-bit value and becomes any country.
    QTest::newRow("unknown language and country")
        << profile("0000 7fff ffff 00000000") << true << QStringLiteral("A") << 0 << C << any << 0;
    // The service count 0xffffffff has no strings behind it; the read fails, and the first name
    // read earlier is kept.
    QTest::newRow("service count beyond input")
        << hex(head) + hex("0000 0001 0000 ffffffff 0000") << false << QStringLiteral("A") << 0 << C << any << 0;
    // Two strings are announced and one is present: the completed string is kept and the read
    // fails.
    QTest::newRow("service count one too many")
        << hex(head) + hex("0000 0001 0000 00000002 00000002 0073") << false << QStringLiteral("A") << 0 << C << any << 1;
    // After an empty service list and two null texts, the account block claims 0x7fffffff bytes.
    QTest::newRow("account block beyond input")
        << hex(head) + hex("0000 0001 0000 00000000 ffffffff ffffffff 7fffffff ffffffff")
        << false << QStringLiteral("A") << 0 << C << any << 0;
    // The very first field, the security question, has the odd length 1, so the read fails at once
    // and even the first name stays empty.
    QTest::newRow("odd length in first field") << hex("00000001 00 00000002 0041") << false << QString()
                                               << 0 << C << any << 0;
    QTest::newRow("first name beyond input") << hex("ffffffff ffffffff ffffffff 00000000 7ffffffe 0041")
                                             << false << QString() << 0 << C << any << 0;
    QTest::newRow("empty") << QByteArray() << false << QString() << 0 << C << any << 0;
}

void tst_ProfileInfoData::corruptInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, firstName);
    QFETCH(int, gender);
    QFETCH(int, language);
    QFETCH(int, country);
    QFETCH(int, services);

    // readOk starts at the opposite of the expected result, so the check fails if the constructor
    // leaves the flag unset.
    bool readOk = !ok;
    const ProfileInfoData read(bytes, &readOk);
    QCOMPARE(readOk, ok);
    QCOMPARE(read.firstName(), firstName);
    QCOMPARE(int(read.gender()), gender);
    QCOMPARE(int(read.language()), language);
    QCOMPARE(int(read.country()), country);
    QCOMPARE(read.serviceInfo().size(), services);
    // No row carries a contact, so the mobile list must stay empty in all of them.
    QVERIFY(read.contacts().mobileContacts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ProfileInfoData)
#include "tst_profileinfodata.moc"
