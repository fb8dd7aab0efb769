#include "engine/serialize/FileCacherRead.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileHelpers.h"

std::atomic<bool> FileCacherRead::s_MapsResidentFiles{true};

FileCacherRead::FileCacherRead(MemoryLabel label, const char* path, uint64_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize ? blockSize : 1), m_Path(path), m_Prefetch(prefetch)
{
    m_FileSize = GetFileLength(path);
    if (m_FileSize != 0 && MapsResidentFiles())
    {
        // The view outlives the handle: the file stays mapped after it closes.
        File file;
        if (file.Open(path, kFileRead) && file.MapIfResident(m_FileSize, m_View))
            return;
    }
    m_BatchBlocks = (kBatchBytes + m_BlockSize - 1) / m_BlockSize;
    m_BatchSize = m_BatchBlocks * m_BlockSize;
    // A batch never reads past the end of the file, so a small file needs no
    // more buffer than its own length.
    uint64_t bufferSize = m_FileSize < m_BatchSize ? m_FileSize : m_BatchSize;
    for (Buffer& b : m_Buffers)
        b.data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(label, bufferSize ? bufferSize : 1, 16));
}

FileCacherRead::~FileCacherRead()
{
    if (IsMapped())
    {
        ReleaseFileView(m_View);
        return;
    }
    for (int i = 0; i < 2; ++i)
    {
        AsyncReadManagerWait(&m_Requests[i]);
        ORVEX_FREE(m_Label, m_Buffers[i].data);
    }
    AsyncReadManagerCloseFile(m_Path.c_str());
}

void FileCacherRead::IssueRead(int index, int32_t batch, bool now)
{
    uint64_t start = static_cast<uint64_t>(batch) * m_BatchSize;
    Buffer& buffer = m_Buffers[index];
    buffer.batch = batch;
    buffer.ready = false;
    buffer.mapped = 0;
    AsyncReadRequest& r = m_Requests[index];
    if (start >= m_FileSize)
    {
        // Past the end: the buffer is mapped without data.
        r.size = 0;
        return;
    }
    r.path = m_Path;
    r.buffer = buffer.data;
    r.size = m_FileSize - start < m_BatchSize ? m_FileSize - start : m_BatchSize;
    r.offset = start;
    if (now)
        AsyncReadManagerReadNow(&r);
    else if (!AsyncReadManagerReadNowIfResident(&r))
        AsyncReadManagerSubmit(&r);
}

void FileCacherRead::MapBlock(const Buffer& buffer, int32_t block, uint8_t** begin, uint8_t** end) const
{
    uint64_t offset = (static_cast<uint64_t>(block) % m_BatchBlocks) * m_BlockSize;
    uint64_t held = buffer.mapped > offset ? buffer.mapped - offset : 0;
    *begin = buffer.data + (offset < buffer.mapped ? offset : 0);
    *end = *begin + (held < m_BlockSize ? held : m_BlockSize);
}

void FileCacherRead::PrefetchAfter(int index, int32_t batch)
{
    Buffer& other = m_Buffers[1 - index];
    if (!m_Prefetch || other.batch == batch + 1 || other.locks != 0)
        return;
    if (static_cast<uint64_t>(batch + 1) * m_BatchSize >= m_FileSize)
        return;
    // A waited-for buffer is known idle; any other is asked for its status.
    if (other.ready || AsyncReadManagerGetStatus(&m_Requests[1 - index]) != kAsyncReadInFlight)
        IssueRead(1 - index, batch + 1, false);
}

void FileCacherRead::LockBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (IsMapped())
    {
        // A block past the end maps no bytes, as a batch past the end does.
        // The reader never writes through a block it reads.
        uint8_t* data = const_cast<uint8_t*>(m_View.data);
        uint64_t offset = block < 0 ? m_FileSize : static_cast<uint64_t>(block) * m_BlockSize;
        if (offset >= m_FileSize)
            *begin = *end = data;
        else
        {
            *begin = data + offset;
            *end = *begin + (m_FileSize - offset < m_BlockSize ? m_FileSize - offset : m_BlockSize);
        }
        return;
    }
    if (block < 0)
    {
        *begin = *end = m_Buffers[0].data;
        return;
    }
    int32_t batch = static_cast<int32_t>(static_cast<uint64_t>(block) / m_BatchBlocks);
    int index = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Buffers[i].batch == batch)
            index = i;
    if (index >= 0 && m_Buffers[index].ready)
    {
        // Already read and waited for: no call into the read manager.
        Buffer& buffer = m_Buffers[index];
        ++buffer.locks;
        MapBlock(buffer, block, begin, end);
        PrefetchAfter(index, batch);
        return;
    }
    if (index < 0)
    {
        // A buffer with locked blocks is never refilled; of the others, an
        // idle one is taken before one that is still being filled.
        for (int i = 1; i >= 0 && index < 0; --i)
            if (m_Buffers[i].locks == 0 && AsyncReadManagerGetStatus(&m_Requests[i]) != kAsyncReadInFlight)
                index = i;
        for (int i = 1; i >= 0 && index < 0; --i)
            if (m_Buffers[i].locks == 0)
                index = i;
        if (index < 0)
        {
            LogReport("FileCacherRead: more than two blocks locked at once", 0, __FILE__, __LINE__, kLogModeAssert);
            *begin = *end = m_Buffers[0].data;
            return;
        }
        AsyncReadManagerWait(&m_Requests[index]);
        IssueRead(index, batch, true);
    }
    AsyncReadManagerWait(&m_Requests[index]);
    Buffer& buffer = m_Buffers[index];
    // A failed batch read maps no bytes, so the reader's range checks report
    // it instead of handing out stale buffer contents.
    buffer.mapped = AsyncReadManagerGetStatus(&m_Requests[index]) == kAsyncReadDone ? m_Requests[index].size : 0;
    buffer.ready = true;
    ++buffer.locks;
    MapBlock(buffer, block, begin, end);
    PrefetchAfter(index, batch);
}

void FileCacherRead::UnlockBlock(int32_t block)
{
    if (block < 0 || IsMapped())
        return;
    int32_t batch = static_cast<int32_t>(static_cast<uint64_t>(block) / m_BatchBlocks);
    for (Buffer& b : m_Buffers)
    {
        if (b.batch == batch && b.locks > 0)
        {
            --b.locks;
            return;
        }
    }
}

void FileCacherRead::ReadDirect(void* destination, uint64_t position, uint64_t size)
{
    if (m_FileSize - position < size)
        LogReport("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeAssert);
    if (IsMapped())
    {
        // What the file holds of the range; the rest reads as zeros, as a
        // failed read leaves it.
        uint64_t held = position < m_FileSize ? m_FileSize - position : 0;
        if (held > size)
            held = size;
        if (held)
            memcpy(destination, m_View.data + position, held);
        if (held < size)
            memset(static_cast<uint8_t*>(destination) + held, 0, size - held);
        return;
    }
    m_DirectRequest.path = m_Path;
    m_DirectRequest.buffer = destination;
    m_DirectRequest.size = size;
    m_DirectRequest.offset = position;
    AsyncReadManagerReadNow(&m_DirectRequest);
    if (m_DirectRequest.status != kAsyncReadDone)
        memset(destination, 0, size);
}
