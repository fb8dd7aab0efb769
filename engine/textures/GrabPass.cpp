/*
 * Copies what has been drawn so far into a pooled texture and binds it for a shader to sample.
 * ApplyGrabPass takes the immediate route, which grabs and binds at once, or the prepared one,
 * where PrepareGrabPass must first have stored a surface, rectangle and property sheet in a cache
 * and the copy waits until application. Both routes get their textures from GetGrabPassTexture and
 * share the state below: one replaceable default grab, and a list of named grabs reused until
 * ReleaseGrabPassTextures returns them to the pool. The immediate route also needs a camera query
 * to be set.
 */
#include "engine/textures/GrabPass.h"

#include <cmath>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// Ties a property name to a texture on loan from the pool; the entry is kept so that later grabs
// of that name find the same texture.
struct NamedGrab
{
    int32_t nameID;
    RenderTexture* texture;
};

FastPropertyName s_DefaultGrabName;
RenderTexture* s_DefaultGrabTexture = nullptr;
dynamic_array<NamedGrab>* s_NamedGrabs = nullptr;
bool (*s_CameraQuery)(GrabPassCamera*) = nullptr;

dynamic_array<NamedGrab>& NamedGrabs()
{
    if (!s_NamedGrabs)
        s_NamedGrabs = NewWithLabel(dynamic_array<NamedGrab>, kMemDynamicArray, kMemDynamicArray);
    return *s_NamedGrabs;
}

int32_t DefaultNameID()
{
    if (!s_DefaultGrabName.IsValid())
        InitGrabPassStatics();
    return s_DefaultGrabName.index;
}

void SetTextureProperty(ShaderPropertySheet& sheet, int32_t nameID, RenderTexture* texture)
{
    // Scale (1, 1) and offset (0, 0): the whole texture.
    texture->SetAsTextureProperty(nameID, sheet);
}

void CopySheetTextures(const ShaderPropertySheet& from, ShaderPropertySheet& to)
{
    for (int32_t i = from.GetKindStart(ShaderPropertySheet::kTexture);
         i < from.GetKindEnd(ShaderPropertySheet::kTexture); ++i)
    {
        const FastPropertyName name = from.GetNameAt(i);
        TextureID id;
        int32_t dimension = kTexDim2D;
        if (from.GetTexture(name, &id, &dimension))
            to.SetTexture(name, id, dimension);
    }
}
} // namespace

void SetGrabPassCameraQuery(bool (*query)(GrabPassCamera* camera))
{
    s_CameraQuery = query;
}

void InitGrabPassStatics()
{
    s_DefaultGrabName = FastPropertyName("_GrabTexture");
}

GrabPassCache::~GrabPassCache()
{
    // The cache owns its entries, and an entry holds one reference to its sheet, which may be
    // null.
    for (auto& entry : m_Entries)
    {
        if (entry.second->sheet)
            entry.second->sheet->Release();
        DeleteWithLabel(entry.second, m_Label);
    }
}

GrabPassCacheEntry* GrabPassCache::Find(int32_t nameID)
{
    auto it = m_Entries.find(nameID);
    return it == m_Entries.end() ? nullptr : it->second;
}

GrabPassCacheEntry* GrabPassCache::Insert(int32_t nameID)
{
    GrabPassCacheEntry*& slot = m_Entries[nameID];
    if (!slot)
        slot = NewWithLabel(GrabPassCacheEntry, m_Label);
    return slot;
}

RectInt GetGrabPassRect(const GrabPassCamera& camera)
{
    if (RenderTexture* active = RenderTexture::GetActiveTexture(0))
    {
        // Halved and rounded for stereoMode 1: 1921 gives int(961.0) = 961, 1920 gives int(960.5)
        // = 960.
        const int32_t width =
            camera.stereoMode == 1 ? int32_t(float(active->GetWidth()) * 0.5f + 0.5f) : active->GetWidth();
        return RectInt{0, 0, width, active->GetHeight()};
    }
    return camera.viewport;
}

RenderTexture* GetGrabPassTexture(const GrabPassCamera& camera, int32_t nameID, bool defaultName, bool grabNow,
                                  bool& already)
{
    const RectInt rect = GetGrabPassRect(camera);
    already = false;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    const int32_t format = camera.hdr ? kRTFormatDefaultHDR : kRTFormatDefault;
    RenderTexture* texture = nullptr;
    if (defaultName)
    {
        // Returned first, so the pool can hand the same buffer out again; the default grab is
        // therefore on loan only until the next one.
        if (s_DefaultGrabTexture)
            pool->ReleaseTempBuffer(s_DefaultGrabTexture);
        s_DefaultGrabTexture = nullptr;
        texture = pool->GetTempBufferWithDefaults(rect.width, rect.height, kDepthFormatNone, format, 0, 0, 1, 0);
        if (texture)
            texture->SetName("GrabPass Temp");
        s_DefaultGrabTexture = texture;
    }
    else
    {
        for (const NamedGrab& g : NamedGrabs())
            if (g.nameID == nameID && g.texture)
            {
                // Returned as it is, without another Create or copy: the caller learns through
                // this flag that the name was grabbed or prepared before.
                already = true;
                return g.texture;
            }
        texture = pool->GetTempBufferWithDefaults(rect.width, rect.height, kDepthFormatNone, format, 0, 0, 1, 0);
        if (texture)
        {
            texture->SetName("GrabPass Temp");
            NamedGrabs().push_back({nameID, texture});
        }
    }
    if (!texture)
        return nullptr;
    // Must come before GrabPixels writes into the texture and before PrepareGrabPass asks for its
    // surface.
    texture->Create();
    FlipProjectionYForRenderTarget(texture, false);
    if (grabNow)
        texture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    texture->SetFilterMode(kTexFilterBilinear);
    return texture;
}

void ApplyGrabPassImmediate(int32_t grabName, ShaderPassContext& context)
{
    GrabPassCamera camera;
    if (!s_CameraQuery || !s_CameraQuery(&camera))
        return;
    // -1 stands for the default name. Passing that name's own index gives the same result, since
    // the comparison is made after the mapping.
    const int32_t name = grabName == -1 ? DefaultNameID() : grabName;
    bool already = false;
    if (RenderTexture* texture = GetGrabPassTexture(camera, name, name == DefaultNameID(), true, already))
        SetTextureProperty(context.properties, name, texture);
}

int PrepareGrabPass(GrabPassCache& cache, int32_t grabName, const GrabPassCamera& camera)
{
    const int32_t name = grabName == -1 ? DefaultNameID() : grabName;
    // A second preparation of the same name in this cache keeps the first entry, with its
    // rectangle and sheet.
    if (cache.Find(name))
        return 1;
    const bool defaultName = name == DefaultNameID();
    bool already = false;
    RenderTexture* texture = GetGrabPassTexture(camera, name, defaultName, false, already);
    // Checked before Insert, so a failure leaves no half-filled entry for Find to return.
    if (!texture || !texture->GetSampledColorSurface())
        return 0;
    GrabPassCacheEntry* entry = cache.Insert(name);
    entry->sheet = NewWithLabel(ShaderPropertySheet, cache.GetLabel(), cache.GetLabel());
    entry->surface = texture->GetSampledColorSurface();
    RectInt rect = camera.viewport;
    if (camera.renderingStereo)
        rect = RectInt{0, 0, camera.targetWidth, camera.targetHeight};
    int32_t x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    texture->ClipRectToSize(x, y, width, height);
    entry->x = x;
    entry->y = y;
    entry->width = width;
    entry->height = height;
    SetTextureProperty(*entry->sheet, name, texture);
    // Value 1 marks the default name, value 2 a copy already made or claimed. A default grab
    // starts at 1 and becomes 3, a new name starts at 0 and becomes 2, a reused name starts at 2;
    // only exactly 2 makes ApplyGrabPassPrepared skip the copy.
    entry->flags = (defaultName ? 1u : 0u) | (already ? 2u : 0u);
    if (ShaderPassContext* global = GetGlobalShaderPassContextPtr())
        CopySheetTextures(*entry->sheet, global->properties);
    return 1;
}

void ApplyGrabPassPrepared(int32_t grabName, ShaderPassContext& context, GrabPassCache& cache)
{
    const int32_t name = grabName == -1 ? DefaultNameID() : grabName;
    GrabPassCacheEntry* entry = cache.Find(name);
    if (!entry || !entry->sheet)
        return;
    // Default-name grabs copy at every application, named grabs once.
    if ((entry->flags & 3u) != 2u)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().GrabIntoRenderTexture(entry->surface, nullptr, entry->x, entry->y, entry->width,
                                                 entry->height);
        entry->flags |= 2u;
    }
    // Runs even when the copy is skipped, because this context still needs the binding.
    CopySheetTextures(*entry->sheet, context.properties);
}

void ReleaseGrabPassTextures()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool && s_DefaultGrabTexture)
        pool->ReleaseTempBuffer(s_DefaultGrabTexture);
    s_DefaultGrabTexture = nullptr;
    if (s_NamedGrabs)
    {
        for (const NamedGrab& g : *s_NamedGrabs)
            if (pool && g.texture)
                pool->ReleaseTempBuffer(g.texture);
        s_NamedGrabs->clear();
    }
}

void ResetGrabPassState()
{
    // Only forgets the textures; giving them back to the pool is the work of
    // ReleaseGrabPassTextures, which needs these pointers and so has to run first if the pool
    // lives on.
    s_DefaultGrabTexture = nullptr;
    DeleteWithLabel(s_NamedGrabs, kMemDynamicArray);
    s_NamedGrabs = nullptr;
    s_CameraQuery = nullptr;
}

void ApplyGrabPass(int32_t grabName, ShaderPassContext& context, GrabPassCache* prepared)
{
    if (prepared)
        ApplyGrabPassPrepared(grabName, context, *prepared);
    else
        ApplyGrabPassImmediate(grabName, context);
}
