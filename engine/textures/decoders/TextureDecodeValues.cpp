/*
 * Supplies shader decode constants per usage mode and cuts rectangular views out of images. The
 * two constant functions agree at intensity 1, apart from float rounding, so their tables must be
 * changed together.
 */
#include "engine/textures/decoders/TextureDecodeValues.h"

#include <algorithm>
#include <cmath>

#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Follows the sRGB curve up to 1 and a plain 2.2 power above it, so intensities brighter than
// white are accepted; negative input takes the straight-line branch.
float SRGBToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}
} // namespace

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
    case 1:
    case 7:
        return linear ? Vector4f(4.5947938f, 1, 0, 0) : Vector4f(2, 1, 0, 0);
    case 2:
    case 5:
        return linear ? Vector4f(34.493244f, 2.2f, 0, 1) : Vector4f(5, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, bool intensityInSRGB, float intensity)
{
    const float scaled = intensityInSRGB ? SRGBToLinear(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return Vector4f(scaled, 1, 0, 0);
    case 1:
    case 7:
        // Intensity is doubled before conversion: 0.75 becomes 1.5, and in linear mode 1.5 to the
        // power 2.2, about 2.44.
        return linear ? Vector4f(SRGBToLinear(2.0f * intensity), 1, 0, 0) : Vector4f(2.0f * intensity, 1, 0, 0);
    case 2:
    case 5:
        return linear ? Vector4f(SRGBToLinear(intensity) * 34.493244f, 2.2f, 0, 1) : Vector4f(5.0f * scaled, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

ImageReference GetSubImage(const ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!image.HasPixels())
        return ImageReference(0, 0, 0, image.GetFormat(), nullptr);
    x = std::clamp(x, 0, image.GetWidth());
    y = std::clamp(y, 0, image.GetHeight());
    // The 64-bit sum cannot overflow, and a negative size ends as 0. For x = 90 and width 20 in a
    // 100 wide image, w is 10.
    const int32_t w = std::max(0, int32_t(std::min<int64_t>(int64_t(x) + width, image.GetWidth()) - x));
    const int32_t h = std::max(0, int32_t(std::min<int64_t>(int64_t(y) + height, image.GetHeight()) - y));
    // The view points into the source image's memory and keeps its row stride, so it must not be
    // used after those pixels are freed.
    uint8_t* start = image.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(image.GetFormat());
    return ImageReference(w, h, image.GetRowBytes(), image.GetFormat(), start);
}
