#pragma once
// Reads one archive file: its header, block table and directory, and any byte
// range of its uncompressed data stream. Blocks are decoded into a small pool
// of cached blocks shared by every thread that reads through the reader;
// blocks marked as streams are decoded piece by piece so they never hold more
// than one piece of decoded bytes.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/ThreadSharedObject.h"
#include "engine/files/FileSystemHandler.h"

class IDecompressor;

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveCompressionMask = 0x3F,
    kArchiveDirectoryInBlocksInfo = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveLongSignature = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

struct ArchiveHeader
{
    CoreString signature{"OrvexFS", kMemFile};
    uint32_t formatVersion = 6;
    CoreString playerVersion{"5.x.x", kMemFile};
    CoreString engineVersion{"7.3.0f1", kMemFile};
    uint64_t archiveSize = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
    uint8_t hash[16] = {};
};

struct ArchiveBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    CoreString path{kMemFile};
};

enum ArchiveStatus : int32_t
{
    kArchiveOk = 0,
    kArchiveReadError = 1,
    kArchiveUnsupported = -1,
};

// Which layout the archive was written in.
enum ArchiveLayoutKind : int32_t
{
    kArchiveLayoutCurrent = 0,       // "OrvexFS", or "OrvexWeb" version 6
    kArchiveLayoutLegacyWeb = 1,     // "OrvexWeb" before version 6: one LZMA stream
    kArchiveLayoutLegacyRaw = 2,     // "OrvexRaw": one stored stream
    kArchiveLayoutLegacyArchive = 3, // "OrvexArchive"
};

// Size of the header in bytes for these texts and flags (the signature
// occupies 9 bytes on disk when the long-signature flag is set).
uint64_t ArchiveHeaderSize(const ArchiveHeader& header);

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    explicit ArchiveStorageReader(MemoryLabel label);

    // Opens the archive that starts at `baseOffset` inside the entry's file.
    // 0 on success with the file still acquired; otherwise the status, the
    // failure logged and the file released.
    int32_t Open(const FileEntry& entry, uint64_t baseOffset, bool closeWhenIdle);
    bool AcquireFile();
    void ReleaseFile();
    // Reads `size` bytes of the uncompressed data stream at `offset`.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    uint64_t GetStreamLength() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    bool IsDirectoryRead() const { return m_DirectoryRead; }
    ArchiveLayoutKind GetLayoutKind() const { return m_Layout; }

    const CoreString& GetNamePrefix() const { return m_NamePrefix; }
    void SetNamePrefix(const char* prefix) { m_NamePrefix = prefix ? prefix : ""; }
    const CoreString& GetFolder() const { return m_Folder; }
    void SetFolder(const CoreString& folder) { m_Folder = folder; }
    const char* GetArchivePath() const { return m_Entry.GetPath(); }

    // Pool figures, for callers that watch memory.
    size_t GetCachedBlockCount();

protected:
    ~ArchiveStorageReader() override;

private:
    struct CachedBlock;
    class ByteCursor;

    int32_t ReadHeader(uint64_t baseOffset);
    int32_t ReadCurrentHeader(uint64_t baseOffset, bool longSignature);
    int32_t ReadLegacyStreamHeader(uint64_t baseOffset, bool web);
    int32_t ReadLegacyArchiveHeader(uint64_t baseOffset);
    // Runs `parse` over a window of the file at `position`, widening the
    // window while the parse runs out of bytes and the file holds more.
    template <class Parse> int32_t ParseFileWindow(uint64_t position, Parse parse);
    int32_t ParseBlocksInfo(const uint8_t* data, size_t size);
    // The directory of the older stream layouts, at the start of the data
    // stream; false while the bytes do not hold all of it yet.
    bool ParseLegacyDirectory(const uint8_t* data, size_t size);
    void CollectDirectory(uint64_t offset, const uint8_t* data, uint64_t size);
    int32_t ReadDirectoryFromStream();
    int32_t ValidateLayout();
    int32_t ValidateNodes();
    bool ReadFileAt(uint64_t position, uint64_t size, void* buffer);
    bool ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadFromBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, uint8_t* buffer,
                       uint64_t* bytesRead);

    IDecompressor* GetDecompressor(int32_t compressionType);
    CachedBlock* FindCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock);
    CachedBlock* LoadBlock(uint32_t blockIndex, int32_t* status);
    void ReleaseCachedBlock(CachedBlock* block);
    void ResetCachedBlock(CachedBlock* block, int32_t blockIndex);
    void FreeCachedBlocks();
    int32_t DecodeWhole(CachedBlock* block);
    // Decodes a whole block into memory of the caller's; the status as above.
    int32_t DecodeInto(uint32_t blockIndex, uint8_t* destination);
    void MapFile();
    void UnmapFile();
    // The mapped bytes at `offset` from the data start, or null when the file
    // is not mapped or does not hold them all.
    const uint8_t* MappedRange(uint64_t offset, uint64_t size);
    int32_t DecodeMore(CachedBlock* block);
    static void CapLzmaDictionary(uint8_t* properties, uint64_t uncompressedSize);

    ArchiveHeader m_Header;
    dynamic_array<ArchiveBlock> m_Blocks;
    dynamic_array<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_CompressedStarts;
    bool m_DirectoryRead = false;
    ArchiveLayoutKind m_Layout = kArchiveLayoutCurrent;
    // Collects the first bytes of a stream-layout archive until its directory
    // parses; guarded by m_DirectoryMutex.
    IFile* m_DirectoryScratch = nullptr;
    Mutex m_DirectoryMutex;
    // Older web archives keep an 8-byte size after the LZMA properties that
    // the decoder must not see.
    bool m_SkipSizeField = false;

    FileEntry m_Entry;
    FileAccessor m_File;
    bool m_CloseWhenIdle = true;
    uint64_t m_FileSize = 0;
    const uint8_t* m_Mapped = nullptr; // the whole archive file, while acquired
    uint64_t m_MappedSize = 0;
    uint64_t m_DataStart = 0;
    uint64_t m_Position = 0;
    int32_t m_OpenCount = 0;
    Mutex m_OpenMutex;

    CoreString m_NamePrefix{kMemFile};
    CoreString m_Folder{kMemFile};

    dynamic_array<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    uint32_t m_StampCounter = 0;
    IDecompressor* m_Decompressors[5] = {};
};
