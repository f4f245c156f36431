/*
 * Declares the REST facade that the session core calls. Each public send operation builds its
 * request from its arguments and passes it through sendKept or sendOnce to send, which checks the
 * URL and hands the request to the owned NetworkHandler. Replies travel back the other way, as the
 * transport's signals re-emitted from here. The request and data types in the signatures are only
 * forward-declared, so including this header pulls in none of their headers. A request kept
 * through an OAuthRequest** stays usable for resendRequest until the caller deletes it. Requests
 * sent without that parameter cannot be resent.
 */
#pragma once

#include "network/consentqueryvariant.h"
#include "network/preaccountinfo.h"
#include "network/responserecords.h"
#include "rest/termsacceptancedata.h"
#include "rest/termsformat.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace ZuaRestHandler {

// These types are only referenced or pointed to below, so a forward declaration is enough; files
// that use them must include their own headers.
class ISignatureProvider;
class NetworkHandler;
class OAuthRequest;
class ProfileInfo;
struct ContactsInfo;
struct MarketingConsentInfo;
struct RegistrationInfoData;

// The session core's one entry into the REST layer: one send operation per
// service call, each building its request and handing it to the transport,
// and the transport's typed response signals re-emitted unchanged.
//
// Every operation returns 0 when the transport took the request and -1
// otherwise (no signal follows then). Operations with an OAuthRequest**
// parameter hand the sent request to the caller, who keeps it for a resend
// and deletes it; a null pointer there is refused before anything is built.
class RESTRequestHandler : public QObject
{
    Q_OBJECT

public:
    explicit RESTRequestHandler(QObject *parent = nullptr);
    // Declared here and defined out of line because mNetworkHandler is a unique_ptr to
    // NetworkHandler, which is incomplete in this header. A destructor defaulted here would not
    // compile, since unique_ptr's deleter needs the complete type.
    ~RESTRequestHandler() override;

    // User name comes before password here, the reverse of SignInRequest's constructor. Both are
    // QStrings, so a swapped call compiles without warning.
    int sendSignInRequest(ISignatureProvider &provider, const QString &consumerKey, const QString &userName,
                          const QString &password, const QString &serverBaseUrl, OAuthRequest **request);
    int sendTokenRefreshRequest(ISignatureProvider &provider, const QString &consumerKey,
                                const QString &serverBaseUrl, OAuthRequest **request);
    int sendisUserIdAvailRequest(ISignatureProvider &provider, const QString &userId, const QString &consumerKey,
                                 const QString &serverBaseUrl, OAuthRequest **request);
    // This is the only operation with integer size arguments. Its reply,
    // retrieveCaptchaImageResponse, carries the image bytes and an id, and the register and
    // captcha-based reset operations take a captchaId string.
    int sendRetrieveCaptchaImageRequest(ISignatureProvider &provider, int width, int height,
                                        const QString &consumerKey, const QString &serverBaseUrl);
    // Without an out parameter the built request goes away after sending, so this registration
    // cannot be resent; use the overload below when a resend may be needed.
    int sendRegisterAccountRequest(ISignatureProvider &provider, const RegistrationInfoData &registration,
                                   const QString &captchaId, const QByteArray &serviceTag,
                                   const QString &consumerKey, const QString &serverBaseUrl);
    // Same registration as above, but the caller keeps the request for resendRequest.
    int sendRegisterAccountRequest(ISignatureProvider &provider, const RegistrationInfoData &registration,
                                   const QString &captchaId, const QByteArray &serviceTag,
                                   const QString &consumerKey, const QString &serverBaseUrl,
                                   OAuthRequest **request);
    int sendRetrieveSecQueListRequest(ISignatureProvider &provider, const QString &language,
                                      const QString &consumerKey, const QString &serverBaseUrl);
    int senddetectPreAccountRequest(ISignatureProvider &provider, const QString &consumerKey,
                                    const QString &serverBaseUrl);
    // The format reaches the query as "text", "html" or "unknown", so any int cast to TermsFormat
    // is accepted.
    int sendretrieveTOSRequest(ISignatureProvider &provider, const QString &serviceId, const QString &language,
                               const QString &country, TermsFormat format, const QString &consumerKey,
                               const QString &serverBaseUrl);
    // As above, with the request handed back for a resend.
    int sendretrieveTOSRequest(ISignatureProvider &provider, const QString &serviceId, const QString &language,
                               const QString &country, TermsFormat format, const QString &consumerKey,
                               const QString &serverBaseUrl, OAuthRequest **request);
    // Its reply comes as tokenDeletionResponse, a bare RESTResponseBase.
    int sendDeleteTokenRequest(ISignatureProvider &provider, const QString &consumerKey,
                               const QString &serverBaseUrl, OAuthRequest **request);
    // This is not the same operation as sendResetPasswordRequest below: C++ names are
    // case-sensitive. This one takes captcha text, a captcha id and a recovery id; the other takes
    // a security token and an answer. The serviceTag here is passed by value.
    int sendresetPasswordRequest(ISignatureProvider &provider, const QString &captchaImageText,
                                 const QString &captchaId, const QString &recoveryId, bool sendMessage,
                                 const QString &messageBody, QByteArray serviceTag, const QString &consumerKey,
                                 const QString &serverBaseUrl);
    int sendisEmailAddAvailableRequest(ISignatureProvider &provider, const QString &emailAddress,
                                       const QByteArray &serviceTag, const QString &consumerKey,
                                       const QString &serverBaseUrl);
    // Its reply, queryMarketingVariantResponse, carries a ConsentQueryVariant next to an int
    // error.
    int sendQueryMarketingRequest(ISignatureProvider &provider, const QString &consumerKey,
                                  const QString &serverBaseUrl);
    // Here consumerKey comes first and language sits just before serverBaseUrl, unlike most
    // neighbours. All of these are QStrings, so a wrong order compiles silently.
    int sendResetPasswordRequest(ISignatureProvider &provider, const QString &consumerKey, const QString &userId,
                                 const QString &securityToken, const QString &answer, const QString &newPassword,
                                 const QString &language, const QString &serverBaseUrl);
    // Same argument order as the reset above: consumerKey, userId, language, then serverBaseUrl.
    int sendRetrieveSecurityQuestionRequest(ISignatureProvider &provider, const QString &consumerKey,
                                            const QString &userId, const QString &language,
                                            const QString &serverBaseUrl);
    // The same two recovery requests, handed to the caller for a resend.
    int sendResetPasswordRequest(ISignatureProvider &provider, const QString &consumerKey, const QString &userId,
                                 const QString &securityToken, const QString &answer, const QString &newPassword,
                                 const QString &language, const QString &serverBaseUrl, OAuthRequest **request);
    int sendRetrieveSecurityQuestionRequest(ISignatureProvider &provider, const QString &consumerKey,
                                            const QString &userId, const QString &language,
                                            const QString &serverBaseUrl, OAuthRequest **request);
    int sendChangePasswordRequest(ISignatureProvider &provider, const QString &accountId,
                                  const QString &newPassword, const QString &consumerKey,
                                  const QString &serverBaseUrl, OAuthRequest **request);
    int sendRetrieveMarketingConsentRequest(ISignatureProvider &provider, const QString &accountId,
                                            const QString &consumerKey, const QString &serverBaseUrl,
                                            OAuthRequest **request);
    // Takes the consent value before accountId; the retrieve counterpart above takes only the
    // account.
    int sendUpdateMarketingConsentRequest(ISignatureProvider &provider, const MarketingConsentInfo &consent,
                                          const QString &accountId, const QString &consumerKey,
                                          const QString &serverBaseUrl, OAuthRequest **request);
    int sendRetrieveContactsInfoRequest(ISignatureProvider &provider, const QString &accountId,
                                        const QString &consumerKey, const QString &serverBaseUrl,
                                        OAuthRequest **request);
    int sendUpdateContactsInfoRequest(ISignatureProvider &provider, const ContactsInfo &contacts,
                                      const QString &accountId, const QString &consumerKey,
                                      const QString &serverBaseUrl, OAuthRequest **request);
    int sendRetrieveTermsAcceptanceRequest(ISignatureProvider &provider, const QString &accountId,
                                           const QString &language, const QString &consumerKey,
                                           const QString &serverBaseUrl, OAuthRequest **request);
    int sendUpdateTermsAcceptanceRequest(ISignatureProvider &provider, const TermsAcceptanceData &terms,
                                         const QString &accountId, const QString &consumerKey,
                                         const QString &serverBaseUrl, OAuthRequest **request);
    int sendDownloadProfileRequest(ISignatureProvider &provider, const QString &accountId,
                                   const QString &consumerKey, const QString &serverBaseUrl,
                                   OAuthRequest **request);
    int sendUpdateProfileRequest(ISignatureProvider &provider, const ProfileInfo &profile,
                                 const QString &accountId, const QString &consumerKey,
                                 const QString &serverBaseUrl, OAuthRequest **request);
    // Takes a whole ProfileInfo, the same input type as sendUpdateProfileRequest.
    int sendUpdateSecurityQuestionRequest(ISignatureProvider &provider, const ProfileInfo &profile,
                                          const QString &accountId, const QString &consumerKey,
                                          const QString &serverBaseUrl, OAuthRequest **request);
    int sendSetUserNameRequest(ISignatureProvider &provider, const QString &newUserName, const QString &accountId,
                               const QString &consumerKey, const QString &serverBaseUrl, OAuthRequest **request);
    // Here consumerKey comes before accountId, whereas the other account operations put accountId
    // first. Both are QStrings, so a swap compiles without warning.
    int sendUpdateDeviceInfoRequest(ISignatureProvider &provider, const QString &consumerKey,
                                    const QString &accountId, const QString &serverBaseUrl,
                                    OAuthRequest **request);

    // The proxy for every later request of this client (the transport's).
    void setClientProxy(const QString &consumerKey, const QNetworkProxy &proxy);
    // The transport's reply time-out for requests sent from now on.
    void setReplyTimeout(int milliseconds);

    // Sends the request again exactly as it stands (same id, URL, body and
    // headers); it stays the caller's.
    int resendRequest(OAuthRequest *request);

signals:
    // Signal argument types are written fully qualified so that the type names moc records match
    // those used in string-based connections and queued delivery; keep that when adding signals.
    void signInResponse(ZuaRestHandler::TokenCreationResponse response);
    void tokenRefreshResponse(ZuaRestHandler::TokenRefreshResponse response);
    void userNameAvailabilityResponse(ZuaRestHandler::UserNameAvailabilityResponse response);
    // Several replies carry a plain int error and the data as separate arguments rather than one
    // response record.
    void retrieveCaptchaImageResponse(int error, QByteArray image, QString captchaId);
    void registerAccountResponse(int error);
    void retrieveSecQueListResponse(int error, QVariantMap list);
    void detectPreAccountResponse(int error, ZuaRestHandler::PreAccountInfo info);
    void retrieveTOSResponse(ZuaRestHandler::TermsUrlsResponse tosUrls);
    void tokenDeletionResponse(ZuaRestHandler::RESTResponseBase response);
    void emailIdAvailabilityResponse(int error);
    void queryMarketingVariantResponse(int error, ZuaRestHandler::ConsentQueryVariant variantType);
    void downloadProfileResponse(ZuaRestHandler::DownloadProfileResponse response);
    void requestPasswordResetResponse(int error);
    void retrieveSecurityQuestionResponse(ZuaRestHandler::SecurityQuestionResponse response);
    void updateSecurityQuestionResponse(ZuaRestHandler::RESTResponseBase response);
    // Carries a DownloadProfileResponse, the same record type as downloadProfileResponse.
    void setUserIdResponse(ZuaRestHandler::DownloadProfileResponse response);
    // Registration has two signals: registerAccountResponse with only an int error, and this one
    // with a RegistrationResponse record.
    void accountRegistrationResponse(ZuaRestHandler::RegistrationResponse response);
    void updateTermsAcceptanceResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveTermsAcceptanceResponse(ZuaRestHandler::TermsAcceptanceStatusResponse responseData);
    void updateDeviceInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void changePasswordResponse(ZuaRestHandler::RESTResponseBase response);
    void passwordResetResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void updateMarketingConsentResponse(ZuaRestHandler::RESTResponseBase response);
    void retrieveContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateContactsInfoResponse(ZuaRestHandler::RESTResponseBase response);
    void updateProfileResponse(ZuaRestHandler::RESTResponseBase response);

private:
    // Sends and hands the request to the caller, or deletes it if refused.
    int sendKept(std::unique_ptr<OAuthRequest> request, OAuthRequest **out);
    // Sends; the request goes away with the call (the transport copied it).
    int sendOnce(std::unique_ptr<OAuthRequest> request);
    // Hands the request to the transport unless an identifier in its URL is
    // "." or "..": no escape keeps those (QUrl decodes %2E) and the path is
    // resolved before sending, so the request would address another resource.
    int send(OAuthRequest &request);

    // The transport this handler owns; its typed response signals are the ones re-emitted above.
    std::unique_ptr<NetworkHandler> mNetworkHandler;
};

} // namespace ZuaRestHandler
