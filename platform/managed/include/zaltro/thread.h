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
} // namespace detail
} // namespace zaltro
