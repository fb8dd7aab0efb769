#pragma once
// Single-writer single-reader byte stream between two threads.
//
// Modes:
//   ring      - a fixed buffer shared by one writer and one reader; positions
//               wrap, each side waits for the other when full / empty;
//   read-only - a stream over an existing block (never waits inside it);
//   growable  - single-threaded; the buffer is reallocated when full.
//
// Items are written and read back in the same order with the same sizes and
// alignments. An item occupies its size rounded up to 4 and starts at the next
// multiple of its alignment only when that alignment is greater than 4. An item
// that does not fit before the end of the ring restarts at offset 0 on both
// sides (the tail is skipped). Positions are 32-bit and compared through signed
// differences, so they may wrap around 2^32.
//
// Publishing: the writer's items become visible to the reader when it publishes
// (WriteSubmitData, each streamed piece, and before it sleeps for space). The
// reader hands space back when it publishes (ReadReleaseData, each streamed
// piece); pointers returned by GetReadDataPointer stay valid until then.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/core/memory/MemoryLabel.h"

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeRing = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };
    // Called with 1 just before a side sleeps and with 0 right after it wakes.
    typedef void (*WaitHook)(void* userData, int waiting);
    // Called on every round of the reader's polling before it sleeps.
    typedef void (*PollHook)(void* userData);

    static constexpr uint32_t kPollRounds = 10000;
    static constexpr uint32_t kBufferAlignment = 64;
    static constexpr uint32_t kMinGrowableCapacity = 4096;

    explicit ThreadedStreamBuffer(MemoryLabel label = kMemDefault);
    // Read-only stream over an existing block (not owned).
    ThreadedStreamBuffer(const void* block, uint32_t size);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Sets the mode and clears every position and flag; with a size, (re)allocates
    // the buffer (64-byte aligned, under the stream's label). Ring mode creates
    // the two semaphores once.
    void Create(Mode mode, uint32_t size);

    Mode GetMode() const { return m_Mode; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    char* GetBuffer() const { return m_Buffer; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // Growable: bytes written so far; otherwise the capacity.
    uint32_t GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Write.position : m_Capacity; }
    uint32_t GetHalfCapacity() const { return m_Capacity / 2; }

    // ---- writer side
    // Reserves an item and returns where to store it; null (after a report) only
    // when the item can never fit the ring.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment);
    template <typename T> void WriteValueType(const T& value)
    {
        void* p = GetWriteDataPointer(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (p != nullptr)
            std::memcpy(p, &value, sizeof(T));
    }
    // Publishes what was written and wakes a sleeping reader.
    void WriteSubmitData();
    // A 4-byte total, then the data in pieces of at most pieceSize bytes (each
    // aligned when alignment > 4 and occupying its size rounded up to
    // max(4, alignment)); publishes after each piece so data of any size passes
    // through a ring of fixed capacity.
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment = 4, uint32_t pieceSize = 4096);
    // Growable stream reuse: write position and published position back to 0.
    void ResetWritePosition();
    uint32_t GetWritePosition() const { return m_Write.position; }

    // ---- reader side
    // Waits (ring mode) until the item is published and returns its bytes in
    // place; null (after a report) when a read-only or growable stream ends first.
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment);
    template <typename T> T ReadValueType()
    {
        T value{};
        const void* p = GetReadDataPointer(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (p != nullptr)
            std::memcpy(&value, p, sizeof(T));
        return value;
    }
    // Hands the space read so far back to the writer and wakes it when it sleeps.
    void ReadReleaseData();
    // Mirror of WriteStreamingData. Copies at most `size` bytes into destination
    // (when not null) and skips the rest of what the writer sent.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment = 4, uint32_t pieceSize = 4096);
    uint32_t GetReadPosition() const { return m_Read.position; }
    // The read position the writer sees (the space handed back so far).
    uint32_t GetPublishedReadPosition() const { return m_PublishedReadPosition.load(std::memory_order_acquire); }
    // True when the writer has published bytes the reader has not reached.
    bool HasData() const;

    void SignalReadSemaphore();
    void SignalWriteSemaphore();

    void SetWriterWaitHook(WaitHook hook, void* userData)
    {
        m_Write.waitHook = hook;
        m_Write.waitHookData = userData;
    }
    void SetReaderWaitHook(WaitHook hook, void* userData)
    {
        m_Read.waitHook = hook;
        m_Read.waitHookData = userData;
    }
    void SetReadPollHook(PollHook hook, void* userData)
    {
        m_ReadPollHook = hook;
        m_ReadPollHookData = userData;
    }

protected:
    // Called when an item's end passes the write limit: wraps, waits for space
    // (ring) or grows the buffer (growable). Returns false only for an item that
    // can never fit.
    virtual bool HandleWriteOverflow(uint32_t& start, uint32_t& end);
    // Called when an item's end passes the read limit: wraps and waits for the
    // writer (ring). Returns false when the stream cannot supply the item.
    virtual bool HandleReadOverflow(uint32_t& start, uint32_t& end);

private:
    struct Side;
    // Steps both sides share; `writer` picks the side. ReserveItem places an
    // item of `occupied` bytes (aligned) at the side's position, handling an
    // overflow first; false when the item cannot be placed. Publish makes the
    // side's position visible to the other side and wakes it when it sleeps.
    bool ReserveItem(bool writer, uint32_t occupied, uint32_t alignment, uint32_t& start);
    void Publish(bool writer);
    // Ring only: restart an item at offset 0, and wait until an item's end fits
    // below the side's limit (poll, then sleep).
    void WrapToStart(Side& side, uint32_t& start, uint32_t& end, uint32_t itemSize);
    void WaitUntilFits(Side& side, uint32_t end, bool writer);
    uint32_t ComputeLimit(bool writer, uint32_t otherPublished) const;
    uint32_t ComputeWriteLimit(uint32_t publishedRead) const;
    uint32_t ComputeReadLimit(uint32_t publishedWrite) const;
    void ReleaseBuffer();

    Mode m_Mode;
    MemoryLabel m_Label;
    bool m_OwnsBuffer;
    char* m_Buffer;
    uint32_t m_Capacity;
    uint32_t m_BufferSize;       // readable/writable extent: the capacity, or a read-only block's size
    Semaphore* m_ReadSemaphore;  // the reader sleeps on it
    Semaphore* m_WriteSemaphore; // the writer sleeps on it
    PollHook m_ReadPollHook;
    void* m_ReadPollHookData;

    struct alignas(64) Side
    {
        uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t base = 0; // sum of the capacities of completed wraps
        WaitHook waitHook = nullptr;
        void* waitHookData = nullptr;
    };
    Side m_Write;
    Side m_Read;
    alignas(64) std::atomic<uint32_t> m_PublishedWritePosition;
    std::atomic<int32_t> m_ReaderWaiting;
    alignas(64) std::atomic<uint32_t> m_PublishedReadPosition;
    std::atomic<int32_t> m_WriterWaiting;
};
