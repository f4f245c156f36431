#include "core/kestauthdataprocessor.h"
#include "rest/timestampmanager.h"

#include <QtTest>

using namespace KestZuASignOn;
using ZuaRestHandler::DownloadProfileResponse;
using ZuaRestHandler::TimeStampManager;

namespace {
const QString kKey = QStringLiteral("app");
const QString kSecret = QStringLiteral("secret");

// A core with one registered client whose server is the local emulator's
// address, where nothing listens during unit tests.
struct Core
{
    KestAuthDataProcessor core;
    Core() { core.registerNewClient(kKey, kSecret, QStringLiteral("kest"), 5); }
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
        QObject::connect(&core, signal, [&into](const QString &key, int code,
                                                const ZuaRestHandler::ProfileInfoData &profile) {
            into.append({key, code, profile.userName()});
        });
    }
    int total() const { return byPurpose[1].size() + byPurpose[2].size() + byPurpose[3].size(); }
};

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
} // namespace

class tst_AccountOperations : public QObject
{
    Q_OBJECT

private slots:
    void init() { TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }

    void profilePurposeSelectsSignal_data();
    void profilePurposeSelectsSignal();
    void profileDownloadRefusedBeforeSending();
    void overlappingProfileDownloads();
    void profileAnswerFromTheNetworkArrives();
    void skewedProfileRefusalIsResent();
};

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

    QCOMPARE(c.core.downloadProfile(kKey, ProfileDownloadPurpose(purpose)), 0);
    QCOMPARE(int(c.core.pendingProfileDownload()), purpose);
    const int id = c.onlyCachedId();
    QVERIFY(id > 0);

    c.core.onProfileDownloadedResponse(profileAnswer(id, errorCode, QStringLiteral("jdoe")));
    QCOMPARE(emitted.total(), 1);
    QCOMPARE(emitted.byPurpose[purpose].size(), 1);
    const ProfileSignal &signal = emitted.byPurpose[purpose].first();
    QCOMPARE(signal.key, kKey);
    QCOMPARE(signal.errorCode, errorCode);
    QCOMPARE(signal.userName, QStringLiteral("jdoe"));
    QVERIFY(c.core.cachedRequestIds().empty());
    QCOMPARE(c.core.pendingProfileDownload(), ProfileDownloadNone);
}

void tst_AccountOperations::profileDownloadRefusedBeforeSending()
{
    Core c;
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
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForTermsAcceptance), 0);
    const auto ids = c.core.cachedRequestIds();
    QCOMPARE(ids.size(), size_t(2));

    // The later purpose wins and is spent by whichever answer comes first.
    c.core.onProfileDownloadedResponse(profileAnswer(ids.front(), 0, QString()));
    QCOMPARE(emitted.byPurpose[ProfileForTermsAcceptance].size(), 1);
    QTest::ignoreMessage(QtCriticalMsg,
                         "Unexpected profile downloaded response... Not sure, if it will make the plugin hang!!");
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
    QTRY_COMPARE_WITH_TIMEOUT(emitted.total(), 1, 20000);
    QVERIFY(emitted.byPurpose[ProfileForClient].first().errorCode != 0);
    QVERIFY(c.core.cachedRequestIds().empty());
}

void tst_AccountOperations::skewedProfileRefusalIsResent()
{
    Core c;
    ProfileSignals emitted(c.core);
    QCOMPARE(c.core.downloadProfile(kKey, ProfileForClient), 0);
    const int id = c.onlyCachedId();
    c.core.onProfileDownloadedResponse(profileAnswer(id, 504, QString(), 7200));
    QCOMPARE(emitted.total(), 0);
    QCOMPARE(c.onlyCachedId(), id);
    QCOMPARE(c.core.pendingProfileDownload(), ProfileForClient); // kept for the resent request's answer
    c.core.onProfileDownloadedResponse(profileAnswer(id, 0, QStringLiteral("jdoe")));
    QCOMPARE(emitted.total(), 1);
    QCOMPARE(emitted.byPurpose[ProfileForClient].first().errorCode, 0);
}

QTEST_GUILESS_MAIN(tst_AccountOperations)
#include "tst_accountoperations.moc"
