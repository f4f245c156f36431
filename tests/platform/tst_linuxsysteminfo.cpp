/*
 * Runs LinuxSystemInfo against a private D-Bus daemon on which FakeModemManager may play
 * ModemManager, and against a temporary directory used as the filesystem root. The modem tests
 * read the source directly and then through DeviceInfoUtil, via a factory that points each new
 * source at the private bus. Other tests check how long reads take when the manager is missing,
 * the bus is unreachable or the manager hangs. Further tests check how manufacturer, model and
 * firmware are parsed from device files, and the country from the default locale. One bus and one
 * empty directory are shared by every test, and cleanup restores the factory and the locale.
 */
#include "fakemodemmanager.h"
#include "privatebus.h"

#include "platform/deviceinfoutil.h"
#include "platform/linuxsysteminfo.h"

#include <QDBusConnection>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using KestPlatform::LinuxSystemInfo;
using KestPlatform::SimStatus;
using ZuaRestHandler::DeviceInfoUtil;

namespace {

// Every reading a request may take, in one list, so that a test can see
// them all empty at once.
QStringList readEverything(const DeviceInfoUtil &info)
{
    // The SIM flag becomes "SIM" or a null string, so allEmpty also checks that no SIM was
    // reported.
    return {info.deviceIMEI(), info.deviceIMSI(), info.deviceMCC(), info.deviceMNC(), info.deviceMSIN(),
            info.simStatus() ? QStringLiteral("SIM") : QString(), info.manufacturer(), info.model(),
            info.firmwareVersion()};
}

bool allEmpty(const QStringList &readings)
{
    // An empty list also counts as all empty.
    return std::all_of(readings.cbegin(), readings.cend(), [](const QString &r) { return r.isEmpty(); });
}

} // namespace

class tst_LinuxSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void modemReadings_data();
    void modemReadings();
    void noModemManagerGivesEmptyReadingsQuickly();
    void noBusGivesEmptyReadingsQuickly();
    void stuckModemManagerCostsOneTimeout();
    void deviceFiles_data();
    void deviceFiles();
    void currentCountryFollowsLocale_data();
    void currentCountryFollowsLocale();

private:
    // Sources with no device files, so that only ModemManager can answer.
    void useModemManagerOnly(const QDBusConnection &bus, int timeoutMs = 500);

    // The bus is started once in initTestCase and lives for the whole run. Each test's
    // FakeModemManager is a local variable, so it stops when that test ends.
    PrivateBus mBus;
    QTemporaryDir mNoFiles;
};

void tst_LinuxSystemInfo::initTestCase()
{
    QString error;
    // A failure here stops the whole test case, because without a daemon none of the bus tests can
    // run.
    QVERIFY2(mBus.start(&error), qPrintable(error));
    QVERIFY(mNoFiles.isValid());
}

void tst_LinuxSystemInfo::cleanup()
{
    DeviceInfoUtil::setSourceFactory({});
    // currentCountryFollowsLocale changes the default locale, so it is put back after every test.
    QLocale::setDefault(QLocale::system());
}

void tst_LinuxSystemInfo::useModemManagerOnly(const QDBusConnection &bus, int timeoutMs)
{
    const QString root = mNoFiles.path();
    // The bus, root and time-out are captured by value, so every DeviceInfoUtil built later gets
    // its own fresh LinuxSystemInfo.
    DeviceInfoUtil::setSourceFactory([bus, root, timeoutMs] {
        return std::make_unique<LinuxSystemInfo>(bus, root, timeoutMs);
    });
}

void tst_LinuxSystemInfo::modemReadings_data()
{
    QTest::addColumn<QByteArray>("modem"); // parameters of fake_modemmanager.py
    QTest::addColumn<QString>("imei");
    QTest::addColumn<QString>("imsi");
    QTest::addColumn<QString>("mcc");
    QTest::addColumn<QString>("mnc");
    QTest::addColumn<int>("simStatus");
    QTest::addColumn<QString>("msin");

    // Each row expects the operator identifier "24491" to be split after its first three digits
    // into "244" and "91". The MSIN then follows the same five-digit cut as in the DeviceInfoUtil
    // test.
    QTest::newRow("SIM with two-digit network code")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "Imsi": "244911234567890",
                          "OperatorIdentifier": "24491"})")
        << "356938035643809" << "244911234567890" << "244" << "91" << int(KestPlatform::SingleSimAvailable)
        << "1234567890";
    QTest::newRow("SIM with three-digit network code")
        << QByteArray(R"({"EquipmentIdentifier": "490154203237518", "Imsi": "310150123456789",
                          "OperatorIdentifier": "310150"})")
        << "490154203237518" << "310150123456789" << "310" << "150" << int(KestPlatform::SingleSimAvailable)
        << "123456789";
    // In the two locked rows, the row names say an unlock is needed. The IMEI is still expected,
    // but the IMSI and the codes stay empty and the status is SimLocked.
    QTest::newRow("modem locked by SIM PIN")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "State": 2, "UnlockRequired": 2})")
        << "356938035643809" << "" << "" << "" << int(KestPlatform::SimLocked) << "";
    QTest::newRow("SIM PUK required")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "State": 3, "UnlockRequired": 4})")
        << "356938035643809" << "" << "" << "" << int(KestPlatform::SimLocked) << "";
    // As the row name says, this unlock requirement is expected not to count as locked, so every
    // reading still comes through.
    QTest::newRow("PIN2 required is not locked")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "Imsi": "244911234567890",
                          "OperatorIdentifier": "24491", "UnlockRequired": 3})")
        << "356938035643809" << "244911234567890" << "244" << "91" << int(KestPlatform::SingleSimAvailable)
        << "1234567890";
    QTest::newRow("no SIM inserted")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "NoSim": true})")
        << "356938035643809" << "" << "" << "" << int(KestPlatform::SimNotAvailable) << "";
    // The slot list decides between dual and single: two filled slots give DualSimAvailable, and
    // one filled slot gives SingleSimAvailable.
    QTest::newRow("two slots, both filled")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "Imsi": "244911234567890",
                          "OperatorIdentifier": "24491", "SimSlots": [true, true]})")
        << "356938035643809" << "244911234567890" << "244" << "91" << int(KestPlatform::DualSimAvailable)
        << "1234567890";
    QTest::newRow("two slots, one filled")
        << QByteArray(R"({"EquipmentIdentifier": "356938035643809", "Imsi": "244911234567890",
                          "OperatorIdentifier": "24491", "SimSlots": [true, false]})")
        << "356938035643809" << "244911234567890" << "244" << "91" << int(KestPlatform::SingleSimAvailable)
        << "1234567890";
    // The fake still publishes valid-looking identifiers, but every reading is expected to be
    // empty and no SIM reported. Partial data from the reply is not used.
    QTest::newRow("manager answering in another shape")
        << QByteArray(R"({"Garbled": true, "EquipmentIdentifier": "356938035643809", "Imsi": "244911234567890",
                          "OperatorIdentifier": "24491"})")
        << "" << "" << "" << "" << int(KestPlatform::SimNotAvailable) << "";
    QTest::newRow("manager without modems")
        << QByteArray(R"({"NoModem": true})") << "" << "" << "" << "" << int(KestPlatform::SimNotAvailable) << "";
}

void tst_LinuxSystemInfo::modemReadings()
{
    QFETCH(QByteArray, modem);
    QFETCH(QString, imei);
    QFETCH(QString, imsi);
    QFETCH(QString, mcc);
    QFETCH(QString, mnc);
    QFETCH(int, simStatus);
    QFETCH(QString, msin);

    QJsonParseError parseError;
    const QJsonObject parameters = QJsonDocument::fromJson(modem, &parseError).object();
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    // The fake is a local variable, so its destructor stops it before the next data row starts
    // another one.
    FakeModemManager fake(mBus);
    QString error;
    QVERIFY2(fake.start(parameters, &error), qPrintable(error));

    // Without a time-out argument the source uses its default, unlike the factory below, which
    // passes 500 ms.
    const LinuxSystemInfo source(mBus.connection(), mNoFiles.path());
    QCOMPARE(source.imei(), imei);
    QCOMPARE(source.imsi(), imsi);
    QCOMPARE(source.homeMobileCountryCode(), mcc);
    QCOMPARE(source.homeMobileNetworkCode(), mnc);
    QCOMPARE(int(source.simStatus()), simStatus);

    useModemManagerOnly(mBus.connection());
    const DeviceInfoUtil info;
    QCOMPARE(info.deviceIMEI(), imei);
    QCOMPARE(info.deviceMSIN(), msin);
    // Any status except SimNotAvailable counts as a SIM, so the locked rows expect true here.
    QCOMPARE(info.simStatus(), simStatus != KestPlatform::SimNotAvailable);
}

void tst_LinuxSystemInfo::noModemManagerGivesEmptyReadingsQuickly()
{
    // A fake from an earlier test may still be leaving the bus, so this waits until no one owns
    // the name.
    QVERIFY(mBus.waitForService(QStringLiteral("org.freedesktop.ModemManager1"), false, 5000));
    // Waiting for even one call's time-out would show at once.
    useModemManagerOnly(mBus.connection(), 5000);

    QElapsedTimer clock;
    clock.start();
    const QStringList readings = readEverything(DeviceInfoUtil());
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(allEmpty(readings), qPrintable(readings.join(QLatin1Char('|'))));
    // The 2000 ms bound is well under the 5000 ms time-out, so even one call that waited for its
    // time-out fails the test.
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
}

void tst_LinuxSystemInfo::noBusGivesEmptyReadingsQuickly()
{
    // Connecting to a socket path that does not exist yields a connection that is not connected,
    // without needing a real daemon.
    const QDBusConnection noBus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kest-bus"), QStringLiteral("kest-no-bus"));
    QVERIFY(!noBus.isConnected());
    useModemManagerOnly(noBus, 5000);

    QElapsedTimer clock;
    clock.start();
    const QStringList readings = readEverything(DeviceInfoUtil());
    const qint64 elapsed = clock.elapsed();
    // Removing the named connection lets the name be reused on a later run in the same process.
    QDBusConnection::disconnectFromBus(QStringLiteral("kest-no-bus"));
    QVERIFY2(allEmpty(readings), qPrintable(readings.join(QLatin1Char('|'))));
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
}

void tst_LinuxSystemInfo::stuckModemManagerCostsOneTimeout()
{
    FakeModemManager fake(mBus);
    QString error;
    // The row expects "Hang" to make the fake leave calls unanswered, so every reading has to wait
    // for the time-out.
    QVERIFY2(fake.start(QJsonObject{{QStringLiteral("Hang"), true},
                                    {QStringLiteral("EquipmentIdentifier"), QStringLiteral("356938035643809")}},
                        &error),
             qPrintable(error));
    const int timeoutMs = 300;
    useModemManagerOnly(mBus.connection(), timeoutMs);
    // Said once, not once per reading.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ModemManager did not answer within 300 ms")));

    QElapsedTimer clock;
    clock.start();
    const QStringList readings = readEverything(DeviceInfoUtil());
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(allEmpty(readings), qPrintable(readings.join(QLatin1Char('|'))));
    // Asking again after each time-out would take over a dozen of them.
    QVERIFY2(elapsed >= timeoutMs - 20 && elapsed < 7 * timeoutMs, qPrintable(QString::number(elapsed)));
}

void tst_LinuxSystemInfo::deviceFiles_data()
{
    QTest::addColumn<QVariantMap>("files"); // path below the root -> content
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");

    // With no files at all, every reading is expected to be an empty string.
    QTest::newRow("nothing") << QVariantMap() << "" << "" << "";
    // The trailing newlines are trimmed and the quotes around VERSION_ID removed. VERSION_ID is
    // chosen even though BUILD_ID is also present.
    QTest::newRow("DMI and os-release")
        << QVariantMap{{QStringLiteral("sys/class/dmi/id/sys_vendor"), QByteArray("Kest Devices Oy\n")},
                       {QStringLiteral("sys/class/dmi/id/product_name"), QByteArray("K1 Handset\n")},
                       {QStringLiteral("etc/os-release"),
                        QByteArray("PRETTY_NAME=\"Kest OS 2.1 (kite)\"\nNAME=\"Kest OS\"\nVERSION_ID=\"2.1\"\n"
                                   "BUILD_ID=20240101\n")}}
        << "Kest Devices Oy" << "K1 Handset" << "2.1";
    // The explicit lengths keep the embedded NUL bytes, which a plain char-pointer constructor
    // would cut off. The manufacturer is expected to be the part before the comma in the first
    // compatible entry. Single quotes are stripped, and BUILD_ID is used when no VERSION_ID
    // exists.
    QTest::newRow("device tree, single quotes, build id only")
        << QVariantMap{{QStringLiteral("sys/firmware/devicetree/base/compatible"),
                        QByteArray("kest,k1-handset\0kest,k-series\0", 31)},
                       {QStringLiteral("sys/firmware/devicetree/base/model"), QByteArray("Kest K1 rev 3\0", 14)},
                       {QStringLiteral("usr/lib/os-release"), QByteArray("NAME='Kest OS'\nBUILD_ID='rolling'\n")}}
        << "kest" << "Kest K1 rev 3" << "rolling";
    // Both sources for each reading are present here, so only the precedence decides what is read.
    QTest::newRow("DMI wins over the device tree; /etc over /usr/lib")
        << QVariantMap{{QStringLiteral("sys/class/dmi/id/sys_vendor"), QByteArray("Vendor\n")},
                       {QStringLiteral("sys/class/dmi/id/product_name"), QByteArray("Product\n")},
                       {QStringLiteral("sys/firmware/devicetree/base/compatible"), QByteArray("dt,model\0", 9)},
                       {QStringLiteral("sys/firmware/devicetree/base/model"), QByteArray("DT Model\0", 9)},
                       {QStringLiteral("etc/os-release"), QByteArray("VERSION_ID=12\n")},
                       {QStringLiteral("usr/lib/os-release"), QByteArray("VERSION_ID=11\n")}}
        << "Vendor" << "Product" << "12";
    // A vendor that is empty after trimming counts as missing, and a missing product name also
    // falls back. An os-release without version keys gives an empty firmware string.
    QTest::newRow("empty DMI texts fall back to the device tree")
        << QVariantMap{{QStringLiteral("sys/class/dmi/id/sys_vendor"), QByteArray("\n")},
                       {QStringLiteral("sys/firmware/devicetree/base/compatible"), QByteArray("dt,model\0", 9)},
                       {QStringLiteral("sys/firmware/devicetree/base/model"), QByteArray("DT Model\0", 9)},
                       {QStringLiteral("etc/os-release"), QByteArray("NAME=x\n")}}
        << "dt" << "DT Model" << "";
    // VERSION_ID_LIKE must not be taken as VERSION_ID, and an empty quoted VERSION_ID gives an
    // empty string.
    QTest::newRow("key must match whole")
        << QVariantMap{{QStringLiteral("etc/os-release"), QByteArray("VERSION_ID_LIKE=9\nVERSION_ID=\"\"\n")}}
        << "" << "" << "";
}

void tst_LinuxSystemInfo::deviceFiles()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(QString, firmware);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = root.filePath(file.key());
        // Nested paths need their parent directories made before the file can be opened.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.value().toByteArray());
    }

    // A connection looked up by a name that was never connected is unusable. So the modem side
    // stays silent and only the files can answer.
    const QDBusConnection noBus(QStringLiteral("kest-unconnected"));
    const LinuxSystemInfo source(noBus, root.path());
    QCOMPARE(source.manufacturer(), manufacturer);
    QCOMPARE(source.model(), model);
    QCOMPARE(source.firmwareVersion(), firmware);
}

void tst_LinuxSystemInfo::currentCountryFollowsLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("country");

    // Finnish and Swedish both map to FI, so the country comes from the locale's territory, not
    // its language.
    QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << "FI";
    QTest::newRow("sv_FI") << QLocale(QLocale::Swedish, QLocale::Finland) << "FI";
    QTest::newRow("three-letter language fil_PH") << QLocale(QLocale::Filipino, QLocale::Philippines) << "PH";
    // A region like Latin America has no two-letter country code, so the result is expected to be
    // empty, as it is for the C locale.
    QTest::newRow("region es_419") << QLocale(QLocale::Spanish, QLocale::LatinAmerica) << "";
    QTest::newRow("C") << QLocale::c() << "";
}

void tst_LinuxSystemInfo::currentCountryFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, country);
    // The source is built before the default locale changes, so the country must be read when it
    // is asked for, not at construction.
    const LinuxSystemInfo source(QDBusConnection(QStringLiteral("kest-unconnected")), mNoFiles.path());
    QLocale::setDefault(locale);
    QCOMPARE(source.currentCountryCode(), country);
}

QTEST_GUILESS_MAIN(tst_LinuxSystemInfo)
#include "tst_linuxsysteminfo.moc"
