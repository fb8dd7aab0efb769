// Sections: node data, preparation, geometry copy, draws, registration.
#include "engine/sprites/SpriteRenderNode.h"

#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/TransformVertices.h"

namespace
{
SpriteDrawStats s_Stats;

FastPropertyName& RendererColorName()
{
    static FastPropertyName s_Name("_RendererColor");
    return s_Name;
}
FastPropertyName& FlipName()
{
    static FastPropertyName s_Name("_Flip");
    return s_Name;
}

const SpriteNodeData& DataOf(const RenderNode& node)
{
    return *static_cast<const SpriteNodeData*>(node.customData);
}

// The job variant of the material fill: only materials already built.
bool FillMaterialsLoaded(const BaseRenderer& r, RenderNodePages& pages, RenderNode& n)
{
    const int count = r.GetMaterialCount();
    n.materialCount = 0;
    n.materialSlots = nullptr;
    if (count < 1)
        return true;
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    if (!services.acquireLoaded)
        return false;
    auto* slots = static_cast<RenderNodeMaterialSlot*>(
        RenderNodeQueue::AllocateCustomData(pages, sizeof(RenderNodeMaterialSlot) * size_t(count)));
    if (!slots)
        return false;
    for (int i = 0; i < count; ++i)
        if (!services.acquireLoaded(r.GetMaterial(i), slots[i]))
        {
            for (int k = 0; k < i; ++k)
                if (slots[k].sharedMaterial && services.release)
                    services.release(slots[k].sharedMaterial);
            return false;
        }
    n.materialSlots = slots;
    n.materialCount = count;
    return true;
}

bool MeshIsComplete(const SharedMeshData& mesh)
{
    return mesh.subMeshes.size() == 1 && mesh.indexBuffer.size() >= 2;
}

template <bool kOnJob> void PrepareSpriteNodes(RenderNodePrepareContext& context)
{
    for (; context.itemCursor < context.itemEnd; ++context.itemCursor)
    {
        const SceneNode& sceneNode = context.CurrentSceneNode();
        if (!sceneNode.renderer || sceneNode.renderer->GetRendererType() != kRendererSprite)
            break;
        if (SceneNodeProducesNoNode(sceneNode))
            continue;
        auto& renderer = static_cast<SpriteRenderer&>(*static_cast<Renderer*>(sceneNode.renderer));
        if (!renderer.GetCachedSprite())
            continue;
        if (kOnJob)
        {
            if (!renderer.PrepareForRender(true))
            {
                context.DeferToMainThread();
                continue;
            }
        }
        else if (!renderer.PrepareForRender(false))
            continue;
        SpriteRenderData* rd = renderer.GetRenderDataForDraw();
        SharedMeshData* mesh = rd ? rd->AcquireMeshData() : nullptr;
        if (!mesh)
            continue;
        if (!MeshIsComplete(*mesh))
        {
            SharedMeshData::Release(mesh);
            LogReport("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", 0, __FILE__, __LINE__,
                      kLogModeScriptingWarning, renderer.GetInstanceID());
            continue;
        }
        if (mesh->vertexData.GetVertexCount() == 0)
        {
            SharedMeshData::Release(mesh);
            continue;
        }
        RenderNode& node = context.nodes[context.outputIndex];
        BaseRenderer::FillNodeCommonData(renderer, node, 0.0f);
        const bool filled = kOnJob ? FillMaterialsLoaded(renderer, context.pages, node)
                                   : BaseRenderer::FillNodeMaterials(renderer, context.pages, node) != 0;
        auto* data = filled ? static_cast<SpriteNodeData*>(
                                  RenderNodeQueue::AllocateCustomData(context.pages, sizeof(SpriteNodeData)))
                            : nullptr;
        if (!data)
        {
            SharedMeshData::Release(mesh);
            if (node.propertySheet)
                node.propertySheet->Release();
            node.propertySheet = nullptr;
            ReleaseRenderNodeMaterialSlots(node);
            if (kOnJob)
                context.DeferToMainThread();
            continue;
        }
        FillSpriteNodeData(*data, rd->AcquireMeshBuffers(), mesh, renderer);
        node.meshID = renderer.GetCachedSprite()->GetSpriteID();
        node.probeLookupBounds = node.worldAABB;
        node.reflectionProbeIndices[1] = 0xFFFF;
        node.lightProbeTetrahedron = -1;
        node.customData = data;
        SetSpriteNodeCallbacks(node);
        node.nodeFlags = 3;
        ++context.outputIndex;
    }
}

// ---------------------------------------------------------------- geometry copy

// The layout the copies write: position, normal when needed, colour, the
// sprite's first texture coordinates, tangent when needed (the order of the
// vertex copy's output).
struct CopyLayout
{
    VertexChannelsLayout layout;
    uint32_t stride = 0;
    uint32_t flags = 0;
};

CopyLayout MakeCopyLayout(const SharedMeshData& mesh, uint32_t channelMask)
{
    CopyLayout out;
    const VertexData& vd = mesh.vertexData;
    const bool normal = (channelMask & (1u << kShaderChannelNormal)) && !vd.HasChannel(kShaderChannelNormal);
    const bool tangent = (channelMask & (1u << kShaderChannelTangent)) && !vd.HasChannel(kShaderChannelTangent);
    uint32_t offset = 0;
    out.layout.channels[kShaderChannelVertex] = {0, uint8_t(offset), kVertexFormatFloat, 3};
    offset += 12;
    if (normal || vd.HasChannel(kShaderChannelNormal))
    {
        out.layout.channels[kShaderChannelNormal] = {0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    out.layout.channels[kShaderChannelColor] = {0, uint8_t(offset), kVertexFormatColor, 4};
    offset += 4;
    if (vd.HasChannel(kShaderChannelTexCoord0))
    {
        out.layout.channels[kShaderChannelTexCoord0] = {0, uint8_t(offset), kVertexFormatFloat, 2};
        offset += 8;
    }
    if (tangent || vd.HasChannel(kShaderChannelTangent))
    {
        out.layout.channels[kShaderChannelTangent] = {0, uint8_t(offset), kVertexFormatFloat, 4};
        offset += 16;
    }
    out.stride = offset;
    out.flags = kTransformWriteColor | kTransformNegateGenerated | (normal ? kTransformWriteNormal : 0u) |
                (tangent ? kTransformWriteTangent : 0u);
    return out;
}

// Writes one node's vertices (moved by `matrix`) and indices (offset by
// `base`); answers the vertices written.
uint32_t CopyNodeGeometry(const SpriteNodeData& data, const CopyLayout& copy, const Matrix4x4f& matrix,
                          uint8_t* vertices, uint16_t* indices, uint32_t base)
{
    const SharedMeshData& mesh = *data.meshData;
    const VertexData& vd = mesh.vertexData;
    const uint32_t count = vd.GetVertexCount();
    uint32_t positionStride = 0, uvStride = 0;
    const uint8_t* positions = vd.GetChannelPointer(kShaderChannelVertex, 0, &positionStride);
    const uint8_t* uvs = vd.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    if (!positions)
        return 0;
    uint32_t normalOffset = 0, tangentOffset = 0;
    const int32_t normal = vd.HasChannel(kShaderChannelNormal)
                               ? int32_t(vd.GetChannelPointer(kShaderChannelNormal, 0, &normalOffset) - positions)
                               : -1;
    const int32_t tangent = vd.HasChannel(kShaderChannelTangent)
                                ? int32_t(vd.GetChannelPointer(kShaderChannelTangent, 0, &tangentOffset) - positions)
                                : -1;
    const uint32_t flags = copy.flags | (data.flipX ? kTransformMirrorX : 0u) | (data.flipY ? kTransformMirrorY : 0u);
    TransformVertices(vertices, matrix, count, positions, normal, tangent, positionStride, uvs,
                      uvs ? MakeExtraLayout(8, uvStride) : 0,
                      MakeTransformVerticesFlags(flags, ColorToVertexColor32(data.color)));
    const uint32_t indexCount = mesh.GetIndexCount();
    const uint16_t* source = mesh.GetIndices();
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(source[i] + base);
    return count;
}

void SetNodeStencil(GfxDevice& device, int32_t index)
{
    if (index != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(index));
}

// A masked draw leaves the stencil test as the passes expect it.
void ClearNodeStencil(GfxDevice& device, int32_t index)
{
    if (index != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(0));
}

// Draws the nodes as one piece of geometry. With `toWorld` every node is
// moved by its own world matrix and drawn under the identity; otherwise the
// single node is copied as it is under the world matrix already set.
void DrawNodes(const RenderNodeQueue& queue, const RenderNodeBatchEntry* entries, uint32_t count, uint32_t channelMask,
               bool toWorld)
{
    GfxDevice& device = GetGfxDevice();
    const SpriteNodeData& first = DataOf(queue.nodes[entries[0].nodeIndex]);
    const CopyLayout copy = MakeCopyLayout(*first.meshData, channelMask);
    uint32_t vertexCount = 0, indexCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SpriteNodeData& d = DataOf(queue.nodes[entries[i].nodeIndex]);
        vertexCount += d.meshData->vertexData.GetVertexCount();
        indexCount += d.meshData->GetIndexCount();
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vertexCount == 0 ||
        !vbo.GetChunk(copy.stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    uint8_t* out = static_cast<uint8_t*>(vertices);
    uint32_t base = 0, writtenIndices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.nodes[entries[i].nodeIndex];
        const SpriteNodeData& d = DataOf(node);
        const uint32_t written = CopyNodeGeometry(d, copy, toWorld ? node.worldMatrix : Matrix4x4f::identity,
                                                  out + size_t(base) * copy.stride, indices + writtenIndices, base);
        base += written;
        writtenIndices += written ? d.meshData->GetIndexCount() : 0;
    }
    vbo.ReleaseChunk(base, writtenIndices);
    if (toWorld)
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    vbo.DrawChunk(copy.layout);
}

uint32_t PresentNeeded(const SharedMeshData& mesh, uint32_t needed)
{
    return mesh.vertexData.GetChannelMask() & needed;
}
} // namespace

// ---------------------------------------------------------------- node data

void FillSpriteNodeData(SpriteNodeData& data, MeshGPUBuffers* buffers, SharedMeshData* mesh,
                        const SpriteRenderer& renderer)
{
    data.meshBuffers = buffers;
    data.meshData = mesh;
    data.color = renderer.GetColor();
    data.flipX = renderer.GetFlipX() ? 1 : 0;
    data.flipY = renderer.GetFlipY() ? 1 : 0;
    data.stencilState = renderer.GetMaskInteraction();
}

void SetSpriteNodeCallbacks(RenderNode& node)
{
    node.drawCallback = &SpriteRenderNode::Draw;
    node.secondCallback = nullptr;
    node.batchDrawCallback = &SpriteRenderNode::DrawBatch;
    node.cleanupCallback = &SpriteRenderNode::Cleanup;
}

SpriteDrawStats& GetSpriteDrawStats()
{
    return s_Stats;
}

// ---------------------------------------------------------------- preparation and draws

void SpriteRenderNode::PrepareMainThread(RenderNodePrepareContext& context)
{
    PrepareSpriteNodes<false>(context);
}

void SpriteRenderNode::PrepareJob(RenderNodePrepareContext& context)
{
    PrepareSpriteNodes<true>(context);
}

void SpriteRenderNode::Draw(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    if (!node.customData || !DataOf(node).meshData)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.propertySheet)
        device.ApplyShaderProperties(*node.propertySheet);
    const int32_t stencil = DataOf(node).stencilState;
    SetNodeStencil(device, stencil);
    const RenderNodeBatchEntry one = {uint32_t(nodeIndex), 0};
    DrawNodes(queue, &one, 1, channelMask, false);
    ClearNodeStencil(device, stencil);
    ++s_Stats.singleDraws;
}

void SpriteRenderNode::DrawBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    if (request.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderNode& head = queue.nodes[request.entries[0].nodeIndex];
    if (head.propertySheet)
        device.ApplyShaderProperties(*head.propertySheet);
    {
        // Colour and mirroring are in the vertices of a batch.
        ShaderPropertySheet neutral;
        const float white[4] = {1, 1, 1, 1}, flip[4] = {1, 1, 0, 0};
        neutral.SetVector(RendererColorName(), white);
        neutral.SetVector(FlipName(), flip);
        device.ApplyShaderProperties(neutral);
    }
    uint32_t needed = channelMask;
    {
        const uint32_t range = needed & 0x7Cu;
        if (range)
        {
            const int low = std::countr_zero(range), high = 31 - std::countl_zero(range);
            needed |= ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
        }
    }
    const uint32_t channelCount = uint32_t(std::popcount(needed));
    for (uint32_t i = 0; i < request.count;)
    {
        const RenderNode& node = queue.nodes[request.entries[i].nodeIndex];
        if (!node.customData || !DataOf(node).meshData)
        {
            ++i;
            continue;
        }
        const SpriteNodeData& d = DataOf(node);
        const SharedMeshData& mesh = *d.meshData;
        const uint32_t vertices = mesh.vertexData.GetVertexCount();
        const uint32_t indexBytes = uint32_t(mesh.indexBuffer.size());
        uint32_t end = i + 1;
        const bool starts = request.dynamicBatching && vertices <= kSpriteBatchMaxFirstVertices && indexBytes > 0 &&
                            vertices * channelCount <= kSpriteBatchMaxFirstVertexValues &&
                            indexBytes < kSpriteBatchMaxFirstIndexBytes;
        if (starts)
        {
            uint32_t totalVertices = vertices, totalIndices = mesh.GetIndexCount();
            const uint32_t present = PresentNeeded(mesh, needed);
            for (; end < request.count; ++end)
            {
                const RenderNode& next = queue.nodes[request.entries[end].nodeIndex];
                if (!next.customData || !DataOf(next).meshData)
                    break;
                const SpriteNodeData& n = DataOf(next);
                const SharedMeshData& m = *n.meshData;
                if (n.stencilState != d.stencilState ||
                    totalVertices + m.vertexData.GetVertexCount() > kSpriteBatchMaxVertices ||
                    totalIndices + m.GetIndexCount() > kSpriteBatchMaxIndices ||
                    !(m.vertexData.GetLayout() == mesh.vertexData.GetLayout()) || PresentNeeded(m, needed) != present)
                    break;
                totalVertices += m.vertexData.GetVertexCount();
                totalIndices += m.GetIndexCount();
            }
            SetNodeStencil(device, d.stencilState);
            DrawNodes(queue, request.entries + i, end - i, needed, true);
            ClearNodeStencil(device, d.stencilState);
            ++s_Stats.batchedDraws;
            s_Stats.batchedNodes += end - i;
        }
        else
        {
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            Draw(queue, int32_t(request.entries[i].nodeIndex), channelMask, int32_t(request.entries[i].subMesh));
        }
        i = end;
    }
}

void SpriteRenderNode::Cleanup(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    auto* data = static_cast<SpriteNodeData*>(node.customData);
    if (!data)
        return;
    if (data->meshData)
        SharedMeshData::Release(data->meshData);
    if (data->meshBuffers)
        MeshGPUBuffers::Release(data->meshBuffers);
    data->meshData = nullptr;
    data->meshBuffers = nullptr;
    node.customData = nullptr;
}

// ---------------------------------------------------------------- registration

void RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &SpriteRenderNode::PrepareMainThread,
                                       &SpriteRenderNode::PrepareJob);
}

void UnregisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, nullptr, nullptr);
}
