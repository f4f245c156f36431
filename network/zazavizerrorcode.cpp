/*
 * Translates every failure report into the one ZazavizErrorCode space: Qt transport errors, HTTP
 * statuses, and the texts and element names of the service's error documents. The three text
 * translators share one hash lookup over function-local tables built on their first call.
 * fromErrorCodeText falls back to the general service error, while the sub-error and detailed-code
 * translators return 0 so a caller can tell that nothing was set. isHttpStatusError lets a caller
 * choose between reading the status with fromHttpStatus and mapping the network error.
 */
#include "network/zazavizerrorcode.h"

#include <QHash>

namespace ZuaRestHandler {
namespace ErrorCodes {

namespace {

// Gives otherwise for any key not in the table, including an empty key. Matching is exact and
// case-sensitive.
int lookup(const QHash<QString, int> &table, const QString &key, int otherwise)
{
    return table.value(key, otherwise);
}

} // namespace

// NoError has no case, so it falls to the default and gives 1004 rather than 0. Only a failed
// reply gets a meaningful code here.
int fromNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return ZazavizConnectionRefused;
    case QNetworkReply::RemoteHostClosedError: return ZazavizRemoteHostClosed;
    case QNetworkReply::HostNotFoundError: return ZazavizHostNotFound;
    case QNetworkReply::TimeoutError: return ZazavizTimeout;
    case QNetworkReply::OperationCanceledError: return ZazavizOperationCanceled;
    case QNetworkReply::SslHandshakeFailedError: return ZazavizSslHandshakeFailed;
    case QNetworkReply::TemporaryNetworkFailureError: return ZazavizTemporaryNetworkFailure;
    case QNetworkReply::UnknownNetworkError: return ZazavizUnknownNetworkError;
    case QNetworkReply::ProxyConnectionRefusedError: return ZazavizProxyConnectionRefused;
    case QNetworkReply::ProxyConnectionClosedError: return ZazavizProxyConnectionClosed;
    case QNetworkReply::ProxyNotFoundError: return ZazavizProxyNotFound;
    case QNetworkReply::ProxyTimeoutError: return ZazavizProxyTimeout;
    case QNetworkReply::ProxyAuthenticationRequiredError: return ZazavizProxyAuthenticationRequired;
    case QNetworkReply::UnknownProxyError: return ZazavizUnknownProxyError;
    case QNetworkReply::ContentAccessDenied: return ZazavizContentAccessDenied;
    case QNetworkReply::ContentOperationNotPermittedError: return ZazavizContentOperationNotPermitted;
    case QNetworkReply::ContentNotFoundError: return ZazavizContentNotFound;
    // Mapped into the service range so that this error, an HTTP 401 and the service's
    // "notAuthorized" text all give the same code, 504.
    case QNetworkReply::AuthenticationRequiredError: return ZazavizNotAuthorized; // HTTP 401
    case QNetworkReply::ContentReSendError: return ZazavizContentReSend;
    case QNetworkReply::UnknownContentError: return ZazavizUnknownContentError;
    case QNetworkReply::ProtocolUnknownError: return ZazavizProtocolUnknown;
    case QNetworkReply::ProtocolInvalidOperationError: return ZazavizProtocolInvalidOperation;
    case QNetworkReply::ProtocolFailure: return ZazavizProtocolFailure;

    // Qt 5 reports HTTP error statuses with codes Qt 4 did not have. They are
    // all "an HTTP error status without a more specific mapping".
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        // These give 422 rather than 1004 so they agree with fromHttpStatus, which also gives 422
        // for 409, 410, 500, 501 and 503.
        return ZazavizUnknownContentError;
    default:
        // Every Qt error not listed above, including any added by a later Qt, gives 1004.
        return ZazavizUnknownError;
    }
}

// Each status is read on its own, so the result never depends on which network error Qt chose for
// it.
int fromHttpStatus(int status)
{
    // Decided by the status rather than by Qt's network error: Qt 5 reports
    // 400 and 418 as ProtocolInvalidOperationError (419) and 409, 410, 500,
    // 501, 503 and other 5xx with codes Qt 4 did not have (1004), so the
    // same answer of the service would give a different code. Callers read
    // 422 as "an HTTP error status" (user-name suggestions come with one).
    switch (status) {
    case 401: return ZazavizNotAuthorized; // as the service's "notAuthorized"
    case 403: return ZazavizContentAccessDenied;
    case 404: return ZazavizContentNotFound;
    case 405: return ZazavizContentOperationNotPermitted;
    case 407: return ZazavizProxyAuthenticationRequired;
    // For example, 200 and 204 give 0, while 302, 418, 422 and 500 give 422. A status of 0 also
    // gives 0, so this function alone cannot tell a missing status from success.
    default:
        // Qt follows no redirection for us, and the service never redirects.
        return status >= 300 ? ZazavizUnknownContentError : ZazavizSuccess;
    }
}

// NoError and every error not listed, such as timeouts, refused connections and SSL handshake
// failures, give false.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// An unknown or empty text gives 505, so an error document always yields a nonzero code. Matching
// is case-sensitive: "NotAuthorized" gives 505, not 504.
int fromErrorCodeText(const QString &text)
{
    // Built once, on the first call. A function-local static is initialised without races since
    // C++11, and the const table is only read after that.
    static const QHash<QString, int> table{
        {QStringLiteral("invalidAccessToken"), ZazavizInvalidAccessToken},
        {QStringLiteral("illegalRequestMethod"), ZazavizIllegalRequestMethod},
        {QStringLiteral("unknownContentType"), ZazavizUnknownContentType},
        {QStringLiteral("invalidUrl"), ZazavizInvalidUrl},
        {QStringLiteral("notAuthorized"), ZazavizNotAuthorized},
        {QStringLiteral("generalError"), ZazavizGeneralError},
        {QStringLiteral("invalidMessageFormat"), ZazavizInvalidMessageFormat},
        {QStringLiteral("resourceNotFound"), ZazavizResourceNotFound},
        {QStringLiteral("operationFailed"), ZazavizOperationFailed},
        {QStringLiteral("accountLocked"), ZazavizAccountLocked},
        {QStringLiteral("userPreregistered"), ZazavizUserPreregistered},
        {QStringLiteral("usernameReserved"), ZazavizUsernameReserved},
        {QStringLiteral("captchaError"), ZazavizCaptchaError},
        {QStringLiteral("contactUpdate"), ZazavizContactUpdate},
        {QStringLiteral("attributeSyntaxError"), ZazavizAttributeSyntaxError},
    };
    return lookup(table, text, ZazavizGeneralError);
}

// The tags usernameReserved, captchaError and attributeSyntaxError give the same codes as the
// matching fromErrorCodeText texts. Any other tag gives 0, meaning the element sets nothing.
int fromSubErrorElement(const QString &tagName)
{
    static const QHash<QString, int> table{
        {QStringLiteral("illegalUpdate"), ZazavizIllegalUpdate},
        {QStringLiteral("usernameReserved"), ZazavizUsernameReserved},
        {QStringLiteral("captchaError"), ZazavizCaptchaError},
        {QStringLiteral("serviceTagError"), ZazavizServiceTagError},
        {QStringLiteral("attributeSyntaxError"), ZazavizAttributeSyntaxError},
        {QStringLiteral("errorCode"), ZazavizSubErrorCode},
    };
    return lookup(table, tagName, 0);
}

// For example, "userNotFound" gives 519, while "UserNotFound" or an empty text gives 0, which
// means no detailed code.
int fromDetailedErrorCode(const QString &text)
{
    static const QHash<QString, int> table{
        {QStringLiteral("emailAddressReserved"), ZazavizEmailAddressReserved},
        {QStringLiteral("invalidServiceTag"), ZazavizInvalidServiceTag},
        {QStringLiteral("invalidCaptcha"), ZazavizInvalidCaptcha},
        {QStringLiteral("invalidContact"), ZazavizInvalidContact},
        {QStringLiteral("userNotFound"), ZazavizUserNotFound},
        {QStringLiteral("emailSendingFailed"), ZazavizEmailSendingFailed},
        {QStringLiteral("smsSendingFailed"), ZazavizSmsSendingFailed},
    };
    return lookup(table, text, 0);
}

} // namespace ErrorCodes
} // namespace ZuaRestHandler
