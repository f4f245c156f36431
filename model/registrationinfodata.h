#pragma once

#include "model/gender.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

namespace ZuaRestHandler {

// A registration form as a client application hands it in. The client writes
// the bytes; this system only reads them.
struct RegistrationInfoData
{
    RegistrationInfoData() = default;
    // Reads registration bytes. Whatever can be read is kept; *ok tells
    // whether the bytes were complete and well formed. A gender other than
    // male or female becomes GenderNotSet; a language or country that Qt
    // does not know becomes QLocale::C or QLocale::AnyCountry.
    explicit RegistrationInfoData(const QByteArray &bytes, bool *ok = nullptr);

    bool operator==(const RegistrationInfoData &other) const;
    bool operator!=(const RegistrationInfoData &other) const { return !(*this == other); }

    QString userName;
    QString captchaImageText; // the user's reading of the captcha
    QString password;
    QString mobileNumber;
    QString emailAddress;
    QString passwordQuestion;
    QString passwordAnswer;
    QDate dateOfBirth;
    QString firstName;
    QString lastName;
    QString countryText;
    Gender gender = GenderNotSet;
    bool reservedFlag1 = false; // carried for the client, not interpreted
    bool reservedFlag2 = false; // carried for the client, not interpreted
    QString languageText;
    QLocale::Language language = QLocale::C;
    QLocale::Country country = QLocale::AnyCountry;
    int reservedValue = 0; // carried for the client, not interpreted
    bool mobileMarketingConsent = false;
    bool emailMarketingConsent = false;
    QString captchaId; // the captcha that captchaImageText answers
    QByteArray serviceTag;
};

} // namespace ZuaRestHandler
