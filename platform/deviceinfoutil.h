#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace KestPlatform {
class SystemInfoSource;
}

namespace ZuaRestHandler {

// The handset's and its SIM's identity, read fresh from the platform on every
// call (nothing is cached). Requests create one, read it while building their
// body, and drop it.
class DeviceInfoUtil : public QObject
{
    Q_OBJECT

public:
    explicit DeviceInfoUtil(QObject *parent = nullptr);
    ~DeviceInfoUtil() override;

    QString deviceIMEI() const;
    QString deviceIMSI() const;
    QString deviceMCC() const;     // home network's mobile country code
    QString deviceMNC() const;     // home network's mobile network code
    QString deviceCountry() const; // current country code
    QString deviceMSIN() const;    // the IMSI without its home MCC and MNC digits
    bool simStatus() const;        // a SIM is present (a locked SIM counts)
    bool isSimPresent() const { return simStatus(); }

    // For the user-agent header.
    QString manufacturer() const;
    QString model() const;
    QString firmwareVersion() const;

    // Replaces where readings come from, for every DeviceInfoUtil created
    // afterwards (tests and benchmarks). An empty factory restores the platform.
    using SourceFactory = std::function<std::unique_ptr<KestPlatform::SystemInfoSource>()>;
    static void setSourceFactory(SourceFactory factory);

private:
    std::unique_ptr<KestPlatform::SystemInfoSource> mSource;
};

} // namespace ZuaRestHandler
