#pragma once
// The two wrappers through which the GI kit writes a system's output into
// the CPU pixels of its atlas: the updater says where the system's first
// texel is, how long a row of the atlas is and in which format the kit
// writes; the texture is the handle the kit keeps, owning its updater.
#include <cstdint>

#include "platform/gikit/GIKit.h"

class OrvexGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    OrvexGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, void* texels, int32_t width, int32_t height,
                           int32_t colorSpace, int32_t kind)
        : m_FormatCode(formatCode), m_RowBytes(rowBytes), m_Width(width), m_Height(height), m_Texels(texels),
          m_ColorSpace(colorSpace), m_Kind(kind)
    {
    }
    void Release() override;
    void* GetTexelAddress() override { return m_Texels; }
    int32_t GetRowBytes() override { return m_RowBytes; }
    // The kit writes the texels itself: one level, nothing to lock or begin.
    int32_t GetLockedMipLevel() override { return 0; }
    int32_t GetMipLevelCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormat(int32_t formatCode) override { return formatCode == m_FormatCode; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetKind() const { return m_Kind; }

private:
    ~OrvexGPUTextureUpdater() override = default;
    int32_t m_FormatCode, m_RowBytes, m_Width, m_Height;
    void* m_Texels;
    int32_t m_ColorSpace, m_Kind;
};

class OrvexGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit OrvexGPUTexture(OrvexGPUTextureUpdater* updater) : m_Updater(updater) {}
    // Releases the updater, then itself.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    ~OrvexGPUTexture() override = default;
    OrvexGPUTextureUpdater* m_Updater;
};

OrvexGPUTextureUpdater* CreateGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, void* texels, int32_t width,
                                                int32_t height, int32_t colorSpace, int32_t kind);
// Null for a null updater.
OrvexGPUTexture* CreateGPUTexture(OrvexGPUTextureUpdater* updater);
