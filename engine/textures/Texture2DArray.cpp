/*
 * Holds the pixels of a 2D texture array in one CPU block and gets them to the graphics device,
 * either directly or through a request that names a range of a stream file. InitTexture or a
 * reading Transfer sets up the block and its sizes; Apply can then rebuild the lower mip levels
 * before UploadToGPU sends everything. In memory the bytes run slice by slice, so an array with
 * several levels is regrouped for the device first. After the upload a texture that is not
 * readable gives up its block, and later rebuilds, extractions and uploads return early on the
 * null m_Data.
 */
#include "engine/textures/Texture2DArray.h"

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

ORVEX_DEFINE_OBJECT_CLASS(Texture2DArray, "Texture2DArray", "", kClassID_Texture2DArray, false, false)

Texture2DArray::Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : StreamedTexture(label, mode) {}

Texture2DArray::~Texture2DArray()
{
    FreeData();
}

// Clears m_Data but not m_DataSize, so a caller that keeps the object in use has to set the size
// itself.
void Texture2DArray::FreeData()
{
    FreeTextureBlock(m_Data);
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

// Validates first and takes the new block before releasing the old one, so a false return leaves
// the previous pixels and description untouched. The new pixels stay on the CPU until UploadToGPU
// runs.
bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
{
    const GraphicsCaps& caps = GetGfxCaps();
    const char* const kind = "Texture2DArray";
    if (!CheckLayeredTextureSupported(this, caps.has2DArrayTextures, kind) ||
        !CheckLayeredTextureFormat(this, format, kind) ||
        !CheckLayeredTextureExtent(this, kind, "width", width, caps.maxTextureSize) ||
        !CheckLayeredTextureExtent(this, kind, "height", height, caps.maxTextureSize) ||
        !CheckLayeredTextureExtent(this, kind, "depth", depth, caps.maxTextureArraySlices))
        return false;
    const int32_t mipCount = mipmap ? ComputeMipCount(width, height, 1) : 1;
    const uint64_t slice = uint64_t(ComputeMipChainSize(width, height, format, mipCount));
    // A 4x4 ARGB32 array of 3 slices with mipmaps has levels of 64, 16 and 4 bytes, so slice is 84
    // and total is 252. The product is 64 bits wide so that an oversized request reaches the limit
    // check instead of wrapping.
    const uint64_t total = slice * uint64_t(depth);
    if (!CheckTextureBlockSize(this, total, "Texture2DArray is too large; only support up to 2GB sizes"))
        return false;
    uint8_t* block = AllocateTextureBlock(total, 0, 0xFF);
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
    m_DataSize = total;
    m_SliceSize = slice;
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture2DArray::RebuildMipMaps()
{
    if (m_MipCount <= 1 || !m_Data)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportLayeredTextureError(this, "Rebuilding mipmaps of compressed 2DArray textures is not supported");
        return;
    }
    // A store shorter than its description has no whole chains to rebuild;
    // only slices inside the block are visited, whatever depth it claims.
    // Sides no slice could hold are refused before any size arithmetic (no
    // format packs more than two pixels into a byte).
    if (m_Width < 1 || m_Height < 1 || int64_t(m_Width) * m_Height > int64_t(m_SliceSize) * 2 ||
        m_MipCount > ComputeMipCount(m_Width, m_Height, 1))
        return;
    // After a load m_SliceSize is the stored size divided by the depth, so it may disagree with
    // the chain that the sides, format and level count call for.
    const uint64_t chain = uint64_t(ComputeMipChainSize(m_Width, m_Height, m_Format, m_MipCount));
    if (m_SliceSize == 0 || m_SliceSize < chain)
        return;
    // With a slice size of 84 and 252 bytes of data, the ends 84, 168 and 252 pass; a fourth slice
    // would end at 336 and stop the loop.
    for (int32_t slice = 0; slice < m_Depth && m_SliceSize * uint64_t(slice + 1) <= m_DataSize; ++slice)
        CreateMipMap(m_Data + m_SliceSize * uint64_t(slice), int64_t(m_SliceSize), m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    UploadToGPU();
}

void Texture2DArray::UploadToGPU()
{
    if (!GetGfxCaps().has2DArrayTextures || !m_Data || m_SliceSize == 0)
        return;
    // Each slice keeps its whole mip chain; the device takes levels one
    // after the other, each holding every slice.
    const uint8_t* pixels = m_Data;
    // Declared outside the branch because pixels may point into it until the upload call returns.
    dynamic_array<uint8_t> levelMajor(kMemTempAlloc);
    if (m_MipCount > 1 && IsGfxDeviceCreated())
    {
        GatherLayersByLevel(m_Data, m_SliceSize, m_Depth, m_Width, m_Height, m_Format, m_MipCount, levelMajor);
        pixels = levelMajor.data();
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().UploadTexture2DArray(
            m_TexID, pixels, size_t(m_SliceSize) * size_t(m_Depth), m_Width, m_Height, m_Depth,
            GetUploadGraphicsFormat(m_Format, TextureUploadSRGBFlag(GetStoredColorSpace()) != 0), m_MipCount,
            TextureUploadSRGBFlag(GetStoredColorSpace()));
    RegisterTextureIDOwner(m_TexID, this);
    ApplySettings();
    // A name given before the device texture existed labels it now.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, GetName() ? GetName() : "");
    m_Uploaded = true;
    // The CPU copy goes only after the upload has read it. The sides, depth and format stay, so
    // their getters still answer.
    if (!m_IsReadable)
    {
        FreeData();
        m_DataSize = 0;
    }
}

bool Texture2DArray::ExtractImage(ImageReference& destination, int32_t blitMode, bool, int32_t)
{
    if (!m_Data)
        return false;
    // No offset is needed: the first slice starts the block and its top level starts the slice.
    // The unnamed parameters have no effect.
    return ExtractLayerImage(m_Data, m_DataSize, m_Width, m_Height, m_Format, destination, blitMode);
}

// Derives the size from the description, since m_DataSize counts only pixels held in memory. The
// range checks come first so that the size arithmetic and the division by m_Depth see plausible
// values.
uint64_t Texture2DArray::StreamedBytes() const
{
    const GraphicsCaps& caps = GetGfxCaps();
    if (m_Width < 1 || m_Height < 1 || m_Depth < 1 || m_Width > caps.maxTextureSize || m_Height > caps.maxTextureSize ||
        m_Depth > caps.maxTextureArraySlices || !IsValidTextureFormat(m_Format) || m_MipCount < 1 ||
        m_MipCount > ComputeMipCount(m_Width, m_Height, 1))
        return 0;
    // Crunched slices have no fixed size: the whole stream is theirs.
    if (m_Format == kTexFormatDXT1Crunched || m_Format == kTexFormatDXT5Crunched)
        return m_StreamData.size / uint64_t(m_Depth) * uint64_t(m_Depth);
    return uint64_t(ComputeMipChainSize(m_Width, m_Height, m_Format, m_MipCount)) * uint64_t(m_Depth);
}

void Texture2DArray::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    const uint64_t bytes = StreamedBytes();
    request.textureID = m_TexID;
    request.format = m_Format;
    request.path = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.width = m_Width;
    request.height = m_Height;
    request.imageCount = m_Depth;
    // StreamedBytes returns a multiple of the depth, so nothing is lost here: a crunched stream of
    // 1000 bytes with 3 slices counts as 999, or 333 each. A rejected description gives 0.
    request.imageSize = m_Depth > 0 ? bytes / uint64_t(m_Depth) : 0;
    // Each stored slice keeps its whole chain: with more than one level the
    // bytes are regathered level by level before the upload.
    const bool crunched = m_Format == kTexFormatDXT1Crunched || m_Format == kTexFormatDXT5Crunched;
    if (m_MipCount > 1 && !crunched)
        request.flags |= kAsyncUploadConvert;
    request.packedDescription =
        PackAsyncUploadDescription(m_MipCount, kTexDim2DArray, m_TextureSettings, m_ColorSpace == 1);
    request.name = GetName();
    request.texture = this;
    // Set as soon as the request is filled in, without waiting for the pixels to arrive.
    m_Uploaded = true;
}

// Uses the same StreamedBytes as FillAsyncUploadCommand, so the check and the request agree on the
// size.
bool Texture2DArray::CanQueueAsyncUpload()
{
    return StreamCoversUpload(GetGfxCaps().has2DArrayTextures, StreamedBytes());
}

// One routine serves reading and writing, which keeps the field order the same in both directions.
// Moving or renaming a field changes the stored form.
template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                              std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    // The stored size has 32 bits; blocks from InitTexture stay below 2 GiB and fit. When reading,
    // this local keeps the claimed size apart from m_DataSize until the bytes themselves have
    // arrived.
    uint32_t dataSize = uint32_t(m_DataSize);
    transfer.Transfer(m_Width, "m_Width", kNotEditable);
    transfer.Transfer(m_Height, "m_Height", kNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kNotEditable);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", kNotEditable);
    transfer.Transfer(dataSize, "m_DataSize", kNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (kReading)
    {
        FreeData();
        UnloadFromGfxDevice(true);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        transfer.TransferTypelessData(bytes, "image data");
        // The block holds what the description claims, and never more than
        // was stored: a shorter store leaves the texture without pixels.
        const bool sane = m_Width >= 0 && m_Height >= 0 && m_Depth >= 0;
        // Sets m_DataSize through its last argument, so the slice size must be derived afterwards:
        // 252 bytes at depth 3 give 84, and a refused block gives 0.
        m_Data = CopyStoredTextureBlock(bytes, dataSize, sane, 0, m_DataSize);
        m_SliceSize = m_Depth > 0 && m_DataSize ? m_DataSize / uint64_t(m_Depth) : 0;
        m_TexelSize = Vector2f(m_Width ? 1.0f / float(m_Width) : 1.0f, m_Height ? 1.0f / float(m_Height) : 1.0f);
    }
    else
    {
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
    // Read last, so the reading branch above cannot yet tell from it whether the pixels are
    // streamed.
    transfer.Transfer(m_StreamData, "m_StreamData");
}
ORVEX_IMPLEMENT_TRANSFERS(Texture2DArray)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Texture2DArray)
