#include "rest/localaddresscache.h"

#include <QNetworkInterface>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ZuaRestHandler {

namespace {

#ifdef Q_OS_LINUX
// A route-netlink socket subscribed to link and address events: anything
// queued on it means the list may have changed.
class ChangeWatch
{
public:
    ChangeWatch()
        : mFd(socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        if (mFd < 0)
            return;
        sockaddr_nl local = {};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(mFd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            close(mFd);
            mFd = -1;
        }
    }
    ~ChangeWatch()
    {
        if (mFd >= 0)
            close(mFd);
    }
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    bool usable() const { return mFd >= 0; }

    // Drains the queue. Any event, or events lost to a full queue, count as
    // a change.
    bool changed()
    {
        bool changed = false;
        char buffer[8192];
        for (;;) {
            const ssize_t n = recv(mFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                changed = true;
            return changed;
        }
    }

private:
    int mFd;
};

struct Cache
{
    ChangeWatch watch;
    bool filled = false;
    QList<QHostAddress> addresses;
};
#endif

} // namespace

QList<QHostAddress> LocalAddressCache::addresses()
{
#ifdef Q_OS_LINUX
    static Cache cache;
    if (!cache.watch.usable())
        return QNetworkInterface::allAddresses();
    // Drained before reading: a change during the read shows up next time.
    if (cache.watch.changed() || !cache.filled) {
        cache.addresses = QNetworkInterface::allAddresses();
        cache.filled = true;
    }
    return cache.addresses;
#else
    return QNetworkInterface::allAddresses();
#endif
}

} // namespace ZuaRestHandler
