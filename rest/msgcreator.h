#pragma once

#include <QByteArray>
#include <QString>

namespace ZuaRestHandler {

class ProfileInfo;
struct ContactsInfo;
struct MarketingConsentInfo;
struct RegistrationInfoData;
struct TermsAcceptanceData;

// The XML documents the account service takes as request input, one static
// builder per document type. Every document is
//   <?xml version="1.0" encoding="UTF-8"?><root xmlns="SCHEMA">...</root>
// with no whitespace between tags. Text values are escaped, so any value
// reaches the service unchanged and cannot add elements of its own.
//
// hashedMsin arguments are the Base64 text that hashMsin() returns; service
// tags are the credential server's bytes, one character per byte.
class MsgCreator
{
public:
    // Base64 of the SHA-1 of the UTF-8 MSIN, as the device documents carry it.
    static QByteArray hashMsin(const QString &msin);

    static QString xmlTokenCreation(const QString &userName, const QString &password,
                                    const QString &created);
    static QString xmlCaptchaCreation(int width, int height);
    static QString xmlDetectPreAccount(const QString &imei, const QString &mcc,
                                       const QString &mnc, const QByteArray &hashedMsin);
    static QString xmlConsentQueryVariant(const QString &imei, const QString &mcc,
                                          const QString &mnc, const QByteArray &hashedMsin);
    // Empty when the address is empty.
    static QString xmlEmailAvailability(const QString &email, const QByteArray &serviceTag);
    static QString xmlSimpleResetMessage(const QString &captchaId, const QString &imageText,
                                         bool sendMessage, const QString &messageBody,
                                         const QString &returnUrl, const QByteArray &serviceTag);
    static QString xmlChangePasswordRequest(const QString &securityToken,
                                            const QString &newPassword, const QString &answer);
    // Empty when the password is empty.
    static QString xmlChangePassword(const QString &password);
    static QString xmlUpdateUserName(const QString &userName);
    static QString xmlUpdateProfile(const ProfileInfo &profile);
    static QString xmlUpdateSecurityQuestion(const ProfileInfo &profile);
    static QString xmlContactsInfoUpdate(const ContactsInfo &contacts);
    static QString xmlUpdateMarketingConsent(const MarketingConsentInfo &consent);
    static QString xmlTermsAcceptance(const TermsAcceptanceData &terms);
    static QString xmlUpdateDeviceInfo(const QString &preAccountId, const QString &imei,
                                       const QString &mcc, const QString &mnc,
                                       const QByteArray &hashedMsin);
    static QString xmlRegistration(const RegistrationInfoData &info, const QString &captchaId,
                                   const QByteArray &serviceTag);
    static QString xmlPreRegistration(const QString &imei, const QString &mcc,
                                      const QString &mnc, const QByteArray &hashedMsin,
                                      const QString &captchaId, const RegistrationInfoData &info,
                                      const QByteArray &serviceTag);

    // Fragments shared by the registration documents, appended to a document
    // under construction (inside its open root element).
    static void fillCaptchaOrServiceTagInfo(QString &xml, const RegistrationInfoData &info,
                                            const QString &captchaId,
                                            const QByteArray &serviceTag);
    static void fillUserInfoForRegistration(QString &xml, const RegistrationInfoData &info);
    static void fillMarketingUpdateInfo(QString &xml, const RegistrationInfoData &info);
};

} // namespace ZuaRestHandler
