// The stored forms of texture arrays, volume textures, cube-map arrays and
// render textures read from any bytes: a description the data cannot back
// leaves the texture without pixels, and what was read is then rebuilt and
// copied without going past the pixels kept.
// fuzz-libs: textures objects serialize
// fuzz-seeds
// fuzz-covers: engine/textures/Texture2DArray.cpp engine/textures/Texture3D.cpp
// fuzz-covers: engine/textures/CubemapArray.cpp engine/textures/RenderTexture.cpp
// fuzz-covers: engine/textures/TextureCopy.cpp engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/TextureCopy.h"

namespace
{
void AllowEveryKind()
{
    GraphicsCaps& caps = GetGfxCaps();
    caps.has2DArrayTextures = caps.has3DTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 256;
    caps.npotTextureSupport = 2;
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    AllowEveryKind();
    ObjectPtr<Texture2DArray> array = MakeObject<Texture2DArray>();
    array->InitTexture(4, 2, 3, kTexFormatRGBA32, true);
    ObjectPtr<Texture3D> volume = MakeObject<Texture3D>();
    volume->InitTexture(2, 2, 4, kTexFormatRGBA32, true);
    ObjectPtr<CubemapArray> cubes = MakeObject<CubemapArray>();
    cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true);
    ObjectPtr<RenderTexture> target = MakeObject<RenderTexture>();
    int index = 1;
    for (Object* o : {static_cast<Object*>(array.get()), static_cast<Object*>(volume.get()),
                      static_cast<Object*>(cubes.get()), static_cast<Object*>(target.get())})
    {
        const std::vector<uint8_t> bytes = WriteObject(*o);
        // The first byte picks the kind the rest is read as.
        WriteSeed(dir, index, std::string(1, char(index - 1)) + std::string(bytes.begin(), bytes.end()));
        ++index;
    }
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    AllowEveryKind();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 4)
    {
    case 0:
    {
        ObjectPtr<Texture2DArray> a = MakeObject<Texture2DArray>();
        ObjectPtr<Texture2DArray> b = MakeObject<Texture2DArray>();
        ReadObject(*a, bytes);
        ReadObject(*b, bytes);
        a->RebuildMipMaps();
        GraphicsCopyTextureElementMip(a.get(), 0, 0, b.get(), std::max(a->GetElementCount(), 1) - 1, 0);
        GraphicsCopyTextureRegion(a.get(), 0, 0, 0, 0, 1, 1, b.get(), 0, 0, 0, 0);
        break;
    }
    case 1:
    {
        ObjectPtr<Texture3D> t = MakeObject<Texture3D>();
        ReadObject(*t, bytes);
        t->RebuildMipMaps();
        break;
    }
    case 2:
    {
        ObjectPtr<CubemapArray> t = MakeObject<CubemapArray>();
        ReadObject(*t, bytes);
        t->RebuildMipMaps();
        break;
    }
    default:
    {
        ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
        ReadObject(*t, bytes);
        t->AwakeAfterLoad(kAwakeLoadedFromFile);
        t->GetMemoryFootprint();
        t->CleanupBeforeDestroy();
        break;
    }
    }
    return 0;
}
