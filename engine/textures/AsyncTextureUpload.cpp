/*
 * Brings streamed texture bytes to the graphics device. The copy and convert functions choose one
 * level of a source mip chain, let LevelPixels check that it lies inside its image, and write it
 * into a destination of another size. The functions further down are hooks handed to the upload
 * manager by InstallAsyncTextureUploadHooks. They read mip count, dimension, sampler settings and
 * colour space back out of the request's packed description, whose bit layout
 * PackAsyncUploadDescription sets. An upload hook sends the pixels first and then applies the
 * sampler settings to the same texture. No state is kept here between calls.
 */
#include "engine/textures/AsyncTextureUpload.h"

#include <cstring>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/Texture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureBlocks.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/TextureSettings.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Counts the halvings until 1 is left, so 300 gives 8. Zero and negative values never enter the
// loop and give 0.
int32_t FloorLog2(int32_t value)
{
    int32_t log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

// Mip sides halve rounding down and stop at 1: a side of 5 gives 5, 2, 1, 1 for levels 0 to 3.
int32_t LevelSide(int32_t side, int32_t level)
{
    const int32_t shifted = side >> level;
    return shifted > 0 ? shifted : 1;
}

// Where a level of one image starts, or null when the level does not lie
// wholly inside the image.
const uint8_t* LevelPixels(const AsyncUploadSource& source, int32_t level, int32_t imageIndex)
{
    // The source carries no image count, so only a negative index is caught here; the caller has
    // to keep imageIndex below the number of images.
    if (!source.pixels || source.width < 1 || source.height < 1 || imageIndex < 0 || level < 0 ||
        !IsValidTextureFormat(source.format))
        return nullptr;
    // The size of a chain of `level` levels is the distance to this level, as the larger levels
    // lie in front of it.
    const int64_t offset = ComputeMipChainSize(source.width, source.height, source.format, level);
    const int64_t size =
        ComputeImageSize(LevelSide(source.width, level), LevelSide(source.height, level), source.format);
    // The bound is one image and not the whole buffer, so a level can't run on into the next face
    // or slice.
    if (offset < 0 || size <= 0 || uint64_t(offset + size) > source.bytesPerImage)
        return nullptr;
    return source.pixels + uint64_t(imageIndex) * source.bytesPerImage + uint64_t(offset);
}
} // namespace

// Takes the larger of the two log2 differences, so that both sides come down far enough. 1024 x
// 512 into 256 x 256 gives 2 by width and 1 by height, hence level 2, which is 256 x 128. Only
// whole powers of two count: a width of 300 against 256 gives 0, and CopyMipForAsyncUpload then
// cuts off the extra columns of an uncompressed image.
int32_t ComputeAsyncUploadFitLevel(int32_t width, int32_t height, int32_t mipCount, int32_t destinationWidth,
                                   int32_t destinationHeight)
{
    if (width < 1 || height < 1 || destinationWidth < 1 || destinationHeight < 1)
        return 0;
    const int32_t byWidth = FloorLog2(width) - FloorLog2(destinationWidth);
    const int32_t byHeight = FloorLog2(height) - FloorLog2(destinationHeight);
    int32_t level = byWidth > byHeight ? byWidth : byHeight;
    // A destination larger than the source gives a negative difference; level 0 is the largest
    // there is.
    if (level < 0)
        level = 0;
    // A chain shorter than the wanted level ends in its last one, which may still be larger than
    // the destination. Mip counts below 1 are taken as 1.
    const int32_t last = mipCount > 1 ? mipCount - 1 : 0;
    return level < last ? level : last;
}

bool CopyMipForAsyncUpload(const AsyncUploadSource& source, uint8_t* destinationPixels, int32_t destinationWidth,
                           int32_t destinationHeight, int32_t imageIndex)
{
    if (!destinationPixels || destinationWidth < 1 || destinationHeight < 1)
        return false;
    const int32_t level =
        ComputeAsyncUploadFitLevel(source.width, source.height, source.mipCount, destinationWidth, destinationHeight);
    const uint8_t* pixels = LevelPixels(source, level, imageIndex);
    if (!pixels)
        return false;
    const int32_t w = LevelSide(source.width, level), h = LevelSide(source.height, level);
    // Compressed data moves in whole blocks, so the bytes-per-row arithmetic below can't be used
    // for it.
    if (IsCompressedTextureFormat(source.format))
    {
        CopyBlockRowsWithPadding(source.format, pixels, w, h, destinationPixels, destinationWidth, destinationHeight,
                                 true);
        return true;
    }
    const size_t sourceRow = size_t(GetRowBytes(w, source.format));
    const size_t destinationRow = size_t(GetRowBytes(destinationWidth, source.format));
    // The smaller of both rows keeps the copy inside source and destination. With 4 bytes per
    // pixel, a level 6 wide going into 8 copies 24 bytes and clears the last 8.
    const size_t copyRow = sourceRow < destinationRow ? sourceRow : destinationRow;
    const int32_t copyRows = h < destinationHeight ? h : destinationHeight;
    // Runs over every destination row, not just the copied ones, so that no old memory contents
    // remain in the upload image.
    for (int32_t row = 0; row < destinationHeight; ++row)
    {
        uint8_t* out = destinationPixels + size_t(row) * destinationRow;
        if (row < copyRows)
        {
            std::memcpy(out, pixels + size_t(row) * sourceRow, copyRow);
            std::memset(out + copyRow, 0, destinationRow - copyRow);
        }
        else
            std::memset(out, 0, destinationRow);
    }
    return true;
}

bool ConvertMipForAsyncUpload(const AsyncUploadSource& source, ImageReference& destination, int32_t blitMode,
                              bool fitLevel, int32_t imageIndex)
{
    if (!destination.HasPixels())
        return false;
    // Without fitLevel the full-size level goes to the blit, and the blit mode decides how the
    // size difference is handled.
    const int32_t level = fitLevel ? ComputeAsyncUploadFitLevel(source.width, source.height, source.mipCount,
                                                                destination.GetWidth(), destination.GetHeight())
                                   : 0;
    const uint8_t* pixels = LevelPixels(source, level, imageIndex);
    if (!pixels)
        return false;
    const int32_t w = LevelSide(source.width, level), h = LevelSide(source.height, level);
    bool ok = false;
    if (IsCompressedTextureFormat(source.format))
    {
        // Checked before anything is allocated or written, which leaves the destination as it was.
        if (!HasTextureDecompressor(source.format))
            return false;
        // Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The decoded image has this
        // padded size while w and h keep the nominal one.
        const int32_t rw = (w + 3) & ~3, rh = (h + 3) & ~3;
        // The half-float ETC format decodes into half floats where the device samples them.
        const int32_t decodedFormat = source.format == 24 && GetGfxCaps().SupportsTextureFormat(kTexFormatRGBAHalf)
                                          ? kTexFormatRGBAHalf
                                          : kTexFormatRGBA32;
        Image decoded(rw, rh, decodedFormat);
        if (!decoded.HasPixels())
            return false;
        // The decoder reads whole blocks; it may use what the image holds
        // past the level's nominal size, never more.
        const uint64_t imageStart = uint64_t(imageIndex) * source.bytesPerImage;
        // The distance from the level's start to the end of its own image. With 1000 bytes per
        // image, image 2 and a level at offset 800, the pointer difference is 2800; less 2000 that
        // is 800, so 200 bytes are available.
        const size_t available = size_t(source.bytesPerImage - uint64_t(pixels - source.pixels - imageStart));
        if (!DecompressTextureData(source.format, decodedFormat, w, h, pixels, available, rw, rh,
                                   decoded.GetImageData()))
            return false;
        // A view of the nominal w x h part that keeps the decoded image's row stride, so the
        // padding texels are not blitted. It borrows the pixels of `decoded`, so the blit has to
        // happen while that image is in scope.
        ImageReference clip(w, h, decoded.GetRowBytes(), decodedFormat, decoded.GetImageData());
        ok = BlitImage(clip, destination, blitMode);
    }
    else
    {
        // The cast is needed because the reference takes a mutable pointer; here it serves only as
        // the input of the blit.
        ImageReference level0(w, h, GetRowBytes(w, source.format), source.format, const_cast<uint8_t*>(pixels));
        if (!level0.HasPixels())
            return false;
        ok = BlitImage(level0, destination, blitMode);
    }
    // Only the copy mode needs filling up. The valid part is the smaller of level and destination
    // in each direction: a 6 x 4 level in an 8 x 8 destination is repeated from column 6 and row 4
    // on.
    if (ok && blitMode == kImageBlitCopy)
        PadImageEdges(destination, w < destination.GetWidth() ? w : destination.GetWidth(),
                      h < destination.GetHeight() ? h : destination.GetHeight());
    return ok;
}

// Checks nothing and returns true in every case, so the caller has to validate pixels and face
// size first, as UploadCube does.
bool UploadCubeForAsyncRequest(TextureID texture, const uint8_t* pixels, size_t totalBytes, size_t faceBytes,
                               int32_t faceWidth, int32_t mipCount, int32_t format, uint32_t uploadFlags, bool sRGB,
                               GfxDevice& device)
{
    // The sRGB entry of the format's pair when the selector is set and the
    // format has one; the device takes the graphics format as it is.
    if (sRGB)
        uploadFlags |= kTextureUploadSRGB;
    device.UploadTextureCube(texture, pixels, totalBytes, faceBytes, faceWidth, GetUploadGraphicsFormat(format, sRGB),
                             mipCount, uploadFlags);
    return true;
}

// ---------------------------------------------------------------- manager hooks

uint32_t PackAsyncUploadDescription(int32_t mipCount, int32_t dimension, const GLTextureSettings& settings, bool sRGB)
{
    // Mip count and anisotropy are clamped to their fields, so an anisotropy of 16 is stored as
    // 15. The other values are masked, so one out of range loses its high bits.
    const uint32_t mips = uint32_t(mipCount < 1 ? 1 : (mipCount > 255 ? 255 : mipCount));
    const uint32_t aniso = uint32_t(settings.m_Aniso < 0 ? 0 : (settings.m_Aniso > 15 ? 15 : settings.m_Aniso));
    // Bits 0-7 hold the mip count, 8-11 the dimension, 12-13 the filter, 14-17 the anisotropy,
    // 18-23 the three wraps and 24 sRGB. A count of 10 with dimension 4 and all else 0 is 10 +
    // 1024 = 1034. UnpackSettings and PackedSRGB rely on these positions, so both sides have to
    // change together.
    return mips | (uint32_t(dimension & 15) << 8) | (uint32_t(settings.m_FilterMode & 3) << 12) | (aniso << 14) |
           (uint32_t(settings.m_WrapU & 3) << 18) | (uint32_t(settings.m_WrapV & 3) << 20) |
           (uint32_t(settings.m_WrapW & 3) << 22) | (sRGB ? 1u << 24 : 0u);
}

namespace
{
// Packed sampler settings past the mip count and dimension: filter (2 bits),
// anisotropy (4 bits), wrap U, V and W (2 bits each), sRGB (1 bit).
GLTextureSettings UnpackSettings(uint32_t packed)
{
    GLTextureSettings settings;
    settings.m_FilterMode = int32_t((packed >> 12) & 3u);
    settings.m_Aniso = int32_t((packed >> 14) & 15u);
    settings.m_WrapU = int32_t((packed >> 18) & 3u);
    settings.m_WrapV = int32_t((packed >> 20) & 3u);
    settings.m_WrapW = int32_t((packed >> 22) & 3u);
    return settings;
}

bool PackedSRGB(uint32_t packed)
{
    return (packed >> 24) & 1u;
}

// The settings pass through the format check before they reach the device, since the packed values
// were stored without regard to the format.
void ApplyPackedSettings(const AsyncUploadRequest& request, TextureID id, int32_t dimension)
{
    GLTextureSettings settings = UnpackSettings(request.packedDescription);
    ValidateTextureSettingsForFormat(settings, request.format);
    const uint32_t mips = AsyncUploadMipCount(request.packedDescription);
    ApplyTextureSettingsOnDevice(settings, id, dimension, mips > 1, PackedSRGB(request.packedDescription) ? 1 : 0, 2,
                                 true);
}

// The target comes in as its own argument, and both the upload and the settings use it rather than
// the request's texture id.
bool Upload2D(GfxDevice&, const AsyncUploadRequest& request, const uint8_t* data, uint64_t size, TextureID id)
{
    TextureUploadDesc desc;
    desc.id = id;
    desc.data = data;
    desc.dataSize = int64_t(size);
    desc.width = request.width;
    desc.height = request.height;
    desc.format = request.format;
    desc.mipCount = int32_t(AsyncUploadMipCount(request.packedDescription));
    desc.colorSpace = PackedSRGB(request.packedDescription) ? 1 : 0;
    desc.textureQuality = Texture::GetTextureQuality();
    // Tested before the first device call, so false means that nothing was uploaded.
    if (desc.width < 1 || desc.height < 1 || !data)
        return false;
    UploadTexture2DData(desc);
    ApplyPackedSettings(request, id, kTexDim2D);
    return true;
}

// The face side is the request's width alone; the height is not looked at. Exactly six images are
// required, each imageSize bytes apart.
bool UploadCube(GfxDevice& device, const AsyncUploadRequest& request, const uint8_t* data, uint64_t size)
{
    const int32_t face = request.width;
    if (face < 1 || !data || request.imageCount != 6)
        return false;
    UploadCubeForAsyncRequest(request.textureID, data, size_t(size), size_t(request.imageSize), face,
                              int32_t(AsyncUploadMipCount(request.packedDescription)), request.format, 0,
                              TextureUploadSRGBFlag(PackedSRGB(request.packedDescription) ? 1 : 0) != 0, device);
    ApplyPackedSettings(request, request.textureID, kTexDimCUBE);
    return true;
}

void ApplySettings(GfxDevice&, const AsyncUploadRequest& request, int32_t dimension)
{
    ApplyPackedSettings(request, request.textureID, dimension);
}

// A streamed volume's file range is its whole chain, which image size x depth
// need not cover: the request carries the chain's bytes in convertedSize from
// its making, and the rest is read past the images.
uint64_t LayeredExtraBytes(const AsyncUploadRequest& request)
{
    if (!(request.flags & kAsyncUploadConvert) || AsyncUploadDimension(request.packedDescription) != kTexDim3D)
        return 0;
    // A negative image count is taken as 0, as the cast would turn it into a huge number.
    const uint64_t images = request.imageSize * uint64_t(request.imageCount < 0 ? 0 : request.imageCount);
    // The comparison keeps the unsigned subtraction from wrapping. Four images of 64 bytes with a
    // chain of 292 leave 36 bytes to read past them.
    return request.convertedSize > images ? request.convertedSize - images : 0;
}

// The layered textures' bytes as the device takes them. An array's file keeps
// each slice with its whole chain; the device takes level after level, every
// slice in each. A volume's chain is already in the device's order: it goes
// up as read, all of it.
void ConvertLayered(AsyncUploadRequest& request)
{
    const int32_t dimension = AsyncUploadDimension(request.packedDescription);
    if (dimension == kTexDim3D)
    {
        // Nothing is copied for a volume: the converted image points into the staging memory,
        // which has to outlive its use.
        request.convertedImages[0] = request.stagingData;
        return;
    }
    if (dimension != kTexDim2DArray || !request.stagingData || request.imageCount <= 0)
        return;
    // Reordering moves bytes without changing their number, so the output is as large as the
    // input. Slices A and B with two levels each go from A0 A1 B0 B1 to A0 B0 A1 B1.
    const uint64_t total = request.imageSize * uint64_t(request.imageCount);
    uint8_t* out = static_cast<uint8_t*>(AllocateWithLabel(size_t(total), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (!out)
        return;
    request.convertedSize =
        GatherLayersByLevel(request.stagingData, request.imageSize, request.imageCount, request.width, request.height,
                            request.format, int32_t(AsyncUploadMipCount(request.packedDescription)), out);
    // The buffer now belongs to the request and is not freed here. It comes from kMemTempJobAlloc.
    request.convertedData = out;
}
} // namespace

void InstallAsyncTextureUploadHooks()
{
    AsyncUploadTextureHooks hooks;
    hooks.upload2D = Upload2D;
    hooks.uploadCube = UploadCube;
    hooks.applySettings = ApplySettings;
    hooks.formatExtraBytes = LayeredExtraBytes;
    hooks.convert = ConvertLayered;
    SetAsyncUploadTextureHooks(hooks);
}
