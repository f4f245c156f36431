#pragma once

#include <QSet>
#include <QtGlobal>

class QHostAddress;

namespace ZuaRestHandler {

// Switches Nagle's algorithm off (TCP_NODELAY) on the transport's own new
// TCP connections to the service.
//
// Qt 5's HTTP stack leaves Nagle on and writes a request's header and its body
// separately (the body reaches the HTTP thread one event later). On a
// kept-alive connection the body then waits for the server's delayed
// acknowledgement of the header: about 40 ms per request. The access manager
// offers no socket option, so the transport calls this when a connection has
// just been set up (QNetworkAccessManager::encrypted, delivered while Qt's HTTP
// thread waits, so before the first request on it is written).
//
// The sockets are found among the process's descriptors, so the switch is
// narrowed to what can only be ours: a socket that did not exist when this
// object was made or when it last looked (a socket is told apart by its inode,
// so a reused descriptor number is a new socket), connected over TCP to the
// request's peer port and, where the request names its host by address, to
// that address. Sockets of others that were there before are never touched.
class LowDelaySockets
{
public:
    LowDelaySockets();

    // The number of connections switched. peer may be null (a host name):
    // then any address on that port counts.
    int enableForNewConnectionsTo(const QHostAddress &peer, quint16 port);

private:
    QSet<quint64> mKnownSockets; // inodes of sockets looked at conclusively
};

} // namespace ZuaRestHandler
