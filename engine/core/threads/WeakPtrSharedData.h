#pragma once
// The block behind weak pointers: the object it tracks (cleared when that
// object dies) and a count of the weak pointers holding the block. The last
// holder frees it under its label. Derived blocks may add data; the base
// destructor does nothing of its own.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class WeakPtrSharedData
{
public:
    WeakPtrSharedData(MemoryLabel label, void* object) : m_Label(label), m_RefCount(1), m_Object(object) {}

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void* GetObject() const { return m_Object.load(std::memory_order_acquire); }
    // The tracked object clears this when it is destroyed.
    void ClearObject() { m_Object.store(nullptr, std::memory_order_release); }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Label); }

protected:
    virtual ~WeakPtrSharedData() = default;

private:
    int32_t m_Label;
    std::atomic<int32_t> m_RefCount;
    std::atomic<void*> m_Object;
};
