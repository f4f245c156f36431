/*
 * Collects a DeviceIdentity from the device at the moment of the call. The MSIN is kept only as
 * its Base64 SHA-1 hash from MsgCreator::hashMsin.
 */
#include "rest/deviceidentity.h"

#include "platform/deviceinfoutil.h"
#include "rest/msgcreator.h"

namespace ZuaRestHandler {

DeviceIdentity DeviceIdentity::read(const DeviceInfoUtil &device)
{
    // The raw MSIN never leaves this function; only its hash is stored in the result.
    return {device.deviceIMEI(), device.deviceMCC(), device.deviceMNC(),
            MsgCreator::hashMsin(device.deviceMSIN())};
}

} // namespace ZuaRestHandler
