#pragma once

#include <SignOn/SessionData>

namespace KestZuASignOn {

// The keys the plugin stores with the identity through store(); the daemon
// merges them into every later request of the identity.
class KestAuthPluginPrivateData : public SignOn::SessionData
{
public:
    SIGNON_SESSION_DECLARE_PROPERTY(int, ManualLoginTimeInSecondsSinceEpoch)
    // StoredState's bytes (core/storedstate.h).
    SIGNON_SESSION_DECLARE_PROPERTY(QByteArray, KestAuthState)
};

} // namespace KestZuASignOn
