#pragma once
// The render-side half of every renderer: a copy of the transform (world and
// previous world matrix, bounds), the type and flag word, the sort key and
// sorting group word, the property sheet and lightmap data. Culling and node
// building read only this part, so they never walk the transform hierarchy.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/renderers/LightProbeSample.h"
#include "engine/objects/Object.h"

class ShaderPropertySheet;
struct RenderNodePages;
struct RenderNode;
struct RenderNodeQueue;

// Renderer types of the 6-bit type field. 0..10 live on game objects, above 10 are transient.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererParticleSystem = 8,
    kRendererCanvasBatch = 11,
    kRendererTypeCount = 12,
};
constexpr uint32_t kMaxComponentRendererType = 10;

// Bits of the renderer flag word.
namespace RendererFlags
{
constexpr uint32_t kTypeMask = 0x3F;
constexpr uint32_t kShadowCastingShift = 6;
constexpr uint32_t kShadowCastingMask = 0x3u << kShadowCastingShift;
constexpr uint32_t kReceiveShadows = 1u << 8;
constexpr uint32_t kMotionVectorsShift = 10;
constexpr uint32_t kMotionVectorsMask = 0x3u << kMotionVectorsShift;
constexpr uint32_t kVisible = 1u << 12;
constexpr uint32_t kProbeSampleFromOutside = 1u << 13;
constexpr uint32_t kReflectionProbeUsageShift = 14;
constexpr uint32_t kReflectionProbeUsageMask = 0x3u << kReflectionProbeUsageShift;
constexpr uint32_t kLightProbeUsageShift = 16;
constexpr uint32_t kLightProbeUsageMask = 0x3u << kLightProbeUsageShift;
constexpr uint32_t kDynamicOccludee = 1u << 18;
constexpr uint32_t kWordMask = 0xFFFFFF;
} // namespace RendererFlags

constexpr uint32_t kDefaultSortKey = 0x80008000u;
constexpr uint32_t kNoSortingGroupID = 0xFFFFF;
constexpr uint32_t kDefaultSortingGroupWord = 0xFFFFF000u;

// The five transform fields, as Renderer::GetTransformInfo hands them out.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
};

// What a node builder gets for one renderer.
struct RenderNodeRequest
{
    class BaseRenderer* renderer;
    float lodFade;
    int32_t nodeIndex;
    RenderNodePages* pages;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(uint32_t type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // --- virtual interface, in declaration order ---
    // Fills the request's node; -1 when the renderer produces no node.
    virtual int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request);
    // Runs the per-type camera callbacks for this renderer alone.
    virtual void PrepareForCurrentCamera();
    virtual void SetVisible() { m_RendererFlags |= RendererFlags::kVisible; }
    virtual void SetInvisible() { m_RendererFlags &= ~RendererFlags::kVisible; }
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual InstanceID GetMaterial(int slot) const = 0;
    virtual int GetSubsetIndex(int slot) const { return slot; }
    virtual uint32_t GetStaticBatchKey() const { return 0; }
    virtual void UpdatePreviousMatrix() { m_TransformInfo.previousWorldMatrix = m_TransformInfo.worldMatrix; }
    virtual int GetSortingGroupCount() const { return 1; }
    virtual uint32_t GetSortingGroupID(int entry = 0) const { return m_SortingGroupWord >> 12; }
    virtual void SetSortingGroupID(uint32_t id, int entry = 0)
    {
        m_SortingGroupWord = (m_SortingGroupWord & 0xFFFu) | ((id & 0xFFFFFu) << 12);
    }
    virtual uint32_t GetSortingGroupOrder(int entry = 0) const { return m_SortingGroupWord & 0xFFFu; }
    virtual void SetSortingGroupOrder(uint32_t order, int entry = 0)
    {
        m_SortingGroupWord = (m_SortingGroupWord & ~0xFFFu) | (order & 0xFFFu);
    }
    virtual uint64_t GetSortKeyAndGroup() const { return (uint64_t(m_SortingGroupWord) << 32) | m_SortKey; }
    virtual void SetSortKeyAndGroup(uint64_t value)
    {
        m_SortKey = uint32_t(value);
        m_SortingGroupWord = uint32_t(value >> 32);
    }
    // The renderer scene moved this renderer's node (swap with the last on a
    // removal) or dropped it (-1).
    virtual void SetSceneHandle(int32_t handle) { m_SceneHandleOfTransient = handle; }
    virtual int32_t GetSceneHandle() const { return m_SceneHandleOfTransient; }
    // A queued addition was applied by the renderer scene: the renderer
    // decides again whether it belongs there.
    virtual void OnSceneAdditionApplied() {}
    // Instance id of the owning component (0 for transient renderers).
    virtual InstanceID GetOwnerInstanceID() const { return 0; }
    // Whether the renderer's own lightmap UV transform (scale x, scale y,
    // offset x, offset y) applies on top of its GI system's placement.
    virtual bool HasLightmapUVTransform() const { return false; }
    virtual Vector4f GetLightmapUVTransform() const { return {1, 1, 0, 0}; }

    // --- plain accessors ---
    uint32_t GetRendererType() const { return m_RendererFlags & RendererFlags::kTypeMask; }
    uint32_t GetFlags() const { return m_RendererFlags; }
    // The game object whose light-probe proxy volume this renderer uses instead of its own (0: none).
    InstanceID GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    // The transform whose place (or whose probe) picks the renderer's
    // reflection probes instead of its own bounds; 0 for none.
    InstanceID GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(InstanceID anchor) { m_ProbeAnchor = anchor; }
    void SetFlags(uint32_t flags) { m_RendererFlags = flags & RendererFlags::kWordMask; }
    bool IsVisibleFlagSet() const { return (m_RendererFlags & RendererFlags::kVisible) != 0; }
    uint32_t GetSortKey() const { return m_SortKey; }
    void SetSortKey(uint32_t key) { m_SortKey = key; }
    const TransformInfo& GetTransformInfoRaw() const { return m_TransformInfo; }
    TransformInfo& GetWritableTransformInfo() { return m_TransformInfo; }
    int32_t GetTransformUpdateFrame() const { return m_TransformUpdateFrame; }
    void SetTransformUpdateFrame(int32_t frame) { m_TransformUpdateFrame = frame; }
    ShaderPropertySheet* GetPropertySheet() const { return m_PropertySheet; }
    // The baked and the real-time lightmap index; 0xFFFE and 0xFFFF mean none.
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndexDynamic = index; }
    // The scale and offset (x, y scale; z, w offset) into the baked and the real-time lightmap.
    const Vector4f& GetLightmapST() const { return m_LightmapST; }
    const Vector4f& GetLightmapSTDynamic() const { return m_LightmapSTDynamic; }
    void SetLightmapST(const Vector4f& st) { m_LightmapST = st; }
    void SetLightmapSTDynamic(const Vector4f& st) { m_LightmapSTDynamic = st; }

    // Node fill steps shared by every builder.
    static void FillNodeCommonData(const BaseRenderer& renderer, RenderNode& node, float fade);
    // The node's probe lighting (context: the scene's probes, see
    // MakeRenderNodeLightProbeContext): for a renderer lit by light probes,
    // the probes interpolated at its anchor or its bounds' centre (`info`)
    // from its hint, which moves to the cell found; a sample supplied from
    // outside is an empty one at the hint. The sample stays with the renderer
    // (a node has no room for it); the node keeps the sample's cell, and a
    // node whose tetrahedron is -1 has none. Runs on the preparation jobs,
    // one job per renderer at a time.
    static void FillNodeLighting(BaseRenderer& renderer, const TransformInfo& info, const LightProbeContext& context,
                                 RenderNode& node);
    // The light-probe sample of the last node fill.
    const LightProbeSample& GetLightProbeSampleRecord() const { return m_LightProbeSample; }
    // Its harmonics (27 floats).
    const float* GetLightProbeSample() const { return m_LightProbeSample.sh.sh; }
    // The weights of the corners of the node's tetrahedron from the same
    // fill (zero when the sample came from outside or no cell was found).
    const Vector4f& GetLightProbeWeights() const { return m_LightProbeSample.weights; }
    int32_t GetLightProbeHint() const { return m_LightProbeHint; }
    // Reserves the material slots in the builder's pages; loads nothing. 1 on
    // success, 0 when a slot's material could not be resolved here.
    static int FillNodeMaterials(const BaseRenderer& renderer, RenderNodePages& pages, RenderNode& node);

protected:
    int32_t m_TransformUpdateFrame = 0;
    TransformInfo m_TransformInfo;
    // From here to the flags the fields lie in the node's order: one block copy.
    uint16_t m_FirstSubMesh = 0;
    uint16_t m_SubMeshCount = 0;
    uint32_t m_SortKey = kDefaultSortKey;
    uint32_t m_SortingGroupWord = kDefaultSortingGroupWord;
    ShaderPropertySheet* m_PropertySheet = nullptr;
    Vector4f m_LightmapST = {1, 1, 0, 0};
    Vector4f m_LightmapSTDynamic = {1, 1, 0, 0};
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    int32_t m_LightProbeHint = -1;
    uint32_t m_RendererFlags = 0;
    LightProbeSample m_LightProbeSample;
    InstanceID m_LightProbeVolumeOverride = 0;
    InstanceID m_ProbeAnchor = 0;

private:
    int32_t m_SceneHandleOfTransient = -1;
};

bool IsFiniteAABB(const AABB& box);

// How nodes reach the scene's light probes. The lighting module registers
// the context's set-up and the interpolation; without it no node has probe
// lighting.
struct RenderNodeLightProbeServices
{
    // Fills a context from the active scene's lightmap and render settings.
    void (*initContext)(LightProbeContext& context) = nullptr;
    // The sample at `position` from the cell `hint` (InterpolateLightProbes).
    void (*interpolate)(const LightProbeContext& context, const Vector3f& position, int32_t hint,
                        LightProbeSample& out) = nullptr;
    // The proxy volume a renderer whose light-probe usage is 2 draws with
    // (its index in the volumes' render data), or -1.
    int32_t (*proxyVolumeIndex)(const BaseRenderer& renderer) = nullptr;
};
RenderNodeLightProbeServices& GetRenderNodeLightProbeServices();
// The light probe context node building passes to FillNodeLighting: the
// scene's, or none (no probes, black ambient) without the lighting module.
LightProbeContext MakeRenderNodeLightProbeContext();
