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

    // "UpdateSecurityQuestion" holds two streamed strings: question id, answer.
    ZuaRestHandler::SetSecurityQuestionInput UpdateSecurityQuestion() const;
};

} // namespace KestZuASignOn
