#pragma once
// Script methods by name, cached per class: calls by name (SendMessage,
// Invoke, StartCoroutine by name) hash the name and probe one table after the
// first lookup, which walks the class and its parents. Misses are cached too.
// Two names with the same hash on one class share an entry: the first lookup
// decides.

#include <cstddef>
#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"

class LazyScriptMethodCache
{
public:
    LazyScriptMethodCache();
    ~LazyScriptMethodCache();
    LazyScriptMethodCache(const LazyScriptMethodCache&) = delete;
    LazyScriptMethodCache& operator=(const LazyScriptMethodCache&) = delete;

    ScriptingMethodPtr Find(ScriptingClassPtr klass, const char* name);
    // Back to an empty table of the smallest size.
    void Clear();

    size_t GetBucketCount() const { return m_BucketCount; }
    size_t GetEntryCount() const { return m_Entries; }
    // Whether the pair has an entry (a cached miss counts).
    bool Contains(ScriptingClassPtr klass, const char* name) const;

    static uint32_t HashName(const char* name);

private:
    struct Bucket
    {
        uint64_t klass;
        uint64_t nameHash;
        ScriptingMethodPtr method;
    };
    static constexpr size_t kMinBuckets = 32;

    size_t Probe(uint64_t klass, uint64_t nameHash, bool* found) const;
    void Resize(size_t bucketCount);

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Entries = 0;
};

// The process-wide cache; created at the first lookup and emptied whenever
// the engine's clear-script-lookups callback list runs.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
LazyScriptMethodCache& GetLazyScriptMethodCache();
// Frees the process-wide cache (runtime shut-down).
void CleanupLazyScriptMethodCache();
