#pragma once
// Block caches: a cacher presents a file or a chain of memory blocks as
// fixed-size blocks mapped one at a time; a BlockCacheReader / BlockCacheWriter
// keeps one block mapped and serves the streamed transfers with reads and
// writes that almost always stay inside it.
//
// Sections: 1. cacher interfaces  2. BlockCacheReader  3. BlockCacheWriter
//           4. memory cachers
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/strings/CoreString.h"

struct ResourceImage;

// ---------------------------------------------------------------------------
// 1. Cacher interfaces
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    virtual void ReadDirect(void* destination, uint64_t position, uint64_t size) = 0;
    virtual void LockBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual CoreString GetPathName() const = 0;
    virtual uint64_t GetFileSize() const = 0;
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool SetLength(uint64_t size) = 0;
    virtual bool ReservedQuery() { return false; }
    virtual void LockBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t block) = 0;
    virtual uint64_t GetBlockSize() const = 0;
    virtual CoreString GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    virtual uint64_t GetLength() const = 0;
};

// Copies [position, position + size) of any cacher block by block.
void ReadFromCache(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size);

// ---------------------------------------------------------------------------
// 2. BlockCacheReader
class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;
    ~BlockCacheReader();

    // Positions the reader over [position, position + size) of the cacher.
    // When the range starts in the block the reader already holds, the block
    // stays locked and no cacher call is made: reading the objects of a run
    // in one block locks the block once.
    void InitRead(CacheReaderBase& cacher, uint64_t position, uint64_t size)
    {
        // One unsigned compare covers both ends of the block (a position
        // before it wraps to a huge offset), and a reader holding no block
        // maps nothing (Release clears the pointers), so no block test.
        if (m_Cacher == &cacher && position - m_BlockStart < static_cast<uint64_t>(m_MappedEnd - m_BlockBegin) &&
            position + size >= position)
        {
            // The range starts in the block already held: no unlock, no lock.
            m_Failed = 0;
            m_RangeBegin = position;
            m_RangeEnd = position + size;
            ClipWindow();
            m_Cursor = m_BlockBegin + (position - m_BlockStart);
            return;
        }
        InitReadInNewBlock(cacher, position, size);
    }
    // Positions the reader over [position, position + size) when the whole
    // range lies in the block already held, and returns where a read that
    // takes exactly the range leaves the cursor; null, and nothing changed,
    // otherwise (InitRead then does it all). Every access stays inside such
    // a range or fails, so the cursor can only leave the block for the
    // range's end.
    // Only for a reader that only ever reads one cacher: a block it holds is
    // that cacher's (and one that holds none maps nothing), so the cacher is
    // not compared.
    const uint8_t* InitReadInHeldBlock(uint64_t position, uint64_t size)
    {
        const uint64_t offset = position - m_BlockStart;
        const uint64_t mapped = static_cast<uint64_t>(m_MappedEnd - m_BlockBegin);
        if (offset >= mapped || size > mapped - offset)
            return nullptr;
        m_Failed = 0;
        m_RangeBegin = position;
        m_RangeEnd = position + size;
        m_Cursor = m_BlockBegin + offset;
        m_BlockEnd = m_Cursor + size;
        return m_BlockEnd;
    }
    // Whether a read begun by InitReadInHeldBlock took exactly its range:
    // the cursor stands at the end it returned. A failed read leaves the
    // cursor at the block's begin, which is that end only for an empty range
    // at the block's start, and FinishRead then gives that same position.
    // The block stays held, as after FinishRead.
    bool EndedAt(const uint8_t* end) const { return m_Cursor == end; }
    void SetPosition(uint64_t position);
    // The next `size` bytes in place where the mapped block holds them all
    // (inside the range), else null.
    const uint8_t* MappedBytes(uint64_t size) const
    {
        if (!m_Failed && m_Cursor >= m_BlockBegin && m_Cursor <= m_BlockEnd &&
            size <= static_cast<uint64_t>(m_BlockEnd - m_Cursor))
            return m_Cursor;
        return nullptr;
    }
    // Once failed, the position where the failing access began.
    uint64_t GetPosition() const
    {
        if (m_Failed)
            return m_FailPosition;
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) + m_BlockStart;
    }
    // The position reached (checked against the range), the block unlocked.
    uint64_t EndRead();
    // The same, but the block stays locked for the next InitRead on the same
    // cacher; Release unlocks it.
    uint64_t FinishRead()
    {
        // Inside the mapped window the position is inside the range: the
        // window never reaches past the range end, the file or the block.
        uint64_t position = static_cast<uint64_t>(m_Cursor - m_BlockBegin) + m_BlockStart;
        if (!m_Failed && m_Cursor <= m_BlockEnd && position >= m_RangeBegin)
            return position;
        return FinishReadSlow();
    }
    void Release();

    void Read(void* destination, uint64_t size)
    {
        uint8_t* cursor = m_Cursor;
        if (cursor + size <= m_BlockEnd && cursor >= m_BlockBegin)
        {
            CopyBytes(static_cast<uint8_t*>(destination), cursor, size);
            m_Cursor = cursor + size;
            return;
        }
        ReadAcrossBlocks(destination, size);
    }
    // A value the window holds, read as ReadValue reads one (through a local
    // and a typed store); false, and nothing read, when the window does not
    // hold it.
    template <typename T> bool ReadValueInWindow(T& value)
    {
        uint8_t* cursor = m_Cursor;
        if (cursor + sizeof(T) > m_BlockEnd)
            return false;
        T read;
        memcpy(&read, cursor, sizeof(T));
        m_Cursor = cursor + sizeof(T);
        value = read;
        return true;
    }
    // The same for a value type of several words (a vector, a colour): it is
    // copied straight into place, and the cursor is stored after the copy,
    // so the next value takes it from a register all the same; a local
    // would be stored on the stack as well.
    template <typename T> bool ReadRunInWindow(T& value)
    {
        uint8_t* cursor = m_Cursor;
        if (cursor + sizeof(T) > m_BlockEnd)
            return false;
        memcpy(&value, cursor, sizeof(T));
        m_Cursor = cursor + sizeof(T);
        return true;
    }
    // An array's 32-bit count, and where the window holds the `count`
    // elements of `elementSize` bytes after it, those bytes: their begin is
    // returned for the caller to copy, and `after` is where the cursor goes
    // past them (and with `align` past the padding after them) once the
    // caller moves it there with EndRunAt; until then the cursor stands
    // before the count. Storing the cursor only after the copy lets the next
    // value take it from a register: the copy's byte stores may alias the
    // reader, so a cursor stored before them would be read back after them.
    // Null when the window does not hold the elements: then the count is
    // read and the cursor stands after it, or, when the window does not
    // hold the count either, `count` is kCountUnread and nothing is read
    // (the caller reads it the slow way). The window never reaches past the
    // range and the cursor never stands before the block's begin
    // (ReadValue's one compare rests on that too), so the window's end is
    // the only bound to test; a negative count reads as more bytes than any
    // window holds.
    static constexpr int32_t kCountUnread = INT32_MIN;
    template <size_t elementSize, bool align> const uint8_t* FindCountedRun(int32_t& count, uint8_t*& after)
    {
        uint8_t* cursor = m_Cursor;
        if (cursor + sizeof(int32_t) > m_BlockEnd)
        {
            count = kCountUnread;
            return nullptr;
        }
        int32_t read;
        memcpy(&read, cursor, sizeof(int32_t));
        count = read;
        cursor += sizeof(int32_t);
        const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(read)) * elementSize;
        if (read < 0 || cursor + bytes > m_BlockEnd)
        {
            m_Cursor = cursor;
            // Every negative count is refused alike: the one that would read
            // as "unread" is given as another.
            if (read == kCountUnread)
                count = -1;
            return nullptr;
        }
        if (align)
        {
            size_t offset = static_cast<size_t>(cursor - m_BlockBegin) + static_cast<size_t>(bytes);
            after = m_BlockBegin + ((offset + 3) & ~size_t(3));
        }
        else
            after = cursor + bytes;
        return cursor;
    }
    // Moves the cursor past a run FindCountedRun found.
    void EndRunAt(uint8_t* after) { m_Cursor = after; }
    static void CopyMapped(uint8_t* out, const uint8_t* in, uint64_t size) { CopyBytes(out, in, size); }
    // Up to 16 bytes without a call: two overlapping copies of a word, of
    // half a word, or of single bytes.
    static void CopyShort(uint8_t* out, const uint8_t* in, uint64_t size)
    {
        if (size >= 8)
        {
            uint64_t head, tail;
            memcpy(&head, in, 8);
            memcpy(&tail, in + size - 8, 8);
            memcpy(out, &head, 8);
            memcpy(out + size - 8, &tail, 8);
        }
        else if (size >= 4)
        {
            uint32_t head, tail;
            memcpy(&head, in, 4);
            memcpy(&tail, in + size - 4, 4);
            memcpy(out, &head, 4);
            memcpy(out + size - 4, &tail, 4);
        }
        else if (size != 0)
        {
            // 1 to 3 bytes: the first, the middle and the last cover them.
            const uint8_t first = in[0], middle = in[size / 2], last = in[size - 1];
            out[0] = first;
            out[size / 2] = middle;
            out[size - 1] = last;
        }
    }
    void ReadSlow(void* destination, uint64_t size);
    template <typename T> T ReadSlowValue()
    {
        T read;
        ReadSlow(&read, sizeof(T));
        return read;
    }
    void Skip(uint64_t count);
    void Align()
    {
        size_t offset = static_cast<size_t>(m_Cursor - m_BlockBegin);
        m_Cursor = m_BlockBegin + ((offset + 3) & ~size_t(3));
    }

    // Small values: the fast path compares one pointer and copies. The bytes
    // go through a local and land with a typed store: a byte copy straight
    // into the destination may alias the cursor, which would make every
    // value of an object wait on the cursor's store and reload.
    template <typename T> void ReadValue(T& value)
    {
        uint8_t* cursor = m_Cursor;
        if (cursor + sizeof(T) <= m_BlockEnd)
        {
            T read;
            memcpy(&read, cursor, sizeof(T));
            m_Cursor = cursor + sizeof(T);
            value = read;
        }
        else
            value = ReadSlowValue<T>();
    }
    // A value at an absolute position (the converting read's access).
    template <typename T> void ReadValueAt(T& value, uint64_t position)
    {
        uint64_t blockStart = m_BlockStart;
        if (m_Block >= 0 && position >= blockStart &&
            position - blockStart + sizeof(T) <= static_cast<uint64_t>(m_BlockEnd - m_BlockBegin))
        {
            uint8_t* c = m_BlockBegin + (position - blockStart);
            memcpy(&value, c, sizeof(T));
            m_Cursor = c + sizeof(T);
        }
        else
        {
            SetPosition(position);
            ReadSlow(&value, sizeof(T));
        }
    }
    void ReadAt(void* destination, uint64_t position, uint64_t size)
    {
        SetPosition(position);
        Read(destination, size);
    }

    bool HasFailed() const { return m_Failed != 0; }
    uint64_t GetRangeBegin() const { return m_RangeBegin; }
    uint64_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes left between the position and the range end (0 once failed).
    uint64_t BytesLeft() const
    {
        uint64_t p = GetPosition();
        return (m_Failed || p >= m_RangeEnd) ? 0 : m_RangeEnd - p;
    }
    // Marks the reader failed with the corrupted-file message (once).
    void Fail();
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};

private:
    bool CheckRange(uint64_t position, uint64_t size);
    void LockCurrentBlock();
    uint64_t FinishReadSlow();
    void InitReadInNewBlock(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    void ReadAcrossBlocks(void* destination, uint64_t size);
    // Short runs (names, small arrays) are the common bulk read: up to 16
    // bytes are copied without a call.
    static void CopyBytes(uint8_t* out, const uint8_t* in, uint64_t size)
    {
        if (size <= 16)
            CopyShort(out, in, size);
        else
            memcpy(out, in, size);
    }
    // Ends the mapped window at the range end when the range ends in the block.
    void ClipWindow()
    {
        uint64_t limit = m_RangeEnd - m_BlockStart;
        m_BlockEnd = limit < static_cast<uint64_t>(m_MappedEnd - m_BlockBegin) ? m_BlockBegin + limit : m_MappedEnd;
    }

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    uint8_t* m_MappedEnd = nullptr; // the block's end as the cacher mapped it
    CacheReaderBase* m_Cacher = nullptr;
    int32_t m_Block = -1;
    uint64_t m_BlockStart = 0; // m_Block * m_BlockSize
    uint64_t m_BlockSize = 1;
    uint64_t m_RangeBegin = 0;
    uint64_t m_RangeEnd = 0;
    uint8_t m_Failed = 0;
    uint64_t m_FailPosition = 0;
};

// ---------------------------------------------------------------------------
// 3. BlockCacheWriter
class BlockCacheWriter
{
public:
    void InitWrite(CacheWriterBase& cacher);
    void Write(const void* source, uint64_t size);
    void WriteSlow(const void* source, uint64_t size);
    void WriteByte(uint8_t b)
    {
        if (m_Cursor + 1 < m_BlockEnd)
            *m_Cursor++ = b;
        else
            WriteSlow(&b, 1);
    }
    template <typename T> void WriteValue(const T& value)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }
    void Align()
    {
        while ((m_Cursor - m_BlockBegin) & 3)
            WriteByte(0);
    }
    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) +
               static_cast<uint64_t>(m_Block) * m_Cacher->GetBlockSize();
    }
    bool CompleteWriting();

private:
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    CacheWriterBase* m_Cacher = nullptr;
};

// ---------------------------------------------------------------------------
// 4. Memory cachers
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, uint64_t length, uint64_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }
    void ReadDirect(void* destination, uint64_t position, uint64_t size) override
    {
        ReadFromCache(*this, destination, position, size);
    }
    void LockBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(int32_t) override {}
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    CoreString GetPathName() const override { return CoreString("none"); }
    uint64_t GetFileSize() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    uint64_t m_Length;
    uint64_t m_BlockSize;
};

// Grows a chain of 256-byte blocks while writing.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;
    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    bool SetLength(uint64_t size) override;
    void LockBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(int32_t) override { --m_LockedCount; }
    uint64_t GetBlockSize() const override { return kBlockSize; }
    CoreString GetPathName() const override { return CoreString("MemoryStream"); }
    uint64_t GetLength() const override { return m_Length; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }

private:
    void ResizeBlocks(size_t count);
    uint64_t m_Length = 0;
    int32_t m_LockedCount = 0;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};

// A reader cacher over what a memory writer wrote (cloning reads back what
// it just wrote).
class MemoryCacheReaderOverWriter : public MemoryCacherReadBlocks
{
public:
    explicit MemoryCacheReaderOverWriter(const BlockMemoryCacheWriter& writer)
        : MemoryCacherReadBlocks(writer.GetBlocks(), writer.GetLength(), BlockMemoryCacheWriter::kBlockSize)
    {
    }
};
