// Sign-in and token mechanisms: "initialise", "signIn",
// "privateMechanism_ensureToken", "token", "close", "privateMechanism_signOut",
// and the completion of a sign-in.

#include "core/kestauthdataprocessor.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthpluginprivatedata.h"
#include "plugin/kestauthsessiondata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/mechanismtype.h"

namespace KestZuASignOn {

namespace {
// Service id registered when a request names none.
const QString kDefaultService = QStringLiteral("kest");
// UiPolicy value with which a caller demands a typed password, so a remembered dialog password is
// not reused.
constexpr int kUiPolicyRequestPassword = 1;

// The manual login time the request carries, in seconds since the epoch, read through the
// private-data view.
int manualLoginTimeOf(const SignOn::SessionData &inData)
{
    return inData.data<KestAuthPluginPrivateData>().ManualLoginTimeInSecondsSinceEpoch();
}
} // namespace

int KestAuthPlugin::registerClient(const KestAuthSessionData &request)
{
    // An empty KestService falls back to the default, and ServerUrlValue is passed through as
    // given.
    const QString service = request.KestService().isEmpty() ? kDefaultService : request.KestService();
    // Any non-zero result of the core becomes OperationFailed, so the core's own code is not
    // passed on.
    if (dataProcessor->registerNewClient(request.ConsumerKey(), request.ConsumerSecret(), service,
                                         request.ServerUrlValue())
        != 0)
        return KestZuADefs::OperationFailed;
    return 0;
}

// Returns 0 when the caller may act for the consumer key. An unknown key that comes with a secret
// is registered on the spot, and a known key must match its secret.
int KestAuthPlugin::registerOrCheckOwner(const KestAuthSessionData &request)
{
    const QString key = request.ConsumerKey();
    if (key.isEmpty())
        return KestZuADefs::MissingConsumerKey;
    if (!dataProcessor->isValidClientKey(key))
        return request.ConsumerSecret().isEmpty() ? int(KestZuADefs::MissingInputData) : registerClient(request);
    if (!dataProcessor->isTrustedClient(key, request.ConsumerSecret()))
        return KestZuADefs::UntrustedClient;
    return 0;
}

void KestAuthPlugin::processInitializeRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    // Both key and secret are required here and registration runs without the ownership check that
    // sign-in makes.
    if (request.ConsumerKey().isEmpty() || request.ConsumerSecret().isEmpty())
        return emitError(KestZuADefs::MissingInputData);
    if (const int error = registerClient(request))
        return emitError(error);
    // Adopts the manual login time the request brings, replacing the one in memory.
    manualLoginTime = manualLoginTimeOf(inData);

    // echoOf drops the stored state key, so the daemon's merged state is not sent back.
    KestAuthSessionData result = echoOf(inData); // the request echoed back
    result.setMechanismType(MechanismInitialise);
    emit this->result(result);
}

void KestAuthPlugin::processSignInRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    // A new sign-in drops the client's token: only the client itself, which
    // knows its secret, may do that.
    if (const int error = registerOrCheckOwner(request))
        return emitError(error);
    // Checked after ownership, so an untrusted client gets UntrustedClient rather than
    // MissingInputData.
    if (inData.UserName().isEmpty())
        return emitError(KestZuADefs::MissingInputData);

    // Example: with an empty Secret, UiPolicy 0, and dialogSecret equal to lastLoginSecret, the
    // dialog password is reused. If the two differ, if dialogSecret is empty, or if UiPolicy is 1,
    // the request fails with MissingPassword.
    QString secret = inData.Secret();
    if (secret.isEmpty()) {
        // Without a password only the one typed into the dialog for the
        // current login may be reused, and never when the password is demanded.
        if (inData.UiPolicy() == kUiPolicyRequestPassword || dialogSecret.isEmpty() || dialogSecret != lastLoginSecret)
            return emitError(KestZuADefs::MissingPassword);
        secret = dialogSecret;
    }
    // A zero return only means the request was sent, and the outcome arrives later.
    if (const int error = startSignIn(inData, inData.UserName(), secret))
        emitError(error);
}

int KestAuthPlugin::startSignIn(const SignOn::SessionData &inData, const QString &userName, const QString &secret)
{
    const QString key = inData.data<KestAuthSessionData>().ConsumerKey();
    // The old sign-in data goes before the new request is sent, so a failure after this point
    // leaves the client without it.
    if (dataProcessor->clearClientSignInData(key) != 0)
        return KestZuADefs::OperationFailed;
    // Set before sending because onSignInFinished reads manualSignIn when the answer comes.
    manualLoginTime = manualLoginTimeOf(inData);
    manualSignIn = inData.data<KestAuthSessionData>().ManualSignIn();

    emit statusChanged(PLUGIN_STATE_SENDING, QStringLiteral("Sending signIn request to SSO Server"));
    if (dataProcessor->signInClient(key, userName, secret) != 0)
        return KestZuADefs::OperationFailed;
    emit statusChanged(PLUGIN_STATE_WAITING, QStringLiteral("Waiting signIn response from SSO Server"));
    return 0;
}

// When the client already has a token, answers at once through onSignInFinished. Otherwise it
// signs in, which may open the sign-in dialog.
void KestAuthPlugin::processEnsureTokenRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    // Error code 0 runs the full success path, so the caller still gets the sign-in result, or the
    // terms chain when terms are pending.
    if (dataProcessor->isTokenExisting(request.ConsumerKey()))
        return onSignInFinished(request.ConsumerKey(), 0);
    processEnsureTokenRequestWithSignIn(inData);
}

void KestAuthPlugin::processEnsureTokenRequestWithSignIn(const SignOn::SessionData &inData)
{
    const QString key = inData.data<KestAuthSessionData>().ConsumerKey();
    // Key and user name are checked here because this path does not pass through
    // registerOrCheckOwner.
    if (key.isEmpty())
        return emitError(KestZuADefs::MissingConsumerKey);
    if (inData.UserName().isEmpty())
        return emitError(KestZuADefs::MissingInputData);

    QString secret = inData.Secret();
    // Unlike signIn, UiPolicy is not consulted, and a missing or stale password opens the dialog
    // instead of failing.
    if (secret.isEmpty()) {
        // The sign-in dialog asks for it; its answer runs "signIn".
        if (dialogSecret.isEmpty() || dialogSecret != lastLoginSecret)
            return processLaunchSignInUiRequest(inData);
        secret = dialogSecret;
    }
    if (const int error = startSignIn(inData, inData.UserName(), secret))
        emitError(error);
}

void KestAuthPlugin::processTokenRquest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    const QString key = request.ConsumerKey();
    // Checked after the client, so an invalid client sees its own error first.
    if (dataProcessor->isTermsAcceptancePending(key))
        return emitError(KestZuADefs::TermsAcceptancePending);
    QString token;
    // A non-zero result of the core becomes OperationFailed.
    if (dataProcessor->token(key, token) != 0)
        return emitError(KestZuADefs::OperationFailed);

    // Starts from the echoed request, so the caller's own keys come back with the token.
    KestAuthSessionData result = echoOf(inData);
    result.setToken(token);
    result.setMechanismType(MechanismToken);
    result.setConsumerKey(key);
    emit this->result(result);
}

void KestAuthPlugin::processCloseRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString key = request.ConsumerKey();

    // A fresh result, not an echo: only the consumer key, the mechanism type and the default keys.
    KestAuthSessionData result;
    result.setConsumerKey(key);
    result.setMechanismType(MechanismClose);
    // With no token there is nothing to delete at the service, so the client is removed locally
    // and answered at once.
    if (!dataProcessor->isTokenExisting(key)) {
        dataProcessor->removeClient(key);
        emit this->result(result);
        return;
    }
    emit statusChanged(PLUGIN_STATE_SENDING, QStringLiteral("Sending delete token request to Server"));
    // With a token, the answer is sent only when closeClientSession returns zero, and this path
    // does not remove the client.
    if (dataProcessor->closeClientSession(key) != 0)
        return emitError(KestZuADefs::OperationFailed);
    emit this->result(result);
}

void KestAuthPlugin::processSignOutRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    // Removes every client, not only the requesting one.
    dataProcessor->removeAllClients();

    KestAuthSessionData result;
    result.setMechanismType(MechanismSignOut);
    result.setConsumerKey(request.ConsumerKey());
    result.setSecret(QString()); // the daemon is to forget the stored password
    emit this->result(result);
}

// Collects the account details the core holds after a sign-in. The token, user id and secret are
// added by onSignInFinished, and only when no terms are pending.
KestAuthSessionData KestAuthPlugin::signedInResult(const QString &consumerKey, int mechanismType) const
{
    KestAuthSessionData result;
    result.setConsumerKey(consumerKey);
    result.setMechanismType(mechanismType);
    result.setZuaAccountId(dataProcessor->accountId());
    result.setEmailAddress(dataProcessor->emailAddress());
    result.setEmailAddressVerified(dataProcessor->isEmailAddressVerified());
    result.setLoginId(dataProcessor->loginId());
    result.setMobilePhoneNumber(dataProcessor->mobileNumber());
    result.setMobilePhoneNumberVerified(dataProcessor->isMobileNumberVerified());
    result.setServerUTCTime(dataProcessor->serverUTCTime());
    return result;
}

void KestAuthPlugin::onSignInFinished(const QString &consumerKey, int errorCode)
{
    // A failed sign-in clears manualSignIn, so a later completion does not record a manual login
    // time for it.
    if (errorCode != 0) {
        manualSignIn = false;
        return emitError(errorCode);
    }
    KestAuthSessionData result = signedInResult(consumerKey, MechanismSignIn);

    // The token is read before the terms check, so a missing token fails the request even when
    // terms are pending.
    QString token;
    if (dataProcessor->token(consumerKey, token) != 0)
        return emitError(KestZuADefs::OperationFailed);

    // Only a manual sign-in moves the manual login time, to the server's clock in seconds.
    if (manualSignIn)
        manualLoginTime = int(dataProcessor->serverUTCTime().toSecsSinceEpoch());
    manualSignIn = false;
    persistState(); // the new token and user, stored even while the terms flow goes on

    if (dataProcessor->isTermsAcceptancePending(consumerKey)) {
        // The user has terms of service to accept before the token may be
        // used: the terms chain (termshandlers.cpp) answers the request.
        if (dataProcessor->downloadProfile(consumerKey, ProfileForTermsAcceptance) != 0)
            emitError(KestZuADefs::OperationFailed);
        return;
    }
    // Only when no terms are pending does the caller get the token, the user id and the login
    // secret.
    result.setToken(token);
    result.setUserId(dataProcessor->userId());
    result.setSecret(dataProcessor->loginSecret());
    // Remembered so that a later signIn without a password may reuse a dialog password only if it
    // matches this one.
    lastLoginSecret = dataProcessor->loginSecret();
    emit this->result(result);
}

} // namespace KestZuASignOn
