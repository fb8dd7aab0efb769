/*
 * Computes the byte sizes of images and mip chains, builds mip levels in place, and pads images
 * stored larger than their content. One per-format size function underlies the chain and level
 * sizes, which call it with dimensions halved per level and floored at 1. Mip generation moves
 * through a single buffer, each new level being written right behind the one it is scaled from, so
 * the levels must be produced in order. The two padding helpers are independent of this: one works
 * on encoded blocks, the other on pixels.
 */
#include "engine/textures/images/ImageMipChain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"

// Counts the halvings of the largest dimension down to 1, plus the base level: 256 x 64 x 1 gives
// 9, and 5 x 3 x 1 gives 3 (5, 2, 1). Sizes of zero or less give 0 levels.
int32_t ComputeMipCount(int32_t width, int32_t height, int32_t depth)
{
    int32_t size = std::max({width, height, depth});
    if (size <= 0)
        return 0;
    int32_t count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

int64_t ComputeImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width < 1 || height < 1)
        return 0;
    const int64_t w = width, h = height;
    // Partial blocks count as whole ones: 5 x 5 pixels need 2 x 2 blocks, which is 32 bytes at 8
    // bytes per block.
    const int64_t blocks4 = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatATCRGB:
        return blocks4 * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC5:
    case kTexFormatATCRGBA:
        return blocks4 * 16;
    case kTexFormatPVRTC2bppRGB:
    case kTexFormatPVRTC2bppRGBA:
        // Small levels are charged for a minimum of 16 x 8 pixels, so a 1 x 1 level still takes 32
        // bytes.
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC4bppRGB:
    case kTexFormatPVRTC4bppRGBA:
        // The minimum here is 8 x 8 pixels, again 32 bytes for the smallest level.
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
    case kTexFormatETC1RGB:
    case kTexFormatEACFormat41:
    case kTexFormatEACFormat42:
    case kTexFormatETC2RGB:
    case kTexFormatETC2RGBA1:
    case kTexFormatETC1Crunched:
        // Half a byte per pixel, with sides below 4 counted as 4: a 1 x 1 level takes one full
        // 8-byte block.
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
    case kTexFormatEACFormat43:
    case kTexFormatEACFormat44:
    case kTexFormatETC2RGBA8:
    case kTexFormatETC2RGBA8Crunched:
        return std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4);
    case kTexFormatYUY2:
        return w * h * 2;
    default:
        if (IsASTCTextureFormat(format))
        {
            // Each block takes 16 bytes whatever its edge, so 10 x 10 pixels with edge 6 need 2 x
            // 2 blocks, or 64 bytes.
            const int64_t e = GetASTCBlockEdge(format);
            return ((w + e - 1) / e) * ((h + e - 1) / e) * 16;
        }
        // The product is formed in 64 bits; 16384 x 16384 pixels of 16 bytes are 4 GiB and would
        // not fit 32.
        return h * int64_t(GetBytesPerPixel(format)) * w;
    }
}

int64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t format, int32_t levelCount)
{
    // Needed because the floor of 1 in the loop would otherwise turn an empty image into a 1-pixel
    // one with a nonzero size.
    if (width == 0 || height == 0)
        return 0;
    int64_t total = 0;
    // Stops at 32 levels because shifting a 32-bit value by 32 or more is undefined. A base of 8 x
    // 2 runs through 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    for (int32_t i = 0; i < levelCount && i < 32; ++i)
        total += ComputeImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return total;
}

int64_t ComputeFullMipChainSize(int32_t width, int32_t height, int32_t format)
{
    return ComputeMipChainSize(width, height, format, ComputeMipCount(width, height, 1));
}

int64_t ComputeMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t level)
{
    // Keeps the shifts below within the width of a 32-bit integer.
    if (level < 0 || level > 31)
        return 0;
    return ComputeImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
}

namespace
{
// Averages the second slice into the first, channel by channel, in the type the format stores.
// Half and float values are decoded first, since averaging their raw bytes would mix exponent and
// mantissa bits.
void AverageSlices(uint8_t* destination, const uint8_t* other, int64_t bytes, int32_t format)
{
    if (IsHalfTextureFormat(format))
    {
        for (int64_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, destination + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t r = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(destination + i, &r, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (int64_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, destination + i, 4);
            std::memcpy(&b, other + i, 4);
            const float r = (a + b) * 0.5f;
            std::memcpy(destination + i, &r, 4);
        }
    }
    else
    {
        // The sum is an int, so 255 + 255 does not wrap; odd sums round down, 7 and 8 giving 7.
        for (int64_t i = 0; i < bytes; ++i)
            destination[i] = uint8_t((destination[i] + other[i]) >> 1);
    }
}
} // namespace

// The base level must already be filled in and tightly packed. Rejected input leaves the buffer
// untouched, and only a zero width or height is logged.
void CreateMipMap(uint8_t* data, int64_t dataSize, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (width == 0 || height == 0)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Invalid width (%d) or height (%d) used for creating mipmaps.", width,
                      height);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return;
    }
    if (!data || width < 0 || height < 0 || depth < 1 || !IsImageRecordFormat(format))
        return;
    const int32_t count = ComputeMipCount(width, height, depth);
    if (count < 2)
        return;
    const int64_t bpp = GetBytesPerPixel(format);
    // The whole chain must lie inside the buffer before anything is written.
    {
        int64_t need = 0;
        for (int32_t k = 0, w = width, h = height, d = depth; k < count; ++k)
        {
            // For 4 x 4 x 1 at 4 bytes per pixel this adds 64 + 16 + 4 = 84 bytes.
            need += int64_t(w) * h * d * bpp;
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            d = std::max(1, d / 2);
        }
        if (need > dataSize)
            return;
    }
    uint8_t* scratch = nullptr;
    uint8_t* level = data;
    int32_t w = width, h = height, d = depth;
    for (int32_t k = 0; k < count - 1; ++k)
    {
        const int64_t levelBytes = int64_t(w) * h * d * bpp;
        const int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        uint8_t* next = level + levelBytes;
        const int64_t sliceBytes = int64_t(w) * h * bpp;
        const int64_t nextSliceBytes = int64_t(nw) * nh * bpp;
        // A volume whose depth has shrunk to 1 continues here as a plain 2D image for its
        // remaining levels.
        if (d < 2)
        {
            ImageReference src(w, h, int32_t(w * bpp), format, level);
            ImageReference dst(nw, nh, int32_t(nw * bpp), format, next);
            BlitImage(src, dst, kImageBlitBilinear);
        }
        else
        {
            // Allocated once, at the first level that needs it. Later levels have slices no larger
            // than this one, so the same buffer serves them all.
            if (!scratch)
                scratch = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, size_t(nextSliceBytes + bpp)));
            // Output slice j is scaled from source slice 2j and then averaged with the scaled
            // slice 2j + 1: with a depth of 4, output 1 combines slices 2 and 3.
            for (int32_t j = 0; j < nd; ++j)
            {
                ImageReference dst(nw, nh, int32_t(nw * bpp), format, next + j * nextSliceBytes);
                ImageReference tmp(nw, nh, int32_t(nw * bpp), format, scratch);
                ImageReference s0(w, h, int32_t(w * bpp), format, level + (2 * j) * sliceBytes);
                BlitImage(s0, dst, kImageBlitBilinear);
                if (2 * j + 1 < d)
                {
                    ImageReference s1(w, h, int32_t(w * bpp), format, level + (2 * j + 1) * sliceBytes);
                    BlitImage(s1, tmp, kImageBlitBilinear);
                    AverageSlices(next + j * nextSliceBytes, scratch, nextSliceBytes, format);
                }
            }
        }
        // The level just written becomes the source of the next one.
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch)
        ORVEX_FREE(kMemTempAlloc, scratch);
}

// Copies encoded blocks without decoding them, from the top-left of one block grid to another.
// With `clear`, destination blocks outside the copied area are zeroed; without it they keep their
// old contents.
void CopyBlockRowsWithPadding(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                              uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool clear)
{
    // Formats not listed below count as 16 bytes per block, so a new 8-byte format must be added
    // to the switch.
    int32_t blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatETC1RGB:
    case kTexFormatATCRGB:
    case kTexFormatEACFormat41:
    case kTexFormatEACFormat42:
    case kTexFormatETC2RGB:
    case kTexFormatETC2RGBA1:
        blockBytes = 8;
        break;
    default:
        break;
    }
    const int32_t edge = IsASTCTextureFormat(format) ? GetASTCBlockEdge(format) : 4;
    const int32_t srcCols = (sourceWidth + edge - 1) / edge, srcRows = (sourceHeight + edge - 1) / edge;
    const int32_t dstCols = (destinationWidth + edge - 1) / edge, dstRows = (destinationHeight + edge - 1) / edge;
    // Taking the smaller grid keeps the copy inside both buffers. DXT1 from 5 x 5 to 16 x 16
    // copies 2 of 4 columns, 16 of each 32-byte row, for 2 of 4 rows.
    const int32_t copyCols = std::min(srcCols, dstCols), copyRows = std::min(srcRows, dstRows);
    const size_t srcPitch = size_t(srcCols) * blockBytes, dstPitch = size_t(dstCols) * blockBytes;
    for (int32_t r = 0; r < copyRows; ++r)
    {
        std::memcpy(destination + r * dstPitch, source + r * srcPitch, size_t(copyCols) * blockBytes);
        if (clear)
            std::memset(destination + r * dstPitch + size_t(copyCols) * blockBytes, 0,
                        dstPitch - size_t(copyCols) * blockBytes);
    }
    if (clear)
        for (int32_t r = copyRows; r < dstRows; ++r)
            std::memset(destination + r * dstPitch, 0, dstPitch);
}

// Columns are extended before rows, so the last valid row is already padded to full width when it
// is copied down, which also fills the corner. A valid area that is empty or larger than the image
// changes nothing.
void PadImageEdges(ImageReference& image, int32_t validWidth, int32_t validHeight)
{
    if (!image.HasPixels() || validWidth < 1 || validHeight < 1 || validWidth > image.GetWidth() ||
        validHeight > image.GetHeight())
        return;
    const int32_t bpp = GetBytesPerPixel(image.GetFormat());
    for (int32_t y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + (validWidth - 1) * bpp;
        for (int32_t x = validWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + x * bpp, last, size_t(bpp));
    }
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int32_t y = validHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(image.GetWidth()) * bpp);
}
