/*
 * Asks the device for its version on each call and keeps no copy.
 */
#include "engine/platform-ios/PlatformVersion.h"

#include "platform/foundation/NumericCompare.h"
#include "platform/uikit/Device.h"

bool IsSystemVersionAtLeast(const char* version)
{
    return plat::ns::CompareNumeric(plat::ui::Device::Current().systemVersion(), version) >= 0;
}
