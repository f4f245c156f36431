#pragma once

namespace ZuaRestHandler {

// The account service operations. The values travel as the request's type,
// as the transport's reply property and as the selector of the response
// handler, so they never change.
enum NetRequestType {
    ReqNone = 0, // never sent
    ReqSignIn = 1,
    ReqRefreshToken = 2,
    ReqUserNameAvailability = 3,
    ReqCaptchaImage = 4,
    ReqRegisterAccount = 5,
    ReqSecurityQuestionList = 6,
    ReqDetectPreAccount = 7,
    ReqTermsOfService = 8,
    ReqDeleteToken = 9,
    ReqSendResetMessage = 10,
    ReqEmailAvailability = 11,
    ReqConsentQueryVariant = 12,
    ReqResetPassword = 13,
    ReqRetrieveSecurityQuestion = 14,
    ReqChangePassword = 15,
    ReqRetrieveMarketingConsent = 16,
    ReqUpdateMarketingConsent = 17,
    ReqRetrieveContactsInfo = 18,
    ReqUpdateContactsInfo = 19,
    ReqRetrieveTermsAcceptance = 20,
    ReqUpdateTermsAcceptance = 21,
    ReqDownloadProfile = 22,
    ReqUpdateProfile = 23,
    ReqUpdateSecurityQuestion = 24,
    ReqSetUserName = 25,
    ReqUpdateDeviceInfo = 26,
};

} // namespace ZuaRestHandler
