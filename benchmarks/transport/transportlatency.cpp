// Times requests to the account-service emulator over one kept-alive HTTPS
// connection: through a stock QNetworkAccessManager, through our transport
// (NetworkHandler), and prints the same signed requests for curl to send.
//
//   transportlatency --base URL --count N [--runs R] [--curl]
//
// One JSON object per line: {"client": "stock"|"transport"|"stock-after", "kind":
// "body"|"empty", "run": i, "ms": [first, second, ...]}; with --curl, the
// requests as {"kind", "url", "headers": [...], "body"} lines instead.
#include "network/networkhandler.h"
#include "platform/deviceinfoutil.h"
#include "platform/fixedsysteminfo.h"
#include "rest/clientaddressheaders.h"
#include "rest/cryptographicutils.h"
#include "rest/isignatureprovider.h"
#include "rest/oauthrequest.h"
#include "rest/registrationrequests.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

#include <functional>
#include <memory>

using namespace ZuaRestHandler;

namespace {

// The emulator's seeded demo client.
class DemoSigner : public ISignatureProvider
{
public:
    QString getToken(const QString &) override { return QString(); }
    QString createSignature(const QString &, const QString &baseString, bool) override
    {
        return CryptographicUtils::HMACSHA1(baseString, QStringLiteral("demo-secret&"));
    }
    QString getTimeStamp() override { return QString::number(QDateTime::currentSecsSinceEpoch()); }
};

using Build = std::function<std::unique_ptr<OAuthRequest>(ISignatureProvider &, const QString &base)>;

struct Kind
{
    const char *name;
    Build build;
};

// A POST with a small XML form body, and a GET-verb request without body.
const Kind Kinds[] = {
    {"body", [](ISignatureProvider &p, const QString &base) -> std::unique_ptr<OAuthRequest> {
         return std::make_unique<ConsentQueryVariantRequest>(p, QStringLiteral("demo-app"), base);
     }},
    {"empty", [](ISignatureProvider &p, const QString &base) -> std::unique_ptr<OAuthRequest> {
         return std::make_unique<RetrieveSecurityQuestionListRequest>(p, QStringLiteral("en"),
                                                                      QStringLiteral("demo-app"), base);
     }},
};

QNetworkRequest networkRequest(const OAuthRequest &request)
{
    QNetworkRequest result(request.getUrl());
    const QMap<QString, QString> headers = request.getHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        result.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
    result.setRawHeader("rest-verb", request.getTypOfRequest().toLatin1());
    return result;
}

// Stock Qt: the same request as our transport sends, posted on a plain manager.
double timeStock(QNetworkAccessManager &manager, const OAuthRequest &request)
{
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = manager.post(networkRequest(request), request.getHttpBody().toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (reply->error() != QNetworkReply::NoError)
        qFatal("stock request failed: %s", qPrintable(reply->errorString()));
    reply->deleteLater();
    return ms;
}

// Our transport: from sendNetWorkRequest to the typed answer.
double timeTransport(NetworkHandler &handler, OAuthRequest &request)
{
    QEventLoop loop;
    int error = -1;
    const auto done = [&loop, &error](int code) {
        error = code;
        loop.quit();
    };
    const QMetaObject::Connection a = QObject::connect(&handler, &NetworkHandler::queryMarketingVariantResponse,
                                                       &loop, [done](int code, ConsentQueryVariant) { done(code); });
    const QMetaObject::Connection b = QObject::connect(&handler, &NetworkHandler::retrieveSecQueListResponse, &loop,
                                                       [done](int code, const QVariantMap &) { done(code); });
    QElapsedTimer timer;
    timer.start();
    if (handler.sendNetWorkRequest(&request, request.getRequestType()) != 0)
        qFatal("the transport refused the request");
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(a);
    QObject::disconnect(b);
    if (error != 0)
        qFatal("transport request answered with %d", error);
    return ms;
}

void print(const QJsonObject &line)
{
    QTextStream(stdout) << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("base"), QStringLiteral("REST root of the emulator"), QStringLiteral("url")},
                       {QStringLiteral("count"), QStringLiteral("requests per connection"), QStringLiteral("n"),
                        QStringLiteral("30")},
                       {QStringLiteral("runs"), QStringLiteral("connections per client"), QStringLiteral("n"),
                        QStringLiteral("5")},
                       {QStringLiteral("curl"), QStringLiteral("print signed requests for curl instead")}});
    parser.process(app);
    const QString base = parser.value(QStringLiteral("base"));
    const int count = parser.value(QStringLiteral("count")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    // A fixed device, so that building a request reads no platform service.
    KestPlatform::FixedSystemInfo device;
    device.setImei(QStringLiteral("490154203237518"));
    DeviceInfoUtil::setSourceFactory(device.factory());
    ClientAddressHeaders::setAddressSource([] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.10"))}; });
    DemoSigner signer;

    if (parser.isSet(QStringLiteral("curl"))) {
        for (const Kind &kind : Kinds) {
            for (int i = 0; i < count * runs; ++i) {
                const std::unique_ptr<OAuthRequest> request = kind.build(signer, base);
                QJsonArray headers{QStringLiteral("rest-verb: ") + request->getTypOfRequest()};
                const QMap<QString, QString> map = request->getHeaders();
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    headers.append(it.key() + QStringLiteral(": ") + it.value());
                print({{QStringLiteral("kind"), QLatin1String(kind.name)},
                       {QStringLiteral("url"), QString::fromLatin1(request->getUrl().toEncoded())},
                       {QStringLiteral("headers"), headers},
                       {QStringLiteral("body"), request->getHttpBody()}});
            }
        }
        return 0;
    }

    for (int run = 0; run < runs; ++run) {
        for (const Kind &kind : Kinds) {
            // Stock first; its connection to the same host and port stays
            // open while our transport connects and runs, and is timed again
            // after it ("stock-after"): the transport's TCP_NODELAY switch
            // must reach its own connections only, so that figure stays the
            // stock one.
            QNetworkAccessManager manager;
            QJsonArray stock;
            for (int i = 0; i < count; ++i)
                stock.append(timeStock(manager, *kind.build(signer, base)));
            QJsonArray transport;
            {
                NetworkHandler handler;
                for (int i = 0; i < count; ++i) {
                    const std::unique_ptr<OAuthRequest> request = kind.build(signer, base);
                    transport.append(timeTransport(handler, *request));
                }
            }
            QJsonArray stockAfter;
            for (int i = 0; i < count; ++i)
                stockAfter.append(timeStock(manager, *kind.build(signer, base)));
            const std::pair<const char *, QJsonArray> clients[] = {
                {"stock", stock}, {"transport", transport}, {"stock-after", stockAfter}};
            for (const auto &client : clients) {
                print({{QStringLiteral("client"), QLatin1String(client.first)},
                       {QStringLiteral("kind"), QLatin1String(kind.name)}, {QStringLiteral("run"), run},
                       {QStringLiteral("ms"), client.second}});
            }
        }
    }
    return 0;
}
