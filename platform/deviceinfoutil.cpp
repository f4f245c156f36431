/*
 * Reads handset and SIM identity through a replaceable SystemInfoSource. Each DeviceInfoUtil takes
 * its source at construction: from the process-wide factory if one is set, otherwise a platform
 * reader on the D-Bus system bus. Every getter forwards to that source, and the MSIN is derived by
 * stripping the home codes from the IMSI.
 */
#include "platform/deviceinfoutil.h"

#include "platform/linuxsysteminfo.h"
#include "platform/systeminfosource.h"

#include <QDBusConnection>

namespace ZuaRestHandler {

namespace {

// A function-local static, so the factory exists on first use whatever the static initialisation
// order. It is shared by the whole process.
DeviceInfoUtil::SourceFactory &sourceFactory()
{
    static DeviceInfoUtil::SourceFactory factory;
    return factory;
}

std::unique_ptr<KestPlatform::SystemInfoSource> createSource()
{
    // A set factory may still return null. The getters then give their null results and report no
    // SIM.
    if (sourceFactory())
        return sourceFactory()();
    return std::make_unique<KestPlatform::LinuxSystemInfo>(QDBusConnection::systemBus());
}

} // namespace

DeviceInfoUtil::DeviceInfoUtil(QObject *parent)
    : QObject(parent)
    , mSource(createSource())
{
}

DeviceInfoUtil::~DeviceInfoUtil() = default;

// Only objects created afterwards are affected; existing ones keep the source they took at
// construction.
void DeviceInfoUtil::setSourceFactory(SourceFactory factory)
{
    sourceFactory() = std::move(factory);
}

// Without a source every text is null and no SIM is present.

QString DeviceInfoUtil::deviceIMEI() const
{
    return mSource ? mSource->imei() : QString();
}

QString DeviceInfoUtil::deviceIMSI() const
{
    return mSource ? mSource->imsi() : QString();
}

QString DeviceInfoUtil::deviceMCC() const
{
    return mSource ? mSource->homeMobileCountryCode() : QString();
}

QString DeviceInfoUtil::deviceMNC() const
{
    return mSource ? mSource->homeMobileNetworkCode() : QString();
}

QString DeviceInfoUtil::deviceCountry() const
{
    return mSource ? mSource->currentCountryCode() : QString();
}

QString DeviceInfoUtil::deviceMSIN() const
{
    // The home network's codes, not those of the network in use: the IMSI
    // starts with them.
    const QString imsi = deviceIMSI();
    // Example: IMSI 244911234567890 with MCC 244 and MNC 91 gives a prefix of 5 and the MSIN
    // 1234567890. Empty codes, or an IMSI no longer than the prefix, give a null string.
    const int prefixLength = deviceMCC().length() + deviceMNC().length();
    if (prefixLength >= 1 && prefixLength < imsi.length())
        return imsi.mid(prefixLength);
    return QString();
}

bool DeviceInfoUtil::simStatus() const
{
    if (!mSource)
        return false;
    switch (mSource->simStatus()) {
    case KestPlatform::SingleSimAvailable:
    case KestPlatform::DualSimAvailable:
    case KestPlatform::SimLocked: // a locked SIM is still in the handset
        return true;
    default:
        return false;
    }
}

QString DeviceInfoUtil::manufacturer() const
{
    return mSource ? mSource->manufacturer() : QString();
}

QString DeviceInfoUtil::model() const
{
    return mSource ? mSource->model() : QString();
}

QString DeviceInfoUtil::firmwareVersion() const
{
    return mSource ? mSource->firmwareVersion() : QString();
}

} // namespace ZuaRestHandler
