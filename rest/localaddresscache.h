#pragma once

#include <QHostAddress>
#include <QList>

namespace ZuaRestHandler {

// The machine's IP addresses as QNetworkInterface::allAddresses() lists them,
// read again only after the kernel has announced a change of a link or an
// address. Reading the list costs two netlink dumps, about as much as
// building and signing the rest of a request; asking whether anything
// changed costs one non-blocking receive.
class LocalAddressCache
{
public:
    static QList<QHostAddress> addresses();
};

} // namespace ZuaRestHandler
