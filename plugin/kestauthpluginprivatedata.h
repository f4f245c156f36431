#pragma once

#include <SignOn/SessionData>

namespace KestZuASignOn {

// The one key the plugin stores with the identity through store().
class KestAuthPluginPrivateData : public SignOn::SessionData
{
public:
    SIGNON_SESSION_DECLARE_PROPERTY(int, ManualLoginTimeInSecondsSinceEpoch)
};

} // namespace KestZuASignOn
