#pragma once

#include "network/consentqueryvariant.h"
#include "network/preaccountinfo.h"
#include "network/requestinfodata.h"
#include "network/responserecords.h"

#include <QDomNode>
#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ZuaRestHandler {

class HttpResponse;

// Turns one raw answer of the account service into one typed response: takes
// the server's clock from the "Date:" header, folds the transport error and
// the service's error document into one error code, fills the record of the
// request type and emits its signal. Every answered request gives exactly one
// signal; a registration gives two (the int-style one first).
class NetworkResponseProcessor : public QObject
{
    Q_OBJECT

public:
    explicit NetworkResponseProcessor(QObject *parent = nullptr);
    ~NetworkResponseProcessor() override;

    // 0 when handled, -1 for a null response or a type outside 1 to 26.
    int processResponseFromServer(int requestType, HttpResponse *response);

    int checkForErrorResponses(HttpResponse *response, QDomNode &root, RequestInfoData &info);
    int parseErrorResponseXml(RequestInfoData &info, const QString &data, QDomNode &root);
    int updateResponseWithBasicData(HttpResponse *response, RESTResponseBase &record, RequestInfoData info);
    void retrieveServerTimeFromResponse(HttpResponse *response);
    int convertNetworkErrorCodeToZazavizErrorCode(QNetworkReply::NetworkError error);

signals:
    void signInResponse(ZuaRestHandler::TokenCreationResponse response);
    void accountRegistrationResponse(ZuaRestHandler::RegistrationResponse response);
    void tokenRefreshResponse(ZuaRestHandler::TokenRefreshResponse response);
    void tokenDeletionResponse(ZuaRestHandler::RESTResponseBase response);
    void userNameAvailabilityResponse(ZuaRestHandler::UserNameAvailabilityResponse response);
    // The image's encoded bytes (PNG, JPEG, ...), for the client to decode:
    // the plugin process has no GUI application and decodes no images.
    void retrieveCaptchaImageResponse(int error, QByteArray image, QString captchaId);
    void registerAccountResponse(int error);
    void retrieveSecQueListResponse(int error, QVariantMap list);
    void detectPreAccountResponse(int error, ZuaRestHandler::PreAccountInfo info);
    void retrieveTOSResponse(ZuaRestHandler::TermsUrlsResponse tosUrls);
    void emailIdAvailabilityResponse(int error);
    void queryMarketingVariantResponse(int error, ZuaRestHandler::ConsentQueryVariant variantType);
    void downloadProfileResponse(ZuaRestHandler::DownloadProfileResponse response);
    void requestPasswordResetResponse(int error);
    void retrieveSecurityQuestionResponse(ZuaRestHandler::SecurityQuestionResponse response);
    void updateSecurityQuestionResponse(ZuaRestHandler::RESTResponseBase response);
    void setUserIdResponse(ZuaRestHandler::DownloadProfileResponse response);
    void updateTermsAcceptanceResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveTermsAcceptanceResponse(ZuaRestHandler::TermsAcceptanceStatusResponse responseData);
    void updateDeviceInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void changePasswordResponse(ZuaRestHandler::RESTResponseBase response);
    void passwordResetResponse(ZuaRestHandler::RESTResponseBase response);

    // The marketing-consent, contacts and profile-update requests can be sent
    // too; their answers carry the outcome only, so that no sent request goes
    // unanswered.
    void retrieveMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void updateMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateProfileResponse(ZuaRestHandler::RESTResponseBase response);

private:
    // The outcome of classifying one response: its error code and text, and
    // the document root that the parsers read on success.
    struct Classified
    {
        RequestInfoData info;
        QDomNode root;
        bool succeeded() const { return info.errorCode == 0; }
    };
    Classified classify(HttpResponse *response);
    // The same, for answers that must carry a document of the service.
    Classified classifyDocument(HttpResponse *response);
    // The answers that carry nothing but their outcome.
    int emitOutcome(HttpResponse *response, void (NetworkResponseProcessor::*signal)(RESTResponseBase));

    int processSignInResponse(HttpResponse *response);
    int processTokenResponse(HttpResponse *response);
    int processUsernameAvailabilityResponse(HttpResponse *response);
    int processRetrieveCaptchaResponse(HttpResponse *response);
    int processRegisterAccountResponse(HttpResponse *response);
    int processRetrieveSecQueListResponse(HttpResponse *response);
    int processDetectPreAccountResponse(HttpResponse *response);
    int processretrieveTOSResponse(HttpResponse *response);
    int processDeleteTokenResponse(HttpResponse *response);
    int processrequestPasswordResetResponse(HttpResponse *response);
    int processEmailAvailabilityResponse(HttpResponse *response);
    int processQueryVariantResponse(HttpResponse *response);
    int processResetPasswordUsingSecurityQuestionResponse(HttpResponse *response);
    int processRetrieveSecuirtyQuestonResponse(HttpResponse *response);
    int processChangePasswordResponse(HttpResponse *response);
    int processRetrieveTermsAcceptanceResponse(HttpResponse *response);
    int processUpdateTermsAcceptanceResponse(HttpResponse *response);
    int processDownloadProfileResponse(HttpResponse *response);
    int processUpdateSecurityQuestionResponse(HttpResponse *response);
    int processSetUserNameResponse(HttpResponse *response);
    int processUpdateDeviceInfoResponse(HttpResponse *response);

};

} // namespace ZuaRestHandler
