#pragma once
// Threads that run managed code register with the collector: only registered
// threads are stopped and have their stacks scanned.

#include <type_traits>

#include "zaltro/object.h"

namespace System::Threading
{
class Thread;
}

namespace zaltro
{
// Registers the calling thread (repeating it does nothing) and returns its
// managed Thread object. A thread attached here is unregistered when it ends.
System::Threading::Thread* ThreadAttach();
// Kept for the engine's call sequence: threads stay attached until they end.
void ThreadDetach(System::Threading::Thread* thread);
// The calling thread's Thread object, null when it is not attached.
System::Threading::Thread* ThreadCurrent();
bool IsThreadAttached();
// Runs `fn(data)` as a blocking region: the collector neither stops nor
// signals the calling thread while it is inside (its stack up to this call
// is still scanned), so a collection on another thread never waits for a
// thread parked in a lock, a join or a sleep. `fn` must not allocate managed
// objects or throw; it may read objects its callers hold.
void RunBlocking(void (*fn)(void*), void* data);
template <typename F> void Blocking(F&& wait)
{
    using Fn = std::remove_reference_t<F>;
    RunBlocking(
        +[](void* p) { (*static_cast<Fn*>(p))(); }, &wait);
}
// A per-thread pointer slot for the engine's use.
void* GetThreadSlot();
void SetThreadSlot(void* value);

namespace detail
{
// Called on every allocation and invocation: attaches a thread the first time
// it touches the managed heap, so that its stack is scanned from then on.
void EnsureThreadAttached();
int32_t NextManagedThreadId();
// Makes the object behind `handle` (a strong handle the thread now owns) the
// calling thread's Thread object: used by threads started by managed code.
void AdoptThreadObject(uint64_t handle);
// Hands the calling thread's strong handle on its Thread object to the caller
// (who must free it), so the object can outlive the thread's registration.
uint64_t TakeThreadObject();
// The calling thread's strong handle on its synchronisation context (0: none).
uint64_t& SyncContextHandle();
// Releases the thread's handles and unregisters it from the collector; the
// thread must not touch managed objects afterwards.
void EndThread();
} // namespace detail
} // namespace zaltro
