#pragma once
// The engine's one pool of temporary render textures: callers ask for a
// texture that fits a description, use it for a frame or two and hand it
// back; handed-back textures wait and are destroyed only after a number of
// pool ticks without use. Main thread only.
//
// Beside it, StereoRenderTexture: the one or two pooled textures a camera
// renders stereo output into.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/textures/RenderTexture.h"

class TempRenderTexturePool
{
public:
    TempRenderTexturePool() = default;
    ~TempRenderTexturePool();
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    // The description is adjusted in place (size from the camera, sRGB flag).
    RenderTexture* GetTempBufferByDesc(RenderTextureDesc& desc);
    // Creation flags: 0x1 cube, 0x2 pool only, 0x4 depth surface hint, 0x10
    // random write, 0x20 2D array. Read-write mode 1 is linear (no sRGB).
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                 uint32_t creationFlags, int32_t volumeDepth, int32_t readWrite, int32_t antiAliasing,
                                 uint32_t memorylessMode);
    RenderTexture* GetTempBufferWithDefaults(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                             uint32_t creationFlags, int32_t readWrite, int32_t antiAliasing,
                                             uint32_t memorylessMode);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the pool tick, then destroys the free textures older than `maxAge` ticks.
    void ReleaseUnused(uint32_t maxAge);
    void DestroyAll();

    // 0 when the current camera renders no stereo, else 1 or 2.
    int32_t GetCameraStereoMode() const { return m_CameraStereoMode; }
    void SetCameraStereoMode(int32_t mode) { m_CameraStereoMode = mode; }
    int32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetFrame() const { return uint32_t(m_Frame); }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetInUseCount() const { return m_InUse.size(); }

private:
    struct Entry
    {
        int32_t stamp;
        int32_t textureID;
        RenderTextureDesc desc;
    };
    static bool EntryMatches(const Entry& entry, const RenderTextureDesc& desc);

    struct Lent
    {
        int32_t textureID;
        RenderTextureDesc desc;
    };
    Lent* FindLent(int32_t textureID);

    // Oldest first; textures lent out, by instance id.
    dynamic_array<Entry> m_Free{kMemTexture};
    dynamic_array<Lent> m_InUse{kMemTexture};
    int32_t m_CameraStereoMode = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_Frame = 0;
};

void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
// Null before CreateTempRenderTexturePool.
TempRenderTexturePool* GetTempRenderTexturePool();

// The current camera's pixel viewport, for descriptions whose size follows
// the camera (false: no current camera). The camera module installs it.
void SetTempRenderTextureCameraViewportQuery(bool (*query)(RectInt* viewport));

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    void Allocate(const RenderTextureDesc& desc);
    void Release();
    // Either eye's texture when there are two, else the one texture.
    RenderTexture* GetEye(int32_t index) const { return m_Second && index == 1 ? m_Second : m_First; }
    bool IsEmpty() const { return m_First == nullptr; }
    bool IsAllocated() const { return m_Allocated; }

private:
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    bool m_Allocated = false;
};
