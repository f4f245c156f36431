#include "network/lowdelaysockets.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace ZuaRestHandler {

namespace {

quint16 peerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return 0; // not a socket, or not connected
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port);
    return 0;
}

bool isTcp(int fd)
{
    int protocol = 0;
    socklen_t length = sizeof(protocol);
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == IPPROTO_TCP;
}

bool switchOn(int fd)
{
    int on = 0;
    socklen_t length = sizeof(on);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) != 0 || on)
        return false;
    on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

} // namespace

int LowDelaySockets::enableForPeerPort(quint16 port)
{
    if (port == 0)
        return 0;
    DIR *directory = ::opendir("/proc/self/fd");
    if (!directory)
        return 0;
    const int own = ::dirfd(directory);
    int switched = 0;
    while (const dirent *entry = ::readdir(directory)) {
        char *end = nullptr;
        errno = 0;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (errno || end == entry->d_name || *end || fd == own)
            continue;
        if (peerPort(int(fd)) == port && isTcp(int(fd)) && switchOn(int(fd)))
            ++switched;
    }
    ::closedir(directory);
    return switched;
}

} // namespace ZuaRestHandler
