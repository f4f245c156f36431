/*
 * Turns each high-level call into a concrete OAuthRequest, checks its URL and hands it to an owned
 * NetworkHandler, returning 0 on success and -1 on any failure. Every path goes through send,
 * which refuses URLs with a dot segment before anything is sent. There are two ownership shapes.
 * sendOnce destroys the request when the call returns, while sendKept hands it to the caller
 * through an out-parameter, and only when sending succeeded, so the caller can later pass it to
 * resendRequest. Methods that keep the request reject a null out-parameter before building
 * anything. Proxy and timeout settings pass straight through to the network handler.
 */
#include "rest/restrequesthandler.h"

#include "network/networkhandler.h"
#include "network/responsesignalforwarding.h"
#include "rest/accountrequests.h"
#include "rest/availabilityrequests.h"
#include "rest/isignatureprovider.h"
#include "rest/profilerequests.h"
#include "rest/recoveryrequests.h"
#include "rest/registrationrequests.h"
#include "rest/resturlhelper.h"
#include "rest/termsrequests.h"
#include "rest/tokenrequests.h"

#include <QLoggingCategory>

namespace ZuaRestHandler {

namespace {
// The default level is QtInfoMsg, so debug output in this category stays off unless logging rules
// enable it, while the critical message in send is shown by default.
Q_LOGGING_CATEGORY(lcRequests, "kestauth.rest.requests", QtInfoMsg)
} // namespace

RESTRequestHandler::RESTRequestHandler(QObject *parent)
    : QObject(parent)
    , mNetworkHandler(std::make_unique<NetworkHandler>())
{
    // The forwarding is set up in the constructor, before any request can be sent through this
    // object, so every reply comes after the wiring is in place.
    forwardResponseSignals(mNetworkHandler.get(), this);
}

// The destructor is defaulted here, where networkhandler.h is included, because
// std::unique_ptr<NetworkHandler> needs a complete type to destroy it.
RESTRequestHandler::~RESTRequestHandler() = default;

void RESTRequestHandler::setClientProxy(const QString &consumerKey, const QNetworkProxy &proxy)
{
    // The proxy is forwarded unchanged together with its consumer key.
    mNetworkHandler->setClientProxy(consumerKey, proxy);
}

void RESTRequestHandler::setReplyTimeout(int milliseconds)
{
    // No range check is made here, so zero or negative values reach NetworkHandler as given.
    mNetworkHandler->setReplyTimeout(milliseconds);
}

int RESTRequestHandler::send(OAuthRequest &request)
{
    // getRestURL is called here, before sending; for RegisterAccountRequest that call also records
    // the SIM state its body depends on. A URL with a "." or ".." segment is refused and nothing
    // is sent.
    if (RestUrlHelper::hasDotSegment(request.getRestURL())) {
        qCCritical(lcRequests) << "Request refused: an identifier in its URL is \".\" or \"..\"";
        return -1;
    }
    // Any nonzero result from the network handler is folded into -1, so callers only ever see 0 or
    // -1. The request is passed by raw pointer and stays owned by whoever called send.
    return mNetworkHandler->sendNetWorkRequest(&request, request.getRequestType()) == 0 ? 0 : -1;
}

// On failure the unique_ptr still holds the request and deletes it on return, leaving *out
// untouched. On success *out receives the request and the caller becomes responsible for deleting
// it. out is not checked for null here; every caller in this file checks it first.
int RESTRequestHandler::sendKept(std::unique_ptr<OAuthRequest> request, OAuthRequest **out)
{
    if (send(*request) != 0)
        return -1;
    *out = request.release();
    return 0;
}

// The request is destroyed when this returns, whether or not sending succeeded. No handle reaches
// the caller, so the request cannot be resent.
int RESTRequestHandler::sendOnce(std::unique_ptr<OAuthRequest> request)
{
    return send(*request);
}

// This does not take ownership: the caller still owns a request obtained from a kept send. The
// request passes through send again, so one whose URL now has a dot segment is refused.
int RESTRequestHandler::resendRequest(OAuthRequest *request)
{
    if (!request)
        return -1;
    return send(*request);
}

int RESTRequestHandler::sendSignInRequest(ISignatureProvider &provider, const QString &consumerKey,
                                          const QString &userName, const QString &password,
                                          const QString &serverBaseUrl, OAuthRequest **request)
{
    // The check comes before the request is built, so a null out-parameter builds and sends
    // nothing.
    if (!request)
        return -1;
    // SignInRequest takes the password before the user name, the reverse of this method's
    // parameter order.
    return sendKept(std::make_unique<SignInRequest>(provider, password, userName, consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendTokenRefreshRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    // The current token for consumerKey is read from the provider when the request is built, so
    // the refresh uses whatever token the provider holds at this moment.
    return sendKept(std::make_unique<RefreshTokenRequest>(provider, provider.getToken(consumerKey), consumerKey,
                                                          serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendisUserIdAvailRequest(ISignatureProvider &provider, const QString &userId,
                                                 const QString &consumerKey, const QString &serverBaseUrl,
                                                 OAuthRequest **request)
{
    if (!request)
        return -1;
    // userId comes second in this method but last in the constructor.
    return sendKept(std::make_unique<RetrieveUserNameAvailabilityRequest>(provider, consumerKey, serverBaseUrl,
                                                                          userId),
                    request);
}

int RESTRequestHandler::sendRetrieveCaptchaImageRequest(ISignatureProvider &provider, int width, int height,
                                                        const QString &consumerKey, const QString &serverBaseUrl)
{
    return sendOnce(std::make_unique<RetrieveCaptchaImageRequest>(provider, width, height, consumerKey,
                                                                  serverBaseUrl));
}

int RESTRequestHandler::sendRegisterAccountRequest(ISignatureProvider &provider,
                                                   const RegistrationInfoData &registration,
                                                   const QString &captchaId, const QByteArray &serviceTag,
                                                   const QString &consumerKey, const QString &serverBaseUrl)
{
    // This overload uses sendOnce. The overload below, which has an out-parameter, keeps the
    // request so it can be resent. Both use the default ReqRegisterAccount type.
    return sendOnce(std::make_unique<RegisterAccountRequest>(provider, registration, captchaId, serviceTag,
                                                             consumerKey, serverBaseUrl));
}

int RESTRequestHandler::sendRegisterAccountRequest(ISignatureProvider &provider,
                                                   const RegistrationInfoData &registration,
                                                   const QString &captchaId, const QByteArray &serviceTag,
                                                   const QString &consumerKey, const QString &serverBaseUrl,
                                                   OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<RegisterAccountRequest>(provider, registration, captchaId, serviceTag,
                                                             consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendRetrieveSecQueListRequest(ISignatureProvider &provider, const QString &language,
                                                      const QString &consumerKey, const QString &serverBaseUrl)
{
    // language is handed to the request, which passes it on to OAuthRequest.
    return sendOnce(std::make_unique<RetrieveSecurityQuestionListRequest>(provider, language, consumerKey,
                                                                          serverBaseUrl));
}

int RESTRequestHandler::senddetectPreAccountRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                    const QString &serverBaseUrl)
{
    return sendOnce(std::make_unique<RetrievePreAccountInfoRequest>(provider, consumerKey, serverBaseUrl));
}

int RESTRequestHandler::sendretrieveTOSRequest(ISignatureProvider &provider, const QString &serviceId,
                                               const QString &language, const QString &country, TermsFormat format,
                                               const QString &consumerKey, const QString &serverBaseUrl)
{
    // This builds the same request as the overload below but discards it after sending.
    return sendOnce(std::make_unique<RetrieveTermsOfServiceRequest>(provider, serviceId, language, country, format,
                                                                    consumerKey, serverBaseUrl));
}

int RESTRequestHandler::sendretrieveTOSRequest(ISignatureProvider &provider, const QString &serviceId,
                                               const QString &language, const QString &country, TermsFormat format,
                                               const QString &consumerKey, const QString &serverBaseUrl,
                                               OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<RetrieveTermsOfServiceRequest>(provider, serviceId, language, country, format,
                                                                    consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendDeleteTokenRequest(ISignatureProvider &provider, const QString &consumerKey,
                                               const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    // As with the refresh, the token to delete is read from the provider when the request is
    // built.
    return sendKept(std::make_unique<DeleteTokenRequest>(provider, provider.getToken(consumerKey), consumerKey,
                                                         serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendresetPasswordRequest(ISignatureProvider &provider, const QString &captchaImageText,
                                                 const QString &captchaId, const QString &recoveryId,
                                                 bool sendMessage, const QString &messageBody,
                                                 QByteArray serviceTag, const QString &consumerKey,
                                                 const QString &serverBaseUrl)
{
    // Despite its lower-case name, this sends SendResetMessageRequest, not ResetPasswordRequest;
    // sendResetPasswordRequest below builds that one.
    return sendOnce(std::make_unique<SendResetMessageRequest>(provider, captchaImageText, captchaId, recoveryId,
                                                              sendMessage, messageBody, serviceTag, consumerKey,
                                                              serverBaseUrl));
}

int RESTRequestHandler::sendisEmailAddAvailableRequest(ISignatureProvider &provider, const QString &emailAddress,
                                                       const QByteArray &serviceTag, const QString &consumerKey,
                                                       const QString &serverBaseUrl)
{
    return sendOnce(std::make_unique<RetrieveEmailIdAvailabilityRequest>(provider, emailAddress, serviceTag,
                                                                         consumerKey, serverBaseUrl));
}

int RESTRequestHandler::sendQueryMarketingRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                  const QString &serverBaseUrl)
{
    // Although the method is named for marketing, it builds ConsentQueryVariantRequest, whose body
    // reads the device identity.
    return sendOnce(std::make_unique<ConsentQueryVariantRequest>(provider, consumerKey, serverBaseUrl));
}

int RESTRequestHandler::sendResetPasswordRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                 const QString &userId, const QString &securityToken,
                                                 const QString &answer, const QString &newPassword,
                                                 const QString &language, const QString &serverBaseUrl)
{
    // ReqResetPassword is spelled out only because language follows it in the constructor.
    // consumerKey, which this method takes before userId, moves after newPassword.
    return sendOnce(std::make_unique<ResetPasswordRequest>(provider, userId, securityToken, answer, newPassword,
                                                           consumerKey, serverBaseUrl, ReqResetPassword,
                                                           language));
}

int RESTRequestHandler::sendRetrieveSecurityQuestionRequest(ISignatureProvider &provider,
                                                            const QString &consumerKey, const QString &userId,
                                                            const QString &language,
                                                            const QString &serverBaseUrl)
{
    // ReqRetrieveSecurityQuestion is given explicitly only so that language can be passed after
    // it.
    return sendOnce(std::make_unique<RetrieveSecurityQuestionRequest>(provider, userId, consumerKey, serverBaseUrl,
                                                                      ReqRetrieveSecurityQuestion, language));
}

int RESTRequestHandler::sendResetPasswordRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                 const QString &userId, const QString &securityToken,
                                                 const QString &answer, const QString &newPassword,
                                                 const QString &language, const QString &serverBaseUrl,
                                                 OAuthRequest **request)
{
    if (!request)
        return -1;
    // This is the same request as the overload above, kept for the caller when sending succeeds.
    return sendKept(std::make_unique<ResetPasswordRequest>(provider, userId, securityToken, answer, newPassword,
                                                           consumerKey, serverBaseUrl, ReqResetPassword, language),
                    request);
}

int RESTRequestHandler::sendRetrieveSecurityQuestionRequest(ISignatureProvider &provider,
                                                            const QString &consumerKey, const QString &userId,
                                                            const QString &language, const QString &serverBaseUrl,
                                                            OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<RetrieveSecurityQuestionRequest>(provider, userId, consumerKey, serverBaseUrl,
                                                                      ReqRetrieveSecurityQuestion, language),
                    request);
}

int RESTRequestHandler::sendChangePasswordRequest(ISignatureProvider &provider, const QString &accountId,
                                                  const QString &newPassword, const QString &consumerKey,
                                                  const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    // From here on, every method works on an account id and keeps its request for the caller.
    return sendKept(std::make_unique<ChangePasswordRequest>(provider, accountId, newPassword, consumerKey,
                                                            serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendRetrieveMarketingConsentRequest(ISignatureProvider &provider,
                                                            const QString &accountId, const QString &consumerKey,
                                                            const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<RetrieveMarketingConsentInfoRequest>(provider, accountId, consumerKey,
                                                                          serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendUpdateMarketingConsentRequest(ISignatureProvider &provider,
                                                          const MarketingConsentInfo &consent,
                                                          const QString &accountId, const QString &consumerKey,
                                                          const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<UpdateMarketingConsentInfoRequest>(provider, consent, accountId, consumerKey,
                                                                        serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendRetrieveContactsInfoRequest(ISignatureProvider &provider, const QString &accountId,
                                                        const QString &consumerKey, const QString &serverBaseUrl,
                                                        OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<RetrieveContactsInfoRequest>(provider, accountId, consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendUpdateContactsInfoRequest(ISignatureProvider &provider, const ContactsInfo &contacts,
                                                      const QString &accountId, const QString &consumerKey,
                                                      const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<UpdateContactsInfoRequest>(provider, contacts, accountId, consumerKey,
                                                                serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendRetrieveTermsAcceptanceRequest(ISignatureProvider &provider, const QString &accountId,
                                                           const QString &language, const QString &consumerKey,
                                                           const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    // ReqRetrieveTermsAcceptance is passed only to reach the language parameter. language, which
    // this method takes before consumerKey, goes last.
    return sendKept(std::make_unique<RetrieveTermsAcceptanceRequest>(provider, accountId, consumerKey,
                                                                     serverBaseUrl, ReqRetrieveTermsAcceptance,
                                                                     language),
                    request);
}

int RESTRequestHandler::sendUpdateTermsAcceptanceRequest(ISignatureProvider &provider,
                                                         const TermsAcceptanceData &terms, const QString &accountId,
                                                         const QString &consumerKey, const QString &serverBaseUrl,
                                                         OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<UpdateTermsAcceptanceRequest>(provider, terms, accountId, consumerKey,
                                                                   serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendDownloadProfileRequest(ISignatureProvider &provider, const QString &accountId,
                                                   const QString &consumerKey, const QString &serverBaseUrl,
                                                   OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<DownloadProfileRequest>(provider, accountId, consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendUpdateProfileRequest(ISignatureProvider &provider, const ProfileInfo &profile,
                                                 const QString &accountId, const QString &consumerKey,
                                                 const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<UpdateProfileRequest>(provider, profile, accountId, consumerKey, serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendUpdateSecurityQuestionRequest(ISignatureProvider &provider, const ProfileInfo &profile,
                                                          const QString &accountId, const QString &consumerKey,
                                                          const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    // The security question update is built from the whole ProfileInfo, the same type the profile
    // update takes.
    return sendKept(std::make_unique<UpdateSecurityQuestion>(provider, profile, accountId, consumerKey,
                                                             serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendSetUserNameRequest(ISignatureProvider &provider, const QString &newUserName,
                                               const QString &accountId, const QString &consumerKey,
                                               const QString &serverBaseUrl, OAuthRequest **request)
{
    if (!request)
        return -1;
    return sendKept(std::make_unique<SetUserNameRequest>(provider, newUserName, accountId, consumerKey,
                                                         serverBaseUrl),
                    request);
}

int RESTRequestHandler::sendUpdateDeviceInfoRequest(ISignatureProvider &provider, const QString &consumerKey,
                                                    const QString &accountId, const QString &serverBaseUrl,
                                                    OAuthRequest **request)
{
    if (!request)
        return -1;
    // consumerKey and accountId arrive in that order, but the constructor takes accountId first.
    return sendKept(std::make_unique<UpdateDeviceInfoRequest>(provider, accountId, consumerKey, serverBaseUrl),
                    request);
}

} // namespace ZuaRestHandler
