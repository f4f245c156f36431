/*
 * Turns a raw HTTP answer into one typed result. processResponseFromServer first stamps the
 * response with the server's clock, then dispatches on the request type to a handler. Each handler
 * classifies the answer. checkForErrorResponses parses any XML document it contains; when that
 * document sets no error, it derives the code from the status line or from Qt's network error.
 * classifyDocument also rejects a success that carries no document. Handlers read the document
 * root only on success, then copy consumer key, server time, request id and error code into the
 * record through updateResponseWithBasicData, and emit the signal for that request type.
 */
#include "network/networkresponseprocessor.h"

#include "network/msgparser.h"
#include "network/zazavizerrorcode.h"
#include "network/httpresponse.h"
#include "network/netrequesttype.h"
#include "network/utctime.h"

#include <QLocale>
#include <QLoggingCategory>

namespace ZuaRestHandler {

namespace {

// With QtInfoMsg as the default severity, debug messages of this category are dropped unless
// logging rules enable them.
Q_LOGGING_CATEGORY(lcResponses, "kestauth.network.responses", QtInfoMsg)

const QLatin1String XmlStart("<?xml");

// The status code of the reply's first line ("200 OK"); 0 without one.
int httpStatusOf(const QString &text)
{
    // The text must open with the code itself: "404 Not Found" gives end 3 and status 404. A
    // leading space (end 0) gives 0, and so does a non-numeric prefix such as "HTTP/1.1", because
    // toInt fails.
    const int end = text.indexOf(QLatin1Char(' '));
    return end > 0 ? text.leftRef(end).toInt() : 0;
}

// An answer that claims success but carries no usable token (a document that
// did not parse, or an unknown one) must not sign anybody in.
bool lacksToken(const TokenInfoData &token)
{
    // A success needs both parts; either one empty is enough to refuse it.
    return token.token.isEmpty() || token.tokenSecret.isEmpty();
}

// The value of the "Date:" header, or a null text when the answer has none.
// Only the header block is searched: the body carries the users' own texts.
QString dateHeaderValue(const QString &data)
{
    const QLatin1String lineBreak("\r\n");
    // The header block ends at the first blank line; an answer without one is searched as if it
    // were all headers.
    int headersEnd = data.indexOf(QLatin1String("\r\n\r\n"));
    if (headersEnd < 0)
        headersEnd = data.size();
    const QLatin1String name("Date:");
    int start = -1;
    // The name is matched case-sensitively, either at the very start or right after a line break,
    // so a "Date:" in the middle of a line does not count.
    if (data.startsWith(name)) {
        start = 0;
    } else {
        const int found = data.indexOf(lineBreak + QString(name));
        // A match at or past the blank line lies in the body and is ignored; found + 2 skips the
        // CRLF itself.
        if (found >= 0 && found < headersEnd)
            start = found + 2;
    }
    if (start < 0)
        return QString();
    // The value runs from just after the colon to the next CRLF (or to the end), with its leading
    // space kept. For example, "Date: Tue, 15 Nov 1994 08:12:31 GMT\r\n" yields " Tue, 15 Nov 1994
    // 08:12:31 GMT".
    start += name.size();
    const int end = data.indexOf(lineBreak, start);
    return data.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

NetworkResponseProcessor::NetworkResponseProcessor(QObject *parent)
    : QObject(parent)
{
}

NetworkResponseProcessor::~NetworkResponseProcessor() = default;

int NetworkResponseProcessor::processResponseFromServer(int requestType, HttpResponse *response)
{
    // A null response returns -1 without touching any clock or emitting any signal.
    if (!response)
        return -1;
    // Runs before dispatch, and before the unknown-type branch too, so every record built below
    // reads this time unless its handler overwrites it.
    retrieveServerTimeFromResponse(response);

    switch (requestType) {
    case ReqSignIn: return processSignInResponse(response);
    case ReqRefreshToken: return processTokenResponse(response);
    case ReqUserNameAvailability: return processUsernameAvailabilityResponse(response);
    case ReqCaptchaImage: return processRetrieveCaptchaResponse(response);
    case ReqRegisterAccount: return processRegisterAccountResponse(response);
    case ReqSecurityQuestionList: return processRetrieveSecQueListResponse(response);
    case ReqDetectPreAccount: return processDetectPreAccountResponse(response);
    case ReqTermsOfService: return processretrieveTOSResponse(response);
    case ReqDeleteToken: return processDeleteTokenResponse(response);
    case ReqSendResetMessage: return processrequestPasswordResetResponse(response);
    case ReqEmailAvailability: return processEmailAvailabilityResponse(response);
    case ReqConsentQueryVariant: return processQueryVariantResponse(response);
    case ReqResetPassword: return processResetPasswordUsingSecurityQuestionResponse(response);
    case ReqRetrieveSecurityQuestion: return processRetrieveSecuirtyQuestonResponse(response);
    case ReqChangePassword: return processChangePasswordResponse(response);
    case ReqRetrieveMarketingConsent:
        return emitOutcome(response, &NetworkResponseProcessor::retrieveMarketingConsentResponse);
    case ReqUpdateMarketingConsent:
        return emitOutcome(response, &NetworkResponseProcessor::updateMarketingConsentResponse);
    case ReqRetrieveContactsInfo:
        return emitOutcome(response, &NetworkResponseProcessor::retrieveContactsInfoResponse);
    case ReqUpdateContactsInfo:
        return emitOutcome(response, &NetworkResponseProcessor::updateContactsInfoResponse);
    case ReqRetrieveTermsAcceptance: return processRetrieveTermsAcceptanceResponse(response);
    case ReqUpdateTermsAcceptance: return processUpdateTermsAcceptanceResponse(response);
    case ReqDownloadProfile: return processDownloadProfileResponse(response);
    case ReqUpdateProfile: return emitOutcome(response, &NetworkResponseProcessor::updateProfileResponse);
    case ReqUpdateSecurityQuestion: return processUpdateSecurityQuestionResponse(response);
    case ReqSetUserName: return processSetUserNameResponse(response);
    case ReqUpdateDeviceInfo: return processUpdateDeviceInfoResponse(response);
    // An unrecognised type is logged and answered with -1, and no signal is emitted for it.
    default:
        qCCritical(lcResponses) << "NetworkResponseProcessor::processResponseFromServer: Unacceptable.. Returning";
        return -1;
    }
}

int NetworkResponseProcessor::checkForErrorResponses(HttpResponse *response, QDomNode &root, RequestInfoData &info)
{
    // The document may follow the headers. Parsing starts at the first "<?xml", so the header
    // block never reaches the XML parser.
    const QString data = response->getData();
    if (data.contains(XmlStart))
        parseErrorResponseXml(info, data, root);
    // An error document of the service outranks the transport's outcome.
    // Then the HTTP status, where Qt's error only restates it (a transfer that
    // failed after the status line keeps its own error).
    if (info.errorCode == ZazavizUndetermined) {
        // Worked cases: status 404 with NoError maps through fromHttpStatus(404). Status 200 with
        // a network error maps that error. No status line (0) with an error also maps the error.
        // Status below 300 with NoError is success.
        const QNetworkReply::NetworkError error = response->errorCode();
        const int status = httpStatusOf(data);
        if (status >= 300 && (error == QNetworkReply::NoError || ErrorCodes::isHttpStatusError(error)))
            info.errorCode = ErrorCodes::fromHttpStatus(status);
        else if (error != QNetworkReply::NoError)
            info.errorCode = convertNetworkErrorCodeToZazavizErrorCode(error);
        else
            info.errorCode = ZazavizSuccess;
    }
    // The result is carried in info and root; the return value is 0 on every path.
    return 0;
}

int NetworkResponseProcessor::parseErrorResponseXml(RequestInfoData &info, const QString &data, QDomNode &root)
{
    // Resetting to undetermined lets the caller tell whether the document decided the outcome.
    info.errorCode = ZazavizUndetermined;
    root = MsgParser::processXml(info, data.mid(data.indexOf(XmlStart)));
    // Only when processXml reports an unknown error is the same root read again as an error
    // document of the service.
    if (info.errorCode == ZazavizUnknownError)
        MsgParser::parseErrorxml(info, root);
    return 0;
}

int NetworkResponseProcessor::updateResponseWithBasicData(HttpResponse *response, RESTResponseBase &record,
                                                          RequestInfoData info)
{
    if (!response)
        return -1;
    // info comes by value; only its error code is copied.
    record.consumerKey = response->getConsumerKey();
    record.serverTime = response->getServerTime();
    record.requestId = response->getRequestId();
    record.errorCode = info.errorCode;
    return 0;
}

void NetworkResponseProcessor::retrieveServerTimeFromResponse(HttpResponse *response)
{
    QString value = dateHeaderValue(response->getData());
    // Without a Date header, the local current time is used instead.
    if (value.isNull()) {
        response->setServerTime(QDateTime::currentDateTime());
        return;
    }
    // The English (US) locale keeps day and month names like "Tue" and "Nov" parseable whatever
    // the system locale is.
    value.remove(QLatin1String(" GMT"));
    // The header's clock is GMT: "Tue, 15 Nov 1994 08:12:31".
    response->setServerTime(UtcTime::parse(value.trimmed(), QLatin1Char(' '), QStringLiteral("ddd, dd MMM yyyy"),
                                           QStringLiteral("HH:mm:ss"),
                                           QLocale(QLocale::English, QLocale::UnitedStates)));
}

int NetworkResponseProcessor::convertNetworkErrorCodeToZazavizErrorCode(QNetworkReply::NetworkError error)
{
    return ErrorCodes::fromNetworkError(error);
}

NetworkResponseProcessor::Classified NetworkResponseProcessor::classify(HttpResponse *response)
{
    Classified result;
    // classify starts undetermined, so checkForErrorResponses falls through to the status and
    // transport checks when no document sets a code.
    result.info.errorCode = ZazavizUndetermined;
    checkForErrorResponses(response, result.root, result.info);
    return result;
}

NetworkResponseProcessor::Classified NetworkResponseProcessor::classifyDocument(HttpResponse *response)
{
    Classified result = classify(response);
    // These answers are their document: a success without one (nothing that
    // parsed, or an unknown root) would hand the client an empty record.
    if (result.succeeded() && result.root.isNull())
        result.info.errorCode = ZazavizUnknownError;
    return result;
}

int NetworkResponseProcessor::emitOutcome(HttpResponse *response,
                                          void (NetworkResponseProcessor::*signal)(RESTResponseBase))
{
    // The record carries only the basic fields, and the signal is chosen by pointer to member.
    // Every outcome-only request shares this path.
    RESTResponseBase record;
    updateResponseWithBasicData(response, record, classify(response).info);
    emit(this->*signal)(record);
    return 0;
}

int NetworkResponseProcessor::processSignInResponse(HttpResponse *response)
{
    TokenCreationResponse record;
    Classified outcome = classify(response);
    // Only a classified success is parsed. A parsed answer missing token or secret turns into
    // ZazavizUnknownError, though the fields it did fill stay in the record.
    if (outcome.succeeded()) {
        MsgParser::parseTokenResponseInfoNode(record.accountId, record.tokenInfo, record.accountInfo,
                                              record.termsInfo, outcome.root);
        if (lacksToken(record.tokenInfo))
            outcome.info.errorCode = ZazavizUnknownError;
        else
            response->setServerTime(record.tokenInfo.authenticationTime);
    }
    updateResponseWithBasicData(response, record, outcome.info);
    emit signInResponse(record);
    return 0;
}

int NetworkResponseProcessor::processTokenResponse(HttpResponse *response)
{
    TokenRefreshResponse record;
    Classified outcome = classify(response);
    if (outcome.succeeded()) {
        // A refresh record keeps only the token, so the account and terms parts are parsed into
        // this throwaway record and then dropped.
        TokenCreationResponse scratch;
        MsgParser::parseTokenResponseInfoNode(scratch.accountId, scratch.tokenInfo, scratch.accountInfo,
                                              scratch.termsInfo, outcome.root);
        record.tokenInfo = scratch.tokenInfo;
        if (lacksToken(record.tokenInfo))
            outcome.info.errorCode = ZazavizUnknownError;
    }
    updateResponseWithBasicData(response, record, outcome.info);
    emit tokenRefreshResponse(record);
    return 0;
}

int NetworkResponseProcessor::processUsernameAvailabilityResponse(HttpResponse *response)
{
    UserNameAvailabilityResponse record;
    Classified outcome = classify(response);
    // Uses classify, not classifyDocument, so a success with no document still reports the name as
    // available.
    if (outcome.succeeded()) {
        record.available = true;
    } else if (outcome.info.errorCode == ZazavizUnknownContentError) {
        // The service answers a taken name with an HTTP error status and a
        // list of suggestions instead of an error document.
        MsgParser::parseUserNameSuggestionsResponseNode(record.suggestions, outcome.root);
        // No suggestions means the unknown-content error stands as the outcome.
        if (!record.suggestions.isEmpty()) {
            record.available = false;
            outcome.info.errorCode = ZazavizSuccess;
        }
    }
    updateResponseWithBasicData(response, record, outcome.info);
    emit userNameAvailabilityResponse(record);
    return 0;
}

int NetworkResponseProcessor::processRetrieveCaptchaResponse(HttpResponse *response)
{
    // On failure, an empty image and id go out alongside the error code. The image type is parsed
    // but not passed on.
    const Classified outcome = classifyDocument(response);
    QString captchaId;
    QByteArray image;
    if (outcome.succeeded()) {
        QString imageType;
        MsgParser::parseCaptchaCreationResponse(captchaId, imageType, image, outcome.root);
    }
    emit retrieveCaptchaImageResponse(outcome.info.errorCode, image, captchaId);
    return 0;
}

int NetworkResponseProcessor::processRegisterAccountResponse(HttpResponse *response)
{
    RegistrationResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded()) {
        MsgParser::parseRegistrationResponseInfoNode(record.accountId, record.accountInfo, record.tokenInfo,
                                                     outcome.root);
        // The server time comes from the parsed token, on success only; no token check is made
        // here.
        response->setServerTime(record.tokenInfo.authenticationTime);
    }
    updateResponseWithBasicData(response, record, outcome.info);
    // Order matters to listeners: the error-only signal comes first, then the full record.
    emit registerAccountResponse(outcome.info.errorCode);
    emit accountRegistrationResponse(record);
    return 0;
}

int NetworkResponseProcessor::processRetrieveSecQueListResponse(HttpResponse *response)
{
    const Classified outcome = classifyDocument(response);
    QVariantMap questions;
    if (outcome.succeeded())
        MsgParser::parseSecurityQuestionsResponse(questions, outcome.root);
    emit retrieveSecQueListResponse(outcome.info.errorCode, questions);
    return 0;
}

int NetworkResponseProcessor::processDetectPreAccountResponse(HttpResponse *response)
{
    const Classified outcome = classifyDocument(response);
    PreAccountInfo info;
    if (outcome.succeeded())
        MsgParser::parseDetectPreAccount(info, outcome.root);
    emit detectPreAccountResponse(outcome.info.errorCode, info);
    return 0;
}

int NetworkResponseProcessor::processretrieveTOSResponse(HttpResponse *response)
{
    TermsUrlsResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded())
        MsgParser::parseServiceQueryResponse(record.services, outcome.root);
    updateResponseWithBasicData(response, record, outcome.info);
    emit retrieveTOSResponse(record);
    return 0;
}

int NetworkResponseProcessor::processDeleteTokenResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::tokenDeletionResponse);
}

int NetworkResponseProcessor::processrequestPasswordResetResponse(HttpResponse *response)
{
    // Only the error code is reported; no record is built for this request.
    emit requestPasswordResetResponse(classify(response).info.errorCode);
    return 0;
}

int NetworkResponseProcessor::processEmailAvailabilityResponse(HttpResponse *response)
{
    emit emailIdAvailabilityResponse(classify(response).info.errorCode);
    return 0;
}

int NetworkResponseProcessor::processQueryVariantResponse(HttpResponse *response)
{
    const Classified outcome = classify(response);
    // ConsentImplicit is what goes out with any failed answer.
    ConsentQueryVariant variant = ConsentImplicit;
    if (outcome.succeeded())
        MsgParser::parseConsentQueryVariantResponseNode(variant, outcome.root);
    emit queryMarketingVariantResponse(outcome.info.errorCode, variant);
    return 0;
}

int NetworkResponseProcessor::processResetPasswordUsingSecurityQuestionResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::passwordResetResponse);
}

int NetworkResponseProcessor::processRetrieveSecuirtyQuestonResponse(HttpResponse *response)
{
    SecurityQuestionResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded())
        MsgParser::parseSecurityQuestionResponse(record.securityQuestion, outcome.root);
    updateResponseWithBasicData(response, record, outcome.info);
    emit retrieveSecurityQuestionResponse(record);
    return 0;
}

int NetworkResponseProcessor::processChangePasswordResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::changePasswordResponse);
}

int NetworkResponseProcessor::processRetrieveTermsAcceptanceResponse(HttpResponse *response)
{
    TermsAcceptanceStatusResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded())
        MsgParser::parseTermsInfoNode(record.termsInfo, outcome.root);
    updateResponseWithBasicData(response, record, outcome.info);
    emit retrieveTermsAcceptanceResponse(record);
    return 0;
}

int NetworkResponseProcessor::processUpdateTermsAcceptanceResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::updateTermsAcceptanceResponse);
}

int NetworkResponseProcessor::processDownloadProfileResponse(HttpResponse *response)
{
    DownloadProfileResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded())
        MsgParser::parseProfileQueryResponseNode(record.accountId, record.profile, outcome.root);
    updateResponseWithBasicData(response, record, outcome.info);
    emit downloadProfileResponse(record);
    return 0;
}

int NetworkResponseProcessor::processUpdateSecurityQuestionResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::updateSecurityQuestionResponse);
}

int NetworkResponseProcessor::processSetUserNameResponse(HttpResponse *response)
{
    // Reuses the profile record but reads it with the profile-update parser.
    DownloadProfileResponse record;
    const Classified outcome = classifyDocument(response);
    if (outcome.succeeded())
        MsgParser::parseProfileUpdateResponseNode(record.accountId, record.profile, outcome.root);
    updateResponseWithBasicData(response, record, outcome.info);
    emit setUserIdResponse(record);
    return 0;
}

int NetworkResponseProcessor::processUpdateDeviceInfoResponse(HttpResponse *response)
{
    return emitOutcome(response, &NetworkResponseProcessor::updateDeviceInfoResponse);
}

} // namespace ZuaRestHandler
