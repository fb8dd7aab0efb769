#include "engine/core/threads/ThreadedStreamBuffer.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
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

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

inline bool TakeFlag(std::atomic<int32_t>& flag)
{
    int32_t expected = 1;
    return flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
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
        m_Buffer = static_cast<char*>(
            ReallocateWithLabel(m_Buffer, size, kBufferAlignment, m_Label, 0, __FILE__, __LINE__));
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
    uint32_t start = AlignItemStart(m_Write.position, alignment);
    uint32_t end = start + RoundUp(size, 4);
    if (end > m_Write.limit || end < start)
    {
        if (!HandleWriteOverflow(start, end))
            return nullptr;
    }
    m_Write.position = end;
    return m_Buffer + start;
}

void ThreadedStreamBuffer::PublishWritePosition()
{
    m_PublishedWritePosition.store(m_Write.base + m_Write.position, std::memory_order_seq_cst);
    if (m_ReaderWaiting.load(std::memory_order_seq_cst) != 0 && TakeFlag(m_ReaderWaiting))
        m_ReadSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    if (m_Mode == kModeRing)
        PublishWritePosition();
    else
        m_PublishedWritePosition.store(m_Write.base + m_Write.position, std::memory_order_release);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t itemSize = end - start;
    if (end < start)
        itemSize = end + (0u - start);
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
            LogReport("ThreadedStreamBuffer: growable stream would exceed 4 GB", 0, __FILE__, __LINE__,
                      kLogModeError);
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
    if (itemSize > m_Capacity)
    {
        char msg[160];
        std::snprintf(msg, sizeof(msg), "ThreadedStreamBuffer: item of %u bytes cannot fit a ring of %u bytes",
                      itemSize, m_Capacity);
        LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (end > m_Capacity || end < start)
    {
        // The reader makes the same decision for the same item and skips the same tail.
        start = 0;
        end = itemSize;
        m_Write.position = 0;
        m_Write.base += m_Capacity;
    }
    uint32_t seenRead = m_PublishedReadPosition.load(std::memory_order_seq_cst);
    m_Write.limit = ComputeWriteLimit(seenRead);
    for (uint32_t poll = 0; end > m_Write.limit && poll < kPollRounds; ++poll)
    {
        CpuRelax();
        seenRead = m_PublishedReadPosition.load(std::memory_order_seq_cst);
        m_Write.limit = ComputeWriteLimit(seenRead);
    }
    while (end > m_Write.limit)
    {
        // A reader waiting for what we wrote so far could never free space:
        // publish every complete item before sleeping.
        PublishWritePosition();
        m_WriterWaiting.fetch_add(1, std::memory_order_seq_cst);
        if (m_PublishedReadPosition.load(std::memory_order_seq_cst) != seenRead && TakeFlag(m_WriterWaiting))
            m_WriteSemaphore->Signal();
        if (TakeFlag(m_ReaderWaiting))
            m_ReadSemaphore->Signal();
        if (m_Write.waitHook)
            m_Write.waitHook(m_Write.waitHookData, 1);
        m_WriteSemaphore->WaitForSignal();
        if (m_Write.waitHook)
            m_Write.waitHook(m_Write.waitHookData, 0);
        seenRead = m_PublishedReadPosition.load(std::memory_order_seq_cst);
        m_Write.limit = ComputeWriteLimit(seenRead);
    }
    return true;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment,
                                              uint32_t pieceSize)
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
        uint32_t start = AlignItemStart(m_Write.position, alignment);
        uint32_t end = start + RoundUp(piece, occupyMultiple);
        if (end > m_Write.limit || end < start)
        {
            if (!HandleWriteOverflow(start, end))
                return;
        }
        if (source != nullptr)
            std::memcpy(m_Buffer + start, source + offset, piece);
        m_Write.position = end;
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
    uint32_t start = AlignItemStart(m_Read.position, alignment);
    uint32_t end = start + RoundUp(size, 4);
    if (end > m_Read.limit || end < start)
    {
        if (!HandleReadOverflow(start, end))
            return nullptr;
    }
    m_Read.position = end;
    return m_Buffer + start;
}

void ThreadedStreamBuffer::PublishReadPosition()
{
    m_PublishedReadPosition.store(m_Read.base + m_Read.position, std::memory_order_seq_cst);
    if (m_WriterWaiting.load(std::memory_order_seq_cst) != 0 && TakeFlag(m_WriterWaiting))
        m_WriteSemaphore->Signal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    if (m_Mode == kModeRing)
        PublishReadPosition();
}

bool ThreadedStreamBuffer::HasData() const
{
    return m_PublishedWritePosition.load(std::memory_order_acquire) != m_Read.base + m_Read.position;
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t itemSize = end < start ? end + (0u - start) : end - start;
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
    if (itemSize > m_Capacity)
    {
        char msg[160];
        std::snprintf(msg, sizeof(msg), "ThreadedStreamBuffer: item of %u bytes cannot fit a ring of %u bytes",
                      itemSize, m_Capacity);
        LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (end > m_BufferSize || end < start)
    {
        start = 0;
        end = itemSize;
        m_Read.position = 0;
        m_Read.base += m_Capacity;
    }
    uint32_t seenWrite = m_PublishedWritePosition.load(std::memory_order_seq_cst);
    m_Read.limit = ComputeReadLimit(seenWrite);
    for (uint32_t poll = 0; end > m_Read.limit && poll < kPollRounds; ++poll)
    {
        if (m_ReadPollHook)
            m_ReadPollHook(m_ReadPollHookData);
        CpuRelax();
        seenWrite = m_PublishedWritePosition.load(std::memory_order_seq_cst);
        m_Read.limit = ComputeReadLimit(seenWrite);
    }
    while (end > m_Read.limit)
    {
        m_ReaderWaiting.fetch_add(1, std::memory_order_seq_cst);
        if (m_PublishedWritePosition.load(std::memory_order_seq_cst) != seenWrite && TakeFlag(m_ReaderWaiting))
            m_ReadSemaphore->Signal();
        if (TakeFlag(m_WriterWaiting))
            m_WriteSemaphore->Signal();
        if (m_Read.waitHook)
            m_Read.waitHook(m_Read.waitHookData, 1);
        m_ReadSemaphore->WaitForSignal();
        if (m_Read.waitHook)
            m_Read.waitHook(m_Read.waitHookData, 0);
        seenWrite = m_PublishedWritePosition.load(std::memory_order_seq_cst);
        m_Read.limit = ComputeReadLimit(seenWrite);
    }
    return true;
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment,
                                             uint32_t pieceSize)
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
        uint32_t start = AlignItemStart(m_Read.position, alignment);
        uint32_t end = start + RoundUp(piece, occupyMultiple);
        if (end > m_Read.limit || end < start)
        {
            if (!HandleReadOverflow(start, end))
                return;
        }
        if (target != nullptr && offset < size)
        {
            uint32_t copy = size - offset < piece ? size - offset : piece;
            std::memcpy(target + offset, m_Buffer + start, copy);
        }
        m_Read.position = end;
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
