/*
 * Exercises the account operations of KestAuthDataProcessor without a server by sending each
 * request and then calling the core's response slots directly with fabricated answers. A static
 * table maps each operation's name to its send call, its response slot and a listener for its
 * completion signal, so data-driven tests run every operation through the same rows. Checks cover
 * one completion signal per answer, resending under the same id, refusal of unknown consumer keys,
 * routing of profile downloads by purpose, and the state a registration or name change leaves
 * behind. The main function comes from KEST_TRANSPORT_TEST_MAIN, which waits for the access
 * manager's threads after the tests.
 */
#include "core/kestauthdataprocessor.h"
#include "core/zuaclientsessiondata.h"
#include "model/profileinfo.h"
#include "model/registrationinfodata.h"
#include "rest/timestampmanager.h"
#include "transporttestmain.h"

#include <functional>

#include <QtTest>

using namespace KestZuASignOn;
using ZuaRestHandler::DownloadProfileResponse;
using ZuaRestHandler::TimeStampManager;

namespace {
// The consumer key every Core registers; sending with any other key fails.
const QString kKey = QStringLiteral("app");
const QString kSecret = QStringLiteral("secret");

// A core with one registered client whose server is the local emulator's
// address, where nothing listens during unit tests.
struct Core
{
    KestAuthDataProcessor core;
    // Registers the client in the constructor, so each test starts with one known consumer key.
    Core() { core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5); }
    // Returns -1 both when nothing and when more than one request is cached, so a single
    // comparison also proves no stray request was kept.
    int onlyCachedId() const
    {
        const auto ids = core.cachedRequestIds();
        return ids.size() == 1 ? ids.front() : -1;
    }
};

// What one profile signal carried. The profile record is no meta-type, so a
// QSignalSpy cannot hold it.
struct ProfileSignal
{
    QString key;
    int errorCode = -1;
    QString userName;
};

struct ProfileSignals
{
    // Indexed by the purpose value; total() counts slots 1 to 3, the ones the three listened
    // signals fill, and slot 0 stays empty.
    QList<ProfileSignal> byPurpose[4];
    explicit ProfileSignals(KestAuthDataProcessor &core)
    {
        listen(core, &KestAuthDataProcessor::profileDownloaded, byPurpose[ProfileForClient]);
        listen(core, &KestAuthDataProcessor::profileToRetrieveDataForTOS, byPurpose[ProfileForTermsAcceptance]);
        listen(core, &KestAuthDataProcessor::profileToRetrieveDataForTOSUrlsQuery,
               byPurpose[ProfileForTermsUrlsQuery]);
    }
    template<typename Signal>
    static void listen(KestAuthDataProcessor &core, Signal signal, QList<ProfileSignal> &into)
    {
        // The lambda holds a reference to the list, so the list must outlive every signal the core
        // emits while connected.
        QObject::connect(&core, signal, [&into](const QString &key, int code,
                                                const ZuaRestHandler::ProfileInfoData &profile) {
            into.append({key, code, profile.userName()});
        });
    }
    int total() const { return byPurpose[1].size() + byPurpose[2].size() + byPurpose[3].size(); }
};

// serverTime is now plus the offset, so a positive offset makes the server's clock appear that
// many seconds ahead.
DownloadProfileResponse profileAnswer(int requestId, int errorCode, const QString &userName,
                                      int serverOffsetSecs = 0)
{
    DownloadProfileResponse response;
    response.consumerKey = kKey;
    response.requestId = requestId;
    response.errorCode = errorCode;
    response.serverTime = QDateTime::currentDateTimeUtc().addSecs(serverOffsetSecs);
    response.profile.setUserName(userName);
    return response;
}
// The same fields as profileAnswer for any response type that has them, without a profile.
template<typename Response>
Response answer(int requestId, int errorCode, int serverOffsetSecs = 0)
{
    Response response;
    response.consumerKey = kKey;
    response.requestId = requestId;
    response.errorCode = errorCode;
    response.serverTime = QDateTime::currentDateTimeUtc().addSecs(serverOffsetSecs);
    return response;
}

// One account operation as the tests drive it: its send, the delivery of an
// answer to its slot, and a count of its completion signal.
struct Operation
{
    // Returns the send call's result: 0 when the request was sent and cached, -1 for an unknown
    // key, as the tests check.
    std::function<int(KestAuthDataProcessor &, const QString &key)> send;
    // Feeds the core an answer with the given request id, error code and server clock offset in
    // seconds.
    std::function<void(KestAuthDataProcessor &, int id, int code, int offset)> answer;
    // Connects the completion signal so its error codes are appended to the given list.
    std::function<void(KestAuthDataProcessor &, QList<int> &codes)> listen;
};

// For completion signals carrying only a key and a code; the key is dropped.
template<typename Signal>
std::function<void(KestAuthDataProcessor &, QList<int> &)> codesOf(Signal signal)
{
    return [signal](KestAuthDataProcessor &core, QList<int> &codes) {
        QObject::connect(&core, signal, [&codes](const QString &, int code) { codes.append(code); });
    };
}

// Slot is a member function pointer of the core; the lambda builds a fresh Response with answer()
// and calls it on the given core.
template<typename Response, typename Slot>
std::function<void(KestAuthDataProcessor &, int, int, int)> deliver(Slot slot)
{
    return [slot](KestAuthDataProcessor &core, int id, int code, int offset) {
        (core.*slot)(answer<Response>(id, code, offset));
    };
}

const QHash<QString, Operation> &operations()
{
    using namespace ZuaRestHandler;
    using P = KestAuthDataProcessor;
    // Built once on first use; data functions iterate its keys, so QHash's unspecified order
    // decides the order of rows, not their set.
    static const QHash<QString, Operation> table{
        {QStringLiteral("register"), {[](P &c, const QString &k) {
                          RegistrationInfoData info;
                          info.userName = QStringLiteral("new");
                          info.password = QStringLiteral("pw");
                          info.captchaImageText = QStringLiteral("abc");
                          return c.registerAccount(k, info);
                      },
                      deliver<RegistrationResponse>(&P::processRegistrationResponse),
                      codesOf(&P::registrationCompleted)}},
        {QStringLiteral("set user name"), {[](P &c, const QString &k) { return c.setUserId(k, QStringLiteral("newname")); },
                           deliver<DownloadProfileResponse>(&P::onSetUserIdResponse),
                           codesOf(&P::userNameUpdated)}},
        {QStringLiteral("security question update"), {[](P &c, const QString &k) {
                                          ProfileInfo info;
                                          info.setSecurityQuestionId(QStringLiteral("1"));
                                          info.setSecurityAnswer(QStringLiteral("Rex"));
                                          return c.updateSecurityQuestion(k, info);
                                      },
                                      deliver<RESTResponseBase>(&P::onUpdateSecurityQuestionResponse),
                                      codesOf(&P::securityQuestionUpdated)}},
        {QStringLiteral("password change"), {[](P &c, const QString &k) { return c.changeUserPassword(k, QStringLiteral("new")); },
                             deliver<RESTResponseBase>(&P::processChangePasswordResponse),
                             codesOf(&P::userPasswordChanged)}},
        {QStringLiteral("device information"), {[](P &c, const QString &k) { return c.updateDeviceInfo(k); },
                                deliver<RESTResponseBase>(&P::processUpdateDeviceInfoResponse),
                                codesOf(&P::updateDeviceInfoCompleted)}},
        {QStringLiteral("security question retrieval"),
         {[](P &c, const QString &k) {
              return c.retrieveSecurityQuestion(QStringLiteral("tok"), k, QStringLiteral("en"),
                                                QStringLiteral("demo"));
          },
          deliver<SecurityQuestionResponse>(&P::onRetrieveSecurityQuestionResponse),
          [](P &core, QList<int> &codes) {
              // This signal carries the question data as well, so codesOf's two-argument lambda
              // does not fit and a custom one records the code.
              QObject::connect(&core, &P::securityQuestionRetrieved,
                               [&codes](const QString &, int code, const SecurityQuestionData &) {
                                   codes.append(code);
                               });
          }}},
        {QStringLiteral("user name availability"),
         {[](P &c, const QString &k) { return c.checkUserNameAvailability(k, QStringLiteral("jdoe")); },
          deliver<UserNameAvailabilityResponse>(&P::onUserNameAvailabilityResponse),
          [](P &core, QList<int> &codes) {
              // Likewise, this signal adds a flag and a string list after the code.
              QObject::connect(&core, &P::userNameAvailabilityChecked,
                               [&codes](const QString &, int code, bool, const QStringList &) { codes.append(code); });
          }}},
        {QStringLiteral("password reset"), {[](P &c, const QString &k) {
                                return c.resetPassword(QStringLiteral("tok"), QStringLiteral("Rex"),
                                                       QStringLiteral("new"), k, QStringLiteral("en"),
                                                       QStringLiteral("demo"));
                            },
                            deliver<RESTResponseBase>(&P::processPasswordResetResponse),
                            codesOf(&P::passwordResetCompleted)}},
    };
    return table;
}
} // namespace

class tst_AccountOperations : public QObject
{
    Q_OBJECT

private slots:
    // The time difference lives in the shared TimeStampManager and registration changes it, so
    // each test starts from zero.
    void init() { TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }

    void profilePurposeSelectsSignal_data();
    void profilePurposeSelectsSignal();
    void profileDownloadRefusedBeforeSending();
    void overlappingProfileDownloads();
    void profileAnswerFromTheNetworkArrives();
    void skewedProfileRefusalIsResent();

    void answerEndsInOneSignal_data();
    void answerEndsInOneSignal();
    void unknownClientSendsNothing_data();
    void unknownClientSendsNothing();
    void registrationSignsTheNewAccountIn();
    void failedRegistrationChangesNothing();
    void userNameChangesOnlyOnSuccess();
    void retrievedQuestionIsCopied();
    void questionListGoesToItsClient();
};

void tst_AccountOperations::answerEndsInOneSignal_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("serverOffset");
    QTest::addColumn<int>("completions"); // 0: resent instead; -1: refusal of a request not kept
    for (const QString &name : operations().keys()) {
        const QByteArray row = name.toUtf8();
        // Every operation gets the same five rows: success, another error, and three refusals that
        // differ in the server clock offset.
        QTest::newRow(row + ", success") << name << 0 << 0 << 1;
        QTest::newRow(row + ", service error") << name << 503 << 0 << 1;
        QTest::newRow(row + ", refused, clocks agree") << name << 504 << 1790 << 1;
        // With this offset the refusal is answered by resending, not by a completion signal.
        QTest::newRow(row + ", refused, clock skewed") << name << 504 << -1810 << 0;
        // A resend that cannot go out must not leave the operation unanswered.
        QTest::newRow(row + ", refused, clock skewed, nothing to resend") << name << 504 << 7200 << -1;
    }
}

void tst_AccountOperations::answerEndsInOneSignal()
{
    QFETCH(QString, operation);
    QFETCH(int, errorCode);
    QFETCH(int, serverOffset);
    QFETCH(int, completions);
    // Names come from the table's own keys, so value() always finds an entry.
    const Operation &op = operations().value(operation);
    Core c;
    QList<int> codes;
    op.listen(c.core, codes);
    QCOMPARE(op.send(c.core, kKey), 0);
    // Exactly one cached request must exist; its id is what the answers carry.
    const int id = c.onlyCachedId();
    QVERIFY(id > 0);

    // The refusal carries an id that was never sent: the core warns that it cannot resend it,
    // still emits the completion with the refusal's code, and leaves the real request cached.
    if (completions < 0) {
        QTest::ignoreMessage(QtWarningMsg, "requestId 424242: Missing in map that stores requests for resending ");
        op.answer(c.core, 424242, errorCode, serverOffset);
        QCOMPARE(codes, QList<int>{errorCode});
        QCOMPARE(c.onlyCachedId(), id); // the real request still waits for its own answer
        return;
    }
    // Otherwise the answer carries the real request's id.
    op.answer(c.core, id, errorCode, serverOffset);
    QCOMPARE(codes.size(), completions);
    // A completed operation must also have released its cached request.
    if (completions) {
        QCOMPARE(codes.first(), errorCode);
        QVERIFY(c.core.cachedRequestIds().empty());
    } else {
        // Resent under the same id; its next answer completes the operation.
        QCOMPARE(c.onlyCachedId(), id);
        // A success under the same id ends the resent request with one signal carrying 0.
        op.answer(c.core, id, 0, 0);
        QCOMPARE(codes, QList<int>{0});
        QVERIFY(c.core.cachedRequestIds().empty());
    }
}

void tst_AccountOperations::unknownClientSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const QString &name : operations().keys())
        QTest::newRow(name.toUtf8()) << name;
}

void tst_AccountOperations::unknownClientSendsNothing()
{
    QFETCH(QString, operation);
    Core c;
    QTest::ignoreMessage(QtCriticalMsg, "Unable to find client with Consumer key = stranger");
    // An unknown key yields -1, logs the critical message expected above and caches nothing.
    QCOMPARE(operations().value(operation).send(c.core, QStringLiteral("stranger")), -1);
    QVERIFY(c.core.cachedRequestIds().empty());
}

// A registration answer with account, user, e-mail and a token whose authentication time is an
// hour ahead of this machine.
static ZuaRestHandler::RegistrationResponse registration(int id, int errorCode)
{
    auto response = answer<ZuaRestHandler::RegistrationResponse>(id, errorCode);
    response.accountId = QStringLiteral("ACC-7");
    response.accountInfo.username = QStringLiteral("newbie");
    response.accountInfo.email = QStringLiteral("new@example.com");
    response.tokenInfo.token = QStringLiteral("tok");
    response.tokenInfo.tokenSecret = QStringLiteral("toksecret");
    response.tokenInfo.ttl = 3600;
    // The service's clock is an hour ahead; the token's time says so.
    response.tokenInfo.authenticationTime = QDateTime::currentDateTimeUtc().addSecs(3600);
    return response;
}

void tst_AccountOperations::registrationSignsTheNewAccountIn()
{
    Core c;
    QSignalSpy done(&c.core, &KestAuthDataProcessor::registrationCompleted);
    QCOMPARE(operations().value(QStringLiteral("register")).send(c.core, kKey), 0);
    // The registration's own cached id, so the answer is taken as its reply.
    c.core.processRegistrationResponse(registration(c.onlyCachedId(), 0));
    QCOMPARE(done.count(), 1);
    // A successful registration stores the token, clears pending terms acceptance and schedules a
    // refresh for the client.
    QVERIFY(c.core.isTokenExisting(kKey));
    QVERIFY(!c.core.isTermsAcceptancePending(kKey));
    QVERIFY(c.core.getClientData(kKey)->isRefreshScheduled());
    QCOMPARE(c.core.accountId(), QStringLiteral("ACC-7"));
    QCOMPARE(c.core.userId(), QStringLiteral("newbie"));
    QCOMPARE(c.core.emailAddress(), QStringLiteral("new@example.com"));
    // The difference is read from the token's authentication time; one second of slack covers the
    // time between building the answer and processing it.
    QVERIFY(qAbs(TimeStampManager::getTimeStampManager()->serverTimeDifference() - 3600) <= 1);
}

void tst_AccountOperations::failedRegistrationChangesNothing()
{
    Core c;
    QSignalSpy done(&c.core, &KestAuthDataProcessor::registrationCompleted);
    QCOMPARE(operations().value(QStringLiteral("register")).send(c.core, kKey), 0);
    // Same answer but with a non-zero code; the whole account and token payload must be ignored.
    c.core.processRegistrationResponse(registration(c.onlyCachedId(), 519));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(1).toInt(), 519);
    QVERIFY(!c.core.isTokenExisting(kKey));
    QVERIFY(c.core.isTermsAcceptancePending(kKey));
    QVERIFY(!c.core.getClientData(kKey)->isRefreshScheduled());
    QVERIFY(c.core.accountId().isEmpty());
    // Still the zero set by init(): a failed registration does not adopt the token's clock.
    QCOMPARE(TimeStampManager::getTimeStampManager()->serverTimeDifference(), 0);
}

void tst_AccountOperations::userNameChangesOnlyOnSuccess()
{
    Core c;
    c.core.updateUserName(QStringLiteral("old"));
    // The failing code comes first, so the second pass also shows that a success after a failure
    // still applies; each pass sends a fresh request.
    for (int code : {519, 0}) {
        QCOMPARE(c.core.setUserId(kKey, QStringLiteral("newname")), 0);
        auto response = answer<DownloadProfileResponse>(c.onlyCachedId(), code);
        response.profile.setUserName(QStringLiteral("newname"));
        c.core.onSetUserIdResponse(response);
        // Only a zero code replaces the stored name, even though both answers carry the new name.
        QCOMPARE(c.core.userId(), code ? QStringLiteral("old") : QStringLiteral("newname"));
    }
}

void tst_AccountOperations::retrievedQuestionIsCopied()
{
    Core c;
    QStringList fields;
    // Records the three fields the signal hands out, in order, to prove they are copied from the
    // answer's question.
    connect(&c.core, &KestAuthDataProcessor::securityQuestionRetrieved,
            [&](const QString &, int, const ZuaRestHandler::SecurityQuestionData &q) {
                fields << q.passwordQuestionId << q.passwordQuestionText << q.username;
            });
    QCOMPARE(operations().value(QStringLiteral("security question retrieval")).send(c.core, kKey), 0);
    auto response = answer<ZuaRestHandler::SecurityQuestionResponse>(c.onlyCachedId(), 0);
    response.securityQuestion.passwordQuestionId = QStringLiteral("1");
    response.securityQuestion.passwordQuestionText = QStringLiteral("Your first pet?");
    response.securityQuestion.username = QStringLiteral("demo");
    c.core.onRetrieveSecurityQuestionResponse(response);
    QCOMPARE(fields, (QStringList{QStringLiteral("1"), QStringLiteral("Your first pet?"), QStringLiteral("demo")}));
}

void tst_AccountOperations::profilePurposeSelectsSignal_data()
{
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("for the client") << int(ProfileForClient) << 0;
    QTest::newRow("for the client, failed") << int(ProfileForClient) << 503;
    QTest::newRow("for terms acceptance") << int(ProfileForTermsAcceptance) << 0;
    QTest::newRow("for a terms URL query") << int(ProfileForTermsUrlsQuery) << 1004;
}

void tst_AccountOperations::profilePurposeSelectsSignal()
{
    QFETCH(int, purpose);
    QFETCH(int, errorCode);
    Core c;
    ProfileSignals emitted(c.core);

    // The purpose is stored as pending until an answer spends it.
    QCOMPARE(c.core.downloadProfile(kKey, ProfileDownloadPurpose(purpose)), 0);
    QCOMPARE(int(c.core.pendingProfileDownload()), purpose);
    const int id = c.onlyCachedId();
    QVERIFY(id > 0);

    // Exactly one signal, chosen by purpose, whatever the error code; the answer's user name
    // arrives with it.
    c.core.onProfileDownloadedResponse(profileAnswer(id, errorCode, QStringLiteral("jdoe")));
    QCOMPARE(emitted.total(), 1);
    QCOMPARE(emitted.byPurpose[purpose].size(), 1);
    const ProfileSignal &signal = emitted.byPurpose[purpose].first();
    QCOMPARE(signal.key, kKey);
    QCOMPARE(signal.errorCode, errorCode);
    QCOMPARE(signal.userName, QStringLiteral("jdoe"));
    QVERIFY(c.core.cachedRequestIds().empty());
    // Answering clears both the cached request and the pending purpose.
    QCOMPARE(c.core.pendingProfileDownload(), ProfileDownloadNone);
}

void tst_AccountOperations::profileDownloadRefusedBeforeSending()
{
    Core c;
    // Purposes 0 and 4 are refused with -1 before anything is sent or made pending.
    QCOMPARE(c.core.downloadProfile(kKey, ProfileDownloadPurpose(0)), -1);
    QCOMPARE(c.core.downloadProfile(kKey, ProfileDownloadPurpose(4)), -1);
    QCOMPARE(c.core.pendingProfileDownload(), ProfileDownloadNone);
    QTest::ignoreMessage(QtCriticalMsg, "Unable to find client with Consumer key = stranger");
    QCOMPARE(c.core.downloadProfile(QStringLiteral("stranger"), ProfileForClient), -1);
    QVERIFY(c.core.cachedRequestIds().empty());
}

void tst_AccountOperations::overlappingProfileDownloads()
{
    Core c;
    ProfileSignals emitted(c.core);
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForClient), 0);
    // A second download before the first is answered replaces the pending purpose.
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForTermsAcceptance), 0);
    const auto ids = c.core.cachedRequestIds();
    QCOMPARE(ids.size(), size_t(2));

    // The later purpose wins and is spent by whichever answer comes first.
    c.core.onProfileDownloadedResponse(profileAnswer(ids.front(), 0, QString()));
    QCOMPARE(emitted.byPurpose[ProfileForTermsAcceptance].size(), 1);
    QTest::ignoreMessage(QtCriticalMsg,
                         "Unexpected profile downloaded response... Not sure, if it will make the plugin hang!!");
    // The other answer finds no pending purpose: it logs the critical message above, emits
    // nothing, and still releases its cached request.
    c.core.onProfileDownloadedResponse(profileAnswer(ids.back(), 0, QString()));
    QCOMPARE(emitted.total(), 1);
    QVERIFY(c.core.cachedRequestIds().empty());
}

void tst_AccountOperations::profileAnswerFromTheNetworkArrives()
{
    // Nothing listens at the client's server: the transport's failure must
    // come back through the facade as the operation's signal.
    Core c;
    ProfileSignals emitted(c.core);
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForClient), 0);
    // QTRY polls while running the event loop, giving the failed connection up to 20 seconds to
    // come back as a signal.
    QTRY_COMPARE_WITH_TIMEOUT(emitted.total(), 1, 20000);
    // The transport's failure reaches the client as a non-zero code on the client purpose's
    // signal.
    QVERIFY(emitted.byPurpose[ProfileForClient].first().errorCode != 0);
    QVERIFY(c.core.cachedRequestIds().empty());
}

void tst_AccountOperations::skewedProfileRefusalIsResent()
{
    Core c;
    ProfileSignals emitted(c.core);
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForClient), 0);
    const int id = c.onlyCachedId();
    // A refusal whose server clock is 7200 seconds ahead is resent under the same id, with no
    // signal yet.
    c.core.onProfileDownloadedResponse(profileAnswer(id, 504, QString(), 7200));
    QCOMPARE(emitted.total(), 0);
    QCOMPARE(c.onlyCachedId(), id);
    QCOMPARE(c.core.pendingProfileDownload(), ProfileForClient); // kept for the resent request's answer
    // The resent request's answer spends the kept purpose and completes the download once.
    c.core.onProfileDownloadedResponse(profileAnswer(id, 0, QStringLiteral("jdoe")));
    QCOMPARE(emitted.total(), 1);
    QCOMPARE(emitted.byPurpose[ProfileForClient].first().errorCode, 0);
}

void tst_AccountOperations::questionListGoesToItsClient()
{
    // The list's answer names no client: the core remembers who asked.
    Core c;
    QSignalSpy retrieved(&c.core, &KestAuthDataProcessor::securityQuestionListRetrieved);
    QTest::ignoreMessage(QtWarningMsg, "Security question list received, but nobody asked for it");
    // An answer with no request outstanding is only warned about and emits nothing.
    c.core.onSecurityQuestionListResponse(0, {});
    QCOMPARE(retrieved.count(), 0);

    QCOMPARE(c.core.retrieveSecurityQuestionList(kKey, QStringLiteral("de")), 0);
    // The answer names no key, yet the signal carries the asking client's key first and the list
    // as a map third.
    c.core.onSecurityQuestionListResponse(0, {{QStringLiteral("1"), QStringLiteral("Haustier?")}});
    QCOMPARE(retrieved.count(), 1);
    QCOMPARE(retrieved.first().at(0).toString(), kKey);
    QCOMPARE(retrieved.first().at(2).toMap().value(QStringLiteral("1")).toString(), QStringLiteral("Haustier?"));

    QTest::ignoreMessage(QtCriticalMsg, "Unable to find client with Consumer key = stranger");
    // An unknown key is refused with -1.
    QCOMPARE(c.core.retrieveSecurityQuestionList(QStringLiteral("stranger"), QStringLiteral("en")), -1);
}

// Supplies main(), which runs the tests and then waits up to 60 seconds for access-manager
// threads, failing the run if they remain.
KEST_TRANSPORT_TEST_MAIN(tst_AccountOperations)
#include "tst_accountoperations.moc"
