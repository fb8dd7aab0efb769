#pragma once
// Device facts as the system's sysctl and host statistics report them,
// answered from the host's device profile so every run reports the same.
#include <cstdint>
#include <string>

namespace plat::darwin
{
// Known names: "hw.machine", "hw.ncpu", "hw.memsize",
// "kern.boottime" (seconds since the epoch), "kern.osversion". Fills *out
// with the value as text; false for an unknown name.
bool SysctlByName(const std::string& name, std::string* out);

std::string Machine();
int ProcessorCount();
uint64_t PhysicalMemoryBytes();
// Boot time on the wall clock: now minus uptime.
double BootTime();
// Free memory the host statistics report: a fixed share of the profile's.
uint64_t FreeMemoryBytes();
// The host's virtual-memory page counts, as its statistics call reports
// them; false when the call fails.
struct VMStatistics
{
    uint32_t freeCount = 0;
    uint32_t activeCount = 0;
    uint32_t inactiveCount = 0;
    uint32_t wireCount = 0;
};
bool HostVMStatistics(VMStatistics* out);
// The host's virtual-memory page size in bytes.
uint32_t HostPageSize();
// The architecture name of the device ("arm64").
const char* ArchitectureName();
} // namespace plat::darwin
