// sessionclient: a long-lived libsignon-qt5 client for benchmarks/daemon.
//
// Keeps one AuthSession per (identity, method) open, as a client application
// that reuses its session does, and sends the requests it reads from standard
// input, one JSON object per line:
//   {"identity": 3, "method": "kestauth", "mechanism": "token", "data": {...}, "repeat": 200}
// and answers each with one JSON line on standard output:
//   {"ms": [round trips...], "result": {...}}   or   {"ms": [...], "error": {"code": N, "message": "..."}}
// A repeated request stops at its first error. Round trips are timed from
// process() to the session's response or error, in milliseconds.
#include <SignOn/AuthSession>
#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/SessionData>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <unistd.h>

namespace {

// JSON numbers arrive as doubles; the plugin reads "ServerUrlValue" and the
// like as int.
QVariantMap toRequest(const QJsonObject &object)
{
    // Whole-number JSON values become int and all others keep QJsonValue's own variant. For
    // example, 8080.0 passes the comparison and is stored as int 8080, while 0.5 fails it and
    // stays a double. Strings, bools and nested objects go through toVariant.
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isDouble() && value.toDouble() == double(value.toInt()))
            map.insert(it.key(), value.toInt());
        else
            map.insert(it.key(), value.toVariant());
    }
    return map;
}

// Byte arrays have no JSON form, so they are written as Base64 text; for example, the bytes "ab"
// become "YWI=". Every other value goes through QJsonValue::fromVariant.
QJsonObject toJson(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &value = it.value();
        object.insert(it.key(), value.type() == QVariant::ByteArray ? QJsonValue(QString::fromLatin1(value.toByteArray().toBase64()))
                                                                    : QJsonValue::fromVariant(value));
    }
    return object;
}

// Runs the commands read from standard input strictly one at a time. mBusy is set while a
// command's round trips are in flight, and each finished answer takes the next complete line from
// mBuffer.
class SessionClient : public QObject
{
public:
    // The notifier fires whenever standard input is readable, and also at end of input.
    SessionClient()
        : mInput(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&mInput, &QSocketNotifier::activated, this, &SessionClient::readInput);
    }

private:
    // Holds one identity and its session per (identity, method) key. The identity is owned here so
    // that it lives as long as the session made from it. Entries are never removed, so later
    // commands with the same key reuse the session.
    struct Open {
        std::unique_ptr<SignOn::Identity> identity;
        SignOn::AuthSessionP session;
    };

    void readInput()
    {
        char chunk[65536];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A read of zero (end of input) or an error disables the notifier, which would otherwise
        // keep firing. The process quits now only if no command is in flight; otherwise answered()
        // calls next(), which quits once no complete line is left.
        if (got <= 0) {
            mInput.setEnabled(false);
            mInputClosed = true;
            if (!mBusy)
                QCoreApplication::quit();
            return;
        }
        // A line may arrive split across reads, so the bytes are buffered until its newline comes.
        mBuffer.append(chunk, int(got));
        next();
    }

    void next()
    {
        if (mBusy)
            return;
        // A command runs only once its newline has arrived. When input has closed, the bytes after
        // the last newline are not run and the client quits.
        const int end = mBuffer.indexOf('\n');
        if (end < 0) {
            if (mInputClosed)
                QCoreApplication::quit();
            return;
        }
        // Text that is not a JSON object gives an empty object, which start() treats as identity 0
        // and method kestauth.
        const QJsonObject command = QJsonDocument::fromJson(mBuffer.left(end)).object();
        mBuffer.remove(0, end + 1);
        start(command);
    }

    void start(const QJsonObject &command)
    {
        const quint32 identityId = quint32(command.value(QStringLiteral("identity")).toInt());
        const QString method = command.value(QStringLiteral("method")).toString(QStringLiteral("kestauth"));
        // operator[] inserts an empty entry the first time a key is used, so its session is
        // created and its two signals are connected exactly once.
        Open &open = mOpen[std::make_pair(identityId, method)];
        if (!open.session) {
            // Identity 0 asks for a new identity with empty info; any other number opens the
            // stored identity with that id.
            open.identity.reset(identityId ? SignOn::Identity::existingIdentity(identityId)
                                           : SignOn::Identity::newIdentity(SignOn::IdentityInfo()));
            open.session = open.identity->createSession(method);
            connect(open.session.data(), &SignOn::AuthSession::response, this,
                    [this](const SignOn::SessionData &data) { answered(toJson(data.toMap()), false); });
            connect(open.session.data(), &SignOn::AuthSession::error, this, [this](const SignOn::Error &error) {
                answered(QJsonObject{{QStringLiteral("code"), error.type()}, {QStringLiteral("message"), error.message()}},
                         true);
            });
        }
        mBusy = true;
        mSession = open.session;
        mMechanism = command.value(QStringLiteral("mechanism")).toString();
        mRequest = toRequest(command.value(QStringLiteral("data")).toObject());
        // A missing, zero or negative repeat runs the request once.
        mRepeat = qMax(1, command.value(QStringLiteral("repeat")).toInt(1));
        mTimes = QJsonArray();
        send();
    }

    void send()
    {
        // The clock restarts for each round trip, so every entry of mTimes covers one process()
        // call up to its response or error.
        mClock.start();
        mSession->process(SignOn::SessionData(mRequest), mMechanism);
    }

    void answered(const QJsonObject &payload, bool failed)
    {
        // Signals from a session other than the current command's, and signals that arrive with no
        // command in flight, are ignored.
        if (!mBusy || sender() != mSession.data())
            return;
        // Converts nanoseconds to fractional milliseconds: 1,234,567 ns is recorded as 1.234567.
        mTimes.append(double(mClock.nsecsElapsed()) / 1e6);
        // An error ends the repeat at once, and its own round trip is still listed in ms.
        if (!failed && mTimes.size() < mRepeat)
            return send();
        const QJsonObject line{{QStringLiteral("ms"), mTimes},
                               {failed ? QStringLiteral("error") : QStringLiteral("result"), payload}};
        std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        // Each line is flushed at once, since stdout going to a pipe is block-buffered and the
        // reader waits for each answer.
        std::fflush(stdout);
        // Clearing mBusy before next() lets the following buffered command start, or lets the
        // process quit once input has closed and no line is left.
        mBusy = false;
        next();
    }

    QSocketNotifier mInput;
    QByteArray mBuffer;
    bool mInputClosed = false;
    std::map<std::pair<quint32, QString>, Open> mOpen;
    bool mBusy = false;
    // Shared handle to the session of the command in flight; answered() compares signal senders
    // against it.
    SignOn::AuthSessionP mSession;
    QString mMechanism;
    QVariantMap mRequest;
    int mRepeat = 1;
    QJsonArray mTimes;
    QElapsedTimer mClock;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Registers these types by name with Qt's meta-type system, which queued delivery of signals
    // carrying them needs. The state type is registered under both spellings of its name.
    qRegisterMetaType<SignOn::SessionData>("SignOn::SessionData");
    qRegisterMetaType<SignOn::Error>("SignOn::Error");
    qRegisterMetaType<SignOn::AuthSession::AuthSessionState>("SignOn::AuthSession::AuthSessionState");
    qRegisterMetaType<SignOn::AuthSession::AuthSessionState>("AuthSession::AuthSessionState");
    SessionClient client;
    return app.exec();
}
