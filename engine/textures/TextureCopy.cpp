/*
 * Copies pixels between textures along two paths: between the CPU blocks when both textures have
 * readable ones, and between the device textures when a graphics device exists. The copy functions
 * validate first, then find the blocks through the helpers at the top, which turn a texture, an
 * element and a level into a pointer and a byte count bounded by what is stored. A missing or
 * short CPU block skips the CPU path without an error, and the device copy still goes ahead. A
 * return of true therefore means the request was accepted, not that both paths ran.
 */
#include "engine/textures/TextureCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// A null `about` is reported under instance id 0, which lets the null-texture checks use the same
// path as the others.
void Report(const Texture* about, int32_t mode, const char* message)
{
    LogReport(message, 0, __FILE__, __LINE__, mode, about ? about->GetInstanceID() : 0);
}

// Formats into a fixed 320-byte buffer; snprintf cuts longer text and still terminates it. The
// arguments go through C varargs without conversion, so their types must match the format exactly,
// which is why callers cast 64-bit sizes to int for %i.
template <typename... Args> void Reportf(const Texture* about, const char* format, Args... args)
{
    char message[320];
    std::snprintf(message, sizeof message, format, args...);
    Report(about, kLogModeError, message);
}

// Halves the side once per level and stops at 1: a side of 20 gives 2 at level 3 and 1 at level 5,
// where the shift yields 0. Levels outside 0 to 30 skip the shift, since shifting a 32-bit value
// by a negative count or by 32 and more is undefined.
int32_t LevelSide(int32_t side, int32_t mip)
{
    return mip >= 0 && mip < 31 ? std::max(1, side >> mip) : 1;
}

// Spans the same ranges as IsCompressedTextureFormat, so the two must change together. The -1 of a
// texture without readable pixels falls outside them and counts as uncompressed.
bool IsCompressedForRegion(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

// The readable pixels of one element, how many bytes of them the texture
// holds, and their format; null and -1 for kinds without readable pixels.
// The kinds are tested in this order and a later match wins.
uint8_t* GetTextureElementData(Texture* texture, int32_t element, int32_t& format, uint64_t& available)
{
    uint8_t* data = nullptr;
    format = -1;
    available = 0;
    // The element's share of a block: what its stride claims, never past the block's end.
    auto within = [&](uint8_t* block, uint64_t blockSize, uint64_t stride)
    {
        // With a stride of 1000 and a block of 2500 bytes, element 2 starts at 2000 and gets 500
        // bytes, while element 3 would start at 3000 and gets null. The product is taken in 64
        // bits, so a high element index does not wrap back into the block.
        const uint64_t start = stride * uint64_t(element);
        if (!block || start >= blockSize)
            return static_cast<uint8_t*>(nullptr);
        available = std::min(stride, blockSize - start);
        return block + start;
    };
    if (Texture2D* t = dynamic_cast<Texture2D*>(texture))
    {
        // The shared data is fetched after the unshare call, not before, so the pointer handed out
        // belongs to the data the texture holds once unsharing is done. The caller may write
        // through it.
        t->UnshareTextureData();
        SharedTextureData* shared = t->GetSharedData();
        data = shared ? within(shared->GetData(), shared->GetDataSize(), uint64_t(shared->GetImageSize())) : nullptr;
        format = t->GetTextureFormat();
    }
    if (Texture2DArray* t = dynamic_cast<Texture2DArray*>(texture))
    {
        data = within(t->GetData(), t->GetData() ? t->GetDataSize() : 0, t->GetSliceSize());
        format = t->GetFormat();
    }
    if (Texture3D* t = dynamic_cast<Texture3D*>(texture))
    {
        // A volume is a single element, so the index plays no part here and the whole block is
        // available.
        data = t->GetData();
        available = data ? t->GetDataSize() : 0;
        format = t->GetFormat();
    }
    return data;
}

// The start of level `mip` of an element and its bytes; null when the
// element's stored pixels do not hold the whole level (a store shorter than
// its description claims).
uint8_t* GetLevelData(Texture* texture, uint8_t* element, uint64_t available, int32_t format, int32_t mip,
                      int64_t& bytes)
{
    // Cleared before the first test, so a refused level leaves a byte count of 0 beside the null
    // pointer.
    bytes = 0;
    if (!element || format < 0)
        return nullptr;
    // Sides no stored block could back are refused before any size arithmetic
    // (no format packs more than two pixels into a byte).
    const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // For 8 available bytes the limit is 16 pixels: 4x4 passes and 5x4 is refused. Both sides were
    // widened to 64 bits above, so their product cannot overflow.
    if (width < 1 || height < 1 || width * height > int64_t(available) * 2)
        return nullptr;
    // The size of the levels before `mip` is the offset of `mip`. In a 4x4 texture with 4 bytes
    // per pixel, level 0 takes 64 bytes, so level 1 starts at 64, takes 16 and needs at least 80
    // available bytes.
    const int64_t offset = ComputeMipChainSize(texture->GetDataWidth(), texture->GetDataHeight(), format, mip);
    const int64_t size = ComputeMipLevelSize(texture->GetDataWidth(), texture->GetDataHeight(), format, mip);
    if (offset < 0 || size <= 0 || uint64_t(offset) + uint64_t(size) > available)
        return nullptr;
    bytes = size;
    return element + offset;
}

// The whole readable pixel block of a texture and its size.
uint8_t* GetWholeData(Texture* texture, uint64_t& size)
{
    size = 0;
    if (Texture2D* t = dynamic_cast<Texture2D*>(texture))
    {
        t->UnshareTextureData();
        SharedTextureData* shared = t->GetSharedData();
        if (!shared)
            return nullptr;
        size = shared->GetDataSize();
        return shared->GetData();
    }
    if (Texture2DArray* t = dynamic_cast<Texture2DArray*>(texture))
    {
        size = t->GetData() ? t->GetDataSize() : 0;
        return t->GetData();
    }
    if (Texture3D* t = dynamic_cast<Texture3D*>(texture))
    {
        size = t->GetData() ? t->GetDataSize() : 0;
        return t->GetData();
    }
    return nullptr;
}

// Guards the whole-block copy, which moves bytes without looking at their layout. The casts also
// accept derived classes, so two textures of different classes pass when both derive from
// Texture2D.
bool SameKind(Texture* a, Texture* b)
{
    if (dynamic_cast<Texture2D*>(a) && dynamic_cast<Texture2D*>(b))
        return true;
    if (dynamic_cast<Texture2DArray*>(a) && dynamic_cast<Texture2DArray*>(b))
        return true;
    return dynamic_cast<Texture3D*>(a) && dynamic_cast<Texture3D*>(b);
}
} // namespace

// The source is tested first, so two null textures produce one error, about the source. There is
// no object to name, hence the null passed to Report.
bool ValidateCopyTextureNotNull(Texture* src, Texture* dst)
{
    if (!src)
    {
        Report(nullptr, kLogModeError, "Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (!dst)
    {
        Report(nullptr, kLogModeError, "Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// Compares dimension, size with element count, mip count and identity in that order, and the first
// mismatch decides the message. Later checks rely on the null check having passed.
bool GraphicsCopyTexture(Texture* src, Texture* dst)
{
    if (!ValidateCopyTextureNotNull(src, dst))
        return false;
    if (src->GetDimension() != dst->GetDimension())
    {
        Reportf(src, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", src->GetDimension(),
                dst->GetDimension());
        return false;
    }
    if (src->GetGLWidth() != dst->GetGLWidth() || src->GetGLHeight() != dst->GetGLHeight() ||
        src->GetElementCount() != dst->GetElementCount())
    {
        Reportf(src, "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                src->GetGLWidth(), src->GetGLHeight(), src->GetElementCount(), dst->GetGLWidth(), dst->GetGLHeight(),
                dst->GetElementCount());
        return false;
    }
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        Reportf(src, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetMipmapCount(),
                dst->GetMipmapCount());
        return false;
    }
    // Identity is judged by device texture id, not by object pointer. The memcpy below depends on
    // this refusal, because it must not be given overlapping blocks.
    if (src->GetTextureID() == dst->GetTextureID())
    {
        Report(src, kLogModeError,
               "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }
    if (SameKind(src, dst))
    {
        uint64_t srcSize = 0, dstSize = 0;
        uint8_t* from = GetWholeData(src, srcSize);
        uint8_t* to = GetWholeData(dst, dstSize);
        if (from && to)
        {
            // One length serves both blocks, so unequal sizes would run past the end of one of
            // them. Formats are not compared themselves: two different formats with equal block
            // sizes are copied byte for byte.
            if (srcSize != dstSize)
            {
                Reportf(src,
                        "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are "
                        "incompatible? (srcsize=%i dstsize=%i)",
                        int(srcSize), int(dstSize));
                return false;
            }
            std::memcpy(to, from, size_t(srcSize));
        }
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().CopyTexture(src->GetTextureID(), dst->GetTextureID());
    return true;
}

// Checks in a fixed order: null textures, source level, destination level, source element,
// destination element, identity. The element and region copies start here, and their level and
// element arithmetic depends on these ranges.
bool ValidateCopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                   int32_t dstMip)
{
    if (!ValidateCopyTextureNotNull(src, dst))
        return false;
    if (srcMip < 0 || srcMip >= src->GetMipmapCount())
    {
        Reportf(src, "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", srcMip,
                src->GetMipmapCount());
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->GetMipmapCount())
    {
        Reportf(dst, "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", dstMip,
                dst->GetMipmapCount());
        return false;
    }
    if (srcElement < 0 || srcElement >= src->GetElementCount())
    {
        Reportf(src, "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                srcElement, src->GetElementCount());
        return false;
    }
    if (dstElement < 0 || dstElement >= dst->GetElementCount())
    {
        Reportf(dst,
                "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                dstElement, dst->GetElementCount());
        return false;
    }
    // A copy within one texture is allowed as long as the level or the element differs: element 2
    // to element 5 at level 0 passes, element 2 to element 2 at level 0 does not.
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureID() == dst->GetTextureID())
    {
        Reportf(src,
                "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip "
                "%i, dstElement %i, dstMip %i).",
                srcElement, srcMip, dstElement, dstMip);
        return false;
    }
    return true;
}

// Validates with level 0, which settles both element indices before the levels are walked. Equal
// mip counts are required because the loop uses one index for both textures.
bool GraphicsCopyTextureElement(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement)
{
    if (!ValidateCopyTextureElementMip(src, srcElement, 0, dst, dstElement, 0))
        return false;
    if (src->GetMipmapCount() != dst->GetMipmapCount())
    {
        Reportf(src, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->GetMipmapCount(),
                dst->GetMipmapCount());
        return false;
    }
    // Sizes and byte counts are compared per level inside the call, and the first level refused
    // ends the loop.
    for (int32_t mip = 0; mip < src->GetMipmapCount(); ++mip)
        if (!GraphicsCopyTextureElementMip(src, srcElement, mip, dst, dstElement, mip))
            return false;
    return true;
}

// The levels need not have the same index, but they must have the same sides: level 2 of a 256
// wide texture is 64 wide and matches level 0 of a 64 wide one. The check uses device sizes, while
// the CPU copy locates its bytes from the stored sizes.
bool GraphicsCopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                   int32_t dstMip)
{
    if (!ValidateCopyTextureElementMip(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    const int32_t sw = LevelSide(src->GetGLWidth(), srcMip), sh = LevelSide(src->GetGLHeight(), srcMip);
    const int32_t dw = LevelSide(dst->GetGLWidth(), dstMip), dh = LevelSide(dst->GetGLHeight(), dstMip);
    if (sw != dw || sh != dh)
    {
        Reportf(src, "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh);
        return false;
    }
    int32_t srcFormat = -1, dstFormat = -1;
    uint64_t srcAvailable = 0, dstAvailable = 0;
    uint8_t* from = GetTextureElementData(src, srcElement, srcFormat, srcAvailable);
    uint8_t* to = GetTextureElementData(dst, dstElement, dstFormat, dstAvailable);
    if (from && to)
    {
        int64_t srcBytes = 0, dstBytes = 0;
        // Either pointer may turn null here when the stored block ends before the level does. The
        // CPU copy is then skipped, and the device copy below still runs.
        from = GetLevelData(src, from, srcAvailable, srcFormat, srcMip, srcBytes);
        to = GetLevelData(dst, to, dstAvailable, dstFormat, dstMip, dstBytes);
        // Refuses before the device is touched. As in the whole-texture copy, it is the byte count
        // that must agree, not the format number.
        if (from && to && srcBytes != dstBytes)
        {
            Reportf(src,
                    "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? "
                    "(srcsize=%i dstsize=%i)",
                    int(srcBytes), int(dstBytes));
            return false;
        }
        // Source and destination may be two levels or elements of one texture and so lie in one
        // block; memmove stays correct even if the ranges overlap.
        if (from && to)
            std::memmove(to, from, size_t(srcBytes));
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(), dstElement,
                                          dstMip);
    return true;
}

// Copies without scaling, so one width and height describe both rectangles. The rectangle must fit
// the device size of both levels, and the CPU copy is then clipped again to the stored size. A
// zero width or height passes the checks: the CPU blit is skipped and the request still goes on to
// the device code.
bool GraphicsCopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                               int32_t srcWidth, int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip,
                               int32_t dstX, int32_t dstY)
{
    if (!ValidateCopyTextureElementMip(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || dstX < 0 || dstY < 0)
    {
        Reportf(src,
                "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                "srcHeight %i, dstX %i, dstY %i)",
                srcX, srcY, srcWidth, srcHeight, dstX, dstY);
        return false;
    }
    const int32_t sw = LevelSide(src->GetGLWidth(), srcMip), sh = LevelSide(src->GetGLHeight(), srcMip);
    // Compared as 64-bit: a huge coordinate plus a huge size must not wrap into range.
    if (int64_t(srcX) + srcWidth > sw || int64_t(srcY) + srcHeight > sh)
    {
        Reportf(src,
                "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth "
                "%i, srcHeight %i, srcMip %i)",
                srcX, srcY, srcWidth, srcHeight, srcMip);
        return false;
    }
    const int32_t dw = LevelSide(dst->GetGLWidth(), dstMip), dh = LevelSide(dst->GetGLHeight(), dstMip);
    // The destination has its own level size, so a rectangle that fits the source can still fail
    // here: 32 pixels at dstX 40 need a level at least 72 wide.
    if (int64_t(dstX) + srcWidth > dw || int64_t(dstY) + srcHeight > dh)
    {
        Reportf(src,
                "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, "
                "srcWidth %i, srcHeight %i, dstMip %i)",
                dstX, dstY, srcWidth, srcHeight, dstMip);
        return false;
    }
    int32_t srcFormat = -1, dstFormat = -1;
    uint64_t srcAvailable = 0, dstAvailable = 0;
    uint8_t* from = GetTextureElementData(src, srcElement, srcFormat, srcAvailable);
    uint8_t* to = GetTextureElementData(dst, dstElement, dstFormat, dstAvailable);
    if (from && to)
    {
        char message[200];
        // A rectangle is addressed by pixel, and block formats have no address for a single pixel;
        // GetBytesPerPixel gives 0 for them. This is a warning and not a refusal, so the device
        // copy continues. If both formats are compressed, the source alone is reported.
        if (IsCompressedForRegion(srcFormat))
        {
            std::snprintf(message, sizeof message,
                          "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                          "formats (source texture format %i)",
                          srcFormat);
            Report(src, kLogModeScriptingWarning, message);
        }
        else if (IsCompressedForRegion(dstFormat))
        {
            std::snprintf(message, sizeof message,
                          "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                          "formats (destination texture format %i)",
                          dstFormat);
            Report(dst, kLogModeScriptingWarning, message);
        }
        else
        {
            // Stored sides, not the device sides used for the checks above, because the row pitch
            // and the clipping must follow the layout of the CPU block.
            const int32_t slw = LevelSide(src->GetDataWidth(), srcMip), slh = LevelSide(src->GetDataHeight(), srcMip);
            const int32_t dlw = LevelSide(dst->GetDataWidth(), dstMip), dlh = LevelSide(dst->GetDataHeight(), dstMip);
            int64_t srcBytes = 0, dstBytes = 0;
            uint8_t* srcLevel = GetLevelData(src, from, srcAvailable, srcFormat, srcMip, srcBytes);
            uint8_t* dstLevel = GetLevelData(dst, to, dstAvailable, dstFormat, dstMip, dstBytes);
            // Row sizes only of levels the blocks hold.
            const int32_t srcRow = srcLevel ? GetRowBytes(slw, srcFormat) : 0;
            const int32_t dstRow = dstLevel ? GetRowBytes(dlw, dstFormat) : 0;
            // The rectangles clipped to the stored levels (which may be smaller than the device's).
            const int32_t cw = std::min({srcWidth, slw - srcX, dlw - dstX});
            const int32_t ch = std::min({srcHeight, slh - srcY, dlh - dstY});
            // Clipping example: a width of 64 from srcX 16 in a stored level 48 wide leaves 32,
            // and dstX 100 in one 128 wide cuts that to 28. An offset at or past a stored edge
            // makes the result zero or negative, which this test rejects before any pointer is
            // formed.
            if (srcLevel && dstLevel && cw > 0 && ch > 0)
            {
                // The view is as small as the rectangle but keeps the row pitch of the whole
                // level, so moving down a row lands at the same column. At 4 bytes per pixel and
                // 16 pixels per row, srcX 3 and srcY 2 start at 2 * 64 + 3 * 4 = 140 bytes.
                ImageReference source(cw, ch, srcRow, srcFormat,
                                      srcLevel + int64_t(srcY) * srcRow + int64_t(srcX) * GetBytesPerPixel(srcFormat));
                ImageReference destination(cw, ch, dstRow, dstFormat,
                                           dstLevel + int64_t(dstY) * dstRow +
                                               int64_t(dstX) * GetBytesPerPixel(dstFormat));
                // Both views carry their own format, so no byte counts are compared here as the
                // whole-level copy does.
                BlitImage(source, destination, kImageBlitCopy);
            }
        }
    }
    if (!IsGfxDeviceCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    // The source alone decides which device path is taken; the destination is not asked whether it
    // holds depth.
    if (!src->IsDepthTexture())
    {
        device.CopyTextureRegion(src->GetTextureID(), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight,
                                 dst->GetTextureID(), dstElement, dstMip, dstX, dstY);
        return true;
    }
    // Depth can only be copied a whole level at a time.
    if (srcWidth == sw && srcHeight == sh && dstX == 0 && dstY == 0)
    {
        device.CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(), dstElement, dstMip);
        return true;
    }
    Report(src, kLogModeError,
           "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
    return false;
}
