/*
 * Converts single pixels and rectangles between stored formats and float or byte colors. Packing
 * and unpacking each come in a float and a byte version, and each version passes formats it has no
 * case for to the other. Compressed images are read by decoding the blocks around the requested
 * area into a temporary RGBA32 buffer, which must be freed after use, and then running the same
 * unpackers on it; they cannot be written. Rectangle calls finish their checks before the first
 * write, and failed reads return false or opaque white.
 */
#include "engine/textures/images/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
const char* const kUnsupportedWrite =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                     "RGBAFloat, RGBAHalf or one of supported compressed formats.";

void Error(const char* message)
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Assembles the value low byte first, so the result depends on neither the host's byte order nor
// the pointer's alignment.
uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
// Bits above the low 16 are dropped.
void Write16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// `i` counts channels, not bytes. Going through memcpy allows pixels at unaligned addresses.
float ReadF(const uint8_t* p, int i)
{
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
}
void WriteF(uint8_t* p, int i, float f)
{
    std::memcpy(p + 4 * i, &f, 4);
}
float ReadH(const uint8_t* p, int i)
{
    return HalfToFloat(Read16(p + 2 * i));
}
void WriteH(uint8_t* p, int i, float f)
{
    Write16(p + 2 * i, FloatToHalf(f));
}
// Clamps to 0..1 and rounds to nearest: 0.5 at scale 255 becomes 127.5, stored as 128.
uint32_t QuantizeFloat(float v, float scale)
{
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return uint32_t(v * scale + 0.5f);
}
// The weights add up to 1, so white maps to 255.
uint8_t Luminance(float r, float g, float b)
{
    return uint8_t(QuantizeFloat(0.299f * r + 0.587f * g + 0.114f * b, 255.0f));
}

// Decides whether the unpackers may hand a format to each other. An id accepted here needs its own
// case in at least one of them; with a case in neither, their defaults would call each other
// without end.
bool IsPixelFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 20) || format == 22 || format == 23 ||
           (format >= 1000 && format <= 1002);
}

// The 24 combines an exponent bias of 15 with 9 mantissa bits: mantissa 256 with exponent 16 is
// 256 / 256 = 1.0.
float RGB9E5Channel(uint32_t mantissa, int exponent)
{
    return std::ldexp(float(mantissa), exponent - 24);
}
} // namespace

// Derives one shared exponent from the largest channel and scales all three mantissas by it. For
// (1, 0.5, 0) the exponent is 16 and the step 1/256, giving mantissas 256, 128 and 0.
uint32_t PackRGB9E5(float r, float g, float b)
{
    const float kMax = 65408.0f; // (511 / 512) * 2^16
    // Written as a negated comparison so that NaN becomes 0 along with negatives. The upper limit
    // encodes as exponent 31 and mantissa 511, the largest values the fields hold.
    auto clampChannel = [&](float v) { return !(v > 0.0f) ? 0.0f : v > kMax ? kMax : v; };
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float maxRGB = r > g ? (r > b ? r : b) : (g > b ? g : b);
    // Black skips the logarithm, which would be minus infinity. Very small colors would get a
    // negative exponent and are held at 0, where they lose precision instead.
    int exponent = maxRGB > 0.0f ? int(std::floor(std::log2(maxRGB))) + 1 + 15 : 0;
    if (exponent < 0)
        exponent = 0;
    float denominator = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can push the largest mantissa to 512, one more than 9 bits hold. For 0.9999 the
    // exponent is 15 and the step 1/512, which rounds to 512; doubling the step gives mantissa 256
    // with exponent 16.
    if (int(std::floor(maxRGB / denominator + 0.5f)) == 512)
    {
        denominator *= 2.0f;
        ++exponent;
    }
    const uint32_t rm = uint32_t(std::floor(r / denominator + 0.5f));
    const uint32_t gm = uint32_t(std::floor(g / denominator + 0.5f));
    const uint32_t bm = uint32_t(std::floor(b / denominator + 0.5f));
    // Red takes the lowest 9 bits, then green and blue, with the exponent in the top 5.
    return (rm & 511) | ((gm & 511) << 9) | ((bm & 511) << 18) | (uint32_t(exponent) << 27);
}

// Writes just the bytes of one pixel in the given format. Channels narrower than 8 bits keep their
// upper bits without rounding, and an unsupported format logs an error and leaves the pixel as it
// was.
void PackColor32ToPixel(uint8_t* p, ColorRGBA32 c, int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = c.a;
        break;
    case kTexFormatARGB4444:
        Write16(p, uint32_t(c.a >> 4) << 12 | uint32_t(c.r >> 4) << 8 | uint32_t(c.g >> 4) << 4 | (c.b >> 4));
        break;
    case kTexFormatRGB24:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    case kTexFormatRGBA32:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    case kTexFormatARGB32:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        break;
    case kTexFormatRGB565:
        // Green keeps 6 bits and the others 5, so pure red becomes 0xF800.
        Write16(p, uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | (c.b >> 3));
        break;
    case kTexFormatBGR24:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        break;
    case kTexFormatRGBA4444:
        Write16(p, uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 | (c.a >> 4));
        break;
    case kTexFormatBGRA32:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
        break;
    case kTexFormatABGR32:
        p[0] = c.a;
        p[1] = c.b;
        p[2] = c.g;
        p[3] = c.r;
        break;
    case kTexFormatLuminance8:
        // Truncates, whereas Luminance rounds: a weighted sum of 0.598 is stored as 0 here and as
        // 1 there.
        p[0] = uint8_t(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        break;
    case kTexFormatARGB1555:
        // Alpha shrinks to one bit, set from 128 upwards.
        Write16(p, uint32_t(c.a >> 7) << 15 | uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | (c.b >> 3));
        break;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
        // List a format here only if PackColorToPixel has its own case for it, because that
        // function's default calls back into this one.
        PackColorToPixel(p, ColorRGBAf(c), format);
        break;
    default:
        Error(kUnsupportedWrite);
        break;
    }
}

void PackColorToPixel(uint8_t* p, const ColorRGBAf& c, int32_t format)
{
    switch (format)
    {
    case kTexFormatARGBFloat:
        WriteF(p, 0, c.a);
        WriteF(p, 1, c.r);
        WriteF(p, 2, c.g);
        WriteF(p, 3, c.b);
        break;
    case kTexFormatRHalf:
        WriteH(p, 0, c.r);
        break;
    case kTexFormatRGHalf:
        WriteH(p, 0, c.r);
        WriteH(p, 1, c.g);
        break;
    case kTexFormatRGBAHalf:
        WriteH(p, 0, c.r);
        WriteH(p, 1, c.g);
        WriteH(p, 2, c.b);
        WriteH(p, 3, c.a);
        break;
    case kTexFormatRFloat:
        WriteF(p, 0, c.r);
        break;
    case kTexFormatRGFloat:
        WriteF(p, 0, c.r);
        WriteF(p, 1, c.g);
        break;
    case kTexFormatRGBAFloat:
        WriteF(p, 0, c.r);
        WriteF(p, 1, c.g);
        WriteF(p, 2, c.b);
        WriteF(p, 3, c.a);
        break;
    case kTexFormatRGBFloat:
        WriteF(p, 0, c.r);
        WriteF(p, 1, c.g);
        WriteF(p, 2, c.b);
        break;
    case kTexFormatRGB9e5Float:
    {
        // The packed word is copied in the host's byte order, and UnpackPixelToColor reads it back
        // the same way.
        const uint32_t v = PackRGB9E5(c.r, c.g, c.b);
        std::memcpy(p, &v, 4);
        break;
    }
    case kTexFormatLuminance8:
        p[0] = Luminance(c.r, c.g, c.b);
        break;
    default:
        // Formats without a float case are reduced to 8 bits per channel first and cut to their
        // field widths afterwards.
        PackColor32ToPixel(p, c.ToBytes(), format);
        break;
    }
}

// Channels the format does not store read as 1, so an RHalf pixel of 0.2 comes back as (0.2, 1, 1,
// 1).
ColorRGBAf UnpackPixelToColor(const uint8_t* p, int32_t format)
{
    switch (format)
    {
    case kTexFormatARGBFloat:
        return {ReadF(p, 1), ReadF(p, 2), ReadF(p, 3), ReadF(p, 0)};
    case kTexFormatRHalf:
        return {ReadH(p, 0), 1, 1, 1};
    case kTexFormatRGHalf:
        return {ReadH(p, 0), ReadH(p, 1), 1, 1};
    case kTexFormatRGBAHalf:
        return {ReadH(p, 0), ReadH(p, 1), ReadH(p, 2), ReadH(p, 3)};
    case kTexFormatRFloat:
        return {ReadF(p, 0), 1, 1, 1};
    case kTexFormatRGFloat:
        return {ReadF(p, 0), ReadF(p, 1), 1, 1};
    case kTexFormatRGBAFloat:
        return {ReadF(p, 0), ReadF(p, 1), ReadF(p, 2), ReadF(p, 3)};
    case kTexFormatRGBFloat:
        return {ReadF(p, 0), ReadF(p, 1), ReadF(p, 2), 1};
    case kTexFormatRGB9e5Float:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        const int e = int(v >> 27);
        return {RGB9E5Channel(v & 511, e), RGB9E5Channel((v >> 9) & 511, e), RGB9E5Channel((v >> 18) & 511, e), 1};
    }
    case kTexFormatRGB565:
    {
        const uint16_t v = Read16(p);
        // Dividing by each field's maximum makes a full field exactly 1.0. These packed formats
        // are decoded here, not through bytes, to avoid rounding to 8 bits on the way.
        return {float(v >> 11) / 31.0f, float((v >> 5) & 63) / 63.0f, float(v & 31) / 31.0f, 1};
    }
    case kTexFormatARGB4444:
    {
        const uint16_t v = Read16(p);
        return {float((v >> 8) & 15) / 15.0f, float((v >> 4) & 15) / 15.0f, float(v & 15) / 15.0f,
                float(v >> 12) / 15.0f};
    }
    case kTexFormatRGBA4444:
    {
        const uint16_t v = Read16(p);
        return {float(v >> 12) / 15.0f, float((v >> 8) & 15) / 15.0f, float((v >> 4) & 15) / 15.0f,
                float(v & 15) / 15.0f};
    }
    case kTexFormatARGB1555:
    {
        const uint16_t v = Read16(p);
        return {float((v >> 10) & 31) / 31.0f, float((v >> 5) & 31) / 31.0f, float(v & 31) / 31.0f, float(v >> 15)};
    }
    default:
        // This check must precede the call below: for an unknown format the byte version would
        // otherwise call straight back.
        if (!IsPixelFormat(format))
        {
            Error(kUnsupportedRead);
            return {1, 1, 1, 1};
        }
        return ColorRGBAf(UnpackPixelToColor32(p, format));
    }
}

ColorRGBA32 UnpackPixelToColor32(const uint8_t* p, int32_t format)
{
    // The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248
    // | 7 = 255 and 16 becomes 128 | 4 = 132, where a plain shift would stop at 248.
    auto widen5 = [](uint32_t v) { return uint8_t(v << 3 | v >> 2); };
    auto widen6 = [](uint32_t v) { return uint8_t(v << 2 | v >> 4); };
    // Multiplying by 17 repeats the four bits in both halves of the byte: 15 gives 255.
    auto widen4 = [](uint32_t v) { return uint8_t(v * 17); };
    switch (format)
    {
    case kTexFormatAlpha8:
        return {255, 255, 255, p[0]};
    case kTexFormatRGB24:
        return {p[0], p[1], p[2], 255};
    case kTexFormatRGBA32:
        return {p[0], p[1], p[2], p[3]};
    case kTexFormatARGB32:
        return {p[1], p[2], p[3], p[0]};
    case kTexFormatBGR24:
        return {p[2], p[1], p[0], 255};
    case kTexFormatBGRA32:
        return {p[2], p[1], p[0], p[3]};
    case kTexFormatABGR32:
        return {p[3], p[2], p[1], p[0]};
    case kTexFormatLuminance8:
        return {p[0], p[0], p[0], 255};
    case kTexFormatRGB565:
    {
        const uint16_t v = Read16(p);
        return {widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), 255};
    }
    case kTexFormatARGB4444:
    {
        const uint16_t v = Read16(p);
        return {widen4((v >> 8) & 15), widen4((v >> 4) & 15), widen4(v & 15), widen4(v >> 12)};
    }
    case kTexFormatRGBA4444:
    {
        const uint16_t v = Read16(p);
        return {widen4(v >> 12), widen4((v >> 8) & 15), widen4((v >> 4) & 15), widen4(v & 15)};
    }
    case kTexFormatARGB1555:
    {
        const uint16_t v = Read16(p);
        return {widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31), uint8_t(v >> 15 ? 255 : 0)};
    }
    default:
        if (!IsPixelFormat(format))
        {
            Error(kUnsupportedRead);
            return {255, 255, 255, 255};
        }
        return UnpackPixelToColor(p, format).ToBytes();
    }
}

namespace
{
// Maps any coordinate into 0..size - 1, by clamping or by repeating. An empty size returns 0 and
// so avoids a modulo by zero.
int32_t WrapCoordinate(int32_t v, int32_t size, bool clamp)
{
    if (size <= 0)
        return 0;
    if (v >= 0 && v < size)
        return v;
    if (clamp)
        return v < 0 ? 0 : size - 1;
    // The remainder takes the sign of `v`, so it needs correcting below: with size 4, -1 becomes 3
    // and 5 becomes 1.
    const int32_t m = v % size;
    return m < 0 ? m + size : m;
}

bool IsReadableCompressed(int32_t format)
{
    return HasTextureDecompressor(format);
}

bool IsPVRTCFormat(int32_t format)
{
    return format >= kTexFormatPVRTC2bppRGB && format <= kTexFormatPVRTC4bppRGBA;
}

// Takes image coordinates, not region coordinates. With origin (4, 4) and row width 8, pixel (5,
// 6) lies at (2 * 8 + 1) * 4 = 68 bytes. The pixel must lie within the decoded region.
const uint8_t* RegionPixel(const DecodedImageRegion& region, int32_t x, int32_t y)
{
    return region.pixels + (size_t(y - region.originY) * size_t(region.rowWidth) + size_t(x - region.originX)) * 4;
}

// Readers call this before PixelAt, which does no bounds checks of its own.
bool HasWholeImage(const ImagePixelData& image)
{
    return image.data && image.width > 0 && image.height > 0 &&
           image.size >= ComputeImageSize(image.width, image.height, image.format);
}

// Rows are taken as tightly packed, and the offset is computed in 64 bits. For uncompressed
// formats only.
const uint8_t* PixelAt(const ImagePixelData& image, int32_t x, int32_t y)
{
    const int64_t bpp = GetBytesPerPixel(image.format);
    return image.data + (int64_t(y) * image.width + x) * bpp;
}

// If several limits are broken, each message replaces the one before, and a single error is logged
// for the last. The sums are 64-bit so that a large x plus width cannot wrap around and pass.
bool CheckRectangle(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
    {
        Error("Width and height must be positive");
        return false;
    }
    char message[256];
    bool bad = false;
    if (x < 0)
        bad = std::snprintf(message, sizeof message, "Texture rectangle is out of bounds (%d < 0)", x) > 0;
    if (y < 0)
        bad = std::snprintf(message, sizeof message, "Texture rectangle is out of bounds (%d < 0)", y) > 0;
    if (int64_t(x) + width > image.width)
        bad = std::snprintf(message, sizeof message, "Texture rectangle is out of bounds (%d + %d > %d)", x, width,
                            image.width) > 0;
    if (int64_t(y) + height > image.height)
        bad = std::snprintf(message, sizeof message, "Texture rectangle is out of bounds (%d + %d > %d)", y, height,
                            image.height) > 0;
    if (bad)
        Error(message);
    return !bad;
}

// Shared body of the float and byte rectangle reads; `convert` turns one stored pixel into one
// output color. The output is filled row by row without gaps and must have room for width x height
// entries.
template <typename Output, typename Convert>
bool ReadRectangle(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height, Output* output,
                   Convert convert)
{
    if (!CheckRectangle(image, x, y, width, height))
        return false;
    if (!HasWholeImage(image))
    {
        Error(kUnsupportedRead);
        return false;
    }
    if (IsCompressedTextureFormat(image.format))
    {
        // PVRTC decodes only as a whole image.
        const bool whole = x == 0 && y == 0 && width == image.width && height == image.height;
        DecodedImageRegion region;
        // The decode stands last in the condition, so a buffer is allocated only when the other
        // tests pass, and a failed decode leaves nothing to free.
        if (!IsReadableCompressed(image.format) || (IsPVRTCFormat(image.format) && !whole) ||
            !DecompressImageRegion(image, x, y, width, height, region))
        {
            Error("Cannot access pixel data of compressed texture formats which cannot be partially decompressed "
                  "(such as Crunch).");
            return false;
        }
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < width; ++i)
                *output++ = convert(RegionPixel(region, x + i, y + j), kTexFormatRGBA32);
        FreeDecodedRegion(region);
        return true;
    }
    // This list is shorter than what the unpackers can decode: RHalf, for example, has an unpack
    // case but is refused here.
    switch (image.format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
        break;
    default:
        Error(kUnsupportedRead);
        return false;
    }
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            *output++ = convert(PixelAt(image, x + i, y + j), image.format);
    return true;
}
} // namespace

// Coordinates outside the image are clamped or repeated per axis, so the write lands inside it.
void SetImageReferencePixel(ImageReference& image, int32_t x, int32_t y, bool clampX, bool clampY,
                            const ColorRGBAf& color)
{
    if (!image.HasPixels())
        return;
    x = WrapCoordinate(x, image.GetWidth(), clampX);
    y = WrapCoordinate(y, image.GetHeight(), clampY);
    PackColorToPixel(image.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(image.GetFormat()), color, image.GetFormat());
}

// Unlike the setter, this does not wrap: a position outside the image reads as opaque white, with
// no error logged.
ColorRGBAf GetImageReferencePixel(const ImageReference& image, int32_t x, int32_t y)
{
    if (!image.HasPixels() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return {1, 1, 1, 1};
    return UnpackPixelToColor(image.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(image.GetFormat()), image.GetFormat());
}

// Decodes the blocks covering a rectangle to RGBA32. On success the region owns a temporary buffer
// that the caller must release with FreeDecodedRegion; on failure the caller has nothing to free.
bool DecompressImageRegion(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           DecodedImageRegion& region)
{
    // Overwrites the record without freeing it, so a region still holding pixels must be released
    // before it is reused.
    region = DecodedImageRegion();
    if (!image.data || !IsReadableCompressed(image.format) || image.width <= 0 || image.height <= 0 || width <= 0 ||
        height <= 0 || x < 0 || y < 0 || int64_t(x) + width > image.width || int64_t(y) + height > image.height)
        return false;
    if (IsPVRTCFormat(image.format))
    {
        // The whole image is decoded even for a single pixel, so the region's rows are as wide as
        // the image.
        const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
        uint8_t* buffer = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, bytes));
        if (!buffer)
            return false;
        if (!DecompressTextureData(image.format, kTexFormatRGBA32, image.width, image.height, image.data,
                                   size_t(image.size), image.width, image.height, buffer))
        {
            ORVEX_FREE(kMemTempAlloc, buffer);
            return false;
        }
        region.pixels = buffer;
        region.blockEdge = image.width;
        region.rowWidth = image.width;
        return true;
    }
    // ASTC blocks are not 4 x 4: a region is widened to the format's own block
    // edge (decoding one pixel row of a taller block from a row offset would
    // read the wrong block row).
    const int32_t b = IsASTCTextureFormat(image.format) ? GetASTCBlockEdge(image.format) : GetBlockSize(image.format);
    // Moves the start back to a block boundary, and the sizes below round the end up to one. With
    // edge 4, x = 6 and width 4 start at 4 and need 8 columns, covering pixels 4 to 11.
    const int32_t startX = x - x % b, startY = y - y % b;
    const int32_t regionWidth = (x + width - startX + b - 1) / b * b;
    const int32_t regionHeight = (y + height - startY + b - 1) / b * b;
    // Rows of blocks span the data's width rounded up to whole blocks.
    const int32_t dataWidth = (std::max(image.width, b) + b - 1) / b * b;
    uint8_t* buffer =
        static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, size_t(regionWidth) * size_t(regionHeight) * 4));
    if (!buffer)
        return false;
    // Decodes one row of blocks per pass, because the region's blocks are contiguous only within a
    // block row of the image.
    for (int32_t row = 0; row < regionHeight; row += b)
    {
        // Adds the size of the block rows above to that of the blocks to the left. For DXT1 of
        // width 16 and a block at (4, 8) this is 64 + 8 = 72. A start of 0 on either axis adds
        // nothing, as ComputeImageSize returns 0 for an empty side.
        const int64_t offset =
            ComputeImageSize(dataWidth, startY + row, image.format) + ComputeImageSize(startX, b, image.format);
        // The offset is tested first because the remaining size is passed as unsigned; past the
        // end it would turn into a huge value.
        if (offset >= image.size ||
            !DecompressTextureData(image.format, kTexFormatRGBA32, regionWidth, b, image.data + offset,
                                   size_t(image.size - offset), regionWidth, b,
                                   buffer + size_t(row) * size_t(regionWidth) * 4))
        {
            // The region does not hold the buffer yet, so the caller could not release it.
            ORVEX_FREE(kMemTempAlloc, buffer);
            return false;
        }
    }
    region.pixels = buffer;
    region.blockEdge = b;
    region.rowWidth = regionWidth;
    region.originX = startX;
    region.originY = startY;
    return true;
}

void FreeDecodedRegion(DecodedImageRegion& region)
{
    if (region.pixels)
        ORVEX_FREE(kMemTempAlloc, region.pixels);
    // Clears the record so that it does not keep a pointer to freed memory.
    region = DecodedImageRegion();
}

// Logs an error and returns opaque white when the pixel cannot be read. For a compressed image
// each call decodes and frees a region of its own, so GetImagePixels suits larger areas better.
ColorRGBAf GetImagePixel(const ImagePixelData& image, bool clampX, bool clampY, int32_t x, int32_t y)
{
    x = WrapCoordinate(x, image.width, clampX);
    y = WrapCoordinate(y, image.height, clampY);
    // Covers both kinds of format: compressed ones need a decompressor, the others a known pixel
    // layout. An empty image, whose coordinates were mapped to 0 above, is turned away here too.
    if (!HasWholeImage(image) || (IsCompressedTextureFormat(image.format) && !IsReadableCompressed(image.format)) ||
        (!IsCompressedTextureFormat(image.format) && !IsPixelFormat(image.format)))
    {
        Error(kUnsupportedRead);
        return {1, 1, 1, 1};
    }
    if (IsCompressedTextureFormat(image.format))
    {
        DecodedImageRegion region;
        if (!DecompressImageRegion(image, x, y, 1, 1, region))
        {
            Error(kUnsupportedRead);
            return {1, 1, 1, 1};
        }
        // The color is copied out before the buffer behind it is freed.
        const ColorRGBAf c = UnpackPixelToColor(RegionPixel(region, x, y), kTexFormatRGBA32);
        FreeDecodedRegion(region);
        return c;
    }
    return UnpackPixelToColor(PixelAt(image, x, y), image.format);
}

// Blends the four pixels around (u * width, v * height) with no half-pixel offset. For width 4, u
// = 0.375 falls at 1.5 and mixes columns 1 and 2 equally.
ColorRGBAf GetImagePixelBilinear(const ImagePixelData& image, bool clampX, bool clampY, float u, float v)
{
    const float fx = u * float(image.width), fy = v * float(image.height);
    // Rounding down instead of toward zero keeps the weights in 0..1 for negative positions: -0.25
    // gives column -1 with weight 0.75 on column 0.
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const int32_t x0 = int32_t(x0f), y0 = int32_t(y0f);
    const float a = fx - x0f, b = fy - y0f;
    const ColorRGBAf c00 = GetImagePixel(image, clampX, clampY, x0, y0);
    // The neighbor may lie one past the edge; GetImagePixel clamps it to the last column or
    // repeats it to the first.
    const ColorRGBAf c10 = GetImagePixel(image, clampX, clampY, x0 + 1, y0);
    const ColorRGBAf c01 = GetImagePixel(image, clampX, clampY, x0, y0 + 1);
    const ColorRGBAf c11 = GetImagePixel(image, clampX, clampY, x0 + 1, y0 + 1);
    return (c00 * (1 - a) + c10 * a) * (1 - b) + (c01 * (1 - a) + c11 * a) * b;
}

// When this returns false, the output has not been touched.
bool GetImagePixels(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                    ColorRGBAf* output)
{
    return ReadRectangle(image, x, y, width, height, output,
                         [](const uint8_t* p, int32_t format) { return UnpackPixelToColor(p, format); });
}

bool GetImagePixels32(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      ColorRGBA32* output)
{
    return ReadRectangle(image, x, y, width, height, output,
                         [](const uint8_t* p, int32_t format) { return UnpackPixelToColor32(p, format); });
}

// Writes a rectangle of float colors into tightly packed uncompressed pixels. `colors` runs row by
// row, and entries beyond width x height are ignored. Every check comes before the first write, so
// a failed call changes no pixels.
bool SetImagePixels(uint8_t* data, int32_t dataWidth, int32_t dataHeight, int32_t format, int32_t x, int32_t y,
                    int32_t width, int32_t height, int64_t colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        Error(kUnsupportedWrite);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        Error("Width and height must be positive");
        return false;
    }
    if (colorCount < int64_t(width) * height)
    {
        Error("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + width > dataWidth || int64_t(y) + height > dataHeight)
    {
        Error("Texture rectangle is out of bounds");
        return false;
    }
    // Filtering the format up front gives one error per call; an unsupported one reaching the
    // packer would log an error for each pixel.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
        break;
    default:
        Error(kUnsupportedWrite);
        return false;
    }
    // Missing data fails without a logged error, unlike the checks above.
    if (!data)
        return false;
    const int64_t bpp = GetBytesPerPixel(format);
    // The destination steps by the image's width and the colors by the rectangle's. For a 2 x 2
    // rectangle at (1, 1) in an image 4 wide, the last color, index 3, goes to pixel 2 * 4 + 2 =
    // 10.
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            PackColorToPixel(data + ((int64_t(y) + j) * dataWidth + x + i) * bpp, colors[int64_t(j) * width + i],
                             format);
    return true;
}
