#include "platform/sensors/Location.h"

#include "platform/core/HostConfig.h"

namespace plat::sensors
{
bool LocationManager::headingAvailable()
{
    return HostConfig::Current().device.headingAvailable;
}

bool LocationManager::locationServicesEnabled()
{
    // No position source exists here, so the service reads as switched off.
    return false;
}
} // namespace plat::sensors
