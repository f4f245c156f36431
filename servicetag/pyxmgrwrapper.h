#pragma once

#include "servicetag/pyxservicetag.h"

#include <QByteArray>
#include <QString>

namespace ZuaRestHandler {

// Obtains a service tag from the credential server (PyX_ServiceTag) and
// returns it as Base64. Whether a tag can be had is decided once per object:
// the first failed load makes it unavailable for good, without retries.
class PYX_EXPORT PyxMgrWrapper
{
public:
    enum State { ServiceTagUnknown = 0, ServiceTagAvailable = 1, ServiceTagUnavailable = 2 };

    PyxMgrWrapper();

    // Loads a tag for ":SSO_REGISTRATION" on the first call only.
    bool isServiceTagAvailable();
    // tag = the Base64 service tag for id + ":" + the current server time stamp.
    void loadServiceTag(QByteArray &tag, const QString &id);
    // tag = the Base64 service tag for text; returns PyX_ServiceTag's result.
    // Text outside ASCII is refused (0) without contacting the server.
    int serviceTag(QByteArray &tag, const QString &text);

private:
    int mState = ServiceTagUnknown;
};

} // namespace ZuaRestHandler
