/*
 * Hands out equal blocks from a free list threaded through the unused blocks themselves, so
 * Allocate and Deallocate are a pop and a push at its head. When the list is empty, AddBubble
 * takes another bubble from the labelled allocator, records it for the destructor and links its
 * blocks. Bubbles stay until the pool is destroyed. There is no lock: callers must serialise, and
 * the optional thread check only reports.
 */
#include "engine/core/memory/FixedSizePool.h"

#include <cstdio>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

// Keeps the name pointer without copying the string, so the string must outlive the pool.
FixedSizePool::FixedSizePool(MemoryLabel label, bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize,
                             size_t alignment)
    : m_Label(label), m_ThreadCheck(threadCheck), m_Name(name ? name : "")
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    // Rounds up to a power of two, which the masks below need: 24 has 59 leading zeros, giving 1
    // << 5 = 32.
    if (alignment & (alignment - 1))
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    m_Alignment = alignment;
    // Blocks hold the free-list link while free, and stay aligned back to back.
    size_t stride = blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
    stride = (stride + alignment - 1) & ~(alignment - 1);
    m_BlockSize = blockSize;
    m_BubbleSize = (bubbleSize + 4095) & ~size_t(4095);
    if (m_BubbleSize == 0)
        m_BubbleSize = 4096;
    // A bubble must hold at least one block: a stride of 5000 with a 4096-byte bubble gives 8192.
    if (m_BubbleSize < stride)
        m_BubbleSize = (stride + 4095) & ~size_t(4095);
    m_BlocksPerBubble = m_BubbleSize / stride;
    m_Stride = stride;
}

FixedSizePool::~FixedSizePool()
{
    UnregisterPoolForStatistics(this);
    // Blocks still in use become invalid along with their bubbles.
    for (size_t i = 0; i < m_BubbleCount; ++i)
        FreeWithLabel(m_Bubbles[i], m_Label);
    FreeWithLabel(m_Bubbles, m_Label);
}

void FixedSizePool::CheckThread()
{
    ThreadId self = CurrentThreadID();
    if (!m_HasOwner)
    {
        m_Owner = self;
        m_HasOwner = true;
    }
    else if (m_Owner != self && !m_ReportedThread)
    {
        m_ReportedThread = true;
        char message[256];
        std::snprintf(message, sizeof(message), "FixedSizePool '%s' is used from a thread other than its owner",
                      m_Name);
        ErrorString(message);
    }
}

bool FixedSizePool::AddBubble()
{
    // The array grows before the bubble is taken, so a new bubble always has a place to be
    // recorded.
    if (m_BubbleCount == m_BubbleCapacity)
    {
        size_t capacity = m_BubbleCapacity ? m_BubbleCapacity * 2 : 8;
        void* grown = ReallocateWithLabel(m_Bubbles, capacity * sizeof(void*), kDefaultMemoryAlignment, m_Label, 0,
                                          __FILE__, __LINE__);
        if (!grown)
            return false;
        m_Bubbles = static_cast<void**>(grown);
        m_BubbleCapacity = capacity;
    }
    char* bubble = static_cast<char*>(AllocateWithLabel(m_BubbleSize, m_Alignment, m_Label, 0, __FILE__, __LINE__));
    if (!bubble)
        return false;
    m_Bubbles[m_BubbleCount++] = bubble;
    // Thread the new blocks so that the first one is handed out first.
    char* first = bubble;
    for (size_t i = m_BlocksPerBubble; i-- > 0;)
    {
        void* block = first + i * m_Stride;
        *static_cast<void**>(block) = m_FreeList;
        m_FreeList = block;
    }
    return true;
}

void* FixedSizePool::Allocate(size_t size)
{
    if (m_ThreadCheck)
        CheckThread();
    if (size > m_BlockSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                      static_cast<int>(size), static_cast<int>(m_BlockSize));
        ErrorString(message);
        return nullptr;
    }
    if (!m_FreeList && !AddBubble())
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    m_Allocated++;
    return block;
}

// The block must come from this pool and be in use. Its first pointer-sized bytes become the link,
// and it is the next block handed out.
void FixedSizePool::Deallocate(void* block)
{
    if (!block)
        return;
    if (m_ThreadCheck)
        CheckThread();
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
    m_Allocated--;
}
