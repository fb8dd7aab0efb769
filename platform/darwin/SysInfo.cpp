/*
 * Answers device questions from the current HostConfig device profile and a few constants instead
 * of asking the machine. SysctlByName turns the same getters into text, so both routes agree; only
 * the boot time depends on the clocks.
 */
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
    // Widened before multiplying: 4096 MB is 2^32 bytes, which would overflow a 32-bit int.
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

uint32_t HostPageSize()
{
    return 16384;
}

bool HostVMStatistics(VMStatistics* out)
{
    // The profile's memory split into pages: the free share FreeMemoryBytes
    // reports, an eighth wired, the rest half active and half inactive.
    const uint64_t pages = PhysicalMemoryBytes() / HostPageSize();
    if (out == nullptr || pages == 0)
        return false;
    out->freeCount = uint32_t(FreeMemoryBytes() / HostPageSize());
    out->wireCount = uint32_t(pages / 8);
    // With 1024 MB there are 65536 pages: 26214 free, 8192 wired, and the remaining 31130 split
    // into 15565 and 15565.
    const uint64_t rest = pages - out->freeCount - out->wireCount;
    out->activeCount = uint32_t(rest / 2);
    // Takes the odd page, so the four counts add up to pages.
    out->inactiveCount = uint32_t(rest - rest / 2);
    return true;
}

const char* ArchitectureName()
{
    return "arm64";
}

// An unknown name leaves *out unchanged.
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
