#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace ZuaRestHandler {

// The headers that tell the account service which address the device has:
// "True-Client-IP", "X-Taliq-Original-IP", "X-Taliq-Original-User-IP" (the
// first address that is neither "127.0.0.1" nor IPv6, else the last one) and
// "X-Forwarded-For" (the usable addresses before the last one).
class ClientAddressHeaders
{
public:
    // Adds the four headers for addresses (in the order the platform lists
    // them); an empty list adds none.
    static void fill(QMap<QString, QString> &headers, const QList<QHostAddress> &addresses);

    // All local addresses of the device (QNetworkInterface::allAddresses()),
    // or those of the address source.
    static QList<QHostAddress> localAddresses();

    // Replaces where local addresses come from (tests and benchmarks); an
    // empty source restores the network interfaces of the machine.
    using AddressSource = std::function<QList<QHostAddress>()>;
    static void setAddressSource(AddressSource source);
};

} // namespace ZuaRestHandler
