/*
 * Tests how a client session turns a token's lifetime into refresh timing, using the margins and
 * limits of the token refresh policy. setTokenRefresh starts a timer and records the validity that
 * will be left when it fires. onTimerEvent then either asks for a refresh or drops the token. A
 * failed refresh shrinks the validity and reschedules, or drops the token. Clearing resets the
 * token and its timer but keeps the registration; each test starts from a fresh session from
 * sessionWithToken, so no timer or signal carries over.
 */
#include "core/tokenrefreshpolicy.h"
#include "core/zuaclientsessiondata.h"

#include <QtTest>

using KestZuASignOn::ZuaClientSessionData;
namespace Policy = KestZuASignOn::TokenRefreshPolicy;

class tst_ZuaClientSessionData : public QObject
{
    Q_OBJECT

private slots:
    void refreshSchedule_data();
    void refreshSchedule();
    void timerExpiry_data();
    void timerExpiry();
    void failedRefresh_data();
    void failedRefresh();
    void clearingKeepsRegistration();
};

// A session holding a token, its secret, a one-hour ttl and an accepted ToS, so the checks can see
// what dropping and clearing erase.
static std::unique_ptr<ZuaClientSessionData> sessionWithToken()
{
    auto session = std::make_unique<ZuaClientSessionData>();
    session->consumerKey = QStringLiteral("key");
    session->tokenInfo.token = QStringLiteral("token");
    session->tokenInfo.tokenSecret = QStringLiteral("secret");
    session->tokenInfo.ttl = 3600;
    session->termsInfo.hasAcceptedTos = true;
    return session;
}

// What a token's time-to-live turns into: the timer interval and the validity
// left when it fires.
void tst_ZuaClientSessionData::refreshSchedule_data()
{
    QTest::addColumn<qint64>("ttlSecs");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("validityLeft");
    QTest::addColumn<bool>("expired");

    // The rows take RefreshMargin to be 300000 ms: one hour gives 3600000 - 300000 = 3300000 ms of
    // timer, and the 300000 ms margin is left as validity.
    QTest::newRow("one hour") << qint64(3600) << true << 3300000 << qint64(300000) << false;
    QTest::newRow("just over the margin") << qint64(302) << true << 2000 << qint64(300000) << false;
    // 301 s gives 301000 - 300000 = 1000 ms, the smallest interval in these rows that still starts
    // a timer.
    QTest::newRow("one second over the margin") << qint64(301) << true << 1000 << qint64(300000) << false;
    // A 0 ms timer would send the next refresh as soon as one is answered.
    QTest::newRow("exactly the margin: no timer") << qint64(300) << false << 0 << qint64(300000) << false;
    QTest::newRow("below the margin: no timer") << qint64(100) << false << 0 << qint64(300000) << false;
    // Longer than a 32-bit millisecond timer can count: refreshed when the
    // longest interval runs out, well before the token expires.
    QTest::newRow("sixty days") << qint64(60 * 86400) << true << 2147483647 << qint64(300000) << false;
}

void tst_ZuaClientSessionData::refreshSchedule()
{
    QFETCH(qint64, ttlSecs);
    QFETCH(bool, scheduled);
    QFETCH(int, interval);
    QFETCH(qint64, validityLeft);
    QFETCH(bool, expired);

    auto session = sessionWithToken();
    QSignalSpy expiredSpy(session.get(), &ZuaClientSessionData::tokenExpired);
    const qint64 validityMs = ttlSecs * 1000;
    // The interval passed is the validity less the margin; the call returns 0 in every row, with
    // or without a timer.
    QCOMPARE(session->setTokenRefresh(validityMs - Policy::RefreshMargin, validityMs), 0);
    QCOMPARE(session->isRefreshScheduled(), scheduled);
    if (scheduled)
        QCOMPARE(session->refreshInterval(), interval);
    // In every row the validity left is the margin, sixty days included, where the interval is cut
    // to the largest int.
    QCOMPARE(session->tokenValidity, validityLeft);
    QCOMPARE(expiredSpy.count(), expired ? 1 : 0);
}

void tst_ZuaClientSessionData::timerExpiry_data()
{
    QTest::addColumn<qint64>("validity");
    QTest::addColumn<bool>("refreshAsked");
    // With at least 180000 ms of validity left the timer asks for a refresh, passing that validity
    // as the second argument; one millisecond less drops the token and emits tokenExpired.
    QTest::newRow("margin left: refresh") << qint64(300000) << true;
    QTest::newRow("exactly the minimum: refresh") << qint64(180000) << true;
    QTest::newRow("below the minimum: drop") << qint64(179999) << false;
}

void tst_ZuaClientSessionData::timerExpiry()
{
    QFETCH(qint64, validity);
    QFETCH(bool, refreshAsked);
    auto session = sessionWithToken();
    QSignalSpy refresh(session.get(), &ZuaClientSessionData::refreshToken);
    QSignalSpy expired(session.get(), &ZuaClientSessionData::tokenExpired);
    session->tokenValidity = validity;
    session->onTimerEvent();
    QCOMPARE(refresh.count(), refreshAsked ? 1 : 0);
    QCOMPARE(expired.count(), refreshAsked ? 0 : 1);
    if (refreshAsked)
        QCOMPARE(refresh.first().at(1).toLongLong(), validity);
    QCOMPARE(session->tokenInfo.token.isEmpty(), !refreshAsked);
}

void tst_ZuaClientSessionData::failedRefresh_data()
{
    QTest::addColumn<qint64>("validity");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("dropped");
    // The usual margin halves to 120 s after the deduction: the token goes.
    QTest::newRow("usual margin") << qint64(300000) << qint64(120000) << true;
    // Each failure takes 60000 ms off and halves: (600000 - 60000) / 2 = 270000, above the 180000
    // minimum, so the timer restarts with 270000 ms; (300000 - 60000) / 2 = 120000 falls below it.
    QTest::newRow("ten minutes") << qint64(600000) << qint64(270000) << false;
    // Integer halving drops the odd half: (268435455 - 60000) / 2 = 134187727.
    QTest::newRow("from a cleared session") << qint64(268435455) << qint64(134187727) << false;
}

void tst_ZuaClientSessionData::failedRefresh()
{
    QFETCH(qint64, validity);
    QFETCH(qint64, after);
    QFETCH(bool, dropped);
    auto session = sessionWithToken();
    QSignalSpy expired(session.get(), &ZuaClientSessionData::tokenExpired);
    session->tokenValidity = validity;
    QCOMPARE(session->resheduleTokenRefreshOnNetworkFailure(), 0);
    if (dropped) {
        QCOMPARE(expired.count(), 1);
        QVERIFY(session->tokenInfo.token.isEmpty());
        QVERIFY(!session->isRefreshScheduled());
        // A dropped token leaves no timer and the validity at the policy's reset value.
        QCOMPARE(session->tokenValidity, Policy::ResetValidity);
    } else {
        QCOMPARE(expired.count(), 0);
        QCOMPARE(session->tokenValidity, after);
        QVERIFY(session->isRefreshScheduled());
        QCOMPARE(session->refreshInterval(), int(after));
    }
}

void tst_ZuaClientSessionData::clearingKeepsRegistration()
{
    auto session = sessionWithToken();
    session->consumerSecret = QStringLiteral("consumer-secret");
    // A running refresh timer, so the checks below can see that clearing stops it.
    session->setTokenRefresh(3300000, 3600000);
    QSignalSpy expired(session.get(), &ZuaClientSessionData::tokenExpired);
    QCOMPARE(session->clearServiceClientSpecificData(), 0);
    QVERIFY(!session->isRefreshScheduled());
    QVERIFY(session->tokenInfo.token.isEmpty());
    QVERIFY(session->tokenInfo.tokenSecret.isEmpty());
    QCOMPARE(session->tokenInfo.ttl, 0);
    QVERIFY(!session->termsInfo.hasAcceptedTos);
    QCOMPARE(session->tokenValidity, Policy::ResetValidity);
    QCOMPARE(session->consumerSecret, QStringLiteral("consumer-secret"));
    // Clearing is not expiry: no tokenExpired is emitted, and the consumer secret survives while
    // the token, ttl, terms and validity are reset.
    QCOMPARE(expired.count(), 0);
}

QTEST_GUILESS_MAIN(tst_ZuaClientSessionData)
#include "tst_zuaclientsessiondata.moc"
