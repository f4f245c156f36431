#pragma once

#include <QDateTime>
#include <QString>

namespace ZuaRestHandler {

// What every answer of the service carries. Used as it is for the answers
// that carry nothing else.
struct RESTResponseBase
{
    QString consumerKey;
    QDateTime serverTime;
    int errorCode = 0; // ZazavizErrorCode; 0 is success
    int requestId = 0;
};

} // namespace ZuaRestHandler
