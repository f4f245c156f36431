// The session core's terms-of-service operations: the URLs of the terms
// documents, recording the user's acceptance and reading it back.

#include "core/kestauthdataprocessor.h"

#include "core/logging.h"
#include "core/zuaclientsessiondata.h"
#include "platform/localeutils.h"
#include "rest/oauthrequest.h"

namespace KestZuASignOn {

using namespace ZuaRestHandler;

namespace {

// Each URL is read from its own key in the response's services; if a key is missing, that URL is
// left empty.
termsAcceptanceUrls urlsFrom(const TermsUrlsResponse &response)
{
    termsAcceptanceUrls urls;
    urls.tosUrl = response.services.value(QStringLiteral("tosUrl")).toString();
    urls.serviceUrl = response.services.value(QStringLiteral("serviceUrl")).toString();
    urls.privacyPolicyUrl = response.services.value(QStringLiteral("privacyPolicyUrl")).toString();
    urls.serviceSpecificTosUrl = response.services.value(QStringLiteral("serviceSpecificTosUrl")).toString();
    return urls;
}

} // namespace

// Sends the request handler's three terms answers to the slots below. A connection made twice
// would deliver each answer twice.
void KestAuthDataProcessor::connectTermsResponses()
{
    connect(&requestHandler, &RESTRequestHandler::retrieveTOSResponse, this,
            &KestAuthDataProcessor::processRetrieveTermsUrlResponse);
    connect(&requestHandler, &RESTRequestHandler::updateTermsAcceptanceResponse, this,
            &KestAuthDataProcessor::processUpdateTermsAcceptanceResponse);
    connect(&requestHandler, &RESTRequestHandler::retrieveTermsAcceptanceResponse, this,
            &KestAuthDataProcessor::processRetrieveTermsAcceptanceResponse);
}

// Only one purpose is kept. It is set here before sending, read when the URL answer arrives, and
// reset only after that answer has been accepted.
int KestAuthDataProcessor::retrieveTermsUrls(const QString &consumerKey, const QString &countryCode,
                                             const QString &languageCode, TermsUrlRetrievalPurpose purpose,
                                             const QString &service)
{
    termsUrlRetrievalPurpose = purpose;
    // Kept like every other request, so that a refusal for a wrong clock is
    // resent and the request still gets its one answer.
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            // The terms are asked for in HTML. The handler takes the language code before the
            // country code.
            return requestHandler.sendretrieveTOSRequest(*this, service, languageCode, countryCode,
                                                         TermsFormatHtml, consumerKey, baseUrl, request);
        },
        "Failed to send the retrieveTermsUrls request");
}

int KestAuthDataProcessor::retrieveTermsUrls(const QString &consumerKey, QLocale::Country country,
                                             QLocale::Language language, TermsUrlRetrievalPurpose purpose,
                                             const QString &service)
{
    // Turns the locale enums into the code strings that the string overload sends.
    return retrieveTermsUrls(consumerKey, LocaleUtils::countryToCode(country), LocaleUtils::languageToCode(language),
                             purpose, service);
}

void KestAuthDataProcessor::processRetrieveTermsUrlResponse(const TermsUrlsResponse &response)
{
    // An answer that settleResponse refuses is dropped here, and the stored purpose stays as it
    // is.
    if (!settleResponse(response))
        return;
    const termsAcceptanceUrls urls = urlsFrom(response);
    // The purpose chooses the signal: a client's own request gets termsUrlsRetreivedAsPerRequest,
    // and a sign-in's terms dialog gets termsUrlsRetreived. With no purpose set, the answer is
    // only logged. The error code goes along with the URLs, which may be empty.
    switch (termsUrlRetrievalPurpose) {
    case TermsUrlsAsPerRequest:
        emit termsUrlsRetreivedAsPerRequest(response.consumerKey, response.errorCode, urls);
        break;
    case TermsUrlsForTosAcceptance:
        emit termsUrlsRetreived(response.consumerKey, response.errorCode, urls);
        break;
    default:
        qCCritical(lcCore) << "Unexpected terms url downloaded response... Not sure, if it will make the plugin hang!!";
        break;
    }
    // Resetting means that a later answer with no matching request falls into the default branch.
    termsUrlRetrievalPurpose = TermsUrlsNone;
}

// All three flags are set to accepted. The request is sent for the signed-in account, whose id is
// empty while nobody has signed in.
int KestAuthDataProcessor::acceptAllTermsOfService(const QString &consumerKey)
{
    TermsAcceptanceData terms;
    terms.termsOfServiceAccepted = true;
    terms.serviceTermsAccepted = true;
    terms.privacyPolicyAccepted = true;
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendUpdateTermsAcceptanceRequest(*this, terms, userData.accountId, consumerKey,
                                                                   baseUrl, request);
        },
        "Failed to send the update terms acceptance request");
}

void KestAuthDataProcessor::processUpdateTermsAcceptanceResponse(const RESTResponseBase &response)
{
    // The session's flags change only with the status read back afterwards.
    if (settleResponse(response))
        emit termsAcceptanceStatusUpdated(response.consumerKey, response.errorCode);
}

// The answer comes back through processRetrieveTermsAcceptanceResponse, which stores the record in
// the client's session.
int KestAuthDataProcessor::retrieveTermsOfServiceAcceptanceStatus(const QString &consumerKey,
                                                                  const QString &language)
{
    return sendForClient(
        consumerKey,
        [&](const QString &baseUrl, OAuthRequest **request) {
            return requestHandler.sendRetrieveTermsAcceptanceRequest(*this, userData.accountId, language,
                                                                     consumerKey, baseUrl, request);
        },
        "Failed to send the retrieve TOS status ");
}

void KestAuthDataProcessor::processRetrieveTermsAcceptanceResponse(const TermsAcceptanceStatusResponse &response)
{
    if (!settleResponse(response))
        return;
    // Whatever the error code: the record the response carries is what the
    // service last said.
    updateTermsAcceptanceData(response.consumerKey, response.termsInfo);
    // This is emitted even when updateTermsAcceptanceData found no session for the key, because
    // its result is not checked.
    emit termsAcceptanceStatusRetrieved(response.consumerKey, response.errorCode);
}

// Returns -1 and changes nothing for an unknown consumer key. Otherwise it replaces the whole
// terms record and calls noteStoredChange, since the terms flags are part of each client's stored
// entry.
int KestAuthDataProcessor::updateTermsAcceptanceData(const QString &consumerKey, const TermsInfoData &terms)
{
    ZuaClientSessionData *session = getClientData(consumerKey);
    if (!session)
        return -1;
    session->termsInfo = terms;
    noteStoredChange();
    return 0;
}

} // namespace KestZuASignOn
