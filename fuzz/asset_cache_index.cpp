// The cache's index files: an item folder's info file (read from a folder,
// with and without its name list) and the cache's own info text. The first
// byte picks the reader.
// fuzz-libs: player
// fuzz-seeds
// fuzz-covers: engine/player/cache
#include "engine/files/VirtualFileSystem.h"
#include "engine/player/cache/CachingManager.h"
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string s_Dir;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    WriteSeed(dir, 0, std::string("\x01-1\n1700000000\n2\n0.cache\n1.cache\n"));
    WriteSeed(dir, 1, std::string("\x00-1\n5\n0\n", 9));
    WriteSeed(dir, 2,
              std::string("\x02"
                          "1500000000\n1\n0\n"));
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    CreateVirtualFileSystem();
    s_Dir = "/tmp/orvex-fuzz-cache-" + std::to_string(getpid());
    mkdir(s_Dir.c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CoreString text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 3 == 2)
    {
        uint64_t expiration = 0;
        ParseCacheInfoText(text, &expiration);
        return 0;
    }
    std::string path = s_Dir + "/__info";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    uint64_t time = 0;
    dynamic_array<CoreString> names;
    CoreString error;
    bool valid = ReadFolderInfoFile(CoreString(s_Dir.c_str()), &time, data[0] % 3 == 1 ? &names : nullptr, &error);
    // A refused file always says why; an accepted one never lists more names
    // than it has bytes.
    if (!valid && error.empty())
        __builtin_trap();
    if (valid && names.size() > size)
        __builtin_trap();
    return 0;
}
