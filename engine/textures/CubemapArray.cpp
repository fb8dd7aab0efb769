/*
 * Keeps the faces of many cubes in one pixel block and gets them to the device by one of two
 * routes. Pixels made in memory go through InitTexture, an optional mip rebuild and UploadToGPU,
 * which reorders them by level. Streamed pixels have no block: the upload manager gets a request
 * built from m_StreamData and the sizes read by Transfer. m_ImageSize, the bytes of one face with
 * its levels, ties the routes together, since face offsets and the stream check are computed from
 * it. Both routes set m_Uploaded, which tells the destructor that a device texture has to be
 * deleted.
 */
#include "engine/textures/CubemapArray.h"

#include <cstdio>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/TextureBlocks.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/transfer/AllTransfers.h"

// Its own type record, without a class id: cube arrays are made from code only
// and never stored by id, but they are registered for type queries.
ORVEX_DEFINE_OBJECT_CLASS(CubemapArray, "CubemapArray", "", kNoClassID, false, false)

CubemapArray::CubemapArray(MemoryLabel label, ObjectCreationMode mode) : StreamedTexture(label, mode) {}

CubemapArray::~CubemapArray()
{
    FreeTextureBlock(m_Data);
    if (m_Uploaded && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

bool CubemapArray::CanQueueAsyncUpload()
{
    // The stream must hold every face of every cube.
    return StreamCoversUpload(m_Width > 0 && m_CubemapCount > 0 && GetGfxCaps().hasCubeArrayTextures,
                              m_ImageSize * uint64_t(m_CubemapCount) * 6);
}

void CubemapArray::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    request.textureID = m_TexID;
    request.format = m_Format;
    request.path = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.imageSize = m_ImageSize;
    request.width = m_Width;
    request.height = m_Width;
    request.imageCount = m_CubemapCount * 6;
    request.packedDescription =
        PackAsyncUploadDescription(m_MipCount, kTexDimCubeArray, m_TextureSettings, m_ColorSpace == 1);
    request.name = GetName();
    request.texture = this;
    m_Uploaded = true;
}

// Checks everything and gets the new block before giving up the old one, so a refused or failed
// call leaves the current texture as it was. The cube limit rounds down: with 2048 slices, 2048 /
// 6 allows 341 cubes, which use 2046.
bool CubemapArray::InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipmap)
{
    const GraphicsCaps& caps = GetGfxCaps();
    const char* const kind = "TextureCubeArray";
    // The height is checked and otherwise unused: faces are square, as wide
    // as given. Six slices a cube must fit the array limit.
    if (!CheckLayeredTextureSupported(this, caps.hasCubeArrayTextures, kind) ||
        !CheckLayeredTextureFormat(this, format, kind) ||
        !CheckLayeredTextureExtent(this, kind, "width", width, caps.maxCubeMapSize) ||
        !CheckLayeredTextureExtent(this, kind, "height", height, caps.maxCubeMapSize) ||
        !CheckLayeredTextureExtent(this, kind, "cubemap count", cubemapCount, caps.maxTextureArraySlices / 6))
        return false;
    const int32_t mipCount = mipmap ? ComputeMipCount(width, width, 1) : 1;
    // Widened to 64 bits before the products, so the size check sees the true total and not one
    // wrapped at 32 bits.
    const uint64_t imageSize = uint64_t(ComputeMipChainSize(width, width, format, mipCount));
    const uint64_t total = imageSize * uint64_t(cubemapCount) * 6;
    if (!CheckTextureBlockSize(this, total, "TextureCubeArray is too large; only support up to 2GB sizes"))
        return false;
    uint8_t* block = AllocateTextureBlock(total, 0, 0xFF);
    if (!block)
        return false;
    FreeTextureBlock(m_Data);
    // The device texture was made for the old size and format, so it goes before the fields
    // change.
    UnloadFromGfxDevice(true);
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = block;
    m_DataSize = total;
    m_ImageSize = imageSize;
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(width));
    return true;
}

void CubemapArray::RebuildMipMaps()
{
    if (m_MipCount <= 1 || !m_Data)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportLayeredTextureError(this, "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
        return;
    }
    // Each face is its own image with its own chain, so levels are built from that face's level 0
    // alone. Face 2 of cube 1 is index 8 and starts at 8 x m_ImageSize.
    for (int32_t face = 0; face < m_CubemapCount * 6; ++face)
        CreateMipMap(m_Data + m_ImageSize * uint64_t(face), int64_t(m_ImageSize), m_Width, m_Width, 1, m_Format);
}

void CubemapArray::Apply(bool updateMipmaps)
{
    // Before the upload, which frees m_Data when the texture is not readable and leaves no level 0
    // to rebuild from.
    if (updateMipmaps)
        RebuildMipMaps();
    UploadToGPU();
}

void CubemapArray::UploadToGPU()
{
    if (!GetGfxCaps().hasCubeArrayTextures || !m_Data || m_ImageSize == 0)
        return;
    if (IsGfxDeviceCreated())
    {
        // Faces keep their mip chains; the device takes levels one after the
        // other, each holding every face of every cube.
        const uint8_t* pixels = m_Data;
        // Declared outside the branch because pixels points into it until the device call. Two
        // faces stored as A0 A1 B0 B1 are handed over as A0 B0 A1 B1; with a single level both
        // orders are the same, so m_Data is passed as it stands.
        dynamic_array<uint8_t> levelMajor(kMemTempAlloc);
        if (m_MipCount > 1)
        {
            GatherLayersByLevel(m_Data, m_ImageSize, m_CubemapCount * 6, m_Width, m_Width, m_Format, m_MipCount,
                                levelMajor);
            pixels = levelMajor.data();
        }
        GfxDevice& device = GetGfxDevice();
        const uint32_t flags = TextureUploadSRGBFlag(GetStoredColorSpace());
        device.UploadTextureCubeArray(m_TexID, pixels, size_t(m_DataSize), m_Width, m_CubemapCount,
                                      GetUploadGraphicsFormat(m_Format, flags != 0), m_MipCount, flags);
        device.SetTextureName(m_TexID, GetName());
    }
    RegisterTextureIDOwner(m_TexID, this);
    ApplySettings();
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        FreeTextureBlock(m_Data);
        m_DataSize = 0;
    }
}

template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    constexpr bool kReading = std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                              std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    uint32_t dataSize = uint32_t(m_DataSize);
    transfer.Transfer(m_Width, "m_Width", kNotEditable);
    transfer.Transfer(m_CubemapCount, "m_CubemapCount", kNotEditable);
    // Read through a temporary: a format the data lacks keeps the current one.
    int32_t format = m_Format;
    transfer.Transfer(format, "m_Format", kNotEditable);
    m_Format = format;
    transfer.Transfer(m_MipCount, "m_MipCount", kNotEditable);
    transfer.Transfer(dataSize, "m_DataSize", kNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (kReading)
    {
        FreeTextureBlock(m_Data);
        UnloadFromGfxDevice(true);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        transfer.TransferTypelessData(bytes, "image data");
        // Sides no stored block could hold are refused before any size arithmetic.
        const bool sane = m_Width > 0 && m_CubemapCount > 0 && m_MipCount > 0 &&
                          m_MipCount <= ComputeMipCount(m_Width, m_Width, 1) &&
                          int64_t(m_Width) * m_Width <= int64_t(dataSize) * 2 && IsValidTextureFormat(m_Format);
        // The test above allows for half a byte a pixel: a width of 1024 needs a dataSize of at
        // least 524288. Its product is taken in 64 bits, so a huge stored width cannot wrap and
        // pass.
        m_Data = CopyStoredTextureBlock(bytes, dataSize, sane, 0, m_DataSize);
        // Zero unless a block was kept; for streamed pixels the next step divides instead, so a
        // dataSize of 1008 with 2 cubes gives 1008 / 12 = 84 bytes a face.
        m_ImageSize = m_Data ? uint64_t(ComputeMipChainSize(m_Width, m_Width, m_Format, m_MipCount)) : 0;
        // Streamed pixels: no block in memory, the faces' size from the description.
        if (!m_Data && bytes.empty() && sane)
            m_ImageSize = uint64_t(dataSize) / (uint64_t(m_CubemapCount) * 6);
        // A store shorter than its cubes claim keeps no pixels.
        if (m_Data && m_ImageSize * uint64_t(m_CubemapCount) * 6 > m_DataSize)
        {
            FreeTextureBlock(m_Data);
            m_DataSize = 0;
            m_ImageSize = 0;
        }
        // A width of 0 gives 1 rather than a division by zero.
        m_TexelSize = Vector2f(m_Width ? 1.0f / float(m_Width) : 1.0f, m_Width ? 1.0f / float(m_Width) : 1.0f);
    }
    else
    {
        // Streamed pixels live in their resource file, not in the object.
        struct Block
        {
            uint8_t* bytes;
            size_t count;
            size_t size() const { return count; }
            uint8_t& operator[](size_t i) { return bytes[i]; }
        } block{m_Data, m_Data && m_StreamData.size == 0 ? size_t(m_DataSize) : 0};
        // A streamed texture writes an empty array, and that emptiness is what the reading branch
        // takes as the sign of streamed pixels.
        transfer.TransferTypelessData(block, "image data");
    }
    // Comes after the pixels, so the reading branch cannot consult it: m_StreamData still has its
    // earlier contents there.
    transfer.Transfer(m_StreamData, "m_StreamData");
}
ORVEX_IMPLEMENT_TRANSFERS(CubemapArray)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(CubemapArray)
