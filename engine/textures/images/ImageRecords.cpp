/*
 * Maps each texture format to a constant pixel layout and builds image records on that table. The
 * bytes per pixel taken from a layout give a new image its row stride, and the stride times the
 * height gives its buffer size. References only view memory, while images allocate, keep or free
 * their own buffer as their description changes. A rejected size or format still leaves its values
 * in the record, so a null pixel pointer is what marks a record as having no pixels.
 */
#include "engine/textures/images/ImageRecords.h"

#include <climits>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/images/ImageBlit.h"

namespace
{
constexpr FormatChannel None()
{
    return FormatChannel{0, 0, 0};
}
// The mask is built in 64 bits, so even a 32-bit channel would not overflow the shift. Bits(5, 11)
// gives (32 - 1) << 11 = 0xF800, the red of RGB565.
constexpr FormatChannel Bits(uint8_t bits, uint8_t shift)
{
    return FormatChannel{bits, shift, uint32_t(((uint64_t(1) << bits) - 1) << shift)};
}
// Here the shift counts whole half or float elements, not bits: Element(2) is the third element,
// with mask 4.
constexpr FormatChannel Element(uint8_t index)
{
    return FormatChannel{1, index, 1u << index};
}
// Channels are passed alpha first, whatever their order in the pixel; the shifts alone decide
// that.
constexpr FormatPixelLayout Integer(uint8_t bytes, FormatChannel a, FormatChannel r, FormatChannel g, FormatChannel b)
{
    return FormatPixelLayout{1, 0, 0, bytes, None(), a, r, g, b};
}
constexpr FormatPixelLayout Floats(bool half, uint8_t bytes, FormatChannel a, FormatChannel r, FormatChannel g,
                                   FormatChannel b)
{
    return FormatPixelLayout{0, uint8_t(half ? 0 : 1), uint8_t(half ? 1 : 0), bytes, None(), a, r, g, b};
}

const FormatPixelLayout kAlpha8 = Integer(1, Bits(8, 0), None(), None(), None());
const FormatPixelLayout kARGB4444 = Integer(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0));
const FormatPixelLayout kRGB24 = Integer(3, None(), Bits(8, 0), Bits(8, 8), Bits(8, 16));
const FormatPixelLayout kRGBA32 = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));
// Shifts apply to the little-endian integer, so shift 0 is the first byte in memory: alpha comes
// first here and last in kRGBA32.
const FormatPixelLayout kARGB32 = Integer(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24));
const FormatPixelLayout kARGBFloat = Floats(false, 16, Element(0), Element(1), Element(2), Element(3));
const FormatPixelLayout kRGB565 = Integer(2, None(), Bits(5, 11), Bits(6, 5), Bits(5, 0));
const FormatPixelLayout kBGR24 = Integer(3, None(), Bits(8, 16), Bits(8, 8), Bits(8, 0));
const FormatPixelLayout kRGBA4444 = Integer(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4));
const FormatPixelLayout kBGRA32 = Integer(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0));
const FormatPixelLayout kRHalf = Floats(true, 2, None(), Element(0), None(), None());
const FormatPixelLayout kRGHalf = Floats(true, 4, None(), Element(0), Element(1), None());
const FormatPixelLayout kRGBAHalf = Floats(true, 8, Element(3), Element(0), Element(1), Element(2));
const FormatPixelLayout kRFloat = Floats(false, 4, None(), Element(0), None(), None());
const FormatPixelLayout kRGFloat = Floats(false, 8, None(), Element(0), Element(1), None());
const FormatPixelLayout kRGBAFloat = Floats(false, 16, Element(3), Element(0), Element(1), Element(2));
const FormatPixelLayout kRGBFloat = Floats(false, 12, None(), Element(0), Element(1), Element(2));
const FormatPixelLayout kRG16 = Integer(2, None(), Bits(8, 8), Bits(8, 0), None());
const FormatPixelLayout kR8 = Integer(1, None(), Bits(8, 0), None(), None());
const FormatPixelLayout kABGR32 = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
const FormatPixelLayout kARGB1555 = Integer(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0));
} // namespace

// Never fails: an unknown format gets the RGBA32 layout, so a result does not show that the format
// is valid. Check that with IsImageRecordFormat. The reference stays valid for the whole run.
const FormatPixelLayout& GetFormatPixelLayout(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return kAlpha8;
    case kTexFormatARGB4444:
        return kARGB4444;
    case kTexFormatRGB24:
        return kRGB24;
    case kTexFormatRGBA32:
        return kRGBA32;
    case kTexFormatARGB32:
        return kARGB32;
    case kTexFormatARGBFloat:
        return kARGBFloat;
    case kTexFormatRGB565:
        return kRGB565;
    case kTexFormatBGR24:
        return kBGR24;
    case kTexFormatRGBA4444:
        return kRGBA4444;
    case kTexFormatBGRA32:
        return kBGRA32;
    case kTexFormatRHalf:
        return kRHalf;
    case kTexFormatRGHalf:
        return kRGHalf;
    case kTexFormatRGBAHalf:
        return kRGBAHalf;
    case kTexFormatRFloat:
        return kRFloat;
    case kTexFormatRGFloat:
        return kRGFloat;
    case kTexFormatRGBAFloat:
        return kRGBAFloat;
    case kTexFormatRGBFloat:
        return kRGBFloat;
    case kTexFormatYUY2:
    case kTexFormatRG16:
        return kRG16;
    case kTexFormatR8:
        return kR8;
    case kTexFormatABGR32:
        return kABGR32;
    case kTexFormatARGB1555:
        return kARGB1555;
    default:
        return kRGBA32;
    }
}

bool IsImageRecordFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 ||
           format == 1000 || format == 1002;
}

int32_t GetImageBytesPerPixel(int32_t format)
{
    return GetFormatPixelLayout(format).bytesPerPixel;
}

bool IsHalfTextureFormat(int32_t format)
{
    return format >= 15 && format <= 17;
}

bool IsFloatTextureFormat(int32_t format)
{
    return format == 6 || (format >= 18 && format <= 20) || format == 23;
}

ImageReference::ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The stride is not checked, which lets GetFlippedView pass a negative one.
    if (pixels && width >= 1 && height >= 1 && IsImageRecordFormat(format))
        m_Pixels = static_cast<uint8_t*>(pixels);
}

ImageReference ImageReference::GetFlippedView() const
{
    if (!m_Pixels)
        return *this;
    // Starts at the last row and steps backwards. With 3 rows of 8 bytes the view starts at byte
    // 16 and its row 2 is at 16 - 16 = 0. Flipping the view again gives back the first order.
    return ImageReference(m_Width, m_Height, -m_RowBytes, m_Format, GetRowPtr(m_Height - 1));
}

namespace
{
// The row stride of a new image, or 0 when a row does not fit the 32-bit
// stride (such an image gets no pixels: the stride would wrap).
int32_t NewImageRowBytes(int32_t width, int32_t format)
{
    // At 4 bytes per pixel, a width of 536870911 gives 2147483644 and fits; one pixel more gives
    // 2147483648 and returns 0.
    const int64_t rowBytes = int64_t(width) * GetImageBytesPerPixel(format);
    return rowBytes <= INT32_MAX ? int32_t(rowBytes) : 0;
}
} // namespace

// Overwrites the pointer without freeing it, so a caller holding a buffer must free it first. The
// description must already be set.
void Image::AllocatePixels()
{
    m_Pixels = nullptr;
    if (m_Width >= 1 && m_Height >= 1 && IsImageRecordFormat(m_Format) && m_RowBytes > 0)
    {
        // Widened before multiplying, since height times stride can exceed 32 bits even when each
        // fits.
        const size_t size = size_t(m_Height) * size_t(m_RowBytes);
        // The 16 extra bytes equal the largest pixel in the layout table. Only they are zeroed;
        // the image's own pixels start uninitialised.
        m_Pixels = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemNewDelete, size + 16, 16));
        if (m_Pixels)
            std::memset(m_Pixels + size, 0, 16);
    }
}

Image::Image(int32_t width, int32_t height, int32_t format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = NewImageRowBytes(width, format);
    AllocatePixels();
}

Image::~Image()
{
    FreeWithLabel(m_Pixels, kMemNewDelete);
}

void Image::Reformat(int32_t width, int32_t height, int32_t format, bool exact)
{
    // Must be computed before the fields change. It measures the current description, not the
    // original allocation, so an image that shrank in place gets a new buffer when it grows back.
    const int64_t oldBytes = int64_t(m_Height) * m_RowBytes + GetImageBytesPerPixel(m_Format);
    const int32_t rowBytes = NewImageRowBytes(width, format);
    const int64_t newBytes = int64_t(height) * rowBytes + GetImageBytesPerPixel(format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    // A zero stride from NewImageRowBytes would make newBytes tiny and seem to fit, so it is ruled
    // out here.
    const bool valid = width >= 1 && height >= 1 && IsImageRecordFormat(format) && rowBytes > 0;
    // A kept buffer must be one this image holds, and the new description one
    // whose pixels may be read: otherwise a record would claim pixels it has not.
    const bool keep = m_Pixels && valid && (exact ? newBytes == oldBytes : newBytes <= oldBytes);
    // Kept bytes are not converted. Going from 4 x 4 RGBA32 (64 + 4 = 68) to 8 x 4 RGB565 (64 + 2
    // = 66) keeps the buffer, but with `exact` it is replaced.
    if (keep)
        return;
    FreeWithLabel(m_Pixels, kMemNewDelete);
    AllocatePixels();
}

void Image::ReformatFrom(const ImageReference& source, bool exact)
{
    // Reformat may free this image's buffer before the blit reads the source, so the source must
    // not be a view of these pixels either; this test only catches the same object.
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    if (source.HasPixels() && HasPixels())
        BlitImage(source, *this, kImageBlitCopy);
}
