#pragma once
// Base of reference-counted objects shared between threads. The count starts
// at 1 (the creator's reference); whoever drops the last reference destroys the
// object and frees it under the label it was created with (NewWithLabel).
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemoryLabel label) : m_Label(label), m_RefCount(1) {}

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // `count` references at once, for a holder that takes many in one step.
    void AddRefs(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
    // Drops one reference; the last one runs the destructor and frees the block.
    void Release();
    // Drops `count` references in one step (a holder that took many); the
    // one that drops the last runs the destructor as Release does.
    void ReleaseRefs(int32_t count);
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    MemoryLabel m_Label;
    std::atomic<int32_t> m_RefCount;
};
