#pragma once
// Input the running program hands its host for itself: a driver inside the
// player (a test script that plays by what the screen shows, not by a list
// of touches written beforehand) posts touches and keys as an input script
// would, for a tick to come. The headless host delivers them each tick
// after the script's own events, through the same delivery.
#include <cstdint>
#include <vector>

#include "platform/host/InputScript.h"

namespace plat::host
{
// The event is delivered `afterTicks` ticks after the host's current tick
// (at least one: the tick being run has posted its input already). Events
// of one tick keep the order they were posted in.
void PostLiveEvent(const ScriptEvent& e, int afterTicks);
// The host's tick: the clock PostLiveEvent counts from.
void SetLiveTick(int64_t tick);
// Takes out the events due at or before `tick`, in posting order.
std::vector<ScriptEvent> TakeLiveEventsDue(int64_t tick);
// How many are waiting (tests).
size_t LiveEventsWaiting();
} // namespace plat::host
