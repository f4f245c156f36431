#pragma once

#include "core/profiledownloadpurpose.h"
#include "core/requestcache.h"
#include "core/storedstate.h"
#include "core/termsacceptanceurls.h"
#include "core/zuauserdata.h"
#include "network/responserecords.h"
#include "rest/isignatureprovider.h"
#include "rest/restrequesthandler.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace ZuaRestHandler {
class ProfileInfo;
class TimeStampManager;
struct RegistrationInfoData;
}

namespace KestZuASignOn {

class ZuaClientSessionData;

// The account session core: the signed-in user, the client applications with
// their tokens and refresh timers, and every request that leaves for the
// account service. Each operation ends in one completion signal carrying the
// client's consumer key and an error code (0 for success).
class KestAuthDataProcessor : public QObject, public ZuaRestHandler::ISignatureProvider
{
    Q_OBJECT

public:
    explicit KestAuthDataProcessor(QObject *parent = nullptr);
    ~KestAuthDataProcessor() override;

    // Client table.
    int registerNewClient(const QString &key, const QString &secret, const QString &service, int serverIndex);
    bool isValidClientKey(const QString &key) const;
    bool isTrustedClient(const QString &key, const QString &secret) const;
    ZuaClientSessionData *getClientData(const QString &key) const;
    int removeClient(const QString &key);
    void removeAllClients();
    int closeClientSession(const QString &key);
    int clearClientSignInData(const QString &key);
    // Every later request of the client, its token refreshes included, goes
    // through the proxy of this "NetworkProxy" URL, which the stored state
    // keeps; an empty one means the system's settings. A malformed one is
    // taken as empty (false).
    bool setClientProxy(const QString &key, const QString &proxyUrl);
    // How long every later request waits for the service's reply.
    void setReplyTimeout(int milliseconds) { requestHandler.setReplyTimeout(milliseconds); }

    // Per-client queries: 0 and the out value, or -1 for an unknown client.
    int token(const QString &key, QString &token) const;
    int tokenCreationTime(const QString &key, QDateTime &time) const;
    int serverUrl(const QString &key, int &index) const;
    int kestService(const QString &key, QString &service) const;
    bool isTokenExisting(const QString &key) const;
    bool isTermsAcceptancePending(const QString &key) const;

    // The signed-in user.
    QString loginId() const { return userData.loginId; }
    QString loginSecret() const { return userData.loginSecret; }
    QString accountId() const { return userData.accountId; }
    QString userId() const { return userData.accountInfo.username; }
    QString emailAddress() const { return userData.accountInfo.email; }
    QString mobileNumber() const { return userData.accountInfo.mobile; }
    bool isEmailAddressVerified() const { return userData.accountInfo.emailVerified; }
    bool isMobileNumberVerified() const { return userData.accountInfo.mobileVerified; }
    bool isUserSignedIn() const { return !userData.accountId.isEmpty(); }
    int updateUserName(const QString &name);
    int updateUserData(const QString &accountId, const ZuaRestHandler::AccountInfoData &info);
    int updateRegisteringUserData(const QString &loginId, const QString &password);
    QDateTime serverUTCTime() const;
    // SHA-1 of the account id, 40 lower-case hexadecimal digits.
    QString accountIdSHA1() const;

    // Sign-in and tokens.
    int signInClient(const QString &consumerKey, const QString &userName, const QString &password);
    int updateClientData(const QString &consumerKey, const ZuaRestHandler::TokenCreationResponse &response);
    int updateTokenData(const QString &consumerKey, const ZuaRestHandler::TokenInfoData &tokenInfo);
    int updateTokenRefreshSetup(const QString &consumerKey, const ZuaRestHandler::TokenInfoData &tokenInfo);
    int setForClientTokenRefresh(const QString &consumerKey, qint64 refreshAfterMs, qint64 validityMs);
    int rescheduleClientTokenRefresh(const QString &consumerKey);
    int refreshToken(const QString &consumerKey);

    // Terms of service (termsoperations.cpp). The terms-URL retrieval keeps
    // one purpose: one retrieval at a time.
    int retrieveTermsUrls(const QString &consumerKey, const QString &countryCode, const QString &languageCode,
                          TermsUrlRetrievalPurpose purpose, const QString &service);
    int retrieveTermsUrls(const QString &consumerKey, QLocale::Country country, QLocale::Language language,
                          TermsUrlRetrievalPurpose purpose, const QString &service);
    int acceptAllTermsOfService(const QString &consumerKey);
    int retrieveTermsOfServiceAcceptanceStatus(const QString &consumerKey, const QString &language);
    int updateTermsAcceptanceData(const QString &consumerKey, const ZuaRestHandler::TermsInfoData &terms);

    // The stored state (stateoperations.cpp). What the daemon keeps for the
    // plugin: everything in memory plus the entries not yet taken back.
    StoredState storedState() const;
    // Anything in memory, or stored entries waiting: a later stored state is
    // then no longer taken.
    bool holdsState() const;
    // Moves whenever what storedState() holds may have changed (not the order
    // of last use, which only the budget looks at): while it stands still the
    // stored content does too, so a request that changes nothing need not
    // build the state to find that out.
    quint64 storedStateRevision();
    // Keeps a stored state's entries, to be taken back client by client.
    void adoptStoredState(const StoredState &state);
    // Takes the client's stored entry back into memory, with the user record
    // when memory has none, if `secret` proves the entry's consumer secret.
    // A request that cannot prove it leaves the entry where it is and meets
    // an unknown client. The client's proxy is the request's "NetworkProxy"
    // when it brings one (already checked), else the stored one.
    bool restoreClient(const QString &key, const QString &secret,
                       const std::optional<QString> &requestProxyUrl = std::nullopt);
    bool hasStoredEntry(const QString &key) const { return pendingClients.count(key) > 0; }
    // The client's request has just been handled: the stored state, when over
    // its budget, leaves out the clients that were used longest ago.
    void touchClient(const QString &key);

    // Requests kept for resending.
    int resendCachedRequest(int requestId);
    int removeCachedRequest(int requestId);
    std::vector<int> cachedRequestIds() const { return cachedRequests.ids(); }
    const ZuaRestHandler::OAuthRequest *cachedRequest(int requestId) const { return cachedRequests.find(requestId); }

    // ISignatureProvider: every request is signed through the core, which
    // alone holds the clients' secrets.
    QString getToken(const QString &consumerKey) override;
    QString createSignature(const QString &consumerKey, const QString &baseString, bool tokenRequired) override;
    QString getTimeStamp() override;

    // --- Account operations (accountoperations.cpp) -------------------------
    // Each sends one request, keeps it for a resend and returns 0, or returns
    // -1 with nothing sent. Its answer ends in the operation's signal.
    int registerAccount(const QString &consumerKey, const ZuaRestHandler::RegistrationInfoData &info);
    int downloadProfile(const QString &consumerKey, ProfileDownloadPurpose purpose);
    ProfileDownloadPurpose pendingProfileDownload() const { return profileDownloadPurpose; }
    int setUserId(const QString &consumerKey, const QString &userId);
    int updateSecurityQuestion(const QString &consumerKey, const ZuaRestHandler::ProfileInfo &info);
    int changeUserPassword(const QString &consumerKey, const QString &newPassword);
    int updateDeviceInfo(const QString &consumerKey);
    // Password recovery, for a user who cannot sign in: no access token is
    // used, so `userId` names the account (a login name).
    int retrieveSecurityQuestion(const QString &securityToken, const QString &consumerKey, const QString &language,
                                 const QString &userId);
    int resetPassword(const QString &securityToken, const QString &answer, const QString &newPassword,
                      const QString &consumerKey, const QString &language, const QString &userId);
    // Queries a client makes while an account is being created (no token).
    int checkUserNameAvailability(const QString &consumerKey, const QString &userName);
    int retrieveSecurityQuestionList(const QString &consumerKey, const QString &language);
    // A newly registered account has accepted every term of service.
    int updateAllTermsAsAccepted(const QString &consumerKey);
    // --- end of account operations ------------------------------------------

signals:
    void signInFinished(const QString &consumerKey, int errorCode);
    void differentUserSignsIn();
    // What the plugin must remember changed without a request of a client:
    // a token refreshed or dropped on its timer.
    void stateChanged();

    // Account operations.
    void registrationCompleted(const QString &consumerKey, int errorCode);
    void profileDownloaded(const QString &consumerKey, int errorCode, const ZuaRestHandler::ProfileInfoData &profile);
    void profileToRetrieveDataForTOS(const QString &consumerKey, int errorCode,
                                     const ZuaRestHandler::ProfileInfoData &profile);
    void profileToRetrieveDataForTOSUrlsQuery(const QString &consumerKey, int errorCode,
                                              const ZuaRestHandler::ProfileInfoData &profile);
    void userNameUpdated(const QString &consumerKey, int errorCode);
    void securityQuestionUpdated(const QString &consumerKey, int errorCode);
    void securityQuestionRetrieved(const QString &consumerKey, int errorCode,
                                   const ZuaRestHandler::SecurityQuestionData &question);
    void userPasswordChanged(const QString &consumerKey, int errorCode);
    void passwordResetCompleted(const QString &consumerKey, int errorCode);
    void updateDeviceInfoCompleted(const QString &consumerKey, int errorCode);
    void userNameAvailabilityChecked(const QString &consumerKey, int errorCode, bool available,
                                     const QStringList &suggestions);
    void securityQuestionListRetrieved(const QString &consumerKey, int errorCode, const QVariantMap &questions);

    // Terms of service.
    void termsUrlsRetreived(const QString &consumerKey, int errorCode, const KestZuASignOn::termsAcceptanceUrls &urls);
    void termsUrlsRetreivedAsPerRequest(const QString &consumerKey, int errorCode,
                                        const KestZuASignOn::termsAcceptanceUrls &urls);
    void termsAcceptanceStatusUpdated(const QString &consumerKey, int errorCode);
    void termsAcceptanceStatusRetrieved(const QString &consumerKey, int errorCode);

public slots:
    void processSignInResponse(const ZuaRestHandler::TokenCreationResponse &response);
    void processTokenRefreshResponse(const ZuaRestHandler::TokenRefreshResponse &response);
    void processTokenDeleteResponse(const ZuaRestHandler::RESTResponseBase &response);
    void onClientTokenRefreshSignal(const QString &consumerKey, qint64 tokenValidity);
    void onClientTokenExpiredSignal(const QString &consumerKey);

    // Account operations.
    void processRegistrationResponse(const ZuaRestHandler::RegistrationResponse &response);
    void onProfileDownloadedResponse(const ZuaRestHandler::DownloadProfileResponse &response);
    void onSetUserIdResponse(const ZuaRestHandler::DownloadProfileResponse &response);
    void onUpdateSecurityQuestionResponse(const ZuaRestHandler::RESTResponseBase &response);
    void onRetrieveSecurityQuestionResponse(const ZuaRestHandler::SecurityQuestionResponse &response);
    void processChangePasswordResponse(const ZuaRestHandler::RESTResponseBase &response);
    void processPasswordResetResponse(const ZuaRestHandler::RESTResponseBase &response);
    void processUpdateDeviceInfoResponse(const ZuaRestHandler::RESTResponseBase &response);
    void onUserNameAvailabilityResponse(const ZuaRestHandler::UserNameAvailabilityResponse &response);
    void onSecurityQuestionListResponse(int errorCode, const QVariantMap &questions);

    // Terms of service.
    void processRetrieveTermsUrlResponse(const ZuaRestHandler::TermsUrlsResponse &response);
    void processUpdateTermsAcceptanceResponse(const ZuaRestHandler::RESTResponseBase &response);
    void processRetrieveTermsAcceptanceResponse(const ZuaRestHandler::TermsAcceptanceStatusResponse &response);

private:
    using KeptSend = std::function<int(ZuaRestHandler::OAuthRequest **)>;
    // Sends through `send` and keeps the request for a resend; -1 with the
    // given log line when the facade refuses. The kept request's id goes to
    // `requestId` when one is given.
    int sendAndCache(const KeptSend &send, const char *failureMessage, int *requestId = nullptr);
    // The first step of every response slot: a "not authorised" answer from a
    // server whose clock is more than half an hour from our estimate means our
    // time stamp was refused. Re-synchronise and resend; true when the
    // response is thereby dealt with.
    bool resendIfClockSkewed(const ZuaRestHandler::RESTResponseBase &response);
    // The session of a client an operation is for; null, logged, when unknown.
    const ZuaClientSessionData *clientFor(const QString &consumerKey) const;
    using AccountSend = std::function<int(const QString &baseUrl, ZuaRestHandler::OAuthRequest **)>;
    // An account operation's send for a known client, kept for a resend.
    int sendForClient(const QString &consumerKey, const AccountSend &send, const char *failureMessage);
    // The common end of an account response: false when it was resent
    // instead; otherwise the request leaves the cache.
    bool settleResponse(const ZuaRestHandler::RESTResponseBase &response);
    // Wires the facade's answers to the account operations' slots.
    void connectAccountResponses();
    // Sends a refresh or a deletion through `send` and remembers the token it
    // is for; as sendAndCache.
    int sendForToken(const ZuaClientSessionData &session, const KeptSend &send, const char *failureMessage);

    // What a sign-in in flight was sent with. It becomes the user's only when
    // the service accepts it: one plugin process serves every application of
    // the account, and a wrong password typed in one of them must not replace
    // the password the others sign in with.
    struct PendingSignIn
    {
        QString loginId;
        QString loginSecret;
        QString validator;
    };

    std::map<QString, std::unique_ptr<ZuaClientSessionData>> clients; // by consumer key
    ZuaUserData userData;
    // Stored entries not yet taken back into memory, and the stored user
    // record until a client is restored or a user signs in.
    std::map<QString, StoredState::Client> pendingClients; // by consumer key
    std::optional<StoredState::User> pendingUser;
    QHash<QString, QString> clientProxyUrls; // by consumer key; none: the system's settings
    // Counts the clients' requests, across plugin processes through the
    // stored state: which client was used last, without clock resolution.
    quint32 useCounter = 0;
    void noteStoredChange() { ++storedRevision; }
    quint64 storedRevision = 0;
    int revisionTimeDifference = 0; // the clock correction the revision has seen
    std::map<int, PendingSignIn> pendingSignIns; // by request id
    // What a refresh or a deletion was sent for: the token it addresses and
    // the secrets it is signed with. Its answer concerns that token only, and
    // a resend is signed for it again, whatever the client holds by then.
    struct TokenRequest
    {
        QString consumerKey;
        QString consumerSecret;
        QString token;
        QString tokenSecret;
    };
    std::map<int, TokenRequest> tokenRequests; // by request id
    const TokenRequest *resigning = nullptr;   // set while such a request is signed again
    ZuaRestHandler::TimeStampManager *timeStampManager;
    ZuaRestHandler::RESTRequestHandler requestHandler;
    RequestCache cachedRequests;
    ProfileDownloadPurpose profileDownloadPurpose = ProfileDownloadNone;
    // The client whose security question list is on its way: that answer
    // names no client, and one is asked at a time.
    QString questionListClient;

    // Terms of service.
    void connectTermsResponses();
    int termsUrlRetrievalPurpose = TermsUrlsNone;
};

} // namespace KestZuASignOn
