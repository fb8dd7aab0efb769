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

// A decoded region of block-compressed data, as RGBA32 rows of `rowWidth`
// pixels; pixel (x, y) of the data lies at (x - originX, y - originY). The
// buffer comes from "TempAlloc": free it with FreeDecodedRegion.
struct DecodedImageRegion
{
    uint8_t* pixels = nullptr;
    int32_t blockEdge = 0; // the block edge, or the image width for PVRTC
    int32_t rowWidth = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};
// Decodes the whole blocks covering the rectangle (PVRTC: the whole image).
// False, with nothing to free, for a format without a decoder or data too short.
bool DecompressImageRegion(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                           DecodedImageRegion& region);
void FreeDecodedRegion(DecodedImageRegion& region);

ColorRGBAf GetImagePixel(const ImagePixelData& image, bool clampX, bool clampY, int32_t x, int32_t y);
ColorRGBAf GetImagePixelBilinear(const ImagePixelData& image, bool clampX, bool clampY, float u, float v);
bool GetImagePixels(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                    ColorRGBAf* output);
bool GetImagePixels32(const ImagePixelData& image, int32_t x, int32_t y, int32_t width, int32_t height,
                      ColorRGBA32* output);
bool SetImagePixels(uint8_t* data, int32_t dataWidth, int32_t dataHeight, int32_t format, int32_t x, int32_t y,
                    int32_t width, int32_t height, int64_t colorCount, const ColorRGBAf* colors);
