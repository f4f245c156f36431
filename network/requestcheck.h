#pragma once

#include <QString>

namespace ZuaRestHandler {

class HttpRequest;

// Decides whether a prepared request may go out as it stands.
//
// Header values carry client and device texts, and Qt sends a value as it is
// given: a line break in one would add header lines or split the request on
// a kept-alive connection.
class RequestCheck
{
public:
    // Empty when the request may be sent; otherwise the reason, which names
    // the header but never a value.
    static QString refusal(const HttpRequest &request);
};

} // namespace ZuaRestHandler
