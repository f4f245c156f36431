// The server table as a package build (KEST_LOCAL_TEST_SERVER off) compiles
// it: no entry may send a user's credentials to this machine. Built without
// the internal library, whose copy of the table is the development one.

#define KEST_NO_LOCAL_TEST_SERVER
#include "rest/accountservice.h"

#include <QHostAddress>
#include <QTest>
#include <QUrl>

using namespace ZuaRestHandler;

class tst_ReleaseServerTable : public QObject
{
    Q_OBJECT

private slots:
    void noEntryPointsAtThisMachine_data();
    void noEntryPointsAtThisMachine();
};

void tst_ReleaseServerTable::noEntryPointsAtThisMachine_data()
{
    QTest::addColumn<int>("index");
    for (int index = -1; index <= 6; ++index)
        QTest::addRow("index %d", index) << index;
}

void tst_ReleaseServerTable::noEntryPointsAtThisMachine()
{
    QFETCH(int, index);
    const QUrl url(AccountService::serverBaseUrl(index));
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/rest/1.0/"));
    QVERIFY2(url.host().endsWith(AccountService::host()), qPrintable(url.toString()));
    QVERIFY(!url.host().contains(QLatin1String("localhost")));
    QVERIFY(QHostAddress(url.host()).isNull());
    QCOMPARE(url.port(), -1);
}

QTEST_APPLESS_MAIN(tst_ReleaseServerTable)
#include "tst_releaseservertable.moc"
