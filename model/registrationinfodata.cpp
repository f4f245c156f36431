/*
 * Decodes a client's registration bytes field by field, in one fixed order, through RecordReader.
 * It then maps the raw enumeration integers to values the program knows. Equality compares every
 * field.
 */
#include "model/registrationinfodata.h"

#include "model/recordreader.h"

namespace ZuaRestHandler {

RegistrationInfoData::RegistrationInfoData(const QByteArray &bytes, bool *ok)
{
    RecordReader in(bytes);
    qint32 genderValue = 0;
    // The enumerations are read as plain 32-bit integers so they can be checked before conversion.
    // Language and country start at the record's defaults, so a read that stops before them leaves
    // those defaults.
    qint32 languageValue = QLocale::C;
    qint32 countryValue = QLocale::AnyCountry;
    in >> userName >> captchaImageText >> password >> mobileNumber >> emailAddress
       >> passwordQuestion >> passwordAnswer >> dateOfBirth >> firstName >> lastName
       >> countryText >> genderValue >> reservedFlag1 >> reservedFlag2 >> languageText
       >> languageValue >> countryValue >> reservedValue >> mobileMarketingConsent
       >> emailMarketingConsent >> captchaId >> serviceTag;

    // Only the two known gender values are converted. Any other integer read from the bytes
    // becomes GenderNotSet.
    gender = (genderValue == GenderMale || genderValue == GenderFemale) ? Gender(genderValue)
                                                                        : GenderNotSet;
    language = RecordReader::toLanguage(languageValue);
    country = RecordReader::toCountry(countryValue);
    // ok is reported after all conversions, so the fields hold whatever could be read even when it
    // is false.
    if (ok)
        *ok = in.ok();
}

// Each of the struct's 22 fields is compared, so a field added to the struct must also be added
// here to take part in equality.
bool RegistrationInfoData::operator==(const RegistrationInfoData &other) const
{
    return userName == other.userName && captchaImageText == other.captchaImageText
        && password == other.password && mobileNumber == other.mobileNumber
        && emailAddress == other.emailAddress && passwordQuestion == other.passwordQuestion
        && passwordAnswer == other.passwordAnswer && dateOfBirth == other.dateOfBirth
        && firstName == other.firstName && lastName == other.lastName
        && countryText == other.countryText && gender == other.gender
        && reservedFlag1 == other.reservedFlag1 && reservedFlag2 == other.reservedFlag2
        && languageText == other.languageText && language == other.language
        && country == other.country && reservedValue == other.reservedValue
        && mobileMarketingConsent == other.mobileMarketingConsent
        && emailMarketingConsent == other.emailMarketingConsent && captchaId == other.captchaId
        && serviceTag == other.serviceTag;
}

} // namespace ZuaRestHandler
