#include "engine/textures/StreamedTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/textures/AsyncTextureUpload.h"

void StreamedTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    const bool inMemory = HasPixelsInMemory();
    if ((mode & ~kAwakeCreatedFromCode) == 0 && !inMemory)
        return;
    if (!inMemory && m_StreamData.size > 0)
    {
        if (!WaitForAsyncUpload() || !m_Uploaded)
            CreateAsyncUploadRequest();
        return;
    }
    UploadToGPU();
}

void StreamedTexture::CleanupBeforeDestroy()
{
    WaitForAsyncUpload();
    UnloadFromGfxDevice(true);
    Texture::CleanupBeforeDestroy();
}

void StreamedTexture::SetStreamData(uint32_t offset, uint32_t size, const char* path)
{
    m_StreamData.offset = offset;
    m_StreamData.size = size;
    m_StreamData.path = path ? path : "";
}

bool StreamedTexture::GetPendingAsyncUpload(AsyncUploadRequest** request, int32_t* ticket) const
{
    return PendingTextureUpload(m_AsyncRequest, m_AsyncTicket, request, ticket);
}

bool StreamedTexture::WaitForAsyncUpload()
{
    return WaitForTextureUpload(m_StreamData.size, m_TexID, m_AsyncRequest, m_AsyncTicket);
}

void StreamedTexture::UnloadFromGfxDevice(bool forced)
{
    if (m_IsUnreloadable && !forced)
        return;
    if (m_Uploaded && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void StreamedTexture::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    const bool inMemory = HasPixelsInMemory();
    if (!inMemory && m_StreamData.size > 0)
    {
        CreateAsyncUploadRequest();
        return;
    }
    if (ReloadSettingsFromDisk(inMemory, m_IsReadable))
        return;
    UploadToGPU();
}
