#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace KestPlatform {

// Reads ModemManager's properties of the first modem and of its SIM. Every
// call is bounded by a time-out, and once ModemManager has failed to answer in
// time this client stops asking, so that a stuck service costs one time-out
// per client rather than one per reading. ModemManager is never started on
// our behalf: reading the device identity must not bring up a modem.
class ModemManagerClient
{
public:
    static constexpr int DefaultTimeoutMs = 500;

    explicit ModemManagerClient(const QDBusConnection &bus, int timeoutMs = DefaultTimeoutMs);

    // Properties of the org.freedesktop.ModemManager1.Modem interface of the
    // modem with the lowest object path; empty when there is no modem.
    QVariantMap modemProperties() const;
    // Properties of the org.freedesktop.ModemManager1.Sim interface of the SIM
    // that modem properties name in "Sim"; empty when there is no SIM.
    QVariantMap simProperties(const QVariantMap &modem) const;

private:
    QDBusMessage call(QDBusMessage message) const;

    QDBusConnection mBus;
    int mTimeoutMs;
    mutable bool mGaveUp = false;
};

} // namespace KestPlatform
