#pragma once

#include "platform/modemmanagerclient.h"
#include "platform/systeminfosource.h"

#include <QDBusConnection>
#include <QString>

namespace KestPlatform {

// The device identity on a Linux system:
// - IMEI, IMSI, home network codes and SIM status from ModemManager, found on
//   the given bus (the system bus in production);
// - the current country code from the country of the process's locale, as the
//   system-information service of the original platform reported it: a modem
//   knows only the network it is registered on, and often none;
// - manufacturer and model from the firmware's DMI tables
//   (/sys/class/dmi/id/sys_vendor, product_name), or on device-tree systems
//   (handsets) from the device tree (vendor prefix of "compatible", "model");
// - the firmware version from os-release (VERSION_ID, else BUILD_ID): the
//   release of the installed system image, short and free of blanks so that
//   it fits the user-agent header.
// rootDir prefixes the file paths, so that tests can supply their own files.
class LinuxSystemInfo : public SystemInfoSource
{
public:
    explicit LinuxSystemInfo(const QDBusConnection &bus, const QString &rootDir = QStringLiteral("/"),
                             int timeoutMs = ModemManagerClient::DefaultTimeoutMs);

    QString imei() const override;
    QString imsi() const override;
    QString homeMobileCountryCode() const override;
    QString homeMobileNetworkCode() const override;
    QString currentCountryCode() const override;
    SimStatus simStatus() const override;
    QString manufacturer() const override;
    QString model() const override;
    QString firmwareVersion() const override;

private:
    QString operatorIdentifier() const;
    QString readText(const QString &relativePath) const;
    QString osReleaseValue(const QString &key) const;

    ModemManagerClient mModemManager;
    QString mRootDir;
};

} // namespace KestPlatform
