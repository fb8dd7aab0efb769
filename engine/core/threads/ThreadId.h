#pragma once
// Thread identity and the recorded main thread.
#include <cstdint>

typedef uint64_t ThreadId;

ThreadId CurrentThreadID();

// Recorded once at start-up by the thread that runs the player loop.
void SetMainThreadID(ThreadId id);
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();
