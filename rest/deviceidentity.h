#pragma once

#include <QByteArray>
#include <QString>

namespace ZuaRestHandler {

class DeviceInfoUtil;

// The handset and SIM identity that the device documents carry, read at the
// moment a body is built.
struct DeviceIdentity
{
    QString imei;
    QString mcc;
    QString mnc;
    QByteArray hashedMsin;

    static DeviceIdentity read(const DeviceInfoUtil &device);
};

} // namespace ZuaRestHandler
