#pragma once
// Network reachability for the zero address, answered from the device
// profile's setting: 0 not reachable, 1 through the carrier's data network,
// 2 through a local network.
#include <cstdint>

namespace plat::services
{
enum ReachabilityFlags : uint32_t
{
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityIsWWAN = 1u << 18,
};

// Fills the flags; false when the profile's value is not one of 0, 1, 2
// (the query fails as a broken one would).
bool GetReachabilityFlags(uint32_t* flags);
} // namespace plat::services
