/*
 * Stores a cube as a Texture2D with six images and narrows the base behaviour wherever six equal
 * square faces matter. Creation checks the shape and fixes the image count at 6, which mip
 * rebuilding and the device upload test again before touching faces. Pixels sit in a
 * SharedTextureData block that other holders may share, so both of those unshare it and fetch the
 * pointer again. The direct and the streamed upload both force clamped wrapping.
 */
#include "engine/textures/Cubemap.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

#include "engine/core/log/LogReport.h"
#include "engine/objects/ClassIDs.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Cubemap, "Cubemap", "", kClassID_Cubemap, false, false)

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    // One null entry for each face, so the list has six slots before anything is read or assigned.
    m_SourceTextures.resize_initialized(6, PPtr<Texture2D>());
}

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}
ORVEX_IMPLEMENT_TRANSFERS(Cubemap)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Cubemap)

bool Cubemap::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                          int32_t mipCount)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        // Support depends on whether there are mips, so a 100 x 100 cube may pass with one level
        // and be refused with several.
        if (!IsNPOTSupported(mipCount > 1))
        {
            LogReport("NPOT Cubemaps are not supported", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        LogReport("Cubemap faces must be square", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount);
}

void Cubemap::UploadToGPU()
{
    SharedTextureData* data = GetSharedData();
    if (GetGLWidth() != GetGLHeight() || !data || data->GetImageCount() != 6)
    {
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        if (!data)
            return;
    }
    UnshareTextureData();
    data = GetSharedData();
    // A reference for the upload: it keeps the pixels alive after m_TexData drops its own at the
    // end of this method, and is given back below once the upload has been issued.
    data->Acquire();
    if (IsGfxDeviceCreated() && data->GetImageCount() == 6)
    {
        // Faces one after the other, each with its mip chain.
        const size_t face = size_t(data->GetImageSize());
        // Capped at the bytes held. A 4 x 4 face of 4-byte pixels with 3 levels takes 64 + 16 + 4
        // = 84 bytes, so a whole cube is 504.
        const size_t total = std::min(face * 6, data->GetDataSize());
        const uint32_t flags = 1u | TextureUploadSRGBFlag(GetStoredColorSpace());
        GetGfxDevice().UploadTextureCube(GetScaledTextureID(), data->GetData(), total, face, GetGLWidth(),
                                         GetUploadGraphicsFormat(data->GetFormat(), (flags & kTextureUploadSRGB) != 0),
                                         data->GetMipCount(), flags);
    }
    // Through the device, which drops it after the upload it recorded.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ReleaseSharedTextureData(data);
    else
        data->Release();
    RegisterTextureIDOwner(GetTextureID(), this);
    // Set before ApplySettings, which would otherwise work from the old wrap modes.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    MarkUploaded();
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(GetScaledTextureID(), GetName());
    if (!IsReadable() && m_TexData)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Cubemap::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    // Faces sampled across their edges would show seams: a cube clamps.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    Texture2D::FillAsyncUploadCommand(request);
}

void Cubemap::RebuildMipMaps()
{
    if (!HasMipMap())
        return;
    SharedTextureData* data = GetSharedData();
    // Without pixels the texture's own format decides, so a compressed cube gets the compression
    // message rather than the one about faces.
    const int32_t format = data ? data->GetFormat() : GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        LogReport("Rebuilding mipmaps of compressed textures is not supported", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
        return;
    }
    if (!data || data->GetImageCount() != 6)
    {
        LogReport("Cubemap must have 6 faces", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    UnshareTextureData();
    data = GetSharedData();
    const int32_t side = data->GetWidth();
    // Bytes of one face's chain; each face is rebuilt alone from its level 0, in place.
    const int64_t chain = ComputeMipChainSize(side, side, format, data->GetMipCount());
    for (int32_t face = 0; face < 6; ++face)
        if (uint8_t* pixels = data->GetImageData(face, 0))
            CreateMipMap(pixels, chain, side, side, 1, format);
}
