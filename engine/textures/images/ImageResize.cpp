/*
 * Resizes images through stb_image_resize, compiled privately into this unit with its scratch
 * memory taken from the temporary allocator. ResizeImage works on two images of one format: it
 * maps the format to a channel layout, picks a filter for each axis and runs the library.
 * BlitImageResized also takes differing formats: it picks a working format, converts the source
 * into it with BlitImage, calls ResizeImage and converts the result out, leaving out whichever
 * conversion is not needed. No state is kept between calls.
 */
#include "engine/textures/images/ImageResize.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"

// The resizer's scratch comes from the thread's temporary allocator.
#define STBIR_MALLOC(size, context) ((void)(context), ORVEX_MALLOC_ALIGNED(kMemTempAlloc, (size), 16))
// Frees under the same label that STBIR_MALLOC allocates with, so the two macros must change
// together.
#define STBIR_FREE(pointer, context) ((void)(context), ORVEX_FREE(kMemTempAlloc, (pointer)))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include "stb/stb_image_resize_lifted.h"
#pragma GCC diagnostic pop

namespace
{
struct ResizeLayout
{
    int channels;
    int alpha;
    stbir_datatype type;
};

// The alpha value is the channel's index in memory order, so ARGB32 has 0 and RGBA32 has 3. RGB
// and BGR orders share a layout because every colour channel is filtered alike. `out` is written
// only when the result is true.
bool LayoutOf(int32_t format, ResizeLayout& out)
{
    switch (format)
    {
    // One channel: the library's alpha index must lie inside it, so none.
    case kTexFormatAlpha8:
        out = {1, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8};
        return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        out = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8};
        return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32:
        out = {4, 3, STBIR_TYPE_UINT8};
        return true;
    case kTexFormatARGB32:
        out = {4, 0, STBIR_TYPE_UINT8};
        return true;
    case kTexFormatARGBFloat:
        out = {4, 0, STBIR_TYPE_FLOAT};
        return true;
    case kTexFormatRGBAFloat:
        out = {4, 3, STBIR_TYPE_FLOAT};
        return true;
    case kTexFormatRGBFloat:
        out = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_FLOAT};
        return true;
    default:
        return false;
    }
}

// Called once per axis, so one resize can mix filters: 64x64 to 128x32 uses the cubic B-spline
// across and a Mitchell kernel down. An unchanged size counts as enlarging.
stbir_filter FilterFor(int32_t from, int32_t to, int32_t format)
{
    if (to >= from)
        return STBIR_FILTER_CUBICBSPLINE;
    return IsEXREncodableFormat(format) ? stbir_filter(kResizeFilterMitchellLifted) : STBIR_FILTER_MITCHELL;
}
} // namespace

bool ResizeImage(const ImageReference& source, ImageReference& destination, bool sRGB)
{
    ResizeLayout layout;
    if (!source.HasPixels() || !destination.HasPixels() || source.GetFormat() != destination.GetFormat() ||
        !LayoutOf(source.GetFormat(), layout))
        return false;
    const int32_t format = source.GetFormat();
    // Row sizes are passed explicitly, so padded rows work. The premultiplied flag stops the
    // library from weighting colours by alpha, and the library's 0 for failure becomes false.
    return stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                        destination.GetRowBytes(), layout.type, layout.channels, layout.alpha,
                        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        FilterFor(source.GetWidth(), destination.GetWidth(), format),
                        FilterFor(source.GetHeight(), destination.GetHeight(), format),
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

bool BlitImageResized(const ImageReference& source, ImageReference& destination)
{
    if (!source.HasPixels() || !destination.HasPixels())
        return false;
    const int32_t s = source.GetFormat(), d = destination.GetFormat();
    // The order matters because the first match wins. For RGBA32 to RGB24, RGB24 is tried first
    // but refused since it would lose the source's alpha, and RGBA32 is then taken as the source's
    // own format.
    static const int32_t kWorking[] = {kTexFormatAlpha8,   kTexFormatRGB24,     kTexFormatBGR24,
                                       kTexFormatRGBA32,   kTexFormatBGRA32,    kTexFormatARGB32,
                                       kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    int32_t working = 0;
    for (int32_t w : kWorking)
        if (w == s || (w == d && (!HasAlphaChannel(s) || HasAlphaChannel(d))))
        {
            working = w;
            break;
        }
    if (!working)
    {
        // Reached when no listed format fits. ARGB4444 to RGB24 lands here, because RGB24 would
        // drop the alpha, and works in ARGB32.
        if (s == kTexFormatARGB4444 || d == kTexFormatARGB4444)
            working = kTexFormatARGB32;
        else if (s == kTexFormatRGBA4444 || d == kTexFormatRGBA4444)
            working = kTexFormatRGBA32;
        else if (s == kTexFormatRGB565 || d == kTexFormatRGB565)
            working = kTexFormatRGB24;
        else
            return false;
    }
    // Tested after the working format is chosen, so a pair without one is refused even when the
    // sizes match.
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight())
        return BlitImage(source, destination, kImageBlitCopy);
    if (working != s && working != d)
    {
        // Neither end is in the working format, so the image is converted at the source size and
        // resized into a second temporary. A failing step stops the chain.
        Image converted(source.GetWidth(), source.GetHeight(), working);
        Image resized(destination.GetWidth(), destination.GetHeight(), working);
        return BlitImage(source, converted, kImageBlitCopy) && ResizeImage(converted, resized, false) &&
               BlitImage(resized, destination, kImageBlitCopy);
    }
    if (working == s && working != d)
    {
        Image resized(destination.GetWidth(), destination.GetHeight(), working);
        return ResizeImage(source, resized, false) && BlitImage(resized, destination, kImageBlitCopy);
    }
    if (working == d && working != s)
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        // The resize writes straight into the destination, which already has the working format.
        return BlitImage(source, converted, kImageBlitCopy) && ResizeImage(converted, destination, false);
    }
    // Only the case where source and destination share the working format is left, which meets
    // ResizeImage's same-format rule.
    return ResizeImage(source, destination, false);
}
