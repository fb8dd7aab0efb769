/*
 * Answers questions about numeric texture formats with range tests and one table, and works out
 * texture sizes and filter modes from the device capabilities. Two numberings meet here: most
 * functions take stored texture formats, while those with RenderTexture in their name take render
 * texture formats, where the same number means something else. Functions that call GetGfxCaps
 * depend on the current device; the others depend on their arguments alone.
 */
#include "engine/textures/TextureFormat.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/TextureSettings.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Bytes per pixel of the uncompressed formats; 0 for block formats.
constexpr int8_t kBytesPerPixel[64] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 0, 0, 0, 2, 1,
};

// Both ends are included.
bool InRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}
} // namespace

// Numbers outside the table and outside 1000 to 1002 give 0, the same answer as a block format, so
// 0 means there is no per-pixel size and must not be used as a divisor.
int32_t GetBytesPerPixel(int32_t format)
{
    if (format >= 0 && format < 64)
        return kBytesPerPixel[format];
    if (InRange(format, 1000, 1002))
        return format == 1000 ? 4 : format == 1001 ? 1 : 2;
    return 0;
}

// Yields 0 for block formats, because their rows are not made of separately stored pixels.
int32_t GetRowBytes(int32_t width, int32_t format)
{
    return width * GetBytesPerPixel(format);
}

int32_t GetBytesPerPixelIfUncompressed(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

// Not a superset of the compressed set: 28, 29 and 37 to 40 are refused here, although
// IsCompressedTextureFormat accepts 28 and 29. One test cannot stand in for the other.
bool IsValidTextureFormat(int32_t format)
{
    return InRange(format, 1, 27) || InRange(format, 30, 36) || InRange(format, 41, 63);
}

bool IsCompressedTextureFormat(int32_t format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

bool IsCompressedETCTextureFormat(int32_t format)
{
    return format == kTexFormatETC1RGB || InRange(format, 45, 47);
}

bool IsASTCTextureFormat(int32_t format)
{
    return InRange(format, 48, 59);
}

// The six edges repeat for 48 to 53 and 54 to 59, hence the remainder: 56 gives (56 - 48) % 6 = 2,
// an edge of 6.
int32_t GetASTCBlockEdge(int32_t format)
{
    static constexpr int32_t kEdges[6] = {4, 5, 6, 8, 10, 12};
    return IsASTCTextureFormat(format) ? kEdges[(format - 48) % 6] : 0;
}

// Answers 4 or 1 and nothing else. ASTC formats get 1 here; their edge comes from
// GetASTCBlockEdge.
int32_t GetBlockSize(int32_t format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4
                                                                                                                    : 1;
}

int32_t GetMinimumTextureSize(int32_t format)
{
    if (format == 30 || format == 31)
        return 16;
    if (InRange(format, 32, 33) || format == 60 || format == 61)
        return 8;
    if (InRange(format, 34, 36) || InRange(format, 41, 47) || InRange(format, 10, 12) || InRange(format, 24, 27))
        return 4;
    return 1;
}

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero when just one
// bit was set. Zero and negative values are excluded first.
bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Copies the highest set bit into every lower one and adds 1. Subtracting 1 beforehand keeps exact
// powers unchanged: 64 becomes 63 and returns to 64, while 65 becomes 64, fills to 127 and gives
// 128.
int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return 1;
    uint32_t v = uint32_t(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int32_t(v + 1);
}

// Support comes in levels: above 0 is enough without mips, but a mip chain needs exactly 2.
bool IsNPOTSupported(bool mipmapped)
{
    const int32_t level = GetGfxCaps().npotTextureSupport;
    return mipmapped ? level == 2 : level > 0;
}

int32_t GetGPUTextureSize(int32_t size, bool mipmapped, int32_t format)
{
    const int32_t block = GetBlockSize(format);
    // Rounds up to a whole block: 50 with a block of 4 gives 53 / 4 * 4 = 52. If the device then
    // needs a power of two, the result is 64.
    size = (size + block - 1) / block * block;
    const GraphicsCaps& caps = GetGfxCaps();
    // Compressed formats can need a power of two even where the general rule at the end would let
    // the size through, as with level 1 and no mips.
    if (IsCompressedTextureFormat(format) && caps.npotTextureSupport <= 1 && caps.compressedTexturesNeedPOT)
        size = NextPowerOfTwo(size);
    return IsNPOTSupported(mipmapped) ? size : NextPowerOfTwo(size);
}

namespace
{
// Counts the halvings down to 1; values of 1 and below give 0.
int32_t FloorLog2(int32_t v)
{
    int32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}
} // namespace

// Takes the axis that shrinks more: from 256x128 to 64x64 the differences are 8 - 6 = 2 and 7 - 6
// = 1, so the answer is 2. A larger target gives 0, not a negative level.
int32_t ComputeMipReadLevel(int32_t w1, int32_t h1, int32_t w2, int32_t h2)
{
    const int32_t a = FloorLog2(w1) - FloorLog2(w2);
    const int32_t b = FloorLog2(h1) - FloorLog2(h2);
    const int32_t m = a > b ? a : b;
    return m > 0 ? m : 0;
}

bool IsEXREncodableFormat(int32_t format)
{
    return format == 6 || InRange(format, 15, 20) || InRange(format, 22, 24);
}

bool HasAlphaChannel(int32_t format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 25:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
    case 61:
        return true;
    default:
        return InRange(format, 54, 59);
    }
}

bool IsReadPixelsFormat(int32_t format, int32_t renderer)
{
    switch (format)
    {
    case 3:
    case 4:
    case 5:
    case 6:
    case 17:
    case 20:
        return true;
    case 1:
        return renderer == 8 || renderer == 11 || renderer == 16;
    default:
        return false;
    }
}

bool IsDepthRenderTextureFormat(int32_t format)
{
    return format == 1 || format == 3;
}

bool IsHDRRenderTextureFormat(int32_t format)
{
    return format == 2 || InRange(format, 11, 15) || format == 22;
}

bool NeedsDecompression(int32_t format)
{
    return IsCompressedTextureFormat(format) && !GetGfxCaps().SupportsTextureFormat(format);
}

// Changes the filter mode in place and leaves the other settings alone. It can lower the mode to
// nearest but does not restore an earlier one.
void ValidateTextureSettingsForFormat(GLTextureSettings& settings, int32_t format)
{
    const GraphicsCaps& caps = GetGfxCaps();
    if ((IsHalfTextureFormat(format) && !caps.hasHalfFloatLinearFiltering) ||
        (IsFloatTextureFormat(format) && !caps.hasFloatLinearFiltering))
        settings.m_FilterMode = kTexFilterNearest;
}

// The numbers are render texture formats, so the half and float sets are spelled out here instead
// of using the texture format predicates.
void ValidateRenderTextureSettingsForFormat(GLTextureSettings& settings, int32_t format)
{
    const GraphicsCaps& caps = GetGfxCaps();
    const bool half = format == 2 || format == 13 || format == 15;
    const bool full = format == 11 || format == 12 || format == 14;
    if ((half && !caps.hasHalfFloatLinearFiltering) || (full && !caps.hasFloatLinearFiltering) ||
        (format == 1 && !caps.hasDepthTextures))
        settings.m_FilterMode = kTexFilterNearest;
}
