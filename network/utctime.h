#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ZuaRestHandler {

// Reads the service's clock readings, which are UTC.
class UtcTime
{
public:
    // text is "<date><separator><time>" (split at the last separator); the
    // result is a UTC date-time, invalid when either part does not match its
    // format. The parts are read apart because reading them as one
    // local date-time first loses the hour that a daylight-saving gap skips.
    static QDateTime parse(const QString &text, QChar separator, const QString &dateFormat,
                           const QString &timeFormat, const QLocale &locale = QLocale::c());
};

} // namespace ZuaRestHandler
