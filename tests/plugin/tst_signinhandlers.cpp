#include "pluginfixture.h"

#include <QtTest>

using namespace PluginFixture;

// "initialise", "signIn", "privateMechanism_ensureToken", "close",
// "privateMechanism_signOut" and the completion of a sign-in.
class tst_SignInHandlers : public QObject
{
    Q_OBJECT

private slots:
    void signInNeedsTheRegisteredSecret_data();
    void signInNeedsTheRegisteredSecret();
};

static QVariantMap signInRequest(const QString &consumerSecret = kSecret)
{
    return {{QStringLiteral("ConsumerKey"), kKey},
            {QStringLiteral("ConsumerSecret"), consumerSecret},
            {QStringLiteral("ServerUrlValue"), 5},
            {QStringLiteral("UserName"), QStringLiteral("user")},
            {QStringLiteral("Secret"), QStringLiteral("pw")}};
}

// A new sign-in drops the client's token; without the client's secret it
// must change nothing at all.
void tst_SignInHandlers::signInNeedsTheRegisteredSecret_data()
{
    QTest::addColumn<QString>("consumerSecret");
    QTest::newRow("another secret") << QStringLiteral("guessed");
    QTest::newRow("no secret") << QString();
    QTest::newRow("secret in other letter case") << kSecret.toUpper();
}

void tst_SignInHandlers::signInNeedsTheRegisteredSecret()
{
    QFETCH(QString, consumerSecret);
    Plugin fixture;
    fixture.setClient(Client::Ready);
    QCOMPARE(fixture.run(QStringLiteral("signIn"), signInRequest(consumerSecret)),
             QStringList{QStringLiteral("error 603")});
    const KestZuASignOn::ZuaClientSessionData *session = fixture.core->getClientData(kKey);
    QCOMPARE(session->tokenInfo.token, kToken);
    QVERIFY(session->isRefreshScheduled());
    QVERIFY(fixture.core->cachedRequestIds().empty()); // nothing sent
    QVERIFY(fixture.core->isTrustedClient(kKey, kSecret));
}

QTEST_GUILESS_MAIN(tst_SignInHandlers)
#include "tst_signinhandlers.moc"
