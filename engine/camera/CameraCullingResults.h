#pragma once
// One camera's culling output: the visible scene-node indices of five lists,
// the renderers that asked for "OnWillRenderObject" or whose type listens for
// visible renderers, and the parameters that produced them. Lives on the
// stack of the camera render entry; releasing it waits for its jobs.
#include <cstdint>

#include "engine/camera/ReflectionProbeCulling.h"
#include "engine/camera/VisibleLightList.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"
#include "engine/meshes/renderers/RendererScene.h"

class BaseRenderer;
class Camera;
class CameraCullingResults;
struct RenderListSortView;
struct SharedRenderData;
struct SceneNode;
struct RenderNode;

constexpr int kVisibleListCount = 5;
constexpr int kMaxCullingPlanes = 10;

// Visible scene-node indices ("TempJobAlloc" storage).
struct VisibleIndexList
{
    int32_t* indices = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    void Allocate(uint32_t count);
    void Free();
};

// Allocates the five lists with the five counts (a count of 0 leaves its
// list empty, without storage).
void AllocateVisibleIndexLists(VisibleIndexList (&lists)[kVisibleListCount],
                               const uint32_t (&counts)[kVisibleListCount]);

struct LODParameters
{
    uint8_t orthographic;
    Vector3f cameraPosition;
    float fieldOfView;
    float orthographicSize;
    float cameraPixelHeight;
};

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// A list of scene nodes culling walks.
class LODGroupManager;
struct SceneNodeList
{
    const SceneNode* nodes;
    const AABB* bounds;
    uint32_t count;
};

struct SceneCullingParameters
{
    LODParameters lodParameters;
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount;
    uint32_t cullingMask;
    uint64_t sceneCullingMask;
    float layerFarCullDistances[32];
    int32_t layerCullMode;
    Matrix4x4f worldToClipMatrix;
    Vector3f position;
    SceneNodeList renderers[kVisibleListCount];
    // The camera's data of every LOD group (index 0 none): the results' LOD
    // data, or null.
    const LODDataRecord* lodData;
    uint32_t lodDataCount;
    // The LOD group managers the culling reads, by manager id (null: none
    // handed over, see FillCullingLODManagers).
    LODGroupManager* const* lodManagers;
    uint32_t lodManagerCount;
    uint8_t lightingFlag;
    uint8_t cullLights;
    uint8_t stereo;
    int32_t renderingPath;
    // The results' five visible lists, and the scene's occlusion data and
    // handle (null: no occlusion module in this program).
    VisibleIndexList* visibleLists;
    const void* occlusionData;
    void* occlusionHandle;

    // The camera as it culled. Flags: 4, plus 2 with occlusion culling on.
    float farDistance;
    uint32_t cullingFlags;
    // The renderer-visibility query's copy of the culling mask, with the
    // camera's instance id and a zero beside it.
    uint32_t visibilityCullingMask;
    int32_t cameraInstanceID;
    int32_t visibilityReserved;
    Rectf viewport;
    Vector3f viewDirection;
    // Near and far as the projection gives them, then the camera's own.
    float projectionNear;
    float projectionFar;
    float cameraNear;
    float cameraFar;
    float cameraAspect;
    Matrix4x4f cameraToWorldMatrix;
    Matrix4x4f cameraWorldToClipMatrix;
    Matrix4x4f worldToCameraMatrix;
    // Forward, forward x up and up of the camera's transform, and
    // its rotation's Euler angles in degrees.
    Vector3f cameraDirections[3];
    Vector3f cameraEulerAngles;
    // The standard projection of the projection's near and far planes.
    Matrix4x4f standardProjection;
    // Shadow casters are culled up to this distance, with these planes
    // (and their copy).
    float shadowDistance;
    Plane shadowCullingPlanes[6];
    Plane shadowCullingPlanesCopy[6];
    float cameraLayerCullDistances[32];
    uint8_t cameraLayerCullSpherical;
    Matrix4x4f stereoWorldToClip[2];

    // Copies the LOD parameters and planes, stores the mask, sets the scene
    // mask to bit 63 alone and the layer cull mode to none.
    void SetCameraParameters(const LODParameters& lod, uint32_t mask, const Plane* planes, int32_t planeCount);
};

// One shadow-casting visible light: its caster bounds (empty until shadow
// culling widens them), the parameters its casters are culled with, its
// per-list caster lists and their ticket; the rest is shadow culling's.
struct ShadowedLight
{
    int32_t lightIndex = 0;
    Vector3f casterBoundsMin{kShadowBoundsEmptyMin, kShadowBoundsEmptyMin, kShadowBoundsEmptyMin};
    Vector3f casterBoundsMax{kShadowBoundsEmptyMax, kShadowBoundsEmptyMax, kShadowBoundsEmptyMax};
    SceneCullingParameters cullingParameters{};
    VisibleIndexList casterLists[kVisibleListCount];
    JobTicket casterCullingTicket;
    void* occlusionHandle = nullptr;
    // Set by shadow culling: whether any caster was found, and how many.
    uint8_t hasCasters = 0;
    uint32_t casterCount = 0;

    static constexpr float kShadowBoundsEmptyMin = __builtin_huge_valf();
    static constexpr float kShadowBoundsEmptyMax = -__builtin_huge_valf();
};

struct ShadowedLightArray
{
    dynamic_array<ShadowedLight> records{kMemTempJobAlloc};
    // A new record at the end (the array doubles, from 1): empty caster box,
    // zeroed flags and counters, no ticket, lists or handle.
    ShadowedLight& Append();
    size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    ShadowedLight& operator[](size_t i) { return records[i]; }
    const ShadowedLight& operator[](size_t i) const { return records[i]; }
};

// Where shadow casters are kept for the camera: culling makes it (under
// "TempJobAlloc") when it culls lights and shadow casters.
struct ShadowCullingData
{
    // The quality level's shadow projection (0 close fit, 1 stable fit) and
    // min(far clip plane, the quality shadow distance).
    int32_t shadowProjection = 0;
    float shadowDistance = 0.0f;
    Vector3f sphereCenter;
    float sphereRadius = 0.0f;
    uint8_t sphereEnabled = 0;
    Plane planes[6];
    int32_t planeCount = 0;
};

class CameraCullingResults
{
public:
    CameraCullingResults();
    ~CameraCullingResults();
    CameraCullingResults(const CameraCullingResults&) = delete;
    CameraCullingResults& operator=(const CameraCullingResults&) = delete;

    void WaitForCullingJobs();
    // The camera render's shared data, made on the first call: the camera's
    // render nodes prepared into its main queue (`prepareFlags`, the draw
    // lists sorted by `listView` when given) and copies of the visible
    // lights, reflection probes and sorting groups. Later calls return the
    // same block.
    SharedRenderData& GetSharedRenderData(uint32_t prepareFlags = 3, const RenderListSortView* listView = nullptr);
    // Drops the results' reference on it (the last holder frees it).
    void ReleaseSharedRenderData();
    // Sizes lists 1..4 for the scene's node lists, and list 0 too unless an
    // occlusion query fills it.
    void AllocateSceneVisibleLists(const SceneNodeList lists[kVisibleListCount]);

    // Waited for on release when set (an optional module's culling).
    JobTicket extraCullingTicket;
    JobTicket sceneCullingTicket;
    // The job that finishes light culling (FinishLightCulling), and the light
    // culling jobs it runs after.
    JobTicket lightCullingCompletionTicket;
    JobTicket lightCullingTicket;
    VisibleIndexList visible[kVisibleListCount];
    // List 0 came from an occlusion query, and that query (null: none).
    uint8_t occlusionEnabled = 0;
    void* occlusionQuery = nullptr;
    // The jobs that split the visible renderers by type.
    JobTicket perTypeSplitTicket;
    dynamic_array<BaseRenderer*> flaggedRenderers;
    // The scene's nodes first seen this frame whose renderers must be told,
    // in node order (the visibility jobs mark the nodes as they cull them).
    dynamic_array<int32_t> newlyVisible;
    dynamic_array<BaseRenderer*> perTypeRenderers[12];
    // The lights that reach the camera, filled by lighting's culling step
    // (empty without lighting, or when the request needs no lights).
    VisibleLightList visibleLights{kMemTempJobAlloc};
    // One bounding sphere (centre, radius) per spot or point light light
    // culling tested against the view, in gathering order.
    dynamic_array<Vector4f> perLightCullingData{kMemDynamicArray};
    // One record per shadow-casting visible light (AddShadowedLights).
    ShadowedLightArray shadowedLights;
    SceneCullingParameters parameters;
    // Per LOD group of the scene, its levels and fade for this camera (the
    // parameters point at it).
    dynamic_array<LODDataRecord> lodData{kMemTempJobAlloc};
    // Bounds and scene nodes of list 4, filled by the optional terrain
    // module (none in this program).
    dynamic_array<AABB> extraListBounds{kMemTempJobAlloc};
    dynamic_array<SceneNode> extraListNodes{kMemTempJobAlloc};
    // Made by culling when shadows are enabled, else null.
    ShadowCullingData* shadowCullingData = nullptr;
    // The job that numbers the visible nodes of lists 1 to 4 as one list
    // (each list's indices offset by the node counts of the lists before
    // it) with each node's minimum and maximum corner.
    JobTicket shadowListPreparationTicket;
    dynamic_array<int32_t> shadowCasterIndices = dynamic_array<int32_t>(kMemTempJobAlloc);
    dynamic_array<Vector3f> shadowCasterBounds{kMemTempJobAlloc};
    // The shader a script render replaces every material's with (null:
    // none); what draws in it alone leaves its own decorations out.
    const void* replacementShader = nullptr;
    // The shader tag its sub-shaders are matched by (0 or less: none, every
    // material takes its first sub-shader).
    int32_t replacementTag = 0;
    // 0 .. visible light count - 1.
    dynamic_array<int32_t> visibleLightIndices = dynamic_array<int32_t>(kMemDynamicArray);
    // The reflection probes as lighting held them when the camera culled,
    // each marked seen or not (empty without lighting).
    CameraReflectionProbes reflectionProbes;
    // The light-probe proxy volumes' render data as it stood when the camera
    // culled; the render loops bind from it.
    dynamic_array<LightProbeVolumeRecord> lightProbeVolumes{kMemTempJobAlloc};
    // The camera rendering these results (set while it renders them): the
    // shadow code fits its maps to that camera's view.
    Camera* renderingCamera = nullptr;
    // The sorting groups seen by this camera, indexed by group id: their
    // nodes sort by the group's bounds and sorting value.
    dynamic_array<SortingGroupRecord> sortingGroups{kMemTempJobAlloc};
    uint8_t ready = 0;
    // Made by GetSharedRenderData, null until then.
    SharedRenderData* sharedRenderData = nullptr;
};

// For each record i in [first, end): when both its shadow-eligibility flags
// are set and its light's shadow type is not none, its shadow index becomes
// the shadowed count and a ShadowedLight for i is appended; otherwise its
// shadow index is -1.
void AddShadowedLights(VisibleLightList& lights, ShadowedLightArray& shadowed, int64_t first, int64_t end);
// Light culling's completion: the visible lights' shadow flag is set when
// some visible light's shadow type is not none; with shadows allowed and a
// rendering path other than 0 the visible lights that cast shadows get their
// records, and when there are new ones lighting sets up their shadow-caster
// culling; the visible light indices are numbered.
void FinishLightCulling(CameraCullingResults& results, bool shadowsAllowed);
// Clears the visible lights' kind counters; with occlusion data, sizes list 0
// for what the occlusion module can report and keeps the query it makes
// (occlusionEnabled set), otherwise no query.
void AllocateOcclusionVisibleList(CameraCullingResults& results, const void* occlusionData);
// Schedules the job that fills the shadow caster indices and bounds from
// the visible lists 1 to 4 after `dependency`, into the
// shadow-list preparation ticket.
void ScheduleShadowCasterListPreparation(CameraCullingResults& results, const JobTicket& dependency);
// Makes the results' shadow culling block (once) and returns it.
ShadowCullingData& CreateShadowCullingData(CameraCullingResults& results);

// Lighting's part of camera culling. Lighting sits above the cameras and
// registers these at its start; until then cameras cull no lights.
struct CameraLightingServices
{
    // Fills results.activeLights (creating it) from the global light list.
    void (*cullLights)(const Camera& camera, CameraCullingResults& results) = nullptr;
    // Copies lighting's reflection probes into results.reflectionProbes and
    // marks those the camera sees.
    void (*cullReflectionProbes)(const Camera& camera, CameraCullingResults& results) = nullptr;
    // Copies the reflection probe manager's probes into `out`, each marked
    // seen or not by the parameters; false without a manager.
    bool (*copyReflectionProbes)(const SceneCullingParameters& parameters, CameraReflectionProbes& out) = nullptr;
    // Once the camera's render nodes are prepared: starts the jobs that give
    // each node the lights that reach it (read by the forward and vertex-lit
    // loops; the nodes stay as they are until the results go).
    void (*schedulePerObjectLights)(CameraCullingResults& results, const RenderNode* nodes, int32_t count) = nullptr;
    // Before those nodes go: waits for the jobs and lets the lists go.
    void (*releasePerObjectLights)(CameraCullingResults& results) = nullptr;
    // Sets up the shadow-caster culling of the results' shadowed lights from
    // `first` on: each record's culling parameters, and its caster culling
    // jobs under its ticket (called by light culling's completion).
    void (*cullShadowCastersOfLights)(CameraCullingResults& results, size_t first) = nullptr;
    // Draws the scene's skybox around the camera after its clear; false when
    // there is none.
    bool (*drawSkybox)(Camera& camera) = nullptr;
    // Whether the scene has a skybox material to draw.
    bool (*hasSkybox)() = nullptr;
    // Lighting's per-frame work once the scene's renderers are updated for
    // the frame (the light-probe proxy volumes).
    void (*afterRendererUpdate)() = nullptr;
    // Lighting's per-frame work once the off-screen cameras have rendered
    // (the reflection probes' captures).
    void (*afterOffscreenCameras)() = nullptr;
    // Draws development overlays over what the camera drew (the GI debug view).
    void (*drawAfterCamera)(Camera& camera) = nullptr;
};
CameraLightingServices& GetCameraLightingServices();

// True when the box on `layer` survives the parameters' mask, planes and layer
// distance. The jobs and the plain loops share it.
bool IsNodeVisible(const SceneCullingParameters& p, const AABB& bounds, uint32_t layer);
// A scene node's record visibility to the camera: its layer in the mask,
// its scene in the scene mask, a renderer, not forced hidden (its removal
// pending), its LOD group's active byte sharing a bit with its LOD mask (no
// group: visible).
bool IsSceneNodeRecordVisible(const SceneCullingParameters& p, const SceneNode& node);
// The record visibility, not shadows-only, then IsNodeVisible's distance
// and plane tests.
bool IsSceneNodeVisible(const SceneCullingParameters& p, const SceneNode& node, const AABB& bounds);
// Nodes [first, end) that pass the record visibility and are not
// shadows-only, in order, into `out`; returns their count. With `split`, a
// node whose dynamic-occludee byte is 0 (it takes no occlusion test) goes
// to `second` untested instead, in order.
uint32_t FilterVisibleRangeSplit(const SceneCullingParameters& p, const SceneNode* nodes, int32_t first, int32_t end,
                                 bool split, int32_t* out, dynamic_array<int32_t>& second);
// Schedules the visibility jobs of one node list into `out` (sized for it);
// the completion compacts the ranges in node order. With `mark` (the list's
// own nodes, writable) the jobs also mark every visible node
// (RendererScene::MarkVisibleWithoutNotifying), and the nodes whose
// renderers must be told go to `newlyVisible`, in node order.
// With `splitOccludees` the nodes that take no occlusion test are culled
// apart from the occludees (FilterVisibleRangeSplit) and joined again in
// node order: the scene's own renderers, which an occlusion test would
// otherwise follow.
void ScheduleSceneNodeCulling(const SceneCullingParameters& parameters, const SceneNodeList& list,
                              VisibleIndexList& out, JobTicket& ticket, SceneNode* mark = nullptr,
                              dynamic_array<int32_t>* newlyVisible = nullptr, bool splitOccludees = false);

// Visible indices per split job, at least.
constexpr int kMinRenderersPerSplitJob = 500;
// After `dependency`, into the results' per-type split ticket: the visible
// renderers of every visible list whose node asked for "OnWillRenderObject"
// go to the flagged renderers, and those of a type whose flag in
// `typeWanted` (12 flags, or null) is set to that type's list; in list
// order, each list in its visible order. The lists are emptied first.
void ScheduleRendererTypeSplit(CameraCullingResults& results, const bool* typeWanted, const JobTicket& dependency);
