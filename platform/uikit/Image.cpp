/*
 * Turns PNG bytes, given directly or read from a file, into an Image that keeps them undecoded
 * next to the header's pixel size. The file path ends in the same header check as the memory path,
 * so both refuse the same input.
 */
#include "platform/uikit/Image.h"

#include <algorithm>
#include <cstdio>

namespace plat::ui
{
namespace
{
// Reads a big-endian number: 00 00 01 00 gives 256. Each byte is widened before its shift, since a
// plain int could overflow at 24 bits.
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Files bigger than this are not the small images these callers handle.
constexpr long kMaxFileBytes = 64L << 20;
} // namespace

std::shared_ptr<Image> Image::WithPNGData(std::vector<uint8_t> png, double scale)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
    if (png.size() < 24 || !std::equal(kSignature, kSignature + 8, png.begin()))
        return nullptr;
    const uint8_t* p = png.data();
    if (Be32(p + 8) != 13 || p[12] != 'I' || p[13] != 'H' || p[14] != 'D' || p[15] != 'R')
        return nullptr;
    uint32_t w = Be32(p + 16), h = Be32(p + 20);
    // The format caps both at 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !(scale > 0))
        return nullptr;
    auto img = std::make_shared<Image>();
    img->m_Png = std::move(png);
    img->m_Width = w;
    img->m_Height = h;
    img->m_Scale = scale;
    return img;
}

std::shared_ptr<Image> Image::WithContentsOfFile(const std::string& path, double scale)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) == 0)
    {
        long n = std::ftell(f);
        if (n > 0 && n <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0)
        {
            bytes.resize(size_t(n));
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
                bytes.clear();
        }
    }
    // Every failure after the open leaves `bytes` empty, which WithPNGData turns into null.
    std::fclose(f);
    return WithPNGData(std::move(bytes), scale);
}
} // namespace plat::ui
