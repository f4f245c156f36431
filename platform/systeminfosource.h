#pragma once

#include <QString>

namespace KestPlatform {

// Values follow the system-information service the request layer was first
// written against, so they can travel unchanged. The fixed underlying type
// lets a source report a state not listed here; readers treat it as no SIM.
enum SimStatus : int {
    SimNotAvailable = 0,
    SingleSimAvailable = 1,
    DualSimAvailable = 2,
    SimLocked = 3,
};

// Where the handset's identity comes from. Every reading goes to the platform
// afresh; an answer the platform does not have is an empty text.
class SystemInfoSource
{
public:
    virtual ~SystemInfoSource() = default;

    virtual QString imei() const = 0;
    virtual QString imsi() const = 0;
    virtual QString homeMobileCountryCode() const = 0;
    virtual QString homeMobileNetworkCode() const = 0;
    virtual QString currentCountryCode() const = 0;
    virtual SimStatus simStatus() const = 0;
    virtual QString manufacturer() const = 0;
    virtual QString model() const = 0;
    virtual QString firmwareVersion() const = 0;
};

} // namespace KestPlatform
