#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// tests/common/connect-proxy.py as a test sees it: a CONNECT proxy on
// loopback that records the targets it was asked for, and optionally diverts
// every tunnel to another address. Stops with the object.
class ConnectProxy
{
public:
    // Null, with a warning, when it did not start.
    static std::unique_ptr<ConnectProxy> start(const QString &divertTo = QString())
    {
        std::unique_ptr<ConnectProxy> proxy(new ConnectProxy);
        if (!proxy->mDir.isValid())
            return nullptr;
        QStringList arguments{QStringLiteral(KEST_CONNECT_PROXY), QStringLiteral("--log"), proxy->logPath()};
        if (!divertTo.isEmpty())
            arguments << QStringLiteral("--divert") << divertTo;
        proxy->mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proxy->mProcess.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The first line is the port: the proxy listens before it prints it.
        const QDeadlineTimer deadline(30000);
        while (!proxy->mProcess.canReadLine()) {
            if (proxy->mProcess.state() == QProcess::NotRunning || deadline.hasExpired()
                || !proxy->mProcess.waitForReadyRead(int(deadline.remainingTime()))) {
                qWarning("the CONNECT proxy did not start");
                return nullptr;
            }
        }
        proxy->mPort = quint16(proxy->mProcess.readLine().trimmed().toUInt());
        return proxy->mPort ? std::move(proxy) : nullptr;
    }

    ~ConnectProxy()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }

    quint16 port() const { return mPort; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(mPort); }

    // The CONNECT targets asked for so far, oldest first.
    QStringList targets() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    ConnectProxy() = default;
    QString logPath() const { return mDir.filePath(QStringLiteral("targets.log")); }

    QTemporaryDir mDir;
    QProcess mProcess;
    quint16 mPort = 0;
};
