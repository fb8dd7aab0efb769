/*
 * Draws a material over the scene from a frustum of its own. Enabled projectors sit in one shared
 * list; the hook set at the end walks it for the current camera and adds at most one callback node
 * per projector to the render queue. That node carries the projector's matrices, an acquired
 * material and the indices of the renderer nodes its frustum touches, so those nodes must be in
 * the queue before the hook runs. Drawing the node draws each receiver again with the projector's
 * material, and releasing the node gives the material back.
 */
#include "Runtime/GI/lights/Projector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/RenderNodePreparation.h"
#include "engine/core/math/Plane.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Projector, "Projector", "", Projector::kClassID, false, true)

// ---------------------------------------------------------------- the component

namespace
{
// Wraps the bare instance ID so that it transfers through TransferPPtr, as a reference to a
// material and not as a plain number.
struct MaterialReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<Material>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};

// Replaces NaN and both infinities by the fallback; a finite value passes through, even when it is
// out of range.
float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The list is built on the first call. It holds plain pointers and owns nothing, so a projector
// has to take itself out before it is destroyed.
dynamic_array<Projector*>& EnabledProjectors()
{
    static dynamic_array<Projector*> s_Projectors(kMemRenderer);
    return s_Projectors;
}

// Builtin matrix slots of the three projector matrices.
constexpr int32_t kBuiltinProjector = 11;
constexpr int32_t kBuiltinProjectorDistance = 12;
constexpr int32_t kBuiltinProjectorClip = 13;
} // namespace

Projector::Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Projector::Reset()
{
    Super::Reset();
    ignoreLayers = 0;
    material = 0;
    nearClip = 0.1f;
    farClip = 100.0f;
    fieldOfView = 60.0f;
    aspectRatio = 1.0f;
    orthographic = false;
    orthographicSize = 10.0f;
}

// The same body serves reading and writing. That is why the mask and the material go through
// locals that are filled before the transfer and copied back after it: a write sends the current
// value, a read brings the new one home. The order and the name strings are the stored layout.
template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    BitField mask;
    mask.m_Bits = ignoreLayers;
    transfer.Transfer(mask, "m_IgnoreLayers");
    ignoreLayers = mask.m_Bits;
    MaterialReference reference;
    reference.id = material;
    transfer.Transfer(reference, "m_Material");
    material = reference.id;
    transfer.Transfer(nearClip, "m_NearClipPlane");
    transfer.Transfer(farClip, "m_FarClipPlane");
    transfer.Transfer(fieldOfView, "m_FieldOfView");
    transfer.Transfer(aspectRatio, "m_AspectRatio");
    transfer.Transfer(orthographic, "m_Orthographic");
    // Brings the stream back to alignment after the bool, before the next float.
    transfer.Align();
    transfer.Transfer(orthographicSize, "m_OrthographicSize");
}
ORVEX_IMPLEMENT_TRANSFERS(Projector)

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN near distance becomes 0.1, while zero or a negative one becomes 0.01.
    nearClip = std::max(Finite(nearClip, 0.1f), 0.01f);
    farClip = Finite(farClip, 100.0f);
    // Has to follow the near distance's correction, since it measures from it: near 5 with far 3
    // gives far 5.01. ComputeProjectorMatrices divides by far and by far minus near.
    farClip = std::max(farClip, nearClip + 0.01f);
    fieldOfView = std::clamp(Finite(fieldOfView, 60.0f), 0.01f, 179.0f);
    aspectRatio = Finite(aspectRatio, 1.0f);
    // Zero and negative ratios go back to square; they would collapse or mirror the projection's
    // width.
    if (!(aspectRatio > 0.0f))
        aspectRatio = 1.0f;
    orthographicSize = Finite(orthographicSize, 10.0f);
    if (!(orthographicSize > 0.0f))
        orthographicSize = 10.0f;
}

// The m_Listed flag makes repeated calls harmless: a projector listed twice would be drawn twice.
void Projector::AddToManager()
{
    if (m_Listed)
        return;
    EnabledProjectors().push_back(this);
    m_Listed = true;
}

void Projector::RemoveFromManager()
{
    if (!m_Listed)
        return;
    dynamic_array<Projector*>& list = EnabledProjectors();
    // Closes the gap without changing the order of the remaining projectors.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Listed = false;
}

// Leaves the list before the base class tears down, so that no later walk meets a pointer to a
// destroyed projector.
void Projector::CleanupBeforeDestroy()
{
    RemoveFromManager();
    Super::CleanupBeforeDestroy();
}

const dynamic_array<Projector*>& GetEnabledProjectors()
{
    return EnabledProjectors();
}

void RegisterProjectorClass()
{
    // Makes a second registration do nothing.
    if (TypeRegistry::FindByClassID(Projector::kClassID) == &Projector::s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&Projector::s_TypeRecord});
}

// ---------------------------------------------------------------- its matrices

Matrix4x4f ComputeProjectorProjection(const Projector& p)
{
    Matrix4x4f m;
    if (p.orthographic)
        m.MakeOrthographic(-p.aspectRatio * p.orthographicSize, p.aspectRatio * p.orthographicSize, -p.orthographicSize,
                           p.orthographicSize, p.nearClip, p.farClip);
    else
        m.MakePerspective(p.fieldOfView, p.aspectRatio, p.nearClip, p.farClip);
    return m;
}

// Builds world-space matrices; DrawProjectorNode multiplies each receiver's world matrix onto
// three of them, and the culling one yields the frustum planes. A projector without a Transform
// sits at the world origin, unrotated.
void ComputeProjectorMatrices(const Projector& p, ProjectorMatrices& out)
{
    const GameObject* go = p.GetGameObjectPtr();
    const Transform* t = go ? go->QueryComponent<Transform>() : nullptr;
    Matrix4x4f W;
    // Scale is left out, so the near and far distances stay in world units however the object is
    // scaled.
    if (t)
        W = t->GetWorldToLocalMatrixNoScale();
    else
        W.MakeIdentity();
    const Matrix4x4f P = ComputeProjectorProjection(p);
    // The projection looks down -Z; the projector throws along its +Z.
    Matrix4x4f F, half, toTexture, C, scale, shift, a, b;
    F.MakeScale(Vector3f(1, 1, -1));
    // Halving x and y ahead of the projection equals halving them after it, because the projection
    // is centred. The 0.5 translation is then multiplied by w, so after the divide an edge at -1
    // lands on 0 and one at 1 lands on 1.
    half.MakeScale(Vector3f(0.5f, 0.5f, 1));
    toTexture.MakeTranslation(Vector3f(0.5f, 0.5f, 0));
    // texture = T(0.5, 0.5, 0) P F S(0.5, 0.5, 1) W
    MultiplyMatrices4x4(toTexture, P, a);
    MultiplyMatrices4x4(a, F, b);
    MultiplyMatrices4x4(b, half, a);
    MultiplyMatrices4x4(a, W, out.texture);
    // The identity with its first row (0, 0, 1, 0): x takes the local z.
    C.MakeIdentity();
    C.Get(0, 0) = 0.0f;
    C.Get(0, 2) = 1.0f;
    // distance = C S(1 / far) W
    const float invFar = 1.0f / p.farClip;
    scale.MakeScale(Vector3f(invFar, invFar, invFar));
    MultiplyMatrices4x4(C, scale, a);
    MultiplyMatrices4x4(a, W, out.distance);
    // clip = C S(1 / (far - near)) T(-near) W
    const float invRange = 1.0f / (p.farClip - p.nearClip);
    scale.MakeScale(Vector3f(invRange, invRange, invRange));
    shift.MakeTranslation(Vector3f(-p.nearClip, -p.nearClip, -p.nearClip));
    MultiplyMatrices4x4(C, scale, a);
    MultiplyMatrices4x4(a, shift, b);
    MultiplyMatrices4x4(b, W, out.clip);
    // culling = P F W
    MultiplyMatrices4x4(P, F, a);
    MultiplyMatrices4x4(a, W, out.culling);
}

// ---------------------------------------------------------------- its render nodes

namespace
{
// Rejects a box only when it lies wholly behind one plane. With normal (1, 0, 0) and d 0, a centre
// at x = -3 with extent 2 gives -3 + 2 = -1 and is out; extent 3 gives 0 and stays. A box near a
// frustum corner can pass although it is outside, which costs an extra draw but loses no receiver.
bool BoxInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        const float centre = n.x * c.x + n.y * c.y + n.z * c.z + planes[i].d;
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        if (centre + reach < 0.0f)
            return false;
    }
    return true;
}

// A custom queue of zero or more on the material wins over the shader's own; 2000 stands in when
// there is no shader or no link function to ask.
int32_t MaterialQueue(const Material& material, Shader* shader)
{
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    const MaterialShaderLink& link = GetMaterialShaderLink();
    return shader && link.getRenderQueue ? link.getRenderQueue(shader) : 2000;
}

// A missing material, shader or lab shader counts as not ignoring, so such a receiver is still
// drawn on.
bool IgnoresProjectors(const SharedMaterialData* material)
{
    const Shader* shader = material ? material->shader : nullptr;
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    return lab && lab->ignoreProjector;
}

void AddProjectorNodesForCurrentCamera(RenderNodeQueue& queue)
{
    const Camera* camera = GetCameraManager().GetCurrentCamera();
    if (!camera)
        return;
    // Nodes are added while the list is walked: a copy keeps the walk
    // whatever a material load does to the list.
    dynamic_array<Projector*> projectors(EnabledProjectors(), kMemTempAlloc);
    for (const Projector* projector : projectors)
        AddProjectorRenderNode(*projector, *camera, queue);
}
} // namespace

// Returns the number of nodes added, 0 or 1. The tests that can reject the projector come before
// the material is acquired, so those exits have nothing to give back; once it is acquired, every
// failing exit must release it.
int32_t AddProjectorRenderNode(const Projector& projector, const Camera& camera, RenderNodeQueue& queue)
{
    Object* object = projector.material != 0 ? InstanceIDToObject(projector.material) : nullptr;
    Material* material = object && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    if (!material)
        return 0;
    const GameObject* go = projector.GetGameObjectPtr();
    const int32_t layer = go ? go->GetLayer() : 0;
    // The camera keeps no replacement shader of its own to test: the
    // projector is skipped only by the camera's layers.
    if ((camera.GetCullingMask() & (1u << (uint32_t(layer) & 31u))) == 0)
        return 0;

    ProjectorMatrices matrices;
    ComputeProjectorMatrices(projector, matrices);
    Plane planes[6];
    // These are the projector's own planes; the camera's frustum plays no part in choosing
    // receivers.
    ExtractFrustumPlanesFromMatrix(matrices.culling, planes);

    dynamic_array<uint32_t> receivers(kMemTempJobAlloc);
    const size_t rendererNodes = queue.GetRendererNodeCount();
    for (size_t i = 0; i < rendererNodes; ++i)
    {
        const RenderNode& node = queue.nodes[i];
        if (node.kind != kRenderNodeRenderer || !node.drawCallback)
            continue;
        // Bit n of ignoreLayers excludes layer n: a mask of 8 skips receivers on layer 3. The & 31
        // keeps the shift within the 32 bits.
        if ((projector.ignoreLayers & (1u << (node.layer & 31u))) != 0)
            continue;
        if (BoxInsidePlanes(node.worldAABB, planes, 6))
            receivers.push_back(uint32_t(i));
    }
    if (receivers.empty())
        return 0;

    RenderNodeMaterialSlot slot{nullptr, -1};
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    if (services.acquireLoading)
        services.acquireLoading(material->GetInstanceID(), slot);
    // Also the way out when no acquire service is installed, as the slot then keeps its null.
    if (!slot.sharedMaterial)
        return 0;
    Shader* shader = slot.sharedMaterial->shader;
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;

    RenderNodePages pages(queue.customDataPages);
    auto* data = static_cast<ProjectorDrawData*>(RenderNodeQueue::AllocateCustomData(pages, sizeof(ProjectorDrawData)));
    // The receivers' indices, padded to a multiple of 8 bytes.
    const size_t indexBytes = (receivers.size() * sizeof(uint32_t) + 7u) & ~size_t(7);
    // Three receivers need 12 bytes and get 16.
    auto* indices = static_cast<uint32_t*>(RenderNodeQueue::AllocateCustomData(pages, indexBytes));
    if (!data || !indices)
    {
        if (services.release)
            services.release(slot.sharedMaterial);
        return 0;
    }
    // Copies the unpadded size, which is all the temporary list holds. The copy is needed because
    // that list ends with this function, while the node is drawn later.
    std::memcpy(indices, receivers.data(), receivers.size() * sizeof(uint32_t));
    data->material = slot.sharedMaterial;
    data->matrices = matrices;
    data->shader = shader;
    data->subShader = 0;
    // Only sub-shader 0 is used; without one the count is 0 and drawing the node draws nothing.
    data->passCount = lab && lab->GetSubShaderCount() > 0 ? int32_t(lab->GetSubShader(0).passes.size()) : 0;
    data->receiverCount = uint32_t(receivers.size());
    data->receivers = indices;
    // On success the node takes over the material, and ReleaseProjectorNode gives it back. A
    // negative result means no node exists to do so, hence the release here.
    if (queue.AddCallbackNode(MaterialQueue(*material, shader), &DrawProjectorNode, &ReleaseProjectorNode, data) < 0)
    {
        if (services.release)
            services.release(data->material);
        return 0;
    }
    return 1;
}

// Runs receivers outermost, then passes, then sub-meshes: the matrices depend on the receiver, and
// they are set before the pass is applied.
void DrawProjectorNode(const RenderNodeQueue& queue, int32_t nodeIndex, ShaderPassContext& passContext)
{
    if (nodeIndex < 0 || size_t(nodeIndex) >= queue.nodes.size())
        return;
    const auto* data = static_cast<const ProjectorDrawData*>(queue.nodes[size_t(nodeIndex)].customData);
    if (!data || !data->material || !data->shader)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix(), savedWorld = device.GetWorldMatrix();
    for (uint32_t r = 0; r < data->receiverCount; ++r)
    {
        const uint32_t index = data->receivers[r];
        if (index >= queue.nodes.size())
            continue;
        const RenderNode& node = queue.nodes[index];
        if (!node.drawCallback)
            continue;
        Matrix4x4f m;
        // With the receiver's world matrix multiplied in, the three parameters take object-space
        // positions directly.
        MultiplyMatrices4x4(data->matrices.texture, node.worldMatrix, m);
        device.SetBuiltinMatrixParam(kBuiltinProjector, m);
        MultiplyMatrices4x4(data->matrices.distance, node.worldMatrix, m);
        device.SetBuiltinMatrixParam(kBuiltinProjectorDistance, m);
        MultiplyMatrices4x4(data->matrices.clip, node.worldMatrix, m);
        device.SetBuiltinMatrixParam(kBuiltinProjectorClip, m);
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        // A node without materials still gets one draw; its slot below is then -1, which skips the
        // ignore test.
        const int32_t subMeshes = std::max(node.materialCount, 1);
        for (int32_t pass = 0; pass < data->passCount; ++pass)
        {
            const uint32_t channels =
                ApplySharedMaterialPass(*data->material, passContext, data->shader, data->subShader, pass, nullptr);
            if (channels == 0xFFFFFFFFu)
                continue;
            for (int32_t i = 0; i < subMeshes; ++i)
            {
                // Sub-mesh i draws under material i, or the last one.
                const int32_t slot = std::min(i, node.materialCount - 1);
                // Tested per sub-mesh, so one ignoring material exempts its own part of the mesh
                // and not the rest.
                if (slot >= 0 && node.materialSlots && IgnoresProjectors(node.materialSlots[slot].sharedMaterial))
                    continue;
                uint32_t subMesh = uint32_t(i);
                // Surplus materials draw the last sub-mesh again: three materials on two
                // sub-meshes draw 0, 1, 1. A count of 0 leaves the index unclamped.
                if (node.subMeshCount != 0 && subMesh >= node.subMeshCount)
                    subMesh = node.subMeshCount - 1u;
                node.drawCallback(queue, int32_t(index), channels, int32_t(subMesh));
            }
        }
    }
    // Every skip inside the loops is a continue, so the caller's matrices are restored whichever
    // receivers were drawn.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void ReleaseProjectorNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    if (nodeIndex < 0 || size_t(nodeIndex) >= queue.nodes.size())
        return;
    auto* data = static_cast<ProjectorDrawData*>(queue.nodes[size_t(nodeIndex)].customData);
    if (!data || !data->material)
        return;
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    if (services.release)
        services.release(data->material);
    // Clearing the pointer makes a second release do nothing and DrawProjectorNode return early.
    // The data block itself is not freed here, as it belongs to the queue's pages.
    data->material = nullptr;
}

// Until this has run, enabled projectors are listed but the hook adds no nodes for them.
void RegisterProjectorRendering()
{
    SetProjectorNodeHook(&AddProjectorNodesForCurrentCamera);
}
