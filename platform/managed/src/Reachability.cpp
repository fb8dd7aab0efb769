// The reachability walk. Everything that needs a lock (class records, the
// statics list) is gathered before the world stops: a stopped thread may hold
// any of those locks.

#include <unordered_set>
#include <vector>

#include "Gc.h"
#include <gc/gc_mark.h>

#include "zaltro/metadata.h"
#include "zaltro/reachability.h"

namespace zaltro
{
// Lives from ReachabilityBegin to ReachabilityEnd, which deletes it. visited spans all roots of
// one walk, so an object reached twice is reported once.
struct ReachabilityState
{
    ReachabilityFound found;
    void* userData;
    void (*startWorld)();
    uint32_t capacity;
    std::unordered_set<const void*> known;    // every class record
    std::unordered_set<const void*> matching; // classes deriving from the filter
    std::vector<std::pair<const char*, size_t>> statics;
    std::unordered_set<const void*> visited;
    // Blocks already in visited whose contents are still to be scanned.
    std::vector<const void*> work;
    std::vector<System::Object*> batch;
};

namespace
{
void Flush(ReachabilityState* s)
{
    if (!s->batch.empty())
    {
        s->found(s->batch.data(), static_cast<uint32_t>(s->batch.size()), s->userData);
        s->batch.clear();
    }
}

void Consider(ReachabilityState* s, const void* p)
{
    // GC_base maps a pointer into the middle of a block to its start and gives null for an address
    // outside the collected heap, so any word may be tested. Marking a block before it is scanned
    // ends cycles.
    void* base = GC_base(const_cast<void*>(p));
    if (!base || !s->visited.insert(base).second)
        return;
    size_t size = 0;
    int kind = GC_get_kind_and_size(base, &size);
    if (size >= sizeof(System::Object))
    {
        // The word may be no class at all, so it is only compared by address and never followed.
        const void* klass = static_cast<System::Object*>(base)->klass;
        if (s->matching.count(klass))
        {
            s->batch.push_back(static_cast<System::Object*>(base));
            if (s->batch.size() >= s->capacity)
                Flush(s);
        }
    }
    // Pointer-free blocks (strings, number arrays) hold no references.
    if (kind != 0 /* pointer-free */)
        s->work.push_back(base);
}

void ScanRange(ReachabilityState* s, const char* begin, size_t size)
{
    // Only whole words are read: a size of 20 with 8-byte pointers gives offsets 0 and 8, and the
    // last 4 bytes are left out.
    for (size_t off = 0; off + sizeof(void*) <= size; off += sizeof(void*))
    {
        const void* p = *reinterpret_cast<const void* const*>(begin + off);
        if (p)
            Consider(s, p);
    }
}

// An explicit stack in place of recursion, so a long linked list cannot exhaust the thread's own
// stack.
void Drain(ReachabilityState* s)
{
    while (!s->work.empty())
    {
        const void* block = s->work.back();
        s->work.pop_back();
        size_t size = GC_size(block);
        // Skip the vtable pointer and class word of objects; other blocks
        // (coroutine frames and the like) are scanned whole.
        const void* klass = size >= sizeof(System::Object) ? static_cast<const System::Object*>(block)->klass : nullptr;
        // klass is non-null only when the block is at least sizeof(System::Object) long, so size -
        // from cannot wrap.
        size_t from = s->known.count(klass) ? sizeof(System::Object) : 0;
        ScanRange(s, static_cast<const char*>(block) + from, size - from);
    }
}
} // namespace

ReachabilityState* ReachabilityBegin(Class* filter, uint32_t capacity, ReachabilityFound found, void* userData,
                                     void (*stopWorld)(), void (*startWorld)())
{
    auto* s = new ReachabilityState();
    s->found = found;
    s->userData = userData;
    s->startWorld = startWorld;
    s->capacity = capacity ? capacity : 1;
    s->batch.reserve(s->capacity);
    for (Class* k : AllClasses())
    {
        EnsureClass(k);
        s->known.insert(k);
        // Without a filter, matching stays empty and nothing is reported.
        if (filter && ClassIsAssignableTo(k, filter))
            s->matching.insert(k);
        if (k->staticsAddress && k->staticsSize)
            s->statics.emplace_back(static_cast<const char*>(k->staticsAddress), k->staticsSize);
    }
    s->visited.reserve(1 << 16);
    if (stopWorld)
        stopWorld();
    GC_stop_world_external();
    return s;
}

void ReachabilityFromStatics(ReachabilityState* s)
{
    for (const auto& [addr, size] : s->statics)
        ScanRange(s, addr, size);
    Drain(s);
}

void ReachabilityFromRoot(System::Object* root, ReachabilityState* s)
{
    if (!root)
        return;
    Consider(s, root);
    Drain(s);
}

void ReachabilityEnd(ReachabilityState* s)
{
    // The last partial batch goes out while the world is still stopped; the two restarts then run
    // in the reverse order of the stops in ReachabilityBegin.
    Flush(s);
    GC_start_world_external();
    if (s->startWorld)
        s->startWorld();
    delete s;
}
} // namespace zaltro
