/*
 * Lays arrays out in the order of the Add calls, each offset rounded up to that array's alignment.
 * One refused Add marks the whole plan failed, so Commit then allocates nothing and returns null.
 */
#include "engine/core/memory/MultiArrayAllocation.h"

#include "engine/core/memory/MemoryManager.h"

bool MultiArrayAllocation::Add(void** where, void** owner, size_t elementSize, size_t count, size_t alignment)
{
    if (m_Count == kMaxArrays || !where)
    {
        m_Failed = true;
        return false;
    }
    if (alignment < 1)
        alignment = 1;
    // The mask below works only for powers of two, so others round up: 24 has 59 leading zeros,
    // and 1 << 5 gives 32.
    if (alignment & (alignment - 1))
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    size_t bytes;
    if (__builtin_mul_overflow(elementSize, count, &bytes))
    {
        m_Failed = true;
        return false;
    }
    // With 20 bytes planned and alignment 16, (20 + 15) & ~15 gives 32.
    size_t offset = (m_Total + alignment - 1) & ~(alignment - 1);
    if (offset < m_Total || __builtin_add_overflow(offset, bytes, &m_Total))
    {
        m_Failed = true;
        return false;
    }
    if (alignment > m_Alignment)
        m_Alignment = alignment;
    m_Entries[m_Count++] = {where, owner, offset};
    return true;
}

void* MultiArrayAllocation::Commit(MemoryLabel label)
{
    char* block = nullptr;
    if (!m_Failed)
        block = static_cast<char*>(AllocateWithLabel(m_Total, m_Alignment, label, 0, __FILE__, __LINE__));
    for (int i = 0; i < m_Count; ++i)
    {
        *m_Entries[i].where = block ? block + m_Entries[i].offset : nullptr;
        if (m_Entries[i].owner)
            *m_Entries[i].owner = block;
    }
    return block;
}
