/*
 * Clears chosen channels of an image and flips it vertically, both in place. ClearImage turns the
 * colour into a pixel value and a mask from the format's channel layout, then runs the row filler
 * for the pixel size; FlipImageY picks a row swapper in the same way and works from the outer rows
 * inwards.
 */
#include "engine/textures/images/ImageClearFlip.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Builds each pixel from single bytes, so neither alignment nor host byte order matters. With 2
// bytes, 34 12 reads as 0x1234; keepMask 0xF000 and value 0x0ABC give 0x1ABC, stored as BC 1A.
template <int Bytes> void FillRowMasked(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask)
{
    for (size_t i = 0; i < count; ++i, row += Bytes)
    {
        uint32_t pixel = 0;
        for (int b = 0; b < Bytes; ++b)
            pixel |= uint32_t(row[b]) << (8 * b);
        pixel = value | (pixel & keepMask);
        for (int b = 0; b < Bytes; ++b)
            row[b] = uint8_t(pixel >> (8 * b));
    }
}

uint32_t Field(uint8_t byte, const FormatChannel& c)
{
    // Keeps the top bits of the byte: 200 in a 5-bit channel becomes 200 >> 3 = 25, moved to the
    // channel's place. Channels must not be wider than 8 bits.
    return c.bits == 0 ? 0 : (uint32_t(byte) >> (8 - c.bits)) << c.shift;
}
} // namespace

void FillRowMasked8(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask)
{
    FillRowMasked<1>(row, count, value, keepMask);
}
void FillRowMasked16(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask)
{
    FillRowMasked<2>(row, count, value, keepMask);
}
void FillRowMasked24(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask)
{
    FillRowMasked<3>(row, count, value, keepMask);
}
void FillRowMasked32(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask)
{
    FillRowMasked<4>(row, count, value, keepMask);
}

void SwapRows8(uint8_t* a, uint8_t* b, size_t count)
{
    std::swap_ranges(a, a + count, b);
}
void SwapRows16(uint8_t* a, uint8_t* b, size_t count)
{
    std::swap_ranges(a, a + 2 * count, b);
}
void SwapRows24(uint8_t* a, uint8_t* b, size_t count)
{
    std::swap_ranges(a, a + 3 * count, b);
}
void SwapRows32(uint8_t* a, uint8_t* b, size_t count)
{
    std::swap_ranges(a, a + 4 * count, b);
}

void ClearImage(ImageReference& image, const uint32_t* color, uint32_t channelFlags)
{
    if (!image.HasPixels() || !color)
        return;
    const int32_t format = image.GetFormat();
    if (IsHalfTextureFormat(format) || IsFloatTextureFormat(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    const uint32_t c = *color;
    const uint32_t fill = Field(uint8_t(c >> 24), l.alpha) | Field(uint8_t(c), l.red) |
                          Field(uint8_t(c >> 8), l.green) | Field(uint8_t(c >> 16), l.blue);
    uint32_t writeMask = 0;
    if (channelFlags & kClearColorChannels)
        writeMask |= l.red.mask | l.green.mask | l.blue.mask;
    if (channelFlags & kClearAlphaChannel)
        writeMask |= l.alpha.mask;
    // Bits that belong to no chosen channel are kept, including any that the format leaves unused.
    const uint32_t keep = ~writeMask;
    void (*fillRow)(uint8_t*, size_t, uint32_t, uint32_t) = nullptr;
    switch (l.bytesPerPixel)
    {
    case 1:
        fillRow = FillRowMasked8;
        break;
    case 2:
        fillRow = FillRowMasked16;
        break;
    case 3:
        fillRow = FillRowMasked24;
        break;
    case 4:
        fillRow = FillRowMasked32;
        break;
    default:
        return;
    }
    // The fill is masked because the fillers OR it in: colour bits of a channel that is not being
    // cleared would otherwise mix with the kept ones.
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        fillRow(image.GetRowPtr(y), size_t(image.GetWidth()), fill & writeMask, keep);
}

void FlipImageY(ImageReference& image)
{
    if (!image.HasPixels() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    const int32_t format = image.GetFormat();
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    const size_t rowPixelsBytes = size_t(image.GetWidth()) * l.bytesPerPixel;
    void (*swapRows)(uint8_t*, uint8_t*, size_t) = nullptr;
    size_t count = 0;
    // Half and float pixels can be wider than 4 bytes, so their rows are swapped by component: 10
    // pixels of 16 bytes are 40 units of 4.
    if (IsHalfTextureFormat(format))
        swapRows = SwapRows16, count = rowPixelsBytes / 2;
    else if (IsFloatTextureFormat(format))
        swapRows = SwapRows32, count = rowPixelsBytes / 4;
    else
    {
        static void (*const kByUnit[4])(uint8_t*, uint8_t*, size_t) = {SwapRows8, SwapRows16, SwapRows24, SwapRows32};
        if (l.bytesPerPixel < 1 || l.bytesPerPixel > 4)
            return;
        swapRows = kByUnit[l.bytesPerPixel - 1];
        count = size_t(image.GetWidth());
    }
    uint8_t* top = image.GetRowPtr(0);
    uint8_t* bottom = image.GetRowPtr(image.GetHeight() - 1);
    // With 5 rows this swaps 0 with 4 and 1 with 3, then stops at the middle row. In a bottom-up
    // view top starts above bottom, so nothing would be swapped.
    while (top < bottom)
    {
        swapRows(top, bottom, count);
        top += image.GetRowBytes();
        bottom -= image.GetRowBytes();
    }
}
