/*
 * Checks the plain data records that hold a token-creation reply. One test fills only the
 * top-level fields of a failed sign-in and expects the token, terms and account parts to keep
 * their defaults. The other test checks that copying or assigning a whole response duplicates
 * every nested part, so later edits to the copy leave the original alone.
 */
#include "network/responserecords.h"

#include <QtTest>

using namespace ZuaRestHandler;

class tst_ResponseRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaultsOfAFailedSignIn();
    void copiesAreIndependent();
};

void tst_ResponseRecords::defaultsOfAFailedSignIn()
{
    // Taking a time before and after construction bounds the default timestamps, since they are
    // expected to be "now" in local time rather than a null date.
    const QDateTime before = QDateTime::currentDateTime();
    TokenCreationResponse response;
    response.consumerKey = QStringLiteral("key");
    response.errorCode = 504;
    response.requestId = 1001;
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY(response.tokenInfo.token.isEmpty());
    QVERIFY(response.tokenInfo.tokenSecret.isEmpty());
    QCOMPARE(response.tokenInfo.ttl, 0);
    for (const QDateTime &t : {response.tokenInfo.expires, response.tokenInfo.authenticationTime}) {
        QCOMPARE(t.timeSpec(), Qt::LocalTime);
        QVERIFY(t >= before && t <= after);
    }
    // A freshly built response is expected to count as not having accepted the terms.
    QVERIFY(!response.termsInfo.allAccepted());
    QVERIFY(!response.accountInfo.emailVerified);
}

void tst_ResponseRecords::copiesAreIndependent()
{
    TokenCreationResponse original;
    original.accountId = QStringLiteral("acc");
    original.tokenInfo.token = QStringLiteral("t");
    original.tokenInfo.ttl = 3600;
    original.accountInfo.email = QStringLiteral("a@b");
    original.termsInfo.hasAcceptedTos = true;

    TokenCreationResponse copy = original;
    QVERIFY(&copy.tokenInfo != &original.tokenInfo);
    // The copied token part keeps no parent, so the copy is not tied to the original's owner.
    QCOMPARE(copy.tokenInfo.parent(), nullptr);
    QCOMPARE(copy.accountId, original.accountId);
    QCOMPARE(copy.tokenInfo.token, QStringLiteral("t"));
    QCOMPARE(copy.tokenInfo.ttl, 3600);
    QCOMPARE(copy.accountInfo.email, QStringLiteral("a@b"));
    QVERIFY(copy.termsInfo.hasAcceptedTos);

    // Changing the copy must not show through in the original, so the token text is not shared
    // between them.
    copy.tokenInfo.token = QStringLiteral("changed");
    QCOMPARE(original.tokenInfo.token, QStringLiteral("t"));

    // Assignment to an existing object is checked separately from copy construction.
    TokenCreationResponse assigned;
    assigned = original;
    QCOMPARE(assigned.accountInfo.email, QStringLiteral("a@b"));
}

QTEST_GUILESS_MAIN(tst_ResponseRecords)
#include "tst_responserecords.moc"
