#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// fakepyxserver as a child of the test, listening before start() returns, and
// the log it keeps. Also reads the log of a copy that PyX_ServiceTag launched.
class FakeServer
{
public:
    // Replies that are not bytes: hang up at once, or never answer.
    static QByteArray closesAtOnce() { return QByteArrayLiteral("close"); }
    static QByteArray neverAnswers() { return QByteArrayLiteral("hang"); }
    // The FAKE_PYX_REPLY setting for a reply (bytes, or one of the two above).
    static QByteArray setting(const QByteArray &reply);

    FakeServer();
    ~FakeServer();

    QString logPath() const { return mDir.filePath(QStringLiteral("server.log")); }
    bool start(const QByteArray &reply);
    bool isRunning() const { return mProcess.state() == QProcess::Running; }

    // Every request received so far, oldest first.
    QList<QByteArray> requests() const;
    // The process id of every copy started with this log, in order.
    QList<qint64> starts() const;

private:
    QList<QByteArray> logged(const QByteArray &kind) const;

    QTemporaryDir mDir;
    QProcess mProcess;
};
