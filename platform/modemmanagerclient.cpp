/*
 * Reads ModemManager's modem and SIM properties over D-Bus with blocking calls that all go through
 * call(). modemProperties() asks the object manager for every managed object and picks out the
 * modem. simProperties() follows that map's "Sim" path to the SIM interface, so it needs the modem
 * map first. call() keeps the mGaveUp flag: after one missed answer it returns an empty message
 * for every later request, and the callers' reply checks turn that into an empty map.
 */
#include "platform/modemmanagerclient.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModemManager, "kest.platform.modemmanager", QtWarningMsg)

namespace KestPlatform {

namespace {

const QString &service()
{
    static const QString name = QStringLiteral("org.freedesktop.ModemManager1");
    return name;
}

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

} // namespace

ModemManagerClient::ModemManagerClient(const QDBusConnection &bus, int timeoutMs)
    : mBus(bus)
    , mTimeoutMs(timeoutMs)
{
}

QVariantMap ModemManagerClient::modemProperties() const
{
    const QDBusMessage reply = call(QDBusMessage::createMethodCall(
        service(), QStringLiteral("/org/freedesktop/ModemManager1"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects")));
    // Check the signature before taking it apart: a peer that answers with
    // something else must not be read as if it had not.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return {};

    // Managed objects also include the SIMs and bearers; the first object that
    // carries the modem interface is the modem.
    static const QString modemInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem");
    const ManagedObjects objects = qdbus_cast<ManagedObjects>(reply.arguments().constFirst());
    // QMap iterates in key order, so the first match is the modem with the lowest object path.
    for (const InterfaceProperties &interfaces : objects) {
        const auto modem = interfaces.constFind(modemInterface);
        if (modem != interfaces.constEnd())
            return modem.value();
    }
    return {};
}

QVariantMap ModemManagerClient::simProperties(const QVariantMap &modem) const
{
    // A missing or mistyped "Sim" entry converts to an empty path, which is handled like no SIM.
    const QString simPath = modem.value(QStringLiteral("Sim")).value<QDBusObjectPath>().path();
    // "/" is how ModemManager says that no SIM is inserted.
    if (simPath.isEmpty() || simPath == QLatin1String("/"))
        return {};

    QDBusMessage message = QDBusMessage::createMethodCall(
        service(), simPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << QStringLiteral("org.freedesktop.ModemManager1.Sim");
    const QDBusMessage reply = call(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}"))
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QDBusMessage ModemManagerClient::call(QDBusMessage message) const
{
    // The default message returned here is not a ReplyMessage, so both callers read it as no
    // answer.
    if (mGaveUp || !mBus.isConnected())
        return {};

    // ModemManager is not launched by bus activation just to answer this call.
    message.setAutoStartService(false);
    const QDBusMessage reply = mBus.call(message, QDBus::Block, mTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        // Only these two errors count as a stuck service. Other errors, such as an unknown object,
        // are logged and leave later calls enabled.
        if (error == QDBusError::NoReply || error == QDBusError::Timeout) {
            qCWarning(lcModemManager) << "ModemManager did not answer within" << mTimeoutMs << "ms; not asking again";
            mGaveUp = true;
        } else {
            qCDebug(lcModemManager) << message.member() << "failed:" << reply.errorName() << reply.errorMessage();
        }
    }
    return reply;
}

} // namespace KestPlatform
