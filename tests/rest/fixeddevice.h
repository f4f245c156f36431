#pragma once

#include "platform/deviceinfoutil.h"
#include "platform/fixedsysteminfo.h"
#include "rest/clientaddressheaders.h"
#include "rest/useragent.h"

#include <QHostAddress>

#include <memory>

// A known device for request tests: every DeviceInfoUtil reads this source,
// whose SIM status can change while requests exist, and the local address
// list is fixed. Restores the platform when it goes away. The user agent is
// read once and kept: call UserAgent::clearCache() after changing its parts.
class FixedDevice
{
public:
    FixedDevice()
    {
        info->setImei(QStringLiteral("490154203237518"));
        info->setImsi(QStringLiteral("244911234567890"));
        info->setHomeMobileCountryCode(QStringLiteral("244"));
        info->setHomeMobileNetworkCode(QStringLiteral("91"));
        info->setManufacturer(QStringLiteral("Kest"));
        info->setModel(QStringLiteral("K1"));
        info->setFirmwareVersion(QStringLiteral("1.2.3"));
        std::shared_ptr<KestPlatform::FixedSystemInfo> shared = info;
        ZuaRestHandler::DeviceInfoUtil::setSourceFactory([shared] {
            return std::unique_ptr<KestPlatform::SystemInfoSource>(new SharedSource(shared));
        });
        setAddresses({QHostAddress(QStringLiteral("192.0.2.10"))});
        ZuaRestHandler::UserAgent::clearCache();
    }
    ~FixedDevice()
    {
        ZuaRestHandler::DeviceInfoUtil::setSourceFactory({});
        ZuaRestHandler::ClientAddressHeaders::setAddressSource({});
        ZuaRestHandler::UserAgent::clearCache();
    }
    FixedDevice(const FixedDevice &) = delete;
    FixedDevice &operator=(const FixedDevice &) = delete;

    void setAddresses(const QList<QHostAddress> &addresses)
    {
        ZuaRestHandler::ClientAddressHeaders::setAddressSource([addresses] { return addresses; });
    }

    std::shared_ptr<KestPlatform::FixedSystemInfo> info = std::make_shared<KestPlatform::FixedSystemInfo>();

private:
    // Reads the one shared source, so changes reach requests built earlier.
    class SharedSource : public KestPlatform::SystemInfoSource
    {
    public:
        explicit SharedSource(std::shared_ptr<KestPlatform::FixedSystemInfo> source) : s(std::move(source)) {}
        QString imei() const override { return s->imei(); }
        QString imsi() const override { return s->imsi(); }
        QString homeMobileCountryCode() const override { return s->homeMobileCountryCode(); }
        QString homeMobileNetworkCode() const override { return s->homeMobileNetworkCode(); }
        QString currentCountryCode() const override { return s->currentCountryCode(); }
        KestPlatform::SimStatus simStatus() const override { return s->simStatus(); }
        QString manufacturer() const override { return s->manufacturer(); }
        QString model() const override { return s->model(); }
        QString firmwareVersion() const override { return s->firmwareVersion(); }

    private:
        std::shared_ptr<KestPlatform::FixedSystemInfo> s;
    };
};
