#pragma once
// Timer sources: a handler run repeatedly on a background thread, first at
// the start time and then every interval, on the process clock (so a
// virtual clock drives it in headless runs). Cancelling from inside the
// handler is allowed.
#include <cstdint>
#include <functional>
#include <memory>

namespace plat::darwin
{
class TimerSource
{
public:
    // Starts at once when `startDelay` is 0.
    TimerSource(double startDelay, double interval, double leeway, std::function<void()> handler);
    ~TimerSource();
    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;
    // No handler starts after this returns (one already running finishes,
    // unless the caller is that handler).
    void cancel();
    uint64_t fireCount() const;

    struct State;

private:
    std::shared_ptr<State> m_State;
};
} // namespace plat::darwin
