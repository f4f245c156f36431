#pragma once

#include "plugin/kestauthsessiondata.h"
#include "rest/setsecurityquestioninput.h"

namespace KestZuASignOn {

// Accessors of the keys the account-management mechanisms read.
class KestAuthSessionPrivateData : public KestAuthSessionData
{
public:
    SIGNON_SESSION_DECLARE_PROPERTY(QString, NewPassword)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, RequestLanguage)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, SecurityToken)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, SecurityAnswer)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, NewUserName)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, OldPassword)
    SIGNON_SESSION_DECLARE_PROPERTY(QByteArray, RegistrationData)

    // Result keys of the account mechanisms.
    SIGNON_SESSION_DECLARE_PROPERTY(QByteArray, DownloadedProfile)
    SIGNON_SESSION_DECLARE_PROPERTY(QByteArray, RetrievedSecurityQuestion)
    SIGNON_SESSION_DECLARE_PROPERTY(bool, UserNameAvailable)
    SIGNON_SESSION_DECLARE_PROPERTY(QStringList, UserNameSuggestions)
    // Two lists in the same order: a map would not survive the daemon's D-Bus.
    SIGNON_SESSION_DECLARE_PROPERTY(QStringList, SecurityQuestionIds)
    SIGNON_SESSION_DECLARE_PROPERTY(QStringList, SecurityQuestionTexts)

    // Terms documents: the request's country and language, the URLs found.
    SIGNON_SESSION_DECLARE_PROPERTY(QString, TermsUrlsCountry)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, TermsUrlsLanguage)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, TosUrl)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, ServiceUrl)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, PrivacyPolicyUrl)
    SIGNON_SESSION_DECLARE_PROPERTY(QString, ServiceSpecificTosUrl)

    // "UpdateSecurityQuestion" holds two streamed strings: question id, answer.
    ZuaRestHandler::SetSecurityQuestionInput UpdateSecurityQuestion() const;
};

} // namespace KestZuASignOn
