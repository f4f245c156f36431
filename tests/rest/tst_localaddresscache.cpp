#include "rest/localaddresscache.h"

#include <QNetworkInterface>
#include <QtTest>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace ZuaRestHandler;

// Runs in a network namespace of its own, where the test may take the
// loopback link up and down without touching the machine's network.
class tst_LocalAddressCache : public QObject
{
    Q_OBJECT

public:
    explicit tst_LocalAddressCache(QString isolationError) : mIsolationError(std::move(isolationError)) {}

private slots:
    void initTestCase();
    void followsLinkAndAddressChanges();

private:
    bool setLoopbackUp(bool up);

    QString mIsolationError;
};

void tst_LocalAddressCache::initTestCase()
{
    if (!mIsolationError.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private network namespace: ") + mIsolationError));
}

bool tst_LocalAddressCache::setLoopbackUp(bool up)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP);
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    close(fd);
    return ok;
}

void tst_LocalAddressCache::followsLinkAndAddressChanges()
{
    // A new namespace has only its loopback link, and that one down.
    QCOMPARE(LocalAddressCache::addresses(), QList<QHostAddress>());
    QCOMPARE(LocalAddressCache::addresses(), QList<QHostAddress>());

    QVERIFY(setLoopbackUp(true));
    QTRY_VERIFY_WITH_TIMEOUT(LocalAddressCache::addresses().contains(QHostAddress(QHostAddress::LocalHost)), 2000);
    QCOMPARE(LocalAddressCache::addresses(), QNetworkInterface::allAddresses());

    QVERIFY(setLoopbackUp(false));
    QTRY_COMPARE_WITH_TIMEOUT(LocalAddressCache::addresses(), QList<QHostAddress>(), 2000);
}

int main(int argc, char **argv)
{
    // Before any thread exists (QtTest starts one): a user namespace lets an
    // unprivileged user own the new network namespace.
    QString error;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 && unshare(CLONE_NEWNET) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    QCoreApplication app(argc, argv);
    tst_LocalAddressCache test(error);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localaddresscache.moc"
