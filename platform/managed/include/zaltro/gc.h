#pragma once
// Collector services: handles, collection, finalisers, class constructors.
//
// Native memory (malloc, STL containers, other threads' thread-locals, C++
// exception objects) is not scanned by the collector: it refers to managed
// objects only through handles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zaltro/object.h"

namespace zaltro
{
// ---- handles: a 64-bit id, 0 for none ----
uint64_t GCHandleNew(System::Object* obj, bool pinned);
// A weak handle: cleared when the object is collected (no resurrection tracking).
uint64_t GCHandleNewWeak(System::Object* obj);
System::Object* GCHandleTarget(uint64_t handle);
void GCHandleFree(uint64_t handle);

// A strong handle owned by native code; copying duplicates it.
class GCHandle
{
public:
    GCHandle() = default;
    explicit GCHandle(System::Object* obj) : id_(obj ? GCHandleNew(obj, false) : 0) {}
    GCHandle(const GCHandle& o) : id_(o.id_ ? GCHandleNew(o.Target(), false) : 0) {}
    GCHandle(GCHandle&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    GCHandle& operator=(GCHandle o) noexcept
    {
        std::swap(id_, o.id_);
        return *this;
    }
    ~GCHandle()
    {
        if (id_)
            GCHandleFree(id_);
    }
    System::Object* Target() const { return id_ ? GCHandleTarget(id_) : nullptr; }
    uint64_t id() const { return id_; }

private:
    uint64_t id_ = 0;
};

// Native memory the collector scans as roots (uncollectable; freed explicitly).
void* AllocRoots(size_t bytes);
void FreeRoots(void* p);

// An allocator for native containers that hold managed references: their
// storage is scanned, so the references keep their objects alive.
template <class T> struct RootAllocator
{
    using value_type = T;
    RootAllocator() = default;
    template <class U> RootAllocator(const RootAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocRoots(n * sizeof(T))); }
    void deallocate(T* p, size_t) { FreeRoots(p); }
    template <class U> bool operator==(const RootAllocator<U>&) const { return true; }
};
template <class T> using RootVector = std::vector<T, RootAllocator<T>>;

// Full stop-the-world collection; finalisers queued by it run on the next drain.
void Collect();
// Runs the queued finalisers on the calling thread; returns how many ran.
int RunPendingFinalizers();
// The runtime's end: every object whose finaliser has not run yet, reachable
// or not, is finalised once on the calling thread (the queued ones first);
// returns how many ran. Nothing is collected.
int FinalizeAllObjects();
// Collection every N allocations (0 turns it off); ZALTRO_GC_STRESS=N sets it at start.
void SetGCStress(uint32_t everyN);
uint32_t GCStress();
size_t HeapSize();

// Runs the class constructor once, before first use of the class's statics;
// a recursive request from the thread running it returns at once; a failed
// constructor raises its exception again on every later request.
void RunClassConstructor(Class* k);
} // namespace zaltro

// Statics of a class: one struct, scanned as data, reached through S(), which
// runs the class constructor first.
#define ZALTRO_STATICS(Struct)                                                                                         \
    static Struct s_statics;                                                                                           \
    static Struct& S()                                                                                                 \
    {                                                                                                                  \
        ::zaltro::RunClassConstructor(StaticClass());                                                                  \
        return s_statics;                                                                                              \
    }
