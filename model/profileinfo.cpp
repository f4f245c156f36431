/*
 * ProfileInfo is a QObject that owns one ProfileInfoData as its child. Each constructor creates
 * that child, and every accessor below forwards to it. Copying builds a fresh data object from the
 * other's data, while assignment copies into the existing one, so mData never changes after
 * construction.
 */
#include "model/profileinfo.h"

#include "model/profileinfodata.h"

namespace ZuaRestHandler {

ProfileInfo::ProfileInfo(QObject *parent)
    : QObject(parent)
    , mData(new ProfileInfoData(this))
{
}

// The profile built from bytes has no parent. Whether the bytes were complete is reported only
// through ok, which is passed on to ProfileInfoData.
ProfileInfo::ProfileInfo(const QByteArray &bytes, bool *ok)
    : QObject(nullptr)
    , mData(new ProfileInfoData(bytes, ok, this))
{
}

ProfileInfo::ProfileInfo(const ProfileInfoData &data, QObject *parent)
    : QObject(parent)
    , mData(new ProfileInfoData(data, this))
{
}

// The new data object is a copy of the other's data, so the two profiles share nothing afterwards.
ProfileInfo::ProfileInfo(const ProfileInfo &other, QObject *parent)
    : QObject(parent)
    , mData(new ProfileInfoData(*other.mData, this))
{
}

// The parent and mData stay as they are; only the content is copied, through ProfileInfoData's
// assignment.
ProfileInfo &ProfileInfo::operator=(const ProfileInfo &other)
{
    *mData = *other.mData;
    return *this;
}

// mData goes with this object, as its QObject child.
ProfileInfo::~ProfileInfo() = default;

QString ProfileInfo::userName() const { return mData->userName(); }
QString ProfileInfo::mobilePhoneNumber() const { return mData->mobilePhoneNumber(); }
void ProfileInfo::setMobilePhoneNumber(const QString &number) { mData->setMobilePhoneNumber(number); }
QString ProfileInfo::emailAddress() const { return mData->emailAddress(); }
void ProfileInfo::setEmailAddress(const QString &address) { mData->setEmailAddress(address); }
bool ProfileInfo::emailVerified() const { return mData->emailVerified(); }
bool ProfileInfo::mobilePhoneVerified() const { return mData->mobilePhoneVerified(); }

QString ProfileInfo::securityQuestion() const { return mData->securityQuestion(); }
void ProfileInfo::setSecurityQuestion(const QString &question) { mData->setSecurityQuestion(question); }
QString ProfileInfo::securityQuestionId() const { return mData->securityQuestionId(); }
void ProfileInfo::setSecurityQuestionId(const QString &id) { mData->setSecurityQuestionId(id); }
QString ProfileInfo::securityAnswer() const { return mData->securityAnswer(); }
void ProfileInfo::setSecurityAnswer(const QString &answer) { mData->setSecurityAnswer(answer); }

QDate ProfileInfo::dateOfBirth() const { return mData->dateOfBirth(); }
void ProfileInfo::setDateOfBirth(const QDate &date) { mData->setDateOfBirth(date); }
QString ProfileInfo::firstName() const { return mData->firstName(); }
void ProfileInfo::setFirstName(const QString &name) { mData->setFirstName(name); }
QString ProfileInfo::lastName() const { return mData->lastName(); }
void ProfileInfo::setLastName(const QString &name) { mData->setLastName(name); }
Gender ProfileInfo::gender() const { return mData->gender(); }
void ProfileInfo::setGender(Gender gender) { mData->setGender(gender); }

// Language and country can each be read and set either as a QLocale enum or as a string. Each form
// forwards to the data's matching accessor.
QLocale::Language ProfileInfo::language() const { return mData->language(); }
void ProfileInfo::setLanguage(const QLocale::Language &language) { mData->setLanguage(language); }
QString ProfileInfo::languageAsString() const { return mData->languageAsString(); }
void ProfileInfo::setLanguage(const QString &language) { mData->setLanguage(language); }
QLocale::Country ProfileInfo::country() const { return mData->country(); }
void ProfileInfo::setCountry(const QLocale::Country &country) { mData->setCountry(country); }
QString ProfileInfo::countryAsString() const { return mData->countryAsString(); }
void ProfileInfo::setCountry(const QString &country) { mData->setCountry(country); }

QStringList ProfileInfo::serviceInfo() const { return mData->serviceInfo(); }

// The data's serialize also records the sizes of the blocks it writes, even though it is called
// through a const method.
QByteArray ProfileInfo::serialize() const { return mData->serialize(); }

} // namespace ZuaRestHandler
