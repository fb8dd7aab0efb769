// The stored form of a two-dimensional texture read from any bytes: a
// description the data cannot back leaves the texture empty, and its pixels
// are then read without going past what was stored.
// fuzz-libs: textures objects serialize
// fuzz-seeds
// fuzz-covers: engine/textures/Texture2D.cpp engine/textures/Texture.cpp
// fuzz-covers: engine/textures/SharedTextureData.cpp engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    t->Reset();
    t->InitTexture(4, 2, kTexFormatRGBA32, kTextureInitMipmap, 1, -1);
    const std::vector<uint8_t> bytes = WriteObject(*t);
    WriteSeed(dir, 1, std::string(bytes.begin(), bytes.end()));
    ObjectPtr<Texture2D> etc = MakeObject<Texture2D>();
    etc->Reset();
    etc->InitTexture(8, 4, kTexFormatETC2RGB, 0, 1, 1);
    const std::vector<uint8_t> etcBytes = WriteObject(*etc);
    WriteSeed(dir, 2, std::string(etcBytes.begin(), etcBytes.end()));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    ReadObject(*t, std::vector<uint8_t>(data, data + size));
    ColorRGBA32 pixels[16];
    t->GetPixels32(0, 0, 4, 4, 0, 0, pixels);
    t->GetPixel(0, 3, 1);
    t->RebuildMipMaps();
    return 0;
}
