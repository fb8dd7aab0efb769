/*
 * Turns mesh renderers into render nodes and draws those nodes. A renderer resolves its mesh ids
 * to cached pointers, signs up as a user of both meshes so that their messages reach it, and
 * derives its local bounds from the drawn mesh. Nodes are prepared either on a job, which takes
 * what is already built and defers the rest, or on the main thread, which may upload and load. A
 * node's MeshBuffers record links the stages: preparation fills it, the draw callbacks read it and
 * the cleanup callback releases it. InitializeClass installs the callbacks that connect all this
 * to the other modules.
 */
#include "engine/meshes/renderers/MeshRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshBuffers.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(MeshRenderer, "MeshRenderer", "", MeshRenderer::kClassID, false, true)

namespace
{
Mesh* ResolveMesh(InstanceID id)
{
    return id ? dynamic_object_cast<Mesh>(PPtrToObject(id)) : nullptr;
}

void OnMeshModified(void* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void OnMeshDeleted(void* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted();
}

// The filter's half of the hand-over: the game object's first mesh renderer
// takes the filter's mesh when it differs.
void AssignFilterMesh(GameObject& gameObject, InstanceID mesh)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (auto* renderer = dynamic_object_cast<MeshRenderer>(gameObject.GetComponentAtIndex(i)))
        {
            // Setting an equal id would resolve both meshes again and mark the transform dirty for
            // nothing.
            if (renderer->GetMeshInstanceID() != mesh)
                renderer->SetMeshInstanceID(mesh);
            return;
        }
}

// How render nodes hold materials: a counted reference on the built data.
Material* LoadedMaterial(int32_t id)
{
    return dynamic_object_cast<Material>(InstanceIDToLoadedObject(id));
}

// False means the material cannot be used yet and the entry has to wait for the main thread. That
// covers an id whose object is not loaded and a material whose shared data could not be taken; id
// 0 succeeds with an empty slot.
bool AcquireLoadedMaterial(int32_t id, RenderNodeMaterialSlot& slot)
{
    slot = {nullptr, -1};
    Material* material = LoadedMaterial(id);
    if (!material)
        return id == 0; // no material: an empty slot, nothing to wait for
    slot.sharedMaterial = material->TryAcquireSharedMaterialData();
    slot.customRenderQueue = material->GetCustomRenderQueue();
    return slot.sharedMaterial != nullptr;
}

// The main-thread counterpart may load the material and build its data, so it has no "not yet"
// result: an id that resolves to no material just leaves the slot empty.
void AcquireLoadingMaterial(int32_t id, RenderNodeMaterialSlot& slot)
{
    slot = {nullptr, -1};
    Material* material = id ? dynamic_object_cast<Material>(PPtrToObject(id)) : nullptr;
    if (!material)
        return;
    slot.sharedMaterial = material->AcquireSharedMaterialData();
    slot.customRenderQueue = material->GetCustomRenderQueue();
}

void ReleaseMaterial(SharedMaterialData* data)
{
    data->Release();
}

void ReleaseMaterialRefs(SharedMaterialData* data, int32_t count)
{
    data->ReleaseRefs(count);
}

// The record was constructed in page memory, so its references are released but the memory is not
// freed here. Clearing the pointer makes a second cleanup of the same node do nothing.
void CleanupMeshNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    if (node.customData)
        MeshBuffers::Release(*static_cast<MeshBuffers*>(node.customData));
    node.customData = nullptr;
}

// Accepts null and answers false, so the optional additional mesh can be passed without a check.
bool NeedsUpload(const Mesh* mesh)
{
    return mesh && (mesh->GetStateBits() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0;
}

// The job variant of the material fill: only materials already built, never loading.
bool FillNodeMaterialsLoaded(const BaseRenderer& r, RenderNodePages& pages, RenderNode& n)
{
    const int count = r.GetMaterialCount();
    // The node shows zero slots until every material is acquired. A failed fill therefore leaves
    // nothing on the node that the caller's ReleaseRenderNodeMaterialSlots could release a second
    // time.
    n.materialCount = 0;
    n.materialSlots = nullptr;
    if (count < 1)
        return true;
    auto* slots = static_cast<RenderNodeMaterialSlot*>(
        RenderNodeQueue::AllocateCustomData(pages, sizeof(RenderNodeMaterialSlot) * size_t(count)));
    if (!slots)
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (!AcquireLoadedMaterial(r.GetMaterial(i), slots[i]))
        {
            // A failed acquire leaves slot i without a reference, so the slots before it are the
            // ones to give back: a failure at index 2 releases 0 and 1. Slots of id 0 hold null
            // and are skipped.
            for (int k = 0; k < i; ++k)
                if (slots[k].sharedMaterial)
                    slots[k].sharedMaterial->Release();
            return false;
        }
    }
    n.materialSlots = slots;
    n.materialCount = count;
    return true;
}

// Consumes a run of mesh entries from the item cursor and writes finished nodes from outputIndex
// on. That index advances after a node is complete, so an entry that is skipped, deferred or given
// up leaves its place to the next one: if the second of three entries has no mesh, the third
// becomes the second node.
template <bool kOnJob> void PrepareMeshNodes(RenderNodePrepareContext& context)
{
    // One probe context for the run: the scene's probes do not change while
    // a camera prepares its nodes.
    const LightProbeContext probes = MakeRenderNodeLightProbeContext();
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        const SceneNode& sceneNode = context.CurrentSceneNode();
        // Stops with the cursor still on the foreign entry, so it is not consumed here. The static
        // casts below rely on this type test.
        if (!sceneNode.renderer || sceneNode.renderer->GetRendererType() != kRendererMesh)
            break;
        if (SceneNodeProducesNoNode(sceneNode))
            continue;
        auto& renderer = static_cast<MeshRenderer&>(*static_cast<Renderer*>(sceneNode.renderer));
        Mesh* mesh = renderer.GetCachedMesh();
        if (!mesh)
            continue;
        Mesh* additional = renderer.GetCachedAdditionalVertexStreams();
        // The job never uploads. A mesh with pending vertex or index changes goes to the
        // main-thread variant, which uploads before it builds the node.
        if (kOnJob && (NeedsUpload(mesh) || NeedsUpload(additional)))
        {
            context.DeferToMainThread();
            continue;
        }
        if (!kOnJob)
        {
            mesh->UploadIfChanged();
            if (additional)
                additional->UploadIfChanged();
        }
        RenderNode& node = context.nodes[context.outputIndex];
        BaseRenderer::FillNodeCommonData(renderer, node, context.LODFadeOf(sceneNode));
        BaseRenderer::FillNodeLighting(renderer, renderer.GetTransformInfoRaw(), probes, node);
        const bool filled = kOnJob ? FillNodeMaterialsLoaded(renderer, context.pages, node)
                                   : BaseRenderer::FillNodeMaterials(renderer, context.pages, node) != 0;
        auto* buffers =
            filled ? static_cast<MeshBuffers*>(RenderNodeQueue::AllocateCustomData(context.pages, sizeof(MeshBuffers)))
                   : nullptr;
        if (!buffers)
        {
            // The node is not kept: its references go back before the entry waits for the main thread.
            if (node.propertySheet)
                node.propertySheet->Release();
            ReleaseRenderNodeMaterialSlots(node);
            // The main-thread variant has nobody to defer to and drops the entry.
            if (kOnJob)
                context.DeferToMainThread();
            continue;
        }
        node.meshID = mesh->GetMeshID();
        // Page memory comes raw, so the record is constructed in place before Init writes to it.
        new (buffers) MeshBuffers();
        MeshBuffers::Init(*buffers, *mesh, additional, renderer.GetInstanceID());
        node.customData = buffers;
        // A sub-mesh count of 0 means the renderer is not limited to a batch range, as in
        // ComputeLocalAABB; such a node gets flags 3, others get 1.
        node.nodeFlags = 1u | (renderer.GetSubMeshCount() == 0 ? 2u : 0u);
        node.reflectionProbeIndices[1] = 0xFFFF;
        node.drawCallback = &DrawMeshRenderNode;
        node.secondCallback = nullptr;
        node.batchDrawCallback = &DrawMeshRenderNodeBatch;
        node.batchFlags = kNodeBatchInstancing;
        node.cleanupCallback = &CleanupMeshNode;
        ++context.outputIndex;
    }
}
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
    // No mesh is resolved at this point, so this stores default bounds and marks the transform
    // dirty.
    UpdateLocalAABB();
}

MeshRenderer::~MeshRenderer() = default;

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The id travels through a temporary PPtr and is copied back afterwards, because the transfer
    // may be a read that changes it. m_MeshID is not transferred here; it arrives through
    // SetMeshInstanceID.
    PPtr<Mesh> additional(m_AdditionalVertexStreams);
    transfer.Transfer(additional, "m_AdditionalVertexStreams", 0x1);
    m_AdditionalVertexStreams = additional.GetInstanceID();
}
ORVEX_IMPLEMENT_TRANSFERS(MeshRenderer)

void MeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Runs after the base class and turns the ids that Transfer read into mesh pointers.
    UpdateCachedMeshes();
}

void MeshRenderer::CleanupBeforeDestroy()
{
    // Signs off from both meshes while the renderer is still whole, so that neither keeps a
    // pointer to it after destruction.
    if (m_CachedMesh)
        m_CachedMesh->RemoveUser(this);
    if (m_CachedAdditionalVertexStreams)
        m_CachedAdditionalVertexStreams->RemoveUser(this);
    m_CachedMesh = m_CachedAdditionalVertexStreams = nullptr;
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::SetMeshInstanceID(InstanceID id)
{
    m_MeshID = id;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreamsID(InstanceID id)
{
    m_AdditionalVertexStreams = id;
    UpdateCachedMeshes();
}

// Brings pointers and user registration in line with the two ids. A mesh gains or loses this
// renderer as a user just when the pointer changes, so repeated calls with the same ids do not
// register twice.
void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = ResolveMesh(m_MeshID);
    if (mesh != m_CachedMesh)
    {
        if (m_CachedMesh)
        {
            // The batch range counts sub-meshes of the old mesh and would select wrong ones in the
            // new mesh. When there was no mesh before, a range that is already set survives.
            ClearStaticBatchInfo();
            m_CachedMesh->RemoveUser(this);
        }
        m_CachedMesh = mesh;
        if (mesh)
            mesh->AddUser(this);
    }
    Mesh* additional = ResolveMesh(m_AdditionalVertexStreams);
    if (additional != m_CachedAdditionalVertexStreams)
    {
        if (m_CachedAdditionalVertexStreams)
            m_CachedAdditionalVertexStreams->RemoveUser(this);
        m_CachedAdditionalVertexStreams = additional;
        if (additional)
            additional->AddUser(this);
    }
    // Also runs when neither pointer changed, so a caller can count on fresh bounds afterwards.
    UpdateLocalAABB();
}

void MeshRenderer::OnMeshDeleted()
{
    // The mesh clears its own user list.
    m_CachedMesh = nullptr;
    m_CachedAdditionalVertexStreams = nullptr;
    UpdateLocalAABB();
}

// Needs a cached mesh, which UpdateLocalAABB checks first. Without a batch range the result is the
// whole mesh's box, otherwise the union of the range's boxes: first 2 and count 3 on a mesh with 4
// sub-meshes joins boxes 2 and 3.
AABB MeshRenderer::ComputeLocalAABB() const
{
    const uint32_t count = m_SubMeshCount;
    const uint32_t subMeshes = m_CachedMesh->GetSubMeshCount();
    if (count == 0)
        return m_CachedMesh->GetBounds();
    // A batch range past the mesh's sub-meshes reads only the ones it has.
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inverted at infinity lets the first box replace both corners without a special
    // case.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    bool any = false;
    for (uint32_t s = m_FirstSubMesh; s < uint32_t(m_FirstSubMesh) + count && s < subMeshes; ++s)
    {
        const AABB& b = m_CachedMesh->GetSubMesh(s).localAABB;
        const Vector3f mn = b.GetMin(), mx = b.GetMax();
        lo = {std::min(lo.x, mn.x), std::min(lo.y, mn.y), std::min(lo.z, mn.z)};
        hi = {std::max(hi.x, mx.x), std::max(hi.y, mx.y), std::max(hi.z, mx.z)};
        any = true;
    }
    // With no box read the corners are still infinite, and their sum would be NaN.
    if (!any)
        return AABB();
    // Centre and half size: corners (0,0,0) and (4,2,2) give centre (2,1,1) and extent (2,1,1).
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void MeshRenderer::UpdateLocalAABB()
{
    GetWritableTransformInfo().localAABB = m_CachedMesh ? ComputeLocalAABB() : AABB();
    SetTransformDirty();
}

// Renderers that draw ranges of the same mesh get the same key; 0 stands for no mesh or no batch
// range.
uint32_t MeshRenderer::GetStaticBatchKey() const
{
    return m_CachedMesh && m_SubMeshCount != 0 ? uint32_t(m_CachedMesh->GetInstanceID()) : 0;
}

// Expects a cached mesh. If the pages give no memory, the callbacks stay null along with the
// record, so the node has nothing to draw, batch or clean up.
void MeshRenderer::FillMeshNode(RenderNode& node, RenderNodePages& pages) const
{
    node.meshID = m_CachedMesh->GetMeshID();
    auto* buffers = static_cast<MeshBuffers*>(RenderNodeQueue::AllocateCustomData(pages, sizeof(MeshBuffers)));
    if (buffers)
    {
        new (buffers) MeshBuffers();
        MeshBuffers::Init(*buffers, *m_CachedMesh, m_CachedAdditionalVertexStreams, GetInstanceID());
    }
    node.customData = buffers;
    node.drawCallback = buffers ? &DrawMeshRenderNode : nullptr;
    node.secondCallback = nullptr;
    node.batchDrawCallback = buffers ? &DrawMeshRenderNodeBatch : nullptr;
    node.batchFlags = buffers ? kNodeBatchInstancing : 0;
    node.cleanupCallback = buffers ? &CleanupMeshNode : nullptr;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (!m_CachedMesh)
        return -1;
    // Uploads pending changes first, because FillMeshNode then takes the mesh's buffers into the
    // node's record.
    m_CachedMesh->UploadIfChanged();
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    // The node is looked up by index after the base call has added it and filled the common part;
    // this adds the mesh part.
    FillMeshNode(queue.nodes[size_t(index)], *request.pages);
    return index;
}

void MeshRenderer::PrepareRenderNodes(RenderNodePrepareContext& context)
{
    PrepareMeshNodes<false>(context);
}

void MeshRenderer::PrepareRenderNodesJob(RenderNodePrepareContext& context)
{
    PrepareMeshNodes<true>(context);
}

void MeshRenderer::InitializeClass()
{
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMeshBounds, &OnMeshModified);
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMesh, &OnMeshModified);
    // The leading :: picks the free message handler; the plain name would find the member function
    // here.
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMeshDelete, &::OnMeshDeleted);
    RegisterRenderNodePrepareCallbacks(kRendererMesh, &PrepareRenderNodes, &PrepareRenderNodesJob);
    MeshFilter::SetRendererHook(&AssignFilterMesh);
    // Render nodes reach materials through this table. Release has to undo what the two acquire
    // functions take, so the entries belong together and CleanupClass resets them in one
    // assignment.
    RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    services.acquireLoaded = &AcquireLoadedMaterial;
    services.acquireLoading = &AcquireLoadingMaterial;
    services.release = &ReleaseMaterial;
    services.releaseRefs = &ReleaseMaterialRefs;
}

void MeshRenderer::CleanupClass()
{
    RegisterRenderNodePrepareCallbacks(kRendererMesh, nullptr, nullptr);
    MeshFilter::SetRendererHook(nullptr);
    GetRenderNodeMaterialServices() = RenderNodeMaterialServices();
}

void DrawMeshRenderNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    const auto* buffers = static_cast<const MeshBuffers*>(node.customData);
    if (!buffers)
        return;
    // The subset counts from the node's first sub-mesh, and a negative one means the first: with
    // firstSubMesh 3, subset 2 draws sub-mesh 5 and subset -1 draws 3.
    const uint32_t subMesh = uint32_t(node.firstSubMesh) + uint32_t(subset < 0 ? 0 : subset);
    MeshVertexStreams streams;
    DrawBuffersRange range;
    if (!MeshBuffers::GetSubMeshDrawRange(*buffers, channelMask, subMesh, streams, range))
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.propertySheet)
        device.ApplyShaderProperties(*node.propertySheet);
    device.DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration);
}

namespace
{
// The user data of the instancing callbacks below. It borrows both pointers, so queue and request
// must stay alive until the draw call returns.
struct MeshBatch
{
    const RenderNodeQueue* queue;
    const BatchDrawRequest* request;
};

const RenderNode& BatchNode(const MeshBatch& batch, uint32_t index)
{
    return batch.queue->nodes[batch.request->entries[index].nodeIndex];
}

uint32_t BatchSubMesh(const MeshBatch& batch, uint32_t index)
{
    return uint32_t(BatchNode(batch, index).firstSubMesh) + batch.request->entries[index].subMesh;
}

void DescribeMeshInstance(const void* user, uint32_t index, InstancedNodeValues& out)
{
    const MeshBatch& batch = *static_cast<const MeshBatch*>(user);
    const RenderNode& node = BatchNode(batch, index);
    out.worldMatrix = node.worldMatrix;
    out.mirrored = (node.transformType & 4) != 0;
    out.properties = node.propertySheet;
    out.propertySheetVersion = InstancingSheetLayoutKey(node.propertySheet);
    out.meshKey = node.meshID;
    out.subMesh = BatchSubMesh(batch, index);
    out.lodFade = node.lodFade;
}

// The caller may use the output only on true, since the range can be written before a later test
// fails. The null test comes first because the range lookup dereferences the record.
bool SetupMeshInstance(const void* user, uint32_t index, uint32_t channelMask, InstancedMeshDraw& out)
{
    const MeshBatch& batch = *static_cast<const MeshBatch*>(user);
    const auto* buffers = static_cast<const MeshBuffers*>(BatchNode(batch, index).customData);
    MeshVertexStreams streams;
    if (!buffers ||
        !MeshBuffers::GetSubMeshDrawRange(*buffers, channelMask, BatchSubMesh(batch, index), streams, out.range) ||
        streams.streamCount > 4 || !streams.declaration)
        return false;
    out.indexBuffer = streams.indexBuffer;
    out.streamCount = streams.streamCount;
    for (int s = 0; s < streams.streamCount; ++s)
        out.streams[s] = streams.streams[s];
    out.declaration = streams.declaration;
    return true;
}

// Like SetupMeshInstance, but for programs fed by instance records. The record channels are masked
// out of the mesh lookup because the records supply them, and the world matrix goes out with the
// geometry.
bool FillMeshInstanceRecord(const void* user, uint32_t index, uint32_t channelMask, InstancedNodeDraw& out)
{
    const MeshBatch& batch = *static_cast<const MeshBatch*>(user);
    const RenderNode& node = BatchNode(batch, index);
    const auto* buffers = static_cast<const MeshBuffers*>(node.customData);
    MeshVertexStreams streams;
    if (!buffers ||
        !MeshBuffers::GetSubMeshDrawRange(*buffers, channelMask & ~kInstanceRecordChannels, BatchSubMesh(batch, index),
                                          streams, out.range) ||
        streams.streamCount > 4 || !streams.declaration)
        return false;
    out.indexBuffer = streams.indexBuffer;
    out.streamCount = streams.streamCount;
    for (int s = 0; s < streams.streamCount; ++s)
        out.streams[s] = streams.streams[s];
    out.layout = streams.declaration->layout;
    out.objectToWorld = node.worldMatrix;
    return true;
}
} // namespace

void DrawMeshRenderNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    if (request.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const MeshBatch batch = {&queue, &request};
    // Without an instancing context the nodes fall through to the plain loop at the end; a context
    // without props selects instance records.
    if (const auto* context = static_cast<const InstancingContext*>(request.instancingLayout))
    {
        if (!context->props)
        {
            DrawInstancedRenderNodes(device, request.count, channelMask, &FillMeshInstanceRecord, &batch);
            return;
        }
        // Runs that share their textures go in one call each, the first
        // node's sheet applied for them; a node whose own sheet cannot feed
        // the arrays is drawn on its own, its sheet applied first.
        const InstancingProps& props = *context->props;
        for (uint32_t i = 0; i < request.count;)
        {
            const ShaderPropertySheet* shared = BatchNode(batch, i).propertySheet;
            // Comparing a sheet with itself asks whether it can feed the arrays at all.
            const bool alone = !props.IsCompatibleSharingTextures(shared, shared);
            uint32_t end = i + 1;
            // Extends the run while sheets match its first node's: sheets A, A, B, where B does
            // not fit A, give the runs 0 to 1 and 2 alone.
            while (!alone && end < request.count &&
                   props.IsCompatibleSharingTextures(BatchNode(batch, end).propertySheet, shared))
                ++end;
            // For a shared run the sheet is applied just when it holds textures, as the other
            // values go through the per-instance arrays. A node drawn alone needs its whole sheet.
            if (shared && (alone || shared->GetKindEnd(ShaderPropertySheet::kTexture) >
                                        shared->GetKindStart(ShaderPropertySheet::kTexture)))
                device.ApplyShaderProperties(*shared);
            // The copy keeps the request's other fields and moves the entries, so index 0 in the
            // callbacks is the run's first node: a run starting at 2 reads entry 2 as its index 0.
            BatchDrawRequest part = request;
            part.entries = request.entries + i;
            part.count = end - i;
            const MeshBatch run = {&queue, &part};
            DrawInstancedNodeValues(device, props, end - i, channelMask, &DescribeMeshInstance, &SetupMeshInstance,
                                    &run);
            i = end;
        }
        return;
    }
    for (uint32_t i = 0; i < request.count; ++i)
        DrawMeshRenderNode(queue, int32_t(request.entries[i].nodeIndex), channelMask,
                           int32_t(request.entries[i].subMesh));
}
