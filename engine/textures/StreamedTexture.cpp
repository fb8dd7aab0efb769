#include "engine/textures/StreamedTexture.h"

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/TextureBlocks.h"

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

void StreamedTexture::QueueStreamedUpload(bool deviceTakesKind, uint64_t bytes)
{
    if (HasPixelsInMemory() || m_StreamData.size == 0 || m_StreamData.path.empty() || !deviceTakesKind ||
        !IsGfxDeviceCreated())
        return;
    if (m_AsyncRequest && !GetAsyncUploadManager().IsRequestDone(m_AsyncRequest, m_AsyncTicket))
        return;
    // The file range must hold the pixels the description claims.
    if (bytes == 0 || bytes > m_StreamData.size)
    {
        ReportLayeredTextureError(this, "Texture data is shorter than its description");
        return;
    }
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* request = manager.NewRequest();
    FillAsyncUploadRequest(*request);
    m_AsyncRequest = request;
    m_AsyncTicket = manager.QueueRequest(request);
}
