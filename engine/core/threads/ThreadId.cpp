#include "engine/core/threads/ThreadId.h"

#include <atomic>
#include <pthread.h>

namespace
{
// The thread that runs static initialisation is the main thread until start-up says otherwise.
std::atomic<ThreadId> s_MainThreadID{static_cast<ThreadId>(pthread_self())};
} // namespace

ThreadId CurrentThreadID()
{
    return static_cast<ThreadId>(pthread_self());
}

void SetMainThreadID(ThreadId id)
{
    s_MainThreadID.store(id, std::memory_order_release);
}

ThreadId GetMainThreadID()
{
    return s_MainThreadID.load(std::memory_order_acquire);
}

bool CurrentThreadIsMainThread()
{
    return CurrentThreadID() == GetMainThreadID();
}
