#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cstdio>

// The main function of every test that can open a transport connection.
//
// Every QNetworkAccessManager runs its connections, TLS included, on a
// thread of its own. Its destructor waits for that thread with QThread::wait,
// which returns once Qt is done with it, before the system thread has run its
// thread-exit handlers, OpenSSL's among them (it frees the thread's error
// queue and random generators). When main() returns within that window,
// OpenSSL's exit handler runs first, the thread's state is never freed, and
// LeakSanitizer reports it: about once in 25 runs of a loaded machine. So the
// test waits here, after its objects are gone, until no such thread is left.
namespace TransportTestMain {

// Threads of this process named after the access manager's thread
// ("QNetworkAccessManager thread", cut to 15 characters by the kernel).
inline int accessManagerThreads()
{
    int count = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            ++count;
    }
    return count;
}

// False when threads are still there after timeoutMs.
inline bool waitForAccessManagerThreads(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const int atStart = accessManagerThreads();
    int left = atStart;
    while (left > 0 && timer.elapsed() < timeoutMs) {
        QThread::msleep(10); // the threads end on their own; nothing to signal us
        left = accessManagerThreads();
    }
    if (atStart > 0) {
        std::fprintf(stderr, "transport test: %d access-manager thread(s) still ending; waited %lld ms\n",
                     atStart, static_cast<long long>(timer.elapsed()));
    }
    return left == 0;
}

} // namespace TransportTestMain

#define KEST_TRANSPORT_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char *argv[])                                                                             \
    {                                                                                                            \
        QCoreApplication app(argc, argv);                                                                        \
        int result = 0;                                                                                          \
        {                                                                                                        \
            TestObject tc;                                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                                           \
            result = QTest::qExec(&tc, argc, argv);                                                              \
        }                                                                                                        \
        if (!TransportTestMain::waitForAccessManagerThreads(60000))                                              \
            result = result ? result : 1;                                                                        \
        return result;                                                                                           \
    }
