#include "rest/timestampmanager.h"

namespace ZuaRestHandler {

TimeStampManager *TimeStampManager::mTimeStampMgr = nullptr;

TimeStampManager *TimeStampManager::getTimeStampManager()
{
    // Never destroyed: request objects and the response processor may still
    // ask for time stamps while the plugin is torn down.
    if (!mTimeStampMgr)
        mTimeStampMgr = new TimeStampManager;
    return mTimeStampMgr;
}

quint32 TimeStampManager::toTime_t() const
{
    return quint32(QDateTime::currentDateTimeUtc().toSecsSinceEpoch() + mServerTimeDifference);
}

QString TimeStampManager::timeStamp() const
{
    return QString::number(qint64(toTime_t()));
}

QDateTime TimeStampManager::currentServerTime() const
{
    return QDateTime::fromSecsSinceEpoch(qint64(toTime_t()), Qt::LocalTime);
}

int TimeStampManager::secsTo(const QDateTime &t) const
{
    return int(currentServerTime().secsTo(t));
}

void TimeStampManager::syncToTime(const QDateTime &t)
{
    mServerTimeDifference += secsTo(t);
}

} // namespace ZuaRestHandler
