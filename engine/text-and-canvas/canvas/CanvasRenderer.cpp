/*
 * Carries one element's drawing state from its setters to the records in its canvas's list. A
 * setter stores the value and marks bits, which queue the renderer with the canvas manager; Sync
 * later turns those bits into record writes and tells the canvas when to batch again. Moves come
 * in by polling: CollectCanvasRendererMoves reads the shared transform change systems and marks
 * the same bits. Awakening, reparenting and deactivation settle which canvas lists the element,
 * and AppendToElementList must link a record before Sync has one to write. Mesh data is reference
 * counted, separately for the renderer and its records.
 */
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"

#include <algorithm>
#include <string>

#include "engine/core/log/LogReport.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/objects/transform/TransformHierarchy.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "engine/textures/Texture2D.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(UI::CanvasRenderer, "CanvasRenderer", "UI", UI::CanvasRenderer::kClassID, false, true)

namespace UI
{
namespace
{
constexpr int32_t kAlpha8Format = 1;
// The twelve dirty bits together are 0xfff; without force (0x400) that leaves 0xbff. Leaving force
// out keeps an inactive element that still has a mesh waiting in Sync.
constexpr uint16_t kAllButForce = 0xbff;
// An element follows its transform through three change systems: moves in
// the hierarchy (marked by hand), changes of its children's order, and moves
// (position, rotation, scale) that reach its records.
constexpr uint32_t kReparentInterests = 16;
constexpr uint32_t kChildOrderInterests = 32;
constexpr uint32_t kMoveInterests = 7;
constexpr uint16_t kMoveBits = kDirtyRebuild | kDirtyClipping | kDirtyMatrix | kDirtyCanvasBounds; // 0x813
// Force lets the first sync after joining pass Sync's test for inactive elements, and the matrix
// bit covers moves made while no system was watching the transform.
constexpr uint16_t kRegisteredBits = kDirtyRebuild | kDirtyForce | kDirtyMatrix;                   // 0xc02
TransformChangeSystemID s_ReparentSystem = -1;
TransformChangeSystemID s_ChildOrderSystem = -1;
TransformChangeSystemID s_MoveSystem = -1;

// Registers the systems on first use. An id below zero means not registered yet, so later calls
// leave the existing ids alone and the renderers share one set.
void EnsureChangeSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (s_ReparentSystem < 0)
        s_ReparentSystem = dispatch.RegisterSystem(kReparentInterests);
    if (s_ChildOrderSystem < 0)
        s_ChildOrderSystem = dispatch.RegisterSystem(kChildOrderInterests);
    if (s_MoveSystem < 0)
        s_MoveSystem = dispatch.RegisterSystem(kMoveInterests);
}

// The renderers of the transforms changed for a system; consumes the changes.
template <class Visit> void ForEachChangedRenderer(TransformChangeSystemID system, Visit visit)
{
    // Until a renderer has joined, the ids are still -1 and there is nothing to collect.
    if (system < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(system, changed);
    for (const TransformAccess& access : changed)
    {
        // An access is a hierarchy plus an index into its transforms, so the index is checked
        // against the present size before it is used.
        if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
            continue;
        Transform* t = access.hierarchy->transforms[size_t(access.index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        if (CanvasRenderer* renderer = go ? go->QueryComponent<CanvasRenderer>() : nullptr)
            visit(*renderer, *go);
    }
}
} // namespace

// The order matters: reparenting is handled first, so the move pass below reads the element's new
// canvas and queues the renderer under that one.
void CollectCanvasRendererMoves()
{
    // Moved in the hierarchy: the element finds its canvas again.
    ForEachChangedRenderer(s_ReparentSystem,
                           [](CanvasRenderer& renderer, GameObject&) { renderer.HandleParentingChange(); });
    // Its children were reordered: the canvas that lists it lists again.
    ForEachChangedRenderer(s_ChildOrderSystem,
                           [](CanvasRenderer& renderer, GameObject&)
                           {
                               // Goes through the link rather than GetCanvas, because the canvas
                               // whose list holds the record is the one that must list again. An
                               // unlinked element has no order to correct.
                               const CanvasLinkSlot& link = renderer.GetMainLink();
                               if (link.source && link.source->owner)
                                   link.source->owner->SetDirty(kCanvasElementListDirty);
                           });
    ForEachChangedRenderer(s_MoveSystem,
                           [](CanvasRenderer& renderer, GameObject& go)
                           {
                               // A pixel-perfect screen layout snaps to the new place: the element re-measures.
                               if (Canvas* canvas = renderer.GetCanvas())
                                   if (canvas->GetRenderMode() != kRenderModeWorldSpace && canvas->GetPixelPerfect())
                                   {
                                       MessageData none;
                                       go.SendNativeMessage(kRectTransformDimensionsChange, none);
                                   }
                               renderer.MarkDirty(kMoveBits);
                           });
}

// A call that repeats the present state returns early, so awakening and each new listing can both
// ask to join without marking the bits twice.
void CanvasRenderer::SetChangeSystemsInterest(bool interested)
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    if (!t || interested == m_Registered)
        return;
    EnsureChangeSystems();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (TransformChangeSystemID system : {s_ReparentSystem, s_ChildOrderSystem, s_MoveSystem})
        if (system >= 0)
            dispatch.SetSystemInterested(t->GetTransformAccess(), system, interested);
    m_Registered = interested;
    if (interested)
        MarkDirty(kRegisteredBits);
}

namespace
{
// A nested canvas that had nothing to draw has no marker in its parent's
// list yet: the parents list theirs again up to the first one that already
// draws something.
void MarkAncestorsUpToFirstDrawing(Canvas& canvas)
{
    for (Canvas* c = canvas.GetParentCanvas(); c; c = c->GetParentCanvas())
    {
        // Marks before testing, so the first ancestor that already has records is marked too. With
        // C inside B inside A, where B has no records and A has some, a change in C marks B and A
        // and stops there.
        c->SetDirty(kCanvasElementListDirty);
        if (!c->GetSourceData().records.empty())
            break;
    }
}
} // namespace

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

CanvasRenderer::~CanvasRenderer()
{
    // Releases nothing if CleanupBeforeDestroy has already cleared the mesh, since DropMesh leaves
    // a null pointer behind.
    DropMesh();
}

template <class TransferFunction> void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // Mesh, materials, textures and colour are not stored, so after loading they hold their
    // defaults until the setters are called again.
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(CanvasRenderer)

void CanvasRenderer::DropMesh()
{
    // Gives back the reference SetMesh acquired. A record that shows the same mesh holds its own
    // reference, so its data outlives this call until the record is rewritten or unlinked.
    if (m_MeshData)
        SharedMeshData::Release(m_MeshData);
    m_MeshData = nullptr;
    m_LocalBounds = MinMaxBounds();
}

void CanvasRenderer::MarkDirty(uint16_t bits)
{
    // Bits pile up even with no canvas or an inactive one; just the queueing is skipped. They are
    // kept for a later sync, and AwakeAfterLoad queues them again.
    m_Dirty |= bits;
    if (m_Canvas == nullptr)
        return;
    GameObject* go = m_Canvas->GetGameObjectPtr();
    if (go && go->IsActive())
        GetCanvasManager().AddDirtyRenderer(m_Canvas, this);
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // The queue entry is tied to the old canvas, so it goes before the pointer changes. Callers
    // clear a pointer to a destroyed canvas first, because this line still passes it on.
    if (m_Canvas)
        GetCanvasManager().RemoveDirtyRenderer(m_Canvas, this);
    m_Canvas = canvas;
    // The id is kept beside the pointer so that a destroyed canvas can be detected by lookup,
    // without reading through the pointer.
    m_CanvasInstanceID = canvas ? canvas->GetInstanceID() : 0;
    // Everything is written again for the new canvas.
    if (canvas)
        MarkDirty(kAllButForce);
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    // Marks even when unchanged: the canvas rebuilds its batches.
    m_Color = color;
    MarkDirty(kDirtyRebuild | kDirtyColor);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The same rectangle still counts as a change when clipping was off, because
    // DisableRectClipping keeps m_ClipRect and clears just the flag.
    if (m_RectClipping && m_ClipRect == rect)
        return;
    m_RectClipping = true;
    m_ClipRect = rect;
    MarkDirty(kDirtyRebuild | kDirtyClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    MarkDirty(kDirtyRebuild | kDirtyClipping);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    // The cull bit also makes Sync count the shares again: a culled element contributes no
    // vertices or indices to its canvas's totals.
    MarkDirty(kDirtyRebuild | kDirtyCull);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    // A negative count is taken as zero. Growing fills the new slots with 0, which is no material;
    // shrinking drops the entries at the end and keeps the rest.
    count = std::max(count, 0);
    if (size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count), 0);
    MarkDirty(kDirtyRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    count = std::max(count, 0);
    if (size_t(count) == m_PopMaterials.size())
        return;
    m_PopMaterials.resize_initialized(size_t(count), 0);
    MarkDirty(kDirtyRebuild | kDirtyMaterials);
}

namespace
{
bool StoreMaterial(dynamic_array<int32_t>& list, InstanceID material, int32_t index, bool& changed)
{
    if (index < 0 || size_t(index) >= list.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return false;
    }
    // The comparison must come before the store. On a bad index the flag is left untouched, which
    // is why the callers start it at false.
    changed = list[size_t(index)] != material;
    list[size_t(index)] = material;
    return true;
}
} // namespace

bool CanvasRenderer::SetMaterial(InstanceID material, int32_t index)
{
    bool changed = false;
    if (!StoreMaterial(m_Materials, material, index, changed))
        return false;
    if (changed)
        MarkDirty(kDirtyRebuild | kDirtyMaterials);
    return true;
}

InstanceID CanvasRenderer::GetMaterial(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : 0;
}

bool CanvasRenderer::SetPopMaterial(InstanceID material, int32_t index)
{
    bool changed = false;
    if (!StoreMaterial(m_PopMaterials, material, index, changed))
        return false;
    if (changed)
        MarkDirty(kDirtyRebuild | kDirtyMaterials);
    return true;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const TextureID id = texture ? texture->GetTextureID() : TextureID{};
    bool alphaOnly = false;
    // Compares the exact type record, so a texture of another type, even one derived from
    // Texture2D, is not treated as alpha-only.
    if (texture && texture->GetTypeRecord() == &Texture2D::s_TypeRecord)
        alphaOnly = static_cast<Texture2D*>(texture)->GetTextureFormat() == kAlpha8Format;
    const bool changed = !(id == m_MainTexture) || alphaOnly != m_AlphaOnlyTexture;
    m_MainTexture = id;
    m_AlphaOnlyTexture = alphaOnly;
    if (texture)
    {
        const Vector2f texel = texture->GetTexelSize();
        m_TexelSize[0] = texel.x;
        m_TexelSize[1] = texel.y;
        m_TexelSize[2] = float(texture->GetDataWidth());
        m_TexelSize[3] = float(texture->GetDataHeight());
    }
    else
        std::fill(m_TexelSize, m_TexelSize + 4, 0.0f);
    if (changed)
        MarkDirty(kDirtyRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const TextureID id = texture ? texture->GetTextureID() : TextureID{};
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    MarkDirty(kDirtyRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old reference goes first and the bounds are reset with it, so a null mesh leaves empty
    // data and default bounds. The bits are marked in both cases, so the record lets go of its old
    // mesh too.
    DropMesh();
    if (mesh)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        m_LocalBounds.m_Min = mesh->GetBounds().GetMin();
        m_LocalBounds.m_Max = mesh->GetBounds().GetMax();
        // A mesh with 10 submeshes is still accepted, but the counts and record writes are capped
        // at 8, so the last two are not drawn.
        if (mesh->GetSubMeshCount() > uint32_t(kMaxCanvasMaterials))
        {
            char text[512];
            snprintf(text, sizeof(text), "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                     mesh->GetName(), kMaxCanvasMaterials);
            LogReport(text, 0, __FILE__, __LINE__, kLogModeScriptingWarning, mesh->GetInstanceID());
        }
    }
    MarkDirty(kDirtyRebuild | kDirtyMesh | kDirtyLocalBounds | kDirtyCanvasBounds);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == (m_HasPopInstruction != 0))
        return;
    m_HasPopInstruction = value ? 1 : 0;
    // Gaining or losing the pop record changes the list itself, which a sync cannot do, so the
    // canvas must list again. The relisted element is then marked in full, and its shares are
    // counted with the new setting.
    if (m_Canvas)
        m_Canvas->SetDirty(kCanvasElementListDirty);
}

void CanvasRenderer::Clear()
{
    // Resets mesh, colour, materials and both textures. Culling, clipping, the pop materials, the
    // pop setting and the canvas stay as they are.
    SetMesh(nullptr);
    // SetColor marks even an unchanged colour, so this test spares an already white element a
    // needless rebuild.
    if (!(m_Color == ColorRGBA(1, 1, 1, 1)))
        SetColor(ColorRGBA(1, 1, 1, 1));
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
}

void CanvasRenderer::UpdateShares()
{
    int32_t vertices = 0, indices = 0;
    if (!m_Cull && m_MeshData)
    {
        const size_t count = std::min(m_MeshData->subMeshes.size(), size_t(kMaxCanvasMaterials));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += int32_t(m_MeshData->subMeshes[i].vertexCount);
            indices += int32_t(m_MeshData->subMeshes[i].indexCount);
        }
        // The pop record draws the same mesh a second time, so a quad of 4 vertices and 6 indices
        // counts as 8 and 12.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    if (CanvasSourceData* source = m_MainLink.source)
    {
        // Adds the difference from what this element last contributed, so counting twice changes
        // nothing. Going from a share of 4 vertices to 8 adds 4; culling it afterwards subtracts
        // 8.
        source->totalVertices += vertices - m_VertexShare;
        source->totalIndices += indices - m_IndexShare;
    }
    m_VertexShare = vertices;
    m_IndexShare = indices;
}

void CanvasRenderer::AppendToElementList(CanvasSourceData& source, bool pop)
{
    CanvasLinkSlot& link = pop ? m_PopLink : m_MainLink;
    link.source = &source;
    // Both indices are taken before the pushes, so they name the entries about to be added. The
    // source keeps a pointer to the link slot inside this renderer, which Unlink must clear before
    // the renderer goes away.
    link.recordIndex = int32_t(source.records.size());
    link.linkIndex = int32_t(source.links.size());
    link.absoluteDepth = -1;
    CanvasElementRecord record;
    record.elementIndex = link.recordIndex;
    source.records.push_back(record);
    source.links.push_back(&link);
    if (!pop)
    {
        SetChangeSystemsInterest(true);
        // Starting from zero makes the next sync add the element's full geometry, so the source's
        // totals must not already include it.
        m_VertexShare = 0;
        m_IndexShare = 0;
    }
    MarkDirty(kAllButForce);
}

void CanvasRenderer::WriteRecord(CanvasLinkSlot& link, bool pop, uint16_t bits)
{
    // A link without a record returns here, which lets Sync call this for the pop link whether or
    // not the element has one.
    if (!link.source || link.recordIndex < 0 || size_t(link.recordIndex) >= link.source->records.size())
        return;
    CanvasElementRecord& rec = link.source->records[size_t(link.recordIndex)];
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    const int32_t subMeshCount =
        m_MeshData ? int32_t(std::min(m_MeshData->subMeshes.size(), size_t(kMaxCanvasMaterials))) : 0;
    if (bits & kDirtyIndex)
        rec.elementIndex = link.recordIndex;
    // The matrix and local bounds are written before the canvas bounds further down, which are
    // computed from the record and would otherwise use old values.
    if ((bits & kDirtyMatrix) && transform)
        MultiplyMatrices4x4(link.source->rootWorldToLocal, transform->ComputeLocalToWorldMatrix(), rec.elementToCanvas);
    if (bits & kDirtyCull)
        rec.culled = m_Cull ? 1 : 0;
    if (bits & kDirtyMesh)
    {
        // The record's old reference is released before the new one is taken. If both are the same
        // data, the renderer's own reference keeps it alive in between.
        if (rec.meshData)
            SharedMeshData::Release(rec.meshData);
        rec.meshData = m_MeshData;
        if (rec.meshData)
            rec.meshData->AddRef();
        // Slots past the submesh count are blanked, so a smaller mesh leaves no submeshes of the
        // previous one in the record.
        for (int32_t i = 0; i < kCanvasRecordSlots; ++i)
            rec.subMeshes[i] = i < subMeshCount ? m_MeshData->subMeshes[size_t(i)] : SubMesh{};
        rec.materialCount = std::min({subMeshCount, int32_t(materials.size()), int32_t(kCanvasRecordSlots)});
    }
    if (bits & kDirtyLocalBounds)
        rec.localBounds = m_LocalBounds;
    if (bits & (kDirtyCanvasBounds | kDirtyMatrix | kDirtyLocalBounds))
        ComputeRecordCanvasBounds(rec);
    if (bits & kDirtyClipping)
    {
        rec.rectClipping = m_RectClipping ? 1 : 0;
        rec.clipRect = m_ClipRect;
    }
    if (bits & kDirtyColor)
        rec.color = m_Color;
    if (bits & kDirtyAlpha)
    {
        Transform* stop = link.source->owner ? link.source->owner->GetTransform() : nullptr;
        rec.inheritedAlpha = CanvasGroup::ComputeInheritedAlpha(transform, stop);
    }
    if (bits & kDirtyMaterials)
    {
        const int32_t count = std::min(int32_t(materials.size()), int32_t(kCanvasRecordSlots));
        for (int32_t i = 0; i < kCanvasRecordSlots; ++i)
            rec.materials[i] = i < count ? materials[size_t(i)] : 0;
        // A submesh needs a material to count: 3 submeshes with 2 materials give 2. The mesh step
        // works out the same minimum, because either side can change alone.
        rec.materialCount = std::min({subMeshCount, count, int32_t(kCanvasRecordSlots)});
        rec.mainTexture = m_MainTexture;
        rec.alphaTexture = m_AlphaTexture;
        rec.texelSize = Vector4f(m_TexelSize[0], m_TexelSize[1], m_TexelSize[2], m_TexelSize[3]);
        rec.alphaOnlyTexture = m_AlphaOnlyTexture ? 1 : 0;
    }
}

void CanvasRenderer::Unlink()
{
    CanvasSourceData* source = m_MainLink.source ? m_MainLink.source : m_PopLink.source;
    if (!source)
        return;
    // Waits for a running build before the records and links it may be reading are changed.
    if (source->owner)
        source->owner->WaitForBuild();
    for (CanvasLinkSlot* link : {&m_MainLink, &m_PopLink})
    {
        if (!link->source)
            continue;
        if (link->recordIndex >= 0 && size_t(link->recordIndex) < source->records.size())
        {
            CanvasElementRecord& rec = source->records[size_t(link->recordIndex)];
            if (rec.meshData)
                SharedMeshData::Release(rec.meshData);
            rec.meshData = nullptr;
            // The record stays in place, emptied and culled, and its link entry becomes null.
            // Removing them would shift the indices that the other elements' links hold.
            rec.culled = 1;
        }
        if (link->linkIndex >= 0 && size_t(link->linkIndex) < source->links.size())
            source->links[size_t(link->linkIndex)] = nullptr;
        *link = CanvasLinkSlot();
    }
    // Takes this element's contribution out of the totals, then zeroes the shares so a later count
    // starts afresh.
    source->totalVertices -= m_VertexShare;
    source->totalIndices -= m_IndexShare;
    m_VertexShare = m_IndexShare = 0;
    if (source->owner)
        source->owner->SetBothDirtyBits();
}

void CanvasRenderer::Sync()
{
    if (m_Canvas == nullptr || m_Dirty == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    // An inactive element waits with its changes, except one that has let go
    // of its mesh (a drawable clears its renderer when it is switched off):
    // its old geometry must leave the canvas's batches now, or a hidden panel
    // would go on being drawn.
    if (go && !go->IsActive() && !(m_Dirty & kDirtyForce) && m_MeshData)
        return;
    const uint16_t bits = m_Dirty;
    bool batchesDirty = false;
    if (bits & kDirtyIndex)
        batchesDirty = true;
    if (bits & kDirtyCull)
    {
        UpdateShares();
        m_State.cull = m_Cull;
        batchesDirty = true;
    }
    if (bits & kDirtyMesh)
    {
        // If the cull step has already counted, this call adds nothing, because the shares match.
        // The submesh count set next must come before the materials step, which limits its own
        // count by it.
        UpdateShares();
        m_State.subMeshCount =
            m_MeshData ? int32_t(std::min(m_MeshData->subMeshes.size(), size_t(kMaxCanvasMaterials))) : 0;
        m_State.materialCount = std::min({m_State.subMeshCount, int32_t(m_Materials.size()), kMaxCanvasMaterials});
        batchesDirty = true;
    }
    if (bits & kDirtyLocalBounds)
    {
        m_State.localBounds = m_LocalBounds;
        batchesDirty = true;
    }
    if (bits & kDirtyClipping)
    {
        m_State.rectClipping = m_RectClipping;
        m_State.clipRect = m_ClipRect;
    }
    if (bits & kDirtyColor)
    {
        m_State.color = m_Color;
        batchesDirty = true;
    }
    if (bits & kDirtyAlpha)
        batchesDirty = true;
    if (bits & kDirtyMaterials)
    {
        const int32_t count = std::min(int32_t(m_Materials.size()), kMaxCanvasMaterials);
        std::fill(m_State.materials, m_State.materials + kMaxCanvasMaterials, 0);
        std::copy(m_Materials.begin(), m_Materials.begin() + count, m_State.materials);
        m_State.materialCount = std::min({m_State.subMeshCount, count, kMaxCanvasMaterials});
        m_State.mainTexture = m_MainTexture;
        m_State.alphaTexture = m_AlphaTexture;
        batchesDirty = true;
    }
    if (bits & kDirtyRebuild)
        batchesDirty = true;
    // The matrix, canvas-bounds and clipping writes rebuild only with the
    // rebuild bit; every other write has set it above.
    if (m_MainLink.source || m_PopLink.source)
    {
        // Without a linked record the bits are still cleared below. Nothing is lost, since
        // AppendToElementList marks everything except force when the element is listed.
        WriteRecord(m_MainLink, false, bits);
        WriteRecord(m_PopLink, true, bits);
    }
    if (batchesDirty)
        m_Canvas->SetDirty(kCanvasBatchesDirty);
    m_Dirty = 0;
}

bool CanvasRenderer::HasMoved()
{
    // Polling first matters, because moves become dirty bits just when they are collected. The
    // force bit counts as well, so a renderer that has newly joined reports a move.
    CollectCanvasRendererMoves();
    return (m_Dirty & (kDirtyForce | kDirtyLocalBounds | kDirtyMatrix | kDirtyCanvasBounds)) != 0;
}

void CanvasRenderer::CheckConsistency()
{
    if (m_MainLink.source && m_MainLink.source->owner)
        m_MainLink.source->owner->SetDirty(kCanvasElementListDirty);
}

void CanvasRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    SetChangeSystemsInterest(true);
    // Loaded from a file, the element's canvas was loaded with it and lists
    // it when it builds its list; so does a linked element's canvas.
    const bool listedByItsCanvas = (mode & kAwakeLoadedFromFile) != 0 || m_MainLink.source != nullptr;
    if (m_Canvas == nullptr)
    {
        if (listedByItsCanvas)
            return;
        // Reached when the renderer has no canvas and none is expected to list it, for example one
        // added to a live object. It looks for a canvas from its own transform and asks to be
        // listed.
        Canvas* canvas = Canvas::FindCanvasFrom(go->QueryComponent<Transform>());
        if (canvas)
        {
            canvas->SetDirty(kCanvasElementListDirty);
            MarkAncestorsUpToFirstDrawing(*canvas);
            SetCanvas(canvas);
        }
    }
    else if (InstanceIDToLoadedObject(m_CanvasInstanceID) == m_Canvas)
    {
        // Active again under the canvas it had: listed again, and what
        // changed while it was inactive is written.
        m_Canvas->SetDirty(kCanvasElementListDirty);
        // Adds no bits; it just queues the renderer with those it already has, which may have been
        // set while nothing could queue it.
        if (m_Dirty != 0)
            MarkDirty(0);
    }
}

void CanvasRenderer::Deactivate(DeactivateKind kind)
{
    if (m_Registered)
    {
        // What moved before the element went away still reaches its records.
        if (kind != kDeactivateWillDestroyGameObject)
            CollectCanvasRendererMoves();
        // Leaving comes after the collection above, since the moves are gathered through these
        // systems.
        SetChangeSystemsInterest(false);
    }
    // m_Canvas is cleared just when it no longer stands. Otherwise it is kept, so that
    // AwakeAfterLoad can recognise the same canvas when the object is active again.
    if (m_Canvas && InstanceIDToLoadedObject(m_CanvasInstanceID) != m_Canvas)
        m_Canvas = nullptr;
    Canvas* listing = m_MainLink.source ? m_MainLink.source->owner : nullptr;
    for (Canvas* c : {listing, m_Canvas})
        if (c)
            c->SetDirty(kCanvasElementListDirty);
    Super::Deactivate(kind);
}

void CanvasRenderer::HandleParentingChange()
{
    if (m_Canvas && InstanceIDToLoadedObject(m_CanvasInstanceID) != m_Canvas)
        m_Canvas = nullptr;
    GameObject* go = GetGameObjectPtr();
    Canvas* found = Canvas::FindCanvasFrom(go ? go->QueryComponent<Transform>() : nullptr);
    Canvas* listing = m_MainLink.source ? m_MainLink.source->owner : nullptr;
    // The canvas whose list holds the record and the one last assigned can differ, so both are
    // told to list again, unless the element still belongs to them.
    for (Canvas* left : {listing, m_Canvas})
        if (left && left != found)
            left->SetDirty(kCanvasElementListDirty);
    if (found)
    {
        found->SetDirty(kCanvasElementListDirty);
        MarkAncestorsUpToFirstDrawing(*found);
    }
    // Also runs when no canvas was found: a null canvas takes the renderer out of the old canvas's
    // queue and leaves its bits waiting.
    SetCanvas(found);
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Destroying a hierarchy can free the canvas above before this renderer.
    if (m_Canvas && InstanceIDToLoadedObject(m_CanvasInstanceID) != m_Canvas)
        m_Canvas = nullptr;
    // Unlinking comes before Clear, so the records' mesh references and the totals are settled
    // while the shares still hold this element's last contribution.
    Unlink();
    if (m_Canvas)
        m_Canvas->SetBothDirtyBits();
    Clear();
    // Must follow Clear, whose setters mark bits and can queue the renderer again while m_Canvas
    // is still set. An entry left behind would point to a destroyed renderer.
    GetCanvasManager().RemoveDirtyRenderer(this);
    m_Canvas = nullptr;
    Super::CleanupBeforeDestroy();
}
} // namespace UI
