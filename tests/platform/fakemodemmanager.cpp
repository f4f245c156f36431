/*
 * Runs python-dbusmock as a child process that plays ModemManager on the test's private bus. The
 * JSON parameters choose how the fake modem looks. start launches the process, then waits until it
 * owns ModemManager's well-known name. stop kills the process and waits for that name to leave the
 * bus. The destructor calls stop, and mBus is held by reference, so the PrivateBus must outlive
 * this object.
 */
#include "fakemodemmanager.h"

#include "privatebus.h"

#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QtTest>

namespace {

QString serviceName()
{
    return QStringLiteral("org.freedesktop.ModemManager1");
}

} // namespace

FakeModemManager::FakeModemManager(const PrivateBus &bus)
    : mBus(bus)
{
}

FakeModemManager::~FakeModemManager()
{
    stop();
}

bool FakeModemManager::start(const QJsonObject &parameters, QString *error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The "--session" flag makes dbusmock join whatever DBUS_SESSION_BUS_ADDRESS names, so it
    // lands on the private bus and not on the user's own bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBus.address());
    mProcess.setProcessEnvironment(environment);
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // dbusmock logs every call on its standard output; nobody reads it.
    mProcess.setStandardOutputFile(QProcess::nullDevice());
    // The template path comes from a build-time define. The parameters reach the template as one
    // compact JSON argument after "-p".
    mProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                    QStringLiteral("-t"), QStringLiteral(KEST_FAKE_MODEMMANAGER_TEMPLATE),
                    QStringLiteral("-p"), QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
    if (!mProcess.waitForStarted(5000)) {
        *error = QStringLiteral("python3 -m dbusmock did not start: ") + mProcess.errorString();
        return false;
    }
    const QDBusConnection bus = mBus.connection();
    // The poll also ends if the process exits, so a crashed dbusmock fails at once instead of
    // costing the full 15 seconds.
    const bool appeared = QTest::qWaitFor(
        [&] {
            return mProcess.state() == QProcess::NotRunning
                || bus.interface()->isServiceRegistered(serviceName()).value();
        },
        15000);
    // The process state is checked again because the poll also returns true when the process has
    // died.
    if (!appeared || mProcess.state() == QProcess::NotRunning) {
        *error = QStringLiteral("the fake ModemManager did not appear on the bus (is python3-dbusmock installed?)");
        return false;
    }
    return true;
}

void FakeModemManager::stop()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    mProcess.waitForFinished(5000);
    // Waiting for the name to leave matters: otherwise the next start could see the old
    // registration and return before the new fake is ready.
    mBus.waitForService(serviceName(), false, 5000);
}
