#pragma once

#include "network/consentqueryvariant.h"
#include "network/lowdelaysockets.h"
#include "network/networkreplycontainer.h"
#include "network/networkresponseprocessor.h"
#include "network/preaccountinfo.h"
#include "network/responserecords.h"
#include "network/netrequesttype.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QAuthenticator;
class QNetworkReply;

namespace ZuaRestHandler {

class HttpRequest;

// The only place that touches the network. Sends a prepared request as an
// HTTPS POST (the REST verb travels in the "rest-verb" header), watches it with
// a time-out, and turns the finished reply, or the time-out, into exactly one
// typed response signal through the response processor, whose signals it
// re-emits under the same names.
//
// Certificates are verified against the system's trust store; a certificate or
// handshake error fails the request (ZazavizSslHandshakeFailed). An answer
// larger than MaxReplyBytes is cut off and fails the request
// (ZazavizProtocolFailure) instead of being held in memory.
//
// A client's requests go through the proxy set for it with setClientProxy();
// the others use the system's proxy settings (http_proxy, https_proxy,
// no_proxy). TLS runs end to end through a proxy and is verified the same way.
class NetworkHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;

    explicit NetworkHandler(QObject *parent = nullptr);
    ~NetworkHandler() override;

    // 0 when the request was handed to the network, -1 otherwise (also for a
    // request that RequestCheck refuses: nothing of it is sent). The request
    // stays the caller's; what is sent is copied before this returns.
    int sendNetWorkRequest(ZuaRestHandler::HttpRequest *request, ZuaRestHandler::NetRequestType type);

    // The proxy of every later request of the client with this consumer
    // key; QNetworkProxy::DefaultProxy returns it to the system's settings.
    void setClientProxy(const QString &consumerKey, const QNetworkProxy &proxy);

    // The watchdog interval of requests sent from now on; the product keeps
    // the 60-second default, tests shorten it (KESTAUTH_REPLY_TIMEOUT_MS).
    void setReplyTimeout(int milliseconds) { mReplyTimeoutMs = milliseconds; }

signals:
    void signInResponse(ZuaRestHandler::TokenCreationResponse response);
    void tokenRefreshResponse(ZuaRestHandler::TokenRefreshResponse response);
    void userNameAvailabilityResponse(ZuaRestHandler::UserNameAvailabilityResponse response);
    void retrieveCaptchaImageResponse(int error, QByteArray image, QString captchaId);
    void registerAccountResponse(int error);
    void retrieveSecQueListResponse(int error, QVariantMap list);
    void detectPreAccountResponse(int error, ZuaRestHandler::PreAccountInfo info);
    void retrieveTOSResponse(ZuaRestHandler::TermsUrlsResponse tosUrls);
    void tokenDeletionResponse(ZuaRestHandler::RESTResponseBase response);
    void emailIdAvailabilityResponse(int error);
    void queryMarketingVariantResponse(int error, ZuaRestHandler::ConsentQueryVariant variantType);
    void downloadProfileResponse(ZuaRestHandler::DownloadProfileResponse response);
    void retrieveSecurityQuestionResponse(ZuaRestHandler::SecurityQuestionResponse response);
    void updateSecurityQuestionResponse(ZuaRestHandler::RESTResponseBase response);
    void requestPasswordResetResponse(int error);
    void setUserIdResponse(ZuaRestHandler::DownloadProfileResponse response);
    void accountRegistrationResponse(ZuaRestHandler::RegistrationResponse response);
    void updateTermsAcceptanceResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveTermsAcceptanceResponse(ZuaRestHandler::TermsAcceptanceStatusResponse responseData);
    void updateDeviceInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void changePasswordResponse(ZuaRestHandler::RESTResponseBase response);
    void passwordResetResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void updateMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateProfileResponse(ZuaRestHandler::RESTResponseBase response);

public slots:
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void onFinished(QNetworkReply *reply);
    void onProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void onNetworkRequestTimedOut(QNetworkReply *reply);

private slots:
    void onEncrypted(QNetworkReply *reply);

private:
    void watchReplySize(QNetworkReply *reply);
    void connectManager(QNetworkAccessManager *manager);
    // The access manager for a request of this client: one per proxy in use,
    // since Qt reads a manager's proxy only when it starts a request, later.
    QNetworkAccessManager *managerFor(const QString &consumerKey);
    QString responseText(QNetworkReply *reply) const;

    QNetworkAccessManager mNetworkAccessManager;
    NetworkResponseProcessor mResponseProcessor;
    QHash<QString, QNetworkProxy> mClientProxies;
    std::vector<std::unique_ptr<QNetworkAccessManager>> mProxyManagers;
    LowDelaySockets mLowDelaySockets; // made now: sockets already there are not ours
    int mReplyTimeoutMs = NetworkReplyContainer::DefaultTimeoutMs;
};

} // namespace ZuaRestHandler
