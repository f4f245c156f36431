// The core's terms-of-service operations without a service: requests go to a
// port where nothing listens, and the answers are handed to the response
// slots here.

#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <QtTest>

using namespace KestZuASignOn;
using namespace ZuaRestHandler;

namespace {
// Consumer key that registeredCore registers and that every built answer carries, so calls and
// answers name the same client.
const QString kKey = QStringLiteral("app");
constexpr int kLocalEmulator = 5;

// Builds an answer of any response type that has these four fields, addressed to requestId;
// serverTime is now plus serverOffsetSecs, so answer(id, 504, 7200) reports error 504 and a server
// clock two hours ahead.
template <typename Response>
Response answer(int requestId, int errorCode = 0, int serverOffsetSecs = 0)
{
    Response response;
    response.consumerKey = kKey;
    response.errorCode = errorCode;
    response.requestId = requestId;
    response.serverTime = QDateTime::currentDateTimeUtc().addSecs(serverOffsetSecs);
    return response;
}

// Gives -1 when none or several requests are kept, so a test that sent exactly one request can
// address its answer without knowing the id.
int onlyCachedId(const KestAuthDataProcessor &core)
{
    const std::vector<int> ids = core.cachedRequestIds();
    return ids.size() == 1 ? ids.front() : -1;
}
} // namespace

// Each test builds its own core, answers its requests by calling the response slots directly, then
// checks the emitted signals and which request ids stay kept.
class tst_TermsOperations : public QObject
{
    Q_OBJECT

private slots:
    // Registered so QSignalSpy can store a termsAcceptanceUrls signal argument and
    // value<termsAcceptanceUrls>() can read it back.
    void initTestCase() { qRegisterMetaType<termsAcceptanceUrls>(); }
    // The time stamp manager is one shared instance; resetting its server time difference before
    // each test keeps a skew taken from a skewed answer in one test out of the next.
    void init() { TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void urlAnswerGoesWherePurposeSays_data();
    void urlAnswerGoesWherePurposeSays();
    void skewedRefusalOfUrlRequestIsResentAndAnswered();
    void acceptanceRecordsNothingUntilStatusIsRead();
    void statusWithErrorStillReplacesTermsRecord();
    void unknownClientSendsNothing();

private:
    std::unique_ptr<KestAuthDataProcessor> registeredCore();
};

// A fresh core with kKey registered, so every operation on kKey finds its client;
// unknownClientSendsNothing builds a bare core instead.
std::unique_ptr<KestAuthDataProcessor> tst_TermsOperations::registeredCore()
{
    auto core = std::make_unique<KestAuthDataProcessor>();
    core->registerNewClient(kKey, QStringLiteral("secret"), QStringLiteral("kest"), kLocalEmulator);
    return core;
}

// Each purpose is paired with success and with a refusal; the error code must come back unchanged
// as the second signal argument.
void tst_TermsOperations::urlAnswerGoesWherePurposeSays_data()
{
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("client request") << int(TermsUrlsAsPerRequest) << 0;
    QTest::newRow("client request, refused") << int(TermsUrlsAsPerRequest) << 517;
    QTest::newRow("terms dialog") << int(TermsUrlsForTosAcceptance) << 0;
    QTest::newRow("terms dialog, refused") << int(TermsUrlsForTosAcceptance) << 402;
    QTest::newRow("no purpose") << int(TermsUrlsNone) << 0;
}

void tst_TermsOperations::urlAnswerGoesWherePurposeSays()
{
    QFETCH(int, purpose);
    QFETCH(int, errorCode);
    auto core = registeredCore();
    QSignalSpy asPerRequest(core.get(), &KestAuthDataProcessor::termsUrlsRetreivedAsPerRequest);
    QSignalSpy forDialog(core.get(), &KestAuthDataProcessor::termsUrlsRetreived);

    // Returns 0 once the request is sent; it then stays kept under one id until answered.
    QCOMPARE(core->retrieveTermsUrls(kKey, QLocale::Germany, QLocale::German, TermsUrlRetrievalPurpose(purpose),
                                     QStringLiteral("kest")),
             0);
    auto response = answer<TermsUrlsResponse>(onlyCachedId(*core), errorCode);
    response.services.insert(QStringLiteral("tosUrl"), QStringLiteral("https://t.example/tos"));
    response.services.insert(QStringLiteral("privacyPolicyUrl"), QStringLiteral("https://t.example/pp"));
    // With no purpose the core emits neither signal and logs this critical message; ignoreMessage
    // also makes the test fail if the message is not logged.
    if (purpose == TermsUrlsNone)
        QTest::ignoreMessage(QtCriticalMsg,
                             "Unexpected terms url downloaded response... Not sure, if it will make the plugin hang!!");
    core->processRetrieveTermsUrlResponse(response);

    // The answer removes the kept request whatever its purpose or error code.
    QVERIFY(core->cachedRequestIds().empty());
    QCOMPARE(asPerRequest.count(), purpose == TermsUrlsAsPerRequest ? 1 : 0);
    QCOMPARE(forDialog.count(), purpose == TermsUrlsForTosAcceptance ? 1 : 0);
    if (purpose == TermsUrlsNone)
        return;
    // The arguments are the consumer key, the error code and the URLs read from the response's
    // services map.
    const QList<QVariant> emitted = (purpose == TermsUrlsAsPerRequest ? asPerRequest : forDialog).first();
    QCOMPARE(emitted.at(0).toString(), kKey);
    QCOMPARE(emitted.at(1).toInt(), errorCode);
    const auto urls = emitted.at(2).value<termsAcceptanceUrls>();
    QCOMPARE(urls.tosUrl, QStringLiteral("https://t.example/tos"));
    QCOMPARE(urls.privacyPolicyUrl, QStringLiteral("https://t.example/pp"));
    // Only tosUrl and privacyPolicyUrl were in the map, so the other two URLs stay empty.
    QVERIFY(urls.serviceUrl.isEmpty() && urls.serviceSpecificTosUrl.isEmpty());

    // The purpose was used up: a second answer goes nowhere.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Unexpected terms url downloaded response")));
    // The request is gone, so the core warns that its id is missing from its map and logs the
    // unexpected-response message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Missing in map")));
    core->processRetrieveTermsUrlResponse(response);
    QCOMPARE(asPerRequest.count() + forDialog.count(), 1);
}

// The terms-URL request is kept like every other: a refusal for our clock is
// resent, and the client still gets exactly one answer.
void tst_TermsOperations::skewedRefusalOfUrlRequestIsResentAndAnswered()
{
    auto core = registeredCore();
    QSignalSpy asPerRequest(core.get(), &KestAuthDataProcessor::termsUrlsRetreivedAsPerRequest);
    QCOMPARE(core->retrieveTermsUrls(kKey, QStringLiteral("DE"), QStringLiteral("de"), TermsUrlsAsPerRequest,
                                     QStringLiteral("kest")),
             0);
    const int id = onlyCachedId(*core);
    QVERIFY(id > 0);
    // A 504 refusal carrying a server time two hours ahead of the local clock.
    core->processRetrieveTermsUrlResponse(answer<TermsUrlsResponse>(id, 504, 7200));
    QCOMPARE(asPerRequest.count(), 0);       // resent, not answered yet
    QCOMPARE(onlyCachedId(*core), id);       // still kept for its answer
    // The resent request is answered under the same id, this time with error 0.
    core->processRetrieveTermsUrlResponse(answer<TermsUrlsResponse>(id));
    QCOMPARE(asPerRequest.count(), 1);
    QCOMPARE(asPerRequest.first().at(1).toInt(), 0);
    QVERIFY(core->cachedRequestIds().empty());
}

void tst_TermsOperations::acceptanceRecordsNothingUntilStatusIsRead()
{
    auto core = registeredCore();
    QSignalSpy updated(core.get(), &KestAuthDataProcessor::termsAcceptanceStatusUpdated);
    QCOMPARE(core->acceptAllTermsOfService(kKey), 0);
    core->processUpdateTermsAcceptanceResponse(answer<RESTResponseBase>(onlyCachedId(*core)));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.first().at(1).toInt(), 0);
    QVERIFY(core->cachedRequestIds().empty());
    // A successful acceptance answer emits termsAcceptanceStatusUpdated with error 0 but leaves
    // the client pending; only the status read below clears it.
    QVERIFY(core->isTermsAcceptancePending(kKey));

    QSignalSpy retrieved(core.get(), &KestAuthDataProcessor::termsAcceptanceStatusRetrieved);
    QCOMPARE(core->retrieveTermsOfServiceAcceptanceStatus(kKey, QStringLiteral("en")), 0);
    auto status = answer<TermsAcceptanceStatusResponse>(onlyCachedId(*core));
    // The status answer reports all three terms accepted; after it the client is no longer
    // pending.
    status.termsInfo.hasAcceptedTos = status.termsInfo.hasAcceptedPrivacyPolicy = true;
    status.termsInfo.hasAcceptedServiceSpecificTos = true;
    core->processRetrieveTermsAcceptanceResponse(status);
    QCOMPARE(retrieved.count(), 1);
    QVERIFY(!core->isTermsAcceptancePending(kKey));
    QVERIFY(core->cachedRequestIds().empty());
}

void tst_TermsOperations::statusWithErrorStillReplacesTermsRecord()
{
    auto core = registeredCore();
    // Marks the terms accepted and returns 0 at once; the status request below is then the only
    // kept request, as onlyCachedId needs.
    QCOMPARE(core->updateAllTermsAsAccepted(kKey), 0);
    QVERIFY(!core->isTermsAcceptancePending(kKey));
    QSignalSpy retrieved(core.get(), &KestAuthDataProcessor::termsAcceptanceStatusRetrieved);
    QCOMPARE(core->retrieveTermsOfServiceAcceptanceStatus(kKey, QStringLiteral("en")), 0);
    // Error 517 with a termsInfo left at its defaults; the core still replaces the client's terms
    // record with it.
    core->processRetrieveTermsAcceptanceResponse(answer<TermsAcceptanceStatusResponse>(onlyCachedId(*core), 517));
    QCOMPARE(retrieved.count(), 1);
    QCOMPARE(retrieved.first().at(1).toInt(), 517);
    QVERIFY(core->isTermsAcceptancePending(kKey)); // the empty record of the failed answer
}

void tst_TermsOperations::unknownClientSendsNothing()
{
    // No client is registered, so each call fails with -1 and no request is kept; the three calls
    // that look the client up must each log this critical message.
    KestAuthDataProcessor core;
    const char *unknown = "Unable to find client with Consumer key = app";
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    QCOMPARE(core.retrieveTermsUrls(kKey, QString(), QString(), TermsUrlsAsPerRequest, QStringLiteral("kest")), -1);
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    QCOMPARE(core.acceptAllTermsOfService(kKey), -1);
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    QCOMPARE(core.retrieveTermsOfServiceAcceptanceStatus(kKey, QStringLiteral("en")), -1);
    QCOMPARE(core.updateAllTermsAsAccepted(kKey), -1);
    QVERIFY(core.cachedRequestIds().empty());
}

KEST_TRANSPORT_TEST_MAIN(tst_TermsOperations)
#include "tst_termsoperations.moc"
