#pragma once

#include "model/gender.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ZuaRestHandler {

class ProfileInfoData;

// A profile as the request layer and the plugin handle it: a view over the
// one ProfileInfoData it owns.
class ProfileInfo : public QObject
{
    Q_OBJECT

public:
    explicit ProfileInfo(QObject *parent = nullptr);
    // Reads profile bytes; *ok tells whether they were complete and well formed.
    explicit ProfileInfo(const QByteArray &bytes, bool *ok = nullptr);
    // Deep copies of the record, its account, marketing and contacts parts included.
    explicit ProfileInfo(const ProfileInfoData &data, QObject *parent = nullptr);
    ProfileInfo(const ProfileInfo &other, QObject *parent = nullptr);
    ProfileInfo &operator=(const ProfileInfo &other);
    ~ProfileInfo() override;

    const ProfileInfoData &data() const { return *mData; }
    ProfileInfoData &data() { return *mData; }

    QString userName() const;
    QString mobilePhoneNumber() const;
    void setMobilePhoneNumber(const QString &number);
    QString emailAddress() const;
    void setEmailAddress(const QString &address);
    bool emailVerified() const;
    bool mobilePhoneVerified() const;

    QString securityQuestion() const;
    void setSecurityQuestion(const QString &question);
    QString securityQuestionId() const;
    void setSecurityQuestionId(const QString &id);
    QString securityAnswer() const;
    void setSecurityAnswer(const QString &answer);

    QDate dateOfBirth() const;
    void setDateOfBirth(const QDate &date);
    QString firstName() const;
    void setFirstName(const QString &name);
    QString lastName() const;
    void setLastName(const QString &name);
    Gender gender() const;
    void setGender(Gender gender);

    QLocale::Language language() const;
    void setLanguage(const QLocale::Language &language);
    QString languageAsString() const;
    void setLanguage(const QString &language);
    QLocale::Country country() const;
    void setCountry(const QLocale::Country &country);
    QString countryAsString() const;
    void setCountry(const QString &country);

    QStringList serviceInfo() const;

    QByteArray serialize() const;

private:
    ProfileInfoData *mData; // child of this object
};

} // namespace ZuaRestHandler
