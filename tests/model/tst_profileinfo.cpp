/*
 * Tests ProfileInfo as a wrapper around a ProfileInfoData record that it owns. Setters called on
 * the wrapper land in data(), and getters on either side read the same values. The record is a
 * child of the wrapper in every constructor, whether it is built from a parent, from bytes, from a
 * record or from another wrapper. Copies and assignments duplicate the record, contacts and
 * consent included, instead of sharing it, and the wrapper's bytes are exactly the record's bytes.
 */
#include "model/profileinfo.h"
#include "model/profileinfodata.h"

#include <QtTest>

using namespace ZuaRestHandler;

class tst_ProfileInfo : public QObject
{
    Q_OBJECT

private slots:
    void accessorsReachTheRecord();
    void ownsItsRecordInEveryConstruction();
    void copiesAreDeep();
    void readsAndWritesProfileBytes();
    void emptyBytesGiveEmptyProfile();
};

void tst_ProfileInfo::accessorsReachTheRecord()
{
    ProfileInfo info;
    info.setMobilePhoneNumber(QStringLiteral("+358401"));
    info.setEmailAddress(QStringLiteral("u@x.fi"));
    info.setSecurityQuestion(QStringLiteral("Pet?"));
    info.setSecurityQuestionId(QStringLiteral("q7"));
    info.setSecurityAnswer(QStringLiteral("cat"));
    info.setDateOfBirth(QDate(1980, 2, 29));
    info.setFirstName(QStringLiteral("Aino"));
    info.setLastName(QStringLiteral("Virtanen"));
    info.setGender(GenderMale);
    info.setLanguage(QLocale::Finnish);
    // The string overloads of language and country fill separate text fields, so both forms are
    // set here and both are checked below.
    info.setLanguage(QStringLiteral("fi"));
    info.setCountry(QLocale::Finland);
    info.setCountry(QStringLiteral("FI"));
    info.data().setUserName(QStringLiteral("user"));
    info.data().setEmailVerified(true);
    info.data().addServiceInfo(QStringLiteral("music"));

    const ProfileInfoData &data = info.data();
    QCOMPARE(data.mobilePhoneNumber(), QStringLiteral("+358401"));
    QCOMPARE(data.emailAddress(), QStringLiteral("u@x.fi"));
    QCOMPARE(data.securityQuestion(), QStringLiteral("Pet?"));
    QCOMPARE(data.securityQuestionId(), QStringLiteral("q7"));
    QCOMPARE(data.securityAnswer(), QStringLiteral("cat"));
    QCOMPARE(data.dateOfBirth(), QDate(1980, 2, 29));
    QCOMPARE(data.firstName(), QStringLiteral("Aino"));
    QCOMPARE(data.lastName(), QStringLiteral("Virtanen"));
    QCOMPARE(data.gender(), GenderMale);
    // Text and value of language and country are separate fields.
    QCOMPARE(data.language(), QLocale::Finnish);
    QCOMPARE(data.languageAsString(), QStringLiteral("fi"));
    QCOMPARE(data.country(), QLocale::Finland);
    QCOMPARE(data.countryAsString(), QStringLiteral("FI"));

    QCOMPARE(info.userName(), QStringLiteral("user"));
    QVERIFY(info.emailVerified());
    // Never set, so this checks the default of the mobile verified flag.
    QVERIFY(!info.mobilePhoneVerified());
    QCOMPARE(info.serviceInfo(), QStringList{QStringLiteral("music")});
    QCOMPARE(info.language(), QLocale::Finnish);
    QCOMPARE(info.languageAsString(), QStringLiteral("fi"));
    QCOMPARE(info.countryAsString(), QStringLiteral("FI"));
    QCOMPARE(info.securityQuestionId(), QStringLiteral("q7"));
}

void tst_ProfileInfo::ownsItsRecordInEveryConstruction()
{
    QObject owner;
    ProfileInfoData data;
    data.setFirstName(QStringLiteral("Aino"));

    const ProfileInfo plain(&owner);
    // Built from bytes with no parent argument, so its parent is null while its record's parent is
    // still the wrapper.
    const ProfileInfo fromBytes(data.serialize());
    const ProfileInfo fromData(data, &owner);
    // fromInfo copies fromData, and its first name below shows that the copy carried the record's
    // values.
    const ProfileInfo fromInfo(fromData, &owner);

    QCOMPARE(plain.parent(), &owner);
    QCOMPARE(fromBytes.parent(), nullptr);
    for (const ProfileInfo *info : {&plain, &fromBytes, &fromData, &fromInfo})
        QCOMPARE(info->data().parent(), info);
    // The record passed in is copied into a new object, not adopted.
    QVERIFY(&fromData.data() != &data);
    QCOMPARE(fromBytes.firstName(), QStringLiteral("Aino"));
    QCOMPARE(fromInfo.firstName(), QStringLiteral("Aino"));
}

void tst_ProfileInfo::copiesAreDeep()
{
    ProfileInfo original;
    original.setEmailAddress(QStringLiteral("u@x.fi"));
    ContactsInfo contacts;
    contacts.emailContacts << Contact(QStringLiteral("u@x.fi"), true, false);
    original.data().setContacts(contacts);
    original.data().setMarketingConsent(MarketingConsentInfo(true, false));

    // After the copy, each change made to copy must leave the original's e-mail, contacts and
    // consent as they were.
    ProfileInfo copy(original, nullptr);
    QVERIFY(copy.data() == original.data());
    copy.setEmailAddress(QStringLiteral("v@x.fi"));
    copy.data().setContacts(ContactsInfo());
    copy.data().setMarketingConsent(MarketingConsentInfo());
    QCOMPARE(original.emailAddress(), QStringLiteral("u@x.fi"));
    QCOMPARE(original.data().contacts(), contacts);
    QCOMPARE(original.data().marketingConsent(), MarketingConsentInfo(true, false));

    ProfileInfo assigned;
    assigned = original;
    QVERIFY(assigned.data() == original.data());
    // Assignment copies the values but keeps the record parented to the object assigned to, not to
    // the source.
    QCOMPARE(assigned.data().parent(), &assigned);
}

void tst_ProfileInfo::readsAndWritesProfileBytes()
{
    ProfileInfo info;
    info.setFirstName(QStringLiteral("Aino"));
    info.setGender(GenderFemale);
    info.setDateOfBirth(QDate(2011, 3, 1));
    // The wrapper adds nothing to the bytes; they are the record's own serialization.
    QCOMPARE(info.serialize(), info.data().serialize());

    bool ok = false;
    const ProfileInfo read(info.serialize(), &ok);
    QVERIFY(ok);
    QVERIFY(read.data() == info.data());
}

void tst_ProfileInfo::emptyBytesGiveEmptyProfile()
{
    QByteArray bytes;
    bool ok = true;
    // Empty input fails the read and leaves every field at its default: null date, C language, any
    // country, gender not set.
    const ProfileInfo read(bytes, &ok);
    QVERIFY(!ok);
    QVERIFY(read.userName().isEmpty());
    QVERIFY(read.firstName().isEmpty());
    QVERIFY(read.securityQuestionId().isEmpty());
    QVERIFY(read.serviceInfo().isEmpty());
    QVERIFY(read.data().contacts().mobileContacts.isEmpty());
    QVERIFY(read.data().contacts().emailContacts.isEmpty());
    QVERIFY(read.dateOfBirth().isNull());
    QCOMPARE(read.language(), QLocale::C);
    QCOMPARE(read.country(), QLocale::AnyCountry);
    QCOMPARE(read.gender(), GenderNotSet);
}

QTEST_GUILESS_MAIN(tst_ProfileInfo)
#include "tst_profileinfo.moc"
