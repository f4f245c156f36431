#pragma once

#include <QString>

namespace ZuaRestHandler {

// The "X-Taliq-Original-User-Agent" value: "ZoVA/2.0 (<manufacturer><model>/<firmware>)"
// from the platform's device information.
class UserAgent
{
public:
    // Read from the device on first use and kept: manufacturer, model and
    // firmware do not change while the process runs, and reading them costs
    // three file reads per request.
    static QString headerValue();
    // Drops the kept value, so that the next request reads the device again
    // (for tests that install another device information source).
    static void clearCache();
};

} // namespace ZuaRestHandler
