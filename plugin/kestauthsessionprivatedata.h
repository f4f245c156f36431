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

    // "UpdateSecurityQuestion" holds two streamed strings: question id, answer.
    ZuaRestHandler::SetSecurityQuestionInput UpdateSecurityQuestion() const;
};

} // namespace KestZuASignOn
