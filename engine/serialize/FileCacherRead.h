#pragma once
// A file read through the async read manager and presented as fixed-size
// blocks. Blocks are fetched in batches of consecutive blocks (about 256 KB a
// batch), into two batch buffers, so that the read manager is asked, and its
// thread woken, once per batch instead of once per block, and the next batch
// can be fetched while one is decoded. A batch whose read this cacher has
// already waited for is served from its buffer without asking the read
// manager again: the blocks of a batch take no lock and no atomic after the
// first.
//
// A read-ahead whose bytes are already in memory is copied at once on the
// reading thread instead: handing it to the read thread buys no overlap
// there, and costs a wake-up plus the copy's cache lines crossing to the
// core that decodes them. Only a read that would wait on the device goes to
// the read thread.
//
// A file whose bytes are all in memory when it is opened, on a file system
// that can map it, is not copied at all: its blocks are served straight from
// a read-only mapping of the system's file cache, and neither the read
// manager nor the two buffers are used. The price: a file cut short by
// another process while it is open reads as missing bytes through the
// buffers, but faults through a mapping. The player never writes a
// serialized file it has open, and a file replaced by renaming leaves the
// mapped one whole.
#include <atomic>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileSystemHandler.h"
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

    static constexpr uint64_t kBatchBytes = 256 * 1024;
    // Whether cachers made from now on may map resident files (on by
    // default); off, every file goes through the read manager and the
    // buffers.
    static void SetMapsResidentFiles(bool maps) { s_MapsResidentFiles.store(maps, std::memory_order_relaxed); }
    static bool MapsResidentFiles() { return s_MapsResidentFiles.load(std::memory_order_relaxed); }
    // Whether this cacher serves its blocks from a mapping.
    bool IsMapped() const { return m_View.data != nullptr; }

private:
    struct Buffer
    {
        uint8_t* data = nullptr;
        int32_t batch = -1;
        // Blocks of this batch locked by readers: a buffer with locked blocks
        // is never refilled under them.
        uint32_t locks = 0;
        // Set once the read of `batch` is waited for; `mapped` is then the
        // bytes it holds (0 for a failed read or a batch past the end).
        bool ready = false;
        uint64_t mapped = 0;
    };
    void IssueRead(int index, int32_t batch, bool now);
    void MapBlock(const Buffer& buffer, int32_t block, uint8_t** begin, uint8_t** end) const;
    void PrefetchAfter(int index, int32_t batch);

    MemoryLabel m_Label;
    uint64_t m_BlockSize;
    uint64_t m_BatchBlocks = 1;
    uint64_t m_BatchSize = 0;
    uint64_t m_FileSize = 0;
    CoreString m_Path;
    bool m_Prefetch;
    Buffer m_Buffers[2];
    AsyncReadRequest m_Requests[2];
    AsyncReadRequest m_DirectRequest;
    FileView m_View;
    static std::atomic<bool> s_MapsResidentFiles;
};
