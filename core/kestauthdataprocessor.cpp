/*
 * Keeps the account session state: a table of client sessions by consumer key, the signed-in user
 * and a proxy per client. It sends sign-in, token refresh and token deletion requests through
 * requestHandler, whose answers come back to the process* slots wired in the constructor. Each
 * sent request stays in cachedRequests until its answer is handled, so that a refusal caused by
 * clock skew can be signed again and resent. Sign-ins remember their credentials in
 * pendingSignIns, and refreshes and deletions remember their token in tokenRequests, both by
 * request id. The class also signs its own requests as the signature provider, and every change to
 * what the stored state holds advances a revision counter through noteStoredChange.
 */
#include "core/kestauthdataprocessor.h"

#include "core/logging.h"
#include "core/tokenrefreshpolicy.h"
#include "core/zuaclientsessiondata.h"
#include "network/proxyurl.h"
#include "network/zazavizerrorcode.h"
#include "rest/accountservice.h"
#include "rest/cryptographicutils.h"
#include "rest/oauthrequest.h"
#include "rest/timestampmanager.h"

#include <QCryptographicHash>
#include <QUrl>

namespace KestZuASignOn {

using namespace ZuaRestHandler;

namespace {
// Half an hour: a refused request is resent only when our clock estimate is
// further than this from the server's.
constexpr int kClockSkewLimitSecs = 1800;
}

KestAuthDataProcessor::KestAuthDataProcessor(QObject *parent)
    : QObject(parent)
    , timeStampManager(nullptr)
{
    // The facade's answers are wired before anything can be sent, so no answer can arrive at a
    // slot that is not yet connected.
    connect(&requestHandler, &RESTRequestHandler::signInResponse, this, &KestAuthDataProcessor::processSignInResponse);
    connect(&requestHandler, &RESTRequestHandler::tokenRefreshResponse, this,
            &KestAuthDataProcessor::processTokenRefreshResponse);
    connect(&requestHandler, &RESTRequestHandler::tokenDeletionResponse, this,
            &KestAuthDataProcessor::processTokenDeleteResponse);
    connectAccountResponses();
    connectTermsResponses();

    // serverUTCTime, getTimeStamp and resendIfClockSkewed use this pointer without a null check,
    // so a missing manager ends the process here instead.
    timeStampManager = TimeStampManager::getTimeStampManager();
    if (!timeStampManager)
        qFatal("Unable to retrieve the timestam manager object");
}

KestAuthDataProcessor::~KestAuthDataProcessor()
{
    // Besides dropping every session, this hands each client that had a proxy back to the default
    // proxy on requestHandler. The destructor body runs before the members are destroyed, so
    // requestHandler still exists at this point.
    removeAllClients();
}

// --- Client table -----------------------------------------------------------

int KestAuthDataProcessor::registerNewClient(const QString &key, const QString &secret, const QString &service,
                                             int serverIndex)
{
    // A duplicate key returns 0 and changes nothing: the first secret, service and server stay,
    // and the caller cannot tell the two cases apart.
    if (clients.count(key))
        return 0; // the first registration stays
    auto session = std::make_unique<ZuaClientSessionData>();
    session->consumerKey = key;
    session->consumerSecret = secret;
    session->service = service;
    session->serverIndex = serverIndex;
    session->serverBaseUrl = AccountService::serverBaseUrl(serverIndex);
    // Each registration gets a fresh salt, and the proof is computed from the secret, the key and
    // that salt.
    session->proofSalt = StoredState::newProofSalt();
    session->secretProof = StoredState::secretProof(secret, key, session->proofSalt);
    // Pre-increment gives each newer registration a larger value: with the counter at 4, this
    // client gets lastUse 5 and the counter becomes 5.
    session->lastUse = ++useCounter;
    // A stored entry of the key that its request could not prove is replaced.
    pendingClients.erase(key);
    // The session's timer signals drive refreshToken and the expiry note. Qt drops these
    // connections when erasing the session deletes it.
    connect(session.get(), &ZuaClientSessionData::refreshToken, this,
            &KestAuthDataProcessor::onClientTokenRefreshSignal);
    connect(session.get(), &ZuaClientSessionData::tokenExpired, this,
            &KestAuthDataProcessor::onClientTokenExpiredSignal);
    clients.emplace(key, std::move(session));
    noteStoredChange();
    return 0;
}

bool KestAuthDataProcessor::isValidClientKey(const QString &key) const
{
    return clients.count(key) > 0;
}

bool KestAuthDataProcessor::isTrustedClient(const QString &key, const QString &secret) const
{
    const ZuaClientSessionData *session = getClientData(key);
    return session && session->consumerSecret == secret;
}

ZuaClientSessionData *KestAuthDataProcessor::getClientData(const QString &key) const
{
    const auto it = clients.find(key);
    return it == clients.end() ? nullptr : it->second.get();
}

int KestAuthDataProcessor::removeClient(const QString &key)
{
    // The revision, the stored entry and the proxy are all reset before the lookup, so they are
    // cleared even when the key is unknown and -1 is returned.
    noteStoredChange();
    pendingClients.erase(key);
    // An empty URL always passes in setClientProxy, removes any stored proxy URL and sets the
    // default proxy.
    setClientProxy(key, QString()); // a later holder of the key starts on the system's settings
    // Erasing deletes the session, which stops its refresh timer.
    if (clients.erase(key) == 0) {
        qCCritical(lcCore).noquote() << QStringLiteral("Unable to find client with Consumer key = %1").arg(key);
        return -1;
    }
    return 0;
}

void KestAuthDataProcessor::removeAllClients()
{
    clients.clear();
    pendingClients.clear();
    // keys() returns a copy, so the loop is not disturbed by the clear() that follows.
    for (const QString &key : clientProxyUrls.keys())
        requestHandler.setClientProxy(key, QNetworkProxy(QNetworkProxy::DefaultProxy));
    clientProxyUrls.clear();
    noteStoredChange();
}

bool KestAuthDataProcessor::setClientProxy(const QString &key, const QString &proxyUrl)
{
    const QString storedUrl = clientProxyUrls.value(key);
    QNetworkProxy proxy(QNetworkProxy::DefaultProxy);
    // Example: "" is valid and leaves DefaultProxy, so the entry is removed and true is returned.
    // A malformed URL makes parseProxyUrl fail, so the entry is removed, the default is applied
    // and false is returned. A URL that parses to DefaultProxy is removed as well, but true is
    // returned.
    const bool valid = proxyUrl.trimmed().isEmpty() || parseProxyUrl(proxyUrl, &proxy);
    if (valid && proxy.type() != QNetworkProxy::DefaultProxy) {
        clientProxyUrls.insert(key, proxyUrl);
    } else {
        clientProxyUrls.remove(key);
        proxy = QNetworkProxy(QNetworkProxy::DefaultProxy);
    }
    requestHandler.setClientProxy(key, proxy);
    // Most requests bring the proxy they brought before.
    if (clientProxyUrls.value(key) != storedUrl)
        noteStoredChange();
    return valid;
}

int KestAuthDataProcessor::clearClientSignInData(const QString &key)
{
    ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCWarning(lcCore) << "Unable to clear sign-in data, as client info is not available.";
        return -1;
    }
    // The revision moves even when the session's own clearing then reports a failure.
    noteStoredChange();
    return session->clearServiceClientSpecificData();
}

// --- Per-client queries -----------------------------------------------------

int KestAuthDataProcessor::token(const QString &key, QString &token) const
{
    const ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCCritical(lcCore) << "Unable to provide token, as client info is not available.";
        return -1;
    }
    // A known client without a token yields an empty string with result 0.
    token = session->tokenInfo.token;
    return 0;
}

int KestAuthDataProcessor::tokenCreationTime(const QString &key, QDateTime &time) const
{
    const ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCCritical(lcCore) << "Unable to provide tokencreation time, as client info is not available.";
        return -1;
    }
    time = session->tokenInfo.authenticationTime;
    return 0;
}

int KestAuthDataProcessor::serverUrl(const QString &key, int &index) const
{
    const ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCCritical(lcCore) << "Unable to provide service id, as client info is not available.";
        return -1;
    }
    index = session->serverIndex;
    return 0;
}

int KestAuthDataProcessor::kestService(const QString &key, QString &service) const
{
    const ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCCritical(lcCore) << "Unable to provide service id, as client info is not available.";
        return -1;
    }
    service = session->service;
    return 0;
}

bool KestAuthDataProcessor::isTokenExisting(const QString &key) const
{
    const ZuaClientSessionData *session = getClientData(key);
    return session && !session->tokenInfo.token.isEmpty();
}

bool KestAuthDataProcessor::isTermsAcceptancePending(const QString &key) const
{
    const ZuaClientSessionData *session = getClientData(key);
    // An unknown client counts as having terms pending.
    return !session || !session->termsInfo.allAccepted();
}

// --- The signed-in user -----------------------------------------------------

int KestAuthDataProcessor::updateUserName(const QString &name)
{
    userData.accountInfo.username = name;
    noteStoredChange();
    return 0;
}

int KestAuthDataProcessor::updateUserData(const QString &accountId, const AccountInfoData &info)
{
    userData.accountId = accountId;
    userData.accountInfo = info;
    // Once the user record is set in memory, the stored user record is no longer needed.
    pendingUser.reset(); // memory holds the user now
    noteStoredChange();
    return 0;
}

int KestAuthDataProcessor::updateRegisteringUserData(const QString &loginId, const QString &password)
{
    userData.loginId = loginId;
    userData.loginSecret = password;
    noteStoredChange();
    return 0;
}

QDateTime KestAuthDataProcessor::serverUTCTime() const
{
    return timeStampManager->currentServerTime();
}

QString KestAuthDataProcessor::accountIdSHA1() const
{
    // The account id is hashed as UTF-8 bytes. The 20-byte digest becomes 40 hex characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(userData.accountId.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// --- Signature provider -----------------------------------------------------

QString KestAuthDataProcessor::getToken(const QString &consumerKey)
{
    // While a request is being signed again, its own token is returned, not the token the client
    // holds now. An unknown client yields an empty string, because token() leaves the value
    // untouched.
    if (resigning && resigning->consumerKey == consumerKey)
        return resigning->token;
    QString value;
    token(consumerKey, value);
    return value;
}

namespace {
// OAuth 1.0 key: encoded consumer secret, "&", encoded token secret.
QString oauthSignature(const QString &consumerSecret, const QString &tokenSecret, const QString &baseString,
                       bool tokenRequired)
{
    // Example: a consumer secret "a&b" encodes to "a%26b", so the key is "a%26b&" followed by the
    // encoded token secret. When no token is required, the key ends with the bare "&".
    QString key = QString::fromLatin1(QUrl::toPercentEncoding(consumerSecret)) + QLatin1Char('&');
    if (tokenRequired)
        key += QString::fromLatin1(QUrl::toPercentEncoding(tokenSecret));
    return CryptographicUtils::HMACSHA1(baseString, key);
}
} // namespace

QString KestAuthDataProcessor::createSignature(const QString &consumerKey, const QString &baseString,
                                               bool tokenRequired)
{
    // A resend is signed with the secrets saved when the request was first sent. This still works
    // after the client has been removed.
    if (resigning && resigning->consumerKey == consumerKey)
        return oauthSignature(resigning->consumerSecret, resigning->tokenSecret, baseString, tokenRequired);
    const ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session) {
        qCCritical(lcCore) << "Unable to create signature";
        // An unknown client gets an empty signature.
        return QString();
    }
    return oauthSignature(session->consumerSecret, session->tokenInfo.tokenSecret, baseString, tokenRequired);
}

QString KestAuthDataProcessor::getTimeStamp()
{
    return timeStampManager->timeStamp();
}

// --- Sign-in and token lifecycle --------------------------------------------

int KestAuthDataProcessor::signInClient(const QString &consumerKey, const QString &userName, const QString &password)
{
    const ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session) {
        qCCritical(lcCore).noquote() << QStringLiteral("Unable to find client with Consumer key = %1").arg(consumerKey);
        return -1;
    }
    // A user record taken back from the stored state has no password: only
    // the user name tells another user then.
    if (!userData.loginId.isEmpty()
        && (userName != userData.loginId || (!userData.loginSecret.isEmpty() && password != userData.loginSecret))) {
        qCCritical(lcCore) << "How is it possible to have another username and password from same identity... "
                              "Something wrong happened, or user edited data from signon ui?";
        emit differentUserSignsIn();
    }
    // The validator is derived from the path "/accounts/<userName>/" and the password. The
    // credentials wait in pending, not in userData, until the service accepts them.
    PendingSignIn pending{userName, password,
                          CryptographicUtils::getValidator(
                              QStringLiteral("/accounts/") + userName + QLatin1Char('/'), password)};

    // The lambda captures by reference; this works because sendAndCache calls it before returning.
    const QString baseUrl = session->serverBaseUrl;
    int requestId = 0;
    const int sent = sendAndCache(
        [&](OAuthRequest **request) {
            return requestHandler.sendSignInRequest(*this, consumerKey, pending.loginId, pending.validator,
                                                    baseUrl, request);
        },
        "Failed to send the signIn request", &requestId);
    // The pending entry is recorded only once the request id is known, so a failed send leaves
    // nothing behind.
    if (sent == 0)
        pendingSignIns[requestId] = std::move(pending);
    return sent;
}

void KestAuthDataProcessor::processSignInResponse(const TokenCreationResponse &response)
{
    // When this returns true, the request has been resent and its later answer will come back to
    // this slot. Until then the pending entry stays.
    if (resendIfClockSkewed(response))
        return;
    const auto pending = pendingSignIns.find(response.requestId);
    if (response.errorCode == ZazavizSuccess) {
        // Only an accepted sign-in replaces the stored login, secret and validator.
        if (pending != pendingSignIns.end()) {
            userData.loginId = pending->second.loginId;
            userData.loginSecret = pending->second.loginSecret;
            userData.validator = pending->second.validator;
            noteStoredChange();
        }
        updateUserData(response.accountId, response.accountInfo);
        updateClientData(response.consumerKey, response);
        // The clock is synced before updateTokenRefreshSetup, because that call computes the
        // token's end from serverUTCTime().
        timeStampManager->syncToTime(response.tokenInfo.authenticationTime);
        updateTokenRefreshSetup(response.consumerKey, response.tokenInfo);
    }
    // The entry is dropped on success and on failure alike, so a refused password never reaches
    // userData.
    if (pending != pendingSignIns.end())
        pendingSignIns.erase(pending);
    removeCachedRequest(response.requestId);
    // Emitted for every answer that was not resent, with the service's error code.
    emit signInFinished(response.consumerKey, response.errorCode);
}

int KestAuthDataProcessor::updateClientData(const QString &consumerKey, const TokenCreationResponse &response)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    session->tokenInfo = response.tokenInfo;
    session->termsInfo = response.termsInfo;
    noteStoredChange();
    return 0;
}

int KestAuthDataProcessor::updateTokenData(const QString &consumerKey, const TokenInfoData &tokenInfo)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    session->tokenInfo = tokenInfo;
    noteStoredChange();
    return 0;
}

int KestAuthDataProcessor::updateTokenRefreshSetup(const QString &consumerKey, const TokenInfoData &tokenInfo)
{
    // ttl is in seconds. Example: ttl 3600 gives 3,600,000 ms, and the refresh fires RefreshMargin
    // earlier than that.
    const qint64 validityMs = tokenInfo.ttl * 1000;
    if (ZuaClientSessionData *session = getClientData(consumerKey)) {
        session->tokenValidUntilMs = serverUTCTime().toMSecsSinceEpoch() + validityMs;
        noteStoredChange();
    }
    // This runs even for an unknown client, where it returns -1. The function reports 0 in either
    // case.
    setForClientTokenRefresh(consumerKey, validityMs - TokenRefreshPolicy::RefreshMargin, validityMs);
    return 0;
}

int KestAuthDataProcessor::setForClientTokenRefresh(const QString &consumerKey, qint64 refreshAfterMs,
                                                    qint64 validityMs)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    session->setTokenRefresh(refreshAfterMs, validityMs);
    return 0;
}

int KestAuthDataProcessor::rescheduleClientTokenRefresh(const QString &consumerKey)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    // After a failed refresh, the session itself decides when to retry.
    return session->resheduleTokenRefreshOnNetworkFailure();
}

int KestAuthDataProcessor::refreshToken(const QString &consumerKey)
{
    const ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session) {
        qCWarning(lcCore) << "TokenRefresh signal received, but data is missing in the client data map!!!!!";
        return -1;
    }
    const QString baseUrl = session->serverBaseUrl;
    // sendForToken records the token and secrets as they are now, so that the answer can later be
    // matched against what the client holds.
    return sendForToken(
        *session,
        [&](OAuthRequest **request) {
            return requestHandler.sendTokenRefreshRequest(*this, consumerKey, baseUrl, request);
        },
        "Failed to send the token refresh request");
}

void KestAuthDataProcessor::processTokenRefreshResponse(const TokenRefreshResponse &response)
{
    if (resendIfClockSkewed(response))
        return;
    QString sentFor;
    const auto sent = tokenRequests.find(response.requestId);
    // An unknown request id leaves sentFor empty, so the answer is ignored below.
    if (sent != tokenRequests.end()) {
        sentFor = sent->second.token;
        tokenRequests.erase(sent);
    }
    QString current;
    // A removed client leaves current empty, which never matches a token that was sent.
    if (getClientData(response.consumerKey))
        token(response.consumerKey, current);
    // Example: a refresh sent for token "T1" whose client has since signed in again and holds "T2"
    // is ignored.
    if (sentFor.isEmpty() || sentFor != current) {
        // The client signed in anew, or closed, while the refresh was on its
        // way: the answer is about a token it no longer holds.
        qCWarning(lcCore) << "Token refresh answer for a token the client no longer holds: ignored";
    } else if (response.errorCode == ZazavizSuccess) {
        updateTokenData(response.consumerKey, response.tokenInfo);
        updateTokenRefreshSetup(response.consumerKey, response.tokenInfo);
    } else {
        rescheduleClientTokenRefresh(response.consumerKey);
    }
    removeCachedRequest(response.requestId);
    // Emitted even when the answer was ignored.
    emit stateChanged();
}

void KestAuthDataProcessor::onClientTokenRefreshSignal(const QString &consumerKey, qint64 tokenValidity)
{
    Q_UNUSED(tokenValidity);
    refreshToken(consumerKey);
}

void KestAuthDataProcessor::onClientTokenExpiredSignal(const QString &consumerKey)
{
    Q_UNUSED(consumerKey);
    noteStoredChange();
    // Only the revision and the signal change here; the session has already dropped the token.
    emit stateChanged(); // the token is gone from the stored state too
}

int KestAuthDataProcessor::closeClientSession(const QString &key)
{
    const ZuaClientSessionData *session = getClientData(key);
    if (!session) {
        qCCritical(lcCore).noquote() << QStringLiteral("Unable to find client with Consumer key = %1").arg(key);
        return -1;
    }
    const QString baseUrl = session->serverBaseUrl;
    const int sent = sendForToken(
        *session,
        [&](OAuthRequest **request) {
            return requestHandler.sendDeleteTokenRequest(*this, key, baseUrl, request);
        },
        "Failed to send the Token Deletion request");
    // When the send fails, the client stays registered and -1 is returned.
    if (sent != 0)
        return -1;
    // The client is removed as soon as the deletion is sent, without waiting for its answer. The
    // secrets saved in tokenRequests let a resend still be signed.
    removeClient(key);
    return 0;
}

void KestAuthDataProcessor::processTokenDeleteResponse(const RESTResponseBase &response)
{
    if (resendIfClockSkewed(response))
        return;
    // The deletion's answer emits no signal; it only releases what was kept for a resend.
    tokenRequests.erase(response.requestId);
    removeCachedRequest(response.requestId);
}

// --- Requests kept for resending --------------------------------------------

int KestAuthDataProcessor::sendAndCache(const KeptSend &send, const char *failureMessage, int *requestId)
{
    OAuthRequest *request = nullptr;
    // A refused send is logged with the caller's message and nothing is cached.
    if (send(&request) != 0) {
        qCCritical(lcCore) << failureMessage;
        return -1;
    }
    // A successful send without a request pointer is also treated as a failure, so no null pointer
    // ever enters the cache.
    if (!request) {
        qCWarning(lcCore) << "Unexpected error. request Pointer is NULL";
        return -1;
    }
    if (requestId)
        *requestId = request->getRequestId();
    // The cache takes ownership of the request, and removeCachedRequest releases it when the
    // answer is handled.
    cachedRequests.insert(std::unique_ptr<OAuthRequest>(request));
    return 0;
}

int KestAuthDataProcessor::sendForToken(const ZuaClientSessionData &session, const KeptSend &send,
                                        const char *failureMessage)
{
    // The secrets are captured before sending, so later sign-ins or removals cannot change what a
    // resend is signed with.
    TokenRequest sentFor{session.consumerKey, session.consumerSecret, session.tokenInfo.token,
                         session.tokenInfo.tokenSecret};
    int requestId = 0;
    if (sendAndCache(send, failureMessage, &requestId) != 0)
        return -1;
    // The token is recorded only for a request that actually went out.
    tokenRequests[requestId] = std::move(sentFor);
    return 0;
}

bool KestAuthDataProcessor::resendIfClockSkewed(const RESTResponseBase &response)
{
    if (response.errorCode != ZazavizNotAuthorized)
        return false;
    // Example: our estimate says 10:00 and the server says 10:40. That is 2400 s, over the limit,
    // so the clock is synced and the request resent. At 10:20 the gap is 1200 s, so the refusal is
    // handled normally.
    if (qAbs(qint64(timeStampManager->secsTo(response.serverTime))) <= kClockSkewLimitSecs)
        return false;
    timeStampManager->syncToTime(response.serverTime);
    // When the resend cannot go out, the operation ends with the refusal
    // instead: the client must get an answer either way.
    return resendCachedRequest(response.requestId) == 0;
}

int KestAuthDataProcessor::resendCachedRequest(int requestId)
{
    // An unknown id returns -1, and the caller then handles the refusal as a normal answer.
    OAuthRequest *request = cachedRequests.find(requestId);
    if (!request)
        return -1;
    const auto sentFor = tokenRequests.find(requestId);
    // A pointer into a std::map stays valid while other entries change. Sign-in requests have no
    // entry here, so they are signed with the client's current secrets.
    resigning = sentFor == tokenRequests.end() ? nullptr : &sentFor->second;
    request->createOAuthRequest(); // new time stamp, nonce and signature
    // Cleared right away, so that any later signing uses the client's current data.
    resigning = nullptr;
    // The request stays cached under the same id, so its new answer passes through the same slot,
    // and may be resent again.
    return requestHandler.resendRequest(request) == 0 ? 0 : -1;
}

int KestAuthDataProcessor::removeCachedRequest(int requestId)
{
    // A missing id is only logged; the function always returns 0.
    if (!cachedRequests.remove(requestId)) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("requestId %1: Missing in map that stores requests for resending ").arg(requestId);
    }
    return 0;
}

} // namespace KestZuASignOn
