#include "network/networkhandler.h"

#include "network/requestcheck.h"
#include "network/responsesignalforwarding.h"
#include "network/httprequest.h"
#include "network/httpresponse.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ZuaRestHandler {

namespace {

Q_LOGGING_CATEGORY(lcTransport, "kestauth.network.transport", QtInfoMsg)

// What travels with each reply: the handler keeps no list of requests in flight.
const char *const RequestTypeProperty = "networkRequestType";
const char *const ConsumerKeyProperty = "clientConsumerKey";
const char *const RequestIdProperty = "requestIdentifier";
const char *const TimeoutProperty = "timeoutRequest";
// Set when the answer grew beyond the cap and the reply was cut off.
const char *const OversizedProperty = "oversizedReply";

bool isSendableType(NetRequestType type)
{
    return type > ReqNone && type <= ReqUpdateDeviceInfo;
}

// The system's settings, read for each request (on Linux from http_proxy,
// https_proxy and no_proxy).
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

} // namespace

NetworkHandler::NetworkHandler(QObject *parent)
    : QObject(parent)
    , mNetworkAccessManager(this) // a child too: replies and watchdogs show in the object tree
{
    mNetworkAccessManager.setProxyFactory(new SystemProxyFactory); // the manager owns it
    connectManager(&mNetworkAccessManager);
    forwardResponseSignals(&mResponseProcessor, this);
}

NetworkHandler::~NetworkHandler()
{
    // Replies still pending are abandoned with the access manager; none of
    // them may reach the processor on the way out.
    disconnect(&mNetworkAccessManager, nullptr, this, nullptr);
    for (const auto &manager : mProxyManagers)
        disconnect(manager.get(), nullptr, this, nullptr);
}

void NetworkHandler::connectManager(QNetworkAccessManager *manager)
{
    connect(manager, &QNetworkAccessManager::finished, this, &NetworkHandler::onFinished);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &NetworkHandler::onSslErrors);
    connect(manager, &QNetworkAccessManager::encrypted, this, &NetworkHandler::onEncrypted);
}

void NetworkHandler::setClientProxy(const QString &consumerKey, const QNetworkProxy &proxy)
{
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        mClientProxies.remove(consumerKey);
    else
        mClientProxies.insert(consumerKey, proxy);
}

QNetworkAccessManager *NetworkHandler::managerFor(const QString &consumerKey)
{
    const auto found = mClientProxies.constFind(consumerKey);
    if (found == mClientProxies.cend())
        return &mNetworkAccessManager;
    for (const auto &manager : mProxyManagers) {
        if (manager->proxy() == *found)
            return manager.get();
    }
    mProxyManagers.push_back(std::make_unique<QNetworkAccessManager>());
    QNetworkAccessManager *manager = mProxyManagers.back().get();
    manager->setProxy(*found);
    connectManager(manager);
    return manager;
}

int NetworkHandler::sendNetWorkRequest(HttpRequest *request, NetRequestType type)
{
    if (!isSendableType(type)) {
        qCCritical(lcTransport) << "sendNetWorkRequest: invalid request type";
        return -1;
    }
    if (!request) {
        qCCritical(lcTransport) << "sendNetWorkRequest: no request";
        return -1;
    }
    const QString refusal = RequestCheck::refusal(*request);
    if (!refusal.isEmpty()) {
        qCCritical(lcTransport).noquote() << "sendNetWorkRequest: request refused:" << refusal;
        return -1;
    }

    QNetworkRequest networkRequest(request->getUrl());
    const QMap<QString, QString> headers = request->getHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
    networkRequest.setRawHeader(QByteArrayLiteral("rest-verb"), request->getTypOfRequest().toLatin1());

    // Every request is a POST; the REST verb travels in "rest-verb" only.
    QNetworkReply *reply = managerFor(request->getConsumerKey())->post(networkRequest, request->getHttpBody().toUtf8());
    if (!reply) {
        qCCritical(lcTransport) << "QNetworkAccesManager::post returned NULL";
        return -1;
    }
    reply->setProperty(RequestTypeProperty, int(type));
    reply->setProperty(ConsumerKeyProperty, request->getConsumerKey());
    reply->setProperty(RequestIdProperty, request->getRequestId());
    reply->setProperty(TimeoutProperty, 0);

    auto *watchdog = new NetworkReplyContainer(reply, mReplyTimeoutMs); // owned by the reply
    connect(watchdog, &NetworkReplyContainer::requestTimedOut, this, &NetworkHandler::onNetworkRequestTimedOut);
    watchReplySize(reply);
    return 0;
}

void NetworkHandler::onAuthenticationRequired(QNetworkReply *, QAuthenticator *)
{
}

void NetworkHandler::onFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    // A reply that timed out has been answered already; this includes the
    // finished signal that its abort() causes, and a late one.
    const QVariant timedOut = reply->property(TimeoutProperty);
    if (!timedOut.isValid() || timedOut.toInt() != 0)
        return;
    const QVariant type = reply->property(RequestTypeProperty);
    const QVariant consumerKey = reply->property(ConsumerKeyProperty);
    const QVariant requestId = reply->property(RequestIdProperty);
    if (!type.isValid() || !consumerKey.isValid() || !requestId.isValid())
        return; // not one of ours

    QNetworkReply::NetworkError error = reply->error();
    if (reply->property(OversizedProperty).toBool()) {
        // Not the URL: its path holds the access token of refresh and deletion.
        qCWarning(lcTransport) << "Reply larger than" << MaxReplyBytes << "bytes refused, request type" << type.toInt();
        error = QNetworkReply::ProtocolFailure;
    }
    HttpResponse response(error, responseText(reply), consumerKey.toString(), requestId.toInt());
    reply->deleteLater(); // takes its watchdog along
    mResponseProcessor.processResponseFromServer(type.toInt(), &response);
}

void NetworkHandler::onProxyAuthenticationRequired(const QNetworkProxy &, QAuthenticator *)
{
}

void NetworkHandler::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    // Not ignored: the reply then fails with SslHandshakeFailedError. Trust
    // comes from the system's certificate store only.
    for (const QSslError &error : errors)
        qCWarning(lcTransport) << "TLS error, request refused:" << reply->url().host() << error.errorString();
}

void NetworkHandler::onNetworkRequestTimedOut(QNetworkReply *reply)
{
    if (!reply) {
        qCCritical(lcTransport) << "Empty pointer in NetworkHandler::onNetworkRequestTimedOut";
        return;
    }
    const QVariant timedOut = reply->property(TimeoutProperty);
    if (!timedOut.isValid() || timedOut.toInt() == 0)
        return;
    // Finished and answered, but not yet deleted: nothing is left to time out.
    if (reply->isFinished())
        return;
    reply->abort();

    const QVariant type = reply->property(RequestTypeProperty);
    const QVariant consumerKey = reply->property(ConsumerKeyProperty);
    const QVariant requestId = reply->property(RequestIdProperty);
    if (!type.isValid() || !consumerKey.isValid() || !requestId.isValid())
        return;
    HttpResponse response(QNetworkReply::TimeoutError, QString(), consumerKey.toString(), requestId.toInt());
    reply->deleteLater();
    mResponseProcessor.processResponseFromServer(type.toInt(), &response);
}

void NetworkHandler::onEncrypted(QNetworkReply *reply)
{
    // A new connection: Qt's HTTP thread waits for this slot, so no request
    // has been written on it yet. See LowDelaySockets for why. A host given
    // by name leaves the address open (a null QHostAddress).
    const QUrl url = reply->url();
    mLowDelaySockets.enableForNewConnectionsTo(QHostAddress(url.host()), quint16(url.port(443)));
}

void NetworkHandler::watchReplySize(QNetworkReply *reply)
{
    // Qt stops reading from the socket once the reply holds this much, so an
    // endless answer cannot grow in memory before it is noticed.
    reply->setReadBufferSize(MaxReplyBytes + 1);
    auto check = [reply] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool tooLarge = reply->bytesAvailable() > MaxReplyBytes
            || (announced.isValid() && announced.toLongLong() > MaxReplyBytes);
        if (!tooLarge || reply->property(OversizedProperty).toBool())
            return;
        reply->setProperty(OversizedProperty, true);
        reply->abort(); // finishes the reply; onFinished answers it
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    connect(reply, &QNetworkReply::readyRead, reply, check);
}

QString NetworkHandler::responseText(QNetworkReply *reply) const
{
    // Status line, header lines, an empty line, the body and a line break: the
    // processor reads the "Date:" header and the XML document from it.
    QString text = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString() + QLatin1Char(' ')
        + QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())
        + QLatin1String("\r\n");
    const QList<QByteArray> names = reply->rawHeaderList();
    for (const QByteArray &name : names) {
        text += QString::fromLatin1(name) + QLatin1String(": ") + QString::fromLatin1(reply->rawHeader(name))
            + QLatin1String("\r\n");
    }
    text += QLatin1String("\r\n");
    if (!reply->property(OversizedProperty).toBool())
        text += QString::fromUtf8(reply->read(MaxReplyBytes));
    text += QLatin1String("\r\n");
    return text;
}

} // namespace ZuaRestHandler
