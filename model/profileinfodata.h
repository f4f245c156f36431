#pragma once

#include "model/contactsinfo.h"
#include "model/gender.h"
#include "model/marketingconsentinfo.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ZuaRestHandler {

class AccountInfoData;

// The user's profile: account identity, security question, personal data,
// services, marketing consent and contacts. Filled from the service's profile
// documents and handed to clients as bytes (serialize()).
class ProfileInfoData : public QObject
{
    Q_OBJECT

public:
    explicit ProfileInfoData(QObject *parent = nullptr);
    // Reads profile bytes. Whatever can be read is kept, the rest stays at
    // the defaults; *ok tells whether the bytes were complete and well formed.
    explicit ProfileInfoData(const QByteArray &bytes, bool *ok = nullptr, QObject *parent = nullptr);
    // Deep copy: the account, marketing and contacts parts are copied too.
    ProfileInfoData(const ProfileInfoData &other, QObject *parent = nullptr);
    ProfileInfoData &operator=(const ProfileInfoData &other);
    ~ProfileInfoData() override;

    // Compares the profile's contents; the block sizes are bookkeeping and
    // take no part.
    bool operator==(const ProfileInfoData &other) const;
    bool operator!=(const ProfileInfoData &other) const { return !(*this == other); }

    // The profile bytes; records the three block sizes as it goes.
    QByteArray serialize() const;

    // The account part, a child of this record; the accessors below are
    // shortcuts into it.
    AccountInfoData &account() { return *mAccount; }
    const AccountInfoData &account() const { return *mAccount; }

    QString userName() const;
    void setUserName(const QString &userName);
    QString mobilePhoneNumber() const;
    void setMobilePhoneNumber(const QString &number);
    QString emailAddress() const;
    void setEmailAddress(const QString &address);
    bool emailVerified() const;
    void setEmailVerified(bool verified);
    bool mobilePhoneVerified() const;
    void setMobilePhoneVerified(bool verified);

    QString securityQuestion() const { return d.securityQuestion; }
    void setSecurityQuestion(const QString &question) { d.securityQuestion = question; }
    QString securityQuestionId() const { return d.securityQuestionId; }
    void setSecurityQuestionId(const QString &id) { d.securityQuestionId = id; }
    QString securityAnswer() const { return d.securityAnswer; }
    void setSecurityAnswer(const QString &answer) { d.securityAnswer = answer; }

    QDate dateOfBirth() const { return d.dateOfBirth; }
    void setDateOfBirth(const QDate &date) { d.dateOfBirth = date; }
    QString firstName() const { return d.firstName; }
    void setFirstName(const QString &name) { d.firstName = name; }
    QString lastName() const { return d.lastName; }
    void setLastName(const QString &name) { d.lastName = name; }
    Gender gender() const { return d.gender; }
    void setGender(Gender gender) { d.gender = gender; }

    // The language and country as text take precedence over the QLocale
    // values when not empty.
    QString languageAsString() const { return d.languageText; }
    void setLanguage(const QString &language) { d.languageText = language; }
    QLocale::Language language() const { return d.language; }
    void setLanguage(QLocale::Language language) { d.language = language; }
    QString countryAsString() const { return d.countryText; }
    void setCountry(const QString &country) { d.countryText = country; }
    QLocale::Country country() const { return d.country; }
    void setCountry(QLocale::Country country) { d.country = country; }

    QStringList serviceInfo() const { return d.serviceInfo; }
    void setServiceInfo(const QStringList &services) { d.serviceInfo = services; }
    void addServiceInfo(const QString &service) { d.serviceInfo.append(service); }

    const MarketingConsentInfo &marketingConsent() const { return d.marketingConsent; }
    void setMarketingConsent(const MarketingConsentInfo &consent) { d.marketingConsent = consent; }
    const ContactsInfo &contacts() const { return d.contacts; }
    void setContacts(const ContactsInfo &contacts) { d.contacts = contacts; }

    // Byte sizes of the account, marketing and contacts blocks of the last
    // serialisation or reading.
    int accountBlockSize() const { return mAccountBlockSize; }
    int marketingBlockSize() const { return mMarketingBlockSize; }
    int contactsBlockSize() const { return mContactsBlockSize; }

private:
    QByteArray accountBlock() const;
    bool readAccountBlock(const QByteArray &block);

    // The record's own contents in one copyable piece, so that copies cannot
    // forget a field (QObject itself cannot be copied).
    struct Content
    {
        QString securityQuestion;
        QString securityQuestionId;
        QString securityAnswer;
        QDate dateOfBirth;
        QString firstName;
        QString lastName;
        QString languageText;
        QString countryText;
        Gender gender = GenderNotSet;
        QLocale::Language language = QLocale::C;
        QLocale::Country country = QLocale::AnyCountry;
        QStringList serviceInfo;
        MarketingConsentInfo marketingConsent;
        ContactsInfo contacts;
    };

    AccountInfoData *mAccount;
    Content d;
    mutable int mAccountBlockSize = 0;
    mutable int mMarketingBlockSize = 0;
    mutable int mContactsBlockSize = 0;
};

} // namespace ZuaRestHandler
