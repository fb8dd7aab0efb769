/*
 * Moves bytes between callers and caches that are mapped one fixed-size block at a time. A reader
 * serves reads from a window of its locked block; a read that does not fit goes through
 * CheckRange, which allows it or fails the reader, and a failed reader delivers zeros from the
 * slow paths. Changing block unlocks the old one before locking the next, so a reader or writer
 * holds at most one lock. A writer fills blocks in order and reports the final length in
 * CompleteWriting.
 */
#include "engine/transfer/CacheReader.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    LogReport("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, __FILE__, __LINE__,
              kLogModeError);
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LogReport("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, __FILE__, __LINE__,
              kLogModeError);
    return nullptr;
}

void ReadFromCache(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size)
{
    // With size 0 at position 0 the last-byte computation below would wrap to a huge block number.
    if (size == 0)
        return;
    uint64_t blockSize = cacher.GetBlockSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t first = position / blockSize;
    // The block of the last byte, not of the end. With 256-byte blocks, size 6 at position 250
    // ends at 256 but stays in block 0, while size 10 gives 259 / 256 = 1 and copies 6 bytes, then
    // 4.
    uint64_t last = (position + size - 1) / blockSize;
    for (uint64_t b = first; b <= last; ++b)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.LockBlock(static_cast<int32_t>(b), &begin, &end);
        uint64_t blockStart = b * blockSize;
        uint64_t from = position > blockStart ? position : blockStart;
        uint64_t to = position + size < blockStart + blockSize ? position + size : blockStart + blockSize;
        uint64_t available = static_cast<uint64_t>(end - begin);
        if (from < to)
        {
            uint64_t offset = from - blockStart;
            uint64_t n = to - from;
            // Bytes the block does not hold (past the source's end) read as zero.
            uint64_t have = offset < available ? (available - offset < n ? available - offset : n) : 0;
            if (have)
                memcpy(out + (from - position), begin + offset, have);
            if (have < n)
                memset(out + (from - position) + have, 0, n - have);
        }
        cacher.UnlockBlock(static_cast<int32_t>(b));
    }
}

// --- BlockCacheReader ----------------------------------------------------------------

BlockCacheReader::~BlockCacheReader()
{
    if (m_Cacher && m_Block >= 0)
        m_Cacher->UnlockBlock(m_Block);
}

void BlockCacheReader::Fail()
{
    if (m_Failed)
        return;
    // Taken before the flag is set, because GetPosition returns m_FailPosition once failed.
    m_FailPosition = GetPosition();
    m_Failed = 1;
    // An empty mapped window sends every later read to the slow path, which
    // delivers zeros once failed.
    m_BlockEnd = m_BlockBegin;
    m_Cursor = m_BlockBegin;
    CoreString path = m_Cacher ? m_Cacher->GetPathName() : CoreString();
    CoreString message("The file '");
    message += path;
    message += "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
    LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

bool BlockCacheReader::CheckRange(uint64_t position, uint64_t size)
{
    if (m_Failed)
        return false;
    // Overflowing sums count as out of range.
    uint64_t endPos = position + size;
    // The end may equal the file size or the range end, so a zero-size check at the very end
    // passes.
    if (endPos < position || m_Cacher->GetFileSize() < endPos || m_RangeEnd < endPos || position < m_RangeBegin)
    {
        Fail();
        return false;
    }
    return true;
}

void BlockCacheReader::LockCurrentBlock()
{
    m_BlockStart = static_cast<uint64_t>(m_Block) * m_BlockSize;
    m_Cacher->LockBlock(m_Block, &m_BlockBegin, &m_MappedEnd);
    // Keep the fast paths inside the reader's range: a read that crosses the
    // range end takes the checked slow path.
    ClipWindow();
}

void BlockCacheReader::InitReadInNewBlock(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    // A range whose end overflows becomes open-ended; CheckRange still stops it at the file's end.
    uint64_t rangeEnd = position + size < position ? UINT64_MAX : position + size;
    if (m_Cacher && m_Block >= 0)
        m_Cacher->UnlockBlock(m_Block);
    m_Cacher = &cacher;
    m_Failed = 0;
    m_BlockSize = cacher.GetBlockSize();
    m_RangeBegin = position;
    m_RangeEnd = rangeEnd;
    m_Block = static_cast<int32_t>(position / m_BlockSize);
    LockCurrentBlock();
    m_Cursor = m_BlockBegin;
    // The block is already locked, so this only places the cursor, or fails the reader when the
    // position lies past the file's end.
    SetPosition(position);
}

void BlockCacheReader::SetPosition(uint64_t position)
{
    if (!CheckRange(position, 0))
        return;
    int32_t block = static_cast<int32_t>(position / m_BlockSize);
    if (block != m_Block)
    {
        if (m_Block >= 0)
            m_Cacher->UnlockBlock(m_Block);
        m_Block = block;
        LockCurrentBlock();
    }
    m_Cursor = m_BlockBegin + (position - m_BlockStart);
}

uint64_t BlockCacheReader::EndRead()
{
    // Must come first: Release clears the pointers and the block start that the position is
    // computed from.
    uint64_t position = FinishRead();
    Release();
    return position;
}

uint64_t BlockCacheReader::FinishReadSlow()
{
    uint64_t position = GetPosition();
    CheckRange(position, 0);
    return position;
}

void BlockCacheReader::Release()
{
    if (m_Block >= 0 && m_Cacher)
        m_Cacher->UnlockBlock(m_Block);
    // With null pointers the window is empty, so InitRead cannot take the reader for one that
    // still holds block 0.
    m_Block = -1;
    m_BlockStart = 0;
    m_BlockBegin = m_BlockEnd = m_MappedEnd = m_Cursor = nullptr;
}

// Serves a read that ends in the current block or the next one, so size should not exceed one
// block; ReadAcrossBlocks cuts longer reads to fit.
void BlockCacheReader::ReadSlow(void* destination, uint64_t size)
{
    uint64_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        memset(destination, 0, size);
        return;
    }
    // Align moves the cursor unchecked and can leave it past the window; this maps the block the
    // position lies in.
    SetPosition(position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t inBlock = m_Cursor <= m_BlockEnd ? static_cast<uint64_t>(m_BlockEnd - m_Cursor) : 0;
    uint64_t first = inBlock < size ? inBlock : size;
    memcpy(out, m_Cursor, first);
    if (first == size)
    {
        m_Cursor += size;
        return;
    }
    SetPosition(position + first);
    uint64_t rest = size - first;
    uint64_t have = static_cast<uint64_t>(m_BlockEnd - m_Cursor);
    uint64_t n = rest < have ? rest : have;
    memcpy(out + first, m_Cursor, n);
    if (n < rest)
        memset(out + first + n, 0, rest - n);
    m_Cursor += n;
}

// Splits a long read into a head up to the block boundary, whole blocks fetched by ReadDirect, and
// a tail. With 256-byte blocks, 600 bytes at position 250 become 6, 512 and 82.
void BlockCacheReader::ReadAcrossBlocks(void* destination, uint64_t size)
{
    uint64_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t remaining = size;
    if (position % m_BlockSize != 0)
    {
        SetPosition(position);
        uint64_t toBoundary = m_BlockSize - position % m_BlockSize;
        uint64_t n = toBoundary < remaining ? toBoundary : remaining;
        ReadSlow(out, n);
        out += n;
        remaining -= n;
        position += n;
    }
    uint64_t fileSize = m_Cacher->GetFileSize();
    uint64_t limit = fileSize < position + remaining ? fileSize : position + remaining;
    uint64_t blocks = limit > position ? (limit - position) / m_BlockSize : 0;
    if (blocks > 0)
    {
        uint64_t n = blocks * m_BlockSize;
        m_Cacher->ReadDirect(out, position, n);
        out += n;
        remaining -= n;
        position += n;
        SetPosition(position);
    }
    while (remaining > 0)
    {
        uint64_t n = remaining < m_BlockSize ? remaining : m_BlockSize;
        SetPosition(position);
        ReadSlow(out, n);
        out += n;
        remaining -= n;
        position += n;
    }
}

void BlockCacheReader::Skip(uint64_t count)
{
    if (m_Cursor + count <= m_BlockEnd)
        m_Cursor += count;
    else
        SetPosition(GetPosition() + count);
}

// --- BlockCacheWriter -------------------------------------------------------------------

void BlockCacheWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Block = 0;
    cacher.LockBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

void BlockCacheWriter::Write(const void* source, uint64_t size)
{
    // Empty typeless data arrives as (null, 0): nothing to copy.
    if (size == 0)
        return;
    // Strictly less: a write that fills the block exactly goes to WriteSlow, which moves on to the
    // next block, so the cursor never rests on m_BlockEnd.
    if (m_Cursor + size < m_BlockEnd)
    {
        memcpy(m_Cursor, source, size);
        m_Cursor += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t blockSize = m_Cacher->GetBlockSize();
    while (size > 0)
    {
        // A piece of at most one block crosses at most one boundary, which is all that WriteSlow
        // handles.
        uint64_t n = size < blockSize ? size : blockSize;
        WriteSlow(in, n);
        in += n;
        size -= n;
    }
}

void BlockCacheWriter::WriteSlow(const void* source, uint64_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t position = GetPosition();
    uint64_t room = static_cast<uint64_t>(m_BlockEnd - m_Cursor);
    uint64_t first = room < size ? room : size;
    memcpy(m_Cursor, in, first);
    m_Cursor += first;
    uint64_t blockSize = m_Cacher->GetBlockSize();
    // The block of the position after the write. Writing 6 bytes at 250 gives 256 / 256 = 1, so
    // block 1 is locked although no bytes are left for it.
    int32_t block = static_cast<int32_t>((position + size) / blockSize);
    if (block != m_Block)
    {
        m_Cacher->UnlockBlock(m_Block);
        m_Block = block;
        m_Cacher->LockBlock(m_Block, &m_BlockBegin, &m_BlockEnd);
        m_Cursor = m_BlockBegin;
        memcpy(m_Cursor, in + first, size - first);
        m_Cursor += size - first;
    }
}

bool BlockCacheWriter::CompleteWriting()
{
    // The position reached becomes the length. The block is unlocked before SetLength, which may
    // free blocks.
    uint64_t position = GetPosition();
    m_Cacher->UnlockBlock(m_Block);
    return m_Cacher->SetLength(position);
}

// --- memory cachers ----------------------------------------------------------------------

void MemoryCacherReadBlocks::LockBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    // The last block ends with the data: of 600 bytes in 256-byte blocks, block 2 starts at 512
    // and maps 88. A block starting at or past the length maps as empty, but its entry in m_Blocks
    // must exist.
    uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    *begin = m_Blocks[block];
    uint64_t n = start < m_Length ? (m_Length - start < m_BlockSize ? m_Length - start : m_BlockSize) : 0;
    *end = *begin + n;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

// Frees blocks from the back or appends uninitialized ones. Blocks that stay keep their address,
// so the pointers of a locked block survive growth.
void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        ORVEX_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(m_Label, kBlockSize, 16)));
}

bool BlockMemoryCacheWriter::SetLength(uint64_t size)
{
    m_Length = size;
    // One block more than the full ones, so a reader placed at the very end still finds a block to
    // lock: 512 bytes keep 3 blocks, the last one empty.
    ResizeBlocks(static_cast<size_t>(size / kBlockSize + 1));
    return true;
}

void BlockMemoryCacheWriter::LockBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    // The chain grows as the writer advances; m_Length stays as it was until SetLength.
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockedCount;
}
