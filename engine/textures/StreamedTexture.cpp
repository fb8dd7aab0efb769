/*
 * Decides for each streamed texture whether its pixels come from memory or from an upload read out
 * of a file. The loading thread queues the upload, and AwakeAfterLoad later waits for it or
 * uploads the pixels in memory. On destruction the pending upload finishes first, then the device
 * texture goes, and only then does the base give up the id both steps use.
 */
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
    // AwaitAsyncUpload returns false only without a stream path, so a streamed texture is not
    // uploaded a second time from memory.
    if (!AwaitAsyncUpload() && inMemory)
        UploadToGPU();
}

void StreamedTexture::AwakeFromLoadOnLoadingThread()
{
    Texture::AwakeFromLoadOnLoadingThread();
    QueueAsyncUpload(0, m_MipCount);
}

void StreamedTexture::CleanupBeforeDestroy()
{
    FinishPendingAsyncUpload();
    UnloadFromGfxDevice(true);
    Texture::CleanupBeforeDestroy();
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
        QueueAsyncUpload(0, m_MipCount);
        return;
    }
    // True means the base has already handled the reload, so there is nothing left to upload here.
    if (ReloadSettingsFromDisk(inMemory, m_IsReadable))
        return;
    UploadToGPU();
}

bool StreamedTexture::StreamCoversUpload(bool deviceTakesKind, uint64_t bytes)
{
    if (HasPixelsInMemory() || !deviceTakesKind)
        return false;
    // The file range must hold the pixels the description claims.
    if (bytes == 0 || bytes > m_StreamData.size)
    {
        ReportLayeredTextureError(this, "Texture data is shorter than its description");
        return false;
    }
    return true;
}
