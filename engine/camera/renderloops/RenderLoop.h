#pragma once
// The road from a camera's render node queue to the screen: the per-camera
// render loop, the per-render context its jobs share, the two draw lists split
// at the last opaque render queue, and the dispatch that runs the render path.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "engine/camera/ImageEffects.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class Camera;
class RenderTexture;
class Shader;
struct RenderNodeMaterialSlot;

// The render queue a node's material slot draws in: its own queue when set,
// else its shader's, else 2000 (the opaque queue).
int32_t MaterialRenderQueue(const RenderNodeMaterialSlot& slot);
class SharedMaterialData;
struct RenderNodeQueue;
struct ShaderPassContext;
struct RenderLoopContext;
struct LightProbeVolumeRecord;
struct ActiveLights;
struct CameraReflectionProbes;

// Queues up to this one draw with the opaque list, the rest with the transparent one.
constexpr int32_t kRenderQueueOpaqueLast = 2500;

enum RenderPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathLegacyDeferred = 2,
    kRenderPathDeferredShading = 3,
};

enum RenderLoopSortMode : int32_t
{
    kSortByDistance = 1,
    kSortByDepth = 2,
    kSortAlongAxis = 3,
};

// A shader that replaces every material's own, matched by one tag.
struct ShaderReplacement
{
    Shader* shader = nullptr;
    int32_t tagNameId = 0;
};

// One draw of one material of one render node.
// A sorting group as the camera culled it: the nodes of the group sort by
// its bounds and its packed sorting layer and order rather than their own.
struct SortingGroupRecord
{
    AABB bounds;
    int32_t sortingValue = 0;
};

struct RenderObjectData
{
    Shader* shader;
    // The material slot's shared data, copied here so that the forward pass
    // set-up and the draws find the material without reading the node.
    SharedMaterialData* material;
    uint32_t batchKey;
    uint32_t nodeIndex;
    uint16_t renderQueue;
    uint16_t subMeshIndex;
    int16_t subShaderIndex;
    uint16_t materialIndex;
    float sortDistance;
    float cameraDepth;
    uint32_t geometryKey;
    int32_t sortingValue;
    uint32_t sortingGroupWord;
    // The node's words the sorts compare, copied here so that comparing two
    // objects reads no node: its lightmap indices (dynamic in the high half),
    // its ordering value and its static batch's sub-mesh count.
    uint32_t lightmapWord;
    uint16_t sortField;
    uint16_t staticSubMeshCount;
};
// The lists are joined and copied as blocks of plain words.
static_assert(std::is_trivially_copyable_v<RenderObjectData>);

struct RenderLoop
{
    RenderLoopContext* context = nullptr;
    // The camera's image effects: after the opaque geometry and after the
    // whole scene.
    ImageEffectChain imageEffects;
};

struct SharedRenderData;

struct RenderLoopContext
{
    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    Camera* camera = nullptr;
    Matrix4x4f projection;
    const void* shadowState = nullptr;
    // The camera's culled lights (null: none).
    const ActiveLights* activeLights = nullptr;
    const RenderNodeQueue* nodeQueue = nullptr;
    const RenderNodeQueue* commandBufferNodes = nullptr;
    // The light-probe proxy volume records copied at culling (null: none).
    const LightProbeVolumeRecord* lightProbeVolumes = nullptr;
    uint32_t lightProbeVolumeCount = 0;
    // The reflection probes the camera's culling copied (null: none).
    const CameraReflectionProbes* reflectionProbes = nullptr;
    // The target kind of the camera stack being rendered (StackTargetKind),
    // -1 outside a stack.
    int32_t stackTargetKind = -1;
    // The camera render's shared data, one reference held by this context
    // (null when the render made none).
    SharedRenderData* sharedRenderData = nullptr;
    Matrix4x4f worldToCamera;
    float viewport[4] = {};
    Vector3f cameraPosition = {0, 0, 0};
    Vector3f sortAxis = {0, 0, 1};
    int32_t sortMode = kSortByDistance;
    uint8_t skipQueueEvents = 0;
    uint8_t hasReplacement = 0;
    // The culling results' replacement shader and tag (none: each material's own).
    ShaderReplacement replacement;
    // The culling results' sorting-group records (null: none); a node whose
    // group index (the top 20 bits of its sorting-group word) is below the
    // count sorts by its group's record.
    const SortingGroupRecord* sortingGroups = nullptr;
    uint32_t sortingGroupCount = 0;
    dynamic_array<RenderObjectData> opaqueList;
    dynamic_array<RenderObjectData> transparentList;
    ShaderReplacement noReplacement;
    RenderLoop* owner = nullptr;

    explicit RenderLoopContext(MemoryLabel l) : label(l), opaqueList(l), transparentList(l) {}
    // Frees the draw lists and drops the shared data's reference; the node
    // queue belongs to the camera render's shared data.
    void ReleaseResources();
};

RenderLoop* CreateRenderLoop();
void DestroyRenderLoop(RenderLoop* loop);
// Starts a render of `camera` over its node queue; the loop holds the context's first reference.
void BeginRenderLoopContext(Camera& camera, const RenderNodeQueue& queue, RenderLoop& loop);
// Drops the loop's reference; the last holder frees the context.
void ReleaseRenderLoopContext(RenderLoop& loop);
void RetainRenderLoopContext(RenderLoopContext& context);
void ReleaseRenderLoopContext(RenderLoopContext* context);

// Draws the camera's node queue by `renderPath`: the opaque list by the
// deferred shading or the light pre-pass path (with what they cannot draw
// forward after them) or forward, then the transparent list forward.
// `skipQueueEvents` leaves out the nodes drawn at queue boundaries.
void ExecuteRenderPath(RenderLoop& loop, int32_t renderPath, ShaderPassContext& passContext, const void* shadowState,
                       bool skipQueueEvents);

// The camera's depth textures a deferred path hands to the passes after it:
// the scene's depth (`standalone` when it is a texture of its own, made the
// target alone) and the depth-normals texture the path borrowed, which the
// caller gives back (`ReturnDeferredTarget`) once the passes are done.
struct RenderPathDepthTextures
{
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool standalone = false;
};

// The forward pass over what a deferred path could not draw (nothing for an
// empty list); the deferred shading path's leftovers draw without fog. They
// then go into the depth-normals texture (their depth is in the path's
// depth already).
void RenderForwardLeftovers(int32_t renderPath, RenderLoopContext& context, const RenderPathDepthTextures& textures,
                            dynamic_array<RenderObjectData>& leftovers, ShaderPassContext& passContext);
// The objects of `list` drawn into the camera's depth texture (unless
// `skipDepth`, when the camera asks for depth) and into its depth-normals
// texture (when it asks for it) with the project's depth-normals shader;
// nothing without a depth texture or objects. The camera's target and
// matrices are set again after each.
void RenderObjectsIntoCameraDepthTextures(RenderLoopContext& context, const RenderPathDepthTextures& textures,
                                          const dynamic_array<RenderObjectData>& list, bool skipDepth,
                                          ShaderPassContext& passContext);

// Camera-space depth of `p`, and its sort distance by the context's mode.
void ComputeRenderObjectSortDistance(const RenderLoopContext& context, const Vector3f& p, float& sortDistance,
                                     float& depth, float sortOffset);
void SetupRenderLoopSortParameters(RenderLoop& loop, bool skipQueueEvents, bool hasReplacement);
// Fills the context's opaque and transparent lists from its node queue.
void BuildRenderObjectLists(RenderLoopContext& context);

// What the draw list items' sort values depend on: the camera's view and
// position and the transparency sort mode and axis of its renders.
struct RenderListSortView
{
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition = {0, 0, 0};
    Vector3f sortAxis = {0, 0, 1};
    int32_t sortMode = kSortByDistance;
    // With a replacement shader every material slot draws with its matching
    // sub-shader of it (none matching: the slot is left out) and takes that
    // sub-shader's render queue unless the slot overrides the queue.
    ShaderReplacement replacement;
    const SortingGroupRecord* sortingGroups = nullptr;
    uint32_t sortingGroupCount = 0;
};
// The view the renders of `camera` sort by (what SetupRenderLoopSortParameters sets).
RenderListSortView MakeRenderListSortView(const Camera& camera);

// Draw lists of a queue's first nodes made beside them, by the preparation
// jobs that wrote the nodes (whose lines are then still in those processors'
// caches), in parts of consecutive node ranges. A render whose lists sort by
// the same view takes them instead of reading every node again; the nodes
// after them (those the main thread prepared) are listed as usual.
constexpr int kMaxPreparedListParts = 16;
struct PreparedRenderObjectLists
{
    // A line of its own each: the jobs grow their parts side by side.
    struct alignas(64) Part
    {
        dynamic_array<RenderObjectData> opaque{kMemTempJobAlloc};
        dynamic_array<RenderObjectData> transparent{kMemTempJobAlloc};
    };
    RenderListSortView view;
    // The queue's nodes [0, nodeCount) are listed in the parts, in order.
    uint32_t nodeCount = 0;
    int32_t partCount = 0;
    Part parts[kMaxPreparedListParts];
};
PreparedRenderObjectLists* CreatePreparedRenderObjectLists(const RenderListSortView& view, int32_t partCount);
void DestroyPreparedRenderObjectLists(PreparedRenderObjectLists* lists);
// Lists the queue's nodes [first, end) into the part (on any thread; one
// thread a part).
void ListPreparedRenderObjects(PreparedRenderObjectLists& lists, int32_t part, const RenderNodeQueue& queue,
                               size_t first, size_t end);
// Gives the lists, covering the queue's first `nodeCount` nodes, to the
// queue, which frees them with its nodes.
void AttachPreparedRenderObjectLists(RenderNodeQueue& queue, PreparedRenderObjectLists* lists, uint32_t nodeCount);
void RenderImageEffectStage(RenderLoop& loop, bool opaqueOnly);
void ApplyCameraMatricesToDevice(Camera& camera, bool useJitteredProjection);
