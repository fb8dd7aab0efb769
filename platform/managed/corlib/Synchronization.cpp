// Monitor locks, the manual-reset event and synchronisation contexts.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "System/Threading/Synchronization.h"
#include "System/Threading/Thread.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"
#include "zaltro/thread.h"

namespace System::Threading
{
namespace
{
// One stripe: a recursive mutex and who holds it, so that Exit by a thread
// that does not hold the lock is reported instead of corrupting the mutex.
struct Stripe
{
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int32_t depth = 0; // written only by the owner
};
Stripe g_stripes[64];

Stripe& StripeOf(Object* obj)
{
    // Objects are at least 16-byte aligned; mix the higher bits in so that
    // neighbouring objects spread over the stripes.
    auto a = reinterpret_cast<uintptr_t>(obj) >> 4;
    a ^= a >> 6;
    a ^= a >> 12;
    return g_stripes[a & 63];
}

Object* Checked(const Ref<Object>& obj)
{
    if (!obj.get())
        zaltro::ThrowArgumentNull("obj");
    return obj.get();
}

void Acquired(Stripe& s)
{
    if (s.depth++ == 0)
        s.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}
} // namespace

void Monitor::Enter(Ref<Object> obj)
{
    Stripe& s = StripeOf(Checked(obj));
    if (!s.mutex.try_lock())
        zaltro::Blocking([&s] { s.mutex.lock(); });
    Acquired(s);
}

bool Monitor::TryEnter(Ref<Object> obj)
{
    Stripe& s = StripeOf(Checked(obj));
    if (!s.mutex.try_lock())
        return false;
    Acquired(s);
    return true;
}

void Monitor::Exit(Ref<Object> obj)
{
    Stripe& s = StripeOf(Checked(obj));
    if (s.owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        zaltro::Throw<SynchronizationLockException>(
            u"Object synchronization method was called from an unsynchronized block of code.");
    if (--s.depth == 0)
        s.owner.store(std::thread::id(), std::memory_order_relaxed);
    s.mutex.unlock();
}

bool Monitor::IsEntered(Ref<Object> obj)
{
    return StripeOf(Checked(obj)).owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool ManualResetEvent::Set()
{
    std::atomic_ref<int32_t> s(_signalled);
    s.store(1);
    s.notify_all();
    return true;
}

bool ManualResetEvent::Reset()
{
    std::atomic_ref<int32_t>(_signalled).store(0);
    return true;
}

bool ManualResetEvent::WaitOne()
{
    std::atomic_ref<int32_t> s(_signalled);
    if (s.load() != 0)
        return true;
    zaltro::Blocking(
        [&s]
        {
            while (s.load() == 0)
                s.wait(0);
        });
    return true;
}

void SynchronizationContext::Post(Ref<SendOrPostCallback> d, Ref<Object> state)
{
    if (!d.get())
        zaltro::ThrowArgumentNull("d");
    // No pool of workers here: each posted callback gets a managed thread of
    // its own, so its exceptions reach the domain's event like any thread's.
    Ref<ThreadStart> run = zaltro::BindLambda<ThreadStart>([d, state]() mutable { d->Invoke(state); });
    auto* t = zaltro::AllocRaw<Thread>();
    t->ctor(run);
    t->Start();
}

void SynchronizationContext::Send(Ref<SendOrPostCallback> d, Ref<Object> state)
{
    if (!d.get())
        zaltro::ThrowArgumentNull("d");
    d->Invoke(state);
}

Ref<SynchronizationContext> SynchronizationContext::get_Current()
{
    uint64_t h = zaltro::detail::SyncContextHandle();
    return Ref<SynchronizationContext>(h ? static_cast<SynchronizationContext*>(zaltro::GCHandleTarget(h)) : nullptr);
}

void SynchronizationContext::SetSynchronizationContext(Ref<SynchronizationContext> context)
{
    // The slot is thread-local native memory, which the collector does not
    // scan on other threads: the context is held through a handle.
    zaltro::detail::EnsureThreadAttached();
    uint64_t& h = zaltro::detail::SyncContextHandle();
    uint64_t next = context.get() ? zaltro::GCHandleNew(context.get(), false) : 0;
    if (h)
        zaltro::GCHandleFree(h);
    h = next;
}
} // namespace System::Threading

ZALTRO_CLASS_NAMED(System::Threading::Monitor, "System.Threading", "Monitor", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
    using T = System::Threading::Monitor;
    c.StaticMethod<&T::Enter>("Enter");
    c.StaticMethod<&T::TryEnter>("TryEnter");
    c.StaticMethod<&T::Exit>("Exit");
    c.StaticMethod<&T::IsEntered>("IsEntered");
}
ZALTRO_CLASS_NAMED(System::Threading::Interlocked, "System.Threading", "Interlocked", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
    using T = System::Threading::Interlocked;
    c.StaticMethod<static_cast<int32_t (*)(int32_t&)>(&T::Increment)>("Increment");
    c.StaticMethod<static_cast<int32_t (*)(int32_t&)>(&T::Decrement)>("Decrement");
    c.StaticMethod<static_cast<int32_t (*)(int32_t&, int32_t, int32_t)>(&T::CompareExchange)>("CompareExchange");
}
ZALTRO_CLASS_NAMED(System::Threading::ManualResetEvent, "System.Threading", "ManualResetEvent", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = System::Threading::ManualResetEvent;
    c.Field("_signalled", &T::_signalled).Private();
    c.Ctor<&T::ctor>();
    c.Method<&T::Set>("Set");
    c.Method<&T::Reset>("Reset");
    c.Method<&T::WaitOne>("WaitOne");
}
ZALTRO_CLASS_NAMED(System::Threading::SendOrPostCallback, "System.Threading", "SendOrPostCallback", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(System::Threading::SynchronizationContext, "System.Threading", "SynchronizationContext",
                   "mscorlib.dll", zaltro::TypeAttr::Public)
{
    using T = System::Threading::SynchronizationContext;
    c.Method<&T::Post>("Post").Virtual();
    c.Method<&T::Send>("Send").Virtual();
    c.StaticMethod<&T::get_Current>("get_Current");
    c.StaticMethod<&T::SetSynchronizationContext>("SetSynchronizationContext");
}
