/*
 * Builds the user-agent header value once from device information and keeps it in a function-local
 * static. A null string means not read yet, and the built value is never null, so the device is
 * read again only after clearCache.
 */
#include "rest/useragent.h"

#include "platform/deviceinfoutil.h"

namespace ZuaRestHandler {

namespace {

QString &cachedValue()
{
    static QString value;
    return value;
}

QString readDevice()
{
    const DeviceInfoUtil device;
    // One multi-argument arg(): a "%1" inside a device string stays literal.
    return QStringLiteral("%1/%2 (%3%4/%5)")
        .arg(QStringLiteral("ZoVA"), QStringLiteral("2.0"), device.manufacturer(),
             device.model(), device.firmwareVersion());
}

} // namespace

QString UserAgent::headerValue()
{
    QString &value = cachedValue();
    if (value.isNull())
        value = readDevice();
    return value;
}

void UserAgent::clearCache()
{
    cachedValue() = QString();
}

} // namespace ZuaRestHandler
