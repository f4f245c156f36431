// The account operations of the session core: each sends one request for a
// client, keeps it for a resend, and turns its answer into one completion
// signal.

#include "core/kestauthdataprocessor.h"

#include "core/logging.h"
#include "core/zuaclientsessiondata.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "network/zazavizerrorcode.h"
#include "rest/oauthrequest.h"
#include "rest/timestampmanager.h"

namespace KestZuASignOn {

using namespace ZuaRestHandler;

// Connects each response signal of requestHandler to the slot that finishes that operation.
// Calling this twice would connect every slot again and handle each answer twice.
void KestAuthDataProcessor::connectAccountResponses()
{
    connect(&requestHandler, &RESTRequestHandler::accountRegistrationResponse, this,
            &KestAuthDataProcessor::processRegistrationResponse);
    connect(&requestHandler, &RESTRequestHandler::downloadProfileResponse, this,
            &KestAuthDataProcessor::onProfileDownloadedResponse);
    connect(&requestHandler, &RESTRequestHandler::setUserIdResponse, this,
            &KestAuthDataProcessor::onSetUserIdResponse);
    connect(&requestHandler, &RESTRequestHandler::updateSecurityQuestionResponse, this,
            &KestAuthDataProcessor::onUpdateSecurityQuestionResponse);
    connect(&requestHandler, &RESTRequestHandler::retrieveSecurityQuestionResponse, this,
            &KestAuthDataProcessor::onRetrieveSecurityQuestionResponse);
    connect(&requestHandler, &RESTRequestHandler::changePasswordResponse, this,
            &KestAuthDataProcessor::processChangePasswordResponse);
    connect(&requestHandler, &RESTRequestHandler::passwordResetResponse, this,
            &KestAuthDataProcessor::processPasswordResetResponse);
    connect(&requestHandler, &RESTRequestHandler::updateDeviceInfoResponse, this,
            &KestAuthDataProcessor::processUpdateDeviceInfoResponse);
    connect(&requestHandler, &RESTRequestHandler::userNameAvailabilityResponse, this,
            &KestAuthDataProcessor::onUserNameAvailabilityResponse);
    connect(&requestHandler, &RESTRequestHandler::retrieveSecQueListResponse, this,
            &KestAuthDataProcessor::onSecurityQuestionListResponse);
}

// Logs the key and returns null when no client is registered under it; callers turn the null into
// -1.
const ZuaClientSessionData *KestAuthDataProcessor::clientFor(const QString &consumerKey) const
{
    const ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        qCCritical(lcCore).noquote() << QStringLiteral("Unable to find client with Consumer key = %1").arg(consumerKey);
    return session;
}

// Returns -1 for an unknown client without sending anything. Otherwise it hands sendAndCache a
// callback that binds the client's server base URL to send, together with failureMessage, and
// returns sendAndCache's result.
int KestAuthDataProcessor::sendForClient(const QString &consumerKey, const AccountSend &send,
                                         const char *failureMessage)
{
    const ZuaClientSessionData *session = clientFor(consumerKey);
    if (!session)
        return -1;
    const QString baseUrl = session->serverBaseUrl;
    return sendAndCache([&](OAuthRequest **request) { return send(baseUrl, request); }, failureMessage);
}

bool KestAuthDataProcessor::settleResponse(const RESTResponseBase &response)
{
    // The clock-skew check comes first, so a resent request keeps its cached copy. A false return
    // tells the caller not to emit anything for this answer.
    if (resendIfClockSkewed(response))
        return false;
    removeCachedRequest(response.requestId);
    return true;
}

// --- Registration -----------------------------------------------------------

int KestAuthDataProcessor::registerAccount(const QString &consumerKey, const RegistrationInfoData &info)
{
    // The captcha id and the service tag are read from info itself rather than passed in
    // separately.
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendRegisterAccountRequest(*this, info, info.captchaId, info.serviceTag,
                                                             consumerKey, baseUrl, request);
        },
        "Failed to send the register account request");
}

void KestAuthDataProcessor::processRegistrationResponse(const RegistrationResponse &response)
{
    // A resent registration changes nothing and emits nothing.
    if (resendIfClockSkewed(response))
        return;
    // Only a successful answer changes stored state: account, token, time stamp, refresh setup and
    // terms, in that order. The cached request is removed and registrationCompleted is emitted
    // whatever the error code.
    if (response.errorCode == ZazavizSuccess) {
        updateUserData(response.accountId, response.accountInfo);
        updateTokenData(response.consumerKey, response.tokenInfo);
        timeStampManager->syncToTime(response.tokenInfo.authenticationTime);
        updateTokenRefreshSetup(response.consumerKey, response.tokenInfo);
        updateAllTermsAsAccepted(response.consumerKey);
    }
    removeCachedRequest(response.requestId);
    emit registrationCompleted(response.consumerKey, response.errorCode);
}

// Returns -1 for an unknown client. Otherwise it sets all three acceptance flags, whatever their
// earlier values, and records the stored change.
int KestAuthDataProcessor::updateAllTermsAsAccepted(const QString &consumerKey)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    session->termsInfo.hasAcceptedTos = true;
    session->termsInfo.hasAcceptedPrivacyPolicy = true;
    session->termsInfo.hasAcceptedServiceSpecificTos = true;
    noteStoredChange();
    return 0;
}

// --- Profile download -------------------------------------------------------

int KestAuthDataProcessor::downloadProfile(const QString &consumerKey, ProfileDownloadPurpose purpose)
{
    // An out-of-range purpose is rejected before profileDownloadPurpose is touched.
    if (purpose < ProfileForClient || purpose > ProfileForTermsUrlsQuery)
        return -1;
    // Set before sending, and left set when the send fails: the next profile
    // answer is read by it.
    profileDownloadPurpose = purpose;
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendDownloadProfileRequest(*this, userData.accountId, consumerKey, baseUrl,
                                                             request);
        },
        "Failed to send the download profile request");
}

void KestAuthDataProcessor::onProfileDownloadedResponse(const DownloadProfileResponse &response)
{
    // A resent request returns here, so the purpose stays set for the answer to the resend.
    if (!settleResponse(response))
        return;
    // The purpose is read and reset before any signal is emitted, so a slot that starts another
    // download from within the signal keeps the purpose it sets. An answer that arrives with no
    // download pending finds ProfileDownloadNone and reaches the default branch.
    const ProfileDownloadPurpose purpose = profileDownloadPurpose;
    profileDownloadPurpose = ProfileDownloadNone;
    switch (purpose) {
    case ProfileForClient:
        emit profileDownloaded(response.consumerKey, response.errorCode, response.profile);
        break;
    case ProfileForTermsAcceptance:
        emit profileToRetrieveDataForTOS(response.consumerKey, response.errorCode, response.profile);
        break;
    case ProfileForTermsUrlsQuery:
        emit profileToRetrieveDataForTOSUrlsQuery(response.consumerKey, response.errorCode, response.profile);
        break;
    default:
        qCCritical(lcCore) << "Unexpected profile downloaded response... Not sure, if it will make the plugin hang!!";
        break;
    }
}

// --- User name, security question, password, device ------------------------

int KestAuthDataProcessor::setUserId(const QString &consumerKey, const QString &userId)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            // The account id comes from the processor's single userData, not from the client's
            // session; the account operations below do the same.
            return requestHandler.sendSetUserNameRequest(*this, userId, userData.accountId, consumerKey, baseUrl,
                                                         request);
        },
        "Failed to send the Set user id request");
}

void KestAuthDataProcessor::onSetUserIdResponse(const DownloadProfileResponse &response)
{
    if (resendIfClockSkewed(response))
        return;
    // The stored user name is replaced only on success, using the profile the service returns;
    // userNameUpdated fires either way.
    if (response.errorCode == ZazavizSuccess)
        updateUserName(response.profile.userName());
    removeCachedRequest(response.requestId);
    emit userNameUpdated(response.consumerKey, response.errorCode);
}

int KestAuthDataProcessor::updateSecurityQuestion(const QString &consumerKey, const ProfileInfo &info)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendUpdateSecurityQuestionRequest(*this, info, userData.accountId, consumerKey,
                                                                    baseUrl, request);
        },
        "Failed to send the Update security Question request");
}

void KestAuthDataProcessor::onUpdateSecurityQuestionResponse(const RESTResponseBase &response)
{
    // Emits only when the answer was not resent for clock skew, and passes the error code through
    // unchanged.
    if (settleResponse(response))
        emit securityQuestionUpdated(response.consumerKey, response.errorCode);
}

int KestAuthDataProcessor::changeUserPassword(const QString &consumerKey, const QString &newPassword)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendChangePasswordRequest(*this, userData.accountId, newPassword, consumerKey,
                                                            baseUrl, request);
        },
        "Failed to send the change password request");
}

void KestAuthDataProcessor::processChangePasswordResponse(const RESTResponseBase &response)
{
    // The user record keeps the old password: the plugin hands the new one to
    // the client, whose next sign-in brings it.
    if (settleResponse(response))
        emit userPasswordChanged(response.consumerKey, response.errorCode);
}

int KestAuthDataProcessor::updateDeviceInfo(const QString &consumerKey)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendUpdateDeviceInfoRequest(*this, consumerKey, userData.accountId, baseUrl,
                                                              request);
        },
        "Failed to send the update device info request");
}

void KestAuthDataProcessor::processUpdateDeviceInfoResponse(const RESTResponseBase &response)
{
    // As with the other settled answers, a resent request emits nothing here.
    if (settleResponse(response))
        emit updateDeviceInfoCompleted(response.consumerKey, response.errorCode);
}

// --- Password recovery ------------------------------------------------------

int KestAuthDataProcessor::retrieveSecurityQuestion(const QString &securityToken, const QString &consumerKey,
                                                    const QString &language, const QString &userId)
{
    // The service asks only for the user; the security token is for the reset.
    Q_UNUSED(securityToken);
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendRetrieveSecurityQuestionRequest(*this, consumerKey, userId, language,
                                                                      baseUrl, request);
        },
        "Failed to send the retrieve security question request");
}

void KestAuthDataProcessor::onRetrieveSecurityQuestionResponse(const SecurityQuestionResponse &response)
{
    // A resent request emits nothing.
    if (!settleResponse(response))
        return;
    // Only the id, the text and the user name are copied into the structure the client receives.
    // On an error they are passed on as the response holds them.
    SecurityQuestionData question;
    question.passwordQuestionId = response.securityQuestion.passwordQuestionId;
    question.passwordQuestionText = response.securityQuestion.passwordQuestionText;
    question.username = response.securityQuestion.username;
    emit securityQuestionRetrieved(response.consumerKey, response.errorCode, question);
}

int KestAuthDataProcessor::resetPassword(const QString &securityToken, const QString &answer,
                                         const QString &newPassword, const QString &consumerKey,
                                         const QString &language, const QString &userId)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            // Unlike retrieveSecurityQuestion, this request carries the security token, the answer
            // and the new password.
            return requestHandler.sendResetPasswordRequest(*this, consumerKey, userId, securityToken, answer,
                                                           newPassword, language, baseUrl, request);
        },
        "Failed to send the reset password request");
}

void KestAuthDataProcessor::processPasswordResetResponse(const RESTResponseBase &response)
{
    if (settleResponse(response))
        emit passwordResetCompleted(response.consumerKey, response.errorCode);
}

// --- Queries while an account is being created ------------------------------

int KestAuthDataProcessor::checkUserNameAvailability(const QString &consumerKey, const QString &userName)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendisUserIdAvailRequest(*this, userName, consumerKey, baseUrl, request);
        },
        "Failed to send the user name availability request");
}

void KestAuthDataProcessor::onUserNameAvailabilityResponse(const UserNameAvailabilityResponse &response)
{
    // available and suggestions are passed on as the response holds them, whatever the error code.
    if (settleResponse(response))
        emit userNameAvailabilityChecked(response.consumerKey, response.errorCode, response.available,
                                         response.suggestions);
}

// Sent without a request out-parameter or sendAndCache, so nothing is cached for a resend. The
// answer carries no consumer key, so the asking client is remembered in questionListClient, and
// only after the send succeeds. A second call before the answer replaces it: if A asks and then B
// asks, the first answer goes to B, and the second finds no client and is dropped with a warning.
int KestAuthDataProcessor::retrieveSecurityQuestionList(const QString &consumerKey, const QString &language)
{
    const ZuaClientSessionData *session = clientFor(consumerKey);
    if (!session)
        return -1;
    // Any nonzero return from the handler counts as a failed send and leaves questionListClient
    // unchanged.
    if (requestHandler.sendRetrieveSecQueListRequest(*this, language, consumerKey, session->serverBaseUrl) != 0) {
        qCCritical(lcCore) << "Failed to send the security question list request";
        return -1;
    }
    questionListClient = consumerKey;
    return 0;
}

void KestAuthDataProcessor::onSecurityQuestionListResponse(int errorCode, const QVariantMap &questions)
{
    // questionListClient is cleared before the signal is emitted, so each remembered query gets at
    // most one answer and a slot may start a new query from within the signal.
    const QString client = questionListClient;
    questionListClient.clear();
    if (client.isEmpty()) {
        qCWarning(lcCore) << "Security question list received, but nobody asked for it";
        return;
    }
    emit securityQuestionListRetrieved(client, errorCode, questions);
}

} // namespace KestZuASignOn
