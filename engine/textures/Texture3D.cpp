/*
 * Holds the pixels of a volume texture in one CPU block, level after level with all depth slices
 * of a level together, and gets them to the graphics device directly or through a stream file
 * request. InitTexture or a reading Transfer sets up the block; Apply can rebuild the lower levels
 * in it before UploadToGPU passes it on unchanged. Sizes come from VolumeChainSize, which works
 * per pixel, so compressed formats are refused wherever a block or stream is sized. A volume that
 * is not readable drops its block once uploaded.
 */
#include "engine/textures/Texture3D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/ClassIDs.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/TextureBlocks.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Texture3D, "Texture3D", "", kClassID_Texture3D, false, false)

namespace
{
// One fixed limit for all three sides, independent of the device. It also keeps the products in
// VolumeChainSize far inside 64 bits.
constexpr int32_t kMaxVolumeSide = 2048;

// Bytes of the chain of `levels` levels of a w x h x d volume.
uint64_t VolumeChainSize(int32_t w, int32_t h, int32_t d, int32_t format, int32_t levels)
{
    const uint64_t bpp = uint64_t(GetBytesPerPixel(format));
    uint64_t total = 0;
    // Each side halves per level but never drops below 1. A 4x2x1 volume at 4 bytes per pixel has
    // levels of 8, 2 and 1 pixels, so three levels take 44 bytes. The cap of 32 keeps the shift
    // below the width of int32_t, where it would be undefined.
    for (int32_t level = 0; level < levels && level < 32; ++level)
        total += bpp * uint64_t(std::max(1, w >> level)) * uint64_t(std::max(1, h >> level)) *
                 uint64_t(std::max(1, d >> level));
    return total;
}
} // namespace

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : StreamedTexture(label, mode) {}

Texture3D::~Texture3D()
{
    FreeData();
}

void Texture3D::FreeData()
{
    FreeTextureBlock(m_Data);
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

// As long as a check or the allocation can still fail, no member is changed, so a false return
// keeps the previous volume. The format is validated before its bytes per pixel are used for
// sizing.
bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
{
    char message[160];
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth)) && !IsNPOTSupported(mipmap))
    {
        std::snprintf(message, sizeof message, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        ReportLayeredTextureError(this, message);
        return false;
    }
    if (!CheckLayeredTextureFormat(this, format, "Texture3D"))
        return false;
    if (IsCompressedTextureFormat(format))
    {
        std::snprintf(message, sizeof message, "Texture3D does not support compressed formats (format %d)", format);
        ReportLayeredTextureError(this, message);
        return false;
    }
    if (width < 1 || height < 1 || depth < 1 || width > kMaxVolumeSide || height > kMaxVolumeSide ||
        depth > kMaxVolumeSide)
    {
        std::snprintf(message, sizeof message,
                      "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height,
                      depth, kMaxVolumeSide);
        ReportLayeredTextureError(this, message);
        return false;
    }
    // The depth counts towards the number of levels too, so a volume deeper than it is wide keeps
    // halving until the depth is also 1.
    const int32_t mipCount = mipmap ? ComputeMipCount(width, height, depth) : 1;
    const uint64_t size = VolumeChainSize(width, height, depth, format, mipCount);
    std::snprintf(message, sizeof message, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width,
                  height, depth);
    if (!CheckTextureBlockSize(this, size, message))
        return false;
    // Asks for one extra pixel behind the volume, which the allocator zeroes. It is not part of
    // m_DataSize, so it is neither uploaded nor stored.
    uint8_t* block = AllocateTextureBlock(size, size_t(GetBytesPerPixel(format)), 0xCD);
    if (!block)
        return false;
    FreeData();
    UnloadFromGfxDevice(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = block;
    m_DataSize = size;
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::RebuildMipMaps()
{
    if (m_MipCount <= 1 || !m_Data)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportLayeredTextureError(this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // A stored description the block cannot back (sides past the limit, or a
    // chain longer than the pixels kept) has nothing to rebuild.
    if (m_Width < 1 || m_Height < 1 || m_Depth < 1 || m_Width > kMaxVolumeSide || m_Height > kMaxVolumeSide ||
        m_Depth > kMaxVolumeSide ||
        VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, ComputeMipCount(m_Width, m_Height, m_Depth)) > m_DataSize)
        return;
    // The call takes no level count, so the guard above asks for room for the full chain even when
    // m_MipCount is smaller. An 8x8x8 volume at 4 bytes per pixel needs 2340 bytes; a block with
    // only its first two levels has 2304 and is left alone.
    CreateMipMap(m_Data, int64_t(m_DataSize), m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    UploadToGPU();
}

void Texture3D::UploadToGPU()
{
    if (!GetGfxCaps().has3DTextures || !m_Data)
        return;
    // The block is already what the device takes: levels one after the
    // other, each holding all its slices.
    if (IsGfxDeviceCreated())
        GetGfxDevice().UploadTexture3D(m_TexID, m_Data, size_t(m_DataSize), m_Width, m_Height, m_Depth,
                                       GetUploadGraphicsFormat(m_Format, false), m_MipCount, 0);
    RegisterTextureIDOwner(m_TexID, this);
    ApplySettings();
    // A name given before the device texture existed labels it now.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, GetName() ? GetName() : "");
    m_Uploaded = true;
    // From here on the null m_Data makes a further UploadToGPU, RebuildMipMaps or ExtractImage
    // return early; new pixels need InitTexture or a load.
    if (!m_IsReadable)
    {
        FreeData();
        m_DataSize = 0;
    }
}

bool Texture3D::ExtractImage(ImageReference& destination, int32_t blitMode, bool, int32_t)
{
    if (!m_Data)
        return false;
    // Level 0 comes first in the block and its first depth slice leads it, so the block's start is
    // already the image to extract.
    return ExtractLayerImage(m_Data, m_DataSize, m_Width, m_Height, m_Format, destination, blitMode);
}

// Returns 0 for a description that no volume could have. The format test has to precede
// VolumeChainSize, which relies on a fixed number of bytes per pixel.
uint64_t Texture3D::StreamedBytes() const
{
    if (m_Width < 1 || m_Height < 1 || m_Depth < 1 || m_Width > kMaxVolumeSide || m_Height > kMaxVolumeSide ||
        m_Depth > kMaxVolumeSide || !IsValidTextureFormat(m_Format) || IsCompressedTextureFormat(m_Format) ||
        m_MipCount < 1 || m_MipCount > ComputeMipCount(m_Width, m_Height, m_Depth))
        return 0;
    return VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

void Texture3D::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    const uint64_t chain = StreamedBytes();
    request.textureID = m_TexID;
    request.format = m_Format;
    request.path = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.width = m_Width;
    request.height = m_Height;
    // The device takes the depth as the image count; the chain's bytes need
    // not divide by it, so the whole chain rides along as the converted size.
    request.imageCount = m_Depth;
    // For an 8x8x8 volume at 4 bytes per pixel with 4 levels, 2340 / 8 gives 292, and 8 times that
    // is only 2336. The last 4 bytes, the 1x1x1 level, are covered by convertedSize alone.
    request.imageSize = m_Depth > 0 ? chain / uint64_t(m_Depth) : 0;
    request.convertedSize = chain;
    request.flags |= kAsyncUploadConvert;
    // Volumes always take the format's linear entry.
    request.packedDescription = PackAsyncUploadDescription(m_MipCount, kTexDim3D, m_TextureSettings, false);
    request.name = GetName();
    request.texture = this;
    m_Uploaded = true;
}

// Offers the stream for upload on the strength of the same byte count that FillAsyncUploadCommand
// later puts into the request.
bool Texture3D::CanQueueAsyncUpload()
{
    return StreamCoversUpload(GetGfxCaps().has3DTextures, StreamedBytes());
}

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 stores a level count where version 1 stored a flag; the converting read below
    // depends on this number to tell them apart.
    transfer.SetVersion(2);
    constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                              std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    uint32_t dataSize = uint32_t(m_DataSize);
    transfer.Transfer(m_Width, "m_Width", kNotEditable);
    transfer.Transfer(m_Height, "m_Height", kNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kNotEditable);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", kNotEditable);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Old data says only whether mipmaps exist, so the count is worked out from the sides,
        // which must have been read by now. An 8x8x8 volume with the flag set gets 4 levels,
        // without it 1.
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            m_MipCount = mipMap ? ComputeMipCount(m_Width, m_Height, m_Depth) : 1;
        }
    }
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", kNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (kReading)
    {
        // The old block and device texture belong to the description that was just overwritten, so
        // both go before the new bytes are taken.
        FreeData();
        UnloadFromGfxDevice(true);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        transfer.TransferTypelessData(bytes, "image data");
        // Never more than was stored is taken: a shorter store leaves the
        // volume without pixels.
        const bool sane = m_Width >= 0 && m_Height >= 0 && m_Depth >= 0 && IsValidTextureFormat(m_Format) &&
                          !IsCompressedTextureFormat(m_Format);
        // The padding matches InitTexture and is looked up only for a format that passed the test.
        // m_DataSize is set through the last argument and becomes 0 when the block is refused.
        m_Data =
            CopyStoredTextureBlock(bytes, dataSize, sane, sane ? size_t(GetBytesPerPixel(m_Format)) : 0, m_DataSize);
        m_TexelSize = Vector2f(m_Width ? 1.0f / float(m_Width) : 1.0f, m_Height ? 1.0f / float(m_Height) : 1.0f);
    }
    else
    {
        // Lets the raw block be passed like an array. A count of 0 writes no pixels when the block
        // is gone or the pixels are streamed.
        struct Block
        {
            uint8_t* bytes;
            size_t count;
            size_t size() const { return count; }
            uint8_t& operator[](size_t i) { return bytes[i]; }
        } block{m_Data, m_Data && m_StreamData.size == 0 ? size_t(m_DataSize) : 0};
        // Streamed pixels live in their resource file, not in the object.
        transfer.TransferTypelessData(block, "image data");
    }
    transfer.Transfer(m_StreamData, "m_StreamData");
}
ORVEX_IMPLEMENT_TRANSFERS(Texture3D)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Texture3D)
