#pragma once
// Many readers or one writer over one atomic 64-bit word: bits 0-20 active
// readers, 21-41 readers waiting behind a writer, 42-62 writers (the holder
// and those waiting). The uncontended paths are one compare-and-swap; waiting
// threads sleep on two semaphores. Readers that queued behind a writer all go
// before the next writer.
#include <atomic>
#include <cstdint>

#include "engine/core/threads/Semaphore.h"

class ReadWriteLock
{
public:
    static constexpr int kReaderShift = 0;
    static constexpr int kWaitingShift = 21;
    static constexpr int kWriterShift = 42;
    static constexpr uint64_t kFieldMask = (1ull << 21) - 1;

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    uint64_t GetState() const { return m_State.load(std::memory_order_relaxed); }

    class ReadGuard
    {
    public:
        explicit ReadGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadGuard() { m_Lock.ReadUnlock(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };
    class WriteGuard
    {
    public:
        explicit WriteGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteGuard() { m_Lock.WriteUnlock(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_State{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};
