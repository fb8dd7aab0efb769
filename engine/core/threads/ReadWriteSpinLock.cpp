#include "engine/core/threads/ReadWriteSpinLock.h"

#include <sched.h>

void ReadWriteSpinLock::ReadLock()
{
    uint64_t expected = 0;
    for (;;)
    {
        if (m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        if (expected == kWriterPattern)
        {
            sched_yield();
            expected = 0;
        }
    }
}

bool ReadWriteSpinLock::TryReadLock()
{
    uint64_t expected = m_Word.load(std::memory_order_relaxed);
    while (expected != kWriterPattern)
    {
        if (m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void ReadWriteSpinLock::WriteLock()
{
    for (;;)
    {
        uint64_t expected = 0;
        if (m_Word.compare_exchange_weak(expected, kWriterPattern, std::memory_order_acquire,
                                         std::memory_order_relaxed))
            return;
        sched_yield();
    }
}

bool ReadWriteSpinLock::TryWriteLock()
{
    uint64_t expected = 0;
    return m_Word.compare_exchange_strong(expected, kWriterPattern, std::memory_order_acquire,
                                          std::memory_order_relaxed);
}
