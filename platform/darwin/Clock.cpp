/*
 * Gives the process one replaceable source of time, which SystemUptime and WallTime ask on each
 * call. The real clock reads the system's clocks; the virtual one computes its time from two
 * atomic counters.
 */
#include "platform/darwin/Clock.h"

#include <mutex>
#include <time.h>

namespace plat::darwin
{
namespace
{
double ReadClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::mutex g_Mutex;
// Returns a reference to the shared slot, so callers hold g_Mutex while they use it.
std::shared_ptr<Clock>& Current()
{
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}
} // namespace

double RealClock::Uptime() const
{
    return ReadClock(CLOCK_MONOTONIC);
}

double RealClock::WallTime() const
{
    return ReadClock(CLOCK_REALTIME);
}

// A rate that is not above zero becomes 60, which keeps the division in Uptime valid.
VirtualClock::VirtualClock(double refreshRate, double startUptime, double startWallTime)
    : m_RefreshRate(refreshRate > 0 ? refreshRate : 60), m_StartUptime(startUptime), m_StartWallTime(startWallTime)
{
}

double VirtualClock::Uptime() const
{
    // With the defaults, 90 refreshes give 1000 + 90 / 60 = 1001.5.
    return m_StartUptime + double(Refreshes()) / m_RefreshRate +
           double(m_ExtraNanoseconds.load(std::memory_order_acquire)) * 1e-9;
}

double VirtualClock::WallTime() const
{
    return m_StartWallTime + (Uptime() - m_StartUptime);
}

void VirtualClock::AdvanceRefreshes(int64_t count)
{
    // Zero and negative counts are ignored, so time cannot run backwards.
    if (count > 0)
        m_Refreshes.fetch_add(count, std::memory_order_acq_rel);
}

void VirtualClock::AdvanceNanoseconds(int64_t nanoseconds)
{
    if (nanoseconds > 0)
        m_ExtraNanoseconds.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

std::shared_ptr<Clock> CurrentClock()
{
    // The caller gets its own shared reference, so the clock outlives a SetClock made meanwhile.
    std::lock_guard<std::mutex> lock(g_Mutex);
    return Current();
}

void SetClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Current() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

double SystemUptime()
{
    return CurrentClock()->Uptime();
}

double WallTime()
{
    return CurrentClock()->WallTime();
}
} // namespace plat::darwin
