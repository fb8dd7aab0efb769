#pragma once
// The engine clock: seconds (double) since its first sample, monotonic, read
// from the system's uptime clock. InitializeTimeBase takes the first sample at
// process start; a clock read before that takes it itself.
//
// The headless host replaces the source with its virtual clock
// (SetEngineClockSource) so that a scripted run sees the same times each run.
#include <cstdint>

// Takes the start sample and caches the tick-to-nanosecond ratio. Later calls
// keep the first sample.
void InitializeTimeBase();

// Seconds since the start sample (0 on the very first read).
double ReadEngineClock();

// Raw ticks of the monotonic clock and their conversion to nanoseconds with the
// cached timebase ratio.
uint64_t GetMonotonicTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);

// A tick source in nanoseconds; null restores the system clock. The start
// sample is taken again from the new source.
typedef uint64_t (*EngineClockSource)();
void SetEngineClockSource(EngineClockSource source);

// Sleeps the calling thread at least the given number of seconds; zero,
// negative or NaN only yields.
void ThreadSleep(double seconds);
