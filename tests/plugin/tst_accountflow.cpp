// Registration and device information with the plugin in this process,
// against the local account-service emulator (run through
// scripts/with-account-service), on a device whose readings the test sets:
// what the service receives follows the SIM.

#include "platform/deviceinfoutil.h"
#include "platform/fixedsysteminfo.h"
#include "plugin/kestauthplugin.h"
#include "transporttestmain.h"

#include <SignOn/Error>

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using KestZuASignOn::KestAuthPlugin;

namespace {
// The device's IMEI, which the service must later report as mobilePhoneSerialNumber.
const QString kImei = QStringLiteral("356938035643809");

// Writes a registration record with only user name, password and service tag filled. Every other
// field is a null string, null date, zero or false, in the same order as the fuller record written
// in tst_accounthandlers.
QByteArray registrationRecord(const QString &userName, const QString &password, const QByteArray &serviceTag)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version keeps the QString and QDate encoding at Qt 4.8 whatever Qt runs
    // the test.
    out.setVersion(QDataStream::Qt_4_8);
    const QString none;
    out << userName << none << password << none << none << none << none << QDate() << none << none << none
        << qint32(0) << false << false << none << qint32(0) << qint32(0) << qint32(0) << false << false << none
        << serviceTag;
    return bytes;
}
} // namespace

class tst_AccountFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Clears the device source set in each row, so later code does not read the fixed device.
    void cleanupTestCase() { ZuaRestHandler::DeviceInfoUtil::setSourceFactory({}); }
    void registrationFollowsTheSim_data();
    void registrationFollowsTheSim();

private:
    // The one answer of a request: the result, or an error code.
    QVariantMap run(KestAuthPlugin &plugin, const QString &mechanism, const QVariantMap &request, int *error);
    QJsonDocument control(const QString &path, const QByteArray &post = QByteArray());

    QNetworkAccessManager controlAccess;
};

void tst_AccountFlow::initTestCase()
{
    // Without the control address no control request can be made, so the test stops at once.
    QVERIFY2(!qEnvironmentVariableIsEmpty("KEST_ACCOUNT_SERVICE_CONTROL"), "run through scripts/with-account-service");
    // The reset runs once, before any row, so each run of the test starts from the emulator's
    // reset state.
    control(QStringLiteral("reset"), "{}");
}

QJsonDocument tst_AccountFlow::control(const QString &path, const QByteArray &post)
{
    QNetworkRequest request(QUrl(qEnvironmentVariable("KEST_ACCOUNT_SERVICE_CONTROL") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A null post selects GET; the "{}" passed for reset is not null, so it is POSTed.
    QNetworkReply *reply = post.isNull() ? controlAccess.get(request) : controlAccess.post(request, post);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits at most ten seconds; a reply with no valid JSON body yields a null document, whose
    // array() and object() are empty.
    finished.wait(10000);
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    // deleteLater lets the manager finish with the reply before it is freed.
    reply->deleteLater();
    return document;
}

QVariantMap tst_AccountFlow::run(KestAuthPlugin &plugin, const QString &mechanism, const QVariantMap &request,
                                 int *error)
{
    QVariantMap result;
    int answers = 0;
    *error = 0;
    // The connections use scope as context, so they end when run returns and the lambdas never
    // touch the locals they capture after that.
    QObject scope;
    connect(&plugin, &AuthPluginInterface::result, &scope, [&](const SignOn::SessionData &data) {
        result = data.toMap();
        ++answers;
    });
    connect(&plugin, &AuthPluginInterface::error, &scope, [&](const SignOn::Error &e) {
        *error = e.type();
        ++answers;
    });
    plugin.process(SignOn::SessionData(request), mechanism);
    // qWaitFor spins the event loop up to 30 s; -1 marks a request that got no answer at all.
    if (!QTest::qWaitFor([&] { return answers > 0; }, 30000))
        *error = -1;
    // Keeps handling events for 50 ms after the first answer; -2 then marks a request answered
    // twice.
    QTest::qWait(50); // a second answer would show here
    if (answers > 1)
        *error = -2;
    return result;
}

void tst_AccountFlow::registrationFollowsTheSim_data()
{
    QTest::addColumn<bool>("sim");
    QTest::addColumn<QString>("resource");
    // The resource is the last path segment the emulator logs for registerAccount: a plain account
    // without a SIM, phone activation with one.
    QTest::newRow("no SIM") << false << QStringLiteral("accounts");
    QTest::newRow("SIM") << true << QStringLiteral("phoneactivationregistration");
}

void tst_AccountFlow::registrationFollowsTheSim()
{
    QFETCH(bool, sim);
    QFETCH(QString, resource);
    KestPlatform::FixedSystemInfo device;
    device.setImei(kImei);
    if (sim) {
        // The SIM readings: an IMSI, home country and network codes, and a single SIM in place;
        // without them the device has only its IMEI.
        device.setImsi(QStringLiteral("244911234567890"));
        device.setHomeMobileCountryCode(QStringLiteral("244"));
        device.setHomeMobileNetworkCode(QStringLiteral("91"));
        device.setSimStatus(KestPlatform::SingleSimAvailable);
    }
    // From here DeviceInfoUtil reads this fixed device, so the plugin created next sees these
    // readings.
    ZuaRestHandler::DeviceInfoUtil::setSourceFactory(device.factory());

    KestAuthPlugin plugin;
    const QString user = sim ? QStringLiteral("with-sim") : QStringLiteral("without-sim");
    const QVariantMap client{{QStringLiteral("ConsumerKey"), QStringLiteral("demo-app")},
                             {QStringLiteral("ConsumerSecret"), QStringLiteral("demo-secret")}};
    QVariantMap request = client;
    request.insert(QStringLiteral("ServerUrlValue"), 5);
    request.insert(QStringLiteral("RegistrationData"), registrationRecord(user, QStringLiteral("pw"), "tag"));
    int error = 0;
    // The record supplies the credentials, so the request needs only the client, the server choice
    // and the record.
    const QVariantMap registered = run(plugin, QStringLiteral("privateMechanism_registerAccount"), request, &error);
    QCOMPARE(error, 0);
    QCOMPARE(registered.value(QStringLiteral("MechanismType")).toInt(), 114);
    QCOMPARE(registered.value(QStringLiteral("LoginId")).toString(), user); // from the record: no identity here

    const QJsonArray log = control(QStringLiteral("log")).array();
    QString path;
    // The loop keeps the path of the last registerAccount entry in the log.
    for (const QJsonValue &entry : log) {
        if (entry.toObject().value(QStringLiteral("operation")).toString() == QLatin1String("registerAccount"))
            path = entry.toObject().value(QStringLiteral("path")).toString();
    }
    QVERIFY2(path.endsWith(QLatin1Char('/') + resource), qPrintable(path));

    // The device information the signed-in account then sends.
    run(plugin, QStringLiteral("privateMechanism_updateDeviceInfo"), client, &error);
    QCOMPARE(error, 0);
    const QJsonArray devices =
        control(QStringLiteral("accounts/") + user).object().value(QStringLiteral("devices")).toArray();
    QVERIFY(!devices.isEmpty());
    // The last device is the one this update sent.
    const QJsonObject last = devices.last().toObject();
    QCOMPARE(last.value(QStringLiteral("mobilePhoneSerialNumber")).toString(), kImei);
    // Without a SIM the service has no mcc or mnc; a missing JSON value gives an empty string,
    // which compares equal to QString().
    QCOMPARE(last.value(QStringLiteral("mcc")).toString(), sim ? QStringLiteral("244") : QString());
    QCOMPARE(last.value(QStringLiteral("mnc")).toString(), sim ? QStringLiteral("91") : QString());
    if (sim) {
        QVERIFY(!last.value(QStringLiteral("hashedMSIN")).toString().isEmpty());
        // Registered through the SIM: the device came with the account.
        QCOMPARE(devices.first().toObject().value(QStringLiteral("mcc")).toString(), QStringLiteral("244"));
    }
}

KEST_TRANSPORT_TEST_MAIN(tst_AccountFlow)
#include "tst_accountflow.moc"
