// Collector handles: a 64-bit id indexing a slot table.
//
// Strong slots live in uncollectable, scanned chunks, so the collector sees
// them as roots ("pinned" costs nothing: objects never move). Weak slots hold
// a hidden pointer in uncollectable, unscanned chunks and are registered as
// disappearing links, which the collector clears when the object dies.

#include <atomic>
#include <mutex>
#include <vector>

#include "Gc.h"
#include "zaltro/gc.h"

namespace zaltro
{
namespace
{
// The low 10 bits of an index pick the slot and the rest pick the chunk: index 2500 is slot 452 of
// chunk 2. With 8192 chunks of 1024 slots there is room for 8388608 handles.
constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 8192;

enum : uint8_t
{
    kFree = 0,
    kStrong = 1,
    kWeak = 2
};

// `lock` guards `kinds` and `freeList`. The chunk pointers are atomic because slots are also
// reached without the lock; a chunk is not moved or released once stored, so slot addresses stay
// valid. An index has a place in both chunk arrays, and its kind tells which one is in use.
struct HandleTable
{
    std::mutex lock;
    std::atomic<void**> strong[kMaxChunks];
    std::atomic<GC_hidden_pointer*> weak[kMaxChunks];
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> freeList;
};

// The table is never destroyed, so handles can still be freed while statics go away at exit.
HandleTable& T()
{
    static HandleTable* t = new HandleTable();
    return *t;
}

std::atomic<void*>& StrongSlot(uint32_t index)
{
    void** chunk = T().strong[index >> kChunkBits].load(std::memory_order_acquire);
    return reinterpret_cast<std::atomic<void*>*>(chunk)[index & (kChunkSize - 1)];
}

GC_hidden_pointer* WeakSlot(uint32_t index)
{
    return &T().weak[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
}

// Returns a free slot index with its kind set; the caller holds the lock.
uint32_t TakeSlot(HandleTable& t, uint8_t kind)
{
    if (t.freeList.empty())
    {
        uint32_t base = static_cast<uint32_t>(t.kinds.size());
        uint32_t chunk = base >> kChunkBits;
        if (chunk >= kMaxChunks)
            throw std::bad_alloc();
        auto* strong = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kChunkSize * sizeof(void*)));
        auto* weak =
            static_cast<GC_hidden_pointer*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunkSize * sizeof(GC_hidden_pointer)));
        if (!strong || !weak)
            throw std::bad_alloc();
        // Unscanned memory does not come cleared from the collector, and 0 must mean "no target".
        for (uint32_t i = 0; i < kChunkSize; ++i)
            weak[i] = 0;
        t.strong[chunk].store(strong, std::memory_order_release);
        t.weak[chunk].store(weak, std::memory_order_release);
        t.kinds.resize(base + kChunkSize, kFree);
        // Pushed from high to low, so that taking from the back hands out the lowest index of the
        // new chunk first.
        for (uint32_t i = kChunkSize; i-- > 0;)
            t.freeList.push_back(base + i);
    }
    uint32_t index = t.freeList.back();
    t.freeList.pop_back();
    t.kinds[index] = kind;
    return index;
}

// Runs under the collector's allocation lock, so the link cannot be cleared between reading the
// hidden pointer and revealing it. Zero is tested first because it is not a hidden null.
void* RevealWeak(void* slot)
{
    GC_hidden_pointer h = *static_cast<GC_hidden_pointer*>(slot);
    return h == 0 ? nullptr : GC_REVEAL_POINTER(h);
}
} // namespace

uint64_t GCHandleNew(System::Object* obj, bool)
{
    detail::EnsureCollector();
    HandleTable& t = T();
    std::lock_guard lock(t.lock);
    uint32_t index = TakeSlot(t, kStrong);
    StrongSlot(index).store(obj, std::memory_order_release);
    // Shifted by one so that 0 stays free to mean "no handle"; slot 0 is handle 1.
    return uint64_t(index) + 1;
}

uint64_t GCHandleNewWeak(System::Object* obj)
{
    detail::EnsureCollector();
    HandleTable& t = T();
    std::lock_guard lock(t.lock);
    uint32_t index = TakeSlot(t, kWeak);
    GC_hidden_pointer* slot = WeakSlot(index);
    if (obj)
    {
        *slot = GC_HIDE_POINTER(obj);
        // The slot lies outside the object, so the object is named explicitly as the one whose
        // death clears the link. A null target is not registered, and its slot stays 0.
        GC_general_register_disappearing_link(reinterpret_cast<void**>(slot), obj);
    }
    return uint64_t(index) + 1;
}

System::Object* GCHandleTarget(uint64_t handle)
{
    HandleTable& t = T();
    // The highest valid handle is 8388608, so the cast below cannot cut off bits.
    if (handle == 0 || handle > kMaxChunks * kChunkSize)
        return nullptr;
    uint32_t index = static_cast<uint32_t>(handle - 1);
    uint8_t kind;
    {
        std::lock_guard lock(t.lock);
        kind = index < t.kinds.size() ? t.kinds[index] : uint8_t(kFree);
    }
    if (kind == kStrong)
        return static_cast<System::Object*>(StrongSlot(index).load(std::memory_order_acquire));
    // The table lock is already released here. Elsewhere the collector is called with that lock
    // held, so code run under the allocation lock must not take it.
    if (kind == kWeak)
        return static_cast<System::Object*>(GC_call_with_alloc_lock(&RevealWeak, WeakSlot(index)));
    return nullptr;
}

void GCHandleFree(uint64_t handle)
{
    HandleTable& t = T();
    if (handle == 0 || handle > kMaxChunks * kChunkSize)
        return;
    uint32_t index = static_cast<uint32_t>(handle - 1);
    std::lock_guard lock(t.lock);
    if (index >= t.kinds.size() || t.kinds[index] == kFree)
        return; // freeing twice is harmless
    if (t.kinds[index] == kStrong)
        StrongSlot(index).store(nullptr, std::memory_order_release);
    else
    {
        GC_hidden_pointer* slot = WeakSlot(index);
        // Unregistered before the slot can be reused; a link left behind would let the old
        // object's death clear a later handle's target.
        GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
        *slot = 0;
    }
    t.kinds[index] = kFree;
    t.freeList.push_back(index);
}
} // namespace zaltro
