// Terms of service: "retrieveTermsUrls", the two terms-of-acceptance
// mechanisms, and the chain that a sign-in with terms still to accept runs
// before the client gets its token: profile, terms URLs for the profile's
// country and language, terms dialog, acceptance, acceptance status.

#include "core/kestauthdataprocessor.h"
#include "plugin/dialogtext.h"
#include "plugin/kestauthplugin.h"
#include "plugin/kestauthsessionprivatedata.h"
#include "plugin/kestzuadefs.h"
#include "plugin/mechanismtype.h"

namespace KestZuASignOn {

namespace {
const QString kDefaultService = QStringLiteral("kest");
const QString kStatusLanguage = QStringLiteral("en");
constexpr int kTermsDialog = 2; // pendingUiRequest while the terms dialog is open
} // namespace

void KestAuthPlugin::connectTermsSlots()
{
    connect(dataProcessor, &KestAuthDataProcessor::profileToRetrieveDataForTOS, this,
            &KestAuthPlugin::onProfileToRetrieveDataForTOS);
    connect(dataProcessor, &KestAuthDataProcessor::termsUrlsRetreived, this,
            &KestAuthPlugin::onTermsUrlsForTOSAcceptanceRetreived);
    connect(dataProcessor, &KestAuthDataProcessor::termsAcceptanceStatusUpdated, this,
            &KestAuthPlugin::onTermsAcceptanceStatusUpdated);
    connect(dataProcessor, &KestAuthDataProcessor::termsAcceptanceStatusRetrieved, this,
            &KestAuthPlugin::onTermsAcceptanceStatusRetrieved);
    connect(dataProcessor, &KestAuthDataProcessor::termsUrlsRetreivedAsPerRequest, this,
            &KestAuthPlugin::onTermsUrlsRetreivedAsPerRequest);
    connect(dataProcessor, &KestAuthDataProcessor::profileToRetrieveDataForTOSUrlsQuery, this,
            &KestAuthPlugin::onProfileToRetrieveDataForTOSUrlsQuery);
}

QString KestAuthPlugin::termsService(const QString &consumerKey) const
{
    // A known client's service id is used as it is, even an empty one.
    QString service;
    if (dataProcessor->kestService(consumerKey, service) != 0)
        return kDefaultService;
    return service;
}

void KestAuthPlugin::processRetrieveTermsUrlsRequest(const SignOn::SessionData &inData)
{
    const auto request = inData.data<KestAuthSessionPrivateData>();
    if (const int error = validateClient(request, false))
        return emitError(error);
    const QString key = request.ConsumerKey();

    emit statusChanged(PLUGIN_STATE_SENDING, QStringLiteral("Sending terms urls  request to SSO Server"));
    if (dataProcessor->retrieveTermsUrls(key, request.TermsUrlsCountry(), request.TermsUrlsLanguage(),
                                         TermsUrlsAsPerRequest, termsService(key))
        != 0)
        return emitError(KestZuADefs::OperationFailed);
    emit statusChanged(PLUGIN_STATE_WAITING, QStringLiteral("Waiting  response from SSO Server"));
}

void KestAuthPlugin::onTermsUrlsRetreivedAsPerRequest(const QString &consumerKey, int errorCode,
                                                      const termsAcceptanceUrls &urls)
{
    if (errorCode != 0)
        return emitError(errorCode); // the service's or the transport's own code
    KestAuthSessionPrivateData result;
    result.setMechanismType(MechanismTermsUrlsRetrieved);
    result.setConsumerKey(consumerKey);
    result.setTosUrl(urls.tosUrl);
    result.setServiceUrl(urls.serviceUrl);
    result.setPrivacyPolicyUrl(urls.privacyPolicyUrl);
    result.setServiceSpecificTosUrl(urls.serviceSpecificTosUrl);
    emit this->result(result);
}

void KestAuthPlugin::processUpdateTermsOfAcceptanceRequest(const SignOn::SessionData &inData)
{
    answerTermsOfAcceptance(inData, MechanismUpdateTermsOfAcceptance);
}

void KestAuthPlugin::processRetrieveTermsOfAcceptanceRequest(const SignOn::SessionData &inData)
{
    answerTermsOfAcceptance(inData, MechanismRetrieveTermsOfAcceptance);
}

void KestAuthPlugin::answerTermsOfAcceptance(const SignOn::SessionData &inData, int mechanismType)
{
    // Both only check the client: the acceptance itself is recorded by the
    // terms dialog of a sign-in.
    const auto request = inData.data<KestAuthSessionData>();
    if (const int error = validateClient(request, true))
        return emitError(error);
    KestAuthSessionData result;
    result.setMechanismType(mechanismType);
    result.setConsumerKey(request.ConsumerKey());
    emit this->result(result);
}

// --- The chain after a sign-in with terms pending ---------------------------

void KestAuthPlugin::onProfileToRetrieveDataForTOS(const QString &consumerKey, int errorCode,
                                                   const ZuaRestHandler::ProfileInfoData &profile)
{
    if (errorCode != 0)
        return emitError(KestZuADefs::TermsStatusFailed);
    // The terms of the user's own country and language.
    if (dataProcessor->retrieveTermsUrls(consumerKey, profile.countryAsString(), profile.languageAsString(),
                                         TermsUrlsForTosAcceptance, termsService(consumerKey))
        != 0)
        emitError(KestZuADefs::OperationFailed);
}

void KestAuthPlugin::onTermsUrlsForTOSAcceptanceRetreived(const QString &consumerKey, int errorCode,
                                                          const termsAcceptanceUrls &urls)
{
    if (errorCode != 0)
        return emitError(KestZuADefs::TermsStatusFailed);
    QVariantMap dialog;
    dialog.insert(QStringLiteral("ConsumerKey"), consumerKey);
    dialog.insert(QStringLiteral("Caption"), DialogText::termsUpdateCaption());
    dialog.insert(QStringLiteral("QueryMessage"), DialogText::termsUpdateMessage(urls));
    pendingUiRequest = kTermsDialog;
    emit userActionRequired(SignOn::UiSessionData(dialog));
}

void KestAuthPlugin::onTermsAcceptanceStatusUpdated(const QString &consumerKey, int errorCode)
{
    if (errorCode != 0)
        return emitError(KestZuADefs::TermsUpdateFailed);
    if (dataProcessor->retrieveTermsOfServiceAcceptanceStatus(consumerKey, kStatusLanguage) != 0)
        emitError(KestZuADefs::OperationFailed);
}

void KestAuthPlugin::onTermsAcceptanceStatusRetrieved(const QString &consumerKey, int errorCode)
{
    if (errorCode != 0)
        return emitError(KestZuADefs::TermsStatusFailed);
    // The sign-in completes now if nothing is pending any more; otherwise
    // the chain runs again.
    onSignInFinished(consumerKey, 0);
}

// A profile download for a client's terms-URL query. Nothing starts one
// today; a client request that does gets its URLs through
// onTermsUrlsRetreivedAsPerRequest.
void KestAuthPlugin::onProfileToRetrieveDataForTOSUrlsQuery(const QString &consumerKey, int errorCode,
                                                            const ZuaRestHandler::ProfileInfoData &profile)
{
    if (errorCode != 0)
        return emitError(KestZuADefs::TermsStatusFailed);
    if (dataProcessor->retrieveTermsUrls(consumerKey, profile.country(), profile.language(), TermsUrlsAsPerRequest,
                                         termsService(consumerKey))
        != 0)
        emitError(KestZuADefs::OperationFailed);
}

} // namespace KestZuASignOn
