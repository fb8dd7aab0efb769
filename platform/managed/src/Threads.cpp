// Thread attachment, the managed Thread object, the per-thread slot.

#include <atomic>

#include "Gc.h"
#include "System/Threading/Thread.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"
#include "zaltro/thread.h"

namespace zaltro
{
namespace
{
std::atomic<int32_t> g_nextThreadId{1};

struct ThreadState
{
    bool known = false; // the collector knows this thread
    bool registeredHere = false;
    uint64_t threadObject = 0; // strong handle
    uint64_t syncContext = 0;  // strong handle
    void* slot = nullptr;

    // Runs from EndThread and again from the destructor at thread exit; clearing the handles and
    // flags leaves the second run nothing to do.
    void End()
    {
        if (threadObject)
            GCHandleFree(threadObject);
        if (syncContext)
            GCHandleFree(syncContext);
        threadObject = syncContext = 0;
        // A registered thread that ends without unregistering would leave a
        // dead stack in the collector's thread table.
        if (registeredHere)
            GC_unregister_my_thread();
        registeredHere = false;
        known = false;
    }
    ~ThreadState() { End(); }
};
thread_local ThreadState t_state;
} // namespace

namespace detail
{
int32_t NextManagedThreadId()
{
    // fetch_add returns the old value, so ids run 1, 2, 3. Relaxed order is enough because only
    // uniqueness matters.
    return g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
}

void EnsureThreadAttached()
{
    if (t_state.known)
        return;
    EnsureCollector();
    if (!GC_thread_is_registered())
    {
        GC_stack_base sb;
        GC_get_stack_base(&sb);
        // The flag is set only for a registration made here, so End leaves alone a thread that
        // something else registered.
        if (GC_register_my_thread(&sb) == GC_SUCCESS)
            t_state.registeredHere = true;
    }
    t_state.known = true;
}

void AdoptThreadObject(uint64_t handle)
{
    EnsureThreadAttached();
    if (t_state.threadObject)
        GCHandleFree(t_state.threadObject);
    t_state.threadObject = handle;
}

// Ownership of the handle passes to the caller: with the field at 0, End no longer frees it.
uint64_t TakeThreadObject()
{
    uint64_t h = t_state.threadObject;
    t_state.threadObject = 0;
    return h;
}

uint64_t& SyncContextHandle()
{
    return t_state.syncContext;
}

void EndThread()
{
    t_state.End();
}
} // namespace detail

// The thread is attached before the allocation, since the collector has to know this stack to find
// t there until the handle holds it. Later calls return the handle's object; ThreadCurrent creates
// none and gives null instead.
System::Threading::Thread* ThreadAttach()
{
    detail::EnsureThreadAttached();
    if (!t_state.threadObject)
    {
        auto* t = AllocRaw<System::Threading::Thread>();
        t->_managedThreadId = detail::NextManagedThreadId();
        t->_state = System::Threading::Thread::kRunning;
        t_state.threadObject = GCHandleNew(t, true);
    }
    return static_cast<System::Threading::Thread*>(GCHandleTarget(t_state.threadObject));
}

void ThreadDetach(System::Threading::Thread*) {}

System::Threading::Thread* ThreadCurrent()
{
    if (!t_state.threadObject)
        return nullptr;
    return static_cast<System::Threading::Thread*>(GCHandleTarget(t_state.threadObject));
}

bool IsThreadAttached()
{
    detail::EnsureCollector();
    return GC_thread_is_registered() != 0;
}

// fn must not touch collected objects: inside GC_do_blocking the collector neither stops this
// thread nor waits for it.
void RunBlocking(void (*fn)(void*), void* data)
{
    detail::EnsureCollector();
    if (!GC_thread_is_registered())
    {
        fn(data); // the collector never stops an unknown thread
        return;
    }
    // GC_do_blocking passes one pointer and returns after fn does, so a struct on this stack can
    // carry both values.
    struct Call
    {
        void (*fn)(void*);
        void* data;
    } call{fn, data};
    GC_do_blocking(
        [](void* p) -> void*
        {
            auto* c = static_cast<Call*>(p);
            c->fn(c->data);
            return nullptr;
        },
        &call);
}

// Null until set on this thread; End neither frees nor clears it.
void* GetThreadSlot()
{
    return t_state.slot;
}
void SetThreadSlot(void* value)
{
    t_state.slot = value;
}
} // namespace zaltro
