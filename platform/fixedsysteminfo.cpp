/*
 * Turns a fixed source into a factory that gives each new DeviceInfoUtil its own copy.
 */
#include "platform/fixedsysteminfo.h"

namespace KestPlatform {

std::function<std::unique_ptr<SystemInfoSource>()> FixedSystemInfo::factory() const
{
    // Copied now, so setter calls made on this object later do not reach the factory.
    const FixedSystemInfo snapshot = *this;
    return [snapshot]() -> std::unique_ptr<SystemInfoSource> {
        return std::make_unique<FixedSystemInfo>(snapshot);
    };
}

} // namespace KestPlatform
