#pragma once
// System.GC: what scripts ask of the collector.

#include "zaltro/object.h"

namespace System
{
struct GC
{
    // A full collection; the finalisers it queues run on the next drain
    // (WaitForPendingFinalizers or the player's end-of-frame cleanup).
    static void Collect();
    // Runs the queued finalisers on the calling thread.
    static void WaitForPendingFinalizers();
    // Keeps `obj` reachable up to this call.
    static void KeepAlive(Ref<Object> obj);
    static int64_t GetTotalMemory(bool forceFullCollection);
};
} // namespace System
