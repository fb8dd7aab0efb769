#pragma once
// ParticleSystemRenderer: draws the particles of the ParticleSystem on the
// same game object. It stores what a user edits (render mode, sorting, size
// limits, stretching, alignment, pivot, vertex streams, meshes, mask
// interaction); it never simulates. Per camera, after culling, each visible
// renderer hands its particles to a geometry job that sorts them and writes
// their quads; the render node's draw copies them into the device's
// per-frame dynamic buffer and draws them through the forward loop.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/particles/geometry/ParticleVertexStreams.h"

class Mesh;
class ParticleSystem;

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleSystemRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
    kParticleAlignVelocity = 4,
};

// Vertex stream ids used by the built-in layouts; 45 ends a list.
enum ParticleVertexStream : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamUV0 = 4,
    kParticleStreamEnd = 45,
};

// The settings a geometry job reads, copied each frame so the job never
// reads the component.
struct ParticleRendererSettings
{
    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = kParticleSortNone;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    int32_t renderAlignment = kParticleAlignView;
    Vector3f pivot{0, 0, 0};
};

struct ParticleGeometryJobData;

class ParticleSystemRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_ParticleSystemRenderer;
    static constexpr int kStoredVersion = 4;
    static constexpr int kMaxStreams = 45;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetForNewComponent() override;
    void SendBecameVisible() override;
    void SendBecameInvisible() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    void ResetSettings();
    // The renderer's "_MaskInteractionEnabled": 1 while it interacts with masks.
    void UpdateMaskInteractionProperty();
    // The particles' world box, handed over after every update.
    void SetWorldBounds(const AABB& bounds);
    const AABB& GetWorldBounds() const { return m_WorldBounds; }

    ParticleRendererSettings& GetSettings() { return m_Settings; }
    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    void SetUseCustomVertexStreams(bool on) { m_UseCustomVertexStreams = on; }
    // The stream ids before the end marker.
    int GetStreamCount() const;
    const uint8_t* GetStreams() const { return m_VertexStreams; }
    void SetStreams(const uint8_t* ids, int count);
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    // Takes effect at the next awake, as a stored change does.
    void SetMaskInteraction(int32_t mode) { m_MaskInteraction = mode; }
    int32_t GetMeshID(int i) const { return m_Meshes[i]; }
    // Sets a mesh slot and brings the mesh cache up to date.
    void SetMeshID(int i, int32_t mesh)
    {
        m_Meshes[i] = mesh;
        UpdateCachedMeshes();
    }
    // Rebuilds the layout of the custom stream list when the list changed
    // since it was built (main thread); the built-in quad layout otherwise,
    // and in mesh mode the built-in mesh layout of the first cached mesh,
    // rebuilt every time (that mesh may have changed).
    const ParticleVertexLayout& UpdateVertexLayout();

    // The meshes of the four slots that resolve and have one sub-mesh,
    // compacted so the usable ones come first; strips are kept as triangle
    // lists beside them. The renderer is a user of each cached mesh, so a
    // deleted mesh leaves the cache at once.
    void UpdateCachedMeshes();
    Mesh* GetCachedMesh(int i) const { return m_CachedMeshes[i]; }
    // The triangle list made from cached mesh i's strip; empty for list meshes.
    const dynamic_array<uint16_t>& GetCachedTriangleList(int i) const { return m_CachedTriangleLists[i]; }
    float GetLargestMeshExtent() const { return m_LargestMeshExtent; }
    void OnMeshDeleted(const Mesh* mesh);
    // The geometry scheduled for the camera that culled the renderer last
    // (null: none), which its render nodes draw; the renderer holds one
    // reference, given up when the next camera's replaces it or, at the
    // latest, by the next frame's particle update (ParticleManager).
    ParticleGeometryJobData* GetFrameGeometry() const { return m_FrameGeometry; }
    void SetFrameGeometry(ParticleGeometryJobData* job);
    // The renderer's place in the manager's list of geometry holders (-1: none).
    int32_t GetGeometryHolderIndex() const { return m_GeometryHolderIndex; }
    void SetGeometryHolderIndex(int32_t index) { m_GeometryHolderIndex = index; }

    static void InitializeClass();
    static void StartModule();
    static void CleanupClass();

private:
    ParticleRendererSettings m_Settings;
    bool m_UseCustomVertexStreams = false;
    uint8_t m_VertexStreams[kMaxStreams + 1];
    int32_t m_Meshes[4] = {0, 0, 0, 0};
    int32_t m_MaskInteraction = 0;
    bool m_LayoutBuiltForCustom = true;
    bool m_LayoutBuilt = false;
    ParticleVertexLayout m_Layout;
    Mesh* m_CachedMeshes[4] = {nullptr, nullptr, nullptr, nullptr};
    // The cached meshes' ids: a mesh deleted where no deletion message runs
    // (a data tool's teardown) is let go of through its id, never through a
    // pointer that may be gone.
    InstanceID m_CachedMeshIDs[4] = {0, 0, 0, 0};
    void ReleaseCachedMeshUser(InstanceID id);
    dynamic_array<uint16_t> m_CachedTriangleLists[4] = {
        dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles),
        dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles)};
    float m_LargestMeshExtent = 0.0f;
    AABB m_WorldBounds{{0, 0, 0}, {0, 0, 0}};
    ParticleGeometryJobData* m_FrameGeometry = nullptr;
    int32_t m_GeometryHolderIndex = -1;
};

// The streams an old stored mask stands for (bits 0 to 13), ending with the marker.
int StreamsFromLegacyMask(uint32_t mask, uint8_t out[ParticleSystemRenderer::kMaxStreams + 1]);
