#pragma once

namespace ZuaRestHandler {

// What the user accepted; the input of the terms-acceptance update.
struct TermsAcceptanceData
{
    bool termsOfServiceAccepted = false;
    bool serviceTermsAccepted = false;
    bool privacyPolicyAccepted = false;
};

} // namespace ZuaRestHandler
