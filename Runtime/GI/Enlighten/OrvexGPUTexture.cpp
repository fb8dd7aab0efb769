#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"

void OrvexGPUTextureUpdater::Release()
{
    delete this;
}

void OrvexGPUTexture::Release()
{
    if (m_Updater)
        m_Updater->Release();
    m_Updater = nullptr;
    delete this;
}

OrvexGPUTextureUpdater* CreateGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, void* texels, int32_t width,
                                                int32_t height, int32_t colorSpace, int32_t kind)
{
    return new OrvexGPUTextureUpdater(formatCode, rowBytes, texels, width, height, colorSpace, kind);
}

OrvexGPUTexture* CreateGPUTexture(OrvexGPUTextureUpdater* updater)
{
    return updater ? new OrvexGPUTexture(updater) : nullptr;
}
