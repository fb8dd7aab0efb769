#include "platform/darwin/SysInfo.h"

#include "platform/core/HostConfig.h"
#include "platform/darwin/Clock.h"

#include <cmath>

namespace plat::darwin
{
std::string Machine()
{
    return HostConfig::Current().device.model;
}

int ProcessorCount()
{
    int n = HostConfig::Current().device.cpuCount;
    return n > 0 ? n : 1;
}

uint64_t PhysicalMemoryBytes()
{
    int mb = HostConfig::Current().device.memoryMB;
    return mb > 0 ? uint64_t(mb) * 1024 * 1024 : 0;
}

double BootTime()
{
    return std::floor(WallTime() - SystemUptime());
}

uint64_t FreeMemoryBytes()
{
    return PhysicalMemoryBytes() / 10 * 4;
}

const char* ArchitectureName()
{
    return "arm64";
}

bool SysctlByName(const std::string& name, std::string* out)
{
    if (name == "hw.machine")
        *out = Machine();
    else if (name == "hw.ncpu")
        *out = std::to_string(ProcessorCount());
    else if (name == "hw.memsize")
        *out = std::to_string(PhysicalMemoryBytes());
    else if (name == "kern.boottime")
        *out = std::to_string(int64_t(BootTime()));
    else if (name == "kern.osversion")
        *out = HostConfig::Current().device.systemVersion;
    else
        return false;
    return true;
}
} // namespace plat::darwin
