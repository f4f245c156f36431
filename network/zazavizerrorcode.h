#pragma once

#include <QNetworkReply>
#include <QString>

namespace ZuaRestHandler {

// The one error-code space of every response: 0 for success, 401-423 for
// transport failures, 500-526 for errors the service reports, 1004 when the
// cause could not be determined.
enum ZazavizErrorCode {
    ZazavizSuccess = 0,
    ZazavizConnectionRefused = 401,
    ZazavizRemoteHostClosed = 402,
    ZazavizHostNotFound = 403,
    ZazavizTimeout = 404,
    ZazavizOperationCanceled = 405,
    ZazavizSslHandshakeFailed = 406,
    ZazavizTemporaryNetworkFailure = 407,
    ZazavizProxyConnectionRefused = 408,
    ZazavizProxyConnectionClosed = 409,
    ZazavizProxyNotFound = 410,
    ZazavizProxyTimeout = 411,
    ZazavizProxyAuthenticationRequired = 412,
    ZazavizContentAccessDenied = 413,
    ZazavizContentOperationNotPermitted = 414,
    ZazavizContentNotFound = 415,
    ZazavizContentReSend = 417,
    ZazavizProtocolUnknown = 418,
    ZazavizProtocolInvalidOperation = 419,
    ZazavizUnknownNetworkError = 420,
    ZazavizUnknownProxyError = 421,
    ZazavizUnknownContentError = 422,
    ZazavizProtocolFailure = 423,
    ZazavizInvalidAccessToken = 500,
    ZazavizIllegalRequestMethod = 501,
    ZazavizUnknownContentType = 502,
    ZazavizInvalidUrl = 503,
    ZazavizNotAuthorized = 504,
    ZazavizGeneralError = 505,
    ZazavizInvalidMessageFormat = 506,
    ZazavizResourceNotFound = 507,
    ZazavizOperationFailed = 508,
    ZazavizUserPreregistered = 509,
    ZazavizAccountLocked = 510,
    ZazavizContactUpdate = 511,
    ZazavizUsernameReserved = 512,
    ZazavizCaptchaError = 513,
    ZazavizServiceTagError = 514,
    ZazavizEmailAddressReserved = 515,
    ZazavizInvalidServiceTag = 516,
    ZazavizInvalidCaptcha = 517,
    ZazavizInvalidContact = 518,
    ZazavizUserNotFound = 519,
    ZazavizEmailSendingFailed = 520,
    ZazavizSmsSendingFailed = 521,
    ZazavizAttributeSyntaxError = 522,
    ZazavizAgeVerificationSimpleConsent = 523,
    ZazavizAgeVerificationDisallowed = 524,
    ZazavizSubErrorCode = 525,
    ZazavizIllegalUpdate = 526,
    ZazavizUnknownError = 1004,
    ZazavizUndetermined = 1005, // while a response is being classified; never delivered
};

namespace ErrorCodes {

// Transport outcome of a reply that carried no error document.
int fromNetworkError(QNetworkReply::NetworkError error);
// Outcome of an answer with this HTTP status and no error document: 0 below
// 300, a specific code for 401, 403, 404, 405 and 407, and 422 (an HTTP error
// status without a more specific mapping) for every other status.
int fromHttpStatus(int status);
// Whether Qt reports this network error for an HTTP error status (rather than
// for a failure of the connection or of the transfer).
bool isHttpStatusError(QNetworkReply::NetworkError error);
// Text of an error document's "errorCode" element.
int fromErrorCodeText(const QString &text);
// Element inside a sub-error element; 0 when the element sets no code.
int fromSubErrorElement(const QString &tagName);
// Text of a "detailedErrorCode" element; 0 when it sets no code.
int fromDetailedErrorCode(const QString &text);

} // namespace ErrorCodes
} // namespace ZuaRestHandler
