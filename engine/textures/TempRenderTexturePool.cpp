/*
 * Lends render textures that fit a description and takes them back for reuse. GetTempBufferByDesc
 * settles the description, then moves a matching entry from m_Free to m_InUse or creates a
 * texture. ReleaseTempBuffer moves it back, stamped with the current tick, and ReleaseUnused
 * advances that tick and destroys what has waited too long. Both lists hold instance ids and not
 * pointers, so each use looks the texture up again. StereoRenderTexture borrows one or two
 * textures through the same calls.
 */
#include "engine/textures/TempRenderTexturePool.h"

#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
TempRenderTexturePool* s_Pool = nullptr;
bool (*s_CameraViewport)(RectInt*) = nullptr;

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
// Zero and negative values are refused first.
bool IsPow2(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Callers test the result for null, which covers a texture that was destroyed while its id was
// still listed.
RenderTexture* FindTexture(int32_t instanceID)
{
    return dynamic_object_cast<RenderTexture>(InstanceIDToObject(instanceID));
}

void DestroyTexture(int32_t instanceID)
{
    if (RenderTexture* texture = FindTexture(instanceID))
        Object::DestroyObject(texture);
}
} // namespace

void SetTempRenderTextureCameraViewportQuery(bool (*query)(RectInt* viewport))
{
    s_CameraViewport = query;
}

TempRenderTexturePool::~TempRenderTexturePool()
{
    DestroyAll();
}

TempRenderTexturePool::Lent* TempRenderTexturePool::FindLent(int32_t textureID)
{
    for (Lent& l : m_InUse)
        if (l.textureID == textureID)
            return &l;
    return nullptr;
}

// An entry whose texture is gone never matches. Of the flags only the bits in 0x154 count: 0x15
// and 0x14 both reduce to 0x14 and fit each other, while 0x04 does not.
bool TempRenderTexturePool::EntryMatches(const Entry& entry, const RenderTextureDesc& desc)
{
    const RenderTextureDesc& d = entry.desc;
    return FindTexture(entry.textureID) != nullptr && d.width == desc.width && d.height == desc.height &&
           d.volumeDepth == desc.volumeDepth && d.depthFormat == desc.depthFormat &&
           d.colorFormat == desc.colorFormat && d.dimension == desc.dimension && d.vrUsage == desc.vrUsage &&
           d.antiAliasing == desc.antiAliasing && d.memorylessMode == desc.memorylessMode &&
           (d.flags & 0x154) == (desc.flags & 0x154);
}

// Settles format, colour space and size first, because the adjusted description is both what the
// search compares and what is stored with the loan. A description refused by these checks leaves
// both lists unchanged, though the caller's copy may already be altered.
RenderTexture* TempRenderTexturePool::GetTempBufferByDesc(RenderTextureDesc& desc)
{
    const int32_t concrete = ResolveRenderTextureFormat(desc.colorFormat);
    if (QueryShaderColorSpace() == 1)
    {
        // Both formats are resolved before comparing, so asking for the default HDR format by its
        // alias or by its concrete format gives the same result.
        if ((desc.flags & kRTFlagSRGB) && concrete == ResolveRenderTextureFormat(kRTFormatDefaultHDR))
            desc.flags &= ~kRTFlagSRGB;
    }
    else
        desc.flags &= ~kRTFlagSRGB;

    // If either side is below 1, both are taken from the camera viewport. Zero means the full side
    // and a negative value divides it: -2 on a 1920 wide viewport gives 960. Cube maps cannot
    // follow the camera.
    if (desc.width < 1 || desc.height < 1)
    {
        RectInt viewport;
        if (desc.dimension == kTexDimCUBE || !s_CameraViewport || !s_CameraViewport(&viewport))
            return nullptr;
        desc.width = desc.width < 0 ? viewport.width / -desc.width : viewport.width;
        desc.height = desc.height < 0 ? viewport.height / -desc.height : viewport.height;
    }
    // The division can reach zero, as -8 on a 4 pixel side does, so each side is raised to at
    // least 1.
    desc.width = desc.width < 1 ? 1 : desc.width;
    desc.height = desc.height < 1 ? 1 : desc.height;
    if (desc.dimension == kTexDimCUBE && (desc.width != desc.height || !IsPow2(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;

    RenderTexture* texture = nullptr;
    // Takes the first fit. Releases append to the list, so this is the matching texture that was
    // handed back longest ago.
    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        if (!EntryMatches(m_Free[i], desc))
            continue;
        texture = FindTexture(m_Free[i].textureID);
        // The loan is recorded before the erase, which would shift another entry into slot i. It
        // keeps the new request's description, not the old entry's.
        m_InUse.push_back({m_Free[i].textureID, desc});
        m_Free.erase(m_Free.begin() + i);
        // A reused texture starts from the default sampler state, clamped and without anisotropy.
        GLTextureSettings& settings = texture->GetSettingsForWrite();
        settings = GLTextureSettings();
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        // The pool-only bit follows the present request, whatever the texture's last borrower
        // asked for.
        texture->SetFlags((texture->GetFlags() & ~kRTFlagPoolOnly) | (desc.flags & kRTFlagPoolOnly));
        if ((desc.flags & kRTFlagPoolOnly) && texture->IsCreated())
            texture->DiscardContents(true, true);
        if (!GetGfxCaps().renderTexturesHaveScreenOrientation)
            texture->SetTexelHeightSign(true);
        break;
    }
    if (!texture)
    {
        ++m_CreatedCount;
        texture = CreateObjectStorage<RenderTexture>(kMemTexture, kCreateObjectDefault);
        if (!texture)
            return nullptr;
        // The id must exist before the loan is recorded, since m_InUse is searched by it.
        Object::AssignNewInstanceID(texture);
        texture->Reset();
        texture->SetHideFlags(61);
        char name[64];
        // The counter only goes up, so it tells textures of equal size apart, as in "TempBuffer 3
        // 256x256".
        std::snprintf(name, sizeof name, "TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height);
        texture->SetName(name);
        texture->SetRenderTextureDesc(desc);
        texture->AwakeAfterLoad(kAwakeCreatedFromCode);
        // A failed creation still lends the texture: it is created again on first use.
        if ((desc.flags & kRTFlagPoolOnly) == 0)
            texture->CreateSurfaces(nullptr, nullptr);
        m_InUse.push_back({texture->GetInstanceID(), desc});
    }
    // Reused and new textures both pass here. A surface may be absent, for example on a new
    // pool-only texture whose surfaces were not created above, so each is tested.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (texture->GetColorSurface())
            device.ReuseTemporaryColorSurface(texture->GetColorSurface(), 0);
        if (texture->GetResolvedSurface())
            device.ReuseTemporaryColorSurface(texture->GetResolvedSurface(), 0);
        if (texture->GetDepthSurface())
            device.ReuseTemporaryDepthSurface(texture->GetDepthSurface(), 0, 0);
    }
    return texture;
}

RenderTexture* TempRenderTexturePool::GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat,
                                                    int32_t colorFormat, uint32_t creationFlags, int32_t volumeDepth,
                                                    int32_t readWrite, int32_t antiAliasing, uint32_t memorylessMode)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.memorylessMode = memorylessMode;
    // Cube wins when both the 0x1 and 0x20 bits are set.
    desc.dimension = (creationFlags & 0x1) ? kTexDimCUBE : (creationFlags & 0x20) ? kTexDim2DArray : kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    // The random write bit passes through by mask, while 0x2 and 0x4 are translated. The sRGB flag
    // set here is only a request: GetTempBufferByDesc may still clear it.
    desc.flags = kRTFlagAllowVerticalFlip | kRTFlagGenerateMips | (readWrite != 1 ? kRTFlagSRGB : 0u) |
                 (creationFlags & kRTFlagRandomWrite) | ((creationFlags & 0x2) ? kRTFlagPoolOnly : 0u) |
                 ((creationFlags & 0x4) ? kRTFlagDepthSurfaceHint : 0u);
    return GetTempBufferByDesc(desc);
}

RenderTexture* TempRenderTexturePool::GetTempBufferWithDefaults(int32_t width, int32_t height, int32_t depthFormat,
                                                                int32_t colorFormat, uint32_t creationFlags,
                                                                int32_t readWrite, int32_t antiAliasing,
                                                                uint32_t memorylessMode)
{
    return GetTempBuffer(width, height, depthFormat, colorFormat, creationFlags, 1, readWrite, antiAliasing,
                         memorylessMode);
}

// Only textures listed in m_InUse are accepted. Releasing one twice in a row ends in the error
// below, because the first call has already moved it to m_Free.
void TempRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    Lent* lent = FindLent(texture->GetInstanceID());
    if (!lent)
    {
        LogReport("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                  kLogModeError, texture->GetInstanceID());
        return;
    }
    // Copied before the erase, because lent points into m_InUse and would no longer name this loan
    // afterwards.
    m_Free.push_back({m_Frame, lent->textureID, lent->desc});
    m_InUse.erase(m_InUse.begin() + (lent - m_InUse.begin()));
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (texture->GetColorSurface())
            device.ReleaseTemporaryColorSurface(texture->GetColorSurface());
        if (texture->GetResolvedSurface())
            device.ReleaseTemporaryColorSurface(texture->GetResolvedSurface());
        if (texture->GetDepthSurface())
            device.ReleaseTemporaryDepthSurface(texture->GetDepthSurface());
    }
}

// Age is the number of ticks since release. With maxAge 2, a texture released at tick 10 survives
// ticks 11 and 12 and is destroyed at 13. A stamp ahead of the tick gives a negative age and is
// destroyed too.
void TempRenderTexturePool::ReleaseUnused(uint32_t maxAge)
{
    ++m_Frame;
    size_t kept = 0;
    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        const Entry e = m_Free[i];
        const int64_t age = int64_t(m_Frame) - int64_t(e.stamp);
        if (age > int64_t(maxAge) || age < 0)
            DestroyTexture(e.textureID);
        else
            m_Free[kept++] = e;
    }
    m_Free.resize_uninitialized(kept);
}

// Destroys lent textures as well as free ones, so borrowers must not use their pointers
// afterwards. Each list is emptied before its textures go.
void TempRenderTexturePool::DestroyAll()
{
    // Copied first: destroying a texture may come back to the pool.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const Lent& l : m_InUse)
        ids.push_back(l.textureID);
    m_InUse.clear();
    for (int32_t id : ids)
        DestroyTexture(id);
    ids.clear();
    for (const Entry& e : m_Free)
        ids.push_back(e.textureID);
    m_Free.clear();
    for (int32_t id : ids)
        DestroyTexture(id);
}

// A repeated call keeps the existing pool and its loans.
void CreateTempRenderTexturePool()
{
    if (s_Pool == nullptr)
        s_Pool = NewWithLabel(TempRenderTexturePool, kMemTexture);
}

void DestroyTempRenderTexturePool()
{
    // The destructor runs DestroyAll while s_Pool is still set, so code called back during it can
    // reach the pool.
    DeleteWithLabel(s_Pool, kMemTexture);
    s_Pool = nullptr;
}

TempRenderTexturePool* GetTempRenderTexturePool()
{
    return s_Pool;
}

// ---------------------------------------------------------------- stereo pair

StereoRenderTexture::~StereoRenderTexture()
{
    // The test matters because Release reports an error when nothing is allocated.
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Set even when there is no pool: the pair then counts as allocated but empty, and Release is
    // still due before the next Allocate.
    m_Allocated = true;
    if (!pool)
        return;
    // Each request gets its own copy because the pool adjusts the description in place. The second
    // call cannot return the first texture, which is already on loan.
    RenderTextureDesc first = desc;
    m_First = pool->GetTempBufferByDesc(first);
    if (desc.vrUsage == 1)
    {
        RenderTextureDesc second = desc;
        m_Second = pool->GetTempBufferByDesc(second);
    }
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    // Without a pool the pointers are simply dropped. A null m_First is fine, since
    // ReleaseTempBuffer ignores null.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    {
        pool->ReleaseTempBuffer(m_First);
        if (m_Second)
            pool->ReleaseTempBuffer(m_Second);
    }
    m_First = m_Second = nullptr;
    m_Allocated = false;
}
