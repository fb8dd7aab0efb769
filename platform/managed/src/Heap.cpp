// Allocation, collection, finalisers and the stress mode.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Gc.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"
#include "zaltro/string.h"
#include "zaltro/thread.h"

namespace zaltro
{
namespace
{
std::once_flag g_collectorOnce;
std::atomic<uint32_t> g_stressEvery{0};
std::atomic<uint32_t> g_stressCounter{0};

void StressTick()
{
    uint32_t every = g_stressEvery.load(std::memory_order_relaxed);
    if (every == 0)
        return;
    if (g_stressCounter.fetch_add(1, std::memory_order_relaxed) % every == every - 1)
        GC_gcollect();
}

// Objects whose class has a finaliser, from allocation until the finaliser
// runs, so that the runtime's shut-down can finalise those still alive: the
// native records they own are released then, not left to the process's end.
// The collector does not scan this (C heap), so it keeps nothing alive.
std::mutex g_finalizableLock;
std::unordered_set<const void*>& Finalizable()
{
    // Never destroyed: threads may still allocate while statics go away.
    static auto* s_set = new std::unordered_set<const void*>();
    return *s_set;
}

void CallFinalize(System::Object* o)
{
    try
    {
        o->Finalize();
    }
    catch (...)
    {
        // A finaliser's failure must not stop the others; it is reported.
        System::Exception* ex = CurrentExceptionAsManaged();
        (void)ex;
        std::fprintf(stderr, "zaltro: exception in finaliser of %s\n", o->klass->FullName().c_str());
    }
}

void RunFinalizer(void* obj, void*)
{
    {
        std::lock_guard<std::mutex> lock(g_finalizableLock);
        Finalizable().erase(obj);
    }
    CallFinalize(static_cast<System::Object*>(obj));
}
} // namespace

namespace detail
{
void EnsureCollector()
{
    std::call_once(g_collectorOnce,
                   []
                   {
                       // Finalisers run on the thread that drains them, at fixed points: their
                       // release calls reach main-thread native code.
                       GC_set_finalize_on_demand(1);
                       // Marking stays on the collecting thread. A game's live heap is a few
                       // megabytes, which one thread marks in well under a millisecond, while
                       // every helper costs a wake-up and a wait at each collection's start and
                       // end: with helpers on all cores, a busy machine left half of a load's
                       // wall time waiting for helpers to be scheduled, and more of them made
                       // every collection slower even on a quiet one. A host with a much larger
                       // heap asks for helpers through GC_MARKERS, which the collector reads at
                       // start and which wins over this default.
                       GC_set_markers_count(1);
                       GC_INIT();
                       GC_allow_register_threads();
                       if (const char* s = std::getenv("ZALTRO_GC_STRESS"))
                       {
                           long n = std::strtol(s, nullptr, 10);
                           if (n > 0)
                               g_stressEvery.store(static_cast<uint32_t>(n), std::memory_order_relaxed);
                       }
                   });
}
} // namespace detail

// The collector starts on the main thread, before main: it takes the thread
// that starts it for the process's main thread.
const bool g_collectorStarted = (detail::EnsureCollector(), true);

void* AllocScanned(size_t size)
{
    detail::EnsureThreadAttached();
    StressTick();
    void* p = GC_MALLOC(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* AllocAtomic(size_t size)
{
    detail::EnsureThreadAttached();
    StressTick();
    void* p = GC_MALLOC_ATOMIC(size);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, size);
    return p;
}

void* AllocAtomicUncleared(size_t size)
{
    detail::EnsureThreadAttached();
    StressTick();
    void* p = GC_MALLOC_ATOMIC(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* AllocRoots(size_t bytes)
{
    detail::EnsureThreadAttached();
    void* p = GC_MALLOC_UNCOLLECTABLE(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void FreeRoots(void* p)
{
    GC_FREE(p);
}

void FinishObject(System::Object* obj, Class* k)
{
    obj->klass = k;
    if (k->hasFinalizer)
    {
        GC_REGISTER_FINALIZER_NO_ORDER(obj, &RunFinalizer, nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(g_finalizableLock);
        Finalizable().insert(obj);
    }
}

void Collect()
{
    detail::EnsureCollector();
    GC_gcollect();
}

int RunPendingFinalizers()
{
    detail::EnsureCollector();
    return GC_invoke_finalizers();
}

int FinalizeAllObjects()
{
    detail::EnsureCollector();
    // Those a collection already found unreachable go first, as they would.
    int ran = GC_invoke_finalizers();
    // No collection: the heap is not marked to find the unreachable ones,
    // since every object that has a finaliser gets it now. A finaliser may
    // make further such objects; they are taken in the next round.
    for (;;)
    {
        std::vector<const void*> alive;
        {
            std::lock_guard<std::mutex> lock(g_finalizableLock);
            alive.assign(Finalizable().begin(), Finalizable().end());
            Finalizable().clear();
        }
        if (alive.empty())
            return ran;
        for (const void* p : alive)
        {
            // Taken back from the collector first, so it never runs twice.
            void* obj = const_cast<void*>(p);
            GC_REGISTER_FINALIZER_NO_ORDER(obj, nullptr, nullptr, nullptr, nullptr);
            CallFinalize(static_cast<System::Object*>(obj));
            ++ran;
        }
    }
}

void SetGCStress(uint32_t everyN)
{
    detail::EnsureCollector();
    g_stressEvery.store(everyN, std::memory_order_relaxed);
}

uint32_t GCStress()
{
    return g_stressEvery.load(std::memory_order_relaxed);
}

size_t HeapSize()
{
    return GC_get_heap_size();
}
} // namespace zaltro
