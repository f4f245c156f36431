/*
 * ProfileInfoData keeps a profile's content in d and the account fields in an AccountInfoData
 * child that it owns. serialize writes the fixed fields, then the service list and the language
 * and country texts, then three nested blocks: account, marketing and contacts. The bytes
 * constructor reads everything back in the same order. Both directions record each block's size.
 * Equality compares the account fields and the content but not the block sizes.
 */
#include "model/profileinfodata.h"

#include "model/recordreader.h"
#include "model/recordwriter.h"
#include "model/accountinfodata.h"

namespace ZuaRestHandler {

ProfileInfoData::ProfileInfoData(QObject *parent)
    : QObject(parent)
    , mAccount(new AccountInfoData(this))
{
}

// Delegating to the plain constructor creates mAccount before readAccountBlock writes into it.
ProfileInfoData::ProfileInfoData(const QByteArray &bytes, bool *ok, QObject *parent)
    : ProfileInfoData(parent)
{
    RecordReader in(bytes);
    // These are the start values, so a field the reader does not fill keeps them. All three are
    // read as qint16, matching the casts in serialize.
    qint16 gender = GenderNotSet;
    qint16 language = QLocale::C;
    qint16 country = QLocale::AnyCountry;
    in >> d.securityQuestion >> d.securityQuestionId >> d.securityAnswer >> d.dateOfBirth
       >> d.firstName >> d.lastName >> gender >> language >> country;
    // An unknown gender is carried as it is; the profile update names it.
    d.gender = Gender(gender);
    // Language and country go through RecordReader's helpers instead of being cast directly.
    d.language = RecordReader::toLanguage(language);
    d.country = RecordReader::toCountry(country);

    // The count is not trusted: every string needs bytes of its own, so the
    // loop ends with the input, and nothing is reserved ahead.
    quint32 services = 0;
    in >> services;
    // The loop also stops once the reader fails, and a string from a failed read is not added.
    for (quint32 i = 0; i < services && in.ok(); ++i) {
        QString service;
        in >> service;
        if (in.ok())
            d.serviceInfo.append(service);
    }
    in >> d.languageText >> d.countryText;

    // A block that is cut short is still read as far as it goes.
    const QByteArray account = in.readBlock();
    // The sizes are those of the blocks actually read, including ones that were cut short.
    mAccountBlockSize = account.size();
    bool complete = readAccountBlock(account);
    const QByteArray marketing = in.readBlock();
    mMarketingBlockSize = marketing.size();
    // Every part is read even if an earlier one failed, so later parts still get whatever values
    // they hold. complete collects the result of each part.
    bool partOk = false;
    d.marketingConsent = MarketingConsentInfo(marketing, &partOk);
    complete = complete && partOk;
    const QByteArray contacts = in.readBlock();
    mContactsBlockSize = contacts.size();
    d.contacts = ContactsInfo(contacts, &partOk);
    complete = complete && partOk;

    // ok is true only when all three blocks and the outer reader succeeded.
    if (ok)
        *ok = complete && in.ok();
}

// A new account child is made for this object, so the copy owns its account fields separately from
// the original.
ProfileInfoData::ProfileInfoData(const ProfileInfoData &other, QObject *parent)
    : QObject(parent)
    , mAccount(new AccountInfoData(*other.mAccount, this))
    , d(other.d)
    , mAccountBlockSize(other.mAccountBlockSize)
    , mMarketingBlockSize(other.mMarketingBlockSize)
    , mContactsBlockSize(other.mContactsBlockSize)
{
}

// Values are copied into the existing account child, so mAccount keeps pointing at the same
// object.
ProfileInfoData &ProfileInfoData::operator=(const ProfileInfoData &other)
{
    *mAccount = *other.mAccount;
    d = other.d;
    mAccountBlockSize = other.mAccountBlockSize;
    mMarketingBlockSize = other.mMarketingBlockSize;
    mContactsBlockSize = other.mContactsBlockSize;
    return *this;
}

ProfileInfoData::~ProfileInfoData() = default;

// The block sizes are left out, so two profiles can be equal even when they were read or written
// with different sizes.
bool ProfileInfoData::operator==(const ProfileInfoData &other) const
{
    const AccountInfoData &a = *mAccount;
    const AccountInfoData &oa = *other.mAccount;
    const Content &o = other.d;
    return a.username == oa.username && a.mobile == oa.mobile && a.email == oa.email
        && a.emailVerified == oa.emailVerified && a.mobileVerified == oa.mobileVerified
        && d.securityQuestion == o.securityQuestion
        && d.securityQuestionId == o.securityQuestionId && d.securityAnswer == o.securityAnswer
        && d.dateOfBirth == o.dateOfBirth && d.firstName == o.firstName
        && d.lastName == o.lastName && d.languageText == o.languageText
        && d.countryText == o.countryText && d.gender == o.gender && d.language == o.language
        && d.country == o.country && d.serviceInfo == o.serviceInfo
        && d.marketingConsent == o.marketingConsent && d.contacts == o.contacts;
}

QByteArray ProfileInfoData::serialize() const
{
    RecordWriter out;
    out << d.securityQuestion << d.securityQuestionId << d.securityAnswer << d.dateOfBirth
        << d.firstName << d.lastName << qint16(d.gender) << qint16(d.language)
        << qint16(d.country);
    // The list count is written as a quint32 ahead of the strings, which is what the reading loop
    // expects.
    out << quint32(d.serviceInfo.size());
    for (const QString &service : d.serviceInfo)
        out << service;
    out << d.languageText << d.countryText;

    // Writing updates the recorded sizes to match these latest blocks, even though serialize is
    // const.
    const QByteArray account = accountBlock();
    mAccountBlockSize = account.size();
    out.writeBlock(account);
    const QByteArray marketing = d.marketingConsent.serialize();
    mMarketingBlockSize = marketing.size();
    out.writeBlock(marketing);
    const QByteArray contacts = d.contacts.serialize();
    mContactsBlockSize = contacts.size();
    out.writeBlock(contacts);
    return out.bytes();
}

QByteArray ProfileInfoData::accountBlock() const
{
    RecordWriter out;
    out << mAccount->username << mAccount->mobile << mAccount->email << mAccount->emailVerified
        << mAccount->mobileVerified;
    return out.bytes();
}

// Fields are read into the account child in the order accountBlock writes them. Fields past the
// end of a short block keep their earlier values, and the reader's status is returned.
bool ProfileInfoData::readAccountBlock(const QByteArray &block)
{
    RecordReader in(block);
    in >> mAccount->username >> mAccount->mobile >> mAccount->email >> mAccount->emailVerified
       >> mAccount->mobileVerified;
    return in.ok();
}

// These accessors read and write the account child directly, so the account block written next
// carries the changes.
QString ProfileInfoData::userName() const { return mAccount->username; }
void ProfileInfoData::setUserName(const QString &userName) { mAccount->username = userName; }
QString ProfileInfoData::mobilePhoneNumber() const { return mAccount->mobile; }
void ProfileInfoData::setMobilePhoneNumber(const QString &number) { mAccount->mobile = number; }
QString ProfileInfoData::emailAddress() const { return mAccount->email; }
void ProfileInfoData::setEmailAddress(const QString &address) { mAccount->email = address; }
bool ProfileInfoData::emailVerified() const { return mAccount->emailVerified; }
void ProfileInfoData::setEmailVerified(bool verified) { mAccount->emailVerified = verified; }
bool ProfileInfoData::mobilePhoneVerified() const { return mAccount->mobileVerified; }
void ProfileInfoData::setMobilePhoneVerified(bool verified) { mAccount->mobileVerified = verified; }

} // namespace ZuaRestHandler
