#pragma once
// Packs files into archives the loader reads: the current "OrvexFS" layout
// (stored, LZ4 or LZMA blocks, plain or streamed, blocks info in front or at
// the end), its "OrvexWeb" version-6 spelling, and the three older layouts.
// The player data archive, the tests' fixtures, the fuzz seeds and the
// benchmarks are made with it; the engine itself never writes archives.
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveWriterFile
{
    std::string path;
    std::vector<uint8_t> data;
    uint32_t flags = 4; // serialized file unless told otherwise; 1 marks a folder
};

enum class ArchivePackFormat
{
    kCurrent,       // "OrvexFS" (or "OrvexWeb" version 6 with webSignature)
    kLegacyWeb,     // "OrvexWeb" before version 6: one LZMA stream
    kLegacyRaw,     // "OrvexRaw": one stored stream
    kLegacyArchive, // "OrvexArchive": node table and block tables of its own
};

struct ArchiveWriterOptions
{
    ArchivePackFormat format = ArchivePackFormat::kCurrent;
    // Compression id per block, used in turn (block i takes ids[i % size]).
    std::vector<int> blockCompression = {2};
    uint32_t blockSize = 128 * 1024;
    bool streamBlocks = false;     // mark every block for piecewise decoding
    int blocksInfoCompression = 2; // id used for the blocks info
    bool blocksInfoAtEnd = false;
    bool webSignature = false; // "OrvexWeb" version 6 with the long-signature flag
    // The current layout's version (below 7); for the older stream layouts
    // their own version (1 to 5), which decides the optional header fields.
    uint32_t formatVersion = 6;
    int lzmaLevel = 5; // 0 (fastest) to 9
};

// One compressed block as the archive stores it (LZMA: 5 property bytes and
// the raw stream); empty when the codec failed.
std::vector<uint8_t> CompressArchiveBlock(int compression, const uint8_t* data, size_t size, int lzmaLevel = 5);

// The whole archive file. Blocks whose compressed form is not smaller than
// the input are stored instead.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveWriterFile>& files, const ArchiveWriterOptions& options);

// Where the parts of a built current-layout archive lie, for tests that
// damage them.
struct ArchiveLayout
{
    size_t headerSize;
    size_t blocksInfoOffset;
    size_t blocksInfoSize;
    size_t dataOffset;
};
ArchiveLayout DescribeArchive(const std::vector<uint8_t>& archive, const ArchiveWriterOptions& options);

bool WriteArchiveBytes(const std::string& path, const std::vector<uint8_t>& bytes);
