#include "platform/core/HostConfig.h"

#include <mutex>

namespace plat
{
namespace
{
std::mutex g_Mutex;
HostConfig& Storage()
{
    static HostConfig config;
    return config;
}
} // namespace

HostConfig HostConfig::Headless()
{
    return HostConfig();
}

const HostConfig& HostConfig::Current()
{
    // Written before start-up only; readers later see a settled value.
    return Storage();
}

void HostConfig::SetCurrent(const HostConfig& config)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Storage() = config;
}
} // namespace plat
