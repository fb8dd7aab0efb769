/*
 * Copies pixels between two image views without scaling, by moving whole rows when the formats
 * match and by converting row by row when they differ. The flipped and offset variants build
 * adjusted views over the same pixel memory and end in BlitImage, so its handling of empty images
 * and unconvertible formats holds for them too.
 */
#include "engine/textures/ImageBlit.h"

#include <algorithm>
#include <cstring>

#include "engine/textures/ImageRecords.h"
#include "engine/textures/PixelConversion.h"

bool BlitImage(const ImageReference& source, ImageReference& destination, int32_t mode)
{
    BuildLuminanceTable();
    if (!source.HasPixels() || !destination.HasPixels())
        return true; // nothing to do, nothing to report
    // Differing sizes are refused for the point and bilinear modes. In another mode the common
    // area is copied from the first row and column: 64x64 into 32x128 copies 32x64.
    const bool scaling =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == kImageBlitPoint || mode == kImageBlitBilinear);
    if (scaling)
        return false;
    const int32_t width = std::min(source.GetWidth(), destination.GetWidth());
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    if (source.GetFormat() == destination.GetFormat())
    {
        const size_t bytes = size_t(width) * size_t(GetImageBytesPerPixel(source.GetFormat()));
        // Rows go one by one because the two images may have different row strides.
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
    // Example: x = -3, source 10 wide, destination 8 wide: left 0, right min(8, 7) = 7, width 7,
    // and reading starts at source column 0 - (-3) = 3.
    const int64_t right = std::min<int64_t>(destination.GetWidth(), int64_t(x) + source.GetWidth());
    const int64_t bottom = std::min<int64_t>(destination.GetHeight(), int64_t(y) + source.GetHeight());
    const int64_t width = std::max<int64_t>(0, right - left), height = std::max<int64_t>(0, bottom - top);
    if (width == 0 || height == 0)
        return true;
    // Both views keep their image's full row stride, so stepping a row inside the smaller
    // rectangle still lands on the right pixels.
    const ImageReference from(int32_t(width), int32_t(height), source.GetRowBytes(), source.GetFormat(),
                              source.GetRowPtr(int32_t(top - y)) +
                                  (left - x) * GetImageBytesPerPixel(source.GetFormat()));
    ImageReference to(int32_t(width), int32_t(height), destination.GetRowBytes(), destination.GetFormat(),
                      destination.GetRowPtr(int32_t(top)) + left * GetImageBytesPerPixel(destination.GetFormat()));
    // The two views have equal sizes here, so false can now come only from formats that do not
    // convert.
    return BlitImage(from, to, kImageBlitCopy);
}

bool BlitImageAtOffsetFlipped(const ImageReference& source, ImageReference& destination, int32_t x, int32_t y)
{
    return BlitImageAtOffset(source.GetFlippedView(), destination, x, y);
}
