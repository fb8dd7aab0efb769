// PNG, JPEG and EXR files through the image-conversion wrappers: any bytes
// are decoded into a texture (or fall back to the question-mark image) and
// as an EXR; library errors end the call and never escape.
// fuzz-libs: textures objects serialize
// fuzz-seeds
// fuzz-covers: engine/textures/images
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/TypeRegistry.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageConversion.h"

namespace
{
Texture2D* NewTexture(int32_t w, int32_t h, int32_t format)
{
    Texture2D* t = CreateObjectStorage<Texture2D>(kMemTexture, kCreateObjectForLoading);
    t->Reset();
    t->InitTexture(w, h, format, 0, 1, 1);
    return t;
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    Texture2D* t = NewTexture(5, 3, kTexFormatRGBA32);
    uint8_t* p = t->GetSharedData()->GetData();
    for (int i = 0; i < 5 * 3 * 4; ++i)
        p[i] = uint8_t(i * 17);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    if (EncodeTextureToImage(*t, out, kImageKindPNG, 0))
        WriteSeed(dir, 1, std::string(out.begin(), out.end()));
    Texture2D* rgb = NewTexture(16, 16, kTexFormatRGB24);
    if (EncodeTextureToImage(*rgb, out, kImageKindJPG, 75))
        WriteSeed(dir, 2, std::string(out.begin(), out.end()));
    Texture2D* f = NewTexture(2, 2, kTexFormatRGBAFloat);
    if (f->GetSharedData() && EncodeTextureToImage(*f, out, kImageKindEXR, 2))
        WriteSeed(dir, 3, std::string(out.begin(), out.end()));
    for (Texture2D* made : {t, rgb, f})
        Object::DestructAndFree(made);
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
    static Texture2D* texture = NewTexture(2, 2, kTexFormatRGBA32);
    DecodeImageIntoTexture(*texture, data, size, 0, false);
    dynamic_array<float> rgba(kMemTempAlloc);
    int32_t w = 0, h = 0;
    DecodeEXRImage(data, size, rgba, w, h);
    return 0;
}
