// Texture data with claimed sizes and formats: the compressed-format decoders,
// format conversion and pixel reads are given any bytes under a claimed
// format, width and height. Data shorter than the claim is refused, never
// read past its end, and nothing is written outside the destination.
// fuzz-libs: textures
// fuzz-seeds
// fuzz-covers: engine/textures/decoders engine/textures/images
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageFormatConversion.h"
#include "engine/textures/images/ImagePixelAccess.h"

namespace
{
// Input: format (1 byte), width and height (2 bytes each, little-endian),
// then the texture bytes.
std::string Seed(uint8_t format, uint16_t w, uint16_t h, const std::vector<uint8_t>& bytes)
{
    std::string s;
    s.push_back(char(format));
    s.push_back(char(w & 0xFF));
    s.push_back(char(w >> 8));
    s.push_back(char(h & 0xFF));
    s.push_back(char(h >> 8));
    s.append(bytes.begin(), bytes.end());
    return s;
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    WriteSeed(dir, 1, Seed(45, 4, 4, {0xF0, 0x84, 0x0F, 0x1C, 0x10, 0x00, 0x10, 0x02}));
    WriteSeed(dir, 2, Seed(47, 5, 3, std::vector<uint8_t>(32, 0x5A)));
    WriteSeed(dir, 3, Seed(54, 8, 8, std::vector<uint8_t>(64, 0xFC)));
    WriteSeed(dir, 4, Seed(4, 2, 2, std::vector<uint8_t>(16, 7)));
    WriteSeed(dir, 5, Seed(22, 3, 1, std::vector<uint8_t>(12, 0x81)));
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
    if (size < 5)
        return 0;
    const int32_t format = data[0];
    const int32_t w = (data[1] | (data[2] << 8)) % 300;
    const int32_t h = (data[3] | (data[4] << 8)) % 300;
    // The texture bytes live in their own buffer so that any read past the
    // claimed data is caught.
    std::vector<uint8_t> bytes(data + 5, data + size);
    const uint8_t* texels = bytes.empty() ? nullptr : bytes.data();
    if (w == 0 || h == 0)
    {
        DecompressTextureData(format, 4, w, h, texels, bytes.size(), 1, 1, nullptr);
        return 0;
    }
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 16);
    DecompressTextureData(format, 4, w, h, texels, bytes.size(), w, h, out.data());
    // A narrower destination than the source.
    DecompressTextureData(format, 4, w, h, texels, bytes.size(), (w + 1) / 2, (h + 1) / 2, out.data());

    ImagePixelData image{texels, int64_t(bytes.size()), w, h, format};
    std::vector<ColorRGBA32> colors(size_t(w) * size_t(h));
    GetImagePixels32(image, 0, 0, w, h, colors.data());
    GetImagePixel(image, true, false, w + 3, -2);
    GetImagePixelBilinear(image, false, true, 0.7f, -1.3f);

    const GraphicsFormat graphics = GetGraphicsFormat(format, (w & 1) != 0);
    ConvertImage(graphics, texels, bytes.size(), kFormatR8G8B8A8_UNorm, out.data(), w, h, 1);
    return 0;
}
