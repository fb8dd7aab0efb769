// The scripts' metadata file's reader on arbitrary bytes, and again with the
// header repaired (magic, version, payload size and digest) so that the class
// records behind it are reached; whatever reads is compared with the
// compiled registry.
// fuzz-libs: datagen
// fuzz-seeds
// fuzz-covers: platform/managed/src/GlobalMetadata.cpp
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/GlobalMetadataWriter.h"
#include "zaltro/global_metadata.h"

namespace
{
void WriteSeedsIfAsked(const zaltro::MetadataDump& compiled)
{
    const char* dir = getenv("ORVEX_FUZZ_WRITE_SEEDS");
    if (dir == nullptr)
        return;
    // Small slices of the real registry: the fuzzer's inputs stay short.
    const size_t slices[][2] = {{0, 0}, {0, 1}, {1, 4}, {compiled.classes.size() / 2, compiled.classes.size() / 2 + 2}};
    int n = 0;
    for (const auto& slice : slices)
    {
        zaltro::MetadataDump part;
        for (size_t i = slice[0]; i < slice[1] && i < compiled.classes.size(); ++i)
            part.classes.push_back(compiled.classes[i]);
        WriteBytesToFile(std::string(dir) + "/seed" + std::to_string(n++), EncodeGlobalMetadata(part));
    }
    // The build runs this program only to write the seeds.
    exit(0);
}

void ReadAndCompare(const uint8_t* data, size_t size, const zaltro::MetadataDump& compiled)
{
    zaltro::MetadataDump dump;
    std::string error;
    if (zaltro::ReadGlobalMetadata(data, size, dump, error))
        zaltro::FirstMetadataDifference(dump, compiled);
    else if (error.empty())
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked(zaltro::DescribeCompiledRegistry());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zaltro::MetadataDump compiled = zaltro::DescribeCompiledRegistry();
    ReadAndCompare(data, size, compiled);
    if (size >= zaltro::kGlobalMetadataHeaderSize)
    {
        std::vector<uint8_t> fixed(data, data + size);
        const uint64_t payloadSize = size - zaltro::kGlobalMetadataHeaderSize;
        const uint64_t digest =
            zaltro::GlobalMetadataDigest(fixed.data() + zaltro::kGlobalMetadataHeaderSize, payloadSize);
        std::memcpy(fixed.data(), zaltro::kGlobalMetadataMagic, 8);
        std::memcpy(fixed.data() + 8, &zaltro::kGlobalMetadataVersion, 4);
        std::memcpy(fixed.data() + 16, &payloadSize, 8);
        std::memcpy(fixed.data() + 24, &digest, 8);
        ReadAndCompare(fixed.data(), fixed.size(), compiled);
    }
    return 0;
}
