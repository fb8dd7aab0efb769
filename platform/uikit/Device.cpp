/*
 * Answers queries about the device by reading the current HostConfig profile on each call, so no
 * profile value is cached here. The one shared instance holds only the orientation and a count of
 * generation requests, and that count decides whether an orientation change is posted.
 */
#include "platform/uikit/Device.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/NotificationCenter.h"

namespace plat::ui
{
const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

Device& Device::Current()
{
    static Device d;
    return d;
}

std::string Device::name() const
{
    return HostConfig::Current().device.deviceName;
}
std::string Device::model() const
{
    return HostConfig::Current().device.idiom == 1 ? "iPad" : "iPhone";
}
std::string Device::systemName() const
{
    return HostConfig::Current().device.systemName;
}
std::string Device::systemVersion() const
{
    return HostConfig::Current().device.systemVersion;
}
std::string Device::identifierForVendor() const
{
    return HostConfig::Current().device.vendorId;
}
int Device::userInterfaceIdiom() const
{
    return HostConfig::Current().device.idiom;
}

void Device::setOrientation(int o)
{
    if (o < kDeviceOrientationUnknown || o > kDeviceOrientationFaceDown || o == m_Orientation)
        return;
    // Stored before the post, so an observer that reads orientation() gets the new value. A change
    // made while the count is zero is kept but not announced later.
    m_Orientation = o;
    if (m_Generating > 0)
        ns::NotificationCenter::Default().post(kDeviceOrientationDidChangeNotification, this);
}

void Device::reset()
{
    m_Orientation = kDeviceOrientationPortrait;
    m_Generating = 0;
}
} // namespace plat::ui
