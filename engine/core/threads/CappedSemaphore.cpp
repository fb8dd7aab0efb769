/*
 * Keeps the count in an atomic and uses the inner semaphore only when a thread must block or be
 * woken.
 */
#include "engine/core/threads/CappedSemaphore.h"

void CappedSemaphore::WaitForSignal()
{
    // fetch_sub returns the old count: 1 passes at once, while 0 becomes -1 and blocks.
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) <= 0)
        m_Semaphore.WaitForSignal();
}

void CappedSemaphore::Signal(int n)
{
    if (n <= 0)
        return;
    int current = m_Count.load(std::memory_order_relaxed);
    int increase;
    do
    {
        // A failed exchange reloads current, so the increase is worked out anew each round.
        increase = m_Maximum - current;
        if (increase > n)
            increase = n;
        if (increase <= 0)
            return;
    } while (!m_Count.compare_exchange_weak(current, current + increase, std::memory_order_acq_rel,
                                            std::memory_order_relaxed));
    // From count -3 with maximum 4, Signal(5) raises the count to 2 and wakes 3 waiters.
    int waiters = current < 0 ? -current : 0;
    int wakes = waiters < increase ? waiters : increase;
    for (int i = 0; i < wakes; ++i)
        m_Semaphore.Signal();
}
