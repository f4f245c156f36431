/*
 * Tests NetworkResponseProcessor by wrapping raw answer text in an HttpResponse and checking which
 * of the processor's signals fire and what they carry. Before each slot, init builds a fresh
 * processor and a SignalLog that spies on every signal the processor class itself declares;
 * cleanup destroys the log before the processor. The helpers build answer text as a status line,
 * headers, an empty line and a body, and process hands that text to the processor with a request
 * type number, a network error and the shared consumer key and request id. The data-driven test
 * maps each type from 1 to 26 to the signals and error code it expects. Other slots check the
 * order in which signals are declared, the rejection of null or out-of-range input, the record
 * contents, Date header parsing and the captcha image bytes.
 */
#include "network/networkresponseprocessor.h"
#include "network/httpresponse.h"
#include "scopedtimezone.h"

#include <QtTest>

#include <memory>

using namespace ZuaRestHandler;

// The records travel by value through direct connections only; the spies of
// this test need them as meta-types to keep copies.
Q_DECLARE_METATYPE(ZuaRestHandler::RESTResponseBase)
Q_DECLARE_METATYPE(ZuaRestHandler::TokenCreationResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::TokenRefreshResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::RegistrationResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::DownloadProfileResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::TermsUrlsResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::TermsAcceptanceStatusResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::SecurityQuestionResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::UserNameAvailabilityResponse)
Q_DECLARE_METATYPE(ZuaRestHandler::PreAccountInfo)
Q_DECLARE_METATYPE(ZuaRestHandler::ConsentQueryVariant)

namespace {

// process passes this key into every HttpResponse, and answersEveryRequestType expects it back
// unchanged in every record payload, together with RequestId.
const QString ConsumerKey = QStringLiteral("consumer-1");
constexpr int RequestId = 1042;
// ok() and most reply() calls use this header line. DateHeaderTime is the same instant as a UTC
// QDateTime, which is the server time the processor should read from that header.
const QString DateLine = QStringLiteral("Date: Tue, 15 Nov 1994 08:12:31 GMT\r\n");
const QDateTime DateHeaderTime(QDate(1994, 11, 15), QTime(8, 12, 31), Qt::UTC);

// An answer as the transport rebuilds it: status line, headers, empty line,
// body, line break.
QString reply(const QString &status, const QString &headers, const QString &body)
{
    // Example: reply("200 OK", "A: b\r\n", "x") gives "200 OK\r\nA: b\r\n\r\nx\r\n". The second
    // CRLF here makes the empty line after the headers, so each header passed in must end with its
    // own CRLF.
    return status + QStringLiteral("\r\n") + headers + QStringLiteral("\r\n") + body + QStringLiteral("\r\n");
}

// A 200 answer with the fixed Date header and an XML content type. With the default empty body the
// text still has the empty line and the trailing line break.
QString ok(const QString &body = QString())
{
    return reply(QStringLiteral("200 OK"), DateLine + QStringLiteral("Content-Type: text/xml\r\n"), body);
}

// children is pasted in as raw markup with no escaping. For example, xml("a", "<b/>") gives the
// XML declaration followed by "<a><b/></a>", and with no children the root is an empty element
// with separate open and close tags.
QString xml(const char *root, const char *children = "")
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1>%2</%1>")
        .arg(QLatin1String(root), QLatin1String(children));
}

QString errorDocument(const char *children)
{
    return xml("error", children);
}

QString fixture(const char *name)
{
    // QFINDTESTDATA looks up the path next to the test source or binary. A file that cannot be
    // opened stops the whole run through qFatal instead of failing one row.
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(file.readAll());
}

// The default-constructed Records() arguments only supply a type to decltype. Each type must
// therefore be default-constructible and convertible to RESTResponseBase, which the assignment
// below requires.
template<typename... Records>
bool baseOf(const QVariant &value, RESTResponseBase &base)
{
    bool found = false;
    const auto tryRecord = [&](auto record) {
        // userType is the variant's exact registered type, so an int payload matches none of the
        // types. The found flag stops a later type from overwriting base after a match.
        if (!found && value.userType() == qMetaTypeId<decltype(record)>()) {
            base = value.value<decltype(record)>();
            found = true;
        }
    };
    (tryRecord(Records()), ...);
    return found;
}

// The common part of a record-style signal's payload; false for int-style.
bool recordBase(const QVariant &value, RESTResponseBase &base)
{
    // This list must name every record type that a signal carries. If one were left out,
    // answersEveryRequestType would take that payload for an int and fail on its type check.
    return baseOf<RESTResponseBase, TokenCreationResponse, TokenRefreshResponse, RegistrationResponse,
                  DownloadProfileResponse, TermsUrlsResponse, TermsAcceptanceStatusResponse,
                  SecurityQuestionResponse, UserNameAvailabilityResponse>(value, base);
}

// A spy on every signal of the processor, by name.
class SignalLog
{
public:
    // Starting at methodOffset skips the methods inherited from QObject, such as destroyed. The
    // "2" prefix is the marker that SIGNAL() would add, which the string form of QSignalSpy needs.
    // Spies are keyed by bare name, and emplace keeps the first spy for a name.
    explicit SignalLog(NetworkResponseProcessor *processor)
    {
        const QMetaObject &meta = NetworkResponseProcessor::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            auto spy = std::make_unique<QSignalSpy>(processor, QByteArray("2") + method.methodSignature());
            // A spy is invalid when a parameter type is not registered at run time. That is why
            // initTestCase registers every record type before the first init.
            if (!spy->isValid())
                qFatal("cannot spy on %s", method.methodSignature().constData());
            mSpies.emplace(QString::fromLatin1(method.name()), std::move(spy));
        }
    }

    // Names of the signals emitted, each as often as it was emitted.
    QStringList emitted() const
    {
        // std::map iterates in name order, so the list comes out sorted by name, not in emission
        // order. Expected lists in the data table must be alphabetical for that reason, for
        // example "accountRegistrationResponse,registerAccountResponse".
        QStringList names;
        for (const auto &entry : mSpies)
            for (int i = 0; i < entry.second->count(); ++i)
                names.append(entry.first);
        return names;
    }
    // Returns the arguments of the first emission only. at throws for a name that is not a signal
    // of the processor. If the signal never fired, value(0) gives an empty list, and every later
    // value() on it gives an invalid QVariant.
    QList<QVariant> arguments(const QString &name) const { return mSpies.at(name)->value(0); }

private:
    // One spy for each declared signal name, owned by the log.
    std::map<QString, std::unique_ptr<QSignalSpy>> mSpies;
};

} // namespace

class tst_NetworkResponseProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answersEveryRequestType_data();
    void answersEveryRequestType();
    void declaresSignalsInOrder();
    void rejectsWhatIsNotAnAnswer();
    void signInCarriesRecord();
    void registrationEmitsCodeFirst();
    void readsServerTime_data();
    void readsServerTime();
    void takenUserNameGivesSuggestions_data();
    void takenUserNameGivesSuggestions();
    void captchaIsAnImage();

private:
    // The HttpResponse lives only for this call. Everything the checks read must therefore already
    // be in the emitted signals. The return value is 0 for a handled answer and -1 for a rejected
    // one.
    int process(int type, const QString &text, QNetworkReply::NetworkError error = QNetworkReply::NoError);

    std::unique_ptr<NetworkResponseProcessor> mProcessor;
    std::unique_ptr<SignalLog> mLog;
};

void tst_NetworkResponseProcessor::initTestCase()
{
    // Runtime registration lets QSignalSpy copy these payloads into QVariants. It runs once,
    // before the first init creates any spy.
    qRegisterMetaType<RESTResponseBase>();
    qRegisterMetaType<TokenCreationResponse>();
    qRegisterMetaType<TokenRefreshResponse>();
    qRegisterMetaType<RegistrationResponse>();
    qRegisterMetaType<DownloadProfileResponse>();
    qRegisterMetaType<TermsUrlsResponse>();
    qRegisterMetaType<TermsAcceptanceStatusResponse>();
    qRegisterMetaType<SecurityQuestionResponse>();
    qRegisterMetaType<UserNameAvailabilityResponse>();
    qRegisterMetaType<PreAccountInfo>();
    qRegisterMetaType<ConsentQueryVariant>();
}

void tst_NetworkResponseProcessor::init()
{
    // The processor is created first because the log connects its spies to it.
    mProcessor = std::make_unique<NetworkResponseProcessor>();
    mLog = std::make_unique<SignalLog>(mProcessor.get());
}

void tst_NetworkResponseProcessor::cleanup()
{
    // The log goes first, so its spies are torn down while the processor they watch still exists.
    mLog.reset();
    mProcessor.reset();
}

int tst_NetworkResponseProcessor::process(int type, const QString &text, QNetworkReply::NetworkError error)
{
    HttpResponse response(error, text, ConsumerKey, RequestId);
    return mProcessor->processResponseFromServer(type, &response);
}

void tst_NetworkResponseProcessor::answersEveryRequestType_data()
{
    // networkError is stored as an int, and answersEveryRequestType casts it back to
    // QNetworkReply::NetworkError.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<int>("code");

    // signal names one or more signals, separated by commas and in alphabetical order, matching
    // what emitted() returns. error defaults to NoError for answers that Qt reports as clean.
    const auto row = [](const char *name, int type, const QString &text, const char *signal, int code,
                        QNetworkReply::NetworkError error = QNetworkReply::NoError) {
        QTest::newRow(name) << type << int(error) << text
                            << QString::fromLatin1(signal).split(QLatin1Char(',')) << code;
    };
    const QString unauthorized = QStringLiteral("401 Unauthorized");

    row("1 signed in", 1, ok(fixture("tokenCreationResponse.xml")), "signInResponse", 0);
    // With no body, a 401 gives 504. The next row adds an error document with invalidAccessToken
    // and expects 500, so the document's error code takes precedence over the bare status.
    row("1 401 without body", 1, reply(unauthorized, DateLine, QString()), "signInResponse", 504,
        QNetworkReply::AuthenticationRequiredError);
    row("1 401 invalidAccessToken", 1,
        reply(unauthorized, DateLine, errorDocument("<errorCode>invalidAccessToken</errorCode>")),
        "signInResponse", 500, QNetworkReply::AuthenticationRequiredError);
    // An error document is a failure even under status 200. Here it gives 504, the same code as a
    // 401 with no body.
    row("1 200 error document", 1, ok(errorDocument("<errorCode>notAuthorized</errorCode>")), "signInResponse",
        504);
    // The text has no status line, only line breaks, so only the refused connection can decide the
    // code. The expected 401 is the processor's code, not an HTTP status.
    row("1 refused", 1, QStringLiteral(" \r\n\r\n\r\n"), "signInResponse", 401,
        QNetworkReply::ConnectionRefusedError);
    // Empty text with a timeout gives 404. The record is still expected to carry a valid server
    // time, taken from the local clock as readsServerTime shows.
    row("1 timed out", 1, QString(), "signInResponse", 404, QNetworkReply::TimeoutError);
    row("1 500 without body", 1, reply(QStringLiteral("500 Internal Server Error"), DateLine, QString()),
        "signInResponse", 422, QNetworkReply::InternalServerError);
    // Success without a usable token, and a redirection Qt did not follow,
    // are failures.
    row("1 200 unparsable", 1, ok(QStringLiteral("<?xml version=\"1.0\"?><tokenCreationResponse>")),
        "signInResponse", 1004);
    // A 200 with nothing to parse gives the same 1004 as the truncated document above.
    row("1 200 empty", 1, ok(), "signInResponse", 1004);
    // An unfollowed 302 gives 422, the same as a 500 with no body.
    row("1 302 without body", 1, reply(QStringLiteral("302 Found"), DateLine, QString()), "signInResponse", 422);
    // A well-formed document with the wrong root for type 2 is treated like an unparsable one and
    // gives 1004.
    row("2 200 unknown document", 2, ok(xml("profileUpdateResponse")), "tokenRefreshResponse", 1004);
    row("22 200 without document", 22, ok(), "downloadProfileResponse", 1004);
    row("8 200 broken document", 8, ok(QStringLiteral("<?xml version=\"1.0\"?><serviceQueryResponse><tosUrl>")),
        "retrieveTOSResponse", 1004);
    row("9 301 without body", 9, reply(QStringLiteral("301 Moved Permanently"), DateLine, QString()),
        "tokenDeletionResponse", 422);
    row("2 refreshed", 2, ok(fixture("tokenCreationResponse.xml")), "tokenRefreshResponse", 0);
    row("3 available", 3, ok(xml("userNameAvailabilityResponse")), "userNameAvailabilityResponse", 0);
    // A 409 with no suggestions gives 422. Compare takenUserNameGivesSuggestions, where a taken
    // name that comes with suggestions gives code 0.
    row("3 conflict without suggestions", 3,
        reply(QStringLiteral("409 Conflict"), DateLine, xml("userNameAvailabilityResponse")),
        "userNameAvailabilityResponse", 422, QNetworkReply::ContentConflictError);
    row("4 captcha", 4, ok(fixture("captchaCreationResponse.xml")), "retrieveCaptchaImageResponse", 0);
    row("4 captcha error", 4, ok(errorDocument("<errorCode>captchaError</errorCode>")),
        "retrieveCaptchaImageResponse", 513);
    // A registration is the only case here that produces two signals, a record and a bare int
    // code, and both must carry the same code.
    row("5 registered", 5, ok(xml("registrationResponse", "<tokenInfo><token>t</token></tokenInfo>")),
        "accountRegistrationResponse,registerAccountResponse", 0);
    row("5 name reserved", 5, ok(fixture("registrationError.xml")),
        "accountRegistrationResponse,registerAccountResponse", 525);
    row("6 questions", 6, ok(xml("securityQuestionsResponse")), "retrieveSecQueListResponse", 0);
    row("7 pre-account", 7, ok(xml("autoDetectionResponse", "<username>u</username>")), "detectPreAccountResponse",
        0);
    row("8 terms urls", 8, ok(xml("serviceQueryResponse", "<tosUrl>u</tosUrl>")), "retrieveTOSResponse", 0);
    row("9 token deleted", 9, ok(), "tokenDeletionResponse", 0);
    row("10 reset message", 10, ok(), "requestPasswordResetResponse", 0);
    row("11 e-mail available", 11, ok(), "emailIdAvailabilityResponse", 0);
    // Under the generic generalError, the detailed code inside extensions decides the result,
    // giving 515.
    row("11 e-mail reserved", 11,
        reply(QStringLiteral("409 Conflict"), DateLine,
              errorDocument("<errorCode>generalError</errorCode><extensions><detailedErrorCode>"
                            "emailAddressReserved</detailedErrorCode></extensions>")),
        "emailIdAvailabilityResponse", 515, QNetworkReply::ContentConflictError);
    row("12 consent variant", 12, ok(xml("consentQueryVariantResponse")), "queryMarketingVariantResponse", 0);
    row("13 password reset", 13, ok(), "passwordResetResponse", 0);
    row("14 security question", 14, ok(xml("simplifiedPasswordQuestionResponse")),
        "retrieveSecurityQuestionResponse", 0);
    row("15 password changed", 15, ok(), "changePasswordResponse", 0);
    row("16 marketing consent", 16, ok(xml("marketingConsentQueryResponse")), "retrieveMarketingConsentResponse",
        0);
    row("17 marketing consent update", 17, ok(), "updateMarketingConsentResponse", 0);
    row("18 contacts", 18, ok(), "retrieveContactsInfoResponse", 0);
    row("19 contacts update", 19, ok(errorDocument("<errorCode>contactUpdate</errorCode>")),
        "updateContactsInfoResponse", 511);
    row("20 terms acceptance", 20, ok(xml("termsQueryResponse")), "retrieveTermsAcceptanceResponse", 0);
    row("21 terms accepted", 21, ok(), "updateTermsAcceptanceResponse", 0);
    row("22 profile", 22, ok(fixture("profileQueryResponse.xml")), "downloadProfileResponse", 0);
    // A 404 with no body on a profile download gives 415.
    row("22 profile 404", 22, reply(QStringLiteral("404 Not Found"), DateLine, QString()),
        "downloadProfileResponse", 415, QNetworkReply::ContentNotFoundError);
    row("23 profile update", 23, ok(xml("profileUpdateResponse")), "updateProfileResponse", 0);
    row("24 security question update", 24, ok(), "updateSecurityQuestionResponse", 0);
    row("25 user name set", 25, ok(xml("profileUpdateResponse")), "setUserIdResponse", 0);
    row("26 device info", 26, ok(), "updateDeviceInfoResponse", 0);
    // Empty text with the remote host closing gives 402.
    row("26 remote closed", 26, QString(), "updateDeviceInfoResponse", 402, QNetworkReply::RemoteHostClosedError);
    // The status decides where Qt's error only restates it; a transfer that
    // failed after the status line keeps its own error.
    row("1 400 without body", 1, reply(QStringLiteral("400 Bad Request"), DateLine, QString()), "signInResponse",
        422, QNetworkReply::ProtocolInvalidOperationError);
    // Despite the 500 status, the transfer error decides the code, giving 402 as in the row above
    // and not the 422 of a plain 500 with no body.
    row("26 500 cut off", 26, reply(QStringLiteral("500 Internal Server Error"), DateLine, QString()),
        "updateDeviceInfoResponse", 402, QNetworkReply::RemoteHostClosedError);
    // A clean 200 status line with ProtocolFailure gives 423, so here the transfer error decides
    // and not the status.
    row("14 200 over the size cap", 14, reply(QStringLiteral("200 OK"), DateLine, QString()),
        "retrieveSecurityQuestionResponse", 423, QNetworkReply::ProtocolFailure);
}

// Exactly one signal per answer (a registration: two), with the classified
// code, the consumer key and the request id.
void tst_NetworkResponseProcessor::answersEveryRequestType()
{
    QFETCH(int, type);
    QFETCH(int, networkError);
    QFETCH(QString, text);
    QFETCH(QStringList, signalNames);
    QFETCH(int, code);

    // Every valid type gives 0, including failed answers, because a failure is reported through
    // the signal's code.
    QCOMPARE(process(type, text, QNetworkReply::NetworkError(networkError)), 0);
    // Because emitted() repeats each name once per emission, this also proves that no other signal
    // fired and that none fired twice.
    QCOMPARE(mLog->emitted(), signalNames);
    for (const QString &name : qAsConst(signalNames)) {
        const QVariant first = mLog->arguments(name).value(0);
        RESTResponseBase base;
        // Record payloads carry the code, key, id and a server time. Int-style signals carry the
        // code as their first argument and nothing else that is checked here.
        if (recordBase(first, base)) {
            QCOMPARE(base.errorCode, code);
            QCOMPARE(base.consumerKey, ConsumerKey);
            QCOMPARE(base.requestId, RequestId);
            // A valid time is required even for failures without a Date header, such as the
            // timeout row.
            QVERIFY(base.serverTime.isValid());
        } else {
            QCOMPARE(first.userType(), int(QMetaType::Int));
            QCOMPARE(first.toInt(), code);
        }
    }
}

void tst_NetworkResponseProcessor::declaresSignalsInOrder()
{
    // Signals must appear in this exact declaration order with these exact parameter types.
    // Renaming, reordering or retyping any of them fails this test.
    const QStringList expected{
        QStringLiteral("signInResponse(ZuaRestHandler::TokenCreationResponse)"),
        QStringLiteral("accountRegistrationResponse(ZuaRestHandler::RegistrationResponse)"),
        QStringLiteral("tokenRefreshResponse(ZuaRestHandler::TokenRefreshResponse)"),
        QStringLiteral("tokenDeletionResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("userNameAvailabilityResponse(ZuaRestHandler::UserNameAvailabilityResponse)"),
        QStringLiteral("retrieveCaptchaImageResponse(int,QByteArray,QString)"),
        QStringLiteral("registerAccountResponse(int)"),
        QStringLiteral("retrieveSecQueListResponse(int,QVariantMap)"),
        QStringLiteral("detectPreAccountResponse(int,ZuaRestHandler::PreAccountInfo)"),
        QStringLiteral("retrieveTOSResponse(ZuaRestHandler::TermsUrlsResponse)"),
        QStringLiteral("emailIdAvailabilityResponse(int)"),
        QStringLiteral("queryMarketingVariantResponse(int,ZuaRestHandler::ConsentQueryVariant)"),
        QStringLiteral("downloadProfileResponse(ZuaRestHandler::DownloadProfileResponse)"),
        QStringLiteral("requestPasswordResetResponse(int)"),
        QStringLiteral("retrieveSecurityQuestionResponse(ZuaRestHandler::SecurityQuestionResponse)"),
        QStringLiteral("updateSecurityQuestionResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("setUserIdResponse(ZuaRestHandler::DownloadProfileResponse)"),
        QStringLiteral("updateTermsAcceptanceResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("retrieveTermsAcceptanceResponse(ZuaRestHandler::TermsAcceptanceStatusResponse)"),
        QStringLiteral("updateDeviceInfoResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("changePasswordResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("passwordResetResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("retrieveMarketingConsentResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("updateMarketingConsentResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("retrieveContactsInfoResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("updateContactsInfoResponse(ZuaRestHandler::RESTResponseBase)"),
        QStringLiteral("updateProfileResponse(ZuaRestHandler::RESTResponseBase)"),
    };
    const QMetaObject &meta = NetworkResponseProcessor::staticMetaObject;
    QStringList declared;
    // Only signals declared by NetworkResponseProcessor itself are collected, in meta-object
    // order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            declared.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    QCOMPARE(declared, expected);
}

void tst_NetworkResponseProcessor::rejectsWhatIsNotAnAnswer()
{
    // A null response gives -1 with no logged message. Types 0 and 27 fall just outside the
    // handled range 1 to 26 and log a critical message.
    QCOMPARE(mProcessor->processResponseFromServer(1, nullptr), -1);
    // ignoreMessage must be set before the call, and the text must match exactly, or the
    // unexpected or missing message fails the test.
    QTest::ignoreMessage(QtCriticalMsg, "NetworkResponseProcessor::processResponseFromServer: Unacceptable.. Returning");
    QCOMPARE(process(0, ok()), -1);
    QTest::ignoreMessage(QtCriticalMsg, "NetworkResponseProcessor::processResponseFromServer: Unacceptable.. Returning");
    QCOMPARE(process(27, ok()), -1);
    // Rejected input must not emit anything, not even a failure code.
    QVERIFY(mLog->emitted().isEmpty());
}

void tst_NetworkResponseProcessor::signInCarriesRecord()
{
    // The fixture fills nested token, account and terms parts, and each is checked below.
    process(1, ok(fixture("tokenCreationResponse.xml")));
    const auto record = mLog->arguments(QStringLiteral("signInResponse")).value(0).value<TokenCreationResponse>();
    QCOMPARE(record.errorCode, 0);
    QCOMPARE(record.accountId, QStringLiteral("acc-42"));
    QCOMPARE(record.tokenInfo.token, QStringLiteral("tok-1"));
    QCOMPARE(record.tokenInfo.tokenSecret, QStringLiteral("sec-1"));
    QCOMPARE(record.accountInfo.email, QStringLiteral("terror@example.com"));
    QVERIFY(record.termsInfo.hasAcceptedTos);
    // The document's authentication time, not the Date header.
    QCOMPARE(record.serverTime, QDateTime(QDate(2011, 3, 1), QTime(9, 20, 30, 250), Qt::UTC));

    // The same document sent as type 2 takes its server time from the Date header, unlike sign-in,
    // while the token fields match.
    process(2, ok(fixture("tokenCreationResponse.xml")));
    const auto refresh =
        mLog->arguments(QStringLiteral("tokenRefreshResponse")).value(0).value<TokenRefreshResponse>();
    QCOMPARE(refresh.tokenInfo.token, QStringLiteral("tok-1"));
    QCOMPARE(refresh.tokenInfo.ttl, 3600);
    QCOMPARE(refresh.tokenInfo.authenticationTime, record.tokenInfo.authenticationTime);
    QCOMPARE(refresh.serverTime, DateHeaderTime);
}

void tst_NetworkResponseProcessor::registrationEmitsCodeFirst()
{
    QStringList order;
    // Both connections are direct, so each lambda runs inside the emit. The order list therefore
    // records the sequence of emission.
    connect(mProcessor.get(), &NetworkResponseProcessor::registerAccountResponse, this,
            [&order] { order << QStringLiteral("int"); });
    connect(mProcessor.get(), &NetworkResponseProcessor::accountRegistrationResponse, this,
            [&order](const RegistrationResponse &record) {
                order << QStringLiteral("record");
                // A QCOMPARE failure inside the lambda returns only from the lambda, but the test
                // function is still marked as failed.
                QCOMPARE(record.accountId, QStringLiteral("a-1"));
                QCOMPARE(record.accountInfo.username, QStringLiteral("u"));
                QCOMPARE(record.tokenInfo.token, QStringLiteral("t"));
                QCOMPARE(record.serverTime, QDateTime(QDate(2012, 5, 6), QTime(7, 8, 9), Qt::UTC));
            });
    // The server time is expected from the document's authenticationInfo time, not from the Date
    // header.
    process(5, ok(xml("registrationResponse",
                      "<tokenInfo><token>t</token><authenticationInfo><time>2012-05-06T07:08:09.000Z</time>"
                      "</authenticationInfo></tokenInfo><userInfo><accountId>a-1</accountId>"
                      "<username>u</username></userInfo>")));
    // The int signal must fire before the record signal.
    QCOMPARE(order, (QStringList{QStringLiteral("int"), QStringLiteral("record")}));
}

void tst_NetworkResponseProcessor::readsServerTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // When true, the expected value is ignored. The time must instead be local and fall between
    // the moments before and after the call.
    QTest::addColumn<bool>("localNow"); // no Date header: our own clock

    // This is used alone for the row whose only header ends the text without a line break and
    // without an empty line.
    const QString status = QStringLiteral("200 OK\r\n");
    QTest::newRow("Date header") << ok() << DateHeaderTime << false;
    QTest::newRow("among other headers")
        << reply(QStringLiteral("200 OK"),
                 QStringLiteral("Server: x\r\nDate: Wed, 29 Feb 2012 23:59:59 GMT\r\nContent-Length: 0\r\n"), QString())
        << QDateTime(QDate(2012, 2, 29), QTime(23, 59, 59), Qt::UTC) << false;
    QTest::newRow("without GMT") << reply(QStringLiteral("200 OK"), QStringLiteral("Date: Tue, 15 Nov 1994 08:12:31\r\n"),
                                          QString())
                                 << DateHeaderTime << false;
    QTest::newRow("last header, no line break") << status + QStringLiteral("Date: Tue, 15 Nov 1994 08:12:31 GMT")
                                                << DateHeaderTime << false;
    // The weekday does not match the date, and that makes the time invalid rather than taking the
    // date alone.
    QTest::newRow("wrong weekday") << reply(QStringLiteral("200 OK"),
                                            QStringLiteral("Date: Mon, 15 Nov 1994 08:12:31 GMT\r\n"), QString())
                                   << QDateTime() << false;
    // Text that cannot be read as a date gives an invalid time, not the local clock.
    QTest::newRow("garbage") << reply(QStringLiteral("200 OK"), QStringLiteral("Date: yesterday\r\n"), QString())
                             << QDateTime() << false;
    QTest::newRow("no Date header") << reply(QStringLiteral("200 OK"), QStringLiteral("Server: x\r\n"), QString())
                                    << QDateTime() << true;
    // A Date line inside the body is ignored, so only the header section is searched.
    QTest::newRow("Date only in the body")
        << reply(QStringLiteral("200 OK"), QStringLiteral("Server: x\r\n"),
                 xml("simplifiedPasswordQuestionResponse",
                     "<passwordQuestionText>\r\nDate: Tue, 15 Nov 1994 08:12:31 GMT\r\n</passwordQuestionText>"))
        << QDateTime() << true;
    // Empty text falls back to the local clock as well.
    QTest::newRow("no answer") << QString() << QDateTime() << true;
    // 02:30 does not exist on Berlin's clocks that night; the header's clock
    // is UTC, where it does.
    QTest::newRow("in a daylight-saving gap of local time")
        << reply(QStringLiteral("200 OK"), QStringLiteral("Date: Sun, 29 Mar 2026 02:30:00 GMT\r\n"), QString())
        << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC) << false;
}

void tst_NetworkResponseProcessor::readsServerTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(bool, localNow);

    // The zone object lives until the end of the row, so both the call and the comparisons run
    // under it. The gap row depends on it, as its data comment says.
    const ScopedTimeZone berlin("Europe/Berlin");
    // Taken before the HttpResponse is built, so a local-clock result cannot be earlier than this.
    const QDateTime before = QDateTime::currentDateTime();
    HttpResponse response(QNetworkReply::NoError, text, ConsumerKey, RequestId);
    mProcessor->retrieveServerTimeFromResponse(&response);
    const QDateTime serverTime = response.getServerTime();
    if (localNow) {
        // The fallback must be in local time, not converted to UTC.
        QCOMPARE(serverTime.timeSpec(), Qt::LocalTime);
        QVERIFY(serverTime >= before && serverTime <= QDateTime::currentDateTime());
    } else {
        // An unreadable header gives an invalid time, not a guess.
        QCOMPARE(serverTime.isValid(), expected.isValid());
        // Even an invalid result must have UTC time spec.
        QCOMPARE(serverTime.timeSpec(), Qt::UTC);
        if (expected.isValid())
            QCOMPARE(serverTime, expected);
    }
}

// Whatever error status the service chooses for a taken name, and however
// Qt 5 reports it.
void tst_NetworkResponseProcessor::takenUserNameGivesSuggestions_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("networkError");
    // Each status comes paired with the Qt error that would accompany it.
    QTest::newRow("409") << QStringLiteral("409 Conflict") << int(QNetworkReply::ContentConflictError);
    QTest::newRow("400") << QStringLiteral("400 Bad Request") << int(QNetworkReply::ProtocolInvalidOperationError);
    QTest::newRow("422") << QStringLiteral("422 Unprocessable Entity") << int(QNetworkReply::UnknownContentError);
}

void tst_NetworkResponseProcessor::takenUserNameGivesSuggestions()
{
    QFETCH(QString, status);
    QFETCH(int, networkError);
    process(3,
            reply(status, DateLine,
                  xml("userNameAvailabilityResponse",
                      "<userNameSuggestions><userNameSuggestion>terror1</userNameSuggestion>"
                      "<userNameSuggestion>terror2</userNameSuggestion></userNameSuggestions>")),
            QNetworkReply::NetworkError(networkError));
    const auto taken = mLog->arguments(QStringLiteral("userNameAvailabilityResponse"))
                           .value(0)
                           .value<UserNameAvailabilityResponse>();
    // A taken name that comes with suggestions is a normal answer with code 0, even under an error
    // status. Without suggestions, a 409 gives 422 in the data table.
    QCOMPARE(taken.errorCode, 0);
    QVERIFY(!taken.available);
    QCOMPARE(taken.suggestions, (QStringList{QStringLiteral("terror1"), QStringLiteral("terror2")}));

    // Calling init again replaces the processor and the log. arguments() then reads this second
    // emission and not the first one that is still recorded.
    init();
    process(3, ok(xml("userNameAvailabilityResponse")));
    const auto free = mLog->arguments(QStringLiteral("userNameAvailabilityResponse"))
                          .value(0)
                          .value<UserNameAvailabilityResponse>();
    // An empty root under 200 means the name is free and there are no suggestions.
    QVERIFY(free.available);
    QVERIFY(free.suggestions.isEmpty());
}

void tst_NetworkResponseProcessor::captchaIsAnImage()
{
    process(4, ok(fixture("captchaCreationResponse.xml")));
    // Arguments in order: code, encoded image bytes, captcha id.
    QList<QVariant> args = mLog->arguments(QStringLiteral("retrieveCaptchaImageResponse"));
    // The encoded bytes reach the client as the service sent them.
    const QByteArray image = args.value(1).toByteArray();
    // The bytes must start with the PNG file signature, so nothing has been decoded or re-encoded
    // on the way.
    QVERIFY(image.startsWith("\x89PNG\r\n\x1a\n"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(image));
    // The fixture image is 3 by 2 pixels, and its bottom-right pixel at (2, 1) is red.
    QCOMPARE(decoded.size(), QSize(3, 2));
    QCOMPARE(decoded.pixelColor(2, 1), QColor(Qt::red));
    QCOMPARE(args.value(2).toString(), QStringLiteral("cap-17"));

    // A failed request gives no image and no id.
    init();
    // A host lookup failure with no text gives code 403.
    process(4, QString(), QNetworkReply::HostNotFoundError);
    args = mLog->arguments(QStringLiteral("retrieveCaptchaImageResponse"));
    QCOMPARE(args.value(0).toInt(), 403);
    QVERIFY(args.value(1).toByteArray().isEmpty());
    QVERIFY(args.value(2).toString().isEmpty());
}

// Runs under QCoreApplication without a GUI. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_NetworkResponseProcessor)
#include "tst_networkresponseprocessor.moc"
