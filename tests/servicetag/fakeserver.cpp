/*
 * Runs the fake credential server as a child process configured through its environment. start()
 * waits for the child to print "ready" before returning. Afterwards, requests() and starts() parse
 * the log file the server appends to. The destructor kills a server that is still running.
 */
#include "fakeserver.h"

#include <QFile>
#include <QProcessEnvironment>

QByteArray FakeServer::setting(const QByteArray &reply)
{
    // The two mode replies pass through as they are, while any other reply is hex-encoded for the
    // server's fromHex. For example, "TAG" becomes "544147".
    return (reply == closesAtOnce() || reply == neverAnswers()) ? reply : reply.toHex();
}

FakeServer::FakeServer()
{
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

FakeServer::~FakeServer()
{
    if (isRunning()) {
        mProcess.kill();
        mProcess.waitForFinished();
    }
}

bool FakeServer::start(const QByteArray &reply)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_PYX_REPLY"), QString::fromLatin1(setting(reply)));
    environment.insert(QStringLiteral("FAKE_PYX_LOG"), logPath());
    mProcess.setProcessEnvironment(environment);
    mProcess.start(QStringLiteral(KEST_FAKE_PYX_SERVER), {QStringLiteral("--ready")});
    // Gives up when no output arrives for 10 seconds or the child exits without printing "ready".
    while (mProcess.waitForReadyRead(10000)) {
        if (mProcess.readAll().contains("ready"))
            return true;
    }
    return false;
}

QList<QByteArray> FakeServer::requests() const
{
    QList<QByteArray> requests;
    for (const QByteArray &hex : logged("request"))
        requests.append(QByteArray::fromHex(hex));
    return requests;
}

QList<qint64> FakeServer::starts() const
{
    QList<qint64> pids;
    for (const QByteArray &pid : logged("start"))
        pids.append(pid.toLongLong());
    return pids;
}

QList<QByteArray> FakeServer::logged(const QByteArray &kind) const
{
    QList<QByteArray> values;
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const int blank = line.indexOf(' ');
        // Requires a non-empty word before the first space, so the empty piece after the final
        // newline is skipped.
        if (blank > 0 && line.left(blank) == kind)
            values.append(line.mid(blank + 1));
    }
    return values;
}
