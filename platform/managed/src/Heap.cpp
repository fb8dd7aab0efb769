// Allocation, collection, finalisers and the stress mode.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

void RunFinalizer(void* obj, void*)
{
    auto* o = static_cast<System::Object*>(obj);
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
        GC_REGISTER_FINALIZER_NO_ORDER(obj, &RunFinalizer, nullptr, nullptr, nullptr);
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
