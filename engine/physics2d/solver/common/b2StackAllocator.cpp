/*
 * Hands out scratch blocks by advancing an index through a fixed arena, with an entry stack
 * recording each block's size and origin. Blocks must be freed in reverse order, because Free
 * looks only at the top entry.
 */
#include "engine/physics2d/solver/common/b2StackAllocator.h"

#include <cassert>

#include "engine/physics2d/solver/common/b2Math.h"

b2StackAllocator::b2StackAllocator() : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0) {}

b2StackAllocator::~b2StackAllocator()
{
    assert(m_index == 0 && m_entryCount == 0);
}

void* b2StackAllocator::Allocate(int32 size)
{
    assert(m_entryCount < b2_maxStackEntries);
    // Blocks stay 16-byte aligned inside the arena.
    int32 rounded = (size + 15) & ~15;
    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = rounded;
    // A spilled block leaves m_index alone, so a later, smaller request can still fit in the
    // arena.
    if (m_index + rounded > b2_stackSize)
    {
        entry->data = static_cast<char*>(b2Alloc(rounded > 0 ? rounded : 16));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += rounded;
    }
    // Counts arena and heap blocks together, so the maximum shows the total demand in rounded
    // bytes.
    m_allocation += rounded;
    m_maxAllocation = b2Max(m_maxAllocation, m_allocation);
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    assert(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    assert(p == entry->data);
    (void)p;
    if (entry->usedMalloc)
        b2Free(entry->data);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
