#pragma once
// Monitor, Interlocked, ManualResetEvent and SynchronizationContext.

#include <atomic>

#include "System/Exception.h"
#include "zaltro/delegate.h"

namespace System::Threading
{
// Locks keyed by object: the object header has no lock word, so an object's
// lock is one of 64 recursive mutexes chosen by its address. Objects sharing a
// stripe share a lock, which can only make waits longer, never let two
// threads in at once.
struct Monitor
{
    ZALTRO_DECLARE(Monitor)

    static void Enter(Ref<Object> obj);
    static bool TryEnter(Ref<Object> obj);
    // Raises SynchronizationLockException when the caller does not hold the lock.
    static void Exit(Ref<Object> obj);
    static bool IsEntered(Ref<Object> obj);
};

// Atomic read-modify-write on fields, with full ordering.
struct Interlocked
{
    ZALTRO_DECLARE(Interlocked)

    static int32_t Increment(int32_t& location) { return Ref32(location).fetch_add(1) + 1; }
    static int64_t Increment(int64_t& location) { return Ref64(location).fetch_add(1) + 1; }
    static int32_t Decrement(int32_t& location) { return Ref32(location).fetch_sub(1) - 1; }
    static int64_t Decrement(int64_t& location) { return Ref64(location).fetch_sub(1) - 1; }
    static int32_t Add(int32_t& location, int32_t value) { return Ref32(location).fetch_add(value) + value; }
    static int32_t Exchange(int32_t& location, int32_t value) { return Ref32(location).exchange(value); }
    static int64_t Exchange(int64_t& location, int64_t value) { return Ref64(location).exchange(value); }
    // Stores `value` when the location holds `comparand`; returns what it held.
    static int32_t CompareExchange(int32_t& location, int32_t value, int32_t comparand)
    {
        Ref32(location).compare_exchange_strong(comparand, value);
        return comparand;
    }
    static int64_t CompareExchange(int64_t& location, int64_t value, int64_t comparand)
    {
        Ref64(location).compare_exchange_strong(comparand, value);
        return comparand;
    }
    template <class T> static Ref<T> Exchange(Ref<T>& location, Ref<T> value)
    {
        return Ref<T>(Slot(location).exchange(value.get()));
    }
    template <class T> static Ref<T> CompareExchange(Ref<T>& location, Ref<T> value, Ref<T> comparand)
    {
        T* seen = comparand.get();
        Slot(location).compare_exchange_strong(seen, value.get());
        return Ref<T>(seen);
    }

private:
    // Ref<T> is one plain pointer (checked where Ref is declared).
    template <class T> static std::atomic_ref<T*> Slot(Ref<T>& r)
    {
        return std::atomic_ref<T*>(*reinterpret_cast<T**>(&r));
    }
    static std::atomic_ref<int32_t> Ref32(int32_t& v) { return std::atomic_ref<int32_t>(v); }
    static std::atomic_ref<int64_t> Ref64(int64_t& v) { return std::atomic_ref<int64_t>(v); }
};

// An event that stays signalled until reset; Set wakes every waiter.
class ManualResetEvent final : public Object
{
    ZALTRO_DECLARE(ManualResetEvent)

    int32_t _signalled;

    void ctor(bool initialState) { _signalled = initialState ? 1 : 0; }
    bool Set();
    bool Reset();
    // Blocks until the event is signalled.
    bool WaitOne();
};

class SendOrPostCallback final : public zaltro::DelegateOf<void(Ref<Object>)>
{
    ZALTRO_DECLARE(SendOrPostCallback)
};

// Where work for a thread goes. The base class runs Send in place and Post on
// a new managed thread; a thread that pumps its own queue installs a subclass
// as its Current.
class SynchronizationContext : public Object
{
    ZALTRO_DECLARE(SynchronizationContext)

    virtual void Post(Ref<SendOrPostCallback> d, Ref<Object> state);
    virtual void Send(Ref<SendOrPostCallback> d, Ref<Object> state);

    // The calling thread's context, null when none was set.
    static Ref<SynchronizationContext> get_Current();
    static void SetSynchronizationContext(Ref<SynchronizationContext> context);
};
} // namespace System::Threading
