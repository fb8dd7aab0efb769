/*
 * Keeps a 2D texture's pixels in a reference-counted buffer and turns them into up to two device
 * textures: one at the size the device accepts, and one holding the pixels unscaled when the two
 * sizes differ. Pixels arrive through InitTexture and the setters, through Transfer, or from a
 * resource file through the upload manager. UploadToGPU fits them to the device and hands them to
 * UploadTexture2DData, which drops levels and converts the format. Setters change memory only, so
 * an upload has to follow before the device shows the change. Textures that are not readable lose
 * their pixels after uploading.
 */
#include "engine/textures/Texture2D.h"

// Sections: upload of 2D data (mip skipping, conversion for the device) ·
// creation and destruction · stored form · upload of the texture · pixel API.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/ClassIDs.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageClearFlip.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImagePixelAccess.h"
#include "engine/textures/images/ImageRecords.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Texture2D, "Texture2D", "", kClassID_Texture2D, false, false)

namespace
{
// Bounds each side before sizes are computed. At the limit, 16384 x 16384 is 268435456 pixels,
// which still fits 32 bits, but at 16 bytes a pixel the image is 4294967296 bytes, so byte sizes
// are worked out in 64 bits.
constexpr int32_t kMaxTextureSide = 16384;

void ErrorFor(const Object* object, const char* message)
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
}

// The format the device takes in place of `format`: the format itself when
// it can be sampled, RGBA32 for compressed data, else the first sampleable
// format of the fallback chain that image records can convert into.
int32_t DeviceUploadFormat(int32_t format)
{
    // Tried from the cheapest answer on: a format the device samples passes unchanged, so no
    // conversion buffer is made. Compressed data skips the fallback chain because it has to be
    // decoded, and RGBA32 is what it is decoded to.
    const GraphicsCaps& caps = GetGfxCaps();
    if (caps.SupportsTextureFormat(format))
        return format;
    if (NeedsDecompressionOnDevice(format) || IsCompressedTextureFormat(format))
        return kTexFormatRGBA32;
    const GraphicsFormat usable = caps.GetCompatibleFormat(GetGraphicsFormat(format, false), kFormatUsageSample);
    const int32_t target = usable ? GraphicsFormatToTextureFormat(usable) : 0;
    // Both ends of the conversion must be image record formats, since ConvertLevelsForDevice wraps
    // source and target levels in ImageReference. A fallback that fails any of these tests gives
    // way to RGBA32.
    if (target > 0 && caps.SupportsTextureFormat(target) && IsImageRecordFormat(target) && IsImageRecordFormat(format))
        return target;
    return kTexFormatRGBA32;
}

// Pixels an upload held go back through the device, which drops them after
// the uploads it recorded.
void ReleaseAfterUpload(SharedTextureData* data)
{
    // Takes over one reference from the caller, who must not touch the data through it afterwards.
    // Without a device nothing can be waiting on the pixels, so the reference is dropped directly.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ReleaseSharedTextureData(data);
    else
        data->Release();
}

// R8 and RG16 have no blitter kernels: their red and green go to the target
// one pixel at a time (blue 0, alpha 1, as the device would sample them).
void ExpandRedGreen(const uint8_t* source, int32_t format, int64_t count, uint8_t* destination, int32_t target)
{
    const int32_t sourceBytes = GetBytesPerPixel(format), targetBytes = GetBytesPerPixel(target);
    for (int64_t i = 0; i < count; ++i)
    {
        const uint8_t* p = source + i * sourceBytes;
        // RG16 is a little-endian word with red in the high byte.
        const ColorRGBA32 c = format == kTexFormatR8 ? ColorRGBA32(p[0], 0, 0, 255) : ColorRGBA32(p[1], p[0], 0, 255);
        PackColor32ToPixel(destination + i * targetBytes, c, target);
    }
}

// Converts `mipCount` levels from `format` to `target` into `out`.
void ConvertLevelsForDevice(const uint8_t* data, int64_t dataSize, int32_t width, int32_t height, int32_t format,
                            int32_t mipCount, int32_t target, dynamic_array<uint8_t>& out)
{
    // Levels lie back to back from the largest down, in the source as in the output. Two offsets
    // walk them separately because the same level takes a different number of bytes in each
    // format.
    const int64_t total = ComputeMipChainSize(width, height, target, mipCount);
    out.resize_uninitialized(size_t(total));
    // Levels that cannot be converted stay grey.
    std::memset(out.data(), 205, out.size());
    int64_t in = 0, outOffset = 0;
    for (int32_t mip = 0; mip < mipCount; ++mip)
    {
        // Sides halve per level and stop at 1: a width of 5 gives 5, 2, 1, 1 for levels 0 to 3.
        // The shift alone would give 0 for level 3 and an empty image.
        const int32_t w = width >> mip > 0 ? width >> mip : 1;
        const int32_t h = height >> mip > 0 ? height >> mip : 1;
        const int64_t inSize = ComputeImageSize(w, h, format);
        const int64_t outSize = ComputeImageSize(w, h, target);
        // Source data that ends early stops the conversion before a level would be read past its
        // end. The output keeps its full size, so the remaining levels are uploaded with the fill
        // value.
        if (in + inSize > dataSize)
            break;
        if (IsCompressedTextureFormat(format))
        {
            DecompressTextureData(format, target, w, h, data + in, size_t(inSize), w, h, out.data() + outOffset);
        }
        else
        {
            ImageReference src(w, h, GetRowBytes(w, format), format, const_cast<uint8_t*>(data + in));
            ImageReference dst(w, h, GetRowBytes(w, target), target, out.data() + outOffset);
            // ExpandRedGreen runs only after the blitter has refused the pair and the source is
            // one of its two formats. For another refused pair the level keeps its fill.
            if (!BlitImage(src, dst, kImageBlitCopy) && (format == kTexFormatR8 || format == kTexFormatRG16))
                ExpandRedGreen(data + in, format, w * h, out.data() + outOffset, target);
        }
        in += inSize;
        outOffset += outSize;
    }
}
} // namespace

// Uploads one image with its mip levels under the given id. Leading levels are dropped first, for
// the quality setting and the device's size limit, and only what is left is converted, so no work
// goes into levels that are not uploaded. The description's own device is used when it names one,
// else the current device; with neither, or with an invalid id, nothing happens.
void UploadTexture2DData(const TextureUploadDesc& desc)
{
    if ((!desc.device && !IsGfxDeviceCreated()) || !desc.id.IsValid())
        return;
    GfxDevice& device = desc.device ? *desc.device : GetGfxDevice();
    const GraphicsCaps& caps = GetGfxCaps();
    const uint8_t* data = desc.data;
    int64_t size = desc.dataSize;
    int32_t w = desc.width, h = desc.height;
    int32_t mipCount = desc.mipCount < 1 ? 1 : desc.mipCount;
    // Quality drops top levels, but never below 8 pixels a side.
    int32_t skip = desc.textureQuality < mipCount - 1 ? desc.textureQuality : mipCount - 1;
    // For a 64 x 64 texture with 7 levels and quality 5, skip starts at 5. 64 >> 5 is 2 and 64 >>
    // 4 is 4, both too small, so it falls to 3, where the side is 8. The loop below then drops
    // three levels and uploads 8 x 8 with 4 levels.
    while (skip > 0 && ((w >> skip) <= 7 || (h >> skip) <= 7))
        --skip;
    bool fits = true;
    for (int32_t level = 0;; ++level)
    {
        // The size limit can drop more levels than the quality asked for: 8192 x 8192 with a limit
        // of 4096 loses its top level even at quality 0. A texture with a single level has nothing
        // smaller to offer, so it is marked as not fitting.
        const bool tooLarge = w > caps.maxTextureSize || h > caps.maxTextureSize;
        if (level >= skip && !tooLarge)
            break;
        if (mipCount <= 1)
        {
            fits = false;
            break;
        }
        // Pointer, remaining size, sides and level count move together, so after each round they
        // describe a complete, smaller texture that starts at the next level.
        const int64_t levelSize = ComputeImageSize(w, h, desc.format);
        data += levelSize;
        size -= levelSize;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        --mipCount;
    }
    // Reached when the last level is still too large, when the dropped levels used up the data, or
    // when there was no data. A single texel is uploaded instead, so the id still names a device
    // texture that can be sampled.
    if (!fits || size <= 0 || !data)
    {
        static const uint8_t kGrey[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.UploadTexture2D(desc.id, kTexDim2D, kGrey, 4, 1, 1,
                               GetUploadGraphicsFormat(kTexFormatARGB32, TextureUploadSRGBFlag(desc.colorSpace) != 0),
                               1, desc.uploadFlags);
        return;
    }
    // The sRGB flag is worked out once and used twice, for the upload flags and for the choice of
    // graphics format. The two must agree.
    const uint32_t flags = desc.uploadFlags | TextureUploadSRGBFlag(desc.colorSpace);
    const int32_t target = DeviceUploadFormat(desc.format);
    const GraphicsFormat graphicsFormat = GetUploadGraphicsFormat(target, (flags & kTextureUploadSRGB) != 0);
    if (target == desc.format)
    {
        device.UploadTexture2D(desc.id, kTexDim2D, data, size_t(size), w, h, graphicsFormat, mipCount, flags);
        return;
    }
    if (IsCompressedTextureFormat(desc.format))
        PrintDecompressionWarning(desc.format);
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    ConvertLevelsForDevice(data, size, w, h, desc.format, mipCount, target, converted);
    device.UploadTexture2D(desc.id, kTexDim2D, converted.data(), converted.size(), w, h, graphicsFormat, mipCount,
                           flags);
}

// ---------------------------------------------------------------- creation

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_UnscaledTexID(GfxDevice::CreateTextureID())
{
}

// Creates a usable object in a fixed order: the instance id is assigned before Reset and
// AwakeAfterLoad run, and AwakeAfterLoad comes last because it may upload. A fresh texture has no
// pixels and no sides, so that step uploads nothing from memory. Returns null when the storage
// cannot be created.
Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Texture2D* texture = CreateObjectStorage<Texture2D>(label, kCreateObjectDefault);
    if (!texture)
        return nullptr;
    Object::AssignNewInstanceID(texture);
    texture->Reset();
    texture->AwakeAfterLoad(mode);
    return texture;
}

// Only the reference to the pixels is given up here. The device textures and the unscaled id are
// dealt with in CleanupBeforeDestroy.
Texture2D::~Texture2D()
{
    if (m_TexData)
        m_TexData->Release();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

int32_t Texture2D::GetImageCount() const
{
    return m_TexData ? m_TexData->GetImageCount() : 0;
}

// Drops the pixels and both device textures. The unload is forced, so it also happens for a
// texture marked unreloadable. Sides, format and mip count stay as they were; InitTexture and
// Transfer overwrite them next.
void Texture2D::DestroyTexture()
{
    if (m_TexData)
        m_TexData->Release();
    m_TexData = nullptr;
    UnloadFromGfxDevice(true);
}

void Texture2D::CleanupBeforeDestroy()
{
    // A streamed upload still queued would create the device texture after
    // it was deleted: it finishes first.
    FinishPendingAsyncUpload();
    UnloadFromGfxDevice(true);
    UnregisterTextureIDOwner(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Super::CleanupBeforeDestroy();
}

// Gives the texture a new size and format. Everything that can be refused is checked before the
// old pixels are released, so a call that returns false there leaves the texture as it was. A
// mipCount of -1 asks for the full chain when the mipmap flag is set and for one level otherwise.
bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                            int32_t mipCount)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorFor(this, "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorFor(this, "TextureFormat is invalid!");
        return false;
    }
    // Only formats in this range are refused for lack of device support. Others are accepted here
    // and converted when uploaded, by way of DeviceUploadFormat.
    if (format >= 15 && format <= 22 && !GetGfxCaps().SupportsTextureFormat(format))
    {
        char message[96];
        std::snprintf(message, sizeof message, "TextureFormat %d is not supported on this platform", format);
        ErrorFor(this, message);
        return false;
    }
    const bool mipmapped = (flags & kTextureInitMipmap) != 0;
    const int32_t glWidth = GetGPUTextureSize(width, mipmapped, format);
    const int32_t glHeight = GetGPUTextureSize(height, mipmapped, format);
    // The longest allowed chain is counted from the device sides, while the image sizes below use
    // the texture's own sides.
    const int32_t fullChain = ComputeMipCount(glWidth, glHeight, 1);
    int64_t imageSize;
    if (mipCount != -1)
        imageSize =
            mipmapped ? ComputeMipChainSize(width, height, format, mipCount) : ComputeImageSize(width, height, format);
    else if (mipmapped)
    {
        mipCount = fullChain;
        imageSize = ComputeMipChainSize(width, height, format, mipCount);
    }
    else
    {
        mipCount = 1;
        imageSize = ComputeImageSize(width, height, format);
    }
    // The sum is made in 64 bits and must fit 32, because m_CompleteImageSize is a 32-bit field. A
    // 16384 x 16384 RGBA32 image takes 1073741824 bytes and passes; two such images make
    // 2147483648 and are refused, without a message.
    if (imageCount < 1 || imageSize * imageCount + GetBytesPerPixelIfUncompressed(format) > INT32_MAX)
        return false;

    // With this flag only the pixels in memory are replaced. The device texture and its uploaded
    // state survive, so the id can go on being drawn until the next upload.
    if (flags & kTextureInitKeepDeviceTexture)
    {
        if (m_TexData)
            m_TexData->Release();
        m_TexData = nullptr;
    }
    else
        DestroyTexture();
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int32_t(imageSize);
    m_ImageCount = imageCount;
    m_GLWidth = glWidth;
    m_GLHeight = glHeight;
    // A count outside the chain falls back to one level. A 64 x 64 chain has 7 levels when the
    // device sides are the same, so asking for 9 gives 1. The image size, computed for the
    // requested count, is then cut back to a single level below.
    m_MipCount = mipCount >= 1 && mipCount <= fullChain ? mipCount : 1;
    if (m_MipCount == 1 && mipmapped)
        m_CompleteImageSize = int32_t(ComputeImageSize(width, height, format));
    // An external texture gets no buffer here, so m_TexData stays null. For the others the low
    // flag bit asks for the new bytes to be filled, and the no-fill flag leaves it out for callers
    // that overwrite everything.
    if (!(flags & kTextureInitExternal))
        m_TexData =
            SharedTextureData::Create(kMemTexture, width, height, format, m_CompleteImageSize, imageCount, m_MipCount,
                                      SharedTextureData::kAllocateBytes | ((flags & kTextureInitNoFill) ? 0u : 1u));
    // Texel size follows the device sides, as texture coordinates address the device texture. A
    // side of 0 gives 1.0 instead of a division by zero.
    m_TexelSize = Vector2f(m_GLWidth ? 1.0f / float(m_GLWidth) : 1.0f, m_GLHeight ? 1.0f / float(m_GLHeight) : 1.0f);
    m_IsPowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    return true;
}

// Support level 0 refuses all such sizes and level 2 allows them with mip maps as well. Level 1
// allows them only without mip maps, and for compressed formats only if the device does not demand
// power-of-two sides. So at level 1 a 100 x 60 texture with mip maps is rescaled by UploadToGPU.
bool Texture2D::CanUseNonPowerOfTwo() const
{
    const GraphicsCaps& caps = GetGfxCaps();
    if (caps.npotTextureSupport == 0)
        return false;
    const int32_t format = GetTextureFormat();
    if (caps.npotTextureSupport == 1 && caps.compressedTexturesNeedPOT && IsCompressedTextureFormat(format))
        return false;
    return HasMipMap() ? caps.npotTextureSupport == 2 : true;
}

bool Texture2D::HasDataOnDiskOrInMemory() const
{
    if (m_IsUnreloadable)
        return false;
    return m_TexData != nullptr || m_IsReadable || m_StreamData.size > 0 || IsStoredOnDisk();
}

// Without `forced`, an unreloadable texture keeps its device copy, because UploadToGfxDevice
// refuses to create it again. The ids themselves are kept for the next upload. The uploaded flags
// are cleared even when no device exists, so nothing is deleted twice.
void Texture2D::UnloadFromGfxDevice(bool forced)
{
    if (m_IsUnreloadable && !forced)
        return;
    if (IsGfxDeviceCreated())
    {
        if (m_TextureUploaded)
            GetGfxDevice().DeleteTexture(m_TexID);
        if (m_UnscaledTextureUploaded)
            GetGfxDevice().DeleteTexture(m_UnscaledTexID);
    }
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

// Picks the source for a repeated upload: the resource file for streamed pixels, then the
// serialized file for pixels that were let go, then memory. The first two return early because the
// pixels are not in m_TexData at this point.
void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // A streamed texture is read from its file again.
    if (!m_TexData && m_StreamData.size > 0)
    {
        QueueAsyncUpload(1, 0);
        return;
    }
    // So is one whose pixels were let go after the upload.
    if (ReloadSettingsFromDisk(m_TexData != nullptr, m_IsReadable))
        return;
    UploadToGPU();
}

void Texture2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // AwaitAsyncUpload returns true for a streamed texture, whose pixels reach the device through
    // the upload manager. Only textures with pixels in memory and real sides are uploaded from
    // here.
    if (!AwaitAsyncUpload() && m_TexData && m_Width > 0 && m_Height > 0)
        UploadToGPU();
}

// ---------------------------------------------------------------- streamed pixels

void Texture2D::AwakeFromLoadOnLoadingThread()
{
    Super::AwakeFromLoadOnLoadingThread();
    // Pixels in memory wait for AwakeAfterLoad, which uploads them. Queuing here lets streamed
    // data be read while loading goes on.
    if (!m_TexData)
        QueueAsyncUpload(1, 0);
}

bool Texture2D::CanQueueAsyncUpload()
{
    if (m_TexData || m_Width <= 0 || m_Height <= 0)
        return false;
    // The file range must hold the images the description claims.
    // Without pixels in memory the stored description gives the image count.
    const int32_t imageCount = m_ImageCount;
    // The product is formed in 64 bits so a large description cannot wrap around and pass. One 256
    // x 256 RGBA32 image claims 262144 bytes; a stream of 200000 is reported and not queued.
    const uint64_t images = uint64_t(m_CompleteImageSize > 0 ? m_CompleteImageSize : 0) * uint64_t(imageCount);
    if (imageCount <= 0 || images == 0 || images > m_StreamData.size)
    {
        ErrorFor(this, "Texture data is shorter than its description");
        return false;
    }
    return true;
}

void Texture2D::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    if (m_TextureDimension == kTexDimAny || m_TextureDimension == 0)
        m_TextureDimension = kTexDim2D;
    // The request is built from the stored fields, not from m_TexData, which is null for a
    // streamed texture. CanQueueAsyncUpload has the rules these fields must meet.
    request.imageSize = uint64_t(m_CompleteImageSize);
    request.imageCount = m_ImageCount;
    request.format = GetTextureFormat();
    request.width = m_Width;
    request.height = m_Height;
    request.packedDescription =
        PackAsyncUploadDescription(m_MipCount, GetDimension(), m_TextureSettings, m_ColorSpace == 1);
    request.fileOffset = m_StreamData.offset;
    request.path = m_StreamData.path;
    MarkUploaded();
}

bool Texture2D::AwaitAsyncUpload()
{
    if (!Super::AwaitAsyncUpload())
        return false;
    // The second device texture has an id of its own, so it needs its own entry for
    // FindTextureByID to lead back to this object.
    if (m_UnscaledTextureUploaded)
        RegisterTextureIDOwner(m_UnscaledTexID, this);
    return true;
}

// Gives this texture a private copy before its pixels are written, so other holders of the same
// buffer do not see the change. It may replace m_TexData, which makes pointers taken from the old
// buffer stale: call it before asking for image data.
void Texture2D::UnshareTextureData()
{
    if (!m_TexData || m_TexData->GetRefCount() <= 1)
        return;
    SharedTextureData* copy = m_TexData->Clone();
    if (!copy)
        return;
    m_TexData->Release();
    m_TexData = copy;
}

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                              std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    // The description goes through local variables, so outside data does not reach the members
    // until it has been checked. When writing, the values come from the buffer itself. The order
    // of the transfers below is the stored layout and must stay the same for reading and writing.
    int32_t width = m_TexData ? m_TexData->GetWidth() : 0;
    int32_t height = m_TexData ? m_TexData->GetHeight() : 0;
    int32_t imageSize = m_TexData ? int32_t(m_TexData->GetImageSize()) : 0;
    int32_t format = m_TexData ? m_TexData->GetFormat() : m_TextureFormat;
    int32_t mipCount = m_TexData ? m_TexData->GetMipCount() : 1;
    int32_t imageCount = m_TexData ? m_TexData->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", kNotEditable);
    transfer.Transfer(height, "m_Height", kNotEditable);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kNotEditable);
    transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
    transfer.Transfer(mipCount, "m_MipCount", kNotEditable);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Version 1 stored a flag in place of a level count. A set flag becomes -1, which counts
        // as mipmapped below and is resolved to the full chain once the device sides are known.
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap", kHideInEditorMask);
            mipCount = mipMap ? -1 : 1;
        }
    }
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (kReading)
    {
        // Outside data: a description the texture cannot hold leaves it empty.
        DestroyTexture();
        const bool mipmapped = mipCount != 1;
        // Limits the values before sizes are computed from them: sides up to 16384, a known
        // format, at most 6 images and no negative number. The mip count is not tested here, since
        // an impossible one is turned into 1 further down.
        const bool described = width >= 0 && height >= 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
                               IsValidTextureFormat(format) && imageCount >= 0 && imageCount <= 6 && imageSize >= 0;
        dynamic_array<uint8_t> bytes(kMemTexture);
        // The bytes are read even when the description was rejected. Skipping them would leave the
        // reader in the middle of the data when it reaches m_StreamData.
        transfer.TransferTypelessData(bytes, "image data");
        if (!described)
        {
            ErrorFor(this, "Texture data is malformed");
            m_Width = m_Height = m_ImageCount = m_CompleteImageSize = 0;
            m_MipCount = 1;
        }
        else
        {
            m_Width = width;
            m_Height = height;
            m_TextureFormat = format;
            m_ImageCount = imageCount;
            m_GLWidth = GetGPUTextureSize(width, mipmapped, format);
            m_GLHeight = GetGPUTextureSize(height, mipmapped, format);
            const int32_t fullChain = ComputeMipCount(m_GLWidth, m_GLHeight, 1);
            m_MipCount = mipCount == -1 ? fullChain : (mipCount >= 1 && mipCount <= fullChain ? mipCount : 1);
            // The stored image size must cover the described chain; the
            // pixel accessors and uploads rely on it.
            const int64_t chain = ComputeMipChainSize(width, height, format, m_MipCount);
            // A 64 x 64 RGBA32 texture with 7 levels needs 21844 bytes. If the stored size is
            // 16384, only the top level is covered: the pixels are dropped and the size is raised
            // to 21844. The second test catches a sufficient size with too few bytes behind it,
            // multiplied in 64 bits to avoid wrapping.
            if (int64_t(imageSize) < chain || uint64_t(imageSize) * uint64_t(imageCount) > bytes.size())
            {
                if (!bytes.empty())
                    ErrorFor(this, "Texture data is shorter than its description");
                bytes.clear();
                // A size short of the described chain is taken as the chain's,
                // so a buffer filled in place of the pixels holds every level.
                if (int64_t(imageSize) < chain)
                    imageSize = int32_t(std::min<int64_t>(chain, INT32_MAX));
            }
            m_CompleteImageSize = imageSize;
            // A texture that is neither readable nor stored with pixels gets no buffer. That null
            // m_TexData is what sends it down the streaming path in AwakeFromLoadOnLoadingThread.
            if (!bytes.empty() || m_IsReadable)
            {
                m_TexData =
                    SharedTextureData::Create(kMemTexture, width, height, format, imageSize, imageCount, m_MipCount, 0);
                if (m_TexData)
                {
                    // The buffer was created without the allocate flag, so swapping hands it the
                    // bytes just read without copying them.
                    m_TexData->GetBytes().swap(bytes);
                    // A readable texture stored without its pixels gets a filled
                    // buffer of the described size; a description claiming more
                    // than any texture holds is refused instead.
                    constexpr uint64_t kMaxUnbackedBytes = uint64_t(256) << 20;
                    const uint64_t claimed = uint64_t(imageSize) * uint64_t(imageCount);
                    // The limit is 268435456 bytes. An 8192 x 8192 RGBA32 image is exactly that
                    // size and is still filled; 16384 x 16384 needs four times as much and is
                    // refused, so a few bytes of description cannot cause a huge allocation.
                    if (m_TexData->GetBytes().empty() && claimed > kMaxUnbackedBytes)
                        ErrorFor(this, "Texture data is malformed");
                    else if (m_TexData->GetBytes().empty() && imageSize > 0 && imageCount > 0)
                    {
                        m_TexData->GetBytes().resize_uninitialized(size_t(imageSize) * size_t(imageCount));
                        std::memset(m_TexData->GetData(), 205, m_TexData->GetDataSize());
                    }
                }
            }
            if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            {
                // Pixels made of multi-byte words are reversed in place when the data has the
                // other byte order: pairs for the first group of formats, groups of four for the
                // second. The loop bounds leave an incomplete group at the end untouched.
                if (transfer.ConvertEndianess() && m_TexData)
                {
                    uint8_t* p = m_TexData->GetData();
                    const size_t n = m_TexData->GetDataSize();
                    if (format == 2 || format == 7 || format == 13)
                        for (size_t i = 0; i + 1 < n; i += 2)
                            std::swap(p[i], p[i + 1]);
                    else if (format == 6)
                        for (size_t i = 0; i + 3 < n; i += 4)
                        {
                            std::swap(p[i], p[i + 3]);
                            std::swap(p[i + 1], p[i + 2]);
                        }
                }
            }
        }
        m_TexelSize =
            Vector2f(m_GLWidth ? 1.0f / float(m_GLWidth) : 1.0f, m_GLHeight ? 1.0f / float(m_GLHeight) : 1.0f);
        m_IsPowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    }
    else
    {
        // Exactly the images: the allocation's slack past them is not data.
        struct ImageBytes
        {
            uint8_t* bytes;
            size_t count;
            size_t size() const { return count; }
            uint8_t& operator[](size_t i) { return bytes[i]; }
        };
        // Stays 0 for a streamed texture, even if its pixels are in memory at the moment. Its
        // stored form then has an empty pixel block and m_StreamData says where to find the
        // pixels.
        size_t count = 0;
        // Streamed pixels live in their resource file, not in the object.
        if (m_TexData && m_StreamData.size == 0)
        {
            const uint64_t images = uint64_t(m_TexData->GetImageSize()) * uint64_t(m_TexData->GetImageCount());
            // The smaller of the described size and the allocation is written, so the writer does
            // not read past the buffer when the description claims more than it holds.
            count = images < m_TexData->GetDataSize() ? size_t(images) : m_TexData->GetDataSize();
        }
        ImageBytes view{m_TexData ? m_TexData->GetData() : nullptr, count};
        transfer.TransferTypelessData(view, "image data");
    }
    transfer.Transfer(m_StreamData, "m_StreamData");
}
ORVEX_IMPLEMENT_TRANSFERS(Texture2D)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Texture2D)

// ---------------------------------------------------------------- upload

void Texture2D::UploadToGPU()
{
    // Makes the device textures from the pixels in memory: fit the sides, upload, register the
    // ids, apply the sampler settings, then let go of whatever is no longer needed. For a texture
    // that is not readable the pixels are gone afterwards, so a second call reports missing data.
    if (!m_TexData)
    {
        ErrorFor(this, "No texture data available to upload");
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == kTexDimAny || m_TextureDimension == 0)
        m_TextureDimension = kTexDim2D;
    const int32_t format = GetTextureFormat();
    const int32_t block = GetBlockSize(format);
    // Both sides must be whole blocks, and must be powers of two unless the device accepts other
    // sizes. With blocks of 4, 100 x 60 passes the first test and depends on CanUseNonPowerOfTwo,
    // while 102 x 60 fails at once because 102 leaves a remainder of 2.
    const bool usable = m_Width % block == 0 && m_Height % block == 0 &&
                        ((IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height)) || CanUseNonPowerOfTwo());
    SharedTextureData* main = m_TexData;
    // The extra reference lets `main` be released the same way at the end, whether it is the
    // texture's own buffer or a scaled copy. Without it, that release would take away the
    // reference m_TexData holds.
    main->Acquire();
    SharedTextureData* unscaled = nullptr;
    int32_t uploadWidth = m_Width, uploadHeight = m_Height, uploadFormat = format;
    if (!usable)
    {
        // The device needs other sides: scale every level into a device-sized
        // copy (block-compressed data decoded to RGBA32 first) and beside it
        // keep one with the pixels as they are at the corner, sampled 1:1.
        // Pixels that must not be resampled use only the second. Both start
        // grey, so data that cannot be decoded stays so.
        const bool compressed = IsCompressedTextureFormat(format);
        const bool noResample = m_LightmapFormat == kTexUsageNoResample;
        auto makeCopy = [&](int32_t copyFormat)
        {
            // Copies hold one image whatever the texture's image count, as only the first image is
            // uploaded. They have as many levels as the texture, in device sides.
            return SharedTextureData::Create(kMemTexture, m_GLWidth, m_GLHeight, copyFormat,
                                             ComputeMipChainSize(m_GLWidth, m_GLHeight, copyFormat, m_MipCount), 1,
                                             m_MipCount, SharedTextureData::kAllocateBytes | 1u);
        };
        auto fillUnscaled = [&](SharedTextureData* target)
        {
            for (int32_t mip = 0; target && mip < m_MipCount; ++mip)
            {
                // Each level is matched with the level of the same number in the copy, both sides
                // halving down to 1. The two chains can reach 1 at different levels, so each is
                // clamped separately.
                const int32_t sw = std::max(1, m_Width >> mip), sh = std::max(1, m_Height >> mip);
                const int32_t dw = std::max(1, m_GLWidth >> mip), dh = std::max(1, m_GLHeight >> mip);
                uint8_t* src = m_TexData->GetImageData(0, mip);
                uint8_t* dst = target->GetImageData(0, mip);
                if (!src || !dst)
                    continue;
                if (compressed)
                {
                    // Compressed levels are moved as whole blocks without decoding, which keeps
                    // the unscaled texture in its original format.
                    CopyBlockRowsWithPadding(format, src, sw, sh, dst, dw, dh, false);
                    continue;
                }
                ImageReference s(sw, sh, GetRowBytes(sw, format), format, src);
                ImageReference d(dw, dh, GetRowBytes(dw, format), format, dst);
                BlitImage(s, d, kImageBlitCopy);
                PadImageEdges(d, std::min(sw, dw), std::min(sh, dh));
            }
        };
        SharedTextureData* copy = nullptr;
        if (noResample)
        {
            // The unscaled pixels become the main texture here. `unscaled` stays null, so no
            // second device texture is made for this usage mode.
            copy = makeCopy(format);
            fillUnscaled(copy);
        }
        else
        {
            const int32_t scaledFormat = compressed ? kTexFormatRGBA32 : format;
            copy = makeCopy(scaledFormat);
            std::vector<uint8_t> decoded;
            for (int32_t mip = 0; copy && mip < m_MipCount; ++mip)
            {
                const int32_t sw = std::max(1, m_Width >> mip), sh = std::max(1, m_Height >> mip);
                const int32_t dw = std::max(1, m_GLWidth >> mip), dh = std::max(1, m_GLHeight >> mip);
                uint8_t* src = m_TexData->GetImageData(0, mip);
                uint8_t* dst = copy->GetImageData(0, mip);
                if (!src || !dst)
                    continue;
                ImageReference s;
                if (compressed)
                {
                    // Decoders write whole blocks: sides rounded up to 4.
                    const int32_t w4 = (sw + 3) & ~3, h4 = (sh + 3) & ~3;
                    // A 10 x 6 level is decoded into 12 x 8 pixels, which is 384 bytes. The
                    // reference made below has the true 10 x 6 sides with a row length of 48
                    // bytes, so the padding pixels do not take part in the scaling.
                    decoded.assign(size_t(w4) * size_t(h4) * 4, 0);
                    const int64_t size = ComputeImageSize(sw, sh, format);
                    // Counts the bytes from this level to the end of the buffer. A level that is
                    // cut short or cannot be decoded is skipped, and the remaining levels are
                    // still tried.
                    const int64_t available = int64_t(m_TexData->GetDataSize()) - (src - m_TexData->GetData());
                    if (size > available || !DecompressTextureData(format, kTexFormatRGBA32, sw, sh, src, size_t(size),
                                                                   w4, h4, decoded.data()))
                        continue;
                    s = ImageReference(sw, sh, w4 * 4, kTexFormatRGBA32, decoded.data());
                }
                else
                    s = ImageReference(sw, sh, GetRowBytes(sw, format), format, src);
                ImageReference d(dw, dh, GetRowBytes(dw, scaledFormat), scaledFormat, dst);
                BlitImage(s, d, kImageBlitBilinear);
            }
            unscaled = makeCopy(format);
            fillUnscaled(unscaled);
            uploadFormat = scaledFormat;
        }
        // From here `main` is the copy and the upload uses the device sides. If no copy could be
        // made, the original pixels go out with their own sides and format.
        if (copy)
        {
            main->Release();
            main = copy;
            uploadWidth = m_GLWidth;
            uploadHeight = m_GLHeight;
        }
    }
    else
        m_TexelSize = Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));

    TextureUploadDesc desc;
    desc.id = m_TexID;
    desc.data = main->GetData();
    desc.dataSize = int64_t(main->GetImageSize());
    desc.width = uploadWidth;
    desc.height = uploadHeight;
    desc.format = uploadFormat;
    desc.mipCount = m_MipCount;
    desc.uploadFlags = m_IsReadable ? 3u : 1u;
    desc.usageMode = m_LightmapFormat;
    desc.colorSpace = m_ColorSpace;
    desc.textureQuality = gTextureQuality;
    // The description may claim more than the buffer holds, so the size given to the upload is
    // capped at the allocation.
    if (uint64_t(desc.dataSize) > main->GetDataSize())
        desc.dataSize = int64_t(main->GetDataSize());
    UploadTexture2DData(desc);
    RegisterTextureIDOwner(m_TexID, this);
    m_TextureUploaded = true;
    if (unscaled)
    {
        // The description is reused: both copies have the same sides and level count, so only the
        // id, format and data change.
        desc.id = m_UnscaledTexID;
        desc.format = format;
        desc.data = unscaled->GetData();
        desc.dataSize = std::min<int64_t>(unscaled->GetImageSize(), int64_t(unscaled->GetDataSize()));
        UploadTexture2DData(desc);
        RegisterTextureIDOwner(m_UnscaledTexID, this);
        m_UnscaledTextureUploaded = true;
        ReleaseAfterUpload(unscaled);
    }
    else if (m_UnscaledTextureUploaded)
    {
        // An earlier upload needed the unscaled texture and this one does not. Its device texture
        // and id entry are removed, but the id stays reserved for later.
        if (IsGfxDeviceCreated())
            GetGfxDevice().DeleteTexture(m_UnscaledTexID);
        UnregisterTextureIDOwner(m_UnscaledTexID);
        m_UnscaledTextureUploaded = false;
    }
    // Runs after both uploaded flags are final, because ApplySettings reads
    // m_UnscaledTextureUploaded to decide whether the second texture gets the settings too.
    ApplySettings();
    // A name given before the device texture existed labels it now.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, GetName() ? GetName() : "");
    ReleaseAfterUpload(main);
    // The texture's own reference goes last, after `main` has been handed back. From then on
    // m_TexData is null and another upload has to read the pixels from a file.
    if (!m_IsReadable)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::ApplySettings()
{
    // Validation works on a copy, so adjustments made for the current format do not alter the
    // stored settings. They are still there in full if the format changes later.
    GLTextureSettings settings = m_TextureSettings;
    ValidateTextureSettingsForFormat(settings, GetTextureFormat());
    const int32_t dimension = GetDimension() ? GetDimension() : kTexDim2D;
    ApplyTextureSettingsOnDevice(settings, m_TexID, dimension, HasMipMap(), m_ColorSpace, GetShadowSamplingMode(),
                                 !m_IsPowerOfTwo);
    if (m_UnscaledTextureUploaded)
        ApplyTextureSettingsOnDevice(settings, m_UnscaledTexID, dimension, HasMipMap(), m_ColorSpace,
                                     GetShadowSamplingMode(), !m_IsPowerOfTwo);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
        MarkUnreloadable();
    // Compressed textures go out with the levels they already have, since RebuildMipMaps refuses
    // to regenerate them.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UploadToGPU();
    else
        RebuildMipMapsAndUpload();
}

// Copies a rectangle from the current render target into level 0 of one image in memory. The
// device texture does not change until the texture is uploaded. Bad positions and sizes are
// reported, while a source rectangle that merely hangs over an edge is clipped.
void Texture2D::ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                           int32_t destY, uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ErrorFor(this, "Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorFor(this, "Negative read pixels rectangle width|height");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame() && device.IsRenderingToBackBuffer())
        ErrorFor(this,
                 "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    if (image < 0 || image >= GetImageCount())
    {
        char message[128];
        std::snprintf(message, sizeof message, "ReadPixels called on undefined image %d (valid values are 0 - %d",
                      image, GetImageCount() - 1);
        ErrorFor(this, message);
        return;
    }
    if (!IsReadPixelsFormat(GetTextureFormat(), device.GetRenderer()))
    {
        ErrorFor(
            this,
            "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf");
        return;
    }
    ImageReference ref;
    // This also gives the texture a private buffer, so the readback does not write into pixels
    // shared with another holder.
    if (!GetImageReference(ref, image, 0))
    {
        ErrorFor(this, "Unable to retrieve image reference");
        return;
    }
    // A source that starts left of the target is cut to its visible part: x -10 with width 100
    // becomes x 0 with width 90. The limits below then keep the result inside this texture: with
    // m_Width 256 and destX 200, at most 56 columns are left.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    if (width <= 0 || height <= 0)
        return;
    GfxImageReference target;
    target.format = ref.GetFormat();
    target.width = ref.GetWidth();
    target.height = ref.GetHeight();
    target.rowBytes = ref.GetRowBytes();
    target.data = ref.GetImageData();
    if (!device.ReadbackImage(target, x, y, width, height, destX, destY))
        return;
    if (flags & kReadPixelsFlip)
    {
        const int32_t pixelBytes = GetBytesPerPixel(ref.GetFormat());
        // A view of just the written rectangle: it starts destX pixels into row destY but keeps
        // the full row length of the image. Flipping it leaves the pixels around the rectangle
        // alone.
        ImageReference written(width, height, ref.GetRowBytes(), ref.GetFormat(),
                               ref.GetRowPtr(destY) + ptrdiff_t(destX) * pixelBytes);
        FlipImageY(written);
    }
    if ((flags & kReadPixelsRebuildMips) && ((m_InitFlags & kTextureInitMipmap) || HasMipMap()))
        RebuildMipMaps();
}

void Texture2D::RebuildMipMaps()
{
    if (!(m_InitFlags & kTextureInitMipmap) && !HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorFor(this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (!m_TexData)
        return;
    // Must come before any image pointer is taken, because it may replace the buffer whose levels
    // are written below.
    UnshareTextureData();
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        uint8_t* data = m_TexData->GetImageData(image, 0);
        if (!data)
            continue;
        // Only the levels this texture has are regenerated.
        const int64_t chain = ComputeMipChainSize(m_Width, m_Height, GetTextureFormat(), m_MipCount);
        // A 256 x 256 texture has 9 possible levels. With only 4 of them, levels 1 to 3 are each
        // scaled from the one before, since the full chain CreateMipMap builds is not what this
        // buffer holds. With all 9 the image goes to CreateMipMap whole.
        if (m_MipCount < ComputeMipCount(m_Width, m_Height, 1))
        {
            // A partial chain: level by level.
            for (int32_t mip = 1; mip < m_MipCount; ++mip)
            {
                const int32_t f = GetTextureFormat();
                const int32_t sw = m_Width >> (mip - 1) > 0 ? m_Width >> (mip - 1) : 1;
                const int32_t sh = m_Height >> (mip - 1) > 0 ? m_Height >> (mip - 1) : 1;
                const int32_t dw = sw > 1 ? sw / 2 : 1, dh = sh > 1 ? sh / 2 : 1;
                ImageReference s(sw, sh, GetRowBytes(sw, f), f, m_TexData->GetImageData(image, mip - 1));
                ImageReference d(dw, dh, GetRowBytes(dw, f), f, m_TexData->GetImageData(image, mip));
                BlitImage(s, d, kImageBlitBilinear);
            }
        }
        else
            CreateMipMap(data, chain, m_Width, m_Height, 1, GetTextureFormat());
    }
}

// ---------------------------------------------------------------- pixel API

bool Texture2D::CheckReadable()
{
    // The gate for the script-facing pixel calls: pixels must be in memory and both sides nonzero.
    // The message then tells apart a texture with empty sides, a readable one without data, and
    // one whose pixels are not kept for scripts.
    if (m_TexData && m_Width != 0 && m_Height != 0)
        return true;
    char message[512];
    if (m_TexData)
        std::snprintf(message, sizeof message, "Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_Width,
                      m_Height);
    else if (m_IsReadable)
        std::snprintf(message, sizeof message, "Texture '%s' has no data", GetName());
    else
        std::snprintf(message, sizeof message,
                      "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
                      "the texture readable in the Texture Import Settings.",
                      GetName());
    // Scripts ask in loops: each text is told once per texture.
    LogMessageOnce(message, kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::ExtractImage(ImageReference& destination, int32_t blitMode, bool matchSize, int32_t image)
{
    int32_t mip = 0;
    // The level is chosen to suit the destination's size and limited to the levels the texture
    // has. Without `matchSize` level 0 is used.
    if (matchSize && destination.HasPixels())
        mip = std::min(ComputeMipReadLevel(m_Width, m_Height, destination.GetWidth(), destination.GetHeight()),
                       std::max(0, m_MipCount - 1));
    // The image index is tested before the pointer is fetched, and a missing buffer counts as not
    // accessible, so the code below can rely on `data`.
    uint8_t* data = m_TexData && image >= 0 && image < GetImageCount() ? m_TexData->GetImageData(image, mip) : nullptr;
    if (data == nullptr || m_Width <= 0 || m_Height <= 0)
    {
        ErrorFor(this, "Texture is not accessible.");
        return false;
    }
    if (!destination.HasPixels())
        return false;
    const int32_t width = std::max(1, m_Width >> mip), height = std::max(1, m_Height >> mip);
    const int32_t format = GetTextureFormat();
    std::vector<uint8_t> decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(format))
    {
        // Decoders write whole blocks: sides rounded up to 4, of which the mip's own size is used.
        const int32_t decodedFormat = format == kTexFormatBC6H && GetGfxCaps().SupportsTextureFormat(kTexFormatRGBAHalf)
                                          ? kTexFormatRGBAHalf
                                          : kTexFormatRGBA32;
        const int32_t bpp = GetImageBytesPerPixel(decodedFormat);
        const int32_t w4 = (width + 3) & ~3, h4 = (height + 3) & ~3;
        decoded.resize(size_t(w4) * size_t(h4) * size_t(bpp));
        const int64_t size = ComputeImageSize(width, height, format);
        const int64_t available = int64_t(m_TexData->GetDataSize()) - (data - m_TexData->GetData());
        if (size > available ||
            !DecompressTextureData(format, decodedFormat, width, height, data, size_t(size), w4, h4, decoded.data()))
            return false;
        source = ImageReference(width, height, w4 * bpp, decodedFormat, decoded.data());
    }
    else
        source = ImageReference(width, height, GetRowBytes(width, format), format, data);
    if (!BlitImage(source, destination, blitMode))
        return false;
    if (blitMode == kImageBlitCopy)
    {
        // Fill what the copy did not reach with its last column and row.
        const int32_t bpp = GetImageBytesPerPixel(destination.GetFormat());
        const int32_t cw = std::min(source.GetWidth(), destination.GetWidth());
        const int32_t ch = std::min(source.GetHeight(), destination.GetHeight());
        // Copying 60 x 60 into 64 x 64 leaves columns 60 to 63 and rows 60 to 63. Rows are
        // completed first by repeating column 59, then row 59 is copied down whole, which also
        // fills the corner. Doing the rows below first would copy an incomplete row.
        for (int32_t y = 0; y < ch; ++y)
        {
            uint8_t* row = destination.GetRowPtr(y);
            for (int32_t x = cw; x < destination.GetWidth(); ++x)
                std::memcpy(row + ptrdiff_t(x) * bpp, row + ptrdiff_t(cw - 1) * bpp, size_t(bpp));
        }
        for (int32_t y = ch; y < destination.GetHeight(); ++y)
            std::memcpy(destination.GetRowPtr(y), destination.GetRowPtr(ch - 1),
                        size_t(destination.GetWidth()) * size_t(bpp));
    }
    return true;
}

bool Texture2D::GetImageReference(ImageReference& out, int32_t image, int32_t mip)
{
    // The reference handed out can be written through, so the buffer is made private first and the
    // pointer is taken from the result. It stays valid only while m_TexData keeps that buffer.
    // Compressed formats are refused because they have no separately addressable pixels.
    UnshareTextureData();
    if (!m_TexData || IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    uint8_t* data = m_TexData->GetImageData(image, mip);
    if (!data)
        return false;
    const int32_t w = m_Width >> mip > 0 ? m_Width >> mip : 1, h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    out = ImageReference(w, h, GetRowBytes(w, GetTextureFormat()), GetTextureFormat(), data);
    return out.HasPixels();
}

namespace
{
void ImageIndexError(const Object* o, const char* what, int32_t imageCount)
{
    char message[160];
    std::snprintf(message, sizeof message, "%s called on an undefined image (valid values are 0 - %d", what,
                  imageCount - 1);
    ErrorFor(o, message);
}

ImagePixelData PixelData(SharedTextureData* data, int32_t width, int32_t height, int32_t format, int32_t image,
                         int32_t mip)
{
    ImagePixelData pixels;
    pixels.format = format;
    pixels.width = width >> mip > 0 ? width >> mip : 1;
    pixels.height = height >> mip > 0 ? height >> mip : 1;
    pixels.data = data ? data->GetImageData(image, mip) : nullptr;
    // The size runs from the start of the level to the end of the whole buffer, not just to the
    // end of the level. For one 64 x 64 RGBA32 image with 7 levels, level 1 starts at 16384 of
    // 21844 bytes, which leaves 5460.
    pixels.size = pixels.data ? int64_t(data->GetDataSize()) - (pixels.data - data->GetData()) : 0;
    return pixels;
}
} // namespace

// Reads one pixel of level 0. When the texture cannot be read or the image does not exist, the
// error is reported and opaque white returned. Reading does not make a shared buffer private.
ColorRGBAf Texture2D::GetPixel(int32_t image, int32_t x, int32_t y)
{
    if (!CheckReadable())
        return {1, 1, 1, 1};
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "GetPixel", GetImageCount());
        return {1, 1, 1, 1};
    }
    // Each axis passes whether its wrap mode is something other than repeat, so coordinates
    // outside the image are handled separately for x and y.
    return GetImagePixel(PixelData(m_TexData, m_Width, m_Height, GetTextureFormat(), image, 0),
                         m_TextureSettings.m_WrapU != kTexWrapRepeat, m_TextureSettings.m_WrapV != kTexWrapRepeat, x,
                         y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int32_t image, float u, float v)
{
    if (!CheckReadable())
        return {1, 1, 1, 1};
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "GetPixelBilinear", GetImageCount());
        return {1, 1, 1, 1};
    }
    return GetImagePixelBilinear(PixelData(m_TexData, m_Width, m_Height, GetTextureFormat(), image, 0),
                                 m_TextureSettings.m_WrapU != kTexWrapRepeat,
                                 m_TextureSettings.m_WrapV != kTexWrapRepeat, u, v);
}

// Writes one pixel of level 0 in memory. The other levels and the device texture keep their old
// contents until Apply is called.
void Texture2D::SetPixel(int32_t image, int32_t x, int32_t y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "SetPixel", GetImageCount());
        return;
    }
    ImageReference ref;
    if (!GetImageReference(ref, image, 0))
    {
        ErrorFor(this, IsCompressedTextureFormat(GetTextureFormat())
                           ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                             "formats"
                           : "Unable to retrieve image reference");
        return;
    }
    SetImageReferencePixel(ref, x, y, m_TextureSettings.m_WrapU != kTexWrapRepeat,
                           m_TextureSettings.m_WrapV != kTexWrapRepeat, color);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image,
                          ColorRGBAf* colors)
{
    // An empty rectangle succeeds before anything is checked, even on a texture that is not
    // readable, and `colors` is not touched.
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorFor(this, "Invalid mip level");
        return false;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "GetPixels", GetImageCount());
        return false;
    }
    return GetImagePixels(PixelData(m_TexData, m_Width, m_Height, GetTextureFormat(), image, mip), x, y, width, height,
                          colors);
}

bool Texture2D::GetPixels32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image,
                            ColorRGBA32* colors)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorFor(this, "Invalid mip level");
        return false;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "GetPixels", GetImageCount());
        return false;
    }
    return GetImagePixels32(PixelData(m_TexData, m_Width, m_Height, GetTextureFormat(), image, mip), x, y, width,
                            height, colors);
}

// Writes a rectangle of one level in memory, without touching other levels or the device. An empty
// rectangle returns silently before the readability check. The caller gives the number of colours
// in `pixels` so it can be compared with the rectangle.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int64_t pixelCount,
                          const ColorRGBAf* pixels, int32_t mip, int32_t image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckReadable())
        return;
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorFor(this, "Invalid mip level");
        return;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ImageIndexError(this, "SetPixels", GetImageCount());
        return;
    }
    // The buffer is made private only once all checks have passed, and before the level's address
    // is taken, as the address changes with the buffer.
    UnshareTextureData();
    const int32_t w = m_Width >> mip > 0 ? m_Width >> mip : 1, h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    SetImagePixels(m_TexData->GetImageData(image, mip), w, h, GetTextureFormat(), x, y, width, height, pixelCount,
                   pixels);
}

// Replaces one whole level of the first image. The count must match exactly: level 2 of a 64 x 32
// texture is 16 x 8 and takes 128 colours. Returns false without a message when the level cannot
// be referenced, as with compressed formats.
bool Texture2D::SetPixels32(int32_t mip, const ColorRGBA32* pixels, int64_t count)
{
    ImageReference ref;
    if (!GetImageReference(ref, 0, mip))
        return false;
    if (count != int64_t(ref.GetWidth()) * ref.GetHeight())
    {
        ErrorFor(this, "SetPixels32 called with invalid number of pixels in the array");
        return false;
    }
    const int32_t bpp = GetBytesPerPixel(ref.GetFormat());
    for (int32_t y = 0; y < ref.GetHeight(); ++y)
        for (int32_t x = 0; x < ref.GetWidth(); ++x)
            PackColor32ToPixel(ref.GetRowPtr(y) + x * bpp, pixels[int64_t(y) * ref.GetWidth() + x], ref.GetFormat());
    return true;
}
