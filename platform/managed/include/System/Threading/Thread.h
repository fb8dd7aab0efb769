#pragma once
// System.Threading.Thread: the managed face of a thread attached to the runtime,
// and threads started by managed code.

#include "System/Exception.h"
#include "zaltro/delegate.h"

namespace System::Threading
{
class ThreadStart final : public zaltro::DelegateOf<void()>
{
    ZALTRO_DECLARE(ThreadStart)
};

class Thread : public System::Object
{
    ZALTRO_DECLARE(Thread)

    // Life states; read and written atomically.
    static constexpr int32_t kUnstarted = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kStopped = 2;

    int32_t _managedThreadId;
    Ref<String> _name;
    Ref<ThreadStart> _start;
    int32_t _state;

    void ctor(Ref<ThreadStart> start);
    int32_t get_ManagedThreadId() { return _managedThreadId; }
    Ref<String> get_Name() { return _name; }
    void set_Name(Ref<String> name) { _name = name; }
    // True from Start until the delegate has returned or raised. Attached
    // threads (not started here) count as alive.
    bool get_IsAlive();
    // Runs the delegate on a new native thread registered with the collector.
    // An exception escaping the delegate goes to the domain's
    // UnhandledException event. Starting twice raises ThreadStateException.
    void Start();
    // Waits until the thread has ended. An unstarted thread raises
    // ThreadStateException; joining an attached thread from itself would
    // never return and raises it too.
    void Join();
    static void Sleep(int32_t millisecondsTimeout);
    // The calling thread's object, attaching the thread when needed.
    static Ref<Thread> get_CurrentThread();
};

ZALTRO_SIMPLE_EXCEPTION(ThreadStateException, System::SystemException)
ZALTRO_SIMPLE_EXCEPTION(SynchronizationLockException, System::SystemException)
} // namespace System::Threading
