/*
 * Sends every Qt log message to syslog, to an optional appended file, and then to the handler that
 * was installed before. installLogSink opens syslog, opens the file and installs handleMessage,
 * once per process. handleMessage reads the file pointer and previous handler that installLogSink
 * set. Writes to the file are serialized by one mutex.
 */
#include "plugin/logsink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

#include <syslog.h>

namespace KestZuASignOn {

namespace {

QtMessageHandler previousHandler = nullptr;
QFile *logFile = nullptr;
QMutex logMutex;

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_ERR;
    case QtFatalMsg: return LOG_CRIT;
    }
    // Reached only for a message type outside the five handled above.
    return LOG_NOTICE;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "log";
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages without a category are logged under "default".
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray("default");
    const QByteArray text = message.toUtf8();
    syslog(syslogPriority(type), "%s: %s", category.constData(), text.constData());

    if (logFile) {
        // Only the file write is locked, so lines arriving from different threads do not
        // interleave in the file.
        QMutexLocker lock(&logMutex);
        const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + " ["
            + QByteArray::number(QCoreApplication::applicationPid()) + "] " + levelName(type) + ' ' + category
            + ": " + text + '\n';
        logFile->write(line);
        // Flushed after each line so the file holds every message even if the process ends right
        // after, as it does after a fatal message.
        logFile->flush();
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installLogSink()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    // LOG_PID adds the process id to each syslog line, and LOG_AUTHPRIV files the lines under the
    // authentication facility.
    openlog("kestauthplugin", LOG_PID, LOG_AUTHPRIV);
    const QString path = qEnvironmentVariable("KESTAUTH_LOG_FILE");
    if (!path.isEmpty()) {
        // If opening fails, the unique_ptr deletes the file object and only syslog is written.
        auto file = std::make_unique<QFile>(path);
        // Kept for the life of the process: log lines may arrive until exit.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            logFile = file.release();
    }
    // Keeping the earlier handler lets it still receive every message after this one.
    previousHandler = qInstallMessageHandler(handleMessage);
}

} // namespace KestZuASignOn
