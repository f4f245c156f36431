#include "network/utctime.h"

namespace ZuaRestHandler {

QDateTime UtcTime::parse(const QString &text, QChar separator, const QString &dateFormat,
                         const QString &timeFormat, const QLocale &locale)
{
    const int split = text.lastIndexOf(separator);
    const QDate date = split < 0 ? QDate() : locale.toDate(text.left(split), dateFormat);
    const QTime time = split < 0 ? QTime() : locale.toTime(text.mid(split + 1), timeFormat);
    if (date.isValid() && time.isValid())
        return QDateTime(date, time, Qt::UTC);
    QDateTime unreadable; // still a reading of the UTC clock, just no valid one
    unreadable.setTimeSpec(Qt::UTC);
    return unreadable;
}

} // namespace ZuaRestHandler
