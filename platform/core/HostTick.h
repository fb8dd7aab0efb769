#pragma once
// The host's display-link tick count, readable by every stand-in (records
// are stamped with it), and actions due at a later tick: a stand-in that
// answers "a few frames later" schedules here and the host runs what is due
// at the start of each tick, on the main thread.
#include <cstdint>
#include <functional>

namespace plat
{
int64_t CurrentHostTick();
// Sets the tick and runs the actions due at or before it, in scheduling order.
void BeginHostTick(int64_t tick);
// Runs `action` at the start of tick CurrentHostTick() + `ticks` (at least 1).
void RunAfterHostTicks(int64_t ticks, std::function<void()> action);
// Forgets the scheduled actions and resets the count to 0 (between tests).
void ResetHostTicks();
} // namespace plat
