#pragma once

#include <QDateTime>
#include <QString>

namespace ZuaRestHandler {

// Process-wide correction between the account service's clock and ours.
// Every OAuth time stamp and every reading of "server time" goes through it,
// because the handset's own clock cannot be trusted.
class TimeStampManager
{
public:
    static TimeStampManager *getTimeStampManager();

    // Current UTC seconds since 1970 plus the server time difference.
    quint32 toTime_t() const;
    QString timeStamp() const;
    QDateTime currentServerTime() const;
    int secsTo(const QDateTime &t) const;
    void syncToTime(const QDateTime &t);

    int serverTimeDifference() const { return mServerTimeDifference; }
    void setServerTimeDifference(int difference) { mServerTimeDifference = difference; }

private:
    TimeStampManager() = default;
    Q_DISABLE_COPY(TimeStampManager)

    static TimeStampManager *mTimeStampMgr;
    int mServerTimeDifference = 0;
};

} // namespace ZuaRestHandler
