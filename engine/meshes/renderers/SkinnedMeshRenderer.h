#pragma once
// SkinnedMeshRenderer: a mesh posed by bone transforms and blend-shape
// weights. It holds its own mesh reference, the bone transforms in the order
// of the mesh's bind poses, its bone quality and the blend-shape weights, and
// gives the pose of a frame as SkinningData: one matrix per bone taking a
// bind-pose vertex to its current place in a frame the caller chooses, with
// the mesh's per-vertex bone weights and the active blend shapes. The bones
// are transforms, or, under an animator without a transform hierarchy, the
// nodes of its avatar skeleton that the mesh's bone name hashes name. Particle
// shapes read the pose through it. It draws nothing yet, so it stays out of
// the renderer scene.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ClassIDs.h"

class Animator;
class Mesh;
struct SharedMeshData;

// One frame's pose of a skinned mesh. Reference counted: the preparer holds
// the first reference, readers on other threads may add their own.
struct SkinningData
{
    explicit SkinningData(MemoryLabel label);
    SkinningData(const SkinningData&) = delete;
    SkinningData& operator=(const SkinningData&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last frees the record.
    static void Release(SkinningData* data);

    // Moves a bind-pose position and normal of vertex `vertex` into the pose:
    // blend-shape deltas first, then the blend of the vertex's bone matrices
    // (the normal by the matrix without translation, not renormalised). A
    // vertex past the weights or naming a bone past the matrices keeps the
    // renderer's own frame.
    void PoseVertex(uint32_t vertex, Vector3f& position, Vector3f& normal) const;

    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    // The mesh data the bone weights live in, held for the record's life.
    SharedMeshData* meshData = nullptr;
    // 0: the mesh has no skin. 1, 2 or 4: BoneWeights of that many bones per
    // vertex (an int32 bone index for 1).
    int32_t bonesPerVertex = 0;
    const void* boneWeights = nullptr;
    uint32_t weightCount = 0;
    dynamic_array<Matrix4x4f> bones;
    // Where a vertex without valid bones goes: the renderer's frame.
    Matrix4x4f rendererMatrix;
    // The summed deltas of the active blend shapes, per vertex (empty when none is active).
    int32_t activeBlendShapeCount = 0;
    dynamic_array<Vector3f> positionDeltas;
    dynamic_array<Vector3f> normalDeltas;
};

class SkinnedMeshRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_SkinnedMeshRenderer;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    InstanceID GetMeshInstanceID() const { return m_Mesh; }
    void SetMeshInstanceID(InstanceID id);
    Mesh* GetMesh() const;
    const dynamic_array<InstanceID>& GetBones() const { return m_Bones; }
    void SetBones(const InstanceID* transforms, size_t count);
    // 0 takes the quality settings' bone count; 1, 2 or 4 bones per vertex.
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    void SetBlendShapeWeight(uint32_t channel, float weight);

    // The bone count per vertex this renderer skins with.
    int32_t GetBonesPerVertex() const;
    // This frame's pose in the frame `worldToFrame` takes world space into;
    // null when the renderer has no mesh. Main thread.
    SkinningData* PrepareSkinningData(const Matrix4x4f& worldToFrame);

    // Asks the quality settings for their bone count (nothing asked: 4).
    typedef int32_t (*QualityBoneCountQuery)();
    static void SetQualityBoneCountQuery(QualityBoneCountQuery query);

    // The animator whose avatar skeleton may pose the bones: the first one
    // on this object or its parents; null when there is none.
    Animator* FindAnimator() const;

private:
    void UpdateLocalAABB();
    // The bones' world matrices from the animator's skeleton pose, through
    // the animation module's skinning entry, when the animator has no
    // transform hierarchy and every bone maps onto its avatar skeleton; false
    // (nothing written) otherwise.
    bool ComputeAnimatedBones(const Mesh& mesh, size_t count, dynamic_array<Matrix4x4f>& world);

    InstanceID m_Mesh = 0;
    dynamic_array<InstanceID> m_Bones;
    int32_t m_Quality = 0;
    dynamic_array<float> m_BlendShapeWeights;
};

// Blend-shape deltas of a mesh for a set of channel weights, summed per
// vertex: a weight between two frames' full weights interpolates them, one
// below the first frame's scales it, one past the last extrapolates the last
// two. Channels at or below 1e-4 are skipped. Returns the number of channels
// that added something; the arrays are left empty when none did.
int32_t ComputeBlendShapeDeltas(const Mesh& mesh, const float* weights, size_t weightCount, uint32_t vertexCount,
                                dynamic_array<Vector3f>& positions, dynamic_array<Vector3f>& normals);
