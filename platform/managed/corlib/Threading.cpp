// Threads started by managed code and the domain's unhandled-exception event.

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "System/AppDomain.h"
#include "System/Threading/Thread.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"
#include "zaltro/stacktrace.h"
#include "zaltro/thread.h"

namespace System
{
Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    // Held by a strong handle: a C++ static is scanned, but the handle keeps
    // the rule "native memory refers to managed objects through handles".
    static AppDomain* const domain = []
    {
        AppDomain* d = zaltro::AllocRaw<AppDomain>();
        zaltro::GCHandleNew(d, true);
        return d;
    }();
    return Ref<AppDomain>(domain);
}

void AppDomain::add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler)
{
    zaltro::EventAdd(_unhandledException, handler);
}
void AppDomain::remove_UnhandledException(Ref<UnhandledExceptionEventHandler> handler)
{
    zaltro::EventRemove(_unhandledException, handler);
}

bool AppDomain::RaiseUnhandledException(Ref<Object> exception, bool isTerminating)
{
    Ref<UnhandledExceptionEventHandler> handlers(
        std::atomic_ref<UnhandledExceptionEventHandler*>(
            *reinterpret_cast<UnhandledExceptionEventHandler**>(&_unhandledException))
            .load());
    if (!handlers.get())
        return false;
    auto* args = zaltro::AllocRaw<UnhandledExceptionEventArgs>();
    args->ctor(exception, isTerminating);
    try
    {
        handlers->Invoke(Ref<Object>(this), Ref<UnhandledExceptionEventArgs>(args));
    }
    catch (...)
    {
        // Nothing is left above a handler to report its own failure to.
    }
    return true;
}
} // namespace System

namespace System::Threading
{
namespace
{
std::atomic_ref<int32_t> StateOf(Thread* t)
{
    return std::atomic_ref<int32_t>(t->_state);
}

// The body of a started thread. It owns `handle`, a strong handle on its
// Thread object, until the thread has unregistered.
void RunStarted(uint64_t handle)
{
    zaltro::detail::AdoptThreadObject(handle);
    auto* self = static_cast<Thread*>(zaltro::GCHandleTarget(handle));
    try
    {
        Ref<ThreadStart> start = self->_start;
        if (const zaltro::Method* m = start->get_Method())
        {
            zaltro::ShadowFrame frame(m);
            start->Invoke();
        }
        else
            start->Invoke();
    }
    catch (...)
    {
        Ref<Object> ex(reinterpret_cast<Object*>(zaltro::CurrentExceptionAsManaged()));
        AppDomain::get_CurrentDomain()->RaiseUnhandledException(ex, false);
    }
    // The end is published only once the collector has forgotten this thread,
    // so a collection started by whoever joined never has to stop a thread on
    // its way out. Until then the handle, freed last, keeps the object alive.
    uint64_t keep = zaltro::detail::TakeThreadObject();
    zaltro::detail::EndThread();
    StateOf(self).store(Thread::kStopped);
    StateOf(self).notify_all();
    zaltro::GCHandleFree(keep);
}
} // namespace

void Thread::ctor(Ref<ThreadStart> start)
{
    if (!start.get())
        zaltro::ThrowArgumentNull("start");
    _start = start;
    _managedThreadId = zaltro::detail::NextManagedThreadId();
}

bool Thread::get_IsAlive()
{
    return StateOf(this).load() == kRunning;
}

void Thread::Start()
{
    int32_t expected = kUnstarted;
    if (!StateOf(this).compare_exchange_strong(expected, kRunning))
        zaltro::Throw<ThreadStateException>(u"Thread is running or terminated; it cannot restart.");
    // The native thread's closure is not scanned by the collector; the handle
    // keeps the object alive until the thread has registered and ended.
    uint64_t handle = zaltro::GCHandleNew(this, false);
    // Thread creation may wait for the new thread to come up, which may
    // already be collecting: the creator must not be a thread to stop.
    bool started = false;
    zaltro::Blocking(
        [&]
        {
            try
            {
                std::thread(RunStarted, handle).detach();
                started = true;
            }
            catch (const std::system_error&)
            {
            }
        });
    if (!started)
    {
        zaltro::GCHandleFree(handle);
        StateOf(this).store(kUnstarted);
        zaltro::Throw<OutOfMemoryException>(u"Thread creation failed.");
    }
}

void Thread::Join()
{
    int32_t s = StateOf(this).load();
    if (s == kUnstarted)
        zaltro::Throw<ThreadStateException>(u"Thread has not been started.");
    if (zaltro::ThreadCurrent() == this)
        zaltro::Throw<ThreadStateException>(u"A thread cannot wait on itself.");
    if (s != kRunning)
        return;
    auto state = StateOf(this);
    zaltro::Blocking(
        [&]
        {
            while (state.load() == kRunning)
                state.wait(kRunning);
        });
}

void Thread::Sleep(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Number must be either non-negative and less than or equal to "
                                                   u"Int32.MaxValue or -1.");
    zaltro::Blocking(
        [millisecondsTimeout]
        {
            if (millisecondsTimeout == -1)
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(24));
            if (millisecondsTimeout == 0)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsTimeout));
        });
}

Ref<Thread> Thread::get_CurrentThread()
{
    return Ref<Thread>(zaltro::ThreadAttach());
}

Ref<String> ThreadStateException::DefaultMessage()
{
    return ZSTR(u"Thread was in an invalid state for the operation being executed.");
}
Ref<String> SynchronizationLockException::DefaultMessage()
{
    return ZSTR(u"Object synchronization method was called from an unsynchronized block of code.");
}
} // namespace System::Threading

ZALTRO_CLASS_NAMED(System::Threading::ThreadStart, "System.Threading", "ThreadStart", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    zaltro::RegisterDelegateClass(c);
}

ZALTRO_CLASS_NAMED(System::Threading::Thread, "System.Threading", "Thread", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = System::Threading::Thread;
    c.Field("_managedThreadId", &T::_managedThreadId).Private();
    c.Field("_name", &T::_name).Private();
    c.Field("m_Delegate", &T::_start).Private();
    c.Field("_state", &T::_state).Private();
    c.Ctor<&T::ctor>();
    c.Method<&T::get_ManagedThreadId>("get_ManagedThreadId");
    c.Method<&T::get_Name>("get_Name");
    c.Method<&T::set_Name>("set_Name");
    c.Method<&T::get_IsAlive>("get_IsAlive");
    c.Method<&T::Start>("Start");
    c.Method<&T::Join>("Join");
    c.StaticMethod<&T::Sleep>("Sleep");
    c.StaticMethod<&T::get_CurrentThread>("get_CurrentThread");
}

using ExceptionCtor0 = void (System::Exception::*)();
using ExceptionCtor1 = void (System::Exception::*)(Ref<System::String>);
using ExceptionCtor2 = void (System::Exception::*)(Ref<System::String>, Ref<System::Exception>);
#define ZALTRO_THREADING_EXCEPTION(T, NAME)                                                                            \
    ZALTRO_CLASS_NAMED(T, "System.Threading", NAME, "mscorlib.dll",                                                    \
                       zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)                                      \
    {                                                                                                                  \
        c.Base<System::SystemException>();                                                                             \
        c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();                                               \
    }
ZALTRO_THREADING_EXCEPTION(System::Threading::ThreadStateException, "ThreadStateException")
ZALTRO_THREADING_EXCEPTION(System::Threading::SynchronizationLockException, "SynchronizationLockException")

ZALTRO_CLASS_NAMED(System::UnhandledExceptionEventArgs, "System", "UnhandledExceptionEventArgs", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using T = System::UnhandledExceptionEventArgs;
    c.Field("_Exception", &T::_exception).Private();
    c.Field("_IsTerminating", &T::_isTerminating).Private();
    c.Ctor<&T::ctor>();
    c.Method<&T::get_ExceptionObject>("get_ExceptionObject");
    c.Method<&T::get_IsTerminating>("get_IsTerminating");
}
ZALTRO_CLASS_NAMED(System::UnhandledExceptionEventHandler, "System", "UnhandledExceptionEventHandler", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(System::AppDomain, "System", "AppDomain", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = System::AppDomain;
    c.Field("UnhandledException", &T::_unhandledException).Private();
    c.StaticMethod<&T::get_CurrentDomain>("get_CurrentDomain");
    c.Method<&T::add_UnhandledException>("add_UnhandledException");
    c.Method<&T::remove_UnhandledException>("remove_UnhandledException");
}
