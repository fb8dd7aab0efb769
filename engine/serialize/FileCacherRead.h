#pragma once
// A file read through the async read manager as fixed-size blocks, with two
// block buffers so that the next block can be fetched while one is decoded.
// A block whose read this cacher has already waited for is served from its
// buffer without asking the read manager again: reading the objects of a run
// in one block takes no lock and no atomic after the first.
#include "engine/files/AsyncReadManager.h"
#include "engine/transfer/CacheReader.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemoryLabel label, const char* path, uint64_t blockSize, bool prefetch);
    ~FileCacherRead() override;

    void ReadDirect(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(int32_t block) override;
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    CoreString GetPathName() const override { return m_Path; }
    uint64_t GetFileSize() const override { return m_FileSize; }

private:
    struct Buffer
    {
        uint8_t* data = nullptr;
        int32_t block = -1;
        uint32_t locked = 0;
        // Set once the read of `block` is waited for; `mapped` is then the
        // bytes it holds (0 for a failed read or a block past the end).
        bool ready = false;
        uint64_t mapped = 0;
    };
    void IssueRead(int index, int32_t block, bool now);

    MemoryLabel m_Label;
    uint64_t m_BlockSize;
    uint64_t m_FileSize = 0;
    CoreString m_Path;
    bool m_Prefetch;
    Buffer m_Buffers[2];
    AsyncReadRequest m_Requests[2];
    AsyncReadRequest m_DirectRequest;
};
