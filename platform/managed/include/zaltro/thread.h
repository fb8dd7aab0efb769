#pragma once
// Threads that run managed code register with the collector: only registered
// threads are stopped and have their stacks scanned.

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
// The calling thread's strong handle on its synchronisation context (0: none).
uint64_t& SyncContextHandle();
// Releases the thread's handles and unregisters it from the collector; the
// thread must not touch managed objects afterwards.
void EndThread();
} // namespace detail
} // namespace zaltro
