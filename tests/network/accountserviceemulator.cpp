/*
 * Finds or starts an account-service emulator process and talks to its control port over HTTP/1.1
 * requests written by hand. fromEnvironment reads ready.json from the directory named in
 * KEST_ACCOUNT_SERVICE_DIR. start runs python3 on the emulator script with ports 0 and a temporary
 * state directory, then polls until the ready file appears. Both rely on readReadyFile to fill
 * mBaseUrl and mControlPort, which every control call then uses. reset, addFault, setClockOffset,
 * requestLog and requestCount are thin wrappers over control(), which returns an undefined
 * QJsonValue on any failure.
 */
#include "accountserviceemulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QtDebug>

namespace {

// One bound in milliseconds for both connecting and reading a control answer.
constexpr int ControlTimeoutMs = 10000;

QJsonValue parseJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    // The control interface answers objects, arrays or null; wrap to read any.
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

} // namespace

std::unique_ptr<AccountServiceEmulator> AccountServiceEmulator::fromEnvironment()
{
    const QString stateDir = qEnvironmentVariable("KEST_ACCOUNT_SERVICE_DIR");
    std::unique_ptr<AccountServiceEmulator> emulator(new AccountServiceEmulator);
    // Short-circuits, so no file is read when the variable is unset or empty.
    if (stateDir.isEmpty() || !emulator->readReadyFile(stateDir + QStringLiteral("/ready.json"))) {
        qWarning("KEST_ACCOUNT_SERVICE_DIR names no running emulator; run this test through scripts/with-account-service");
        return nullptr;
    }
    return emulator;
}

std::unique_ptr<AccountServiceEmulator> AccountServiceEmulator::start()
{
    std::unique_ptr<AccountServiceEmulator> emulator(new AccountServiceEmulator);
    // The temporary directory belongs to the emulator object and is removed when that object is
    // destroyed.
    emulator->mStateDir = std::make_unique<QTemporaryDir>();
    const QString dir = emulator->mStateDir->path();
    const QString readyFile = dir + QStringLiteral("/ready.json");
    emulator->mProcess = std::make_unique<QProcess>();
    // The emulator's stderr goes to the test output; its stdout is discarded.
    emulator->mProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    emulator->mProcess->setStandardOutputFile(QProcess::nullDevice());
    // Port 0 lets the emulator choose free ports; the ports actually used are taken from the ready
    // file.
    emulator->mProcess->start(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(KEST_ACCOUNT_SERVICE), QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--state-dir"),
                               dir, QStringLiteral("--ready-file"), readyFile, QStringLiteral("--log-level"),
                               QStringLiteral("WARNING")});
    const QDeadlineTimer deadline(30000);
    // Polls every 20 ms for up to 30 s, and gives up at once if the process has already exited.
    while (!QFile::exists(readyFile)) {
        if (emulator->mProcess->state() == QProcess::NotRunning || deadline.hasExpired()) {
            qWarning("the account-service emulator did not start");
            return nullptr;
        }
        QThread::msleep(20);
    }
    // Fails unless the file gives both a base URL and a nonzero control port.
    if (!emulator->readReadyFile(readyFile))
        return nullptr;
    return emulator;
}

AccountServiceEmulator::~AccountServiceEmulator()
{
    // Only instances made by start() own a process, so an instance found through the environment
    // is left running.
    if (mProcess && mProcess->state() != QProcess::NotRunning) {
        // Asks the process to stop and allows 10 s before killing it, then waits up to 5 more
        // seconds for the exit.
        mProcess->terminate();
        if (!mProcess->waitForFinished(10000))
            mProcess->kill();
        mProcess->waitForFinished(5000);
    }
}

bool AccountServiceEmulator::readReadyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A malformed file yields an empty object, which leaves the URL empty and the port 0, so the
    // result is false.
    const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    mBaseUrl = info.value(QStringLiteral("baseUrl")).toString();
    // A missing key gives 0, which the check below treats as no emulator.
    mControlPort = quint16(info.value(QStringLiteral("controlPort")).toInt());
    return !mBaseUrl.isEmpty() && mControlPort != 0;
}

QJsonValue AccountServiceEmulator::control(const QByteArray &verb, const QString &path, const QJsonValue &body)
{
    // A blocking socket, so that a control call never runs the test's event
    // loop (and with it the transport under test).
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), mControlPort);
    if (!socket.waitForConnected(ControlTimeoutMs))
        return QJsonValue(QJsonValue::Undefined);
    QByteArray payload;
    // An undefined or null body sends no payload and a Content-Length of 0.
    if (!body.isUndefined() && !body.isNull())
        payload = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    // "Connection: close" makes the server close the socket after its answer, which is what ends
    // the read loop below.
    socket.write(verb + " /_control/" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                 + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(payload.size())
                 + "\r\n\r\n" + payload);
    QByteArray answer;
    const QDeadlineTimer deadline(ControlTimeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // The wait is at least 1 ms, because a negative timeout would make waitForReadyRead wait
        // without limit.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        answer += socket.readAll();
    }
    // Collects any bytes that arrived together with the close.
    answer += socket.readAll();
    const int split = answer.indexOf("\r\n\r\n");
    // Only a 200 status with a complete header section counts as success; for anything else the
    // first 300 bytes are logged.
    if (!answer.startsWith("HTTP/1.1 200") || split < 0) {
        qWarning() << "control" << verb << path << "failed:" << answer.left(300);
        return QJsonValue(QJsonValue::Undefined);
    }
    // split + 4 skips the blank line that ends the headers.
    return parseJson(answer.mid(split + 4));
}

bool AccountServiceEmulator::reset()
{
    return !control("POST", QStringLiteral("reset")).isUndefined();
}

bool AccountServiceEmulator::addFault(const QJsonObject &rule)
{
    return !control("POST", QStringLiteral("faults"), rule).isUndefined();
}

bool AccountServiceEmulator::setClockOffset(int seconds)
{
    return !control("POST", QStringLiteral("clock"), QJsonObject{{QStringLiteral("offset"), seconds}}).isUndefined();
}

QJsonArray AccountServiceEmulator::requestLog()
{
    const QJsonValue log = control("GET", QStringLiteral("log"));
    // Accepts the log either as a bare array or as an object that holds it under "entries".
    return log.isArray() ? log.toArray() : log.toObject().value(QStringLiteral("entries")).toArray();
}

int AccountServiceEmulator::requestCount()
{
    // Returns -1 when the call failed or the answer has no "total".
    return control("GET", QStringLiteral("counters")).toObject().value(QStringLiteral("total")).toInt(-1);
}
