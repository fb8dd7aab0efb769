#pragma once
// Image records: rows of pixels in memory with their format, size and row
// stride, handed between the image operations (conversion, scaling,
// clearing, flipping). `ImageReference` does not own its pixels; `Image`
// owns a buffer.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One channel of a pixel layout: integer formats give the bit count, shift
// and mask in the little-endian pixel integer; half and float formats give
// bit count 1, shift = element index, mask = 1 << element index.
struct FormatChannel
{
    uint8_t bits;
    uint8_t shift;
    uint32_t mask;
};

struct FormatPixelLayout
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    uint8_t bytesPerPixel;
    FormatChannel luminance;
    FormatChannel alpha;
    FormatChannel red;
    FormatChannel green;
    FormatChannel blue;
};

// The layout a format's pixels have (RG16's for 21, RGBA32's for any format without one of its own).
const FormatPixelLayout& GetFormatPixelLayout(int32_t format);
// True for the formats image records accept: 1-8, 13-23, 62, 63, 1000, 1002.
bool IsImageRecordFormat(int32_t format);
int32_t GetImageBytesPerPixel(int32_t format);
bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);

class ImageReference
{
public:
    ImageReference() = default;
    // Keeps `pixels` only for a non-null pointer, a size of at least 1 x 1 and
    // a format image records accept; otherwise the record has no pixels.
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Pixels; }
    bool HasPixels() const { return m_Pixels != nullptr; }
    uint8_t* GetRowPtr(int32_t row) const { return m_Pixels + ptrdiff_t(row) * m_RowBytes; }
    // A view of the same pixels whose rows run bottom-up.
    ImageReference GetFlippedView() const;

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

class Image : public ImageReference
{
public:
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Takes a new size and format. The buffer stays when the new pixels (plus
    // one pixel) fit in the old ones (with `exact`, only when both are the
    // same size); otherwise it is freed and, for a valid description, a new
    // one is made as the constructor makes it. A format image records do not
    // accept leaves the image without pixels.
    void Reformat(int32_t width, int32_t height, int32_t format, bool exact);
    // Takes the source's size and format and, when both have pixels, a copy of
    // its pixels. Nothing when the source is this image.
    void ReformatFrom(const ImageReference& source, bool exact);

private:
    void AllocatePixels();
};
