/*
 * Recycles port records in free stacks, one per size class, and counts the records created and in
 * use. Acquire falls back to the heap when a stack has nothing to give and raises a flag; Refill
 * acts on that flag and restocks the empty classes in proportion to the records they have. A
 * record that outgrows its class is swapped for one of the next class, except in the last, where
 * it grows in place.
 */
#include "engine/animation/director/PlayablePortPool.h"

#include <new>

#include "engine/core/threads/LockFreeStack.h"

PlayablePortPool& GetPlayablePortPool()
{
    static PlayablePortPool s_Pool;
    return s_Pool;
}

void PlayablePortPool::Initialize(float growthFactor)
{
    m_GrowthFactor = growthFactor;
    for (LockFreeStack*& stack : m_Free)
        if (stack == nullptr)
            stack = LockFreeStack::Create(kMemDirector);
}

void PlayablePortPool::Shutdown()
{
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        // Records still in use are not in the stacks. With the stack null, Release deletes them
        // when they come back.
        if (m_Free[c] == nullptr)
            continue;
        while (void* node = m_Free[c]->Pop())
        {
            PlayablePortRecord* record = static_cast<PlayablePortRecord*>(node);
            m_Created[c].fetch_sub(1);
            DeleteWithLabel(record, kMemDirector);
        }
        LockFreeStack::Destroy(m_Free[c], kMemDirector);
        m_Free[c] = nullptr;
    }
}

PlayablePortRecord* PlayablePortPool::NewRecord(int sizeClass)
{
    PlayablePortRecord* record = NewWithLabel(PlayablePortRecord, kMemDirector);
    record->link = nullptr;
    record->sizeClass = sizeClass;
    // Class 0 reserves 4 entries in each array, class 1 reserves 8, class 3 reserves 32.
    const size_t capacity = size_t(4) << sizeClass;
    record->inputs.reserve(capacity);
    record->outputs.reserve(capacity);
    m_Created[sizeClass].fetch_add(1);
    return record;
}

PlayablePortRecord* PlayablePortPool::Acquire(int sizeClass)
{
    PlayablePortRecord* record = nullptr;
    if (m_Free[sizeClass] != nullptr)
        record = static_cast<PlayablePortRecord*>(m_Free[sizeClass]->Pop());
    if (record == nullptr)
    {
        record = NewRecord(sizeClass);
        int32_t expected = 0;
        m_NeedsRefill.compare_exchange_strong(expected, 1);
    }
    m_InUse[sizeClass].fetch_add(1);
    // Release pools records with their old ports still in them, so they are emptied here.
    record->inputs.clear();
    record->outputs.clear();
    return record;
}

void PlayablePortPool::Release(PlayablePortRecord* record)
{
    if (record == nullptr)
        return;
    const int c = record->sizeClass;
    m_InUse[c].fetch_sub(1);
    if (c < kSizeClassCount - 1 && m_Free[c] != nullptr)
    {
        m_Free[c]->Push(record);
        return;
    }
    // The largest class grows in place, so its records are not of one size:
    // they go back to the heap rather than being pooled at an unknown size.
    if (c == kSizeClassCount - 1 && m_Free[c] != nullptr && record->inputs.capacity() <= (size_t(4) << c) &&
        record->outputs.capacity() <= (size_t(4) << c))
    {
        m_Free[c]->Push(record);
        return;
    }
    m_Created[c].fetch_sub(1);
    DeleteWithLabel(record, kMemDirector);
}

// The caller must go on with the returned record: below the last class the one passed in has been
// released.
PlayablePortRecord* PlayablePortPool::Grow(PlayablePortRecord* record)
{
    if (record->sizeClass < kSizeClassCount - 1)
    {
        PlayablePortRecord* bigger = Acquire(record->sizeClass + 1);
        // Copied before the release, after which another thread may acquire the old record and
        // clear it.
        bigger->inputs.assign(record->inputs.begin(), record->inputs.end());
        bigger->outputs.assign(record->outputs.begin(), record->outputs.end());
        Release(record);
        return bigger;
    }
    record->inputs.reserve(record->inputs.capacity() * 2);
    record->outputs.reserve(record->outputs.capacity() * 2);
    return record;
}

void PlayablePortPool::Refill()
{
    if (m_NeedsRefill.load() == 0)
        return;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        if (m_Free[c] == nullptr)
            continue;
        const int32_t created = m_Created[c].load();
        // Skips classes that have no records at all and those with a free one left.
        if (created == 0 || !m_Free[c]->IsEmpty())
            continue;
        // Counts records in use as well, and rounds down: 10 created with a factor of 0.5 adds 5,
        // while 1 created adds none.
        const int32_t extra = int32_t(float(created) * m_GrowthFactor);
        for (int32_t i = 0; i < extra; ++i)
            m_Free[c]->Push(NewRecord(c));
    }
    m_NeedsRefill.store(0);
}
