#pragma once

#include <QString>

namespace ZuaRestHandler {

// Working result while one response is classified.
struct RequestInfoData
{
    int errorCode = 0;
    QString errorText;
};

} // namespace ZuaRestHandler
