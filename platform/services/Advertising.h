#pragma once
// The advertising identifier manager. The framework is absent unless the
// host lists AdSupport, so by default there is no manager; with it, the
// identifier is the all-zero one that a device with limited tracking
// reports, and tracking is off.
#include <memory>
#include <string>

namespace plat::services
{
class AdvertisingIdentifierManager
{
public:
    // Null unless the AdSupport framework is loaded.
    static std::shared_ptr<AdvertisingIdentifierManager> Shared();
    std::string advertisingIdentifier() const { return "00000000-0000-0000-0000-000000000000"; }
    bool isAdvertisingTrackingEnabled() const { return false; }
};
} // namespace plat::services
