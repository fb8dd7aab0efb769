#pragma once
// Reader-writer spin lock in one 64-bit word: 0 is free, n is n readers, the
// writer pattern 0xFFFFFFF1 marks an exclusive holder. Waiters yield between
// tries, so it suits short sections that are read far more than written.
#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterPattern = 0xFFFFFFF1u;

    void ReadLock();
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    bool TryReadLock();
    void WriteLock();
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }
    bool TryWriteLock();
    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

    class ReadGuard
    {
    public:
        explicit ReadGuard(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadGuard() { m_Lock.ReadUnlock(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class WriteGuard
    {
    public:
        explicit WriteGuard(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteGuard() { m_Lock.WriteUnlock(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
};
