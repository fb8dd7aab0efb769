#include "engine/core/threads/ThreadedStreamBuffer.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/CpuHints.h"
#include "engine/core/threads/Semaphore.h"

#include <cstdio>

namespace
{
inline uint32_t AlignItemStart(uint32_t position, uint32_t alignment)
{
    return alignment > 4 ? (position + alignment - 1) & ~(alignment - 1) : position;
}

inline uint32_t RoundUp(uint32_t size, uint32_t multiple)
{
    return (size + multiple - 1) / multiple * multiple;
}

inline bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

inline bool TakeFlag(std::atomic<int32_t>& flag)
{
    int32_t expected = 1;
    return flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
}

// The byte count of an item from start to end, also when end wrapped past 2^32.
inline uint32_t ItemSize(uint32_t start, uint32_t end)
{
    return end < start ? end + (0u - start) : end - start;
}

bool FitsRing(uint32_t itemSize, uint32_t capacity)
{
    if (itemSize <= capacity)
        return true;
    char msg[160];
    std::snprintf(msg, sizeof(msg), "ThreadedStreamBuffer: item of %u bytes cannot fit a ring of %u bytes", itemSize,
                  capacity);
    LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
    return false;
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer(MemoryLabel label)
    : m_Mode(kModeRing), m_Label(label), m_OwnsBuffer(false), m_Buffer(nullptr), m_Capacity(0), m_BufferSize(0),
      m_ReadSemaphore(nullptr), m_WriteSemaphore(nullptr), m_ReadPollHook(nullptr), m_ReadPollHookData(nullptr),
      m_PublishedWritePosition(0), m_ReaderWaiting(0), m_PublishedReadPosition(0), m_WriterWaiting(0)
{
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* block, uint32_t size) : ThreadedStreamBuffer(kMemDefault)
{
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(block));
    m_BufferSize = size;
    m_Read.limit = size;
    m_PublishedWritePosition.store(size, std::memory_order_relaxed);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    ReleaseBuffer();
    DeleteWithLabel(m_ReadSemaphore, m_Label);
    DeleteWithLabel(m_WriteSemaphore, m_Label);
}

void ThreadedStreamBuffer::ReleaseBuffer()
{
    if (m_OwnsBuffer)
        FreeWithLabel(m_Buffer, m_Label);
    m_OwnsBuffer = false;
    m_Buffer = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    m_Mode = mode;
    m_Write = Side();
    m_Read = Side();
    m_PublishedWritePosition.store(0, std::memory_order_relaxed);
    m_PublishedReadPosition.store(0, std::memory_order_relaxed);
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    if (size != 0)
    {
        if (!m_OwnsBuffer)
            m_Buffer = nullptr;
        m_Buffer =
            static_cast<char*>(ReallocateWithLabel(m_Buffer, size, kBufferAlignment, m_Label, 0, __FILE__, __LINE__));
        m_OwnsBuffer = m_Buffer != nullptr;
        m_Capacity = m_Buffer ? size : 0;
    }
    else if (!m_OwnsBuffer)
    {
        m_Buffer = nullptr;
        m_Capacity = 0;
    }
    m_BufferSize = m_Capacity;
    if (mode == kModeRing)
    {
        if (m_ReadSemaphore == nullptr)
            m_ReadSemaphore = NewWithLabel(Semaphore, m_Label);
        if (m_WriteSemaphore == nullptr)
            m_WriteSemaphore = NewWithLabel(Semaphore, m_Label);
    }
    // An empty ring and a growable buffer may both be filled to the end at once.
    m_Write.limit = m_Capacity;
}

// ---------------------------------------------------------------- writer side

uint32_t ThreadedStreamBuffer::ComputeWriteLimit(uint32_t publishedRead) const
{
    int32_t room = static_cast<int32_t>(publishedRead + m_Capacity - m_Write.base);
    if (room < 0)
        return 0;
    return static_cast<uint32_t>(room) < m_Capacity ? static_cast<uint32_t>(room) : m_Capacity;
}

void* ThreadedStreamBuffer::GetWriteDataPointer(uint32_t size, uint32_t alignment)
{
    uint32_t start;
    return ReserveItem(true, RoundUp(size, 4), alignment, start) ? m_Buffer + start : nullptr;
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    if (m_Mode == kModeRing)
        Publish(true);
    else
        m_PublishedWritePosition.store(m_Write.base + m_Write.position, std::memory_order_release);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t itemSize = ItemSize(start, end);
    if (m_Mode == kModeReadOnly)
    {
        LogReport("ThreadedStreamBuffer: cannot write to a read-only stream", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (m_Mode == kModeGrowable)
    {
        uint64_t wanted = 2ull * m_Capacity;
        if (wanted < kMinGrowableCapacity)
            wanted = kMinGrowableCapacity;
        if (wanted < end)
            wanted = end;
        if (end < start || wanted > 0xFFFFFFC0ull)
        {
            LogReport("ThreadedStreamBuffer: growable stream would exceed 4 GB", 0, __FILE__, __LINE__, kLogModeError);
            return false;
        }
        char* grown = static_cast<char*>(ReallocateWithLabel(m_OwnsBuffer ? m_Buffer : nullptr, uint32_t(wanted),
                                                             kBufferAlignment, m_Label, 0, __FILE__, __LINE__));
        if (grown == nullptr)
            return false;
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity = m_BufferSize = uint32_t(wanted);
        m_Write.limit = m_Capacity;
        return true;
    }

    // Ring.
    if (!FitsRing(itemSize, m_Capacity))
        return false;
    if (end > m_Capacity || end < start)
        WrapToStart(m_Write, start, end, itemSize);
    WaitUntilFits(m_Write, end, true);
    return true;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t pieceSize)
{
    if (alignment == 0 || !IsPowerOfTwo(alignment))
        alignment = 4;
    if (pieceSize == 0)
        pieceSize = 4096;
    WriteValueType<uint32_t>(size);
    const char* source = static_cast<const char*>(data);
    uint32_t occupyMultiple = alignment > 4 ? alignment : 4;
    for (uint32_t offset = 0; offset < size;)
    {
        uint32_t piece = size - offset < pieceSize ? size - offset : pieceSize;
        uint32_t start;
        if (!ReserveItem(true, RoundUp(piece, occupyMultiple), alignment, start))
            return;
        if (source != nullptr)
            std::memcpy(m_Buffer + start, source + offset, piece);
        offset += piece;
        WriteSubmitData();
    }
    WriteSubmitData();
}

void ThreadedStreamBuffer::ResetWritePosition()
{
    m_Write.position = 0;
    m_Write.base = 0;
    m_PublishedWritePosition.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------- ring steps shared by both sides

bool ThreadedStreamBuffer::ReserveItem(bool writer, uint32_t occupied, uint32_t alignment, uint32_t& start)
{
    Side& side = writer ? m_Write : m_Read;
    start = AlignItemStart(side.position, alignment);
    uint32_t end = start + occupied;
    if (end > side.limit || end < start)
    {
        if (!(writer ? HandleWriteOverflow(start, end) : HandleReadOverflow(start, end)))
            return false;
    }
    side.position = end;
    return true;
}

void ThreadedStreamBuffer::Publish(bool writer)
{
    const Side& side = writer ? m_Write : m_Read;
    (writer ? m_PublishedWritePosition : m_PublishedReadPosition)
        .store(side.base + side.position, std::memory_order_seq_cst);
    std::atomic<int32_t>& otherWaiting = writer ? m_ReaderWaiting : m_WriterWaiting;
    if (otherWaiting.load(std::memory_order_seq_cst) != 0 && TakeFlag(otherWaiting))
        (writer ? m_ReadSemaphore : m_WriteSemaphore)->Signal();
}

void ThreadedStreamBuffer::WrapToStart(Side& side, uint32_t& start, uint32_t& end, uint32_t itemSize)
{
    // Both sides make the same decision for the same item and skip the same tail.
    start = 0;
    end = itemSize;
    side.position = 0;
    side.base += m_Capacity;
}

uint32_t ThreadedStreamBuffer::ComputeLimit(bool writer, uint32_t otherPublished) const
{
    return writer ? ComputeWriteLimit(otherPublished) : ComputeReadLimit(otherPublished);
}

void ThreadedStreamBuffer::WaitUntilFits(Side& side, uint32_t end, bool writer)
{
    // What this side waits for is the other side's published position; the
    // two sides' flags and semaphores swap roles.
    std::atomic<uint32_t>& otherPublished = writer ? m_PublishedReadPosition : m_PublishedWritePosition;
    std::atomic<int32_t>& ownWaiting = writer ? m_WriterWaiting : m_ReaderWaiting;
    std::atomic<int32_t>& otherWaiting = writer ? m_ReaderWaiting : m_WriterWaiting;
    Semaphore* ownSemaphore = writer ? m_WriteSemaphore : m_ReadSemaphore;
    Semaphore* otherSemaphore = writer ? m_ReadSemaphore : m_WriteSemaphore;
    PollHook pollHook = writer ? nullptr : m_ReadPollHook;

    uint32_t seen = otherPublished.load(std::memory_order_seq_cst);
    side.limit = ComputeLimit(writer, seen);
    for (uint32_t poll = 0; end > side.limit && poll < kPollRounds; ++poll)
    {
        if (pollHook)
            pollHook(m_ReadPollHookData);
        CpuRelax();
        seen = otherPublished.load(std::memory_order_seq_cst);
        side.limit = ComputeLimit(writer, seen);
    }
    while (end > side.limit)
    {
        // A reader waiting for what we wrote so far could never free space:
        // the writer publishes every complete item before sleeping.
        if (writer)
            Publish(true);
        ownWaiting.fetch_add(1, std::memory_order_seq_cst);
        if (otherPublished.load(std::memory_order_seq_cst) != seen && TakeFlag(ownWaiting))
            ownSemaphore->Signal();
        if (TakeFlag(otherWaiting))
            otherSemaphore->Signal();
        if (side.waitHook)
            side.waitHook(side.waitHookData, 1);
        ownSemaphore->WaitForSignal();
        if (side.waitHook)
            side.waitHook(side.waitHookData, 0);
        seen = otherPublished.load(std::memory_order_seq_cst);
        side.limit = ComputeLimit(writer, seen);
    }
}

// ---------------------------------------------------------------- reader side

uint32_t ThreadedStreamBuffer::ComputeReadLimit(uint32_t publishedWrite) const
{
    int32_t available = static_cast<int32_t>(publishedWrite - m_Read.base);
    if (available < 0)
        return 0;
    return static_cast<uint32_t>(available) < m_BufferSize ? static_cast<uint32_t>(available) : m_BufferSize;
}

const void* ThreadedStreamBuffer::GetReadDataPointer(uint32_t size, uint32_t alignment)
{
    uint32_t start;
    return ReserveItem(false, RoundUp(size, 4), alignment, start) ? m_Buffer + start : nullptr;
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    if (m_Mode == kModeRing)
        Publish(false);
}

bool ThreadedStreamBuffer::HasData() const
{
    return m_PublishedWritePosition.load(std::memory_order_acquire) != m_Read.base + m_Read.position;
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t itemSize = ItemSize(start, end);
    if (m_Mode != kModeRing)
    {
        // Nobody else writes these streams: what is not there now never comes.
        if (end >= start)
        {
            // A growable stream is read by the thread that wrote it: all it wrote counts.
            uint32_t written = m_Mode == kModeGrowable ? m_Write.base + m_Write.position
                                                       : m_PublishedWritePosition.load(std::memory_order_acquire);
            m_Read.limit = ComputeReadLimit(written);
            if (end <= m_Read.limit)
                return true;
        }
        char msg[160];
        std::snprintf(msg, sizeof(msg), "ThreadedStreamBuffer: read of %u bytes at %u passes the end of the stream",
                      itemSize, start);
        LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (!FitsRing(itemSize, m_Capacity))
        return false;
    if (end > m_BufferSize || end < start)
        WrapToStart(m_Read, start, end, itemSize);
    WaitUntilFits(m_Read, end, false);
    return true;
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t pieceSize)
{
    if (alignment == 0 || !IsPowerOfTwo(alignment))
        alignment = 4;
    if (pieceSize == 0)
        pieceSize = 4096;
    uint32_t total = ReadValueType<uint32_t>();
    char* target = static_cast<char*>(destination);
    uint32_t occupyMultiple = alignment > 4 ? alignment : 4;
    for (uint32_t offset = 0; offset < total;)
    {
        uint32_t piece = total - offset < pieceSize ? total - offset : pieceSize;
        uint32_t start;
        if (!ReserveItem(false, RoundUp(piece, occupyMultiple), alignment, start))
            return;
        if (target != nullptr && offset < size)
        {
            uint32_t copy = size - offset < piece ? size - offset : piece;
            std::memcpy(target + offset, m_Buffer + start, copy);
        }
        offset += piece;
        ReadReleaseData();
    }
}

void ThreadedStreamBuffer::SignalReadSemaphore()
{
    if (m_ReadSemaphore)
        m_ReadSemaphore->Signal();
}

void ThreadedStreamBuffer::SignalWriteSemaphore()
{
    if (m_WriteSemaphore)
        m_WriteSemaphore->Signal();
}
