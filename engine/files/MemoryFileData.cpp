/*
 * Stores the bytes of in-memory files in two ways, as a table of fixed-size blocks or as one
 * contiguous array. In the block form a position is split into a table index and an offset within
 * the block, and a null table entry stands for a block of zeros. Bytes that become part of the
 * file without being written read as zeros in both forms, which the writing and resizing code has
 * to preserve. Lock keeps the contents' mutex held until the matching Unlock, so other threads
 * wait in between.
 */
#include "engine/files/MemoryFileData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"

// Sections: 1. block contents  2. single-array contents

// ---------------------------------------------------------------------------
// 1. Block contents
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint32_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize == 0 ? kDefaultBlockSize : blockSize), m_Blocks(label)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            FreeWithLabel(block, GetMemoryLabel());
}

// Sets the number of table entries, not the file size. The caller holds the mutex or is the only
// user of the object, as Clone is of its copy. Blocks beyond the new end are freed here because
// the table holds plain pointers and would not free them itself. New entries are null, meaning
// never written.
void MultiBlocksMemoryFileData::ResizeTable(size_t entries)
{
    if (entries < m_Blocks.size())
    {
        for (size_t i = entries; i < m_Blocks.size(); ++i)
            if (m_Blocks[i] != nullptr)
                FreeWithLabel(m_Blocks[i], GetMemoryLabel());
        m_Blocks.resize_uninitialized(entries);
        return;
    }
    // At least doubling the capacity keeps a file that grows by small writes from reallocating its
    // table each time: a capacity of 64 becomes 128 when 65 entries are needed.
    if (entries > m_Blocks.capacity())
        m_Blocks.reserve(std::max(m_Blocks.capacity() * 2, entries));
    m_Blocks.resize_initialized(entries, nullptr);
}

// Contents that fit in one block are handed out directly, so changes made through the pointer land
// in the file. Larger contents are joined into a temporary copy, and changes to that copy are lost
// at Unlock.
bool MultiBlocksMemoryFileData::Lock(void** bytes)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *bytes = nullptr;
    else if (m_Size <= m_BlockSize)
        *bytes = m_Blocks.empty() ? nullptr : m_Blocks[0];
    else
    {
        void* joined = AllocateWithLabel(static_cast<size_t>(m_Size), 16, GetMemoryLabel(), 0, __FILE__, __LINE__);
        Read(0, m_Size, joined);
        *bytes = joined;
    }
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* bytes)
{
    // A pointer other than the first block is the joined copy made by Lock. It is compared and
    // freed before the mutex is released, while no other thread can change the table.
    if (bytes != nullptr && (m_Blocks.empty() || bytes != m_Blocks[0]))
        FreeWithLabel(bytes, GetMemoryLabel());
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t count, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Size)
        return 0;
    count = std::min(count, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        if (index >= m_Blocks.size())
            break;
        const uint64_t inBlock = at % m_BlockSize;
        // Each step stops at the end of a block: with 8192-byte blocks, 100 bytes at 8150 take 42
        // from block 0 and 58 from block 1.
        const uint64_t n = std::min<uint64_t>(count - done, m_BlockSize - inBlock);
        if (m_Blocks[index] != nullptr)
            memcpy(out + done, m_Blocks[index] + inBlock, static_cast<size_t>(n));
        else
            memset(out + done, 0, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t count, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    const uint64_t end = position + count;
    if (end < position)
        return 0; // wraps around: no file is that large
    // The table also covers the position just past the data, as in SetSize: with 8192-byte blocks,
    // a write ending at 8192 needs two entries, and the second stays null until something is
    // written there.
    const size_t needed = static_cast<size_t>(end / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        ResizeTable(needed);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t inBlock = at % m_BlockSize;
        const uint64_t n = std::min<uint64_t>(count - done, m_BlockSize - inBlock);
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] =
                static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
            // Bytes of a fresh block outside this write would otherwise be
            // whatever the heap left there.
            memset(m_Blocks[index], 0, m_BlockSize);
        }
        memcpy(m_Blocks[index] + inBlock, in + done, static_cast<size_t>(n));
        done += n;
    }
    m_Size = std::max(m_Size, end);
    return count;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexLockGuard guard(m_Mutex);
    ResizeTable(static_cast<size_t>(size / m_BlockSize + 1));
    // Bytes past the new end inside the last kept block are cleared, so that
    // growing the file again shows zeros rather than old contents.
    if (size < m_Size)
    {
        // With 8192-byte blocks, shrinking to 10000 keeps two entries; the last is block 1, where
        // the 6384 bytes from offset 1808 on are cleared.
        const size_t last = static_cast<size_t>(size / m_BlockSize);
        if (m_Blocks[last] != nullptr)
        {
            const uint64_t inBlock = size % m_BlockSize;
            memset(m_Blocks[last] + inBlock, 0, static_cast<size_t>(m_BlockSize - inBlock));
        }
    }
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    MutexLockGuard guard(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    // The copy needs the same block size because the tables are matched entry by entry. Null
    // entries stay null, so gaps take no storage in the copy either.
    MultiBlocksMemoryFileData* copy = NewWithLabel(MultiBlocksMemoryFileData, kMemFile, kMemFile, m_BlockSize);
    copy->m_Size = m_Size;
    copy->ResizeTable(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, kMemFile, 0, __FILE__, __LINE__));
        memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    return copy;
}

size_t MultiBlocksMemoryFileData::AllocatedBlockCount()
{
    MutexLockGuard guard(m_Mutex);
    return static_cast<size_t>(
        std::count_if(m_Blocks.begin(), m_Blocks.end(), [](uint8_t* b) { return b != nullptr; }));
}

// ---------------------------------------------------------------------------
// 2. Single-array contents
SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* buffer, uint64_t length,
                                                     bool takeOwnership)
    : MemoryFileData(label), m_Bytes(label)
{
    if (buffer != nullptr && length != 0)
    {
        m_Bytes.assign_external(static_cast<uint8_t*>(buffer), static_cast<size_t>(length),
                                static_cast<size_t>(length));
        if (takeOwnership)
            m_Adopted = static_cast<uint8_t*>(buffer);
    }
    else if (length != 0)
    {
        m_Bytes.reserve(static_cast<size_t>(length));
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // The array has to let go of its view before the adopted buffer behind it is freed.
    m_Bytes.clear_dealloc();
    if (m_Adopted != nullptr)
        FreeWithLabel(m_Adopted, GetMemoryLabel());
}

bool SingleBlockMemoryFileData::Lock(void** bytes)
{
    m_Mutex.Lock();
    *bytes = m_Bytes.empty() ? nullptr : m_Bytes.data();
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t count, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Bytes.size())
        return 0;
    const uint64_t n = std::min<uint64_t>(count, m_Bytes.size() - position);
    memcpy(destination, m_Bytes.data() + position, static_cast<size_t>(n));
    return n;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t count, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    if (count == 0)
        return 0;
    const uint64_t capacity = m_Bytes.capacity();
    if (!m_Bytes.owns_data())
    {
        // A borrowed buffer never grows: the write is cut at its end.
        if (position >= capacity)
            return 0;
        // With room for 100 bytes, a write of 50 at 80 stores 20, and the returned count tells the
        // caller so.
        count = std::min(count, capacity - position);
    }
    else if (position + count > capacity)
    {
        if (position + count < position)
            return 0;
        // A capacity of 100 becomes 200 for a write ending at 150, but 500 for one ending at 500.
        m_Bytes.reserve(static_cast<size_t>(std::max<uint64_t>(capacity * 2, position + count)));
    }
    // A gap between the old end and the write reads as zeros.
    if (position > m_Bytes.size())
        m_Bytes.resize_initialized(static_cast<size_t>(position), 0);
    // The bytes added here all lie inside the write and are filled by the copy below, so they need
    // no zeroing.
    if (position + count > m_Bytes.size())
        m_Bytes.resize_uninitialized(static_cast<size_t>(position + count));
    memcpy(m_Bytes.data() + position, source, static_cast<size_t>(count));
    return count;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexLockGuard guard(m_Mutex);
    if (size > m_Bytes.capacity())
    {
        // Growing a borrowed view copies it into storage of our own first.
        dynamic_array<uint8_t> grown(m_Bytes.get_memory_label());
        grown.reserve(static_cast<size_t>(size));
        grown.assign(m_Bytes.begin(), m_Bytes.end());
        // From here on the array owns its storage and later writes can grow it. An adopted buffer
        // is still kept until the destructor.
        m_Bytes.swap(grown);
    }
    m_Bytes.resize_initialized(static_cast<size_t>(size), 0);
}

uint64_t SingleBlockMemoryFileData::Size()
{
    MutexLockGuard guard(m_Mutex);
    return m_Bytes.size();
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    SingleBlockMemoryFileData* copy = NewWithLabel(SingleBlockMemoryFileData, kMemFile, kMemFile, nullptr, 0, false);
    copy->m_Bytes = dynamic_array<uint8_t>(m_Bytes, m_Bytes.get_memory_label());
    return copy;
}
