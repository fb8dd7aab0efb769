// Mounts arbitrary bytes as an archive of any layout (header, blocks info,
// block table, directory, block data; the older stream and archive layouts
// too) and reads every file it lists, whole, in pieces and across blocks,
// then lists the mounted tree.
// fuzz-libs: loading archive_writer
// fuzz-seeds
// fuzz-covers: engine/files lzma_sdk_decoder
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "fuzz/SeedCorpus.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
// One folder per process, set in LLVMFuzzerInitialize and reused by every input: it holds the
// archive file and is also the root under which the mounted entries are named.
std::string s_Dir;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    std::vector<ArchiveWriterFile> files = {
        {"globalgamemanagers", std::vector<uint8_t>(700, 'g'), 4},
        {"sub", {}, 1},
        {"sub/level0", std::vector<uint8_t>(3000, 'l'), 4},
    };
    for (size_t i = 0; i < files[2].data.size(); i += 7)
        files[2].data[i] = uint8_t(i * 31);
    const std::vector<std::vector<int>> ids = {{2}, {1}, {0}, {2, 1, 3}};
    int n = 0;
    for (const std::vector<int>& blockIds : ids)
    {
        for (bool stream : {false, true})
        {
            ArchiveWriterOptions o;
            o.blockCompression = blockIds;
            o.blockSize = 1024;
            // A list that starts with 2 keeps streamBlocks off in both passes. Its two seeds still
            // differ, because n moves on and the blocks info settings below follow n.
            o.streamBlocks = stream && blockIds[0] != 2;
            o.blocksInfoCompression = n % 3;
            o.blocksInfoAtEnd = n % 2 == 1;
            o.webSignature = n == 5;
            // The options must be complete before this line, since n rises here. Seed 5, for
            // example, has blocks {0} streamed, blocks info compression 2, blocks info at the end
            // and the web signature.
            WriteArchiveBytes(std::string(dir) + "/seed" + std::to_string(n++), BuildArchive(files, o));
        }
    }
    // The older layouts, with small blocks so that tables have several rows.
    const struct
    {
        ArchivePackFormat format;
        uint32_t version;
        std::vector<int> ids;
        bool stream;
    } older[] = {
        {ArchivePackFormat::kLegacyWeb, 1, {1}, true},
        {ArchivePackFormat::kLegacyWeb, 5, {1}, true},
        {ArchivePackFormat::kLegacyRaw, 2, {0}, true},
        {ArchivePackFormat::kLegacyRaw, 4, {0}, true},
        {ArchivePackFormat::kLegacyArchive, 5, {2, 1, 0}, false},
        {ArchivePackFormat::kLegacyArchive, 5, {1, 0}, true},
    };
    for (const auto& c : older)
    {
        ArchiveWriterOptions o;
        o.format = c.format;
        o.formatVersion = c.version;
        o.blockCompression = c.ids;
        o.blockSize = 1024;
        o.streamBlocks = c.stream;
        // n carries on from the eight seeds above, so these six become seed8 to seed13 and
        // overwrite none of them.
        WriteArchiveBytes(std::string(dir) + "/seed" + std::to_string(n++), BuildArchive(files, o));
    }
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    CreateVirtualFileSystem();
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // a.orvex.
    s_Dir = "/tmp/orvex-fuzz-archive-" + std::to_string(getpid());
    mkdir(s_Dir.c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = s_Dir + "/a.orvex";
    WriteArchiveBytes(path, std::vector<uint8_t>(data, data + size));
    ArchiveFileSystem fs(s_Dir.c_str());
    if (fs.MountArchive(path.c_str(), nullptr))
    {
        // A second reader on the same file supplies the list of nodes; the entries themselves are
        // then read through the mounted file system.
        ArchiveStorageReader* reader = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
        if (reader->Open(FileEntry(path.c_str()), 0, true) == 0)
        {
            std::vector<uint8_t> buffer(1 << 16);
            for (const ArchiveNode& node : reader->GetNodes())
            {
                const std::string name = s_Dir + "/" + node.path.c_str();
                FileEntry entry(name.c_str());
                if (!fs.Open(entry, kFileRead, 0))
                    continue;
                uint64_t got = 0;
                // Needs both tests: a read that succeeds with zero bytes must end the loop too, or
                // it would spin at the end of a file.
                while (fs.Read(entry, buffer.size(), buffer.data(), &got) && got > 0)
                {
                }
                fs.ReadAt(entry, node.size / 2, 3, buffer.data(), &got);
                fs.ReadAt(entry, 0, 5, buffer.data(), &got);
                fs.Seek(entry, 1, kSeekEnd);
                fs.Read(entry, 2, buffer.data(), &got);
                fs.Close(entry);
            }
            // Straight through the reader: the stream's end and a read that
            // spans every block.
            uint64_t got = 0;
            const uint64_t length = reader->GetStreamLength();
            // For an empty stream, length - 1 would wrap to the largest 64-bit value, so the read
            // goes to offset 0 instead.
            reader->Read(length ? length - 1 : 0, 1, buffer.data(), &got);
            // Capped at the buffer's 65536 bytes; a longer stream is read only up to there.
            reader->Read(0, std::min<uint64_t>(length, buffer.size()), buffer.data(), &got);
            dynamic_array<DirectoryEntry> items;
            FileEntry root(s_Dir.c_str());
            fs.Enumerate(root, items, true, 0, 0);
            reader->ReleaseFile();
        }
        // Outside the inner test, because the reader has to be given back when Open failed as
        // well.
        reader->Release();
    }
    return 0;
}
