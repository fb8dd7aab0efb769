#include "engine/serialize/FileCacherRead.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileHelpers.h"

FileCacherRead::FileCacherRead(MemoryLabel label, const char* path, uint64_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize), m_Path(path), m_Prefetch(prefetch)
{
    m_FileSize = GetFileLength(path);
    for (Buffer& b : m_Buffers)
        b.data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(label, blockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        AsyncReadManagerWait(&m_Requests[i]);
        ORVEX_FREE(m_Label, m_Buffers[i].data);
    }
    AsyncReadManagerCloseFile(m_Path.c_str());
}

void FileCacherRead::IssueRead(int index, int32_t block, bool now)
{
    uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    Buffer& buffer = m_Buffers[index];
    buffer.ready = false;
    buffer.mapped = 0;
    if (start >= m_FileSize)
    {
        // Past the end: the buffer is mapped without data.
        buffer.block = block;
        m_Requests[index].size = 0;
        return;
    }
    AsyncReadRequest& r = m_Requests[index];
    r.path = m_Path;
    r.buffer = buffer.data;
    r.size = m_FileSize - start < m_BlockSize ? m_FileSize - start : m_BlockSize;
    r.offset = start;
    buffer.block = block;
    if (now)
        AsyncReadManagerReadNow(&r);
    else
        AsyncReadManagerSubmit(&r);
}

void FileCacherRead::LockBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    int index = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Buffers[i].block == block)
            index = i;
    if (index >= 0 && m_Buffers[index].ready)
    {
        // Already read and waited for: no call into the read manager. A
        // waited-for other buffer is known idle, so the next block can still
        // be prefetched into it without asking for its status.
        Buffer& buffer = m_Buffers[index];
        buffer.locked = 1;
        *begin = buffer.data;
        *end = buffer.data + buffer.mapped;
        Buffer& other = m_Buffers[1 - index];
        if (m_Prefetch && other.ready && other.block != block + 1 && !other.locked)
            IssueRead(1 - index, block + 1, false);
        return;
    }
    if (index < 0)
    {
        for (int i = 1; i >= 0; --i)
        {
            if (AsyncReadManagerGetStatus(&m_Requests[i]) != kAsyncReadInFlight)
            {
                index = i;
                break;
            }
        }
        if (index < 0)
        {
            AsyncReadManagerWait(&m_Requests[0]);
            index = 0;
        }
        IssueRead(index, block, true);
    }
    AsyncReadManagerWait(&m_Requests[index]);
    m_Buffers[index].locked = 1;
    *begin = m_Buffers[index].data;
    // A failed block read maps no bytes, so the reader's range checks report it
    // instead of handing out stale buffer contents.
    uint64_t size = AsyncReadManagerGetStatus(&m_Requests[index]) == kAsyncReadDone ? m_Requests[index].size : 0;
    *end = *begin + size;
    m_Buffers[index].ready = true;
    m_Buffers[index].mapped = size;

    if (m_Prefetch)
    {
        int other = 1 - index;
        if (m_Buffers[other].block != block + 1 && !m_Buffers[other].locked &&
            AsyncReadManagerGetStatus(&m_Requests[other]) != kAsyncReadInFlight)
            IssueRead(other, block + 1, false);
    }
}

void FileCacherRead::UnlockBlock(int32_t block)
{
    for (Buffer& b : m_Buffers)
        if (b.block == block && b.locked)
            b.locked = 0;
}

void FileCacherRead::ReadDirect(void* destination, uint64_t position, uint64_t size)
{
    if (m_FileSize - position < size)
        LogReport("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeAssert);
    m_DirectRequest.path = m_Path;
    m_DirectRequest.buffer = destination;
    m_DirectRequest.size = size;
    m_DirectRequest.offset = position;
    AsyncReadManagerReadNow(&m_DirectRequest);
    if (m_DirectRequest.status != kAsyncReadDone)
        memset(destination, 0, size);
}
