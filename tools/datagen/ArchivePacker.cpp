/*
 * Builds archives in memory, byte by byte, in one of three layouts chosen by the options' format.
 * In each of them the files are joined into one data stream, with a directory recording where each
 * file lies. The current layout and the older block archive cut that stream into blocks and pass
 * them through CompressArchiveBlock; the older stream layouts keep it whole, packed with LZMA for
 * web or plain for raw. Sizes and offsets that depend on later parts are patched in or computed
 * ahead, so field widths and order matter throughout. Integers are big-endian, except for the
 * unpacked length in the web layout.
 */
#include "tools/datagen/ArchivePacker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lz4.h>
#include <lz4hc.h>

extern "C"
{
#include <lzma/LzmaEnc.h>
}

namespace
{
// The LZMA encoder takes its memory through a pair of callbacks whose first argument is the
// allocator object; plain malloc and free need no state, so it is ignored.
void* WriterAlloc(void*, size_t size)
{
    return malloc(size);
}
void WriterFree(void*, void* address)
{
    free(address);
}
ISzAlloc g_WriterAlloc = {WriterAlloc, WriterFree};

// High byte first: 0x1234 is stored as 12 34. The wider variants follow the same order.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int s = 56; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
// The terminating NUL is written too, since strings carry no length; a text takes strlen + 1
// bytes.
void PutString(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + strlen(text) + 1);
}

// The length depends only on webSignature, not on the numbers passed, because each number has a
// fixed width. BuildArchive relies on this to measure the header before it knows the total size.
// DescribeArchive repeats the string lengths as constants, so a changed string must be changed
// there as well.
std::vector<uint8_t> HeaderBytes(const ArchiveWriterOptions& o, uint64_t archiveSize, uint32_t compressedInfo,
                                 uint32_t uncompressedInfo, uint32_t flags)
{
    std::vector<uint8_t> h;
    PutString(h, o.webSignature ? "OrvexWeb" : "OrvexFS");
    PutU32(h, o.formatVersion);
    PutString(h, "5.x.x");
    PutString(h, "7.3.0f1");
    PutU64(h, archiveSize);
    PutU32(h, compressedInfo);
    PutU32(h, uncompressedInfo);
    PutU32(h, flags);
    // With the long-signature flag the reader counts one byte more for the
    // signature than "OrvexWeb" and its NUL take; the pad keeps the blocks
    // info where the reader looks for it.
    if (o.webSignature)
        h.push_back(0);
    return h;
}
} // namespace

// Packs one block with codec 0 (stored), 1 (LZMA), 2 (LZ4) or 3 (LZ4 HC). A codec error or an
// unknown id gives an empty vector, which callers take as failure; storing an empty input gives
// the same result.
std::vector<uint8_t> CompressArchiveBlock(int compression, const uint8_t* data, size_t size, int lzmaLevel)
{
    std::vector<uint8_t> out;
    if (compression == 0)
        return std::vector<uint8_t>(data, data + size);
    if (compression == 2 || compression == 3)
    {
        // compressBound is LZ4's worst case, so even data that grows fits; the buffer is cut to
        // the real length afterwards, or to nothing when the call reports 0.
        out.resize(LZ4_compressBound(int(size)));
        const int n = compression == 2
                          ? LZ4_compress_default((const char*)data, (char*)out.data(), int(size), int(out.size()))
                          : LZ4_compress_HC((const char*)data, (char*)out.data(), int(size), int(out.size()), 9);
        out.resize(n > 0 ? size_t(n) : 0);
        return out;
    }
    if (compression == 1)
    {
        CLzmaEncProps props;
        // Init fills in the defaults, so it has to come before the level and the dictionary size
        // are set.
        LzmaEncProps_Init(&props);
        props.level = lzmaLevel;
        props.dictSize = 1 << 20;
        // Leaves room for output larger than the input: 3000 bytes get 3000 + 1000 + 256, plus the
        // properties. If that is still too small, the encoder returns an error and the result is
        // empty.
        out.resize(size + size / 3 + 256 + LZMA_PROPS_SIZE);
        SizeT propsSize = LZMA_PROPS_SIZE;
        SizeT destLen = out.size() - LZMA_PROPS_SIZE;
        // The properties go to the front and the raw stream right behind them. destLen holds the
        // capacity going in and the packed length coming out. No end mark is requested and no
        // length is stored here, so the caller must record the unpacked size for the decoder.
        const SRes res = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &destLen, data, size, &props, out.data(), &propsSize,
                                    0, nullptr, &g_WriterAlloc, &g_WriterAlloc);
        if (res != SZ_OK || propsSize != LZMA_PROPS_SIZE)
            return {};
        out.resize(destLen + LZMA_PROPS_SIZE);
        return out;
    }
    return {};
}

namespace
{
void PutU64LE(std::vector<uint8_t>& out, uint64_t v)
{
    for (int s = 0; s < 64; s += 8)
        out.push_back(uint8_t(v >> s));
}
// Overwrites four bytes already in `out`, used to fill in sizes that are known only after the
// fields behind them are written.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The data of the older stream layouts: the directory (count, then path,
// offset and size per file, offsets from the start of the data) followed by
// the files. Folders have no entry of their own.
std::vector<uint8_t> LegacyStreamData(const std::vector<ArchiveWriterFile>& files)
{
    std::vector<const ArchiveWriterFile*> kept;
    // The directory's size is needed before the first offset can be written: 4 bytes for the
    // count, then path, NUL and two 32-bit numbers per file. Files `a` (3 bytes) and `bc` (5
    // bytes) give 4 + 10 + 11 = 25, so their offsets are 25 and 28.
    size_t directorySize = 4;
    for (const ArchiveWriterFile& f : files)
    {
        if (f.flags & 1)
            continue;
        kept.push_back(&f);
        directorySize += f.path.size() + 1 + 8;
    }
    std::vector<uint8_t> data;
    PutU32(data, uint32_t(kept.size()));
    uint64_t at = directorySize;
    for (const ArchiveWriterFile* f : kept)
    {
        PutString(data, f->path.c_str());
        PutU32(data, uint32_t(at));
        PutU32(data, uint32_t(f->data.size()));
        at += f->data.size();
    }
    for (const ArchiveWriterFile* f : kept)
        data.insert(data.end(), f->data.begin(), f->data.end());
    return data;
}

std::vector<uint8_t> BuildLegacyStreamArchive(const std::vector<ArchiveWriterFile>& files,
                                              const ArchiveWriterOptions& o)
{
    const bool web = o.format == ArchivePackFormat::kLegacyWeb;
    // Versions outside 1 to 5 do not belong to these layouts and fall back to 3, so 6 is written
    // as 3.
    const uint32_t version = o.formatVersion >= 1 && o.formatVersion <= 5 ? o.formatVersion : 3;
    const std::vector<uint8_t> data = LegacyStreamData(files);
    std::vector<uint8_t> stored;
    if (web)
    {
        // Properties, the unpacked length as 8 little-endian bytes, then the
        // raw stream: the layout the old web player downloaded.
        const std::vector<uint8_t> packed = CompressArchiveBlock(1, data.data(), data.size(), o.lzmaLevel);
        // Fewer than 5 bytes cannot even hold the properties, so packing failed; the empty result
        // is passed on as the error.
        if (packed.size() < 5)
            return {};
        stored.assign(packed.begin(), packed.begin() + 5);
        PutU64LE(stored, data.size());
        stored.insert(stored.end(), packed.begin() + 5, packed.end());
    }
    else
    {
        stored = data;
    }
    std::vector<uint8_t> h;
    PutString(h, web ? "OrvexWeb" : "OrvexRaw");
    PutU32(h, version);
    PutString(h, "5.x.x");
    PutString(h, "7.3.0f1");
    if (version >= 4)
    {
        h.insert(h.end(), 16, 0xCD); // hash: not used by the reader
        PutU32(h, 0);                // checksum: not used
    }
    PutU32(h, 0); // first word: not used
    // The header's own size is not known yet, so its position is kept and a zero holds the place.
    // The same is done for the complete size below, a field that version 1 does not have.
    const size_t headerSizeAt = h.size();
    PutU32(h, 0);
    PutU32(h, 1); // one stream
    PutU32(h, 1); // one pair: packed and unpacked length
    PutU32(h, uint32_t(stored.size()));
    PutU32(h, uint32_t(data.size()));
    const size_t completeSizeAt = h.size();
    if (version >= 2)
        PutU32(h, 0);
    if (version >= 3)
        PutU32(h, 0);
    // Both sizes are filled in before the data is appended, while h.size() is still the header
    // alone. In version 3 that is 59 bytes, in version 4 it is 79 because of the 20 bytes of hash
    // and checksum.
    SetU32(h, headerSizeAt, uint32_t(h.size()));
    if (version >= 2)
        SetU32(h, completeSizeAt, uint32_t(h.size() + stored.size()));
    h.insert(h.end(), stored.begin(), stored.end());
    return h;
}

// Writes the older block layout, where blocks are described by their boundaries instead of their
// sizes. The version field is fixed at 5 here, whatever formatVersion says.
std::vector<uint8_t> BuildLegacyArchive(const std::vector<ArchiveWriterFile>& files, const ArchiveWriterOptions& o)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> nodes;
    PutU32(nodes, uint32_t(files.size()));
    for (const ArchiveWriterFile& f : files)
    {
        PutU64(nodes, stream.size());
        PutU64(nodes, f.data.size());
        PutU32(nodes, f.flags);
        PutString(nodes, f.path.c_str());
        stream.insert(stream.end(), f.data.begin(), f.data.end());
    }
    // Both lists begin with 0 and gain one end per block, so they hold one entry more than there
    // are blocks. A stream of 250 bytes in blocks of 100 gives starts of 0, 100, 200 and 250.
    std::vector<uint64_t> starts = {0};
    std::vector<uint64_t> storedStarts = {0};
    std::vector<uint32_t> ids;
    std::vector<uint8_t> blockData;
    for (size_t at = 0; at < stream.size(); at += o.blockSize)
    {
        const size_t n = std::min<size_t>(o.blockSize, stream.size() - at);
        int id = o.blockCompression[ids.size() % o.blockCompression.size()];
        std::vector<uint8_t> packed = CompressArchiveBlock(id, stream.data() + at, n, o.lzmaLevel);
        // Compression that fails or saves nothing is dropped, and the block is stored under id 0.
        // The recorded id must match what was really written, or the block would be decoded
        // wrongly.
        if (id != 0 && (packed.empty() || packed.size() >= n))
        {
            id = 0;
            packed.assign(stream.begin() + at, stream.begin() + at + n);
        }
        ids.push_back(uint32_t(id));
        blockData.insert(blockData.end(), packed.begin(), packed.end());
        starts.push_back(at + n);
        storedStarts.push_back(blockData.size());
    }
    std::vector<uint8_t> tables = nodes;
    PutU32(tables, uint32_t(ids.size()));
    // With no blocks the count stands alone and no boundaries follow. Otherwise the extra last
    // entry closes the final block and carries id 0 and flag 0.
    if (!ids.empty())
    {
        for (uint64_t start : starts)
            PutU64(tables, start);
        for (size_t i = 0; i < storedStarts.size(); ++i)
        {
            PutU64(tables, storedStarts[i]);
            PutU32(tables, i < ids.size() ? ids[i] : 0);
            PutU32(tables, i < ids.size() && o.streamBlocks && ids[i] != 2 && ids[i] != 3 ? 1 : 0);
        }
    }
    std::vector<uint8_t> out;
    PutString(out, "OrvexArchive");
    // The offset points just behind itself: the signature takes 13 bytes and this field 8, giving
    // 21.
    const uint64_t headerAt = out.size() + 8;
    PutU64(out, headerAt);
    PutU32(out, 5);
    PutString(out, "5.x.x");
    PutString(out, "7.3.0f1");
    out.insert(out.end(), 16, 0xEF);
    PutU32(out, 0);
    PutU32(out, 0);
    // Counted from headerAt, not from the start of the archive, and including this field's own 4
    // bytes: 67 - 21 = 46. The data start written next is counted from the start of the archive
    // instead.
    const uint32_t tableOffset = uint32_t(out.size() + 4 - headerAt);
    PutU32(out, tableOffset);
    // The tables begin with the data start, which follows them.
    PutU32(out, uint32_t(out.size() + 4 + tables.size()));
    out.insert(out.end(), tables.begin(), tables.end());
    out.insert(out.end(), blockData.begin(), blockData.end());
    return out;
}
} // namespace

// Returns the complete archive, or an empty vector when the web layout cannot be packed.
// blockCompression must not be empty and blockSize must not be zero, as the block loop divides by
// the one and advances by the other.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveWriterFile>& files, const ArchiveWriterOptions& o)
{
    if (o.format == ArchivePackFormat::kLegacyWeb || o.format == ArchivePackFormat::kLegacyRaw)
        return BuildLegacyStreamArchive(files, o);
    if (o.format == ArchivePackFormat::kLegacyArchive)
        return BuildLegacyArchive(files, o);

    // The data stream: every file back to back; the directory records where.
    std::vector<uint8_t> stream;
    std::vector<uint8_t> directory;
    PutU32(directory, uint32_t(files.size()));
    for (const ArchiveWriterFile& f : files)
    {
        PutU64(directory, stream.size());
        PutU64(directory, f.data.size());
        PutU32(directory, f.flags);
        PutString(directory, f.path.c_str());
        stream.insert(stream.end(), f.data.begin(), f.data.end());
    }

    std::vector<uint8_t> blockTable;
    std::vector<uint8_t> blockData;
    uint32_t blockCount = 0;
    // Blocks ignore file borders, so a file may span several of them. A stream of 300000 bytes in
    // blocks of 131072 gives 131072, 131072 and 37856. The codecs take turns by block number, also
    // after a block that fell back to stored.
    for (size_t at = 0; at < stream.size(); at += o.blockSize, ++blockCount)
    {
        const size_t n = std::min<size_t>(o.blockSize, stream.size() - at);
        int id = o.blockCompression[blockCount % o.blockCompression.size()];
        std::vector<uint8_t> packed = CompressArchiveBlock(id, stream.data() + at, n, o.lzmaLevel);
        if (id != 0 && (packed.empty() || packed.size() >= n))
        {
            id = 0;
            packed.assign(stream.begin() + at, stream.begin() + at + n);
        }
        PutU32(blockTable, uint32_t(n));
        PutU32(blockTable, uint32_t(packed.size()));
        // LZ4 has no piecewise decoder, so its blocks are never marked.
        const bool stream = o.streamBlocks && id != 2 && id != 3;
        // The codec id sits in the low bits and 0x40 marks piecewise decoding: a marked LZMA block
        // gives 0x41, an LZ4 block 2. The id tested is the one after the fallback, so an LZ4 block
        // that ended up stored can be marked.
        PutU16(blockTable, uint16_t(id | (stream ? 0x40 : 0)));
        blockData.insert(blockData.end(), packed.begin(), packed.end());
    }

    std::vector<uint8_t> info(16, 0xAB); // content hash: kept, never compared
    PutU32(info, blockCount);
    info.insert(info.end(), blockTable.begin(), blockTable.end());
    info.insert(info.end(), directory.begin(), directory.end());
    std::vector<uint8_t> packedInfo = CompressArchiveBlock(o.blocksInfoCompression, info.data(), info.size());
    int infoId = o.blocksInfoCompression;
    // Only a failed packing falls back to stored here; unlike a data block, packed info that grew
    // is kept, since the header records both of its sizes.
    if (packedInfo.empty())
    {
        infoId = 0;
        packedInfo = info;
    }

    // The codec id is the one really used, after any fallback. LZ4 info at the end under the web
    // signature gives 2 + 0x40 + 0x80 + 0x100 = 0x1C2.
    uint32_t flags = uint32_t(infoId) | 0x40 | (o.blocksInfoAtEnd ? 0x80 : 0) | (o.webSignature ? 0x100 : 0);
    // The first call serves only to measure the header; the second writes the total that includes
    // it. Both have the same length, so the total stays right.
    std::vector<uint8_t> header = HeaderBytes(o, 0, uint32_t(packedInfo.size()), uint32_t(info.size()), flags);
    const uint64_t total = header.size() + packedInfo.size() + blockData.size();
    header = HeaderBytes(o, total, uint32_t(packedInfo.size()), uint32_t(info.size()), flags);

    std::vector<uint8_t> out = header;
    if (o.blocksInfoAtEnd)
    {
        out.insert(out.end(), blockData.begin(), blockData.end());
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
    }
    else
    {
        out.insert(out.end(), packedInfo.begin(), packedInfo.end());
        out.insert(out.end(), blockData.begin(), blockData.end());
    }
    return out;
}

// Finds the parts of an archive in the current layout. The signature is not examined, so `o` must
// be the options the archive was built with, and the archive must hold at least a full header.
ArchiveLayout DescribeArchive(const std::vector<uint8_t>& archive, const ArchiveWriterOptions& o)
{
    ArchiveLayout l = {};
    const size_t signature = o.webSignature ? 10 : 8;
    // Signature, version, the two version strings, total size and three 32-bit fields: 46 bytes,
    // or 48 with the web signature and its pad byte.
    l.headerSize = signature + 4 + 6 + 8 + 8 + 12;
    const size_t fieldsEnd = l.headerSize - (o.webSignature ? 1 : 0);
    auto u32 = [&](size_t at)
    {
        return uint32_t(archive[at]) << 24 | uint32_t(archive[at + 1]) << 16 | uint32_t(archive[at + 2]) << 8 |
               archive[at + 3];
    };
    // The last 12 header bytes, before any pad, are packed info size, unpacked info size and
    // flags, so this reads the packed size.
    l.blocksInfoSize = u32(fieldsEnd - 12);
    if (o.blocksInfoAtEnd)
    {
        l.blocksInfoOffset = archive.size() - l.blocksInfoSize;
        l.dataOffset = l.headerSize;
    }
    else
    {
        l.blocksInfoOffset = l.headerSize;
        l.dataOffset = l.headerSize + l.blocksInfoSize;
    }
    return l;
}

bool WriteArchiveBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is called first so that the file is closed even after a short write. Its result
    // counts because buffered bytes may fail to reach the disk only then. A failed write leaves
    // the partial file in place.
    return fclose(f) == 0 && ok;
}
