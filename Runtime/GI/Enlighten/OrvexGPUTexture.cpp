/*
 * Creates and frees the kit's texture wrappers; their destructors are private, so each Release
 * runs its own destructor and then frees the memory under the label it was allocated with.
 */
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"

#include "engine/core/memory/MemoryManager.h"

void OrvexGPUTextureUpdater::Release()
{
    this->~OrvexGPUTextureUpdater();
    FreeWithLabel(this, kMemGI);
}

void OrvexGPUTexture::Release()
{
    // The updater goes first, while the member pointing to it is still valid.
    if (m_Updater)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~OrvexGPUTexture();
    FreeWithLabel(this, kMemGI);
}

OrvexGPUTextureUpdater* CreateGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, void* texels, int32_t width,
                                                int32_t height, int32_t colorSpace, int32_t kind)
{
    return NewWithLabel(OrvexGPUTextureUpdater, kMemGI, formatCode, rowBytes, texels, width, height, colorSpace, kind);
}

OrvexGPUTexture* CreateGPUTexture(OrvexGPUTextureUpdater* updater)
{
    return updater ? NewWithLabel(OrvexGPUTexture, kMemGI, updater) : nullptr;
}
