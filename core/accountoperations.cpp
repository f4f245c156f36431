// The account operations of the session core: each sends one request for a
// client, keeps it for a resend, and turns its answer into one completion
// signal.

#include "core/kestauthdataprocessor.h"

#include "core/logging.h"
#include "core/zuaclientsessiondata.h"
#include "rest/oauthrequest.h"

namespace KestZuASignOn {

using namespace ZuaRestHandler;

void KestAuthDataProcessor::connectAccountResponses()
{
    connect(&requestHandler, &RESTRequestHandler::downloadProfileResponse, this,
            &KestAuthDataProcessor::onProfileDownloadedResponse);
}

const ZuaClientSessionData *KestAuthDataProcessor::clientFor(const QString &consumerKey) const
{
    const ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        qCCritical(lcCore).noquote() << QStringLiteral("Unable to find client with Consumer key = %1").arg(consumerKey);
    return session;
}

// --- Profile download -------------------------------------------------------

int KestAuthDataProcessor::downloadProfile(const QString &consumerKey, ProfileDownloadPurpose purpose)
{
    if (purpose < ProfileForClient || purpose > ProfileForTermsUrlsQuery)
        return -1;
    // Set before sending, and left set when the send fails: the next profile
    // answer is read by it.
    profileDownloadPurpose = purpose;
    const ZuaClientSessionData *session = clientFor(consumerKey);
    if (!session)
        return -1;
    const QString baseUrl = session->serverBaseUrl;
    return sendAndCache(
        [&](OAuthRequest **request) {
            return requestHandler.sendDownloadProfileRequest(*this, userData.accountId, consumerKey, baseUrl,
                                                             request);
        },
        "Failed to send the download profile request");
}

void KestAuthDataProcessor::onProfileDownloadedResponse(const DownloadProfileResponse &response)
{
    if (resendIfClockSkewed(response))
        return;
    removeCachedRequest(response.requestId);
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

} // namespace KestZuASignOn
