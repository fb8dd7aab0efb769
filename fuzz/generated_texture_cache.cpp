// Reads arbitrary bytes as a generated-texture cache file: the header's sizes
// are checked against the file's length and the block against its promise.
// fuzz-libs: textures
// fuzz-seeds
// fuzz-covers: engine/textures/procedural/GeneratedTextureCache.cpp
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/files/VirtualFileSystem.h"
#include "engine/textures/procedural/GeneratedTextureCache.h"

namespace
{
std::string s_Path;

void* Allocate(size_t size, size_t)
{
    // Memory comes from malloc to match the plain free in Release and in the fuzz entry; the
    // second argument is ignored.
    return std::malloc(size);
}
void Release(void* p)
{
    std::free(p);
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    std::vector<uint8_t> pixels(256);
    // Sixteen runs of sixteen equal bytes, valued 0 to 15. The 256 bytes are 8 by 8 texels at four
    // bytes each.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i / 16);
    GeneratedImage image;
    image.width = image.height = 8;
    image.mipCount = 1;
    image.pixels = pixels.data();
    image.size = 256;
    if (WriteGeneratedTextureCacheFile(s_Path.c_str(), image))
    {
        FILE* f = std::fopen(s_Path.c_str(), "rb");
        std::string bytes;
        // c is an int so that a 0xFF byte stays distinct from EOF; a null f ends the loop at once.
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            bytes.push_back(char(c));
        if (f)
            std::fclose(f);
        WriteSeed(dir, 1, bytes);
    }
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreateVirtualFileSystem();
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    s_Path = "/tmp/orvex-fuzz-gtc-" + std::to_string(getpid()) + ".cache";
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Mode wb empties the file first, so a short input is not followed by the tail of a longer
    // one.
    FILE* f = std::fopen(s_Path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    GeneratedImage image;
    if (ReadGeneratedTextureCacheFile(s_Path.c_str(), image, &Allocate, &Release))
        std::free(image.pixels);
    return 0;
}
