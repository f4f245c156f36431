/*
 * Starts a private dbus-daemon and reads the first line it prints as its address. It then connects
 * to that address under a fixed connection name. connection() looks the connection up by that
 * name, so it is only connected after start succeeds. The destructor drops the connection first,
 * then stops the daemon, asking it politely and killing it if it lingers.
 */
#include "privatebus.h"

#include <QDBusConnectionInterface>
#include <QtTest>

PrivateBus::PrivateBus()
    : mConnectionName(QStringLiteral("kest-private-bus"))
{
}

PrivateBus::~PrivateBus()
{
    // The client connection is dropped before the daemon goes away, so Qt does not keep a
    // connection to a dead bus.
    QDBusConnection::disconnectFromBus(mConnectionName);
    if (mDaemon.state() != QProcess::NotRunning) {
        mDaemon.terminate();
        if (!mDaemon.waitForFinished(3000))
            mDaemon.kill();
        mDaemon.waitForFinished(3000);
    }
}

bool PrivateBus::start(QString *error)
{
    mDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!mDaemon.waitForStarted(5000)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + mDaemon.errorString();
        return false;
    }
    // canReadLine is tested in a loop because a ready-read signal may deliver only part of the
    // address line.
    while (!mDaemon.canReadLine()) {
        if (!mDaemon.waitForReadyRead(5000)) {
            *error = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
    }
    // Only the first line is read, and trimming removes its newline before the address is used to
    // connect.
    mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
    const QDBusConnection bus = QDBusConnection::connectToBus(mAddress, mConnectionName);
    if (!bus.isConnected()) {
        *error = QStringLiteral("cannot connect to ") + mAddress + QStringLiteral(": ") + bus.lastError().message();
        return false;
    }
    return true;
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection(mConnectionName);
}

bool PrivateBus::waitForService(const QString &name, bool registered, int timeoutMs) const
{
    const QDBusConnection bus = connection();
    // Polls the bus until the name's registration matches the wanted state, or until timeoutMs
    // runs out.
    return QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(name).value() == registered; },
                           timeoutMs);
}
