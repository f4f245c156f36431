#pragma once

#include <QtGlobal>

namespace ZuaRestHandler {

// Switches Nagle's algorithm off (TCP_NODELAY) on the TCP connections of this
// process that lead to a given remote port.
//
// Qt 5's HTTP stack leaves Nagle on and writes a request's header and its body
// separately (the body reaches the HTTP thread one event later). On a
// kept-alive connection the body then waits for the server's delayed
// acknowledgement of the header: about 40 ms per request. The access manager
// offers no socket option, so the transport calls this when a connection has
// just been set up (QNetworkAccessManager::encrypted, delivered while Qt's HTTP
// thread waits, so before the first request on it is written).
class LowDelaySockets
{
public:
    // The number of connections switched; connections already switched and
    // sockets of other kinds are left alone.
    static int enableForPeerPort(quint16 port);
};

} // namespace ZuaRestHandler
