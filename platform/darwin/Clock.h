#pragma once
// Monotonic system uptime and wall-clock time. Headless runs use a virtual
// clock that moves only when the host advances it (one display refresh at a
// time), so every reader of time sees the same values on every run; windowed
// runs use the real monotonic clock.
#include <atomic>
#include <cstdint>
#include <memory>

namespace plat::darwin
{
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since boot.
    virtual double Uptime() const = 0;
    // Seconds since the Unix epoch.
    virtual double WallTime() const = 0;
    virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock
{
public:
    double Uptime() const override;
    double WallTime() const override;
    bool IsVirtual() const override { return false; }
};

class VirtualClock final : public Clock
{
public:
    // Uptime starts at `startUptime`; the wall clock starts at a fixed epoch
    // so dates are deterministic too.
    explicit VirtualClock(double refreshRate = 60, double startUptime = 1000, double startWallTime = 1500000000);

    double Uptime() const override;
    double WallTime() const override;
    bool IsVirtual() const override { return true; }

    double RefreshRate() const { return m_RefreshRate; }
    int64_t Refreshes() const { return m_Refreshes.load(std::memory_order_acquire); }
    // Moves time on by `count` display refreshes.
    void AdvanceRefreshes(int64_t count = 1);
    // Moves time on by a number of nanoseconds (for waits not tied to refreshes).
    void AdvanceNanoseconds(int64_t nanoseconds);

private:
    double m_RefreshRate;
    double m_StartUptime;
    double m_StartWallTime;
    // Kept as counts, not a running double, so no rounding builds up.
    std::atomic<int64_t> m_Refreshes{0};
    std::atomic<int64_t> m_ExtraNanoseconds{0};
};

// The process clock (a RealClock until the host installs another).
std::shared_ptr<Clock> CurrentClock();
void SetClock(std::shared_ptr<Clock> clock);

double SystemUptime();
double WallTime();
} // namespace plat::darwin
