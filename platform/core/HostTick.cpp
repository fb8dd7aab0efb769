/*
 * Keeps one process-wide tick count and a map of callbacks keyed by due tick, both under one
 * mutex. Scheduling files a callback under a future tick; beginning a tick stores the new count,
 * takes out what is due and runs it on the calling thread.
 */
#include "platform/core/HostTick.h"

#include <map>
#include <mutex>
#include <vector>

namespace plat
{
namespace
{
struct State
{
    std::mutex mutex;
    int64_t tick = 0;
    // Keyed by due tick; a vector keeps scheduling order within a tick.
    std::map<int64_t, std::vector<std::function<void()>>> due;
};

State& S()
{
    static State s;
    return s;
}
} // namespace

int64_t CurrentHostTick()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.tick;
}

void BeginHostTick(int64_t tick)
{
    State& s = S();
    std::vector<std::function<void()>> run;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.tick = tick;
        // Also catches up after a jump: with actions due at 3 and 5, BeginHostTick(6) runs both, 3
        // first.
        while (!s.due.empty() && s.due.begin()->first <= tick)
        {
            for (auto& a : s.due.begin()->second)
                run.push_back(std::move(a));
            s.due.erase(s.due.begin());
        }
    }
    // Outside the lock: an action may schedule again.
    for (auto& a : run)
        a();
}

void RunAfterHostTicks(int64_t ticks, std::function<void()> action)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A count below 1 becomes 1, so an action that reschedules itself during tick 10 lands on 11
    // at the earliest.
    s.due[s.tick + (ticks < 1 ? 1 : ticks)].push_back(std::move(action));
}

void ResetHostTicks()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tick = 0;
    s.due.clear();
}
} // namespace plat
