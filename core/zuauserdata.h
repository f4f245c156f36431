#pragma once

#include "model/accountinfodata.h"

#include <QString>

namespace KestZuASignOn {

// The one user signed in through this plugin process. Replaced field by field
// by the next accepted sign-in or registration; never cleared.
struct ZuaUserData
{
    QString loginId;     // the user name exactly as typed
    QString loginSecret; // the password exactly as typed
    QString validator;   // sent instead of the password
    ZuaRestHandler::AccountInfoData accountInfo;
    QString accountId;   // empty while nobody has signed in
};

} // namespace KestZuASignOn
