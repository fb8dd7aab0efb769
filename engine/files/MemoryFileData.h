#pragma once
// The bytes behind an in-memory file, shared by reference between the nodes of
// the memory file system and the files open on them. Two layouts: fixed-size
// blocks allocated on first write (gaps cost nothing and read as zeros), and
// one contiguous array that may borrow the creator's buffer.
//
// Every operation runs under the contents' own recursive mutex, so Lock may be
// held while Read, Write or the size queries are called from the same thread.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/ThreadSharedObject.h"

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : ThreadSharedObject(label) {}

    // Takes the mutex and gives every byte as one block (null when empty);
    // the mutex stays held until Unlock with the same pointer.
    virtual bool Lock(void** bytes) = 0;
    virtual void Unlock(void* bytes) = 0;
    // Callers keep `position` within the size (the file checks it).
    virtual uint64_t Read(uint64_t position, uint64_t count, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t count, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    // A new object (one reference) holding a copy of the bytes.
    virtual MemoryFileData* Clone() = 0;

protected:
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint32_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemoryLabel label, uint32_t blockSize = kDefaultBlockSize);

    bool Lock(void** bytes) override;
    void Unlock(void* bytes) override;
    uint64_t Read(uint64_t position, uint64_t count, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t count, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    // Blocks that hold storage (never-written ones hold none).
    size_t AllocatedBlockCount();

protected:
    ~MultiBlocksMemoryFileData() override;

private:
    void ResizeTable(size_t entries);

    uint32_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With a buffer and a length the array views the caller's bytes (owned
    // from then on when takeOwnership is set, freed under `label`); with only
    // a length it reserves that much and starts empty.
    SingleBlockMemoryFileData(MemoryLabel label, void* buffer, uint64_t length, bool takeOwnership);

    bool Lock(void** bytes) override;
    void Unlock(void* bytes) override;
    uint64_t Read(uint64_t position, uint64_t count, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t count, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

protected:
    ~SingleBlockMemoryFileData() override;

private:
    dynamic_array<uint8_t> m_Bytes;
    uint8_t* m_Adopted = nullptr; // a taken-over buffer, freed with the object
};
