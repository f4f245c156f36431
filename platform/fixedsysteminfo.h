#pragma once

#include "platform/systeminfosource.h"

#include <functional>
#include <memory>

namespace KestPlatform {

// A source with values set by hand, for tests and benchmarks that need a
// known device without a modem:
//   FixedSystemInfo device;
//   device.setImsi(QStringLiteral("244911234567890"));
//   ZuaRestHandler::DeviceInfoUtil::setSourceFactory(device.factory());
class FixedSystemInfo : public SystemInfoSource
{
public:
    QString imei() const override { return mImei; }
    QString imsi() const override { return mImsi; }
    QString homeMobileCountryCode() const override { return mHomeMcc; }
    QString homeMobileNetworkCode() const override { return mHomeMnc; }
    QString currentCountryCode() const override { return mCurrentCountry; }
    SimStatus simStatus() const override { return mSimStatus; }
    QString manufacturer() const override { return mManufacturer; }
    QString model() const override { return mModel; }
    QString firmwareVersion() const override { return mFirmwareVersion; }

    void setImei(const QString &imei) { mImei = imei; }
    void setImsi(const QString &imsi) { mImsi = imsi; }
    void setHomeMobileCountryCode(const QString &mcc) { mHomeMcc = mcc; }
    void setHomeMobileNetworkCode(const QString &mnc) { mHomeMnc = mnc; }
    void setCurrentCountryCode(const QString &country) { mCurrentCountry = country; }
    void setSimStatus(SimStatus status) { mSimStatus = status; }
    void setManufacturer(const QString &manufacturer) { mManufacturer = manufacturer; }
    void setModel(const QString &model) { mModel = model; }
    void setFirmwareVersion(const QString &version) { mFirmwareVersion = version; }

    // A factory that hands out copies of this source as it is now.
    std::function<std::unique_ptr<SystemInfoSource>()> factory() const;

private:
    QString mImei;
    QString mImsi;
    QString mHomeMcc;
    QString mHomeMnc;
    QString mCurrentCountry;
    SimStatus mSimStatus = SimNotAvailable;
    QString mManufacturer;
    QString mModel;
    QString mFirmwareVersion;
};

} // namespace KestPlatform
