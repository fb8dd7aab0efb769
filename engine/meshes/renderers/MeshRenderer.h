#pragma once
// MeshRenderer: draws the mesh its game object's MeshFilter names with the
// renderer's materials. It keeps resolved pointers to the mesh and to an
// optional mesh that only adds vertex streams, is told by both meshes when
// they change, and turns each visible instance into a render node whose
// custom data is a MeshBuffers record.
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ClassIDs.h"

class Mesh;
struct BatchDrawRequest;
struct RenderNodePrepareContext;

class MeshRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_MeshRenderer;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    uint32_t GetStaticBatchKey() const override;

    InstanceID GetMeshInstanceID() const { return m_MeshID; }
    void SetMeshInstanceID(InstanceID id);
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreamsID(InstanceID id);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalVertexStreams; }

    void UpdateCachedMeshes();
    void UpdateLocalAABB();
    AABB ComputeLocalAABB() const;
    void OnMeshDeleted();

    // Node builders of renderer type 1 (main thread and job).
    static void PrepareRenderNodes(RenderNodePrepareContext& context);
    static void PrepareRenderNodesJob(RenderNodePrepareContext& context);
    // Message handlers, node builders, transform updates and the material
    // services render nodes use.
    static void InitializeClass();
    static void CleanupClass();

private:
    // Writes the mesh part of a node filled by the common steps.
    void FillMeshNode(RenderNode& node, RenderNodePages& pages) const;

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalVertexStreams = nullptr;
    InstanceID m_MeshID = 0;
    InstanceID m_AdditionalVertexStreams = 0;
};

// Draws one mesh node's sub-mesh with the bound pass (the node's draw callback).
void DrawMeshRenderNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset);
// Draws a run of mesh nodes under the applied pass: instanced when the
// request carries an instancing context (through the programs'
// per-instance arrays where they have them, else through instance records
// in vertex channels), otherwise one by one.
void DrawMeshRenderNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask);
