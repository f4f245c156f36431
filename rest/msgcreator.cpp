/*
 * Builds the XML bodies of the account-service requests. Each public function opens an
 * XmlBodyWriter on a root element, writes children in a fixed order, and returns the finished
 * document. Shared helpers write the recurring parts: device identity, captcha-or-service-tag,
 * user data, marketing consent and contact lists. The registration and pre-registration bodies are
 * assembled from these helpers. The fill* functions run the same helpers through a writer built
 * over the caller's string. Passwords are sent as Base64 of their UTF-8 bytes, and the MSIN only
 * as a Base64 SHA-1 hash.
 */
#include "rest/msgcreator.h"

#include "model/contactsinfo.h"
#include "model/marketingconsentinfo.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "platform/localeutils.h"
#include "rest/cryptographicutils.h"
#include "rest/termsacceptancedata.h"
#include "rest/xmlbodywriter.h"

#include <QCryptographicHash>

namespace ZuaRestHandler {

namespace {

// Year-month-day with zero padding; 7 March 1990 becomes "1990-03-07".
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QByteArray base64Utf8(const QString &text)
{
    // For example, "abc" becomes "YWJj". An empty string gives an empty array.
    return text.toUtf8().toBase64();
}

void writeDeviceIdentity(XmlBodyWriter &w, const QString &imei, const QString &mcc,
                         const QString &mnc, const QByteArray &hashedMsin)
{
    // All four elements are written in this order, with no check for empty values.
    w.text("mobilePhoneSerialNumber", imei);
    w.text("mcc", mcc);
    w.text("mnc", mnc);
    w.text("hashedMSIN", hashedMsin);
}

QString deviceDocument(const char *root, const QString &imei, const QString &mcc,
                       const QString &mnc, const QByteArray &hashedMsin)
{
    // Shared by the detect-pre-account and consent-query-variant bodies, which differ only in
    // their root element.
    XmlBodyWriter w(root);
    writeDeviceIdentity(w, imei, mcc, mnc, hashedMsin);
    return w.document();
}

void writeCaptchaOrServiceTag(XmlBodyWriter &w, const RegistrationInfoData &info,
                              const QString &captchaId, const QByteArray &serviceTag)
{
    // A non-empty captcha answer wins: captchaId and imageText are written, and the service tag is
    // ignored, even when one is present.
    if (!info.captchaImageText.isEmpty()) {
        w.text("captchaId", captchaId);
        w.text("imageText", info.captchaImageText);
        return;
    }
    // With no captcha answer and an empty tag, neither element is written. The case is only
    // logged, and the caller still gets a document.
    const QString tag = XmlBodyWriter::serviceTagText(serviceTag);
    if (!tag.isEmpty())
        w.text("serviceTag", tag);
    else
        qCCritical(lcXmlBody) << "Niether the service tag nor the captcha is present";
}

void writeUserInfo(XmlBodyWriter &w, const RegistrationInfoData &info)
{
    // Optional fields appear only when non-empty. The password and the country are always written.
    if (!info.userName.isEmpty())
        w.text("username", info.userName);
    w.begin("userData");
    if (!info.mobileNumber.isEmpty())
        w.text("mobile", info.mobileNumber);
    if (!info.emailAddress.isEmpty())
        w.text("email", info.emailAddress);
    // Written even when empty: an empty password becomes an empty element.
    w.text("password", base64Utf8(info.password));
    if (!info.passwordQuestion.isEmpty())
        w.text("passwordQuestion", info.passwordQuestion);
    if (!info.passwordAnswer.isEmpty())
        w.text("passwordAnswer", info.passwordAnswer);
    // Language text wins over the enum. QLocale::C means "no language", so the element is left
    // out.
    if (!info.languageText.isEmpty())
        w.text("language", info.languageText);
    else if (info.language != QLocale::C)
        w.text("language", LocaleUtils::languageToCode(info.language));
    // Registration always names a country, even when none is known.
    w.text("country", !info.countryText.isEmpty() ? info.countryText
                                                     : LocaleUtils::countryToCode(info.country));
    // A null date is left out rather than written as an empty element.
    if (!info.dateOfBirth.isNull())
        w.text("dateOfBirth", info.dateOfBirth.toString(kDateFormat));
    if (!info.firstName.isEmpty())
        w.text("firstName", info.firstName);
    if (!info.lastName.isEmpty())
        w.text("lastName", info.lastName);
    w.end();
}

// Both consent flags are always written. serviceId is added only when given, which the update body
// never does.
void writeMarketing(XmlBodyWriter &w, bool email, bool mobile,
                    const QString &serviceId = QString())
{
    w.begin("marketingConsent");
    w.flag("email", email);
    w.flag("mobile", mobile);
    if (!serviceId.isEmpty())
        w.text("serviceId", serviceId);
    w.end();
}

// A registration gives its consents for this one service.
void writeRegistrationMarketing(XmlBodyWriter &w, const RegistrationInfoData &info)
{
    // A registration always names this fixed service id.
    writeMarketing(w, info.emailMarketingConsent, info.mobileMarketingConsent,
                   QStringLiteral("RodUdurize"));
}

void writeContacts(XmlBodyWriter &w, const char *listName, const char *itemName,
                   const char *addressName, const QList<Contact> &contacts)
{
    // The list element is written even for an empty list, giving an empty container.
    w.begin(listName);
    for (const Contact &contact : contacts) {
        w.begin(itemName);
        w.text(addressName, contact.address);
        w.flag("preferred", contact.preferred);
        w.end();
    }
    w.end();
}

} // namespace

QByteArray MsgCreator::hashMsin(const QString &msin)
{
    // SHA-1 gives 20 bytes, and Base64 turns them into 28 characters, for any MSIN, even an empty
    // one.
    return QCryptographicHash::hash(msin.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

QString MsgCreator::xmlTokenCreation(const QString &userName, const QString &password,
                                     const QString &created)
{
    // A new nonce on each call, so two bodies for the same credentials never match.
    const QString nonce = CryptographicUtils::getNOnce();
    XmlBodyWriter w("tokenCreationRequest");
    w.begin("digestAuth");
    w.text("username", userName);
    w.text("nonce", nonce);
    w.text("created", created);
    // created must be the same string as the one written above, because the digest covers nonce,
    // created and password in that order.
    w.text("digest", CryptographicUtils::getDigest(password, created, nonce));
    w.end();
    // checkTerms is set to true in every token request.
    w.flag("checkTerms", true);
    return w.document();
}

QString MsgCreator::xmlCaptchaCreation(int width, int height)
{
    XmlBodyWriter w("captchaCreationRequest");
    w.number("width", width);
    w.number("height", height);
    return w.document();
}

QString MsgCreator::xmlDetectPreAccount(const QString &imei, const QString &mcc,
                                        const QString &mnc, const QByteArray &hashedMsin)
{
    return deviceDocument("autoDetectionRequest", imei, mcc, mnc, hashedMsin);
}

QString MsgCreator::xmlConsentQueryVariant(const QString &imei, const QString &mcc,
                                           const QString &mnc, const QByteArray &hashedMsin)
{
    return deviceDocument("consentQueryVariantRequest", imei, mcc, mnc, hashedMsin);
}

QString MsgCreator::xmlEmailAvailability(const QString &email, const QByteArray &serviceTag)
{
    // No body at all for an empty address; the caller receives an empty string.
    if (email.isEmpty()) {
        qCCritical(lcXmlBody) << "Email Id is empty - Cannot query for Email Availability";
        return QString();
    }
    XmlBodyWriter w("emailAvailabilityRequest");
    w.text("email", email);
    const QString tag = XmlBodyWriter::serviceTagText(serviceTag);
    if (!tag.isEmpty())
        w.text("serviceTag", tag);
    else
        qCCritical(lcXmlBody) << "serviceTag should be present for Email Availability Check use case";
    return w.document();
}

QString MsgCreator::xmlSimpleResetMessage(const QString &captchaId, const QString &imageText,
                                          bool sendMessage, const QString &messageBody,
                                          const QString &returnUrl, const QByteArray &serviceTag)
{
    XmlBodyWriter w("simplifiedSendRecoveryMessageRequest");
    // The captcha pair is written only when there is an answer; a captcha id alone is dropped.
    if (!imageText.isEmpty()) {
        w.text("captchaId", captchaId);
        w.text("imageText", imageText);
    }
    const QString tag = XmlBodyWriter::serviceTagText(serviceTag);
    if (!tag.isEmpty())
        w.text("serviceTag", tag);
    // Without sendMessage only an empty sendPlainToken element is written. With it, messageBody is
    // always written, and returnUrl only when both it and the body are non-empty.
    if (!sendMessage) {
        w.text("sendPlainToken", QString());
    } else {
        w.text("messageBody", messageBody);
        if (!messageBody.isEmpty() && !returnUrl.isEmpty())
            w.text("returnUrl", returnUrl);
    }
    return w.document();
}

QString MsgCreator::xmlChangePasswordRequest(const QString &securityToken,
                                             const QString &newPassword, const QString &answer)
{
    XmlBodyWriter w("simplifiedChangePasswordRequest");
    // Every field here is optional; with all three empty, only the bare root remains.
    if (!securityToken.isEmpty())
        w.text("securityToken", securityToken);
    if (!newPassword.isEmpty())
        w.text("newPassword", base64Utf8(newPassword));
    if (!answer.isEmpty())
        w.text("passwordQuestionAnswer", answer);
    return w.document();
}

QString MsgCreator::xmlChangePassword(const QString &password)
{
    const QByteArray encoded = base64Utf8(password);
    // Only an empty password gives empty Base64, and then no document is produced.
    if (encoded.isEmpty())
        return QString();
    XmlBodyWriter w("profileUpdateRequest");
    w.begin("userData");
    w.text("password", encoded);
    w.end();
    return w.document();
}

QString MsgCreator::xmlUpdateUserName(const QString &userName)
{
    XmlBodyWriter w("profileUpdateRequest");
    w.text("username", userName);
    // The empty userData element is still written, next to the username.
    w.begin("userData");
    w.end();
    return w.document();
}

QString MsgCreator::xmlUpdateProfile(const ProfileInfo &profile)
{
    XmlBodyWriter w("profileUpdateRequest");
    w.begin("userData");
    // Mobile, e-mail and both names are written even when empty, which sends empty values.
    w.text("mobile", profile.mobilePhoneNumber());
    w.text("email", profile.emailAddress());
    if (!profile.languageAsString().isEmpty())
        w.text("language", profile.languageAsString());
    else if (profile.language() != QLocale::C)
        w.text("language", LocaleUtils::languageToCode(profile.language()));
    // Country text wins. QLocale::AnyCountry stands for "none" and is left out.
    if (!profile.countryAsString().isEmpty())
        w.text("country", profile.countryAsString());
    else if (profile.country() != QLocale::AnyCountry)
        w.text("country", LocaleUtils::countryToCode(profile.country()));
    // A null date gives an empty string, so the element is left out.
    const QString dateOfBirth = profile.dateOfBirth().toString(kDateFormat);
    if (!dateOfBirth.isEmpty())
        w.text("dateOfBirth", dateOfBirth);
    w.text("firstName", profile.firstName());
    w.text("lastName", profile.lastName());
    switch (profile.gender()) {
    case GenderNotSet:
        break;
    case GenderMale:
        w.text("gender", QStringLiteral("male"));
        break;
    case GenderFemale:
        w.text("gender", QStringLiteral("female"));
        break;
    // Any gender value not listed above is sent as "unknown".
    default:
        w.text("gender", QStringLiteral("unknown"));
        break;
    }
    w.end();
    return w.document();
}

QString MsgCreator::xmlUpdateSecurityQuestion(const ProfileInfo &profile)
{
    XmlBodyWriter w("profileUpdateRequest");
    w.begin("userData");
    // The service identifies the question by its id, not by its text.
    if (!profile.securityQuestionId().isEmpty())
        w.text("passwordQuestion", profile.securityQuestionId());
    // With no question id and no answer, the body holds only an empty userData element.
    if (!profile.securityAnswer().isEmpty())
        w.text("passwordAnswer", profile.securityAnswer());
    w.end();
    return w.document();
}

QString MsgCreator::xmlContactsInfoUpdate(const ContactsInfo &contacts)
{
    XmlBodyWriter w("contactsUpdateRequest");
    // Mobile contacts come before e-mail contacts. Each list element is written even when it is
    // empty.
    writeContacts(w, "mobileContacts", "mobileContact", "mobileNumber", contacts.mobileContacts);
    writeContacts(w, "emailContacts", "emailContact", "emailAddress", contacts.emailContacts);
    return w.document();
}

QString MsgCreator::xmlUpdateMarketingConsent(const MarketingConsentInfo &consent)
{
    XmlBodyWriter w("marketingConsentUpdateRequest");
    // Unlike the registration body, there is no serviceId here.
    writeMarketing(w, consent.emailConsent, consent.mobileConsent);
    return w.document();
}

QString MsgCreator::xmlTermsAcceptance(const TermsAcceptanceData &terms)
{
    XmlBodyWriter w("termsUpdateRequest");
    // All three flags are always written, whether true or false.
    w.flag("hasAcceptedTos", terms.termsOfServiceAccepted);
    w.flag("hasAcceptedServiceSpecificTos", terms.serviceTermsAccepted);
    w.flag("hasAcceptedPrivacyPolicy", terms.privacyPolicyAccepted);
    return w.document();
}

QString MsgCreator::xmlUpdateDeviceInfo(const QString &preAccountId, const QString &imei,
                                        const QString &mcc, const QString &mnc,
                                        const QByteArray &hashedMsin)
{
    XmlBodyWriter w("devicesUpdateRequest");
    // Omitted when empty, as it is for UpdateDeviceInfoRequest, which passes an empty id.
    if (!preAccountId.isEmpty())
        w.text("preAccountId", preAccountId);
    // Here the identity is nested inside deviceInformation. In the pre-registration body it sits
    // directly under the root.
    w.begin("deviceInformation");
    writeDeviceIdentity(w, imei, mcc, mnc, hashedMsin);
    w.end();
    return w.document();
}

QString MsgCreator::xmlRegistration(const RegistrationInfoData &info, const QString &captchaId,
                                    const QByteArray &serviceTag)
{
    XmlBodyWriter w("registrationRequest");
    // The order is captcha or tag, then user data, then marketing consent.
    writeCaptchaOrServiceTag(w, info, captchaId, serviceTag);
    writeUserInfo(w, info);
    writeRegistrationMarketing(w, info);
    return w.document();
}

QString MsgCreator::xmlPreRegistration(const QString &imei, const QString &mcc,
                                       const QString &mnc, const QByteArray &hashedMsin,
                                       const QString &captchaId, const RegistrationInfoData &info,
                                       const QByteArray &serviceTag)
{
    XmlBodyWriter w("phoneActivationRegistrationRequest");
    // Same order as registration, with the device identity inserted between the captcha or tag and
    // the user data.
    writeCaptchaOrServiceTag(w, info, captchaId, serviceTag);
    writeDeviceIdentity(w, imei, mcc, mnc, hashedMsin);
    writeUserInfo(w, info);
    writeRegistrationMarketing(w, info);
    return w.document();
}

void MsgCreator::fillCaptchaOrServiceTagInfo(QString &xml, const RegistrationInfoData &info,
                                             const QString &captchaId,
                                             const QByteArray &serviceTag)
{
    // The writer is built over the caller's string instead of a new document, so the helper's
    // elements go into that string.
    XmlBodyWriter w(&xml);
    writeCaptchaOrServiceTag(w, info, captchaId, serviceTag);
}

void MsgCreator::fillUserInfoForRegistration(QString &xml, const RegistrationInfoData &info)
{
    XmlBodyWriter w(&xml);
    // Writes the same userData block, with its always-present password and country, as
    // xmlRegistration does.
    writeUserInfo(w, info);
}

void MsgCreator::fillMarketingUpdateInfo(QString &xml, const RegistrationInfoData &info)
{
    XmlBodyWriter w(&xml);
    // Adds the registration consent block with its fixed service id.
    writeRegistrationMarketing(w, info);
}

} // namespace ZuaRestHandler
