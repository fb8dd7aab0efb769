/*
 * Takes and releases the lock by changing one packed counter word atomically, and sleeps on a
 * semaphore only when the old value shows a conflict. An unlocking thread hands ownership over in
 * that word before it signals, so a woken thread already holds the lock and checks nothing again.
 * A thread that holds the write side must not ask for either side.
 */
#include "engine/files/ReadWriteLock.h"

namespace
{
inline uint64_t Readers(uint64_t s)
{
    return (s >> ReadWriteLock::kReaderShift) & ReadWriteLock::kFieldMask;
}
inline uint64_t Waiting(uint64_t s)
{
    return (s >> ReadWriteLock::kWaitingShift) & ReadWriteLock::kFieldMask;
}
inline uint64_t Writers(uint64_t s)
{
    return (s >> ReadWriteLock::kWriterShift) & ReadWriteLock::kFieldMask;
}
constexpr uint64_t kOneReader = 1ull << ReadWriteLock::kReaderShift;
constexpr uint64_t kOneWaiting = 1ull << ReadWriteLock::kWaitingShift;
constexpr uint64_t kOneWriter = 1ull << ReadWriteLock::kWriterShift;
} // namespace

void ReadWriteLock::ReadLock()
{
    uint64_t oldState = m_State.load(std::memory_order_relaxed);
    uint64_t newState;
    do
    {
        newState = Writers(oldState) == 0 ? oldState + kOneReader : oldState + kOneWaiting;
    } while (!m_State.compare_exchange_weak(oldState, newState, std::memory_order_acquire, std::memory_order_relaxed));
    if (Writers(oldState) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    // fetch_sub returns the value before the decrement, so 1 means that this was the last reader
    // and a counted writer may run.
    uint64_t oldState = m_State.fetch_sub(kOneReader, std::memory_order_release);
    if (Readers(oldState) == 1 && Writers(oldState) > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint64_t oldState = m_State.fetch_add(kOneWriter, std::memory_order_acquire);
    if (Readers(oldState) > 0 || Writers(oldState) > 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t oldState = m_State.load(std::memory_order_relaxed);
    uint64_t newState;
    do
    {
        // With 2 writers and 3 waiting readers, the new word holds 1 writer, 0 waiting and 3
        // readers; the last of those readers later wakes the other writer.
        newState = oldState - kOneWriter;
        uint64_t waiting = Waiting(oldState);
        if (waiting > 0)
            newState =
                (newState & ~(kFieldMask << kWaitingShift) & ~(kFieldMask << kReaderShift)) | (waiting << kReaderShift);
    } while (!m_State.compare_exchange_weak(oldState, newState, std::memory_order_release, std::memory_order_relaxed));
    uint64_t readers = Readers(newState);
    if (readers > 0)
    {
        for (uint64_t i = 0; i < readers; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(oldState) >= 2)
        m_WriterSemaphore.Signal();
}
