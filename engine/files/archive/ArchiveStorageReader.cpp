/*
 * Serves an archive as one continuous stream of unpacked bytes, built from blocks that are stored
 * plain, packed whole or packed as a stream. Open lets ReadHeader pick a parser by signature, sums
 * the block sizes into start offsets and checks the nodes; Read depends on those tables, so a
 * successful Open comes first. Read finds the block by binary search, and ReadFromBlock takes the
 * bytes from the file, decodes into the caller's buffer or uses a pool of cached blocks. Raw reads
 * run under m_OpenMutex and the pool's bookkeeping under m_CacheMutex, while decoding runs outside
 * the latter, protected by each block's users and busy counters.
 */
#include "engine/files/archive/ArchiveStorageReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/time/EngineClock.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/MemoryFileData.h"
#include "engine/files/archive/Compression.h"

// Sections: 1. limits and the byte cursor  2. header and tables
//           3. raw reads and the public read  4. block pool and decoding

// ---------------------------------------------------------------------------
// 1. Limits and the byte cursor
namespace
{
// Streamed blocks are read and decoded in pieces of at most this size, so a cached streamed block
// holds no more than 64 KiB of output however large the block is.
constexpr uint64_t kStreamPieceSize = 65536;
// Archives come from outside: sizes that would make us allocate absurd
// amounts are refused before any allocation happens.
constexpr uint32_t kMaxBlocksInfoSize = 256u * 1024 * 1024;
// Applies to blocks without the streamed flag, which need a buffer for their full size. Streamed
// blocks are exempt because one piece at a time is held.
constexpr uint32_t kMaxWholeBlockSize = 256u * 1024 * 1024;
// This limit and the next count the bytes before the NUL; ByteCursor::String looks one byte
// further for the NUL itself.
constexpr size_t kMaxHeaderText = 256;
constexpr size_t kMaxNodePath = 4096;
constexpr size_t kHeaderProbeSize = 4096;
// Two 32-bit sizes and a 16-bit flags word, 4 + 4 + 2 bytes. ParseBlocksInfo divides the bytes
// left by this to refuse an impossible block count before it allocates.
constexpr size_t kBlockRecordSize = 10;
// Offset, size, flags and the NUL of an empty path: no node takes less than 21 bytes, so a count
// above the bytes left divided by 21 cannot be true.
constexpr size_t kMinNodeRecordSize = 8 + 8 + 4 + 1;
// Internal answer of a window parse: the bytes ended before the layout did.
constexpr int32_t kArchiveNeedMore = 2;
// ParseFileWindow starts with this much and doubles it on demand, so a small header costs a single
// read.
constexpr size_t kFirstWindow = 4096;
// Tables of the older layouts are read whole; a claim beyond this is refused.
constexpr uint64_t kMaxTableWindow = 64u * 1024 * 1024;
// At 8 bytes a pair this allows about 8 MiB to be skipped, well inside the largest table window.
constexpr uint32_t kMaxLegacyPairs = 1u << 20;
// How much of a stream-layout archive's data may be read to find its directory.
constexpr uint64_t kMaxDirectoryScan = 16u * 1024 * 1024;
} // namespace

// Bounds-checked big-endian reader over a byte range; every read past the
// end fails and leaves the cursor failed.
class ArchiveStorageReader::ByteCursor
{
public:
    // The cursor keeps the bare pointer, so the bytes must stay where they are for as long as it
    // is used.
    ByteCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // As with the other reads, a failure leaves the output untouched and makes every later read
    // fail too. Callers may therefore read several fields in a row and ask Ok once at the end.
    bool U16(uint16_t& v)
    {
        uint64_t x;
        if (!Big(2, x))
            return false;
        v = static_cast<uint16_t>(x);
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint64_t x;
        if (!Big(4, x))
            return false;
        v = static_cast<uint32_t>(x);
        return true;
    }
    bool U64(uint64_t& v) { return Big(8, v); }
    bool Bytes(void* out, size_t n)
    {
        // m_Pos never passes m_Size, so the subtraction cannot wrap, whereas m_Pos + n could with
        // a huge n taken from the file.
        if (!m_Ok || n > m_Size - m_Pos)
            return Fail(n > m_Size - m_Pos);
        memcpy(out, m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    // A NUL-terminated text of at most maxLength bytes before the NUL.
    bool String(CoreString& out, size_t maxLength)
    {
        if (!m_Ok)
            return false;
        // The extra byte is for the NUL: with maxLength 16 and 100 bytes left, 17 bytes are
        // searched, so a text of exactly 16 characters still passes.
        const size_t limit = std::min(m_Size - m_Pos, maxLength + 1);
        const void* nul = memchr(m_Data + m_Pos, 0, limit);
        // When the search was cut short by the end of the bytes, a longer window may still hold
        // the NUL. When the full limit was searched, the text is too long and more bytes would not
        // help.
        if (nul == nullptr)
            return Fail(limit < maxLength + 1);
        const size_t length = static_cast<const uint8_t*>(nul) - (m_Data + m_Pos);
        out.assign(reinterpret_cast<const char*>(m_Data + m_Pos), length);
        m_Pos += length + 1;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!m_Ok || n > m_Size - m_Pos)
            return Fail(n > m_Size - m_Pos);
        m_Pos += n;
        return true;
    }
    size_t Remaining() const { return m_Size - m_Pos; }
    size_t Position() const { return m_Pos; }
    bool Ok() const { return m_Ok; }
    // The cursor failed because the bytes ended, not because they were wrong:
    // a longer window of the same file may still parse.
    bool RanOut() const { return m_RanOut; }

private:
    // The first failure settles the reason. Later calls on a failed cursor end up here as well but
    // must not overwrite it, because the window parsers choose between retrying and refusing by
    // it.
    bool Fail(bool ranOut)
    {
        if (m_Ok)
            m_RanOut = ranOut;
        m_Ok = false;
        return false;
    }
    // The most significant byte comes first: the bytes 1 and 2 give (1 << 8) | 2 = 258. The check
    // comes before v is cleared, which keeps v unchanged on failure.
    bool Big(size_t n, uint64_t& v)
    {
        if (!m_Ok || n > m_Size - m_Pos)
            return Fail(n > m_Size - m_Pos);
        v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | m_Data[m_Pos + i];
        m_Pos += n;
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Ok = true;
    bool m_RanOut = false;
};

// One slot of the pool. A block decoded whole fills data completely, can be shared by several
// readers, and is busy just while it is being decoded. For a streamed block, data is a window over
// the output from start to start + held; busy then stays set for as long as a reader has the slot,
// because each DecodeMore moves the window.
struct ArchiveStorageReader::CachedBlock
{
    // -1 marks a slot that holds no block, so no search by index can match it.
    int32_t index = -1;
    bool streamed = false;
    int32_t stateCompression = -1; // id whose decompressor made streamState
    // Offset, within the decoded block, of the first byte in data. It stays 0 for a block decoded
    // whole.
    uint64_t start = 0;
    uint64_t held = 0;
    dynamic_array<uint8_t> data = dynamic_array<uint8_t>(kMemFile);
    // Number of readers that hold the slot or wait for it. LoadBlock reuses a slot just when this
    // is 0.
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> busy{0};
    // Taken from the growing m_StampCounter at each use; the free slot with the smallest stamp is
    // reused first.
    uint32_t stamp = 0;
    // Owned by the slot, but made and destroyed through the decompressor named by
    // stateCompression, so the two must change together.
    void* streamState = nullptr;
    dynamic_array<uint8_t> input = dynamic_array<uint8_t>(kMemFile);
    // Bytes of input the decoder has already taken, while readTotal counts the packed bytes
    // fetched from the block so far. Input is refilled when consumed reaches its size.
    uint64_t consumed = 0;
    uint64_t readTotal = 0;
};

// ReadCurrentHeader places the blocks info and the data by this size, so it has to agree with the
// fields parsed there.
uint64_t ArchiveHeaderSize(const ArchiveHeader& header)
{
    const uint64_t texts = header.playerVersion.size() + header.engineVersion.size();
    if (header.flags & kArchiveLongSignature)
        return texts + 36;
    // The 27 is made of three NULs, the 4-byte version, the 8-byte archive size and three 4-byte
    // words. A 7-character signature gives 34 bytes plus the two version texts.
    return texts + header.signature.size() + 27;
}

// ---------------------------------------------------------------------------
// 2. Header and tables
ArchiveStorageReader::ArchiveStorageReader(MemoryLabel label)
    : ThreadSharedObject(label), m_Blocks(kMemFile), m_Nodes(kMemFile), m_UncompressedStarts(kMemFile),
      m_CompressedStarts(kMemFile), m_CachedBlocks(kMemFile)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryScratch != nullptr)
        DeleteWithLabel(m_DirectoryScratch, kMemFile);
    // The blocks go before the decompressors, because each stream state is destroyed through the
    // decompressor that made it.
    FreeCachedBlocks();
    for (IDecompressor*& d : m_Decompressors)
    {
        DeleteWithLabel(d, kMemFile);
        d = nullptr;
    }
    if (m_File.IsOpen())
        m_File.Close();
    // ReleaseFile leaves the mapping in place, so it has to be removed here even when the file is
    // closed already.
    UnmapFile();
}

// On success the use taken by AcquireFile is kept, so the file stays open until a matching
// ReleaseFile. On failure the tables are emptied, the use is given back and the status tells an
// unsupported layout from a damaged file.
int32_t ArchiveStorageReader::Open(const FileEntry& entry, uint64_t baseOffset, bool closeWhenIdle)
{
    m_Entry = entry;
    m_CloseWhenIdle = closeWhenIdle;
    if (!AcquireFile())
        return kArchiveUnsupported;
    int32_t status = ReadHeader(baseOffset);
    if (status == kArchiveOk)
    {
        const size_t count = m_Blocks.size();
        // There is one entry more than there are blocks, and the last one is the total. Blocks of
        // 100 and 50 bytes give 0, 100, 150, so block i spans starts[i] to starts[i + 1] and the
        // last block needs no special case.
        m_UncompressedStarts.resize_uninitialized(count + 1);
        m_CompressedStarts.resize_uninitialized(count + 1);
        m_UncompressedStarts[0] = 0;
        m_CompressedStarts[0] = 0;
        for (size_t i = 0; i < count; ++i)
        {
            m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + m_Blocks[i].uncompressedSize;
            m_CompressedStarts[i + 1] = m_CompressedStarts[i] + m_Blocks[i].compressedSize;
        }
        // The stream layouts keep their directory inside the data: it is read
        // now, so that a mounted archive lists its files from the start.
        if (!m_DirectoryRead)
            status = ReadDirectoryFromStream();
        // Nodes are checked against the stream length, so this has to wait until both the block
        // starts and the directory are known.
        if (status == kArchiveOk)
            status = ValidateNodes();
    }
    if (status != kArchiveOk)
    {
        // A read error is not always a damaged header (a truncated file, a
        // blocks info that does not unpack to its size), but the mount fails
        // all the same and must say why.
        const char* format = status == kArchiveUnsupported ? "Unable to read header from archive file: %s"
                                                           : "Archive file is truncated or damaged: %s";
        ErrorString(FormatString(format, m_Entry.GetPath()).c_str());
        // With no blocks left, a later Read returns false at its first check instead of working
        // from tables that were refused.
        m_Blocks.clear();
        m_Nodes.clear();
        m_UncompressedStarts.clear();
        m_CompressedStarts.clear();
        ReleaseFile();
        return status;
    }
    return kArchiveOk;
}

// Calls Read for its side effect: while m_DirectoryRead is false, Read hands its bytes to
// CollectDirectory, which sets the flag once the directory parses. With full pieces that takes at
// most 256 rounds of 64 KiB before the archive is refused as unsupported.
int32_t ArchiveStorageReader::ReadDirectoryFromStream()
{
    const uint64_t length = GetStreamLength();
    dynamic_array<uint8_t> piece(kMemTempAlloc);
    piece.resize_uninitialized(static_cast<size_t>(kStreamPieceSize));
    for (uint64_t at = 0; !m_DirectoryRead && at < length && at < kMaxDirectoryScan;)
    {
        uint64_t got = 0;
        if (!Read(at, std::min<uint64_t>(piece.size(), length - at), piece.data(), &got))
            return kArchiveReadError;
        // An empty read would leave the position unchanged and the loop would not end.
        if (got == 0)
            break;
        at += got;
    }
    {
        // CollectDirectory drops the scratch file when it succeeds; this covers a scan that ended
        // without finding a directory.
        MutexLockGuard guard(m_DirectoryMutex);
        if (m_DirectoryScratch != nullptr)
        {
            DeleteWithLabel(m_DirectoryScratch, kMemFile);
            m_DirectoryScratch = nullptr;
        }
    }
    FreeCachedBlocks(); // a fresh start for the first real read
    return m_DirectoryRead ? kArchiveOk : kArchiveUnsupported;
}

// Builds the nodes in a local list and swaps them in just when all of them parsed. A failure
// therefore leaves m_Nodes as it was, and CollectDirectory can try again with more bytes.
bool ArchiveStorageReader::ParseLegacyDirectory(const uint8_t* data, size_t size)
{
    ByteCursor c(data, size);
    uint32_t count = 0;
    // An entry takes at least 9 bytes: an empty path's NUL and two 32-bit numbers. A count of 100
    // with 450 bytes at hand is refused before any allocation, and may pass once more bytes have
    // been collected.
    if (!c.U32(count) || count > size / 9)
        return false;
    dynamic_array<ArchiveNode> nodes(kMemFile);
    nodes.resize_initialized(count, ArchiveNode());
    for (ArchiveNode& n : nodes)
    {
        uint32_t offset = 0, length = 0;
        if (!c.String(n.path, kMaxNodePath) || !c.U32(offset) || !c.U32(length))
            return false;
        n.offset = offset;
        n.size = length;
        // Serialized files of the old layouts carry no extension, or one of
        // the two asset extensions.
        const char* dot = strrchr(n.path.c_str(), '.');
        const char* extension = dot ? dot + 1 : "";
        // A name such as "level0" has no dot, gets an empty extension and counts as serialized,
        // while "sounds.bin" does not.
        const bool serialized =
            *extension == 0 || strcmp(extension, "assets") == 0 || strcmp(extension, "sharedAssets") == 0;
        n.flags = serialized ? uint32_t(kArchiveNodeSerializedFile) : 0u;
    }
    m_Nodes.swap(nodes);
    return true;
}

// offset is a position in the unpacked stream and data holds size bytes from there. The mutex
// covers both the flag and the scratch file, as several threads may be reading before the
// directory is known.
void ArchiveStorageReader::CollectDirectory(uint64_t offset, const uint8_t* data, uint64_t size)
{
    MutexLockGuard guard(m_DirectoryMutex);
    if (m_DirectoryRead)
        return;
    // When the first read from the start already contains the whole directory, no scratch file is
    // made.
    if (offset == 0 && m_DirectoryScratch == nullptr && ParseLegacyDirectory(data, static_cast<size_t>(size)))
    {
        m_DirectoryRead = true;
        return;
    }
    if (m_DirectoryScratch == nullptr)
        m_DirectoryScratch = NewWithLabel(MemoryFile, kMemFile, kMemFile, nullptr, kFileReadWrite);
    // Only bytes that continue what was collected are kept: a read further
    // on leaves a gap the directory cannot be parsed across.
    const uint64_t held = m_DirectoryScratch->Size();
    // With 100 bytes held, a read of 50 bytes at 80 adds its last 30, one at 120 leaves a gap and
    // is dropped, and one at 20 brings nothing new.
    if (offset > held || offset + size <= held)
        return;
    uint64_t written = 0;
    m_DirectoryScratch->WriteAt(held, offset + size - held, data + (held - offset), &written);
    MemoryFileData* contents = static_cast<MemoryFile*>(m_DirectoryScratch)->GetContents();
    void* bytes = nullptr;
    contents->Lock(&bytes);
    // The parser keeps no state between calls, so everything collected is parsed from its start
    // again after each addition.
    const bool parsed = bytes != nullptr &&
                        ParseLegacyDirectory(static_cast<const uint8_t*>(bytes), static_cast<size_t>(contents->Size()));
    // The contents must be unlocked before the scratch file that owns them is deleted below.
    contents->Unlock(bytes);
    if (parsed)
    {
        m_DirectoryRead = true;
        DeleteWithLabel(m_DirectoryScratch, kMemFile);
        m_DirectoryScratch = nullptr;
    }
}

// The position counts from the start of the file, not from the data as in ReadRaw. A short read is
// a failure here, because the header parsers need every byte they asked for.
bool ArchiveStorageReader::ReadFileAt(uint64_t position, uint64_t size, void* buffer)
{
    MutexLockGuard guard(m_OpenMutex);
    uint64_t got = 0;
    if (!m_File.ReadAt(position, size, buffer, &got) || got != size)
        return false;
    m_Position = position + got;
    return true;
}

// Looks at no more than 32 bytes, enough for the longest signature accepted and the version behind
// it. The chosen parser then reads again from baseOffset.
int32_t ArchiveStorageReader::ReadHeader(uint64_t baseOffset)
{
    m_FileSize = m_File.Size();
    // An empty file fails here too. Past this point m_FileSize - baseOffset cannot wrap, which the
    // parsers rely on in their own range checks.
    if (baseOffset >= m_FileSize)
        return kArchiveReadError;
    uint8_t probe[32] = {};
    const size_t probeSize = static_cast<size_t>(std::min<uint64_t>(sizeof(probe), m_FileSize - baseOffset));
    if (!ReadFileAt(baseOffset, probeSize, probe))
        return kArchiveReadError;
    ByteCursor cursor(probe, probeSize);
    CoreString signature(kMemFile);
    if (!cursor.String(signature, 16))
        return kArchiveUnsupported;
    if (signature == "OrvexFS")
        return ReadCurrentHeader(baseOffset, false);
    if (signature == "OrvexWeb")
    {
        uint32_t version = 0;
        if (!cursor.U32(version))
            return kArchiveReadError;
        // Under this signature version 6 has the current layout; the other versions have the older
        // stream layout.
        if (version == 6)
            return ReadCurrentHeader(baseOffset, true);
        return ReadLegacyStreamHeader(baseOffset, true);
    }
    if (signature == "OrvexRaw")
        return ReadLegacyStreamHeader(baseOffset, false);
    if (signature == "OrvexArchive")
        return ReadLegacyArchiveHeader(baseOffset);
    return kArchiveUnsupported;
}

// Runs parse on a growing window until it stops asking for more. With 10000 bytes available the
// windows are 4096, 8192 and 10000 bytes, and a further request is a read error. As parse starts
// over each time, it must overwrite what an earlier round left behind.
template <class Parse> int32_t ArchiveStorageReader::ParseFileWindow(uint64_t position, Parse parse)
{
    if (position >= m_FileSize)
        return kArchiveReadError;
    const uint64_t available = m_FileSize - position;
    uint64_t window = std::min<uint64_t>(kFirstWindow, available);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (;;)
    {
        bytes.resize_uninitialized(static_cast<size_t>(window));
        if (!ReadFileAt(position, window, bytes.data()))
            return kArchiveReadError;
        // A new cursor is needed in each round: the resize may have moved the bytes, and the old
        // cursor has failed.
        ByteCursor cursor(bytes.data(), bytes.size());
        const int32_t status = parse(cursor);
        if (status != kArchiveNeedMore)
            return status;
        if (window == available)
            return kArchiveReadError; // the file ends inside the layout
        // Tested after the parse, so a window of exactly the limit still gets its one attempt.
        if (window >= kMaxTableWindow)
            return kArchiveUnsupported;
        window = std::min<uint64_t>(std::min<uint64_t>(window * 2, available), kMaxTableWindow);
    }
}

// Describes the whole data as a single streamed block, packed with LZMA for web and stored plain
// otherwise. m_DirectoryRead stays unset, which makes Open look for the directory inside the
// stream.
int32_t ArchiveStorageReader::ReadLegacyStreamHeader(uint64_t baseOffset, bool web)
{
    ArchiveHeader& h = m_Header;
    uint32_t headerSize = 0;
    uint32_t blockSize = 0;
    uint64_t parsedLength = 0;
    const int32_t status =
        ParseFileWindow(baseOffset,
                        [&](ByteCursor& c) -> int32_t
                        {
                            uint32_t ignored = 0, streamCount = 0, pairCount = 0;
                            uint8_t hash[16];
                            c.String(h.signature, 16);
                            c.U32(h.formatVersion);
                            c.String(h.playerVersion, kMaxHeaderText);
                            c.String(h.engineVersion, kMaxHeaderText);
                            // From version 4 on, a 16-byte hash and one more word stand between
                            // the texts and the sizes. Neither is kept, but they must be read past
                            // for the later fields to line up.
                            if (h.formatVersion >= 4)
                            {
                                c.Bytes(hash, sizeof(hash));
                                c.U32(ignored);
                            }
                            c.U32(ignored);
                            c.U32(headerSize);
                            c.U32(streamCount);
                            c.U32(pairCount);
                            // One check covers all reads above, since a failed cursor stays
                            // failed. A window that ended too early is retried, a text without a
                            // NUL in its limit is refused.
                            if (!c.Ok())
                                return c.RanOut() ? kArchiveNeedMore : kArchiveUnsupported;
                            // Only the last pair describes the data; there must be one.
                            if (pairCount == 0 || pairCount > kMaxLegacyPairs || streamCount > pairCount)
                                return kArchiveUnsupported;
                            // Three pairs mean 2 * 8 = 16 bytes to skip; the second word of the
                            // last pair is the unpacked size. The limit on pairCount keeps the
                            // product small.
                            if (!c.Skip(size_t(pairCount - 1) * 8) || !c.U32(ignored) || !c.U32(blockSize))
                                return kArchiveNeedMore;
                            // Stays 0 for version 1, which does not have the field.
                            uint32_t completeSize = 0;
                            if (h.formatVersion >= 2)
                                c.U32(completeSize);
                            if (h.formatVersion >= 3)
                                c.U32(ignored);
                            if (!c.Ok())
                                return kArchiveNeedMore;
                            h.archiveSize = completeSize;
                            parsedLength = c.Position();
                            return kArchiveOk;
                        });
    if (status != kArchiveOk)
        return status;
    // The data starts where the header says, which must lie after the fields
    // just read and inside the file.
    if (headerSize < parsedLength || headerSize > m_FileSize - baseOffset)
        return kArchiveUnsupported;
    m_Layout = web ? kArchiveLayoutLegacyWeb : kArchiveLayoutLegacyRaw;
    m_DataStart = baseOffset + headerSize;
    m_Position = m_DataStart;
    const uint64_t stored = m_FileSize - m_DataStart;
    ArchiveBlock block;
    block.uncompressedSize = blockSize;
    block.flags =
        static_cast<uint16_t>(uint32_t(kArchiveBlockStreamed) | uint32_t(web ? kCompressionLzma : kCompressionNone));
    // The stored LZMA stream runs to the end of the file: its packed length is
    // not in the header, and the unpacked length bounds it only loosely.
    block.compressedSize = web ? static_cast<uint32_t>(std::min<uint64_t>(stored, 0xFFFFFFFFu)) : blockSize;
    // The packed stream starts with 5 property bytes and an 8-byte size, and ReadRaw hides the
    // size from the decoder. The block's packed length must shrink to match: 1000 stored bytes
    // become 992.
    if (web && block.compressedSize > 8)
    {
        m_SkipSizeField = true;
        block.compressedSize -= 8;
    }
    m_Blocks.resize_uninitialized(1);
    m_Blocks[0] = block;
    return ValidateLayout();
}

// Follows two links: the signature is followed by the offset of the header, and the header gives
// the offset of the tables counted from itself. The data start found in the tables counts from
// baseOffset again.
int32_t ArchiveStorageReader::ReadLegacyArchiveHeader(uint64_t baseOffset)
{
    ArchiveHeader& h = m_Header;
    uint64_t headerOffset = 0;
    int32_t status = ParseFileWindow(baseOffset,
                                     [&](ByteCursor& c) -> int32_t
                                     {
                                         c.String(h.signature, 16);
                                         c.U64(headerOffset);
                                         return c.Ok() ? kArchiveOk : kArchiveNeedMore;
                                     });
    if (status != kArchiveOk)
        return status;
    // The offset is a full 64-bit number from the file. Once this check has passed, adding
    // baseOffset to it cannot wrap.
    if (headerOffset >= m_FileSize - baseOffset)
        return kArchiveReadError;
    uint32_t tableOffset = 0;
    status = ParseFileWindow(baseOffset + headerOffset,
                             [&](ByteCursor& c) -> int32_t
                             {
                                 uint32_t ignored = 0;
                                 if (!c.U32(h.formatVersion))
                                     return kArchiveNeedMore;
                                 if (h.formatVersion != 5)
                                     return kArchiveUnsupported;
                                 c.String(h.playerVersion, kMaxHeaderText);
                                 c.String(h.engineVersion, kMaxHeaderText);
                                 c.Bytes(h.hash, sizeof(h.hash));
                                 c.U32(ignored);
                                 c.U32(ignored);
                                 c.U32(tableOffset);
                                 if (!c.Ok())
                                     return c.RanOut() ? kArchiveNeedMore : kArchiveUnsupported;
                                 return kArchiveOk;
                             });
    if (status != kArchiveOk)
        return status;
    const uint64_t tables = headerOffset + tableOffset;
    if (tables >= m_FileSize - baseOffset)
        return kArchiveReadError;
    uint32_t dataStart = 0;
    status = ParseFileWindow(
        baseOffset + tables,
        [&](ByteCursor& c) -> int32_t
        {
            uint32_t nodeCount = 0;
            if (!c.U32(dataStart) || !c.U32(nodeCount))
                return kArchiveNeedMore;
            // The largest window holds 64 MiB / 21 = 3195660 of the smallest nodes, so a greater
            // count is refused before the list is sized.
            if (nodeCount > kMaxTableWindow / kMinNodeRecordSize)
                return kArchiveUnsupported;
            // This may run again with a longer window, so the list is built anew rather than
            // extended.
            m_Nodes.resize_initialized(nodeCount, ArchiveNode());
            for (ArchiveNode& n : m_Nodes)
            {
                if (!c.U64(n.offset) || !c.U64(n.size) || !c.U32(n.flags) || !c.String(n.path, kMaxNodePath))
                    return c.RanOut() ? kArchiveNeedMore : kArchiveUnsupported;
            }
            uint32_t blockCount = 0;
            if (!c.U32(blockCount))
                return kArchiveNeedMore;
            // An archive without blocks is accepted, but Read then returns false for every offset.
            if (blockCount == 0)
            {
                m_Blocks.clear();
                return kArchiveOk;
            }
            if (blockCount >= kMaxTableWindow / 24)
                return kArchiveUnsupported;
            // Both offset tables hold one entry more than there are blocks; the
            // last one only closes the final block.
            const size_t records = size_t(blockCount) + 1;
            // Each record takes 8 bytes in the table of unpacked starts and 8 + 4 + 4 in the table
            // of stored offsets, flags included. With this many bytes present, the unchecked reads
            // below cannot fail.
            if (c.Remaining() < records * 24)
                return kArchiveNeedMore;
            dynamic_array<uint64_t> starts(kMemTempAlloc);
            starts.resize_uninitialized(records);
            for (uint64_t& start : starts)
                c.U64(start);
            m_Blocks.resize_uninitialized(blockCount);
            uint64_t previousStored = 0;
            for (size_t i = 0; i < records; ++i)
            {
                uint64_t stored = 0;
                uint32_t compression = 0, streamFlag = 0;
                c.U64(stored);
                c.U32(compression);
                c.U32(streamFlag);
                // Blocks lie back to back from the data start, in order.
                if (i == 0 ? (stored != 0 || starts[0] != 0)
                           : (stored < previousStored || starts[i] < starts[i - 1] ||
                              stored - previousStored > 0xFFFFFFFFu || starts[i] - starts[i - 1] > 0xFFFFFFFFu))
                    return kArchiveUnsupported;
                // Sizes are differences between neighbours, so record i completes block i - 1.
                // Stored offsets 0, 300, 500 with unpacked starts 0, 1000, 1400 give blocks of 300
                // packed to 1000 unpacked and 200 to 400 bytes.
                if (i > 0)
                {
                    ArchiveBlock& b = m_Blocks[i - 1];
                    b.uncompressedSize = static_cast<uint32_t>(starts[i] - starts[i - 1]);
                    b.compressedSize = static_cast<uint32_t>(stored - previousStored);
                }
                if (i < blockCount)
                    m_Blocks[i].flags = static_cast<uint16_t>((compression & kArchiveBlockCompressionMask) |
                                                              ((streamFlag & 1) ? kArchiveBlockStreamed : 0));
                previousStored = stored;
            }
            return kArchiveOk;
        });
    if (status != kArchiveOk)
        return status;
    m_Layout = kArchiveLayoutLegacyArchive;
    // The nodes came with the tables, so Open must not search the stream for a directory.
    m_DirectoryRead = true;
    m_DataStart = baseOffset + dataStart;
    m_Position = m_DataStart;
    return ValidateLayout();
}

// Parses the fixed header, then fetches and unpacks the blocks info, which lies either right
// behind the header or at the end of the archive. m_DataStart ends up at the first packed block.
int32_t ArchiveStorageReader::ReadCurrentHeader(uint64_t baseOffset, bool longSignature)
{
    const uint64_t available = m_FileSize - baseOffset;
    dynamic_array<uint8_t> head(kMemFile);
    // The fields parsed from this need at most 17 + 4 + 2 * 257 + 20 = 555 bytes, so a full probe
    // cannot run out. That is why a failed text below means a bad archive with a full probe and a
    // cut-off file with a shorter one.
    head.resize_uninitialized(static_cast<size_t>(std::min<uint64_t>(kHeaderProbeSize, available)));
    if (!ReadFileAt(baseOffset, head.size(), head.data()))
        return kArchiveReadError;
    ByteCursor cursor(head.data(), head.size());
    ArchiveHeader& h = m_Header;
    if (!cursor.String(h.signature, 16) || !cursor.U32(h.formatVersion))
        return kArchiveReadError;
    if (h.formatVersion >= 7)
        return kArchiveUnsupported;
    if (!cursor.String(h.playerVersion, kMaxHeaderText) || !cursor.String(h.engineVersion, kMaxHeaderText))
        return head.size() < kHeaderProbeSize ? kArchiveReadError : kArchiveUnsupported;
    if (!cursor.U64(h.archiveSize) || !cursor.U32(h.compressedBlocksInfoSize) ||
        !cursor.U32(h.uncompressedBlocksInfoSize) || !cursor.U32(h.flags))
        return kArchiveReadError;
    // Besides refusing odd sizes, this lets the one limit on the unpacked size below bound the
    // packed buffer as well.
    if (h.uncompressedBlocksInfoSize < h.compressedBlocksInfoSize)
        return kArchiveUnsupported;
    // The total size is 0 or what the archive holds: a larger claim is a
    // damaged or cut-off archive, not one to serve files from.
    if (h.archiveSize > available)
        return kArchiveReadError;
    // Must happen before ArchiveHeaderSize is called, which picks its formula by this flag.
    if (longSignature)
        h.flags |= kArchiveLongSignature;
    if (h.uncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return kArchiveUnsupported;

    const uint64_t headerSize = ArchiveHeaderSize(h);
    uint64_t infoPosition = headerSize;
    uint64_t dataOffset = headerSize + h.compressedBlocksInfoSize;
    // With a header of 50 bytes, 200 bytes of packed info and an archive size of 10000, the info
    // normally lies at 50 and the data at 250. With this flag the info lies at 9800 and the data
    // at 50.
    if (h.flags & kArchiveBlocksInfoAtEnd)
    {
        // The position is counted back from the archive size, so a size of 0 cannot be used here,
        // and the info must not reach into the header.
        if (h.archiveSize == 0 || h.archiveSize < h.compressedBlocksInfoSize ||
            h.archiveSize - h.compressedBlocksInfoSize < headerSize)
            return kArchiveReadError;
        infoPosition = h.archiveSize - h.compressedBlocksInfoSize;
        dataOffset = headerSize;
    }
    if (infoPosition > available || h.compressedBlocksInfoSize > available - infoPosition)
        return kArchiveReadError;

    const int32_t compression = static_cast<int32_t>(h.flags & kArchiveCompressionMask);
    dynamic_array<uint8_t> stored(kMemFile);
    stored.resize_uninitialized(h.compressedBlocksInfoSize);
    if (!ReadFileAt(baseOffset + infoPosition, stored.size(), stored.data()))
        return kArchiveReadError;
    int32_t status;
    if (compression == kCompressionNone)
    {
        status = ParseBlocksInfo(stored.data(), stored.size());
    }
    else
    {
        // Used for this one call and deleted before the result is examined, so the error return
        // below does not leak it.
        IDecompressor* decompressor = CreateDecompressor(compression, kMemFile);
        if (decompressor == nullptr)
            return kArchiveUnsupported;
        dynamic_array<uint8_t> info(kMemFile);
        info.resize_uninitialized(h.uncompressedBlocksInfoSize);
        size_t srcSize = stored.size();
        size_t dstSize = info.size();
        const bool ok = decompressor->Decompress(stored.data(), &srcSize, info.data(), &dstSize);
        DeleteWithLabel(decompressor, kMemFile);
        // A shorter output would leave uninitialized bytes at the end of the buffer for the parser
        // to read.
        if (!ok || dstSize != h.uncompressedBlocksInfoSize)
            return kArchiveReadError;
        status = ParseBlocksInfo(info.data(), info.size());
    }
    if (status != kArchiveOk)
        return status;
    m_DataStart = baseOffset + dataOffset;
    m_Position = m_DataStart;
    return ValidateLayout();
}

// Gets the complete info at once, so there is no second attempt with more bytes as in the window
// parsers: a cursor that runs out means the archive is refused.
int32_t ArchiveStorageReader::ParseBlocksInfo(const uint8_t* data, size_t size)
{
    ByteCursor cursor(data, size);
    uint32_t blockCount = 0;
    if (!cursor.Bytes(m_Header.hash, sizeof(m_Header.hash)) || !cursor.U32(blockCount))
        return kArchiveUnsupported;
    // With 100 bytes left at most 10 blocks are possible. Once this holds, the reads in the loop
    // cannot fail, which is why their results are not looked at.
    if (blockCount > cursor.Remaining() / kBlockRecordSize)
        return kArchiveUnsupported;
    m_Blocks.resize_uninitialized(blockCount);
    for (ArchiveBlock& b : m_Blocks)
    {
        cursor.U32(b.uncompressedSize);
        cursor.U32(b.compressedSize);
        cursor.U16(b.flags);
    }
    // Without this flag m_DirectoryRead stays false and Open goes on to search the stream for the
    // directory.
    if (m_Header.flags & kArchiveDirectoryInBlocksInfo)
    {
        uint32_t nodeCount = 0;
        if (!cursor.U32(nodeCount) || nodeCount > cursor.Remaining() / kMinNodeRecordSize)
            return kArchiveUnsupported;
        m_Nodes.resize_initialized(nodeCount, ArchiveNode());
        for (ArchiveNode& n : m_Nodes)
        {
            if (!cursor.U64(n.offset) || !cursor.U64(n.size) || !cursor.U32(n.flags) ||
                !cursor.String(n.path, kMaxNodePath))
                return kArchiveUnsupported;
        }
        m_DirectoryRead = true;
    }
    return kArchiveOk;
}

// Checks that the tables describe bytes the file really holds and sizes this
// reader can honour, so that no later read works from a lie.
int32_t ArchiveStorageReader::ValidateLayout()
{
    uint64_t storedLength = 0;
    for (const ArchiveBlock& b : m_Blocks)
    {
        const int32_t id = b.flags & kArchiveBlockCompressionMask;
        if (id > kCompressionLz4HC)
        {
            ErrorString(FormatString("Decompressing this format (%d) is not supported on this platform.", id).c_str());
            return kArchiveUnsupported;
        }
        // Stored bytes are served straight from the file by position.
        if (id == kCompressionNone && b.compressedSize != b.uncompressedSize)
            return kArchiveUnsupported;
        // LZ4 has no piecewise decoder: such a block could never be read.
        if ((b.flags & kArchiveBlockStreamed) && (id == kCompressionLz4 || id == kCompressionLz4HC))
            return kArchiveUnsupported;
        if (!(b.flags & kArchiveBlockStreamed) && b.uncompressedSize > kMaxWholeBlockSize)
            return kArchiveUnsupported;
        // LZ4 cannot expand more than 255 to 1; a block that claims more is damaged.
        if ((id == kCompressionLz4 || id == kCompressionLz4HC) &&
            b.uncompressedSize > uint64_t(b.compressedSize) * 255 + 16)
            return kArchiveUnsupported;
        storedLength += b.compressedSize;
    }
    // The hidden size field was taken off the block's packed length but still occupies 8 bytes of
    // the file.
    if (m_SkipSizeField)
        storedLength += 8;
    // The first test keeps the subtraction in the second from wrapping. ReadRaw adds offsets to
    // m_DataStart without checking them again.
    if (m_DataStart > m_FileSize || storedLength > m_FileSize - m_DataStart)
        return kArchiveReadError;
    return kArchiveOk;
}

// Comparing with what is left after the offset avoids an overflowing sum. In a stream of 100 bytes
// a node at 90 may hold 10 bytes but not 11, and an empty node at 100 is accepted.
int32_t ArchiveStorageReader::ValidateNodes()
{
    const uint64_t streamLength = GetStreamLength();
    for (const ArchiveNode& n : m_Nodes)
    {
        if (n.offset > streamLength || n.size > streamLength - n.offset)
            return kArchiveUnsupported;
    }
    return kArchiveOk;
}

// Counts the users of the file and opens it for the first one. Each successful call needs a
// ReleaseFile, since the file can be closed just when the count is back at 0.
bool ArchiveStorageReader::AcquireFile()
{
    MutexLockGuard guard(m_OpenMutex);
    if (m_OpenCount++ == 0 || !m_File.IsOpen())
    {
        if (!m_File.Open(m_Entry, kFileRead))
        {
            ErrorString(FormatString("Unable to open archive file: %s", m_Entry.GetPath()).c_str());
            return false;
        }
        // Runs with m_OpenMutex held, as do ReadRaw and MappedRange when they look at the mapping.
        MapFile();
    }
    return true;
}

// An archive on the device's own file system is also mapped: stored bytes are
// then read from memory, and whole blocks decode straight from the mapping
// without a copy of their packed bytes. Without a mapping every read goes
// through the open file. The mapping lives as long as the reader (it keeps
// no descriptor open), so reopening an idle archive costs no new mapping.
void ArchiveStorageReader::MapFile()
{
    FileSystemHandler* handler = m_Entry.m_Handler;
    if (m_Mapped != nullptr)
    {
        if (m_File.Size() == m_MappedSize)
            return;
        UnmapFile();
    }
    if (handler == nullptr || !handler->MapsToLocalPaths(m_Entry.GetPath()))
        return;
    const CoreString local = handler->ToLocalPath(m_Entry.GetPath());
    const int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    // mmap refuses a length of 0, and st_size is a usable length just for regular files.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
        // MAP_POPULATE reads the pages in ahead, which spares later reads the page faults. A
        // failure yields MAP_FAILED rather than null, and the reader then simply goes on without a
        // mapping.
        void* at = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (at != MAP_FAILED)
        {
            m_Mapped = static_cast<const uint8_t*>(at);
            m_MappedSize = static_cast<uint64_t>(info.st_size);
        }
    }
    close(fd);
}

// Resets both fields, so a second call does nothing.
void ArchiveStorageReader::UnmapFile()
{
    if (m_Mapped != nullptr)
        munmap(const_cast<uint8_t*>(m_Mapped), static_cast<size_t>(m_MappedSize));
    m_Mapped = nullptr;
    m_MappedSize = 0;
}

// Points straight at packed bytes, or returns null when the caller has to copy them through
// ReadRaw: without a mapping, for a range past its end, or when a skipped size field splits the
// stream in the file.
const uint8_t* ArchiveStorageReader::MappedRange(uint64_t offset, uint64_t size)
{
    MutexLockGuard guard(m_OpenMutex);
    if (m_Mapped == nullptr || m_SkipSizeField || m_DataStart > m_MappedSize)
        return nullptr;
    const uint64_t available = m_MappedSize - m_DataStart;
    if (offset > available || size > available - offset)
        return nullptr;
    return m_Mapped + m_DataStart + offset;
}

void ArchiveStorageReader::ReleaseFile()
{
    if (!m_CloseWhenIdle)
        return;
    MutexLockGuard guard(m_OpenMutex);
    if (m_OpenCount > 0 && --m_OpenCount == 0)
    {
        // The mapping holds no descriptor and stays for the next user; it is
        // renewed when the file turns out to have changed size.
        if (m_File.IsOpen())
            m_File.Close();
        // This takes m_CacheMutex while m_OpenMutex is held. Code that holds m_CacheMutex must
        // therefore not call anything that takes m_OpenMutex, or two threads can block each other.
        FreeCachedBlocks();
    }
}

// ---------------------------------------------------------------------------
// 3. Raw reads and the public read
bool ArchiveStorageReader::ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // The offset counts packed bytes from the data start. Reaching the end of the file is not a
    // failure: the call returns true with a smaller count, which callers must compare with what
    // they wanted.
    MutexLockGuard guard(m_OpenMutex);
    *bytesRead = 0;
    if (!m_File.IsOpen())
        return false;
    if (m_Mapped != nullptr && !m_SkipSizeField)
    {
        // With 1000 bytes mapped, the data at 100 and a read of 100 bytes at offset 850, the copy
        // starts at 950 and is cut to 50 bytes.
        const uint64_t at = m_DataStart + offset;
        const uint64_t n = at >= m_MappedSize ? 0 : std::min(size, m_MappedSize - at);
        if (n > 0)
            memcpy(buffer, m_Mapped + at, static_cast<size_t>(n));
        *bytesRead = n;
        m_Position = at + n;
        return true;
    }
    if (m_SkipSizeField)
    {
        // The decoder sees the 5 property bytes followed directly by the
        // stream: every later offset lies 8 bytes further into the file.
        uint8_t* out = static_cast<uint8_t*>(buffer);
        uint64_t total = 0;
        // A read of 10 bytes at offset 3 takes bytes 3 and 4 from behind the data start, then the
        // other 8 from 5 + 8 = 13 bytes behind it.
        if (offset < 5)
        {
            const uint64_t head = std::min<uint64_t>(size, 5 - offset);
            uint64_t got = 0;
            if (!m_File.ReadAt(m_DataStart + offset, head, out, &got))
                return false;
            total = got;
            if (got < head)
            {
                *bytesRead = total;
                return true;
            }
        }
        if (total < size)
        {
            uint64_t got = 0;
            const uint64_t from = offset + total;
            if (!m_File.ReadAt(m_DataStart + from + 8, size - total, out + total, &got))
                return false;
            total += got;
        }
        *bytesRead = total;
        m_Position = m_DataStart + offset + 8 + total;
        return true;
    }
    const bool ok = m_File.ReadAt(m_DataStart + offset, size, buffer, bytesRead);
    m_Position = m_DataStart + offset + *bytesRead;
    return ok;
}

// May cross blocks and returns true with a smaller count when the stream ends first. An offset at
// or past the end returns false, and so does a failed block, in which case bytes already copied
// are not reported.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    if (m_Blocks.empty() || offset >= GetStreamLength())
        return false;
    const uint64_t* starts = m_UncompressedStarts.data();
    // Finds the first start greater than the offset and steps back one. With starts 0, 100, 150,
    // offset 99 gives block 0 and offset 100 gives block 1; an empty block at the offset is passed
    // over.
    uint32_t block =
        static_cast<uint32_t>(std::upper_bound(starts, starts + m_UncompressedStarts.size(), offset) - starts - 1);
    uint64_t total = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (; block < m_Blocks.size() && total < size; ++block)
    {
        // Just the first block can be entered in the middle; each later one is read from its
        // beginning.
        const uint64_t inBlock = total == 0 ? offset - starts[block] : 0;
        const uint64_t want = std::min<uint64_t>(size - total, m_Blocks[block].uncompressedSize - inBlock);
        uint64_t got = 0;
        if (!ReadFromBlock(block, inBlock, want, out + total, &got))
            return false;
        total += got;
        if (got == 0 || got < want)
            break;
    }
    if (total > 0 && !m_DirectoryRead)
        CollectDirectory(offset, out, total);
    *bytesRead = total;
    return true;
}

// The range must lie inside the block, which Read ensures. Packed data that ends early gives true
// with fewer bytes, while a negative status from reading or decoding gives false.
bool ArchiveStorageReader::ReadFromBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, uint8_t* buffer,
                                         uint64_t* bytesRead)
{
    *bytesRead = 0;
    const ArchiveBlock& b = m_Blocks[blockIndex];
    const int32_t id = b.flags & kArchiveBlockCompressionMask;
    if (id == kCompressionNone)
        return ReadRaw(m_CompressedStarts[blockIndex] + offsetInBlock, size, buffer, bytesRead);
    // A read that wants a whole block decodes it straight into the caller's
    // buffer: no cached copy is made, and none would be used again by a
    // reader that already has every byte of it.
    if (offsetInBlock == 0 && size == b.uncompressedSize && !(b.flags & kArchiveBlockStreamed))
    {
        const int32_t status = DecodeInto(blockIndex, buffer);
        if (status == 0)
            *bytesRead = size;
        return status >= 0;
    }

    int32_t status = 0;
    // The slot found or loaded comes with its user count raised, and must be handed back through
    // ReleaseCachedBlock on every path below.
    CachedBlock* cb = FindCachedBlock(blockIndex, offsetInBlock);
    if (cb == nullptr)
        cb = LoadBlock(blockIndex, &status);
    // A block whose packed bytes end early has status 1, which makes this an empty read and not an
    // error.
    if (cb == nullptr)
        return status >= 0;
    uint64_t copied = 0;
    while (copied < size)
    {
        // For a streamed block the window may still lie before the wanted offset; DecodeMore then
        // throws it away and decodes the next one. Reaching offset 200000 from the start takes
        // four pieces of 65536 bytes. A block decoded whole covers its full range at once.
        const uint64_t at = offsetInBlock + copied;
        if (at >= cb->start && at < cb->start + cb->held)
        {
            const uint64_t n = std::min(size - copied, cb->start + cb->held - at);
            memcpy(buffer + copied, cb->data.data() + (at - cb->start), n);
            copied += n;
        }
        else
        {
            status = DecodeMore(cb);
            if (status != 0)
                break;
        }
    }
    if (status < 0)
    {
        // The decoder state is spoiled; a later read starts the block afresh.
        MutexLockGuard guard(m_CacheMutex);
        ResetCachedBlock(cb, -1);
    }
    ReleaseCachedBlock(cb);
    *bytesRead = copied;
    return status >= 0;
}

// ---------------------------------------------------------------------------
// 4. Block pool and decoding
IDecompressor* ArchiveStorageReader::GetDecompressor(int32_t compressionType)
{
    // Each id gets one decompressor, made at first need and shared by all blocks. ResetCachedBlock
    // and FreeCachedBlocks call this with m_CacheMutex already held, so the mutex must let its
    // owner lock it again.
    if (compressionType <= 0 || compressionType > 4)
        return nullptr;
    MutexLockGuard guard(m_CacheMutex);
    IDecompressor*& d = m_Decompressors[compressionType];
    if (d == nullptr)
        d = CreateDecompressor(compressionType, kMemFile);
    return d;
}

// Returns a slot with its user count raised, and for a streamed block with busy set as well. The
// caller must not hold m_CacheMutex, since the wait below unlocks it just once.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock)
{
    MutexLockGuard guard(m_CacheMutex);
    for (CachedBlock* cb : m_CachedBlocks)
    {
        if (cb->index != static_cast<int32_t>(blockIndex))
            continue;
        if (!cb->streamed)
        {
            // Someone may still be decoding it: wait for them rather than
            // decoding the same block twice.
            cb->users.fetch_add(1, std::memory_order_seq_cst);
            // The lock is dropped during the wait because the decoding thread may need it to
            // finish. The user count raised above keeps the slot from being reused meanwhile. The
            // loop over the list is not resumed afterwards, as the list may have changed.
            while (cb->busy.load(std::memory_order_seq_cst) != 0)
            {
                m_CacheMutex.Unlock();
                ThreadSleep(0.01);
                m_CacheMutex.Lock();
            }
            // The decode waited for may have failed, in which case LoadBlock has set the index to
            // -1. The caller then loads the block itself.
            if (cb->index != static_cast<int32_t>(blockIndex))
            {
                cb->users.fetch_sub(1, std::memory_order_seq_cst);
                return nullptr;
            }
            cb->stamp = ++m_StampCounter;
            return cb;
        }
        int32_t expected = 0;
        // A streamed slot serves one reader at a time. While it is taken, a second reader passes
        // it over and may decode the same block in a slot of its own.
        if (!cb->busy.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            continue;
        // The upper bound is included so that a sequential reader can carry on with DecodeMore. A
        // window from 65536 up to 131072 accepts offset 131072 but not 60000, because the decoder
        // cannot go back.
        if (cb->start <= offsetInBlock && offsetInBlock <= cb->start + cb->held)
        {
            cb->users.fetch_add(1, std::memory_order_seq_cst);
            cb->stamp = ++m_StampCounter;
            return cb;
        }
        cb->busy.store(0, std::memory_order_seq_cst);
    }
    return nullptr;
}

// Reuses the free slot that was used longest ago and adds a new one when none is free, so the pool
// grows with the number of blocks in use at once. Returns null when the block could not be
// decoded, with the reason in status.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::LoadBlock(uint32_t blockIndex, int32_t* status)
{
    CachedBlock* victim = nullptr;
    {
        MutexLockGuard guard(m_CacheMutex);
        for (CachedBlock* cb : m_CachedBlocks)
        {
            if (cb->users.load(std::memory_order_seq_cst) != 0)
                continue;
            int32_t expected = 0;
            if (!cb->busy.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
                continue;
            if (cb->users.load(std::memory_order_seq_cst) != 0)
            {
                cb->busy.store(0, std::memory_order_seq_cst);
                continue;
            }
            // The best candidate so far keeps its busy flag, and a slot that loses the comparison
            // gets it cleared again.
            if (victim == nullptr || cb->stamp < victim->stamp)
            {
                if (victim)
                    victim->busy.store(0, std::memory_order_seq_cst);
                victim = cb;
            }
            else
            {
                cb->busy.store(0, std::memory_order_seq_cst);
            }
        }
        if (victim == nullptr)
        {
            victim = NewWithLabel(CachedBlock, kMemFile);
            victim->busy.store(1, std::memory_order_seq_cst);
            m_CachedBlocks.push_back(victim);
        }
        // The index and the user count are set under the lock and before decoding, so that another
        // reader of a whole block finds this slot and waits for it.
        ResetCachedBlock(victim, static_cast<int32_t>(blockIndex));
        victim->users.store(1, std::memory_order_seq_cst);
    }
    const bool streamed = victim->streamed;
    *status = streamed ? DecodeMore(victim) : DecodeWhole(victim);
    // An incomplete whole block is of no use. A streamed block that ran out may still hold decoded
    // bytes, so it is kept with status 1.
    if (*status < 0 || (!streamed && *status == 1))
    {
        MutexLockGuard guard(m_CacheMutex);
        ResetCachedBlock(victim, -1);
        victim->users.fetch_sub(1, std::memory_order_seq_cst);
        victim->busy.store(0, std::memory_order_seq_cst);
        return nullptr;
    }
    // Lets waiting readers in. A streamed slot stays busy until its reader releases it.
    if (!streamed)
        victim->busy.store(0, std::memory_order_seq_cst);
    return victim;
}

// The decoded bytes stay in the slot for later reads. The caller must not touch the block after
// this, as another thread may take it over at once.
void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* block)
{
    MutexLockGuard guard(m_CacheMutex);
    block->users.fetch_sub(1, std::memory_order_seq_cst);
    if (block->streamed)
        block->busy.store(0, std::memory_order_seq_cst);
}

// Binds a slot to a block without decoding anything, or empties it for index -1. The caller holds
// m_CacheMutex and has the slot to itself.
void ArchiveStorageReader::ResetCachedBlock(CachedBlock* block, int32_t blockIndex)
{
    const bool newStreamed = blockIndex >= 0 && (m_Blocks[blockIndex].flags & kArchiveBlockStreamed) != 0;
    const int32_t newId = blockIndex >= 0 ? (m_Blocks[blockIndex].flags & kArchiveBlockCompressionMask) : -1;
    // A state for the same compression is kept and passed to CreateStreamState again below; one
    // for another compression must be destroyed by the decompressor that made it.
    if (block->streamState != nullptr && (!newStreamed || newId != block->stateCompression))
    {
        if (IDecompressor* d = GetDecompressor(block->stateCompression))
            d->DestroyStreamState(block->streamState);
        block->streamState = nullptr;
        block->stateCompression = -1;
    }
    block->index = blockIndex;
    block->streamed = newStreamed;
    block->start = 0;
    block->held = 0;
    // A state that could not be made is not reported here: DecodeMore finds it missing and returns
    // -1.
    if (newStreamed && newId != kCompressionNone)
    {
        IDecompressor* d = GetDecompressor(newId);
        if (d != nullptr && d->CreateStreamState(&block->streamState))
            block->stateCompression = newId;
    }
    block->input.clear();
    block->consumed = 0;
    block->readTotal = 0;
    block->stamp = ++m_StampCounter;
}

// Deletes the slots without looking at their user counts, so no reader may hold a block at this
// time.
void ArchiveStorageReader::FreeCachedBlocks()
{
    MutexLockGuard guard(m_CacheMutex);
    for (CachedBlock* cb : m_CachedBlocks)
    {
        if (cb->streamState != nullptr)
        {
            if (IDecompressor* d = GetDecompressor(cb->stateCompression))
                d->DestroyStreamState(cb->streamState);
        }
        DeleteWithLabel(cb, kMemFile);
    }
    m_CachedBlocks.clear();
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    MutexLockGuard guard(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Needs room for the full unpacked size at destination. Returns 0 when done, 1 when the packed
// bytes end early, -1 when decoding fails and -2 when the file cannot be read.
int32_t ArchiveStorageReader::DecodeInto(uint32_t blockIndex, uint8_t* destination)
{
    const ArchiveBlock& b = m_Blocks[blockIndex];
    IDecompressor* d = GetDecompressor(b.flags & kArchiveBlockCompressionMask);
    if (d == nullptr)
        return -1;
    // The caller holds the file, so the mapping stays while it decodes.
    if (const uint8_t* packed = MappedRange(m_CompressedStarts[blockIndex], b.compressedSize))
    {
        size_t srcSize = b.compressedSize;
        size_t dstSize = b.uncompressedSize;
        return d->Decompress(packed, &srcSize, destination, &dstSize) && dstSize == b.uncompressedSize ? 0 : -1;
    }
    // At least one byte is requested, so an empty block does not lead to an allocation of size
    // zero.
    uint8_t* input = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, b.compressedSize ? b.compressedSize : 1));
    uint64_t got = 0;
    int32_t status = 0;
    if (!ReadRaw(m_CompressedStarts[blockIndex], b.compressedSize, input, &got))
        status = -2;
    else if (got != b.compressedSize)
        status = 1;
    else
    {
        size_t srcSize = b.compressedSize;
        size_t dstSize = b.uncompressedSize;
        // The decoder may stop early without an error, so the produced size is compared as well.
        if (!d->Decompress(input, &srcSize, destination, &dstSize) || dstSize != b.uncompressedSize)
            status = -1;
    }
    ORVEX_FREE(kMemTempAlloc, input);
    return status;
}

// Returns the same codes as DecodeInto. It runs without m_CacheMutex, relying on the busy flag set
// by LoadBlock; held is set last, so a failed block does not claim any bytes.
int32_t ArchiveStorageReader::DecodeWhole(CachedBlock* block)
{
    const ArchiveBlock& b = m_Blocks[block->index];
    const int32_t id = b.flags & kArchiveBlockCompressionMask;
    IDecompressor* d = GetDecompressor(id);
    if (id != kCompressionNone && d == nullptr)
        return -1;
    block->data.resize_uninitialized(b.uncompressedSize);
    block->start = 0;
    block->held = 0;
    uint64_t got = 0;
    if (id == kCompressionNone || b.compressedSize == b.uncompressedSize)
    {
        if (!ReadRaw(m_CompressedStarts[block->index], b.compressedSize, block->data.data(), &got))
            return -2;
        if (got != b.compressedSize)
            return 1;
    }
    else
    {
        block->input.resize_uninitialized(b.compressedSize);
        if (!ReadRaw(m_CompressedStarts[block->index], b.compressedSize, block->input.data(), &got))
            return -2;
        if (got != b.compressedSize)
            return 1;
        size_t srcSize = b.compressedSize;
        size_t dstSize = b.uncompressedSize;
        if (!d->Decompress(block->input.data(), &srcSize, block->data.data(), &dstSize) ||
            dstSize != b.uncompressedSize)
            return -1;
        // The packed bytes are not needed once the block is complete.
        block->input.clear();
    }
    block->held = b.uncompressedSize;
    return 0;
}

// A stream's dictionary never needs to be larger than all it decodes to, as
// no match reaches further back than the start of the output; writers often
// ask for far more than a block holds. The properties are patched in our own
// copy of the input before the decoder allocates from them.
void ArchiveStorageReader::CapLzmaDictionary(uint8_t* properties, uint64_t uncompressedSize)
{
    const uint64_t cap = std::max<uint64_t>(uncompressedSize, 4096);
    // Bytes 1 to 4 of the LZMA properties hold the dictionary size, lowest byte first. For a block
    // of 100000 bytes, a stated 8 MiB is replaced by 100000, written as A0 86 01 00.
    const uint32_t dictionary = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                                uint32_t(properties[4]) << 24;
    if (dictionary <= cap)
        return;
    // The cast loses nothing: the cap is smaller than the 32-bit size it replaces.
    const uint32_t capped = static_cast<uint32_t>(cap);
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = uint8_t(capped >> (8 * i));
}

// Moves the window of a streamed block forward by one piece, replacing the bytes held before.
// Returns 0 for a full piece, 1 when the block or its input has ended, -1 for a decoding error and
// -2 for a read error. The caller must have the slot to itself.
int32_t ArchiveStorageReader::DecodeMore(CachedBlock* block)
{
    const ArchiveBlock& b = m_Blocks[block->index];
    const int32_t id = b.flags & kArchiveBlockCompressionMask;
    IDecompressor* d = GetDecompressor(id);
    if (id != kCompressionNone && (d == nullptr || block->streamState == nullptr))
        return -1;
    block->start += block->held;
    block->held = 0;
    // A block of 150000 bytes comes in pieces of 65536, 65536 and 18928 bytes; the next call finds
    // nothing left and returns 1.
    const uint64_t pieceLength = std::min<uint64_t>(b.uncompressedSize - block->start, kStreamPieceSize);
    if (pieceLength == 0)
        return 1;
    block->data.resize_uninitialized(static_cast<size_t>(pieceLength));
    const uint64_t blockStart = m_CompressedStarts[block->index];
    uint64_t produced = 0;
    int32_t status = 0;
    while (produced < pieceLength)
    {
        // Refills just when all input has been taken. The decoder may stop in the middle of it
        // when the piece is full, and the rest must then be kept for the next call.
        if (block->consumed == block->input.size() && block->readTotal < b.compressedSize)
        {
            const uint64_t n = std::min<uint64_t>(b.compressedSize - block->readTotal, kStreamPieceSize);
            block->input.resize_uninitialized(static_cast<size_t>(n));
            uint64_t got = 0;
            if (!ReadRaw(blockStart + block->readTotal, n, block->input.data(), &got) || got != n)
            {
                block->input.clear();
                block->consumed = 0;
                status = -2;
                break;
            }
            // The properties stand at the very start of the block, so the first input is the one
            // to patch, before the decoder sees it.
            if (block->readTotal == 0 && id == kCompressionLzma && n >= 5)
                CapLzmaDictionary(block->input.data(), b.uncompressedSize);
            block->readTotal += n;
            block->consumed = 0;
        }
        const uint64_t available = block->input.size() - block->consumed;
        // Tells the decoder that no further input follows and that this piece is the last one.
        const bool finish = block->readTotal == b.compressedSize && block->start + pieceLength == b.uncompressedSize;
        // On the last piece the decoder may still owe output after taking all input, so it is
        // called once more without any. Otherwise missing input means the packed data ended too
        // early.
        if (available == 0 && (id == kCompressionNone || !finish))
        {
            status = 1;
            break;
        }
        size_t inSize = static_cast<size_t>(available);
        size_t outSize = static_cast<size_t>(pieceLength - produced);
        if (id == kCompressionNone)
        {
            inSize = outSize = std::min(inSize, outSize);
            memcpy(block->data.data() + produced, block->input.data() + block->consumed, inSize);
        }
        else
        {
            if (!d->DecompressStream(block->streamState, block->input.data() + block->consumed, &inSize,
                                     block->data.data() + produced, &outSize, finish))
            {
                status = -1;
                break;
            }
            // Without progress on either side the loop would go on for ever.
            if (inSize == 0 && outSize == 0)
            {
                status = 1;
                break;
            }
        }
        block->consumed += inSize;
        produced += outSize;
    }
    // Bytes decoded before the data ran out are still good and are served; after an error none
    // are.
    block->held = status < 0 ? 0 : produced;
    return status;
}
