#pragma once

#include "core/termsacceptanceurls.h"
#include "model/profileinfodata.h"

#include <SignOn/AuthPluginInterface>
#include <SignOn/SessionData>
#include <SignOn/UiSessionData>

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ZuaRestHandler {
class ProfileInfoData;
class SecurityQuestionData;
}

namespace KestZuASignOn {

class KestAuthDataProcessor;
class KestAuthSessionData;

// The object the SSO daemon drives: it checks each request, defers it to the
// next turn of the event loop and routes it to the handler of its mechanism.
// Every accepted request ends in exactly one result() or error().
class KestAuthPlugin : public AuthPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(AuthPluginInterface)

public:
    explicit KestAuthPlugin(QObject *parent = nullptr);
    ~KestAuthPlugin() override;

    QString type() const override;
    QStringList mechanisms() const override;
    void cancel() override;
    void process(const SignOn::SessionData &inData, const QString &mechanism = QString()) override;

public Q_SLOTS:
    void userActionFinished(const SignOn::UiSessionData &data) override;
    void execProcess(const SignOn::SessionData &inData, const QString &mechanism);
    // "NetworkProxy" of a request (checked already: `proxyUrl`), when given,
    // becomes its client's proxy (an empty one: the system's settings again).
    void applyNetworkProxy(const SignOn::SessionData &inData, const std::optional<QString> &proxyUrl,
                           bool registered);

    // Completion slots of the session core.
    void onSignInFinished(const QString &consumerKey, int errorCode);

    // Completion slots of the account management mechanisms.
    void onProfileDownloadFinished(const QString &consumerKey, int errorCode,
                                   const ZuaRestHandler::ProfileInfoData &downloadedProfile);
    void onUserNameUpdated(const QString &consumerKey, int errorCode);
    void onUserPasswordChanged(const QString &consumerKey, int errorCode);
    void onSecurityQuestionUpdated(const QString &consumerKey, int errorCode);
    void onSecurityQuestionRetrieved(const QString &consumerKey, int errorCode,
                                     const ZuaRestHandler::SecurityQuestionData &response);
    void onPasswordResetCompleted(const QString &consumerKey, int errorCode);
    void onUpdateDeviceInfoCompleted(const QString &consumerKey, int errorCode);
    void onRregistrationCompleted(const QString &consumerKey, int errorCode);
    void onUserNameAvailabilityChecked(const QString &consumerKey, int errorCode, bool available,
                                       const QStringList &suggestions);
    void onSecurityQuestionListRetrieved(const QString &consumerKey, int errorCode, const QVariantMap &questions);

    // Forgotten-password launcher (dialoghandlers.cpp). Nothing inside the
    // plugin starts the program; the slot is there for the meta-object system.
    void launchForgotPassowordUI(const QString &consumerKey, const QString &consumerSecret, int server,
                                 const QString &serviceid);
    void frameForgotPassowordUILaunchArguments(const QString &consumerKey, const QString &consumerSecret, int server,
                                               const QString &serviceid, QString &argument);

    // Terms of service (termshandlers.cpp).
    void onProfileToRetrieveDataForTOS(const QString &consumerKey, int errorCode,
                                       const ZuaRestHandler::ProfileInfoData &profile);
    void onProfileToRetrieveDataForTOSUrlsQuery(const QString &consumerKey, int errorCode,
                                                const ZuaRestHandler::ProfileInfoData &profile);
    void onTermsUrlsRetreivedAsPerRequest(const QString &consumerKey, int errorCode,
                                          const KestZuASignOn::termsAcceptanceUrls &urls);
    void onTermsUrlsForTOSAcceptanceRetreived(const QString &consumerKey, int errorCode,
                                              const KestZuASignOn::termsAcceptanceUrls &urls);
    void onTermsAcceptanceStatusUpdated(const QString &consumerKey, int errorCode);
    void onTermsAcceptanceStatusRetrieved(const QString &consumerKey, int errorCode);

private:
    using Handler = void (KestAuthPlugin::*)(const SignOn::SessionData &);
    static const QHash<QString, Handler> &handlers();

    // Sign-in and token mechanisms.
    void processInitializeRequest(const SignOn::SessionData &inData);
    void processSignInRequest(const SignOn::SessionData &inData);
    void processEnsureTokenRequest(const SignOn::SessionData &inData);
    void processEnsureTokenRequestWithSignIn(const SignOn::SessionData &inData);
    void processTokenRquest(const SignOn::SessionData &inData);
    void processCloseRequest(const SignOn::SessionData &inData);
    void processSignOutRequest(const SignOn::SessionData &inData);
    // Registers the client unless it is known; 0 or an error code.
    int registerClient(const KestAuthSessionData &request);
    // Registers an unknown client, or checks the caller owns a known key.
    int registerOrCheckOwner(const KestAuthSessionData &request);
    // Clears the client's token and sends the sign-in; 0 or an error code.
    int startSignIn(const SignOn::SessionData &inData, const QString &userName, const QString &secret);

    // The result of a completed sign-in or registration, without the token.
    KestAuthSessionData signedInResult(const QString &consumerKey, int mechanismType) const;

    // Account management mechanisms (accounthandlers.cpp).
    static QHash<QString, Handler> withAccountHandlers(QHash<QString, Handler> table);
    void connectAccountCompletions();
    void processDownloadProfileRequest(const SignOn::SessionData &inData);
    void processSetUserIdRequest(const SignOn::SessionData &inData);
    void processChangepasswordRequest(const SignOn::SessionData &inData);
    void processUpdateSecurityQuestionRequest(const SignOn::SessionData &inData);
    void processRetrieveSecurityQuestionRequest(const SignOn::SessionData &inData);
    void processPasswordResetRequest(const SignOn::SessionData &inData);
    void processUpdateDeviceInfoRequest(const SignOn::SessionData &inData);
    void processRegisterAccountRequest(const SignOn::SessionData &inData);
    void processUpdateMarketingConsentRequest(const SignOn::SessionData &inData);
    void processRetrieveMarketingConsentRequest(const SignOn::SessionData &inData);
    void processUploadProfileRequest(const SignOn::SessionData &inData);
    void processRetrieveContactInfoRequest(const SignOn::SessionData &inData);
    void processUpdateContactInfoRequest(const SignOn::SessionData &inData);
    void processCheckUserNameAvailabilityRequest(const SignOn::SessionData &inData);
    void processRetrieveSecurityQuestionListRequest(const SignOn::SessionData &inData);
    // Validates a client that needs no server exchange and confirms at once.
    void confirmOnly(const SignOn::SessionData &inData, int mechanismType, bool termsMatter);
    // Emits the sending status, calls the core, and then the waiting status,
    // or ends the request with OperationFailed when the core refuses.
    void sendToCore(const QString &sendingText, const std::function<int()> &coreCall, const QString &waitingText);
    // Ends a request with the completion's error, or returns false on success.
    bool failed(int errorCode);

    // Sign-in dialog (dialoghandlers.cpp).
    void processLaunchSignInUiRequest(const SignOn::SessionData &inData);
    void onSignInDialogAnswer(const SignOn::UiSessionData &data);
    void onTermsDialogAnswer(const SignOn::UiSessionData &data);

    // Terms of service (termshandlers.cpp).
    void processRetrieveTermsUrlsRequest(const SignOn::SessionData &inData);
    void processUpdateTermsOfAcceptanceRequest(const SignOn::SessionData &inData);
    void processRetrieveTermsOfAcceptanceRequest(const SignOn::SessionData &inData);
    void answerTermsOfAcceptance(const SignOn::SessionData &inData, int mechanismType);
    void connectTermsSlots();
    // The service id the core holds for the client, or "kest" for a client
    // it does not know.
    QString termsService(const QString &consumerKey) const;

    // Identity, time and signature queries.
    void processUserIdRequest(const SignOn::SessionData &inData);
    void processLoginIdRequest(const SignOn::SessionData &inData);
    void processEmailIdRequest(const SignOn::SessionData &inData);
    void processZuaAccountIdRequest(const SignOn::SessionData &inData);
    void processServerUTCTimeRequest(const SignOn::SessionData &inData);
    void processTimeSinceLastManualLoginRequest(const SignOn::SessionData &inData);
    void processSignatureRequest(const SignOn::SessionData &inData);
    // Runs the query checks; emits the error and returns false when one fails.
    bool checkQuery(const KestAuthSessionData &request, bool termsMatter);

    // The checks of the mechanisms that work for a registered client, in
    // order: secret, known client, trusted client, and a token when needed.
    // 0 when they pass, else the error code.
    int validateClient(const KestAuthSessionData &request, bool needsToken) const;
    void emitError(int code);

    // The state kept in the daemon's store (statekeeping.cpp).
    // A process with empty memory keeps the first stored state a request
    // brings; the client of each request is then taken back from it when the
    // request proves the client's consumer secret. A restored client's proxy
    // is the request's `proxyUrl` when it brings one, else its stored one.
    void takeStoredState(const SignOn::SessionData &inData, const std::optional<QString> &proxyUrl);
    // Emits store() with the whole state when it differs from what was
    // stored last. Runs before every answer, and on the core's own changes
    // between requests: at most one store() per request or timer event.
    void persistState();
    void onAnswered();
    void onCoreStateChanged();
    // The request as a result: never with the stored state the daemon merged
    // into it, which holds every client's tokens.
    static KestAuthSessionData echoOf(const SignOn::SessionData &inData);

    KestAuthDataProcessor *dataProcessor = nullptr;
    bool storedStateSettled = false; // no later stored state is taken
    bool answering = false;          // a request is waiting for its answer
    // StoredState::content() of the last store(); at first that of nothing, so
    // that a process that learns nothing stores nothing, and a stored state it
    // cannot read stays as it is.
    QByteArray storedContent;
    int storedManualLoginTime = 0;
    // The core's storedStateRevision() at the last comparison; a change the
    // core reports by signal (a timer's) is compared whatever the revision.
    quint64 storedRevision = 0;
    bool coreReportedChange = false;

    QStringList mechanismList;
    QStringList privateMechanismList;
    bool manualSignIn = false;
    int manualLoginTime = 0;
    int pendingUiRequest = 0;
    QString cachedNewPassword;
    QString dialogSecret;
    QString lastLoginSecret;
};

} // namespace KestZuASignOn
