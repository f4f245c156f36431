#include "network/zazavizerrorcode.h"

#include <QHash>

namespace ZuaRestHandler {
namespace ErrorCodes {

namespace {

int lookup(const QHash<QString, int> &table, const QString &key, int otherwise)
{
    return table.value(key, otherwise);
}

} // namespace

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
        return ZazavizUnknownContentError;
    default:
        return ZazavizUnknownError;
    }
}

int fromErrorCodeText(const QString &text)
{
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
