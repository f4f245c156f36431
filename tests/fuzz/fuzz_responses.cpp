// Feeds arbitrary bytes, as the text of a reply, to the response processor
// for the request type its first byte picks. Besides the sanitizers'
// findings, every answer must produce exactly one response signal (a
// registration: two).

#include "network/networkresponseprocessor.h"
#include "network/httpresponse.h"

#include <QCoreApplication>
#include <QMetaMethod>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ZuaRestHandler;

namespace {

// Counts the emissions of any signal connected to it.
class EmissionCounter : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public slots:
    void hit() { ++count; }
};

// The transport errors that change how a reply is read: none, an HTTP error
// status (the user-name suggestions path), HTTP 401, a transport failure.
const QNetworkReply::NetworkError NetworkErrors[] = {
    QNetworkReply::NoError,
    QNetworkReply::ContentConflictError,
    QNetworkReply::AuthenticationRequiredError,
    QNetworkReply::ConnectionRefusedError,
};

struct Harness
{
    Harness()
    {
        const QMetaObject &meta = NetworkResponseProcessor::staticMetaObject;
        const QMetaMethod hit = counter.metaObject()->method(counter.metaObject()->indexOfSlot("hit()"));
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                QObject::connect(&processor, meta.method(i), &counter, hit);
        }
    }

    NetworkResponseProcessor processor;
    EmissionCounter counter;
};

Harness &harness()
{
    static int argc = 1;
    static char name[] = "fuzz_responses";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Harness instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Harness &h = harness();
    // The first byte picks the request type and the transport error, so one
    // execution reads the reply once and the fuzzer learns each type's paths
    // from the inputs that reach them.
    constexpr int TypeCount = 26;
    constexpr size_t ErrorCount = sizeof(NetworkErrors) / sizeof(NetworkErrors[0]);
    const uint8_t selector = size ? data[0] : 0;
    const int type = 1 + selector % TypeCount;
    const QNetworkReply::NetworkError error = NetworkErrors[(selector / TypeCount) % ErrorCount];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    HttpResponse response(error, text, QStringLiteral("fuzz-key"), 1001);
    h.counter.count = 0;
    if (h.processor.processResponseFromServer(type, &response) != 0)
        std::abort();
    if (h.counter.count != (type == 5 ? 2 : 1))
        std::abort();
    return 0;
}

#include "fuzz_responses.moc"
