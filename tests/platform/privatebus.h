#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A D-Bus daemon of the test's own, so that fake services never meet the
// machine's real ones.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    // Starts the daemon and connects to it; false with a reason on failure.
    bool start(QString *error);
    QString address() const { return mAddress; }
    QDBusConnection connection() const;
    bool waitForService(const QString &name, bool registered, int timeoutMs) const;

private:
    QProcess mDaemon;
    QString mAddress;
    QString mConnectionName;
};
