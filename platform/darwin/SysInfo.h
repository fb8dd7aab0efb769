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
// The architecture name of the device ("arm64").
const char* ArchitectureName();
} // namespace plat::darwin
