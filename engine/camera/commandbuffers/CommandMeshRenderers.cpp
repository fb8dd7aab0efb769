/*
 * Makes and recycles the short-lived renderers that turn a command's mesh draw into a render node.
 * A registered record creates one fixed-size pool per kind at start-up and deletes both at
 * clean-up. In between, Create constructs in a pool block, AddAsRenderNode puts the mesh's draw
 * buffers into the node's custom data, and Destroy gives the block back. That custom data lives in
 * the request's pages, not in the renderer.
 */
#include "engine/camera/commandbuffers/CommandMeshRenderers.h"

#include <new>

#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

namespace
{
FixedSizePool* s_InstancedPool = nullptr;
FixedSizePool* s_IndirectPool = nullptr;

void CreatePoolsRecord(void*)
{
    CreateCommandMeshRendererPools();
}
void DestroyPoolsRecord(void*)
{
    DestroyCommandMeshRendererPools();
}
RegisterRuntimeInitializeAndCleanup s_PoolsRecord(&CreatePoolsRecord, &DestroyPoolsRecord, -1);

} // namespace

size_t& GetCommandMeshRendererPoolBubbleSize()
{
    // A change reaches only pools made after it, since CreateCommandMeshRendererPools reads the
    // value once per call.
    static size_t s_BubbleSize = 23040;
    return s_BubbleSize;
}

FixedSizePool* GetInstancedMeshIntermediateRendererPool()
{
    return s_InstancedPool;
}

FixedSizePool* GetIndirectMeshIntermediateRendererPool()
{
    return s_IndirectPool;
}

void CreateCommandMeshRendererPools()
{
    const size_t bubble = GetCommandMeshRendererPoolBubbleSize();
    // Each pool is tested on its own, so a repeated call makes only what is absent.
    if (!s_InstancedPool)
        s_InstancedPool =
            NewWithLabel(FixedSizePool, kMemPoolAlloc, kMemPoolAlloc, false, "InstancedMeshIntermediateRenderer",
                         sizeof(InstancedMeshIntermediateRenderer), bubble, 16);
    if (!s_IndirectPool)
        s_IndirectPool =
            NewWithLabel(FixedSizePool, kMemPoolAlloc, kMemPoolAlloc, false, "IndirectMeshIntermediateRenderer",
                         sizeof(IndirectMeshIntermediateRenderer), bubble, 16);
}

void DestroyCommandMeshRendererPools()
{
    if (s_InstancedPool)
        DeleteWithLabel(s_InstancedPool, kMemPoolAlloc);
    if (s_IndirectPool)
        DeleteWithLabel(s_IndirectPool, kMemPoolAlloc);
    s_InstancedPool = s_IndirectPool = nullptr;
}

CommandMeshIntermediateRenderer::CommandMeshIntermediateRenderer(Mesh& mesh, InstanceID material)
    : IntermediateRenderer(kRendererUnknown), m_Mesh(&mesh)
{
    // Command draws neither cast nor receive shadows and are not culled.
    Initialize(Matrix4x4f::identity, mesh.GetBounds(), material, 0, ~uint64_t(0), 0, false);
}

int32_t CommandMeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    // Allocated first, so that a failure answers -1 before the base class has touched the queue.
    auto* data = static_cast<MeshRenderNodeData*>(
        RenderNodeQueue::AllocateCustomData(*request.pages, sizeof(MeshRenderNodeData)));
    if (!data)
        return -1;
    const int32_t index = IntermediateRenderer::AddAsRenderNode(queue, request);
    // The upload comes before Init, which would otherwise take the buffers as they were before the
    // mesh's last change.
    m_Mesh->UploadIfChanged();
    new (data) MeshRenderNodeData();
    MeshBuffers::Init(data->buffers, *m_Mesh, nullptr, 0);
    RenderNode& node = queue.nodes[size_t(index)];
    node.customData = data;
    node.cleanupCallback = &MeshRenderNodeCleanup;
    return index;
}

InstancedMeshIntermediateRenderer* InstancedMeshIntermediateRenderer::Create(Mesh& mesh, InstanceID material)
{
    // No pool and no free block both answer null, so callers must test the result.
    void* block = s_InstancedPool ? s_InstancedPool->Allocate(sizeof(InstancedMeshIntermediateRenderer)) : nullptr;
    return block ? new (block) InstancedMeshIntermediateRenderer(mesh, material) : nullptr;
}

void InstancedMeshIntermediateRenderer::Destroy()
{
    // The pool is read first and the destructor runs before the block goes back, because the
    // object must not be used once its memory is returned.
    FixedSizePool* pool = s_InstancedPool;
    this->~InstancedMeshIntermediateRenderer();
    pool->Deallocate(this);
}

IndirectMeshIntermediateRenderer* IndirectMeshIntermediateRenderer::Create(Mesh& mesh, InstanceID material)
{
    void* block = s_IndirectPool ? s_IndirectPool->Allocate(sizeof(IndirectMeshIntermediateRenderer)) : nullptr;
    return block ? new (block) IndirectMeshIntermediateRenderer(mesh, material) : nullptr;
}

void IndirectMeshIntermediateRenderer::Destroy()
{
    // The block must return to the pool it came from, whose blocks are sized for this class.
    FixedSizePool* pool = s_IndirectPool;
    this->~IndirectMeshIntermediateRenderer();
    pool->Deallocate(this);
}
