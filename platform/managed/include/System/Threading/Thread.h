#pragma once
// System.Threading.Thread: the managed face of a thread attached to the runtime.

#include "zaltro/object.h"

namespace System::Threading
{
class Thread : public System::Object
{
    ZALTRO_DECLARE(Thread)

    int32_t _managedThreadId;
    Ref<String> _name;

    int32_t get_ManagedThreadId() { return _managedThreadId; }
    // The calling thread's object, attaching the thread when needed.
    static Ref<Thread> get_CurrentThread();
};
} // namespace System::Threading
