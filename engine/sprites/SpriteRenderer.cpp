// Sections: stored form, life cycle, attachment and properties, render data
// and bounds, readiness and nodes, transform update, stencil states, module.
#include "engine/sprites/SpriteRenderer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformHierarchy.h"
#include "engine/shaders/materials/Material.h"
#include "engine/sprites/NineSlice.h"
#include "engine/sprites/SpriteRenderNode.h"
#include "engine/transfer/AllTransfers.h"

// Gives a game object its sprite: resolves the sprite reference, keeps the bounds and material
// properties in step with it, and hands the draw queue a node holding references on a mesh. Simple
// mode draws the sprite's own shared render data, while the other modes fill the renderer's own
// record through a nine-slice job tracked by m_GenerationJob. Property changes go through
// UpdateRenderData, which schedules that job and refreshes the bounds; PrepareForRender later
// waits and uploads, and AddAsRenderNode builds the node. Code that replaces, frees or draws the
// own record waits for the job first. Each own record also sits in a registry, so CleanupClass can
// reach its GPU buffers.
ORVEX_DEFINE_OBJECT_CLASS(SpriteRenderer, "SpriteRenderer", "", SpriteRenderer::kClassID, false, true)

namespace
{
// Every live renderer's own render data, so a lost device can drop their GPU buffers.
dynamic_array<SpriteRenderData*>& OwnRenderDataRegistry()
{
    // Built on first use, inside the function, so it doesn't depend on the order in which other
    // static objects are constructed.
    static dynamic_array<SpriteRenderData*> s_Registry(kMemSprites);
    return s_Registry;
}

void AddToRegistry(SpriteRenderData* data)
{
    auto& registry = OwnRenderDataRegistry();
    // The index alone proves nothing, since it may be the unregistered marker or a stale slot; the
    // record counts as present when that slot also points back at it.
    if (data->registryIndex < registry.size() && registry[data->registryIndex] == data)
    {
        LogReport("Attempt to insert 9Slice RenderData twice", 0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return;
    }
    data->registryIndex = uint32_t(registry.size());
    registry.push_back(data);
}

// Constant-time removal that doesn't keep the order: with four entries, removing slot 1 moves the
// entry from slot 3 into slot 1 and shrinks the array to three. A record that isn't registered is
// left alone.
void RemoveFromRegistry(SpriteRenderData* data)
{
    auto& registry = OwnRenderDataRegistry();
    const uint32_t i = data->registryIndex;
    if (i >= registry.size() || registry[i] != data)
        return;
    registry[i] = registry.back();
    registry[i]->registryIndex = i;
    registry.pop_back();
    // Has to come last: when the record is itself the final entry, the line that renumbers the
    // moved entry has just written i into this same record.
    data->registryIndex = SpriteRenderData::kNotRegistered;
}

// Allocation and construction are separate steps here, so the record must be destroyed through
// DeleteRenderData with the same label, not with plain delete.
SpriteRenderData* NewRenderData(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(SpriteRenderData), alignof(SpriteRenderData));
    return new (memory) SpriteRenderData();
}

void DeleteRenderData(SpriteRenderData* data, MemoryLabel label)
{
    if (!data)
        return;
    data->~SpriteRenderData();
    ORVEX_FREE(label, data);
}

const MessageDescriptor* FindMessage(const char* name)
{
    for (int32_t i = 0; i < MessageDescriptor::GetMessageCount(); ++i)
        if (MessageDescriptor* m = MessageDescriptor::GetMessage(i); m && std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

// Piecewise sRGB decoding: a linear part near zero, a power curve up to 1, and a plain 2.2 power
// for brighter values. For example 0.04 gives about 0.0031, 0.5 gives about 0.214, and 2.0 gives
// about 4.59.
float SRGBToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    // White is returned exactly, without the rounding a power function could bring in.
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

// Sprite renderers: world matrix and bounds from the transform, but the
// odd-negative-scale bit cleared, since a mirrored sprite has no back faces
// to flip.
void UpdateSpriteRendererTransforms(RendererUpdateJobData* data, const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i].hierarchy->transforms[size_t(transforms[i].index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        if (!go)
            continue;
        SpriteRenderer* r = go->QueryComponent<SpriteRenderer>();
        if (!r)
            continue;
        UpdateRendererTransformData(*r, t->ComputeLocalToWorldMatrix(), r->GetTransformInfoRaw().localAABB, *data);
        // Must follow the shared update, so that a bit stored there doesn't survive; the mask
        // leaves the other type bits as they are.
        r->GetWritableTransformInfo().transformType &= ~4u;
    }
}
} // namespace

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // The order of the fields, their names and the align calls together form the stored layout, so
    // moving or renaming one changes how existing data is read.
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    // The member is a bare instance ID, so it travels through a temporary typed reference; after a
    // read the resulting ID is copied back, and after a write this changes nothing.
    PPtr<Sprite> sprite(m_Sprite);
    transfer.Transfer(sprite, "m_Sprite");
    m_Sprite = sprite.GetInstanceID();
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", 0x800001);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
}
ORVEX_IMPLEMENT_TRANSFERS(SpriteRenderer)

// ---------------------------------------------------------------- life cycle

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    m_OwnRenderData = NewRenderData(label);
    AddToRegistry(m_OwnRenderData);
    GetWritableTransformInfo().localAABB = AABB();
    // Sprites neither cast nor receive shadows unless their data says so.
    m_RendererFlags &= ~(RendererFlags::kShadowCastingMask | RendererFlags::kReceiveShadows);
}

// CleanupBeforeDestroy sets the pointer to null after freeing the record, so this branch serves an
// object destroyed without that call, and the record is not freed twice.
SpriteRenderer::~SpriteRenderer()
{
    if (m_OwnRenderData)
    {
        WaitForJobTicket(m_GenerationJob);
        RemoveFromRegistry(m_OwnRenderData);
        DeleteRenderData(m_OwnRenderData, GetMemoryLabel());
        m_OwnRenderData = nullptr;
    }
}

// Leaves the sprite reference, colour and flips alone, and only sets fields: render data and
// bounds are not rebuilt here.
void SpriteRenderer::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1, 1);
    m_DrawMode = kSpriteDrawModeSimple;
    m_AdaptiveModeThreshold = 0.5f;
    m_SpriteTileMode = 0;
    m_LastDrawMode = 0;
    m_MaskInteraction = 0;
}

void SpriteRenderer::ResetForNewComponent()
{
    Super::ResetForNewComponent();
    SetMaterialCount(1);
    InstanceID material = 0;
    // The render pipeline's default 2D material wins, then the one in the graphics settings; with
    // neither, slot 0 gets ID 0.
    if (Material* fromPipeline = GetDefaultMaterialFromPipeline(kDefault2DMaterial))
        material = fromPipeline->GetInstanceID();
    else if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        material = settings->GetDefaultSpriteMaterial(false);
    SetMaterialInstanceID(material, 0);
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        m_DrawMode = kSpriteDrawModeSimple;
        // Passing true lets the transform's scale absorb the difference in bounds between the old
        // mode and simple mode.
        UpdateRenderData(true);
    }
    if (Sprite* sprite = dynamic_object_cast<Sprite>(PPtrToObject(m_Sprite)))
    {
        // Size is in world units, not pixels: a sprite rect of 100 by 50 pixels at 100 pixels per
        // unit gives 1 by 0.5.
        const float k = 1.0f / sprite->GetPixelsToUnits();
        m_Size = Vector2f(sprite->GetRect().width * k, sprite->GetRect().height * k);
    }
}

void SpriteRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateMaterialProperties();
    // Must precede the size and render data steps below, since both read m_CachedSprite rather
    // than the stored ID.
    ReattachToSprite(true);
    bool drawModeChanged = false;
    if ((mode & 7) == 0)
    {
        // The flag still holds its loaded value here, because UpdateRenderData overwrites it
        // further down. Data that never had a sprite assigned takes the sprite's natural size;
        // otherwise the stored size is kept.
        if (!m_WasSpriteAssigned && m_CachedSprite)
        {
            const float k = 1.0f / m_CachedSprite->GetPixelsToUnits();
            m_Size = Vector2f(m_CachedSprite->GetRect().width * k, m_CachedSprite->GetRect().height * k);
        }
        // m_LastDrawMode is not part of the stored fields, so a difference means that loading the
        // data changed the mode without going through SetDrawMode.
        drawModeChanged = m_LastDrawMode != m_DrawMode;
    }
    m_LastDrawMode = m_DrawMode;
    WaitForJobTicket(m_GenerationJob);
    UpdateRenderData(drawModeChanged);
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    // Unlinking needs the cached pointer, so it happens before that pointer is cleared.
    if (m_SpriteUserNode.IsLinked() && m_CachedSprite)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = nullptr;
    Super::CleanupBeforeDestroy();
    // A running job keeps its own reference on the mesh it fills.
    WaitForJobTicket(m_GenerationJob);
    if (m_OwnRenderData)
    {
        RemoveFromRegistry(m_OwnRenderData);
        DeleteRenderData(m_OwnRenderData, GetMemoryLabel());
        m_OwnRenderData = nullptr;
    }
}

// ---------------------------------------------------------------- attachment and properties

void SpriteRenderer::ReattachToSprite(bool recomputeBounds)
{
    // An ID that resolves to nothing, or to an object that isn't a sprite, is treated as no
    // sprite.
    Sprite* sprite = m_Sprite ? dynamic_object_cast<Sprite>(PPtrToObject(m_Sprite)) : nullptr;
    // Nothing to do when the sprite is the same and already linked, or when there was none and
    // still is none; in both cases the bounds are left untouched too.
    if (sprite == m_CachedSprite && (!sprite || m_SpriteUserNode.IsLinked()))
        return;
    // The old sprite has to drop this renderer while m_CachedSprite still points to it; the bounds
    // below, in turn, need the new pointer.
    if (m_SpriteUserNode.IsLinked() && m_CachedSprite)
        m_CachedSprite->RemoveUser(*this);
    m_CachedSprite = sprite;
    if (recomputeBounds)
    {
        GetWritableTransformInfo().localAABB = GetLocalBounds(m_DrawMode);
        SetTransformDirty();
    }
    if (sprite)
        sprite->AddUser(*this);
}

// The order matters: the property update resolves m_Sprite itself, while UpdateRenderData works on
// the cached pointer that ReattachToSprite has just refreshed.
void SpriteRenderer::OnSpriteChanged()
{
    UpdateMaterialProperties();
    ReattachToSprite(true);
    UpdateRenderData(false);
}

void SpriteRenderer::SetSprite(InstanceID id)
{
    if (id == m_Sprite)
        return;
    Sprite* current = m_Sprite ? dynamic_object_cast<Sprite>(PPtrToObject(m_Sprite)) : nullptr;
    Sprite* next = id ? dynamic_object_cast<Sprite>(PPtrToObject(id)) : nullptr;
    // The natural size is taken only when going from no sprite to a sprite, so swapping one sprite
    // for another keeps the size already set. A 64 by 32 rect at 16 pixels per unit gives 4 by 2.
    if (!current && next)
    {
        const float k = 1.0f / next->GetPixelsToUnits();
        m_Size = Vector2f(next->GetRect().width * k, next->GetRect().height * k);
    }
    m_Sprite = id;
    OnSpriteChanged();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    m_FlipX = flip;
    // Flipping mirrors the sprite around its pivot, so an off-centre pivot moves the bounds. No
    // mesh is regenerated, because mirroring is applied at draw time.
    GetWritableTransformInfo().localAABB = GetLocalBounds(m_DrawMode);
    SetTransformDirty();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    m_FlipY = flip;
    GetWritableTransformInfo().localAABB = GetLocalBounds(m_DrawMode);
    SetTransformDirty();
}

void SpriteRenderer::SetMaskInteraction(int32_t mode)
{
    m_MaskInteraction = mode;
    UpdateMaterialProperties();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    // Recorded at once, so that a later AwakeAfterLoad doesn't take this for a change made by
    // loading and rescale the transform again.
    m_LastDrawMode = mode;
    UpdateRenderData(true);
}

void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    // False, because a new size is meant to change what is seen; passing true would make the
    // transform scale cancel it out.
    UpdateRenderData(false);
}

void SpriteRenderer::UpdateMaterialProperties()
{
    // Resolved from the ID and not from m_CachedSprite, since callers run this before
    // ReattachToSprite, when the cached pointer may still be the previous sprite.
    Sprite* sprite = m_Sprite ? dynamic_object_cast<Sprite>(PPtrToObject(m_Sprite)) : nullptr;
    if (!sprite)
        return;
    static FastPropertyName s_MainTex, s_TexelSize, s_MaskEnabled;
    if (!s_MainTex.IsValid())
    {
        s_MainTex.Init("_MainTex");
        s_TexelSize.Init("_MainTex_TexelSize");
        s_MaskEnabled.Init("_MaskInteractionEnabled");
    }
    ShaderPropertySheet* sheet = GetWritablePropertySheet();
    if (!sheet)
        return;
    sheet->ReserveProperties(3);
    Texture2D* texture = sprite->GetRenderData().GetTexture();
    // Stays all zero when the sprite has no texture, in which case an empty texture ID is bound
    // below.
    float texel[4] = {0, 0, 0, 0};
    if (texture)
    {
        const Vector2f ts = texture->GetTexelSize();
        texel[0] = ts.x;
        texel[1] = ts.y;
        texel[2] = float(texture->GetDataWidth());
        texel[3] = float(texture->GetDataHeight());
    }
    sheet->SetTexture(s_MainTex, texture ? texture->GetTextureID() : TextureID(), kTexDim2D);
    sheet->SetVector(s_TexelSize, texel);
    sheet->SetFloat(s_MaskEnabled, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    // Comes after the last property is set, so that the hash covers the values just written.
    sheet->ComputeHash();
}

// ---------------------------------------------------------------- render data and bounds

void SpriteRenderer::UpdateRenderData(bool drawModeChanged)
{
    Sprite* sprite = m_CachedSprite;
    if (sprite)
    {
        m_WasSpriteAssigned = true;
        // Must run before the bounds are overwritten below: it reads the stored box as the size
        // under the previous mode.
        if (drawModeChanged)
            KeepOnScreenSize();
        if (m_DrawMode != kSpriteDrawModeSimple)
        {
            const SpriteRenderData& source = sprite->GetRenderData();
            m_OwnRenderData->texture = source.texture;
            m_OwnRenderData->alphaTexture = source.alphaTexture;
            // An earlier job may still be filling the current mesh, so it has to finish before the
            // mesh is acquired for writing and the ticket is reused.
            WaitForJobTicket(m_GenerationJob);
            SharedMeshData* mesh = m_OwnRenderData->AcquireWritableMeshData();
            ScheduleNineSliceGeneration(m_GenerationJob, mesh, m_Size, m_DrawMode, m_SpriteTileMode == 1, *sprite,
                                        m_AdaptiveModeThreshold);
            // The GPU buffers still hold the previous mesh; dropping them makes the next
            // PrepareForRender upload the generated one.
            m_OwnRenderData->InvalidateGPUBuffers();
            // The generated vertices carry their texture coordinates already.
            m_OwnRenderData->MarkUVsGenerated();
        }
        GetWritableTransformInfo().localAABB = GetLocalBounds(m_DrawMode);
        SetTransformDirty();
        SendTilingMessage();
        return;
    }
    m_WasSpriteAssigned = false;
    const SharedMeshData* mesh = m_OwnRenderData->GetMeshData();
    // Without a sprite, generated geometry is discarded by replacing the whole record; a record
    // with no vertices is kept as it is.
    if (mesh && mesh->vertexData.GetVertexCount() != 0)
    {
        WaitForJobTicket(m_GenerationJob);
        // The record leaves the registry before it is freed, and its replacement is registered
        // again, so the registry never holds a dangling pointer.
        RemoveFromRegistry(m_OwnRenderData);
        DeleteRenderData(m_OwnRenderData, GetMemoryLabel());
        m_OwnRenderData = NewRenderData(GetMemoryLabel());
        AddToRegistry(m_OwnRenderData);
    }
}

// Scales the transform by old extent over new extent, so the product of scale and extent stays the
// same. With a scale of 2, an old extent of 1 and a new one of 0.5, the scale becomes 4. Z is left
// alone.
void SpriteRenderer::KeepOnScreenSize()
{
    if (!m_CachedSprite)
        return;
    const AABB old = GetTransformInfoRaw().localAABB;
    if (!IsFiniteAABB(old))
        return;
    const AABB now = GetLocalBounds(m_DrawMode);
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    // A zero extent would make the divisions below yield infinity or NaN.
    if (!transform || now.m_Extent.x == 0.0f || now.m_Extent.y == 0.0f)
        return;
    Vector3f s = transform->GetLocalScale();
    s.x = s.x * old.m_Extent.x / now.m_Extent.x;
    s.y = s.y * old.m_Extent.y / now.m_Extent.y;
    transform->SetLocalScale(s);
}

AABB SpriteRenderer::GetLocalBounds(int32_t drawMode) const
{
    if (!m_CachedSprite)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (drawMode == kSpriteDrawModeSimple)
        return m_CachedSprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY);
    const Vector2f pivot = m_CachedSprite->GetPivot();
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    // Two opposite corners measured from the pivot. With pivot (0.25, 0.5), size (4, 2) and no
    // flip they are (-1, -1) and (3, 1), giving centre (1, 0) and extent (2, 1); flipping x moves
    // the centre to (-1, 0).
    const Vector3f a(-fx * pivot.x * m_Size.x, -fy * pivot.y * m_Size.y, -0.1f);
    const Vector3f b(fx * (1.0f - pivot.x) * m_Size.x, fy * (1.0f - pivot.y) * m_Size.y, 0.1f);
    // A flip or a negative size swaps the corners, so they are sorted to keep the extents from
    // going negative.
    const Vector3f lo(std::min(a.x, b.x), std::min(a.y, b.y), a.z);
    const Vector3f hi(std::max(a.x, b.x), std::max(a.y, b.y), b.z);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

SpriteTilingProperty SpriteRenderer::GetTilingProperty() const
{
    SpriteTilingProperty d;
    if (m_CachedSprite)
    {
        // Borders and rect are converted from pixels to units so that they compare directly with
        // m_Size; without a sprite these fields keep their defaults.
        const float k = 1.0f / m_CachedSprite->GetPixelsToUnits();
        const Vector4f& b = m_CachedSprite->GetBorder();
        d.border = Vector4f(b.x * k, b.y * k, b.z * k, b.w * k);
        d.pivot = m_CachedSprite->GetPivot();
        d.oldSize = Vector2f(m_CachedSprite->GetRect().width * k, m_CachedSprite->GetRect().height * k);
    }
    d.newSize = m_Size;
    d.drawMode = m_DrawMode;
    d.adaptiveTiling = m_SpriteTileMode == 1;
    d.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
    return d;
}

void SpriteRenderer::SendTilingMessage()
{
    // The message belongs to the modules that listen for it; found by name once
    // the dispatcher has numbered the messages. Until a module registers it,
    // the search runs again only when the message table has grown (a sprite
    // change comes many times a frame).
    static const MessageDescriptor* s_Message = nullptr;
    // No table has a count of -1, so the first call does search.
    static int32_t s_SearchedCount = -1;
    if ((!s_Message || s_Message->messageID < 0) && s_SearchedCount != MessageDescriptor::GetMessageCount())
    {
        s_SearchedCount = MessageDescriptor::GetMessageCount();
        s_Message = FindMessage("OnSpriteTilingPropertyChange");
    }
    if (!s_Message || s_Message->messageID < 0 || !GetGameObjectPtr())
        return;
    const SpriteTilingProperty property = GetTilingProperty();
    // The message carries a pointer to a local, valid only until this method returns; a listener
    // that needs the values later must copy them.
    MessageData data(s_Message->parameterType, &property);
    SendNativeMessage(*s_Message, data);
}

// ---------------------------------------------------------------- readiness and nodes

bool SpriteRenderer::PrepareForRender(bool checkOnly)
{
    // A pure query that neither waits nor uploads. Without a sprite it answers false, whereas the
    // preparing call answers true because there is nothing to prepare.
    if (checkOnly)
    {
        if (!m_CachedSprite)
            return false;
        if (m_DrawMode == kSpriteDrawModeSimple)
            return m_CachedSprite->IsRenderDataReady();
        // The own record is ready only when it has buffers, its texture coordinates and upload are
        // up to date, and no generation job is outstanding.
        return m_OwnRenderData->GetMeshBuffers() && !m_OwnRenderData->AreUVsDirty() &&
               !m_OwnRenderData->IsUploadDirty() && m_GenerationJob.IsEmpty();
    }
    if (!m_CachedSprite)
        return true;
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        // The upload reads the vertices the job writes, so the job must be finished first.
        WaitForJobTicket(m_GenerationJob);
        m_OwnRenderData->UploadToGPU();
        return true;
    }
    return m_CachedSprite->PrepareRenderData(true);
}

// The pointer is borrowed, from the sprite in simple mode and from this renderer otherwise. The
// wait lets the caller read the mesh straight away.
SpriteRenderData* SpriteRenderer::GetRenderDataForDraw()
{
    if (!m_CachedSprite)
        return nullptr;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return &m_CachedSprite->GetRenderData();
    WaitForJobTicket(m_GenerationJob);
    return m_OwnRenderData;
}

namespace
{
// Asks for the cache lines of [at, at + bytes), at most `maxLines` of them.
void PrefetchBytes(const void* at, size_t bytes, size_t maxLines)
{
    const auto* p = static_cast<const char*>(at);
    // Rounds up to whole 64-byte lines: 128 bytes ask for two, 129 for three.
    const size_t lines = (bytes + 63) / 64;
    for (size_t i = 0; i < lines && i < maxLines; ++i)
        __builtin_prefetch(p + i * 64);
}
} // namespace

// Works in two stages because the second reads pointers held in memory that the first asked for;
// the gap between the calls gives that memory time to arrive. These are hints, so leaving them out
// changes speed and not results.
void SpriteRenderer::PrefetchForNode(int stage) const
{
    if (stage == 0)
    {
        // The object header with the game object pointer, the sprite fields
        // the node takes (sprite, colour, flips, mask, draw mode), the
        // material list's header, and the property sheet's first line (its
        // reference count, which the node adds to, and its hashes).
        PrefetchBytes(this, 128, 2);
        // Asked for by member address instead of a fixed offset, so rearranging the class doesn't
        // break it.
        __builtin_prefetch(&m_CachedSprite);
        __builtin_prefetch(&m_Color);
        __builtin_prefetch(&m_DrawMode);
        __builtin_prefetch(&GetMaterialIDs());
        if (const ShaderPropertySheet* sheet = GetPropertySheet())
            sheet->PrefetchForNode();
        return;
    }
    // The game object (its layer) and the material ids, each behind a
    // pointer the first stage brought in.
    if (const GameObject* go = GetGameObjectPtr())
        PrefetchBytes(go, sizeof(GameObject), 3);
    if (const InstanceID* materials = GetMaterialIDs().data())
        __builtin_prefetch(materials);
}

// Returns the new node's index, or -1 when nothing was added. Every check that can refuse comes
// before the base class appends the node.
int32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (GetMaterialCount() >= 2)
    {
        const char* name = GetGameObjectPtr() ? GetGameObject().GetName() : "";
        LogReport(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                               "reset the SpriteRenderer's material list.",
                               name)
                      .c_str(),
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        return -1;
    }
    SpriteRenderData* rd = GetRenderDataForDraw();
    if (!rd)
        return -1;
    // Takes a reference, so each path from here on must either release it or pass it to the node's
    // data.
    SharedMeshData* mesh = rd->AcquireMeshData();
    if (!mesh)
        return -1;
    // Sprite nodes draw exactly one submesh; empty geometry gets no node at all.
    if (mesh->subMeshes.size() != 1 || mesh->vertexData.GetVertexCount() == 0 || mesh->indexBuffer.size() < 2)
    {
        SharedMeshData::Release(mesh);
        return -1;
    }
    const int32_t index = Renderer::AddAsRenderNode(queue, request);
    RenderNode& node = queue.nodes[size_t(index)];
    auto* data =
        static_cast<SpriteNodeData*>(RenderNodeQueue::AllocateCustomData(*request.pages, sizeof(SpriteNodeData)));
    // The node is already in the queue, so its index is still returned; the mesh reference has no
    // holder and is released here.
    if (!data)
    {
        SharedMeshData::Release(mesh);
        node.customData = nullptr;
        return index;
    }
    // Ownership of both references moves into the node's data, so they must not be released here
    // afterwards.
    FillSpriteNodeData(*data, rd->AcquireMeshBuffers(), mesh, *this);
    // The sprite's ID is used even when the mesh is the renderer's own. The cached sprite can't be
    // null here, since GetRenderDataForDraw would have returned null.
    node.meshID = m_CachedSprite->GetSpriteID();
    node.lightmapIndex = node.lightmapIndexDynamic = 0xFFFF;
    node.lightProbeTetrahedron = -1;
    node.customData = data;
    SetSpriteNodeCallbacks(node);
    node.nodeFlags = 1;
    return index;
}

// Exact comparison except for the threshold, which tolerates 1e-6, so 0.5 and 0.5000005 count as
// equal. A NaN in a compared float makes the result false.
bool SpriteTilingProperty::operator==(const SpriteTilingProperty& o) const
{
    return border.x == o.border.x && border.y == o.border.y && border.z == o.border.z && border.w == o.border.w &&
           pivot.x == o.pivot.x && pivot.y == o.pivot.y && oldSize.x == o.oldSize.x && oldSize.y == o.oldSize.y &&
           newSize.x == o.newSize.x && newSize.y == o.newSize.y && drawMode == o.drawMode &&
           adaptiveTiling == o.adaptiveTiling &&
           std::fabs(adaptiveTilingThreshold - o.adaptiveTilingThreshold) <= 1e-6f;
}

// ---------------------------------------------------------------- colours and stencil states

uint32_t ColorToVertexColor32(const ColorRGBAf& color)
{
    return ColorToVertexColor32(color, QueryShaderColorSpace() == 1);
}

uint32_t ColorToVertexColor32(const ColorRGBAf& color, bool linear)
{
    ColorRGBAf c = color;
    if (linear)
    {
        // Alpha is coverage rather than light, so it is not converted.
        c.r = SRGBToLinear(c.r);
        c.g = SRGBToLinear(c.g);
        c.b = SRGBToLinear(c.b);
    }
    const ColorRGBA32 bytes = c.ToBytes();
    uint32_t packed;
    // Copies the bytes in memory order, as a vertex buffer expects them; the numeric value of the
    // result therefore depends on the machine's byte order.
    std::memcpy(&packed, &bytes, sizeof packed);
    return packed;
}

const DeviceStencilState* CreateMaskInteractionStencilState(int32_t index)
{
    GfxDevice* device = GetGfxDevicePtr();
    // Valid indices are 0 to 2, matching the mask interaction values; others, or a missing device,
    // give null.
    if (!device || index < 0 || index > 2)
        return nullptr;
    StencilStateDesc desc;
    desc.readMask = 255;
    // Modes 1 and 2 only test the stencil buffer, so drawing a sprite doesn't disturb the mask
    // values that later sprites compare against.
    desc.writeMask = index == 0 ? 255 : 0;
    desc.stencilEnable = index != 0;
    // The reference is on the left of the comparison and is set to 1 at draw time. A stencil value
    // of 2 passes inside mode (1 <= 2) and fails outside mode (1 > 2); a value of 0 does the
    // opposite.
    const uint8_t func = index == 0 ? kFuncAlways : (index == 1 ? kFuncLEqual : kFuncGreater);
    desc.stencilFuncFront = desc.stencilFuncBack = func;
    return device->CreateStencilState(desc);
}

const DeviceStencilState* GetMaskInteractionStencilState(int32_t index)
{
    // The device keeps one state per description, so asking again is a
    // lookup, and a device made anew answers with its own states.
    return CreateMaskInteractionStencilState(index);
}

void SetMaskInteractionStencilState(GfxDevice& device, const DeviceStencilState* state)
{
    // The reference value 1 belongs together with the comparison functions chosen above; changing
    // one without the other shifts what counts as inside.
    device.SetStencilState(state, 1);
}

int SelectSpriteVertexFormat(uint32_t channelMask)
{
    // Bit 7 of the mask adds 4 and bit 1 adds 2, so the result is 0, 2, 4 or 6: a mask of 0x82
    // gives 6 and 0x02 gives 2. Other bits are ignored.
    return int(4 * ((channelMask >> 7) & 1u) + 2 * ((channelMask >> 1) & 1u));
}

size_t GetSpriteRendererRenderDataCount()
{
    return OwnRenderDataRegistry().size();
}

// ---------------------------------------------------------------- module

void SpriteRenderer::InitializeClass()
{
    RegisterSpriteRenderNodeCallbacks();
}

void SpriteRenderer::StartModule()
{
    // The update manager is made when the cameras start.
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
        updates->RegisterRendererType(kRendererSprite, &UpdateSpriteRendererTransforms, &CreateRendererUpdateJobData,
                                      &CreateRendererUpdateJobDataForOne, &DestroyRendererUpdateJobData);
}

void SpriteRenderer::CleanupClass()
{
    UnregisterSpriteRenderNodeCallbacks();
    // Only the GPU buffers are dropped; the records stay registered and still belong to their
    // renderers.
    for (SpriteRenderData* data : OwnRenderDataRegistry())
        data->InvalidateGPUBuffers();
}

void RegisterSpriteRendererClass()
{
    // The renderer classes this one derives from register with the cameras;
    // a host that links sprites without naming the cameras still gets them.
    RegisterCameraModule();
    // Initialisation sets up the node callbacks, and the transform update is registered in the
    // later step, when the update manager can be there.
    TypeRegistrationDesc desc{&SpriteRenderer::s_TypeRecord};
    desc.initialize = &SpriteRenderer::InitializeClass;
    desc.postInitialize = &SpriteRenderer::StartModule;
    desc.cleanup = &SpriteRenderer::CleanupClass;
    TypeRegistry::RegisterType(desc);
}
