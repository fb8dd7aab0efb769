#pragma once
// Pixel access on raw image data: single-pixel converters between colours and
// every uncompressed pixel layout, wrapped or clamped coordinates, bilinear
// sampling, and rectangle reads and writes. Compressed formats that have a
// software decoder are decoded on the fly for reading.
#include <cstdint>

#include "engine/core/math/Color.h"

class ImageReference;

// Raw image data of a texture's mip level.
struct ImagePixelData
{
    const uint8_t* data = nullptr;
    int64_t size = 0; // bytes available at `data`
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
};

void PackColor32ToPixel(uint8_t* pixel, ColorRGBA32 color, int32_t format);
void PackColorToPixel(uint8_t* pixel, const ColorRGBAf& color, int32_t format);
ColorRGBA32 UnpackPixelToColor32(const uint8_t* pixel, int32_t format);
ColorRGBAf UnpackPixelToColor(const uint8_t* pixel, int32_t format);
uint32_t PackRGB9E5(float r, float g, float b);

void SetImageReferencePixel(ImageReference& image, int32_t x, int32_t y, bool clampX, bool clampY,
                            const ColorRGBAf& color);
ColorRGBAf GetImageReferencePixel(const ImageReference& image, int32_t x, int32_t y);

ColorRGBAf GetImagePixel(const ImagePixelData& image, bool clampX, bool clampY, int32_t x, int32_t y);
ColorRGBAf GetImagePixelBilinear(const ImagePixelData& image, bool clampX, bool clampY, float u, float v);
bool GetImagePixels(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                    ColorRGBAf* output);
bool GetImagePixels32(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      ColorRGBA32* output);
bool SetImagePixels(uint8_t* data, int32_t dataWidth, int32_t dataHeight, int32_t format, int32_t x, int32_t y,
                    int32_t width, int32_t height, int64_t colorCount, const ColorRGBAf* colors);
