/*
 * Copies, converts and scales images one row at a time. BlitImage picks the route: copy mode or
 * equal sizes lead to a plain row copy or row conversion, a size change to the integer or the
 * float scaler. Both scalers take 16.16 fixed-point positions from Steps and hand each destination
 * row to a row kernel as a PixelRowJob. The float scaler calls back into BlitImage for the plain
 * conversion it needs before or after scaling.
 */
#include "engine/textures/images/ImageBlit.h"

#include <algorithm>
#include <cstring>

#include "engine/textures/images/ImageRecords.h"
#include "engine/textures/images/PixelConversion.h"
#include "engine/textures/images/RowScaling.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Working formats for bilinear scaling between unequal formats, in order of preference: the first
// entry equal to either side wins, so RGB565 to RGBA32 is scaled in RGBA32.
const int32_t kBilinearPreference[] = {kTexFormatARGB32,   kTexFormatABGR32, kTexFormatBGRA32,    kTexFormatRGBA32,
                                       kTexFormatRGB24,    kTexFormatBGR24,  kTexFormatRGB565,    kTexFormatARGB4444,
                                       kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatLuminance8};

struct AxisSteps
{
    uint32_t start;
    int32_t step;
};

AxisSteps Steps(int32_t sourceLength, int32_t destinationLength, int32_t mode)
{
    const int64_t s = int64_t(sourceLength) * 65536;
    if (mode == kImageBlitPoint)
    {
        // Samples sit at the centres of the destination pixels: 2 to 4 gives step 0.5 and start
        // 0.25, so 0.25, 0.75, 1.25 and 1.75 pick pixels 0, 0, 1 and 1.
        const int32_t step = int32_t(s / destinationLength);
        return AxisSteps{uint32_t(step >> 1), step};
    }
    if (destinationLength < sourceLength)
    {
        // Centres again, less half a pixel because blending weighs a pixel against the next one: 4
        // to 2 gives step 2.0 and start 0.5, an even mix of pixels 0 and 1, then of 2 and 3.
        const int32_t step = int32_t(s / destinationLength);
        return AxisSteps{uint32_t((step >> 1) - 0x8000), step};
    }
    // Enlarging ties the outer samples to the outer source pixels: 2 to 4 gives step 21845, about
    // a third of a pixel, and ends at 65535, just short of pixel 1. The max avoids dividing by
    // zero for a length of 1.
    const int32_t step = int32_t((s - 65536) / std::max(destinationLength - 1, 1));
    return AxisSteps{0, step};
}

// A scratch row owned for the blit's duration.
struct ScratchRow
{
    uint8_t* bytes = nullptr;
    ~ScratchRow() { ORVEX_FREE(kMemTempAlloc, bytes); }
    uint8_t* Reserve(size_t size)
    {
        // Only the first call allocates; later calls return the same buffer whatever size they ask
        // for, so one ScratchRow must serve rows of a single size.
        if (!bytes)
            bytes = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, size));
        return bytes;
    }
};

bool ConvertRow(int32_t from, int32_t to, const uint8_t* source, uint8_t* destination, int32_t count)
{
    if (from == to)
    {
        std::memcpy(destination, source, size_t(count) * size_t(GetImageBytesPerPixel(from)));
        return true;
    }
    const PixelRowJob job{destination, source, nullptr, uint64_t(count), 0, 0, 0};
    return ConvertPixelRow(from, to, job);
}

int32_t WorkingBytes(int32_t format)
{
    return format == kTexFormatLuminance8 ? 1 : GetImageBytesPerPixel(format);
}

bool BlitImageScaledInteger(const ImageReference& source, ImageReference& destination, int32_t mode)
{
    const int32_t sf = source.GetFormat(), df = destination.GetFormat();
    // h is the format the scaling runs in. Point mode picks it so that the narrower rows get
    // converted: from 256 to 64 wide it scales in the source format and converts 64 pixels a row,
    // not 256.
    int32_t h = 0;
    if (sf == df)
        h = sf;
    else if (mode == kImageBlitPoint)
        h = destination.GetWidth() < source.GetWidth() ? sf : df;
    else
        for (int32_t f : kBilinearPreference)
            if (f == sf || f == df)
            {
                h = f;
                break;
            }
    if (mode == kImageBlitBilinear && !HasIntegerBilinearKernel(h))
        h = kTexFormatARGB32;
    // Both conversions are checked before the first row is written, so a refusal leaves the
    // destination as it was.
    if ((sf != h && !CanConvertPixelFormats(sf, h)) || (h != df && !CanConvertPixelFormats(h, df)))
        return false;
    const int32_t hb = WorkingBytes(h);
    const AxisSteps xs = Steps(source.GetWidth(), destination.GetWidth(), mode);
    const AxisSteps ys = Steps(source.GetHeight(), destination.GetHeight(), mode);
    ScratchRow row0Scratch, row1Scratch, destinationScratch;
    const size_t sourceRowBytes = size_t(source.GetWidth() + 1) * size_t(hb);
    const size_t destinationRowBytes = size_t(destination.GetWidth() + 1) * size_t(hb);
    for (int32_t j = 0; j < destination.GetHeight(); ++j)
    {
        // The upper 16 bits choose the source row and the lower 16 weigh the row after it: 0x28000
        // is 2.5, an even mix of rows 2 and 3. The last row is paired with itself.
        const uint32_t Y = ys.start + uint32_t(j) * uint32_t(ys.step);
        const int32_t r0 = int32_t(Y >> 16);
        const int32_t r1 = r0 + 1 < source.GetHeight() ? r0 + 1 : r0;
        const uint8_t* row0 = source.GetRowPtr(r0);
        const uint8_t* row1 = source.GetRowPtr(r1);
        if (sf != h)
        {
            uint8_t* s0 = row0Scratch.Reserve(sourceRowBytes);
            ConvertRow(sf, h, row0, s0, source.GetWidth());
            row0 = s0;
            // In point mode row1 still points at unconverted source pixels, so the point kernel
            // must not depend on it.
            if (mode == kImageBlitBilinear)
            {
                uint8_t* s1 = row1Scratch.Reserve(sourceRowBytes);
                ConvertRow(sf, h, row1, s1, source.GetWidth());
                row1 = s1;
            }
        }
        uint8_t* out = h == df ? destination.GetRowPtr(j) : destinationScratch.Reserve(destinationRowBytes);
        const PixelRowJob job{out, row0, row1, uint64_t(destination.GetWidth()), xs.start, xs.step, Y & 0xFFFF};
        if (mode == kImageBlitPoint)
            ScaleRowPoint(hb, job);
        else
            ScaleRowBilinearInteger(h, job);
        if (h != df)
            ConvertRow(h, df, out, destination.GetRowPtr(j), destination.GetWidth());
    }
    return true;
}

bool BlitImageBilinearFloat(const ImageReference& source, ImageReference& destination)
{
    if (source.GetFormat() != destination.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return false;
    }
    const AxisSteps xs = Steps(source.GetWidth(), destination.GetWidth(), kImageBlitBilinear);
    const AxisSteps ys = Steps(source.GetHeight(), destination.GetHeight(), kImageBlitBilinear);
    for (int32_t j = 0; j < destination.GetHeight(); ++j)
    {
        const uint32_t Y = ys.start + uint32_t(j) * uint32_t(ys.step);
        const int32_t r0 = int32_t(Y >> 16);
        const int32_t r1 = r0 + 1 < source.GetHeight() ? r0 + 1 : r0;
        const float fraction = float(Y & 0xFFFF) * (1.0f / 65536.0f);
        // The job field is an integer, so the float weight travels as its bit pattern: 0x8000
        // becomes 0.5f and is passed as 0x3F000000.
        uint32_t fractionBits;
        std::memcpy(&fractionBits, &fraction, 4);
        const PixelRowJob job{destination.GetRowPtr(j),
                              source.GetRowPtr(r0),
                              source.GetRowPtr(r1),
                              uint64_t(destination.GetWidth()),
                              xs.start,
                              xs.step,
                              fractionBits};
        ScaleRowBilinearFloat(source.GetFormat(), job);
    }
    return true;
}

bool IsFloatSide(int32_t format)
{
    return IsHalfTextureFormat(format) || IsFloatTextureFormat(format);
}

// Scaling where either side is half or float: bilinear in the float side's format.
bool BlitImageScaledFloat(const ImageReference& source, ImageReference& destination)
{
    const int32_t sf = source.GetFormat(), df = destination.GetFormat();
    if (IsFloatSide(sf) && IsFloatSide(df))
        return BlitImageBilinearFloat(source, destination);
    if (IsFloatSide(sf))
    {
        if (!CanConvertPixelFormats(sf, df))
            return false;
        // A float source is scaled to the final size first and converted afterwards. The sizes
        // then match, so the BlitImage call just converts and does not come back here.
        Image scaled(destination.GetWidth(), destination.GetHeight(), sf);
        if (!scaled.HasPixels() || !BlitImageBilinearFloat(source, scaled))
            return false;
        return BlitImage(scaled, destination, kImageBlitCopy);
    }
    if (!CanConvertPixelFormats(sf, df))
        return false;
    // An integer source is converted at its own size first, so the blending works on float values.
    Image converted(source.GetWidth(), source.GetHeight(), df);
    if (!converted.HasPixels() || !BlitImage(source, converted, kImageBlitCopy))
        return false;
    return BlitImageBilinearFloat(converted, destination);
}
} // namespace

bool BlitImage(const ImageReference& source, ImageReference& destination, int32_t mode)
{
    BuildLuminanceTable();
    if (!source.HasPixels() || !destination.HasPixels())
        return true; // nothing to do, nothing to report
    const bool scaling =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == kImageBlitPoint || mode == kImageBlitBilinear);
    if (IsHalfTextureFormat(source.GetFormat()) || IsFloatTextureFormat(source.GetFormat()) ||
        IsHalfTextureFormat(destination.GetFormat()) || IsFloatTextureFormat(destination.GetFormat()))
    {
        // Point mode scales bilinearly here as well.
        if (scaling)
            return BlitImageScaledFloat(source, destination);
    }
    else if (scaling)
        return BlitImageScaledInteger(source, destination, mode);
    // In copy mode the sizes may still differ, and the smaller sides keep both images in bounds:
    // 8x8 into 4x16 copies 4x8.
    const int32_t width = std::min(source.GetWidth(), destination.GetWidth());
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    if (source.GetFormat() == destination.GetFormat())
    {
        const size_t bytes = size_t(width) * size_t(GetImageBytesPerPixel(source.GetFormat()));
        // Going row by row allows for different row lengths and leaves the bytes after the last
        // pixel alone.
        for (int32_t y = 0; y < height; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return true;
    }
    if (!CanConvertPixelFormats(source.GetFormat(), destination.GetFormat()))
        return false;
    for (int32_t y = 0; y < height; ++y)
    {
        const PixelRowJob job{destination.GetRowPtr(y), source.GetRowPtr(y), nullptr, uint64_t(width), 0, 0, 0};
        ConvertPixelRow(source.GetFormat(), destination.GetFormat(), job);
    }
    return true;
}

bool BlitImageFlipped(const ImageReference& source, ImageReference& destination, int32_t mode)
{
    return BlitImage(source.GetFlippedView(), destination, mode);
}

bool BlitImageAtOffset(const ImageReference& source, ImageReference& destination, int32_t x, int32_t y)
{
    if (!source.HasPixels() || !destination.HasPixels())
        return true;
    // Intersection of the destination with the placed source, in 64 bits so
    // offsets near the integer limits cannot wrap.
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    // For a source 4 wide on a destination 10 wide, x = -2 gives left 0 and right 2, and x = 8
    // gives left 8 and right 10; both are 2 wide.
    const int64_t right = std::min<int64_t>(destination.GetWidth(), int64_t(x) + source.GetWidth());
    const int64_t bottom = std::min<int64_t>(destination.GetHeight(), int64_t(y) + source.GetHeight());
    // A source wholly outside gives right below left; the clamp makes that 0 and the call succeeds
    // without writing.
    const int64_t width = std::max<int64_t>(0, right - left), height = std::max<int64_t>(0, bottom - top);
    if (width == 0 || height == 0)
        return true;
    // The view starts at the first visible pixel, 2 pixels in for x = -2, and keeps the row length
    // of the source.
    const ImageReference from(int32_t(width), int32_t(height), source.GetRowBytes(), source.GetFormat(),
                              source.GetRowPtr(int32_t(top - y)) +
                                  (left - x) * GetImageBytesPerPixel(source.GetFormat()));
    ImageReference to(int32_t(width), int32_t(height), destination.GetRowBytes(), destination.GetFormat(),
                      destination.GetRowPtr(int32_t(top)) + left * GetImageBytesPerPixel(destination.GetFormat()));
    return BlitImage(from, to, kImageBlitCopy);
}

bool BlitImageAtOffsetFlipped(const ImageReference& source, ImageReference& destination, int32_t x, int32_t y)
{
    return BlitImageAtOffset(source.GetFlippedView(), destination, x, y);
}
