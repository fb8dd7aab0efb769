#pragma once
// What the render loops share: the per-job draw batcher, the last applied
// draw state, the per-render lighting snapshot, camera render events and the
// bounded in-place sort that orders draw lists inside jobs.
#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"

class Camera;
class GfxDevice;
class GrabPassCache;
struct GrabPassCamera;
class GpuProgramParameters;
class Shader;
class ShaderLabPass;
class SharedMaterialData;
struct ObjectLightBlock;
struct RenderNodeQueue;
struct ShaderPassContext;

// The index of a camera command-buffer event.
enum CameraRenderEvent : int32_t
{
    kPreDepthTexture = 0,
    kPostDepthTexture = 1,
    kPreDepthNormalsTexture = 2,
    kPostDepthNormalsTexture = 3,
    kPreNormalsBuffer = 4,
    kPostNormalsBuffer = 5,
    kPreLighting = 6,
    kPostLighting = 7,
    kPreFinalPass = 8,
    kPostFinalPass = 9,
    kPreForwardOpaque = 10,
    kPostForwardOpaque = 11,
    kPreOpaqueImageEffects = 12,
    kPostOpaqueImageEffects = 13,
    kPreSkybox = 14,
    kPostSkybox = 15,
    kPreForwardAlpha = 16,
    kPostForwardAlpha = 17,
    kPreImageEffects = 18,
    kPostImageEffects = 19,
    kAfterEverything = 20,
    kPreReflections = 21,
    kPostReflections = 22,
    kPreLensFlares = 23,
    kPostLensFlares = 24,
};

// The last state a render job applied; a difference means the pass and the
// per-object state must be applied again.
struct DrawStateKey
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const ShaderLabPass* pass = nullptr;
    uint32_t flagWord = 0xFFFFFFFFu;
    uint32_t lightmapWord = 0xFFFFFFFFu;
    const ObjectLightBlock* lightBlock = nullptr;
    uint32_t extraWord = 0;
};

// Builtin keyword indices the batcher switches.
constexpr int32_t kKeywordInstancingOn = 25;
constexpr int32_t kKeywordProceduralInstancingOn = 26;

// Flag-word bits of the forward loop's draw state.
constexpr uint32_t kDrawStateOddNegativeScale = 1u << 15;
constexpr uint32_t kDrawStateLODFade = 1u << 16;
constexpr uint32_t kDrawStateLODFadeNegative = 1u << 17;
constexpr uint32_t kDrawStateReceivesShadows = 1u << 18;

int CompareDrawState(const DrawStateKey& a, const DrawStateKey& b);
int CompareForwardDrawState(const DrawStateKey& a, const DrawStateKey& b);
int CompareDeferredDrawState(const DrawStateKey& a, const DrawStateKey& b);

// The scene's ambient and light-probe data as one render sees it. Until the
// scene carries lighting data it is all zero with no probes.
// A light's scissor: its screen rectangles (x, y, width, height in
// fractions of the view; one per eye) in pixels of `viewport`, rounded out
// to whole pixels and kept inside. With `perEye` (side-by-side single-pass
// stereo) eye 0 takes the viewport's left half and eye 1 its right half;
// otherwise eye 0's rectangle covers the viewport. `combined` spans both.
struct LightScissorRects
{
    RectInt eye[2];
    RectInt combined;
};
LightScissorRects ComputeLightScissorRects(const float rects[2][4], bool perEye, const RectInt& viewport);
// Scissors the device to the light (both eyes' rectangles side by side in
// single-pass stereo: the device's per-eye rectangles and, for a device
// that draws both eyes at once, their span).
void SetLightScissor(const float rects[2][4], bool perEye, const RectInt& viewport, GfxDevice& device);
// A light's scissor as `camera` draws its eyes: side by side in single-pass
// stereo mode 1 each eye's own rectangle in its half; instanced (modes 2 and
// 3) the span of both rectangles; one eye at a time (multi-pass) the eye's
// own; otherwise the left rectangle. `rects` is changed to what was set.
void SetCameraLightScissor(const Camera* camera, float rects[2][4], const RectInt& viewport, GfxDevice& device);
// The saved scissor rectangle again, or the scissor test off.
void RestoreScissor(bool enabled, const RectInt& rect, GfxDevice& device);

struct SceneLightingEnvironment
{
    float ambientSH[27] = {};
    float indirectOutputScale = 1.0f;
    const void* tetrahedra = nullptr;
    const void* coefficients = nullptr;
    const void* occlusion = nullptr;
    const void* secondCoefficients = nullptr;
    uint8_t flags = 0;
    // The same probe data as arrays the node probe functions read (empty
    // without probes).
    LightProbeDataView probeData;
};
void CaptureSceneLightingEnvironment(SceneLightingEnvironment& out);

// Stage callbacks registered on a camera: stage 0 runs before its forward
// transparent objects, 1 before its forward opaque ones, 2 after the
// transparent ones. Each is called with its user data, in the order added.
typedef void (*CameraStageCallback)(Camera& camera, void* userData);
void AddCameraStageCallback(const Camera& camera, int32_t stage, CameraStageCallback callback, void* userData);
void CallCameraStageCallbacks(Camera& camera, int32_t stage);
// Drops every callback of the camera (it is going away).
void ForgetCameraStageCallbacks(const Camera& camera);

// Runs what is registered for the camera event: the camera's stage callbacks
// for the forward events (2 for PostForwardAlpha, 0 for PreForwardAlpha, 1
// for PreForwardOpaque), then its command buffers, with `nodes` as the node
// list they may draw.
void ExecuteCameraRenderEvent(Camera& camera, CameraRenderEvent event, ShaderPassContext& passContext,
                              const RenderNodeQueue* nodes);

// Turns a run of nodes drawn with one applied pass into as few draw calls as
// their node types allow. One per render job; never shared.
class RenderBatcher
{
public:
    RenderBatcher(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, uint8_t passOption);
    ~RenderBatcher();
    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    // Applies the pass of the material; the result is the pass's vertex
    // channel mask, kPassNotApplied when nothing can draw. The pass draws
    // instanced when the batcher allows it, the material enables instancing
    // variants, the pass has an instanced variant and the node can be
    // instanced (bit 1 of `nodeBatchFlags`).
    uint32_t ApplyPass(ShaderPassContext& passContext, SharedMaterialData& material, Shader* shader, int32_t subShader,
                       int32_t passIndex, uint8_t nodeBatchFlags, bool multiPass);
    void Add(uint32_t nodeIndex, uint32_t subMesh);
    void Flush();
    void RenderNodes(const RenderNodeBatchEntry* entries, uint32_t count);
    void ApplyPassAndRenderNode(ShaderPassContext& passContext, SharedMaterialData& material, Shader* shader,
                                int32_t subShader, int32_t passIndex, uint32_t nodeIndex, uint32_t subMesh);
    // Whether the node may join the pending nodes under the applied pass.
    bool CanJoin(const RenderNode& node) const;
    // Whether the applied pass draws through its programs' per-instance arrays.
    bool IsPropertyInstancing() const { return m_InstancingActive && m_Context.props != nullptr; }
    // The per-instance layout of the applied pass (max instances 0 when its
    // programs have no per-instance block).
    const InstancingProps& GetInstancingProps() const { return m_Props; }
    // Whether the applied pass draws its nodes instanced.
    bool IsInstancing() const { return m_InstancingActive; }
    bool HasPending() const { return !m_Pending.empty(); }
    // Builtin values set between draws go into the builtin block of the
    // job's device, which the next draw reads; callers flush first.
    void SetBuiltinVector(int32_t index, const Vector4f& value);
    void SetBuiltinMatrix(int32_t index, const Matrix4x4f& value);
    void SetBuiltinTexture(int32_t index, TextureID texture, int32_t dimension);
    // A builtin vector (index into the builtin block) written into the
    // device's block and recorded in the batcher's sheet: the bound programs
    // took their values when the pass was applied, so the sheet hands them
    // the new value before the next node is added (or dropped when no pass
    // is applied).
    void SetBuiltinVectorForNextDraw(int32_t index, const Vector4f& value);
    // The values recorded since the last node was added.
    const DynamicPropertySheet& GetSheet() const { return m_Sheet; }

    static constexpr uint32_t kPassNotApplied = 0xFFFFFFFFu;
    uint32_t GetPassResult() const { return m_PassResult; }
    // The grabs the loop prepared, handed to the grab passes it applies
    // (null: a grab pass grabs when applied).
    void SetPreparedGrabs(GrabPassCache* grabs) { m_Grabs = grabs; }

private:
    static uint64_t PropertyHashOf(const RenderNode& node)
    {
        return (uint64_t(node.propertySheetHash[1]) << 32) | node.propertySheetHash[0];
    }

    const RenderNodeQueue& m_Queue;
    dynamic_array<RenderNodeBatchEntry> m_Pending;
    bool m_DynamicBatching;
    bool m_Instancing;
    uint8_t m_PassOption;
    RenderNodeDrawCallback m_SingleCallback = nullptr;
    RenderNodeBatchDrawCallback m_BatchCallback = nullptr;
    uint32_t m_BatchKey = 0;
    uint32_t m_PassResult = kPassNotApplied;
    GrabPassCache* m_Grabs = nullptr;
    // Bit 0 the applied pass can draw several nodes in one call, bit 1 the
    // object has more than one pass, bits 2-3 the shader's batching-disable
    // setting (0 off, 1 always, 2 while fading between levels of detail).
    uint8_t m_PassFlags = 0;
    uint64_t m_PropertyHash = 0;
    // The applied pass runs its instanced variant; the node instancing bits
    // (1-2) it was applied for.
    bool m_InstancingActive = false;
    uint8_t m_InstancingBits = 0;
    // The per-instance layout, built from the bound programs' parameters
    // when they change; the context handed to batch callbacks points at it
    // while the pass has per-instance arrays. Pending nodes always fit it.
    InstancingProps m_Props;
    // The bound programs' parameters, per stage, the layout was built from
    // (all null while the applied pass is not instanced).
    const GpuProgramParameters* m_InstancingSources[6] = {};
    InstancingContext m_Context;
    DynamicPropertySheet m_Sheet;

    // Merges the recorded values and hands them to the bound programs.
    void ApplySheet();
    void ClearInstancingLayout();
};

// One render job's range of a list's items.
// Whether the default lightmap scale-offsets (1, 1, 0, 0) are on the
// device, for the draws of one render job.
struct LightmapScaleOffsetState
{
    bool defaultApplied = false;
    RenderBatcher* batcher = nullptr;
};
// Writes the defaults to "orvex_LightmapST" and "orvex_DynamicLightmapST".
void StartLightmapScaleOffsetState(LightmapScaleOffsetState& state, RenderBatcher& batcher);
// A node without lightmaps, or one of a static batch (its lightmap
// coordinates are baked into the batch), takes the defaults, written only
// when they are not on the device already; any other node writes its
// renderer's scale-offsets. The batcher is flushed before each write.
void SetNodeLightmapScaleOffsets(LightmapScaleOffsetState& state, const RenderNode& node);

// "orvex_WorldTransformParams".w: -1 for a node whose transform mirrors
// (an odd number of negative scales), else 1.
void SetWorldTransformSign(GfxDevice& device, bool negative);
// "orvex_LightmapMatrix": identity scaled by the node's static lightmap
// scale and moved by its offset (in x and y) when the node has a lightmap
// and is not in a static batch; identity otherwise.
void SetNodeLightmapMatrix(const RenderNode& node, GfxDevice& device);

// Whether opaque objects sort front to back by coarse distance: the
// camera's opaque sort mode 1 always, any other non-zero mode never, the
// default unless the device prefers its opaques unsorted.
bool OpaqueSortByDistance(int32_t cameraOpaqueSortMode, bool prefersUnsortedOpaques);
// The same for the camera being drawn (the default mode without one) on this device.
bool CameraOpaqueSortByDistance(const Camera* camera);

// What a grab for `camera` covers: its screen viewport in pixels, its
// stereo layout and its target's size and range. False without a camera.
bool FillGrabPassCamera(const Camera* camera, GrabPassCamera& out);
// Whether the grab pass `pass` must be grabbed by the loop drawing it, when
// it applies the pass: false when the grab could be prepared into `cache`
// ahead of the draws (the draws then take it from there, in any job).
bool PassNeedsGrab(GrabPassCache& cache, const ShaderLabPass& pass, const Camera* camera);
// The grab camera is the camera manager's current camera (installed by the
// camera module).
bool QueryCurrentGrabPassCamera(GrabPassCamera* out);

struct RenderJobRange
{
    uint32_t first;
    uint32_t end;
};
// Splits a list of `count` items over render jobs: `jobs` wanted (taken as
// at least one), each taking at least `minItems`. Every job but the last
// takes perJob = max(minItems, count / jobs + 1) items; there is always one
// job, also for an empty list. Fills `out` and returns perJob.
uint32_t SplitRenderJobRanges(uint32_t count, int32_t jobs, int32_t minItems, dynamic_array<RenderJobRange>& out);

// In-place sort bounded in depth: quick-sort partitions while the budget
// lasts, heap sort past it, insertion sort for ranges of 31 or fewer.
template <class T, class Less> void SortRangeWithBudget(T* first, T* last, int64_t budget, Less less)
{
    for (;;)
    {
        const int64_t count = last - first;
        if (count < 2)
            return;
        if (count <= 31)
        {
            for (T* i = first + 1; i < last; ++i)
            {
                T value = std::move(*i);
                T* j = i;
                for (; j > first && less(value, *(j - 1)); --j)
                    *j = std::move(*(j - 1));
                *j = std::move(value);
            }
            return;
        }
        if (budget <= 0)
        {
            auto siftDown = [&](int64_t root, int64_t end)
            {
                for (;;)
                {
                    int64_t child = root * 2 + 1;
                    if (child >= end)
                        return;
                    if (child + 1 < end && less(first[child], first[child + 1]))
                        ++child;
                    if (!less(first[root], first[child]))
                        return;
                    std::swap(first[root], first[child]);
                    root = child;
                }
            };
            for (int64_t i = count / 2 - 1; i >= 0; --i)
                siftDown(i, count);
            for (int64_t end = count - 1; end > 0; --end)
            {
                std::swap(first[0], first[end]);
                siftDown(0, end);
            }
            return;
        }
        auto median = [&](T* a, T* b, T* c) -> T*
        {
            if (less(*a, *b))
                return less(*b, *c) ? b : (less(*a, *c) ? c : a);
            return less(*a, *c) ? a : (less(*b, *c) ? c : b);
        };
        T* middle = first + count / 2;
        T* back = last - 1;
        T* pivot;
        if (count <= 64)
            pivot = median(first, middle, back);
        else
        {
            const int64_t step = count / 8;
            pivot = median(median(first, first + step, first + 2 * step), median(middle - step, middle, middle + step),
                           median(back - 2 * step, back - step, back));
        }
        std::swap(*pivot, *back);
        T* left = first;
        T* right = back - 1;
        for (;;)
        {
            // The pivot at the back stops the left cursor.
            while (less(*left, *back))
                ++left;
            while (right > first && less(*back, *right))
                --right;
            if (left >= right)
                break;
            std::swap(*left, *right);
            ++left;
            --right;
        }
        std::swap(*left, *back);
        budget = budget / 2 + budget / 4;
        T* split = left;
        if (split - first < last - (split + 1))
        {
            SortRangeWithBudget(first, split, split - first, less);
            first = split + 1;
        }
        else
        {
            SortRangeWithBudget(split + 1, last, last - (split + 1), less);
            last = split;
        }
    }
}
