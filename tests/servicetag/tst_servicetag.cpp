// PyX_ServiceTag and PyxMgrWrapper against fakepyxserver on the abstract
// socket "\0pyx". The test runs in private user, mount and network namespaces
// (it re-executes itself under unshare): abstract socket names belong to the
// network namespace, so no real credential server or other test is reached,
// and /usr/sbin is replaced by a directory of the test's own for the launch
// path.
#include "fakeserver.h"
#include "rest/timestampmanager.h"
#include "servicetag/pyxmgrwrapper.h"
#include "servicetag/pyxservicetag.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <climits>
#include <cstring>
#include <vector>
#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using ZuaRestHandler::PyxMgrWrapper;

namespace {

// The file name under /usr/sbin that PyX_ServiceTag starts when nothing listens;
// installLaunchedServer links the fake server there.
const QString LaunchedPath = QStringLiteral("pyxmngrlite-server");

// outputLength starts at -1 so a call that never writes it shows.
struct Call
{
    int result = -1;
    unsigned error = 0;
    int outputLength = -1;
    QByteArray output;
};

Call serviceTag(const QByteArray &input, int capacity = 100)
{
    Call call;
    // At least one byte keeps data() usable for a capacity of 0; only the first outputLength bytes
    // are kept as the tag.
    QByteArray output(capacity > 0 ? capacity : 1, '\xAA');
    call.result = PyX_ServiceTag(input.constData(), int(input.size()), output.data(), &call.outputLength, capacity,
                                 &call.error);
    call.output = output.left(call.outputLength);
    return call;
}

// A request is 7 header bytes, given here in hex, followed by the input bytes unchanged.
QByteArray requestFor(const QByteArray &header, const QByteArray &input)
{
    return QByteArray::fromHex(header) + input;
}

// A child of the test that PyX_ServiceTag must neither signal nor reap: one
// still running, or one that has ended and waits for the test to reap it.
class Bystander
{
public:
    enum Kind { Running, Ended };

    // fork runs in the initializer, so in the child mPid is 0 and the child either pauses until
    // killed or exits at once.
    explicit Bystander(Kind kind) : mKind(kind), mPid(fork())
    {
        if (mPid == 0) {
            if (kind == Running)
                pause();
            _exit(0);
        }
        // For an ended child the parent waits with WNOWAIT: the child has surely exited yet stays
        // unreaped, so only a later waitpid consumes it.
        siginfo_t info = {};
        if (kind == Ended)
            waitid(P_PID, id_t(mPid), &info, WEXITED | WNOWAIT);
    }
    // Kills and reaps a child still owned here; mPid is -1 once untouched() has reaped an ended
    // one.
    ~Bystander()
    {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    // Reaps an ended bystander, which only works if nobody else did.
    bool untouched()
    {
        // WNOHANG returns 0 only while the child is alive and unreaped.
        if (mKind == Running)
            return waitpid(mPid, nullptr, WNOHANG) == 0;
        // waitpid returns the pid only if the zombie is still there, that is, nobody reaped it;
        // mPid is cleared either way so the destructor skips it.
        const bool reapedHere = waitpid(mPid, nullptr, WNOHANG) == mPid;
        mPid = -1;
        return reapedHere;
    }

private:
    Kind mKind;
    pid_t mPid;
};

// True when some child of the test has ended and was not reaped.
bool zombieLeft()
{
    // si_pid is zeroed first because waitid with WNOHANG returns 0 and leaves it 0 when children
    // exist but none has ended; WNOWAIT leaves any ended child in place.
    siginfo_t info = {};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

} // namespace

class tst_ServiceTag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void requestLayout_data();
    void requestLayout();
    void reply_data();
    void reply();
    void refusedWithoutContactingServer_data();
    void refusedWithoutContactingServer();

    void launchesServerWhenNoneListens_data();
    void launchesServerWhenNoneListens();
    void leavesRunningServerAlone();

    void wrapperServiceTag_data();
    void wrapperServiceTag();
    void availabilityDecidedOnce_data();
    void availabilityDecidedOnce();
    void loadServiceTagSendsIdAndServerTime();

private:
    // Skips the 7 header bytes of a logged request, leaving the text the caller sent.
    static QByteArray textOf(const QByteArray &request) { return request.mid(7); }
    bool installLaunchedServer(bool installed);

    QTemporaryDir mSbin;
    int mOriginalTimeDifference = 0;
};

void tst_ServiceTag::initTestCase()
{
    // main sets this before re-executing under unshare; without it the test is outside its private
    // namespaces and stops before mounting.
    QVERIFY2(qEnvironmentVariableIsSet("KEST_SERVICETAG_NAMESPACES"), "run through main(), which enters namespaces");
    QVERIFY(mSbin.isValid());
    // Bind-mounting the temporary directory over /usr/sbin inside the private mount namespace
    // makes the launch path see only what installLaunchedServer puts there.
    QVERIFY2(mount(QFile::encodeName(mSbin.path()).constData(), "/usr/sbin", nullptr, MS_BIND, nullptr) == 0,
             strerror(errno));
    // A server time unlike the local clock, so the wrapper's request shows which one it used.
    auto *time = ZuaRestHandler::TimeStampManager::getTimeStampManager();
    // Kept so cleanupTestCase can restore it.
    mOriginalTimeDifference = time->serverTimeDifference();
    time->setServerTimeDifference(100000);
}

void tst_ServiceTag::cleanupTestCase()
{
    ZuaRestHandler::TimeStampManager::getTimeStampManager()->setServerTimeDifference(mOriginalTimeDifference);
    umount("/usr/sbin");
}

void tst_ServiceTag::cleanup()
{
    // A launched copy takes its reply, log and listen delay from the environment, so each setting
    // is cleared before the next test.
    qunsetenv("FAKE_PYX_REPLY");
    qunsetenv("FAKE_PYX_LOG");
    qunsetenv("FAKE_PYX_LISTEN_DELAY_MS");
    QFile::remove(mSbin.filePath(LaunchedPath));
}

bool tst_ServiceTag::installLaunchedServer(bool installed)
{
    QFile::remove(mSbin.filePath(LaunchedPath));
    // The link is always removed first; when not installed the result is true with nothing left at
    // the launch path.
    return !installed || QFile::link(QStringLiteral(KEST_FAKE_PYX_SERVER), mSbin.filePath(LaunchedPath));
}

void tst_ServiceTag::requestLayout_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("header");

    // Worked header: bytes 00 c3, then input length plus 3 in two bytes (10 + 3 = 0x000d), byte
    // 30, then the input length in two bytes (0x000a).
    QTest::newRow("10 bytes") << QByteArray("0123456789") << QByteArray("00c3000d30000a");
    QTest::newRow("empty") << QByteArray() << QByteArray("00c30003300000");
    QTest::newRow("zero and high bytes") << QByteArray("\x00\xff\x80", 3) << QByteArray("00c30006300003");
    // 500 bytes gives 503 = 0x01f7 and 500 = 0x01f4.
    QTest::newRow("500 bytes, the longest") << QByteArray(500, 'x') << QByteArray("00c301f73001f4");
}

void tst_ServiceTag::requestLayout()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, header);
    FakeServer server;
    QVERIFY(server.start(QByteArray("\x01T", 2)));

    const Call call = serviceTag(input);

    QCOMPARE(call.result, 1);
    QCOMPARE(server.requests(), QList<QByteArray>{requestFor(header, input)});
}

void tst_ServiceTag::reply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<unsigned>("error");
    QTest::addColumn<QByteArray>("tag");

    const QByteArray eight("12345678");
    // The first reply byte is the status; any non-zero value means success and every byte after it
    // is the tag, zero bytes included.
    QTest::newRow("tag") << QByteArray("\x01TAG") << 100 << 1 << 0u << QByteArray("TAG");
    QTest::newRow("any non-zero status") << QByteArray("\xff\x00T", 3) << 100 << 1 << 0u << QByteArray("\x00T", 2);
    QTest::newRow("1 byte: success, empty tag") << QByteArray("\x01") << 100 << 1 << 0u << QByteArray();
    // A tag exactly as long as the capacity of 8 fits; one byte more fails with 8199 and an output
    // length of 0.
    QTest::newRow("tag fills the output") << "\x01" + eight << 8 << 1 << 0u << eight;
    QTest::newRow("tag larger than the output") << "\x01" + eight + "9" << 8 << 0 << 8199u << QByteArray();
    // Status 0 means failure, and the next four bytes are the code, most significant first: 00 00
    // 12 34 is 0x1234 = 4660, 80 00 00 01 is 2147483649.
    QTest::newRow("failure 4660") << QByteArray("\x00\x00\x00\x12\x34", 5) << 100 << 0 << 4660u << QByteArray();
    QTest::newRow("failure code, top bit set")
        << QByteArray("\x00\x80\x00\x00\x01", 5) << 100 << 0 << 2147483649u << QByteArray();
    QTest::newRow("failure code beyond 4 bytes ignored")
        << QByteArray("\x00\x00\x00\x00\x07\x09", 6) << 100 << 0 << 7u << QByteArray();
    // A failure without a code must not read as "no error".
    QTest::newRow("failure, no code") << QByteArray("\x00", 1) << 100 << 0 << 8197u << QByteArray();
    // A short code, a zero code, a closed connection and no answer at all give the same 8197 as a
    // missing code.
    QTest::newRow("failure, code cut short") << QByteArray("\x00\x00\x12", 3) << 100 << 0 << 8197u << QByteArray();
    QTest::newRow("failure, code 0") << QByteArray(5, '\0') << 100 << 0 << 8197u << QByteArray();
    QTest::newRow("closes at once") << FakeServer::closesAtOnce() << 100 << 0 << 8197u << QByteArray();
    QTest::newRow("never answers") << FakeServer::neverAnswers() << 100 << 0 << 8197u << QByteArray();
}

void tst_ServiceTag::reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(unsigned, error);
    QFETCH(QByteArray, tag);
    FakeServer server;
    QVERIFY(server.start(reply));

    QElapsedTimer clock;
    clock.start();
    const Call call = serviceTag("abc", capacity);

    QCOMPARE(call.result, result);
    QCOMPARE(call.error, error);
    QCOMPARE(call.outputLength, int(tag.size()));
    QCOMPARE(call.output, tag);
    // A server that never answers makes the call wait at least PYX_REPLY_TIMEOUT_MS, but less than
    // ten times as long.
    if (reply == FakeServer::neverAnswers()) {
        QVERIFY(clock.elapsed() >= PYX_REPLY_TIMEOUT_MS);
        QVERIFY(clock.elapsed() < 10 * PYX_REPLY_TIMEOUT_MS);
    }
    // Nothing was started: the running server answered.
    QCOMPARE(server.starts().size(), 1);
    QVERIFY(server.isRunning());
}

void tst_ServiceTag::refusedWithoutContactingServer_data()
{
    QTest::addColumn<bool>("nullInput");
    QTest::addColumn<bool>("nullOutput");
    QTest::addColumn<bool>("nullOutputLength");
    QTest::addColumn<bool>("nullError");
    QTest::addColumn<int>("inputLength");
    QTest::addColumn<unsigned>("errorBefore");
    QTest::addColumn<unsigned>("error");
    QTest::addColumn<int>("outputLength");

    QTest::newRow("input null") << true << false << false << false << 3 << 0u << 8193u << 0;
    QTest::newRow("output null") << false << true << false << false << 3 << 0u << 8193u << 0;
    // The length stays 42 here only because its pointer is null; in the other refused rows it is
    // set to 0.
    QTest::newRow("output length null") << false << false << true << false << 3 << 0u << 8193u << 42;
    // Without an error pointer the call only returns 0 and changes nothing.
    QTest::newRow("error null") << false << false << false << true << 3 << 0u << 0u << 42;
    // input holds 600 bytes so a length of 501 stays inside it; 501 and negative lengths give
    // 8194, null pointers 8193.
    QTest::newRow("501 bytes") << false << false << false << false << 501 << 0u << 8194u << 0;
    QTest::newRow("negative length") << false << false << false << false << -1 << 0u << 8194u << 0;
    QTest::newRow("most negative length") << false << false << false << false << INT_MIN << 0u << 8194u << 0;
    // An earlier failure is kept, and nothing at all is changed.
    QTest::newRow("error already set") << false << false << false << false << 3 << 7u << 7u << 42;
    QTest::newRow("error already set, bad arguments") << true << false << false << false << 501 << 8194u << 8194u
                                                      << 42;
}

void tst_ServiceTag::refusedWithoutContactingServer()
{
    QFETCH(bool, nullInput);
    QFETCH(bool, nullOutput);
    QFETCH(bool, nullOutputLength);
    QFETCH(bool, nullError);
    QFETCH(int, inputLength);
    QFETCH(unsigned, errorBefore);
    QFETCH(unsigned, error);
    QFETCH(int, outputLength);
    FakeServer server;
    QVERIFY(server.start(QByteArray("\x01TAG")));
    const QByteArray input(600, 'i');
    QByteArray output(16, '\xAA');
    int length = 42;
    unsigned errorValue = errorBefore;

    const int result = PyX_ServiceTag(nullInput ? nullptr : input.constData(), inputLength,
                                      nullOutput ? nullptr : output.data(), nullOutputLength ? nullptr : &length,
                                      int(output.size()), nullError ? nullptr : &errorValue);

    QCOMPARE(result, 0);
    QCOMPARE(errorValue, error);
    QCOMPARE(length, outputLength);
    // A refused call never touches the output bytes.
    QCOMPARE(output, QByteArray(16, '\xAA'));
    // The server answers in order: after this call's request, an earlier one would show.
    QCOMPARE(serviceTag("sync").result, 1);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(textOf(server.requests().first()), QByteArray("sync"));
}

void tst_ServiceTag::launchesServerWhenNoneListens_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("listenDelayMs");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<unsigned>("error");
    QTest::addColumn<QByteArray>("tag");

    QTest::newRow("answers a tag") << true << 0 << QByteArray("\x01TAG") << 1 << 0u << QByteArray("TAG");
    // Slower to listen than launch_server's 500 ms wait.
    QTest::newRow("listens after 1 s") << true << 1000 << QByteArray("\x01TAG") << 1 << 0u << QByteArray("TAG");
    QTest::newRow("answers failure 4660") << true << 0 << QByteArray("\x00\x00\x00\x12\x34", 5) << 0 << 4660u
                                          << QByteArray();
    QTest::newRow("never answers") << true << 0 << FakeServer::neverAnswers() << 0 << 8197u << QByteArray();
    // Without the link in /usr/sbin no copy starts and the call fails with 8198.
    QTest::newRow("not installed") << false << 0 << QByteArray("\x01TAG") << 0 << 8198u << QByteArray();
}

void tst_ServiceTag::launchesServerWhenNoneListens()
{
    QFETCH(bool, installed);
    QFETCH(int, listenDelayMs);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(unsigned, error);
    QFETCH(QByteArray, tag);
    QVERIFY(installLaunchedServer(installed));
    FakeServer log; // not started: only reads what the launched copy logs
    // These settings reach the copy PyX_ServiceTag launches: its reply, the log this unstarted
    // FakeServer reads, and how long it waits before listening.
    qputenv("FAKE_PYX_REPLY", FakeServer::setting(reply));
    qputenv("FAKE_PYX_LOG", QFile::encodeName(log.logPath()));
    qputenv("FAKE_PYX_LISTEN_DELAY_MS", QByteArray::number(listenDelayMs));
    // Children of the test made before the call; the launch must kill and reap only its own
    // server.
    Bystander running(Bystander::Running);
    Bystander ended(Bystander::Ended);

    const Call call = serviceTag("abc");

    QCOMPARE(call.result, result);
    QCOMPARE(call.error, error);
    QCOMPARE(call.output, tag);
    // Starts come from the launched copy's log; none is expected when nothing is installed.
    const QList<qint64> started = log.starts();
    QCOMPARE(started.size(), installed ? 1 : 0);
    if (installed) {
        QCOMPARE(log.requests(), QList<QByteArray>{requestFor("00c30006300003", "abc")});
        // Killed and reaped: the process id no longer exists, not even as a zombie.
        QCOMPARE(kill(pid_t(started.first()), 0), -1);
        QCOMPARE(errno, ESRCH);
    }
    QVERIFY(running.untouched());
    // The ended bystander is reaped here, before zombieLeft, so only a zombie left by the launch
    // would still count.
    QVERIFY(ended.untouched());
    QVERIFY(!zombieLeft());
}

void tst_ServiceTag::leavesRunningServerAlone()
{
    QVERIFY(installLaunchedServer(true));
    FakeServer server;
    QVERIFY(server.start(QByteArray("\x01TAG")));
    // With the same log, a launched copy would add a second start.
    qputenv("FAKE_PYX_LOG", QFile::encodeName(server.logPath()));
    Bystander running(Bystander::Running);

    // Both calls must reach the running server; a launch on either would show in starts().
    for (int i = 0; i < 2; ++i)
        QCOMPARE(serviceTag("abc").output, QByteArray("TAG"));

    QCOMPARE(server.starts().size(), 1);
    QVERIFY(server.isRunning());
    QVERIFY(running.untouched());
    QCOMPARE(server.requests().size(), 2);
}

void tst_ServiceTag::wrapperServiceTag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("sent");

    // Tags come back as Base64: "TAG" becomes "VEFH", and bytes fb ff become "+/8=".
    QTest::newRow("tag as Base64") << QStringLiteral("id:1") << QByteArray("\x01TAG") << 1 << QByteArray("VEFH")
                                   << QByteArray("id:1");
    QTest::newRow("empty tag") << QStringLiteral("id:1") << QByteArray("\x01") << 1 << QByteArray()
                               << QByteArray("id:1");
    // The zero character is sent as a zero byte, not cut off.
    QTest::newRow("zero character sent as it stands")
        << QString::fromLatin1("a\0b", 3) << QByteArray("\x01\xfb\xff") << 1 << QByteArray("+/8=")
        << QByteArray("a\0b", 3);
    // On failure the result is 0 and value, which held "previous", is left empty.
    QTest::newRow("failure") << QStringLiteral("id:1") << QByteArray("\x00\x00\x00\x12\x34", 5) << 0 << QByteArray()
                             << QByteArray("id:1");
    // 3000 bytes is the wrapper's output capacity.
    QTest::newRow("tag of 3000 bytes") << QStringLiteral("id:1") << "\x01" + QByteArray(3000, '\x00') << 1
                                       << QByteArray(4000, 'A') << QByteArray("id:1");
    // One byte beyond the 3000-byte capacity fails; the 3000 zero bytes above encode to 4000 'A'
    // characters.
    QTest::newRow("tag of 3001 bytes") << QStringLiteral("id:1") << "\x01" + QByteArray(3001, '\x00') << 0
                                       << QByteArray() << QByteArray("id:1");
    // Text over 500 characters, or with any character outside ASCII, is refused before any
    // request, so the sent column is empty.
    QTest::newRow("501 characters") << QString(501, QLatin1Char('x')) << QByteArray("\x01TAG") << 0 << QByteArray()
                                    << QByteArray();
    QTest::newRow("outside Latin-1 refused") << QStringLiteral("id\u20ac:1") << QByteArray("\x01TAG") << 0
                                             << QByteArray() << QByteArray();
    QTest::newRow("Latin-1 beyond ASCII refused") << QStringLiteral("caf\u00e9:1") << QByteArray("\x01TAG") << 0
                                                  << QByteArray() << QByteArray();
}

void tst_ServiceTag::wrapperServiceTag()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, sent);
    FakeServer server;
    QVERIFY(server.start(reply));
    PyxMgrWrapper wrapper;
    QByteArray value("previous");

    QCOMPARE(wrapper.serviceTag(value, text), result);

    QCOMPARE(value, tag);
    // An empty sent column means no request may reach the server.
    QCOMPARE(server.requests().size(), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty())
        QCOMPARE(textOf(server.requests().first()), sent);
}

void tst_ServiceTag::availabilityDecidedOnce_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("available");

    QTest::newRow("tag") << QByteArray("\x01TAG") << true;
    QTest::newRow("empty tag") << QByteArray("\x01") << true;
    QTest::newRow("failure") << QByteArray("\x00\x00\x00\x12\x34", 5) << false;
    // A tag of 3001 bytes exceeds the wrapper's 3000-byte output and counts as unavailable.
    QTest::newRow("tag too large") << "\x01" + QByteArray(3001, 'x') << false;
    QTest::newRow("closes at once") << FakeServer::closesAtOnce() << false;
}

void tst_ServiceTag::availabilityDecidedOnce()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, available);
    FakeServer server;
    QVERIFY(server.start(reply));
    auto *time = ZuaRestHandler::TimeStampManager::getTimeStampManager();
    PyxMgrWrapper wrapper;

    // before and after bracket the call in the time TimeStampManager reports, which carries the
    // difference set in initTestCase.
    const quint32 before = time->toTime_t();
    QCOMPARE(wrapper.isServiceTagAvailable(), available);
    const quint32 after = time->toTime_t();
    // The second call must give the same answer without a second request.
    QCOMPARE(wrapper.isServiceTagAvailable(), available);

    // One request only, ":SSO_REGISTRATION:" and the server's time.
    if (reply != FakeServer::closesAtOnce()) {
        QCOMPARE(server.requests().size(), 1);
        const QByteArray text = textOf(server.requests().first());
        QVERIFY2(text.startsWith(":SSO_REGISTRATION:"), text.constData());
        // 18 is the length of ":SSO_REGISTRATION:"; the rest parses as the time stamp, which must
        // lie between before and after.
        const quint32 stamp = text.mid(18).toUInt();
        QVERIFY2(stamp >= before && stamp <= after, text.constData());
    }
}

void tst_ServiceTag::loadServiceTagSendsIdAndServerTime()
{
    FakeServer server;
    QVERIFY(server.start(QByteArray("\x01TAG")));
    auto *time = ZuaRestHandler::TimeStampManager::getTimeStampManager();
    PyxMgrWrapper wrapper;
    QByteArray tag;

    const quint32 before = time->toTime_t();
    // Besides storing the Base64 tag, this makes isServiceTagAvailable true without a further
    // request.
    wrapper.loadServiceTag(tag, QStringLiteral("device-1"));
    const quint32 after = time->toTime_t();

    QCOMPARE(tag, QByteArray("VEFH"));
    QVERIFY(wrapper.isServiceTagAvailable());
    QCOMPARE(server.requests().size(), 1);
    const QByteArray text = textOf(server.requests().first());
    QVERIFY2(text.startsWith("device-1:"), text.constData());
    // 9 is the length of "device-1:".
    const quint32 stamp = text.mid(9).toUInt();
    QVERIFY2(stamp >= before && stamp <= after, text.constData());
}

int main(int argc, char **argv)
{
    // First run: set the marker, which survives exec, and run this binary again under unshare with
    // root mapped to the user and private mount and network namespaces.
    if (!qEnvironmentVariableIsSet("KEST_SERVICETAG_NAMESPACES")) {
        qputenv("KEST_SERVICETAG_NAMESPACES", "1");
        std::vector<char *> command = {const_cast<char *>("unshare"), const_cast<char *>("--map-root-user"),
                                       const_cast<char *>("--mount"), const_cast<char *>("--net"),
                                       const_cast<char *>("--")};
        // readlink does not zero-terminate; the zeroed array and size - 1 leave a terminator.
        char self[PATH_MAX] = {};
        if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
            return 1;
        command.push_back(self);
        // The test's own arguments follow the path, and the list ends with nullptr as execvp
        // needs.
        command.insert(command.end(), argv + 1, argv + argc);
        command.push_back(nullptr);
        execvp(command[0], command.data());
        // execvp returns only when it failed.
        perror("unshare");
        return 1;
    }
    // Second run, inside the namespaces: the tests run normally.
    QCoreApplication app(argc, argv);
    tst_ServiceTag test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicetag.moc"
