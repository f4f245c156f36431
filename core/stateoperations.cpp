// The state the plugin keeps in the daemon's store, and taking it back into a
// new plugin process: lazily, client by client, each only for a request that
// proves the client's consumer secret.

#include "core/kestauthdataprocessor.h"

#include "core/logging.h"
#include "core/zuaclientsessiondata.h"
#include "rest/timestampmanager.h"

namespace KestZuASignOn {

using namespace ZuaRestHandler;

namespace {

// An invalid time is stored as 0, the value the reading side treats as absent.
qint64 msecs(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// 0 becomes the current UTC time, so a time that was invalid when stored comes back as the moment
// of restoring.
QDateTime dateTime(qint64 ms)
{
    return ms ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

// Copies one live session into a storable entry. The token fields stay at their defaults when the
// session has no token, and a restore then skips the token.
StoredState::Client entryOf(const ZuaClientSessionData &session)
{
    StoredState::Client entry;
    entry.consumerKey = session.consumerKey;
    entry.proofSalt = session.proofSalt;
    entry.proof = session.secretProof;
    entry.service = session.service;
    entry.serverIndex = session.serverIndex;
    entry.lastUse = session.lastUse;
    const TermsInfoData &terms = session.termsInfo;
    entry.acceptedTos = terms.hasAcceptedTos;
    entry.acceptedPrivacyPolicy = terms.hasAcceptedPrivacyPolicy;
    entry.acceptedServiceSpecificTos = terms.hasAcceptedServiceSpecificTos;
    entry.tosText = terms.tosText;
    entry.privacyPolicyText = terms.privacyPolicyText;
    entry.serviceSpecificTosText = terms.serviceSpecificTosText;
    const TokenInfoData &token = session.tokenInfo;
    if (token.token.isEmpty())
        return entry; // the times of no token say nothing
    entry.token = token.token;
    entry.tokenSecret = token.tokenSecret;
    entry.ttl = token.ttl;
    entry.expiresMs = msecs(token.expires);
    entry.authenticationMs = msecs(token.authenticationTime);
    // A stored end of validity is kept as it is; otherwise it is the authentication time plus the
    // ttl in seconds. For example, authentication at 1,000,000 ms with ttl 3600 gives 1,000,000 +
    // 3,600,000 = 4,600,000 ms.
    entry.validUntilMs = session.tokenValidUntilMs ? session.tokenValidUntilMs
                                                   : entry.authenticationMs + token.ttl * 1000;
    return entry;
}

} // namespace

// The user comes from the live login when it has an id; otherwise it is the user adopted from the
// store and not yet taken back. Live clients come first, then those still pending.
StoredState KestAuthDataProcessor::storedState() const
{
    StoredState state;
    if (!userData.loginId.isEmpty() || !userData.accountId.isEmpty()) {
        StoredState::User user;
        user.loginId = userData.loginId;
        user.accountId = userData.accountId;
        user.userName = userData.accountInfo.username;
        user.mobile = userData.accountInfo.mobile;
        user.email = userData.accountInfo.email;
        user.emailVerified = userData.accountInfo.emailVerified;
        user.mobileVerified = userData.accountInfo.mobileVerified;
        // The clock correction goes with the user, because a restored token's times are read
        // against it.
        user.serverTimeDifference = timeStampManager->serverTimeDifference();
        state.user = user;
    } else {
        state.user = pendingUser;
    }
    for (const auto &client : clients) {
        state.clients.append(entryOf(*client.second));
        // The proxy URL is looked up by the client's consumer key, the map's key.
        state.clients.last().proxyUrl = clientProxyUrls.value(client.first);
    }
    // Entries never restored are kept, so a client that made no request in this process is not
    // lost from the next state.
    for (const auto &entry : pendingClients)
        state.clients.append(entry.second); // written back as it came
    return state;
}

// True as soon as any live or pending client, a pending user, or a login or account id exists.
bool KestAuthDataProcessor::holdsState() const
{
    return !clients.empty() || !pendingClients.empty() || pendingUser || !userData.loginId.isEmpty()
        || !userData.accountId.isEmpty();
}

quint64 KestAuthDataProcessor::storedStateRevision()
{
    // The clock correction changes with any answer of the service: compared
    // here rather than wherever the time-stamp manager is synchronised.
    if (timeStampManager->serverTimeDifference() != revisionTimeDifference) {
        revisionTimeDifference = timeStampManager->serverTimeDifference();
        // Marks a stored change, so a caller comparing revisions sees that the correction moved.
        noteStoredChange();
    }
    return storedRevision;
}

// Adds the entries to the pending set under their consumer keys, and a later entry with the same
// key replaces an earlier one. The stored user replaces any pending one, and nothing live is
// touched until restoreClient.
void KestAuthDataProcessor::adoptStoredState(const StoredState &state)
{
    noteStoredChange();
    pendingUser = state.user;
    for (const StoredState::Client &entry : state.clients) {
        pendingClients[entry.consumerKey] = entry;
        // For example, entries with lastUse 4 and 9 raise a counter of 2 to 9, so the next touch
        // gives 10.
        useCounter = qMax(useCounter, entry.lastUse); // uses from now on come later
    }
}

// Takes back one pending client when the secret proves it. It returns false when nothing is
// pending under the key, when the client is already live, when the proof fails, or when
// registration fails.
bool KestAuthDataProcessor::restoreClient(const QString &key, const QString &secret,
                                         const std::optional<QString> &requestProxyUrl)
{
    const auto pending = pendingClients.find(key);
    if (pending == pendingClients.end() || clients.count(key))
        return false;
    if (!StoredState::proves(pending->second, secret)) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("Stored entry of client %1 not restored: the consumer secret does not match").arg(key);
        return false;
    }
    const StoredState::Client entry = pending->second;
    // The entry leaves the pending set before registration, so later stored states carry it only
    // once it is live.
    pendingClients.erase(pending);
    noteStoredChange();
    // Registration reports success as 0.
    if (registerNewClient(key, secret, entry.service, entry.serverIndex) != 0)
        return false;

    // The user first: it brings the clock correction the token's times need.
    if (pendingUser && userData.loginId.isEmpty() && userData.accountId.isEmpty()) {
        userData.loginId = pendingUser->loginId;
        userData.accountId = pendingUser->accountId;
        userData.accountInfo.username = pendingUser->userName;
        userData.accountInfo.mobile = pendingUser->mobile;
        userData.accountInfo.email = pendingUser->email;
        userData.accountInfo.emailVerified = pendingUser->emailVerified;
        userData.accountInfo.mobileVerified = pendingUser->mobileVerified;
        timeStampManager->setServerTimeDifference(pendingUser->serverTimeDifference);
    }
    // Dropped even when a live login already existed: the live user wins and the stored one is not
    // kept.
    pendingUser.reset();

    // The client registered just above, so a session exists for the key.
    ZuaClientSessionData *session = getClientData(key);
    session->proofSalt = entry.proofSalt;
    session->secretProof = entry.proof;
    session->lastUse = entry.lastUse;
    session->termsInfo.hasAcceptedTos = entry.acceptedTos;
    session->termsInfo.hasAcceptedPrivacyPolicy = entry.acceptedPrivacyPolicy;
    session->termsInfo.hasAcceptedServiceSpecificTos = entry.acceptedServiceSpecificTos;
    session->termsInfo.tosText = entry.tosText;
    session->termsInfo.privacyPolicyText = entry.privacyPolicyText;
    session->termsInfo.serviceSpecificTosText = entry.serviceSpecificTosText;
    // Before the refresh below may start: the request's own "NetworkProxy"
    // wins over the stored one. Never the URL in a log line (a password).
    if (!setClientProxy(key, requestProxyUrl ? *requestProxyUrl : entry.proxyUrl)) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("Stored proxy of client %1 is not a proxy URL: the system's settings apply").arg(key);
    }
    qCInfo(lcCore).noquote() << QStringLiteral("Client %1 restored from the stored state").arg(key);
    // Without a token the client is restored and needs no refresh.
    if (entry.token.isEmpty())
        return true;
    session->tokenInfo.token = entry.token;
    session->tokenInfo.tokenSecret = entry.tokenSecret;
    session->tokenInfo.ttl = entry.ttl;
    session->tokenInfo.expires = dateTime(entry.expiresMs);
    session->tokenInfo.authenticationTime = dateTime(entry.authenticationMs);
    session->tokenValidUntilMs = entry.validUntilMs;
    // Time left on the server's clock. For example, valid until 4,600,000 ms with server time at
    // 4,000,000 ms gives 600,000 ms; a passed end gives a negative value.
    session->resumeTokenRefresh(entry.validUntilMs - serverUTCTime().toMSecsSinceEpoch());
    return true;
}

// Unknown keys are ignored. Each touch gets a higher number than any use before it, and encode
// keeps the highest numbers first.
void KestAuthDataProcessor::touchClient(const QString &key)
{
    if (ZuaClientSessionData *session = getClientData(key))
        session->lastUse = ++useCounter;
}

} // namespace KestZuASignOn
