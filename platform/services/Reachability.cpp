#include "platform/services/Reachability.h"

#include "platform/core/HostConfig.h"

namespace plat::services
{
bool GetReachabilityFlags(uint32_t* flags)
{
    if (!flags)
        return false;
    switch (HostConfig::Current().device.reachability)
    {
    case 0:
        *flags = 0;
        return true;
    case 1:
        *flags = kReachabilityReachable | kReachabilityIsWWAN;
        return true;
    case 2:
        *flags = kReachabilityReachable;
        return true;
    default:
        return false;
    }
}
} // namespace plat::services
