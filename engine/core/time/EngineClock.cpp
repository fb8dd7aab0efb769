#include "engine/core/time/EngineClock.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <sched.h>

namespace
{
uint64_t SystemUptimeNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The monotonic clock counts nanoseconds here, so the timebase ratio is 1/1;
// it is kept as a ratio so that a source with coarser ticks only changes these.
struct Timebase
{
    uint64_t numer = 1;
    uint64_t denom = 1;
};

std::atomic<EngineClockSource> s_Source{nullptr};
std::atomic<bool> s_HaveStart{false};
std::atomic<uint64_t> s_StartTicks{0};
std::mutex s_StartMutex;
Timebase s_Timebase;

uint64_t ReadSource()
{
    EngineClockSource source = s_Source.load(std::memory_order_acquire);
    return source != nullptr ? source() : SystemUptimeNanoseconds();
}

uint64_t StartTicks()
{
    if (!s_HaveStart.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(s_StartMutex);
        if (!s_HaveStart.load(std::memory_order_relaxed))
        {
            s_StartTicks.store(ReadSource(), std::memory_order_relaxed);
            s_HaveStart.store(true, std::memory_order_release);
        }
    }
    return s_StartTicks.load(std::memory_order_relaxed);
}
} // namespace

void InitializeTimeBase()
{
    StartTicks();
}

double ReadEngineClock()
{
    const uint64_t start = StartTicks();
    const uint64_t now = ReadSource();
    // A source that steps back (a test clock reset) reads as the start, never
    // as a huge unsigned difference.
    if (now <= start)
        return 0.0;
    return static_cast<double>(TicksToNanoseconds(now - start)) * 1e-9;
}

uint64_t GetMonotonicTicks()
{
    return SystemUptimeNanoseconds();
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    if (s_Timebase.numer == s_Timebase.denom)
        return ticks;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * s_Timebase.numer / s_Timebase.denom);
}

void SetEngineClockSource(EngineClockSource source)
{
    std::lock_guard<std::mutex> lock(s_StartMutex);
    s_Source.store(source, std::memory_order_release);
    s_StartTicks.store(ReadSource(), std::memory_order_relaxed);
    s_HaveStart.store(true, std::memory_order_release);
}

void ThreadSleep(double seconds)
{
    if (!(seconds > 0.0))
    {
        sched_yield();
        return;
    }
    // Far beyond any sensible wait; keeps the conversion below in range.
    if (seconds > 1e9)
        seconds = 1e9;
    double whole = 0.0;
    const double fraction = std::modf(seconds, &whole);
    timespec request;
    request.tv_sec = static_cast<time_t>(whole);
    request.tv_nsec = static_cast<long>(std::ceil(fraction * 1e9));
    if (request.tv_nsec >= 1000000000L)
    {
        request.tv_sec += 1;
        request.tv_nsec -= 1000000000L;
    }
    // Restarted after signals with the time that remains, so the sleep is never short.
    timespec remaining;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &remaining) == EINTR)
        request = remaining;
}
