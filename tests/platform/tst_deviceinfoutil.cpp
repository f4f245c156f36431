/*
 * Checks DeviceInfoUtil against FixedSystemInfo, a fake whose factory() is installed as the
 * process-wide source factory. Each DeviceInfoUtil takes its source from that factory when it is
 * constructed. So a test must set the factory first and build the object after. The tests cover
 * the MSIN derived from IMSI and home codes, the SIM status turned into presence, readings passed
 * through unchanged, a factory that yields no source, and which objects see a factory change.
 */
#include "platform/deviceinfoutil.h"
#include "platform/fixedsysteminfo.h"

#include <QtTest>

using KestPlatform::FixedSystemInfo;
using KestPlatform::SimStatus;
using ZuaRestHandler::DeviceInfoUtil;

class tst_DeviceInfoUtil : public QObject
{
    Q_OBJECT

private slots:
    // The factory is global, so clearing it after each test keeps one test's fake from leaking
    // into the next.
    void cleanup() { DeviceInfoUtil::setSourceFactory({}); }
    void derivedReadings_data();
    void derivedReadings();
    void readingsPassThroughUnchanged();
    void missingSourceGivesNullTexts();
    void factoryAppliesToLaterObjectsOnly();
};

void tst_DeviceInfoUtil::derivedReadings_data()
{
    QTest::addColumn<QString>("imsi");
    QTest::addColumn<QString>("mcc");
    QTest::addColumn<QString>("mnc");
    QTest::addColumn<int>("simStatus");
    QTest::addColumn<QString>("msin");
    QTest::addColumn<bool>("simPresent");

    // The IMSI loses as many leading digits as the two codes hold together: 3 + 2 = 5, which
    // leaves "1234567890".
    QTest::newRow("two-digit network code leaves ten digits")
        << "244911234567890" << "244" << "91" << int(KestPlatform::SingleSimAvailable) << "1234567890" << true;
    QTest::newRow("three-digit network code leaves nine digits")
        << "310150123456789" << "310" << "150" << int(KestPlatform::DualSimAvailable) << "123456789" << true;
    // The codes "310" and "150" do not match the IMSI's start, yet six digits are still dropped,
    // giving "234567890".
    QTest::newRow("codes are cut by length, not compared")
        << "244911234567890" << "310" << "150" << int(KestPlatform::SingleSimAvailable) << "234567890" << true;
    // An empty country code drops nothing, so only the two network-code digits go, giving
    // "4911234567890".
    QTest::newRow("only a network code known")
        << "244911234567890" << "" << "91" << int(KestPlatform::SingleSimAvailable) << "4911234567890" << true;
    QTest::newRow("one digit after the codes")
        << "244912" << "244" << "91" << int(KestPlatform::SingleSimAvailable) << "2" << true;
    // When the codes cover the whole IMSI, or more than it, the MSIN is expected to be empty and
    // not to cause an error.
    QTest::newRow("codes as long as the IMSI")
        << "24491" << "244" << "91" << int(KestPlatform::SingleSimAvailable) << "" << true;
    QTest::newRow("codes longer than the IMSI")
        << "2449" << "244" << "91" << int(KestPlatform::SingleSimAvailable) << "" << true;
    // With no codes at all the MSIN is expected to be empty, not the whole IMSI.
    QTest::newRow("no codes known")
        << "244911234567890" << "" << "" << int(KestPlatform::SingleSimAvailable) << "" << true;
    // A locked SIM hides its IMSI but still counts as present.
    QTest::newRow("locked SIM: no IMSI, but present")
        << "" << "" << "" << int(KestPlatform::SimLocked) << "" << true;
    QTest::newRow("locked SIM with codes but no IMSI")
        << "" << "244" << "91" << int(KestPlatform::SimLocked) << "" << true;
    QTest::newRow("no SIM") << "" << "" << "" << int(KestPlatform::SimNotAvailable) << "" << false;
    // Status values outside the named ones, whether above or below, are expected to mean no SIM.
    QTest::newRow("unknown SIM state") << "" << "" << "" << 7 << "" << false;
    QTest::newRow("negative SIM state") << "" << "" << "" << -1 << "" << false;
}

void tst_DeviceInfoUtil::derivedReadings()
{
    QFETCH(QString, imsi);
    QFETCH(QString, mcc);
    QFETCH(QString, mnc);
    QFETCH(int, simStatus);
    QFETCH(QString, msin);
    QFETCH(bool, simPresent);

    FixedSystemInfo device;
    device.setImsi(imsi);
    device.setHomeMobileCountryCode(mcc);
    device.setHomeMobileNetworkCode(mnc);
    device.setSimStatus(SimStatus(simStatus));
    // The factory must be in place before the DeviceInfoUtil below is constructed, because the
    // object takes its source at construction.
    DeviceInfoUtil::setSourceFactory(device.factory());

    DeviceInfoUtil info;
    QCOMPARE(info.deviceMSIN(), msin);
    // simStatus() and isSimPresent() are expected to agree in every row.
    QCOMPARE(info.simStatus(), simPresent);
    QCOMPARE(info.isSimPresent(), simPresent);
}

void tst_DeviceInfoUtil::readingsPassThroughUnchanged()
{
    // Distinct values catch crossed readings; blanks show nothing is trimmed.
    FixedSystemInfo device;
    // The blanks around the IMEI and after the model must come back untouched.
    device.setImei(QStringLiteral(" 356938035643809 "));
    device.setImsi(QStringLiteral("244911234567890"));
    device.setHomeMobileCountryCode(QStringLiteral("244"));
    device.setHomeMobileNetworkCode(QStringLiteral("91"));
    device.setCurrentCountryCode(QStringLiteral("SE"));
    device.setManufacturer(QStringLiteral("Kest"));
    device.setModel(QStringLiteral("K1 "));
    device.setFirmwareVersion(QStringLiteral("2.1.0"));
    DeviceInfoUtil::setSourceFactory(device.factory());

    DeviceInfoUtil info;
    QCOMPARE(info.deviceIMEI(), QStringLiteral(" 356938035643809 "));
    QCOMPARE(info.deviceIMSI(), QStringLiteral("244911234567890"));
    QCOMPARE(info.deviceMCC(), QStringLiteral("244"));
    QCOMPARE(info.deviceMNC(), QStringLiteral("91"));
    QCOMPARE(info.deviceCountry(), QStringLiteral("SE"));
    QCOMPARE(info.manufacturer(), QStringLiteral("Kest"));
    QCOMPARE(info.model(), QStringLiteral("K1 "));
    QCOMPARE(info.firmwareVersion(), QStringLiteral("2.1.0"));
}

void tst_DeviceInfoUtil::missingSourceGivesNullTexts()
{
    // The factory returns an empty pointer, so DeviceInfoUtil has no source at all.
    DeviceInfoUtil::setSourceFactory([] { return std::unique_ptr<KestPlatform::SystemInfoSource>(); });

    DeviceInfoUtil info;
    QVERIFY(info.deviceIMEI().isNull());
    QVERIFY(info.deviceIMSI().isNull());
    QVERIFY(info.deviceMCC().isNull());
    QVERIFY(info.deviceMNC().isNull());
    QVERIFY(info.deviceCountry().isNull());
    // The MSIN is checked only for emptiness, not for being null, unlike the other texts.
    QVERIFY(info.deviceMSIN().isEmpty());
    QVERIFY(!info.simStatus());
    QVERIFY(info.manufacturer().isNull());
    QVERIFY(info.model().isNull());
    QVERIFY(info.firmwareVersion().isNull());
}

void tst_DeviceInfoUtil::factoryAppliesToLaterObjectsOnly()
{
    FixedSystemInfo first;
    first.setImei(QStringLiteral("111111111111111"));
    DeviceInfoUtil::setSourceFactory(first.factory());
    QObject parent;
    // The parent QObject deletes this object when the test ends.
    auto *earlier = new DeviceInfoUtil(&parent);

    // The factory hands out copies: changing the fake afterwards changes nothing.
    first.setImei(QStringLiteral("999999999999999"));
    // The temporary is built after the change but still reads the first value, so the factory must
    // have captured its own copy of the fake.
    QCOMPARE(DeviceInfoUtil().deviceIMEI(), QStringLiteral("111111111111111"));

    FixedSystemInfo second;
    second.setImei(QStringLiteral("222222222222222"));
    DeviceInfoUtil::setSourceFactory(second.factory());
    QCOMPARE(DeviceInfoUtil().deviceIMEI(), QStringLiteral("222222222222222"));
    // An object built before the factory changed keeps the source it got at construction.
    QCOMPARE(earlier->deviceIMEI(), QStringLiteral("111111111111111"));
}

QTEST_GUILESS_MAIN(tst_DeviceInfoUtil)
#include "tst_deviceinfoutil.moc"
