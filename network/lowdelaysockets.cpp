#include "network/lowdelaysockets.h"

#include <QHostAddress>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace ZuaRestHandler {

namespace {

// The inode of the socket behind fd, or 0 when fd is no socket.
quint64 socketInode(int fd)
{
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return 0;
    return quint64(status.st_ino);
}

bool isTcp(int fd)
{
    int protocol = 0;
    socklen_t length = sizeof(protocol);
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == IPPROTO_TCP;
}

// False while the socket is not connected (yet).
bool peerOf(int fd, QHostAddress *address, quint16 *port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6)
        return false;
    address->setAddress(reinterpret_cast<const sockaddr *>(&peer));
    // sin_port and sin6_port share their place.
    *port = ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    return true;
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

// Calls visit(fd, inode) for every socket descriptor of this process.
void forEachSocket(const std::function<void(int, quint64)> &visit)
{
    DIR *directory = ::opendir("/proc/self/fd");
    if (!directory)
        return;
    const int own = ::dirfd(directory);
    while (const dirent *entry = ::readdir(directory)) {
        char *end = nullptr;
        errno = 0;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (errno || end == entry->d_name || *end || fd == own)
            continue;
        if (const quint64 inode = socketInode(int(fd)))
            visit(int(fd), inode);
    }
    ::closedir(directory);
}

} // namespace

LowDelaySockets::LowDelaySockets()
{
    forEachSocket([this](int, quint64 inode) { mKnownSockets.insert(inode); });
}

int LowDelaySockets::enableForNewConnectionsTo(const QHostAddress &peer, quint16 port)
{
    if (port == 0)
        return 0;
    int switched = 0;
    QSet<quint64> present;
    forEachSocket([&](int fd, quint64 inode) {
        present.insert(inode);
        if (mKnownSockets.contains(inode))
            return;
        QHostAddress address;
        quint16 peerPort = 0;
        if (!isTcp(fd)) {
            mKnownSockets.insert(inode);
            return;
        }
        if (!peerOf(fd, &address, &peerPort))
            return; // still connecting: looked at again next time
        mKnownSockets.insert(inode);
        if (peerPort != port || (!peer.isNull() && !address.isEqual(peer, QHostAddress::TolerantConversion)))
            return;
        // The descriptor may have been closed and its number reused since
        // it was read: switch only the socket that was examined.
        if (socketInode(fd) == inode && switchOn(fd))
            ++switched;
    });
    mKnownSockets.intersect(present); // forget closed sockets; inodes get reused
    return switched;
}

} // namespace ZuaRestHandler
