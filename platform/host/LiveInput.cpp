/*
 * Holds posted input events in one process-wide queue until their tick comes. The host sets the
 * current tick, each post is dated from it, and a take removes what is due and keeps the rest. One
 * mutex guards the tick, the counter and the list together.
 */
#include "platform/host/LiveInput.h"

#include <algorithm>
#include <mutex>

namespace plat::host
{
namespace
{
struct Queue
{
    std::mutex lock;
    int64_t tick = 0;
    int line = 0; // posting order, kept through the sort by due tick
    std::vector<ScriptEvent> events;
};

Queue& Live()
{
    static Queue q;
    return q;
}
} // namespace

void PostLiveEvent(const ScriptEvent& e, int afterTicks)
{
    Queue& q = Live();
    std::lock_guard<std::mutex> hold(q.lock);
    ScriptEvent due = e;
    due.tick = q.tick + std::max(1, afterTicks);
    // Replaces whatever line number the caller's event carried.
    due.line = ++q.line;
    q.events.push_back(std::move(due));
}

void SetLiveTick(int64_t tick)
{
    Queue& q = Live();
    std::lock_guard<std::mutex> hold(q.lock);
    q.tick = tick;
}

std::vector<ScriptEvent> TakeLiveEventsDue(int64_t tick)
{
    Queue& q = Live();
    std::lock_guard<std::mutex> hold(q.lock);
    std::vector<ScriptEvent> due, later;
    for (ScriptEvent& e : q.events)
        (e.tick <= tick ? due : later).push_back(std::move(e));
    q.events = std::move(later);
    // The due tick outranks posting order: an event for tick 12 posted before one for tick 11
    // comes second when both are taken at 12.
    std::stable_sort(due.begin(), due.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.line < b.line; });
    return due;
}

size_t LiveEventsWaiting()
{
    Queue& q = Live();
    std::lock_guard<std::mutex> hold(q.lock);
    return q.events.size();
}
} // namespace plat::host
