#include "engine/meshes/renderers/BaseRenderer.h"

#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"

BaseRenderer::BaseRenderer(uint32_t type)
{
    using namespace RendererFlags;
    m_RendererFlags = (type & kTypeMask) | (1u << kShadowCastingShift) | kReceiveShadows | (1u << kMotionVectorsShift) |
                      kDynamicOccludee;
    m_TransformInfo.worldMatrix.MakeIdentity();
    m_TransformInfo.previousWorldMatrix.MakeIdentity();
    m_TransformInfo.worldAABB = AABB();
    m_TransformInfo.localAABB = AABB();
    m_TransformInfo.transformType = 0;
}

BaseRenderer::~BaseRenderer() = default;

int32_t BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    RenderNode& node = queue.nodes[size_t(request.nodeIndex)];
    FillNodeCommonData(*this, node, request.lodFade);
    // No reflection probes yet: the probe lookup bounds are the renderer's
    // world bounds.
    node.reflectionProbeIndices[0] = node.reflectionProbeIndices[1] = 0xFFFF;
    FillNodeLighting(*this, m_TransformInfo, MakeRenderNodeLightProbeContext(), node);
    FillNodeMaterials(*this, *request.pages, node);
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.secondCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.nodeFlags = 0;
    return request.nodeIndex;
}

void BaseRenderer::PrepareForCurrentCamera()
{
    RendererCameraHooks& hooks = GetRendererCameraHooks();
    Matrix4x4f view;
    view.MakeIdentity();
    RendererCameraParameters parameters = {};
    if (hooks.fillCurrentCamera)
        hooks.fillCurrentCamera(parameters, view);
    if (CallbackArray* list = GetEngineEventCallbacks().GetRendererTypeList(int(GetRendererType())))
    {
        BaseRenderer* self = this;
        InvokeRendererTypeCallbacks(*list, &self, 1, parameters, view);
    }
}

void BaseRenderer::FillNodeCommonData(const BaseRenderer& r, RenderNode& n, float fade)
{
    // What comes from other records first: the sheet's reference is a locked
    // add, which waits for every store before it to complete, so it goes
    // ahead of the node's stores instead of behind them; the layer and owner
    // reads wait on the game object and the object header alone.
    ShaderPropertySheet* const sheet = r.m_PropertySheet;
    uint32_t sheetHash = 0, sheetLayoutHash = 0;
    if (sheet)
    {
        sheet->AddRef();
        sheetHash = sheet->GetHash();
        sheetLayoutHash = sheet->GetLayoutHash();
    }
    const uint32_t layer = uint32_t(r.GetLayer());
    const int32_t owner = r.GetRendererType() <= kMaxComponentRendererType ? r.GetOwnerInstanceID() : 0;
    // Every field gets a value here (the builders overwrite what is theirs):
    // the queue's node storage is reused without being cleared first.
    n.materialCount = 0;
    n.materialSlots = nullptr;
    n.customData = nullptr;
    n.drawCallback = nullptr;
    n.secondCallback = nullptr;
    n.batchDrawCallback = nullptr;
    n.cleanupCallback = nullptr;
    n.renderCallback = nullptr;
    n.reflectionProbeIndices[1] = 0xFFFF;
    n.lightProbeTetrahedron = -1;
    n.meshID = 0;
    n.kind = kRenderNodeRenderer;
    n.lightProbeProxyVolumeIndex = 0xFFFF;
    n.sortField = 0;
    n.reflectionProbeIndices[0] = 0xFFFF;
    n.nodeFlags = 0;
    n.worldMatrix = r.m_TransformInfo.worldMatrix;
    n.worldAABB = r.m_TransformInfo.worldAABB;
    n.transformType = r.m_TransformInfo.transformType;
    n.firstSubMesh = r.m_FirstSubMesh;
    n.subMeshCount = r.m_SubMeshCount;
    n.sortKey = r.m_SortKey;
    n.sortingGroupWord = r.m_SortingGroupWord;
    n.propertySheet = sheet;
    n.lightmapIndex = r.m_LightmapIndex;
    n.lightmapIndexDynamic = r.m_LightmapIndexDynamic;
    n.rendererFlags = r.m_RendererFlags;
    n.propertySheetHash[0] = sheetHash;
    n.propertySheetHash[1] = sheetLayoutHash;
    n.batchFlags = 0;
    n.batchKey = 0;
    n.sortingBias = 0.0f;
    n.lodFade = fade;
    n.layer = layer;
    n.rendererInstanceID = owner;
    n.renderer = const_cast<BaseRenderer*>(&r);
}

RenderNodeLightProbeServices& GetRenderNodeLightProbeServices()
{
    static RenderNodeLightProbeServices s_Services;
    return s_Services;
}

LightProbeContext MakeRenderNodeLightProbeContext()
{
    LightProbeContext context;
    if (const auto init = GetRenderNodeLightProbeServices().initContext)
        init(context);
    return context;
}

void BaseRenderer::FillNodeLighting(BaseRenderer& r, const TransformInfo& t, const LightProbeContext& c, RenderNode& n)
{
    using namespace RendererFlags;
    n.lightProbeTetrahedron = -1;
    // A probe anchor that is not loaded counts as none.
    const Transform* anchor = dynamic_object_cast<Transform>(InstanceIDToLoadedObject(r.m_ProbeAnchor));
    uint32_t usage = (n.rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift;
    if (usage == 2)
    {
        const auto volumeIndex = GetRenderNodeLightProbeServices().proxyVolumeIndex;
        const int32_t index = volumeIndex ? volumeIndex(r) : -1;
        n.lightProbeProxyVolumeIndex = index >= 0 && index < 0xFFFF ? uint16_t(index) : uint16_t(0xFFFF);
        // A proxy volume that is not there: the node blends the probes.
        if (n.lightProbeProxyVolumeIndex == 0xFFFF)
        {
            usage = 1;
            n.rendererFlags = (n.rendererFlags & ~kLightProbeUsageMask) | (1u << kLightProbeUsageShift);
        }
    }
    if (usage != 1 && usage != 2)
        return;
    if (n.rendererFlags & kProbeSampleFromOutside)
    {
        // The sample comes from outside: an empty one at the renderer's
        // cell, which stays as it is. The node carries a sample even when
        // the hint names no cell yet (its readers take a negative
        // tetrahedron for no sample).
        SetExternalLightProbeSample(r.m_LightProbeHint, r.m_LightProbeSample);
        n.lightProbeTetrahedron = r.m_LightProbeHint < 0 ? 0 : r.m_LightProbeHint;
        return;
    }
    const auto interpolate = GetRenderNodeLightProbeServices().interpolate;
    if (!interpolate)
        return;
    const Vector3f position = anchor ? anchor->GetPosition() : t.worldAABB.m_Center;
    interpolate(c, position, r.m_LightProbeHint, r.m_LightProbeSample);
    r.m_LightProbeHint = r.m_LightProbeSample.tetrahedronIndex;
    n.lightProbeTetrahedron = r.m_LightProbeSample.tetrahedronIndex;
}

int BaseRenderer::FillNodeMaterials(const BaseRenderer& r, RenderNodePages& pages, RenderNode& n)
{
    const int count = r.GetMaterialCount();
    n.materialCount = count;
    n.materialSlots = nullptr;
    if (count < 1)
        return 1;
    auto* slots = static_cast<RenderNodeMaterialSlot*>(
        RenderNodeQueue::AllocateCustomData(pages, sizeof(RenderNodeMaterialSlot) * size_t(count)));
    if (!slots)
    {
        n.materialCount = 0;
        return 1;
    }
    const RenderNodeMaterialServices& services = GetRenderNodeMaterialServices();
    for (int i = 0; i < count; ++i)
    {
        slots[i] = {nullptr, -1};
        if (services.acquireLoading)
            services.acquireLoading(r.GetMaterial(i), slots[i]);
    }
    n.materialSlots = slots;
    return 1;
}

bool IsFiniteAABB(const AABB& box)
{
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z,
                             box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (float v : values)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        if (((bits >> 23) & 0xFF) == 0xFF)
            return false;
    }
    return true;
}
