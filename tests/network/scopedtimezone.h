#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Runs a test's body under another local time zone (the TZ variable, which
// Qt's local-time conversions re-read), and restores the previous one.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : mHadZone(qEnvironmentVariableIsSet("TZ"))
        , mPrevious(qgetenv("TZ"))
    {
        if (!zone.isEmpty())
            set(zone);
    }
    ~ScopedTimeZone()
    {
        if (mHadZone)
            set(mPrevious);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    static void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    bool mHadZone;
    QByteArray mPrevious;
};
