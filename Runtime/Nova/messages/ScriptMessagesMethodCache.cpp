/*
 * Remembers which method a class and a name lead to, in one open-addressed hash table. Find probes
 * for the pair and, on a miss, does the slow lookup and stores its answer, growing the table
 * beforehand if it would become more than half full. The process-wide instance is made on demand
 * and hooks itself to the engine's clear callback, which CleanupLazyScriptMethodCache must undo
 * before deleting it. Nothing here takes a lock.
 */
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"

#include <cstring>

#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "engine/core/hash/XXHash.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"

namespace
{
// These marks count only where klass is 0. Find refuses a null class, so a real name that hashes
// to 0 or 1 cannot be mistaken for one, and zeroed memory reads as empty.
constexpr uint64_t kEmptyName = 0;
constexpr uint64_t kDeletedName = 1;

bool IsFree(uint64_t klass, uint64_t nameHash)
{
    return klass == 0 && (nameHash == kEmptyName || nameHash == kDeletedName);
}

uint32_t BucketHash(uint64_t klass, uint64_t nameHash)
{
    uint64_t key[2] = {klass, nameHash};
    return XXH32Engine(key, sizeof(key));
}

LazyScriptMethodCache* s_Cache = nullptr;

void ClearProcessCache()
{
    if (s_Cache)
        s_Cache->Clear();
}
} // namespace

LazyScriptMethodCache::LazyScriptMethodCache()
{
    Resize(kMinBuckets);
}

LazyScriptMethodCache::~LazyScriptMethodCache()
{
    ORVEX_FREE(kMemLazyScriptCache, m_Buckets);
}

uint32_t LazyScriptMethodCache::HashName(const char* name)
{
    return XXH32Engine(name, std::strlen(name));
}

// Returns the pair's bucket, or the one where it may be inserted. The loop has no other end than a
// match or an empty bucket, so the table must never fill up; keeping it at most half full
// guarantees that. From bucket 30 of 32 the search goes on to 31, 1 and 4.
size_t LazyScriptMethodCache::Probe(uint64_t klass, uint64_t nameHash, bool* found) const
{
    // Masking replaces a division and needs a power-of-two count: 32 buckets give the mask 31.
    const size_t mask = m_BucketCount - 1;
    size_t index = BucketHash(klass, nameHash) & mask;
    size_t firstFree = SIZE_MAX;
    for (size_t step = 1;; ++step)
    {
        const Bucket& b = m_Buckets[index];
        if (b.klass == klass && b.nameHash == nameHash)
        {
            *found = true;
            return index;
        }
        if (b.klass == 0 && b.nameHash == kDeletedName && firstFree == SIZE_MAX)
            firstFree = index;
        if (b.klass == 0 && b.nameHash == kEmptyName)
        {
            *found = false;
            return firstFree != SIZE_MAX ? firstFree : index;
        }
        // Offsets 1, 3, 6, 10 ...: every bucket of a power-of-two table is reached.
        index = (index + step) & mask;
    }
}

void LazyScriptMethodCache::Resize(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(ORVEX_MALLOC(kMemLazyScriptCache, bucketCount * sizeof(Bucket)));
    std::memset(static_cast<void*>(m_Buckets), 0, bucketCount * sizeof(Bucket));
    // Set before the entries move, since Probe takes its mask from it. The new mask changes the
    // positions, so entries are probed afresh and not copied in place.
    m_BucketCount = bucketCount;
    m_Entries = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (IsFree(old[i].klass, old[i].nameHash))
            continue;
        bool found = false;
        const size_t at = Probe(old[i].klass, old[i].nameHash, &found);
        m_Buckets[at] = old[i];
        ++m_Entries;
    }
    ORVEX_FREE(kMemLazyScriptCache, old);
}

bool LazyScriptMethodCache::Contains(ScriptingClassPtr klass, const char* name) const
{
    bool found = false;
    Probe(reinterpret_cast<uint64_t>(klass), HashName(name), &found);
    return found;
}

ScriptingMethodPtr LazyScriptMethodCache::Find(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    // The class's address is the key, so the table has to be cleared before an address can come to
    // mean another class.
    const uint64_t key = reinterpret_cast<uint64_t>(klass);
    const uint64_t nameHash = HashName(name);
    bool found = false;
    size_t at = Probe(key, nameHash, &found);
    if (found)
        return m_Buckets[at].method;
    ScriptingMethodPtr method = FindMethodByName(klass, name);
    // With 32 buckets, 16 entries fit; the 17th gives 34 against 32 and doubles the table to 64.
    if ((m_Entries + 1) * 2 > m_BucketCount)
    {
        size_t count = m_BucketCount;
        while ((m_Entries + 1) * 2 > count)
            count *= 2;
        Resize(count);
        // The earlier index belonged to the old table.
        at = Probe(key, nameHash, &found);
    }
    m_Buckets[at] = {key, nameHash, method};
    ++m_Entries;
    return method;
}

void LazyScriptMethodCache::Clear()
{
    ORVEX_FREE(kMemLazyScriptCache, m_Buckets);
    m_Buckets = nullptr;
    // With a count of 0, Resize finds no old entries to move out of the freed memory.
    m_BucketCount = 0;
    Resize(kMinBuckets);
}

LazyScriptMethodCache& GetLazyScriptMethodCache()
{
    if (s_Cache == nullptr)
    {
        s_Cache = NewWithLabel(LazyScriptMethodCache, kMemLazyScriptCache);
        // Registered together with the creation, so the callback is added once per instance.
        GetGlobalCallbacks().clearScriptMethodLookupCache.Register(&ClearProcessCache);
    }
    return *s_Cache;
}

ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    return GetLazyScriptMethodCache().Find(klass, name);
}

void CleanupLazyScriptMethodCache()
{
    if (s_Cache == nullptr)
        return;
    GetGlobalCallbacks().clearScriptMethodLookupCache.Unregister(&ClearProcessCache);
    DeleteWithLabel(s_Cache, kMemLazyScriptCache);
    // Back to null, so a later lookup would create and register a new cache.
    s_Cache = nullptr;
}
