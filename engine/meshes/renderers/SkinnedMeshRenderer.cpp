/*
 * Holds a skinned mesh's settings and turns them into a pose record from which single vertices can
 * be posed. PrepareSkinningData gathers the bone matrices, weights and summed blend shape deltas
 * for a chosen frame of reference, taking bones from an animator's skeleton when one can supply
 * them and from the bone transforms otherwise. PoseVertex then reads only that record, adding the
 * deltas before the bones are applied. The record keeps a reference to the mesh's shared data,
 * because its weights are used in place, and SkinningData::Release gives it back.
 */
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/AnimationInterface.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/SkinningCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SkinnedMeshRenderer, "SkinnedMeshRenderer", "", SkinnedMeshRenderer::kClassID, false, true)

namespace
{
// Shared by all skinned renderers; while it is null, renderers that defer to the global quality
// use four bones.
SkinnedMeshRenderer::QualityBoneCountQuery s_QualityBoneCount = nullptr;

Matrix4x4f Scaled(const Matrix4x4f& m, float w)
{
    Matrix4x4f out;
    for (int i = 0; i < 16; ++i)
        out[i] = m[i] * w;
    return out;
}

void AddInto(Matrix4x4f& sum, const Matrix4x4f& m, float w)
{
    for (int i = 0; i < 16; ++i)
        sum[i] += m[i] * w;
}
} // namespace

// ---------------------------------------------------------------- pose record

SkinningData::SkinningData(MemoryLabel l)
    : label(l), bones(l), rendererMatrix(Matrix4x4f::identity), positionDeltas(l), normalDeltas(l)
{
}

void SkinningData::Release(SkinningData* data)
{
    // fetch_sub returns the count before the decrement, so 1 identifies the last holder. The
    // acquire-release order makes the other holders' writes visible before the record is
    // destroyed.
    if (!data || data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (data->meshData)
        SharedMeshData::Release(data->meshData);
    // Copied out because the label lives inside the object being deleted.
    const MemoryLabel label = data->label;
    DeleteWithLabel(data, label);
}

void SkinningData::PoseVertex(uint32_t vertex, Vector3f& position, Vector3f& normal) const
{
    // The deltas are in the mesh's own space, so they are added before any matrix is applied. Both
    // delta arrays have the same size, so one check covers them.
    if (activeBlendShapeCount > 0 && vertex < positionDeltas.size())
    {
        position = position + positionDeltas[vertex];
        normal = normal + normalDeltas[vertex];
    }
    // Without skin weights the vertex stays in mesh space with only its blend shapes applied;
    // rendererMatrix is not used on this path.
    if (bonesPerVertex == 0 || !boneWeights)
        return;
    const uint32_t boneCount = uint32_t(bones.size());
    auto bone = [&](int32_t index, const Matrix4x4f*& out)
    {
        // Bone indices come from mesh data and may exceed the matrices the record holds, for
        // example when the renderer lists fewer bones than the mesh.
        if (index < 0 || uint32_t(index) >= boneCount)
            return false;
        out = &bones[size_t(index)];
        return true;
    };
    // The fallback for a vertex past the weights or with an invalid bone index: it follows the
    // renderer rigidly.
    Matrix4x4f m = rendererMatrix;
    if (vertex < weightCount)
    {
        const Matrix4x4f* b[4] = {};
        if (bonesPerVertex == 1)
        {
            const int32_t index = static_cast<const int32_t*>(boneWeights)[vertex];
            if (bone(index, b[0]))
                m = *b[0];
        }
        else if (bonesPerVertex == 2)
        {
            const BoneWeights2& w = static_cast<const BoneWeights2*>(boneWeights)[vertex];
            if (bone(w.boneIndex[0], b[0]) && bone(w.boneIndex[1], b[1]))
            {
                // Matrices are blended before the vertex is transformed. With weights 0.75 and
                // 0.25 and x translations 4 and 8, the result moves x by 3 + 2 = 5. Weights are
                // used as stored, without normalising.
                m = Scaled(*b[0], w.weight[0]);
                AddInto(m, *b[1], w.weight[1]);
            }
        }
        else
        {
            const BoneWeights4& w = static_cast<const BoneWeights4*>(boneWeights)[vertex];
            // All four indices must be valid, even those with zero weight; one bad index drops the
            // whole blend.
            if (bone(w.boneIndex[0], b[0]) && bone(w.boneIndex[1], b[1]) && bone(w.boneIndex[2], b[2]) &&
                bone(w.boneIndex[3], b[3]))
            {
                m = Scaled(*b[0], w.weight[0]);
                for (int k = 1; k < 4; ++k)
                    AddInto(m, *b[k], w.weight[k]);
            }
        }
    }
    position = m.MultiplyPoint3(position);
    // The blended matrix can change the normal's length, and it is not normalised here.
    normal = m.MultiplyVector3(normal);
}

// ---------------------------------------------------------------- blend shapes

int32_t ComputeBlendShapeDeltas(const Mesh& constMesh, const float* weights, size_t weightCount, uint32_t vertexCount,
                                dynamic_array<Vector3f>& positions, dynamic_array<Vector3f>& normals)
{
    positions.clear();
    normals.clear();
    const BlendShapeData& shapes = const_cast<Mesh&>(constMesh).GetBlendShapes();
    const size_t channels = std::min(weightCount, shapes.channels.size());
    int32_t active = 0;
    // One frame's deltas, scaled, into the sums; frames and vertices past the
    // stored arrays are skipped (the shape data is outside input).
    auto addFrame = [&](size_t frame, float scale)
    {
        if (frame >= shapes.shapes.size() || scale == 0.0f)
            return;
        const MeshBlendShape& s = shapes.shapes[frame];
        // Summed in 64 bits so that large stored values cannot wrap past the range check.
        const uint64_t end = uint64_t(s.firstVertex) + s.vertexCount;
        if (end > shapes.vertices.size())
            return;
        for (uint64_t i = s.firstVertex; i < end; ++i)
        {
            const BlendShapeVertex& v = shapes.vertices[size_t(i)];
            if (v.index >= vertexCount)
                continue;
            positions[v.index] = positions[v.index] + v.vertex * scale;
            if (s.hasNormals)
                normals[v.index] = normals[v.index] + v.normal * scale;
        }
    };
    for (size_t c = 0; c < channels; ++c)
    {
        const float w = weights[c];
        // Written as a negation so that NaN is skipped along with zero, tiny and negative weights.
        if (!(w > 1e-4f))
            continue;
        const MeshBlendShapeChannel& ch = shapes.channels[c];
        if (ch.frameCount <= 0 || ch.frameIndex < 0 ||
            uint64_t(ch.frameIndex) + uint64_t(ch.frameCount) > shapes.fullWeights.size())
            continue;
        // Sized at the first active channel, so a mesh with no active shapes pays for no vertex
        // arrays.
        if (positions.empty())
        {
            positions.resize_initialized(vertexCount, Vector3f(0, 0, 0));
            normals.resize_initialized(vertexCount, Vector3f(0, 0, 0));
        }
        ++active;
        const size_t first = size_t(ch.frameIndex);
        const float* full = shapes.fullWeights.data() + first;
        const int32_t n = ch.frameCount;
        // Up to the first frame the shape grows from the base mesh: a full weight of 100 and a
        // weight of 50 scale it by 0.5. A single frame has no upper limit, so 150 gives 1.5.
        if (n == 1 || w <= full[0])
        {
            addFrame(first, full[0] != 0.0f ? w / full[0] : 0.0f);
            continue;
        }
        int32_t k = 1;
        // Finds the pair of frames around the weight. With full weights 30, 60, 100 and a weight
        // of 80, k becomes 2, t is (80 - 60) / 40 = 0.5, and frames 1 and 2 add half each. A
        // weight of 120 gives t = 1.5 and extrapolates with -0.5 and 1.5.
        while (k < n - 1 && w > full[k])
            ++k;
        const float span = full[k] - full[k - 1];
        // Two frames with equal full weights would divide by zero; the later one is taken whole.
        const float t = span != 0.0f ? (w - full[k - 1]) / span : 1.0f;
        addFrame(first + size_t(k - 1), 1.0f - t);
        addFrame(first + size_t(k), t);
    }
    if (active == 0)
    {
        positions.clear();
        normals.clear();
    }
    return active;
}

// ---------------------------------------------------------------- renderer

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(label), m_BlendShapeWeights(label)
{
    // Skinned drawing is not built: the renderer serves its mesh and pose only.
    SetRenderingAllowed(false);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Quality, "m_Quality");
    PPtr<Mesh> mesh(m_Mesh);
    transfer.Transfer(mesh, "m_Mesh");
    m_Mesh = mesh.GetInstanceID();
    // The renderer stores bare instance IDs but the stream holds object pointers, so this list is
    // filled before writing and copied back after reading.
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
        for (InstanceID id : m_Bones)
            bones.push_back(PPtr<Transform>(id));
    transfer.Transfer(bones, "m_Bones", kAlignAfter);
    if constexpr (TransferFunction::kIsReading)
    {
        m_Bones.clear();
        for (const PPtr<Transform>& b : bones)
            m_Bones.push_back(b.GetInstanceID());
    }
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights", kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(SkinnedMeshRenderer)

void SkinnedMeshRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Repeated after the base class has run, so that nothing it restores leaves drawing switched
    // on.
    SetRenderingAllowed(false);
    UpdateLocalAABB();
}

void SkinnedMeshRenderer::SetMeshInstanceID(InstanceID id)
{
    m_Mesh = id;
    UpdateLocalAABB();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    // An unset ID, one that does not resolve and an object of another class all give null.
    return m_Mesh ? dynamic_object_cast<Mesh>(PPtrToObject(m_Mesh)) : nullptr;
}

// The order matters: entry b is paired with the mesh's bind pose b and is what the vertices' bone
// indices refer to.
void SkinnedMeshRenderer::SetBones(const InstanceID* transforms, size_t count)
{
    m_Bones.assign(transforms, transforms + count);
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t channel, float weight)
{
    // Gaps are filled with zero, which counts as inactive. Setting channel 5 on an empty list
    // makes six entries.
    if (channel >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(size_t(channel) + 1, 0.0f);
    m_BlendShapeWeights[channel] = weight;
}

// Only the local box changes here; the world box follows at the next transform update.
void SkinnedMeshRenderer::UpdateLocalAABB()
{
    Mesh* mesh = GetMesh();
    GetWritableTransformInfo().localAABB = mesh ? mesh->GetBounds() : AABB();
}

void SkinnedMeshRenderer::SetQualityBoneCountQuery(QualityBoneCountQuery query)
{
    s_QualityBoneCount = query;
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int32_t q = m_Quality;
    if (q == 0)
        q = s_QualityBoneCount ? s_QualityBoneCount() : 4;
    // Values other than 1 and 2 mean four bones, so a quality of 3 also gives 4.
    return q == 1 || q == 2 ? q : 4;
}

// Returns null without a mesh; otherwise the caller gets a record to give up through
// SkinningData::Release. Matrices in it lead into the space that worldToFrame maps to.
SkinningData* SkinnedMeshRenderer::PrepareSkinningData(const Matrix4x4f& worldToFrame)
{
    Mesh* mesh = GetMesh();
    if (!mesh)
        return nullptr;
    // The first label places the allocation and the second is stored in the record, where Release
    // reads it; the two must match.
    SkinningData* data = NewWithLabel(SkinningData, kMemVertexData, kMemVertexData);
    Matrix4x4f own = Matrix4x4f::identity;
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* t = go->GetTransformPtr())
            own = t->ComputeLocalToWorldMatrix();
    MultiplyMatrices4x4(worldToFrame, own, data->rendererMatrix);
    // The weights first: deriving the 2- and 1-bone forms may give the mesh
    // new shared data, which the record must then hold.
    const int32_t perVertex = GetBonesPerVertex();
    const void* weights = mesh->GetBoneWeights(perVertex);
    data->meshData = mesh->AcquireSharedMeshData();
    if (weights)
    {
        data->bonesPerVertex = perVertex;
        data->boneWeights = weights;
        data->weightCount = uint32_t(data->meshData->skin.size());
        const dynamic_array<Matrix4x4f>& bindPoses = data->meshData->bindPoses;
        dynamic_array<Matrix4x4f> animated(kMemTempJobAlloc);
        const size_t animatedCount = std::min(bindPoses.size(), mesh->GetBoneNameHashes().size());
        if (ComputeAnimatedBones(*mesh, animatedCount, animated))
        {
            data->bones.resize_uninitialized(animatedCount);
            for (size_t b = 0; b < animatedCount; ++b)
            {
                Matrix4x4f boneToFrame;
                MultiplyMatrices4x4(worldToFrame, animated[b], boneToFrame);
                // Read from right to left: the bind pose takes a mesh vertex into the bone's
                // space, the bone takes it to the world, and worldToFrame into the requested
                // frame.
                MultiplyMatrices4x4(boneToFrame, bindPoses[b], data->bones[b]);
            }
        }
        // An empty array means the animator gave no pose, since ComputeAnimatedBones sizes it only
        // after its last check. Otherwise count is 0 and the transform loop does not run.
        const size_t count = animated.empty() ? std::min(bindPoses.size(), m_Bones.size()) : 0;
        if (animated.empty())
            data->bones.resize_uninitialized(count);
        for (size_t b = 0; b < count; ++b)
        {
            // A bone that does not resolve leaves its vertices in the renderer's frame.
            Transform* bone = m_Bones[b] ? dynamic_object_cast<Transform>(PPtrToObject(m_Bones[b])) : nullptr;
            if (!bone)
            {
                data->bones[b] = data->rendererMatrix;
                continue;
            }
            Matrix4x4f boneToFrame;
            MultiplyMatrices4x4(worldToFrame, bone->ComputeLocalToWorldMatrix(), boneToFrame);
            MultiplyMatrices4x4(boneToFrame, bindPoses[b], data->bones[b]);
        }
    }
    data->activeBlendShapeCount =
        ComputeBlendShapeDeltas(*mesh, m_BlendShapeWeights.data(), m_BlendShapeWeights.size(), mesh->GetVertexCount(),
                                data->positionDeltas, data->normalDeltas);
    return data;
}

// Searches from the renderer's own object up through its parents, so the nearest animator wins.
// Without a registered animator type the answer is null.
Animator* SkinnedMeshRenderer::FindAnimator() const
{
    const TypeRecord* type = TypeRegistry::FindByClassID(kClassID_Animator);
    GameObject* go = GetGameObjectPtr();
    if (!type || !go)
        return nullptr;
    for (Transform* t = go->GetTransformPtr(); t; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        // The animator's class is the animation module's; it derives from
        // the component through Behaviour alone, so the component starts it.
        if (Orvex::Component* animator = owner ? owner->QueryComponent(type) : nullptr)
            return reinterpret_cast<Animator*>(animator);
    }
    return nullptr;
}

// On success, world holds count bone-to-world matrices; on failure it is left untouched. The count
// must not exceed the mesh's bone name hashes, which the caller ensures by taking the minimum.
bool SkinnedMeshRenderer::ComputeAnimatedBones(const Mesh& mesh, size_t count, dynamic_array<Matrix4x4f>& world)
{
    IAnimation* animation = GetAnimationInterface();
    const SkinningCallback callback = GetSkinningCallback(kSkinningCallbackAnimated);
    Animator* animator = animation && callback ? FindAnimator() : nullptr;
    if (!animator || count == 0)
        return false;
    // The root bone alone first: an animator with transforms, or without an
    // avatar skeleton, answers no and the bones stay transforms.
    int32_t rootHash = int32_t(mesh.GetRootBoneNameHash());
    int16_t root = -1;
    if (!animation->MapBonesToSkeleton(*animator, &rootHash, 1, &root))
        return false;
    dynamic_array<int16_t> indices(kMemTempJobAlloc);
    indices.resize_uninitialized(count);
    static_assert(sizeof(int32_t) == sizeof(uint32_t), "hashes are read as int32");
    const int32_t* hashes = reinterpret_cast<const int32_t*>(mesh.GetBoneNameHashes().data());
    if (!animation->MapBonesToSkeleton(*animator, hashes, int32_t(count), indices.data()))
        return false;
    world.resize_uninitialized(count);
    // The callback frees the job data.
    AnimatedSkinningJobData* job = NewWithLabel(AnimatedSkinningJobData, kMemTempJobAlloc);
    job->animator = animator;
    job->boneIndices = indices.data();
    job->rootBoneIndex = root;
    job->boneCount = int32_t(count);
    job->output = world.data();
    JobTicket ticket;
    SubmitJob(ticket, callback, job);
    // The job reads indices and writes into world through raw pointers, so it must end before this
    // function returns and frees indices.
    WaitForJobTicket(ticket);
    return true;
}
