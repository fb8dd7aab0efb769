#pragma once
// Counting semaphore whose count never rises above a maximum (a frame-in-flight
// limiter, for instance: count 0, maximum 4). A negative count is the number of
// blocked waiters.
#include <atomic>

#include "engine/core/threads/Semaphore.h"

class CappedSemaphore
{
public:
    CappedSemaphore(int count, int maximum) : m_Count(count), m_Maximum(maximum) {}

    // Takes one count; blocks when none was available.
    void WaitForSignal();
    // Raises the count by n but never above the maximum, waking one waiter for
    // every unit of the increase that a waiter was owed.
    void Signal(int n = 1);
    int GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_Count;
    int m_Maximum;
    Semaphore m_Semaphore;
};
