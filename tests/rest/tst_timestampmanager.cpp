/*
 * Checks the process-wide TimeStampManager singleton. With a zero server difference, the stamp is
 * the current UTC seconds written as plain decimal. Syncing to a server time sets both the
 * difference and the stamp to that time, within a second. Because the singleton keeps its state
 * between test functions, init() resets the difference before each one.
 */
#include "rest/timestampmanager.h"

#include <QtTest>

using ZuaRestHandler::TimeStampManager;

class tst_TimeStampManager : public QObject
{
    Q_OBJECT

private slots:
    // The difference lives in the singleton and would leak from one row into the next without this
    // reset.
    void init() { TimeStampManager::getTimeStampManager()->setServerTimeDifference(0); }
    void singleton();
    void zeroDifferenceFollowsLocalUtc();
    void syncFollowsServerTime_data();
    void syncFollowsServerTime();
};

void tst_TimeStampManager::singleton()
{
    QVERIFY(TimeStampManager::getTimeStampManager());
    QCOMPARE(TimeStampManager::getTimeStampManager(), TimeStampManager::getTimeStampManager());
}

void tst_TimeStampManager::zeroDifferenceFollowsLocalUtc()
{
    auto *manager = TimeStampManager::getTimeStampManager();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const qint64 stamp = manager->timeStamp().toLongLong();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // The stamp is read between two clock samples, so it must lie between them even if a second
    // ticks over.
    QVERIFY(stamp >= before && stamp <= after);
    // A plain decimal stamp has no leading zero or sign, which the string checks below confirm.
    QVERIFY(!manager->timeStamp().startsWith(QLatin1Char('0')));
    QVERIFY(!manager->timeStamp().startsWith(QLatin1Char('+')));
}

void tst_TimeStampManager::syncFollowsServerTime_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("server ahead two hours") << 7200;
    QTest::newRow("server behind half an hour") << -1800;
    QTest::newRow("same clock") << 0;
}

void tst_TimeStampManager::syncFollowsServerTime()
{
    QFETCH(int, offset);
    auto *manager = TimeStampManager::getTimeStampManager();
    const QDateTime serverNow = QDateTime::currentDateTimeUtc().addSecs(offset);
    manager->syncToTime(serverNow);

    // The one-second tolerance covers a clock tick between the sync and the reading.
    QVERIFY(qAbs(manager->secsTo(serverNow)) <= 1);
    QVERIFY(qAbs(manager->serverTimeDifference() - offset) <= 1);
    const qint64 expected = serverNow.toSecsSinceEpoch();
    QVERIFY(qAbs(manager->timeStamp().toLongLong() - expected) <= 1);
    // A second sync to an earlier time makes the difference smaller.
    const int before = manager->serverTimeDifference();
    manager->syncToTime(serverNow.addSecs(-600));
    // Each sync sets the difference from the given time rather than adding to it. For example, an
    // offset of 7200 gives about 7200, and syncing to 600 seconds earlier then gives about 6600.
    QVERIFY(qAbs(manager->serverTimeDifference() - (before - 600)) <= 1);
}

QTEST_GUILESS_MAIN(tst_TimeStampManager)
#include "tst_timestampmanager.moc"
