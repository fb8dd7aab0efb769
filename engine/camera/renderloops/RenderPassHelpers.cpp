// The batcher, draw-state comparison, lighting snapshot and camera events the
// render loops share.
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/RenderTexture.h"

namespace
{
// The index checks let ApplyPass hand in whatever indices a draw carries: a null shader, a shader
// without a lab, a sub-shader of -1 or a pass past the end all answer false, and the pass then
// draws without instancing.
bool PassHasInstancedVariant(Shader* shader, int32_t subShader, int32_t passIndex)
{
    const ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (!lab || subShader < 0 || subShader >= lab->GetSubShaderCount())
        return false;
    const ShaderLabSubShader& sub = lab->GetSubShader(subShader);
    return passIndex >= 0 && size_t(passIndex) < sub.passes.size() &&
           sub.passes[size_t(passIndex)]->hasInstancingVariant;
}

// The tolerance is absolute, so 0.5 and 0.5000005 count as equal. A NaN equals nothing, not even
// itself, and keeps two blocks apart.
bool FadeEqual(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}
} // namespace

// Two blocks are equal when they name the same lights, by pointer, in the same order with nearly
// the same fades. The same lights in another order compare as different.
bool ObjectLightBlocksEqual(const ObjectLightBlock& a, const ObjectLightBlock& b)
{
    if (&a == &b)
        return true;
    // The counts must match before the arrays are read: the lengths and offsets below come from
    // `a` alone and are used for both blocks.
    if (a.mainLight != b.mainLight || !FadeEqual(a.mainLightFade, b.mainLightFade) ||
        a.pixelLightCount != b.pixelLightCount || a.vertexLightCount != b.vertexLightCount)
        return false;
    const int32_t lights = a.pixelLightCount + a.vertexLightCount;
    // The arrays lie directly behind the header, first one pointer per light, then one fade per
    // light. With 2 pixel lights and 1 vertex light, three pointers follow the block and the three
    // fades start after the third.
    const auto* lightsA = reinterpret_cast<const ActiveLight* const*>(&a + 1);
    const auto* lightsB = reinterpret_cast<const ActiveLight* const*>(&b + 1);
    const auto* fadesA = reinterpret_cast<const float*>(lightsA + lights);
    const auto* fadesB = reinterpret_cast<const float*>(lightsB + lights);
    for (int32_t i = 0; i < lights; ++i)
        if (lightsA[i] != lightsB[i] || !FadeEqual(fadesA[i], fadesB[i]))
            return false;
    return FadeEqual(a.lastPixelLightFade, b.lastPixelLightFade) &&
           FadeEqual(a.lastVertexLightFade, b.lastVertexLightFade);
}

// Returns 0 for the same state and 1 for a different one. It gives no order, so it can tell where
// a run of draws breaks but cannot serve as a sort comparison.
int CompareDrawState(const DrawStateKey& a, const DrawStateKey& b)
{
    // The shader follows from the material and pass, so it is not compared.
    if (a.material != b.material || a.pass != b.pass || a.flagWord != b.flagWord || a.lightmapWord != b.lightmapWord)
        return 1;
    return 0;
}

int CompareForwardDrawState(const DrawStateKey& a, const DrawStateKey& b)
{
    if (CompareDrawState(a, b) != 0)
        return 1;
    // A missing light block counts as a difference, even when both are missing, so such draws do
    // not share state.
    if (!a.lightBlock || !b.lightBlock)
        return 1;
    return ObjectLightBlocksEqual(*a.lightBlock, *b.lightBlock) ? 0 : 1;
}

// Deferred draws compare `extraWord` where forward ones compare the light blocks; neither
// comparison looks at the other's field.
int CompareDeferredDrawState(const DrawStateKey& a, const DrawStateKey& b)
{
    if (CompareDrawState(a, b) != 0)
        return 1;
    return a.extraWord != b.extraWord ? 1 : 0;
}

// Only the default mode asks the hardware: there a GPU that prefers unsorted opaques gets false.
// An explicit mode overrides that preference, and one other than front to back gives false.
bool OpaqueSortByDistance(int32_t cameraOpaqueSortMode, bool prefersUnsortedOpaques)
{
    if (cameraOpaqueSortMode == kOpaqueSortDefault)
        return !prefersUnsortedOpaques;
    return cameraOpaqueSortMode == kOpaqueSortFrontToBack;
}

bool CameraOpaqueSortByDistance(const Camera* camera)
{
    return OpaqueSortByDistance(camera ? camera->GetOpaqueSortMode() : int32_t(kOpaqueSortDefault),
                                GetGfxCaps().prefersUnsortedOpaques);
}

// Returns false and leaves `out` untouched without a camera. A target size of 0 by 0 stands for a
// camera with no current target texture.
bool FillGrabPassCamera(const Camera* camera, GrabPassCamera& out)
{
    if (!camera)
        return false;
    int32_t rect[4];
    camera->GetIntScreenViewportRect(rect);
    out.viewport = RectInt{rect[0], rect[1], rect[2], rect[3]};
    out.renderingStereo = camera->IsStereoEnabled();
    // The device is asked only once it is known to exist, so this also works before one is
    // created; the mode is then 0.
    out.stereoMode = out.renderingStereo && IsGfxDeviceCreated() && GetGfxDevice().GetSinglePassStereo() == 1 ? 1 : 0;
    const RenderTexture* target = camera->GetCurrentTargetTexture();
    out.targetWidth = target ? target->GetWidth() : 0;
    out.targetHeight = target ? target->GetHeight() : 0;
    out.hdr = camera->GetHDR();
    return true;
}

// True means the grab has to be made: either there is no camera to describe, or PrepareGrabPass
// returned 0 for this texture name and camera.
bool PassNeedsGrab(GrabPassCache& cache, const ShaderLabPass& pass, const Camera* camera)
{
    GrabPassCamera grab;
    if (!FillGrabPassCamera(camera, grab))
        return true;
    return PrepareGrabPass(cache, pass.grabTextureName, grab) == 0;
}

bool QueryCurrentGrabPassCamera(GrabPassCamera* out)
{
    CameraManager* manager = GetCameraManagerPtr();
    return out && manager && FillGrabPassCamera(manager->GetCurrentCamera(), *out);
}

// Cuts [0, count) into consecutive ranges of equal size, the last one taking the rest. 10 items
// for 4 jobs give 10 / 4 + 1 = 3 per range: [0,3), [3,6), [6,9), [9,10). The returned size lets a
// caller find the range of item i as i / size.
uint32_t SplitRenderJobRanges(uint32_t count, int32_t jobs, int32_t minItems, dynamic_array<RenderJobRange>& out)
{
    const uint32_t wanted = jobs > 0 ? uint32_t(jobs) : 1u;
    const uint32_t least = minItems > 0 ? uint32_t(minItems) : 1u;
    // The added 1 makes up for the division rounding down, so there are no more ranges than jobs,
    // though there may be fewer: 8 items for 4 jobs give ranges of 3, 3 and 2. A larger minimum
    // cuts the number further.
    const uint32_t perJob = std::max(least, count / wanted + 1u);
    out.clear();
    uint32_t start = 0;
    // The body runs once even for a count of 0, so the output holds at least one range, here the
    // empty [0,0).
    do
    {
        // Comparing what is left, rather than `start + perJob`, keeps the sum from overflowing
        // near the top of the 32-bit range.
        const uint32_t end = count - start > perJob ? start + perJob : count;
        out.push_back({start, end});
        start = end;
    } while (start < count);
    return perJob;
}

// Must run before SetNodeLightmapScaleOffsets, which uses the batcher stored here and trusts
// `defaultApplied`. The unit value is scale 1 and offset 0. Nothing is flushed, so nodes still
// pending would draw with it.
void StartLightmapScaleOffsetState(LightmapScaleOffsetState& state, RenderBatcher& batcher)
{
    state.batcher = &batcher;
    const Vector4f unit(1.0f, 1.0f, 0.0f, 0.0f);
    batcher.SetBuiltinVectorForNextDraw(BuiltinIndex::kLightmapST, unit);
    batcher.SetBuiltinVectorForNextDraw(BuiltinIndex::kDynamicLightmapST, unit);
    state.defaultApplied = true;
}

// Call this before adding the node. Neighbouring nodes without a lightmap share the unit value and
// can stay in one run, while each lightmapped node ends the pending run because its scale and
// offset are its own.
void SetNodeLightmapScaleOffsets(LightmapScaleOffsetState& state, const RenderNode& node)
{
    // Indices above 0xFFFD mean no lightmap, and one valid index, static or dynamic, is enough to
    // need the values. Nodes with a static batch sub-mesh count, or with no renderer, take the
    // unit value whatever their indices say.
    const bool noLightmap = (node.lightmapIndex > 0xFFFD && node.lightmapIndexDynamic > 0xFFFD) ||
                            node.subMeshCount != 0 || node.renderer == nullptr;
    if (noLightmap && state.defaultApplied)
        return;
    // The setters below write to the device at once, so the pending nodes have to be drawn first
    // or they would pick up this node's values.
    state.batcher->Flush();
    if (noLightmap)
    {
        const Vector4f unit(1.0f, 1.0f, 0.0f, 0.0f);
        state.batcher->SetBuiltinVectorForNextDraw(BuiltinIndex::kLightmapST, unit);
        state.batcher->SetBuiltinVectorForNextDraw(BuiltinIndex::kDynamicLightmapST, unit);
        state.defaultApplied = true;
        return;
    }
    state.batcher->SetBuiltinVectorForNextDraw(BuiltinIndex::kLightmapST, node.renderer->GetLightmapST());
    state.batcher->SetBuiltinVectorForNextDraw(BuiltinIndex::kDynamicLightmapST, node.renderer->GetLightmapSTDynamic());
    // Makes the next node without a lightmap write the unit value again instead of inheriting this
    // one.
    state.defaultApplied = false;
}

void SetWorldTransformSign(GfxDevice& device, bool negative)
{
    // Looked up on the first call and kept, including a negative result, after which the function
    // does nothing.
    static const int32_t s_Index = FindBuiltinVectorParam("orvex_WorldTransformParams");
    if (s_Index < 0)
        return;
    // Read, changed and written back so that x, y and z keep what was set before; only w carries
    // the sign.
    Vector4f params = device.GetBuiltinVectorParam(s_Index);
    params.w = negative ? -1.0f : 1.0f;
    device.SetBuiltinVectorParam(s_Index, params);
}

void SetNodeLightmapMatrix(const RenderNode& node, GfxDevice& device)
{
    static const int32_t s_Index = FindBuiltinMatrixParam("orvex_LightmapMatrix");
    if (s_Index < 0)
        return;
    // Nodes without a static lightmap still write the identity, so that the matrix of an earlier
    // node does not stay in force.
    Matrix4x4f m = Matrix4x4f::identity;
    if (node.lightmapIndex <= 0xFFFD && node.subMeshCount == 0 && node.renderer)
    {
        // Scale goes on the diagonal and offset in the last column, giving u * x + z and v * y +
        // w. With (0.5, 0.5, 0.25, 0), u = 1 lands at 0.75.
        const Vector4f& st = node.renderer->GetLightmapST();
        m.Get(0, 0) = st.x;
        m.Get(1, 1) = st.y;
        m.Get(0, 3) = st.z;
        m.Get(1, 3) = st.w;
    }
    device.SetBuiltinMatrixParam(s_Index, m);
}

void CaptureSceneLightingEnvironment(SceneLightingEnvironment& out)
{
    // Lighting fills it from the scene's render settings; without lighting
    // ambient is black and there are no probes.
    GetForwardLightingServices().captureLightingEnvironment(out);
}

namespace
{
// The camera pointer serves only as an identity to compare. Entries must be forgotten before the
// camera's address is reused, or a new camera there would receive them. `userData` is passed
// through and never freed here.
struct StageCallbackEntry
{
    const Camera* camera;
    int32_t stage;
    CameraStageCallback callback;
    void* userData;
};
dynamic_array<StageCallbackEntry>& StageCallbackTable()
{
    static dynamic_array<StageCallbackEntry> s_Table(kMemRenderer);
    return s_Table;
}
} // namespace

// A null callback or a stage outside 0 to 2 is ignored without notice. Duplicates are kept, so a
// callback added twice runs twice, in the order added.
void AddCameraStageCallback(const Camera& camera, int32_t stage, CameraStageCallback callback, void* userData)
{
    if (callback && stage >= 0 && stage <= 2)
        StageCallbackTable().push_back({&camera, stage, callback, userData});
}

void CallCameraStageCallbacks(Camera& camera, int32_t stage)
{
    dynamic_array<StageCallbackEntry>& table = StageCallbackTable();
    // By index: a callback may add another, which then runs too.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].camera == &camera && table[i].stage == stage)
        {
            // Copied because a callback that adds another can make the table grow and move its
            // storage, leaving a reference into it dangling.
            const StageCallbackEntry entry = table[i];
            entry.callback(camera, entry.userData);
        }
}

void ForgetCameraStageCallbacks(const Camera& camera)
{
    // Only a camera that has callbacks writes the table: the destructor's
    // call for a camera already cleaned up (on the batch-delete thread) reads
    // it and leaves it as it is.
    dynamic_array<StageCallbackEntry>& table = StageCallbackTable();
    // Entries are closed up in place and keep their order: forgetting A in A, B, A, C moves B and
    // C to the front and leaves `kept` at 2.
    size_t kept = 0;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].camera != &camera)
        {
            // As long as nothing has been removed the two indices are equal and no entry is
            // written.
            if (kept != i)
                table[kept] = table[i];
            ++kept;
        }
    if (kept != table.size())
        table.resize_uninitialized(kept);
}

// Three events also have a callback stage: 0 before forward alpha, 1 before forward opaque and 2
// after forward alpha. Other events go straight to the command buffers.
void ExecuteCameraRenderEvent(Camera& camera, CameraRenderEvent event, ShaderPassContext& passContext,
                              const RenderNodeQueue* nodes)
{
    if (event == kPostForwardAlpha)
        CallCameraStageCallbacks(camera, 2);
    else if (event == kPreForwardAlpha)
        CallCameraStageCallbacks(camera, 0);
    else if (event == kPreForwardOpaque)
        CallCameraStageCallbacks(camera, 1);
    // Asked after the callbacks have run, so the answer reflects what they did to the camera.
    if (CameraHasCommandBuffers(camera))
        GetCameraCommandBuffers(camera).Execute(int(event), 0xFFFFFFFFu, passContext, nodes);
}

RenderBatcher::RenderBatcher(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, uint8_t passOption)
    : m_Queue(queue), m_Pending(kMemTempJobAlloc), m_DynamicBatching(dynamicBatching),
      m_Instancing(instancing && IsInstancingSupported()), m_PassOption(passOption), m_Sheet(kMemTempAlloc)
{
    // Only a starting capacity; Add does not flush when a run reaches 128 nodes.
    m_Pending.reserve(128);
}

// Draws nothing, so nodes still pending are lost unless Flush is called before the batcher goes
// away.
RenderBatcher::~RenderBatcher() = default;

// Sets the instancing keywords, applies the pass, then derives the per-instance layout and pass
// flags that Add and RenderNodes consult. It does not flush: nodes pending from the previous pass
// would be drawn under this one, so call Flush first.
uint32_t RenderBatcher::ApplyPass(ShaderPassContext& passContext, SharedMaterialData& material, Shader* shader,
                                  int32_t subShader, int32_t passIndex, uint8_t nodeBatchFlags, bool multiPass)
{
    const bool instancing = m_Instancing && (material.flags & SharedMaterialData::kInstancingVariants) &&
                            PassHasInstancedVariant(shader, subShader, passIndex);
    // Instancing needs all four to agree: the batcher, the material, the pass's variants and the
    // node. Of the two keywords at most one ends up enabled, and both are set either way because
    // the context keeps them from earlier passes.
    const bool instanceNode = instancing && (nodeBatchFlags & kNodeBatchInstancing);
    if (instanceNode)
    {
        passContext.keywords.Enable(kKeywordInstancingOn);
        passContext.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    else
    {
        passContext.keywords.Disable(kKeywordInstancingOn);
        if (nodeBatchFlags & kNodeBatchProceduralInstancing)
            passContext.keywords.Enable(kKeywordProceduralInstancingOn);
        else
            passContext.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    // The keywords must be settled by now, since the context carries them into the choice of
    // program.
    m_PassResult =
        ApplySharedMaterialPass(material, passContext, shader, subShader, passIndex, nullptr, nullptr, m_Grabs);
    m_InstancingActive = instanceNode && m_PassResult != kPassNotApplied;
    m_InstancingBits = uint8_t(nodeBatchFlags & (kNodeBatchInstancing | kNodeBatchProceduralInstancing));
    m_Context.props = nullptr;
    if (m_InstancingActive)
    {
        // The per-instance layout follows the bound programs: rebuilt only
        // when one of the six stages' parameters changed; the material's
        // values stand in for what a renderer does not give.
        const GfxDevice& device = GetGfxDevice();
        const GpuProgramParameters* sources[6];
        bool changed = false;
        for (int i = 0; i < 6; ++i)
        {
            // Read only after the pass is applied, when the device holds the new programs.
            // Parameters are compared by address, not by content.
            sources[i] = device.GetBoundParameters(i);
            changed |= sources[i] != m_InstancingSources[i];
        }
        if (changed)
        {
            m_Props.Build(sources);
            std::copy(sources, sources + 6, m_InstancingSources);
        }
        // Set even when the layout is reused, because two materials can share programs but not
        // values. The layout keeps a pointer, so the material must outlive its use.
        m_Props.fallbackSheet = &material.properties;
        if (m_Props.GetMaxInstances() > 0)
            m_Context.props = &m_Props;
    }
    else
        ClearInstancingLayout();
    // Takes two bits of `m_PassFlags`: bit 0 says the pass applied, bit 1 that it is one of
    // several, bits 2 and 3 hold this value. An applied multi-pass draw with a value of 2 gives 1
    // + 2 + 8 = 11.
    int32_t disableBatching = 0;
    if (shader && shader->GetShaderLabShader())
        disableBatching = shader->GetShaderLabShader()->disableBatching & 3;
    // Every program of ours takes its world matrix per draw, so any applied
    // pass can draw a batch built by the node's own batch callback.
    m_PassFlags = uint8_t((m_PassResult != kPassNotApplied ? 1 : 0) | (multiPass ? 2 : 0) | (disableBatching << 2));
    return m_PassResult;
}

// Clearing the remembered sources along with the layout makes the next instanced pass see a change
// and build it afresh, rather than trust a layout that has been reset.
void RenderBatcher::ClearInstancingLayout()
{
    m_Props.Reset();
    std::fill(m_InstancingSources, m_InstancingSources + 6, nullptr);
    m_Context.props = nullptr;
}

void RenderBatcher::ApplySheet()
{
    if (!m_Sheet.HasDynamicProperties() && m_Sheet.GetEntryCount() == 0)
        return;
    // Values recorded as dynamic properties have to be moved into the sheet proper before the
    // device reads it.
    m_Sheet.FlushPendingProperties();
    GetGfxDevice().ApplyShaderProperties(m_Sheet);
    // Each recorded value is applied once; without the clear it would be applied again for later
    // nodes that never asked for it.
    m_Sheet.Clear(true);
}

void RenderBatcher::Add(uint32_t nodeIndex, uint32_t subMesh)
{
    if (m_PassResult == kPassNotApplied)
    {
        // Nothing draws: the values recorded for it go too.
        m_Sheet.FlushPendingProperties();
        m_Sheet.Clear(true);
        return;
    }
    // This comes before any flush below, so the recorded values reach the device while older nodes
    // may still be pending. Whoever records values flushes first, as SetNodeLightmapScaleOffsets
    // does.
    ApplySheet();
    const RenderNode& node = m_Queue.nodes[nodeIndex];
    // A run is drawn through its first node's batch callback, so every node in it must share the
    // callbacks and flags.
    if (node.drawCallback != m_SingleCallback || node.batchDrawCallback != m_BatchCallback ||
        node.nodeFlags != m_BatchKey)
    {
        Flush();
        m_SingleCallback = node.drawCallback;
        m_BatchCallback = node.batchDrawCallback;
        m_BatchKey = node.nodeFlags;
    }
    // A value of 1 stops batching for the whole shader, 2 only for nodes that are in a LOD fade. A
    // node with `lodFade` 0 still batches under 2.
    const int32_t disable = (m_PassFlags >> 2) & 3;
    const bool batchable = (m_DynamicBatching || m_InstancingActive) && node.batchDrawCallback && (m_PassFlags & 1) &&
                           disable != 1 && !(disable == 2 && node.lodFade != 0.0f);
    // Through per-instance arrays a node whose own sheet cannot feed them
    // (buffers, arrays, a kind the programs do not declare) is drawn alone;
    // one whose textures differ from the pending nodes' starts a new run.
    const bool arrays = IsPropertyInstancing();
    const bool fits = !arrays || m_Props.IsCompatibleSharingTextures(node.propertySheet, node.propertySheet);
    if (!batchable || !fits)
    {
        // Drawing the pending run first keeps the nodes in the order they were added.
        Flush();
        m_PropertyHash = PropertyHashOf(node);
        const RenderNodeBatchEntry one = {nodeIndex, subMesh};
        RenderNodes(&one, 1);
        return;
    }
    // The comparison is against the run's first node, whose hash stands for the whole run. Nodes
    // that joined with another hash do not change it.
    if (!m_Pending.empty() && PropertyHashOf(node) != m_PropertyHash &&
        (!arrays ||
         !m_Props.IsCompatibleSharingTextures(node.propertySheet, m_Queue.nodes[m_Pending[0].nodeIndex].propertySheet)))
        Flush();
    if (m_Pending.empty())
        m_PropertyHash = PropertyHashOf(node);
    m_Pending.push_back({nodeIndex, subMesh});
}

// Tells whether a node can follow the pending ones under the pass as applied. It covers the
// instancing bits and properties only; differing callbacks or flags are left to Add, which starts
// a new run for them.
bool RenderBatcher::CanJoin(const RenderNode& node) const
{
    // The keywords were chosen for these bits, so a node with others needs the pass applied again.
    // Add does not check this itself.
    if (m_InstancingActive &&
        (node.batchFlags & (kNodeBatchInstancing | kNodeBatchProceduralInstancing)) != m_InstancingBits)
        return false;
    if (m_Pending.empty() || PropertyHashOf(node) == m_PropertyHash)
        return true;
    // Through per-instance arrays each instance brings its own values,
    // so differing per-renderer properties join when they all fit the
    // arrays; otherwise instances carry only their transforms and
    // colours, and the properties must be the same for all.
    return IsPropertyInstancing() &&
           m_Props.IsCompatibleSharingTextures(node.propertySheet, m_Queue.nodes[m_Pending[0].nodeIndex].propertySheet);
}

void RenderBatcher::Flush()
{
    if (m_Pending.empty())
        return;
    RenderNodes(m_Pending.data(), uint32_t(m_Pending.size()));
    // Cleared only after the draw, which reads the entries straight from this storage.
    m_Pending.clear();
}

void RenderBatcher::RenderNodes(const RenderNodeBatchEntry* entries, uint32_t count)
{
    if (count == 0 || m_PassResult == kPassNotApplied)
        return;
    const RenderNode& first = m_Queue.nodes[entries[0].nodeIndex];
    // The instanced program draws only through the batch callback, also one node.
    if ((count == 1 && !m_InstancingActive) || !first.batchDrawCallback)
    {
        // Nodes drawn singly each set their own world matrix before their callback runs; one
        // without a callback is skipped and the rest still draw.
        for (uint32_t i = 0; i < count; ++i)
        {
            const RenderNode& node = m_Queue.nodes[entries[i].nodeIndex];
            if (!node.drawCallback)
                continue;
            GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            node.drawCallback(m_Queue, int32_t(entries[i].nodeIndex), m_PassResult, int32_t(entries[i].subMesh));
        }
        return;
    }
    // The request points at the caller's entries, which are valid only during the call. In a
    // multi-pass draw bit 1 is set, so both dynamic and plain batching are turned off.
    BatchDrawRequest request;
    request.entries = entries;
    request.count = count;
    request.dynamicBatching = uint8_t(m_DynamicBatching && (m_PassFlags & 2) == 0);
    request.passOption = 0;
    request.plainBatching = uint8_t(m_PassOption == 0 && (m_PassFlags & 2) == 0);
    request.instancingLayout = m_InstancingActive ? &m_Context : nullptr;
    first.batchDrawCallback(m_Queue, request, m_PassResult);
}

// Afterwards the batcher's state is that of this lone pass, so apply the wanted pass again before
// adding more nodes.
void RenderBatcher::ApplyPassAndRenderNode(ShaderPassContext& passContext, SharedMaterialData& material, Shader* shader,
                                           int32_t subShader, int32_t passIndex, uint32_t nodeIndex, uint32_t subMesh)
{
    // Pending nodes belong to the pass applied earlier and must be drawn before it is replaced.
    Flush();
    // Drawn alone: never instanced.
    passContext.keywords.Disable(kKeywordInstancingOn);
    ClearInstancingLayout();
    const uint32_t result = ApplyPass(passContext, material, shader, subShader, passIndex, 0, true);
    // Done before the result is checked, so the recorded values are used up even when nothing
    // draws and cannot leak into a later node.
    ApplySheet();
    if (result == kPassNotApplied)
        return;
    const RenderNodeBatchEntry one = {nodeIndex, subMesh};
    RenderNodes(&one, 1);
}

// Takes effect at once and is not recorded for the next draw; pending nodes will draw with it
// unless they are flushed first.
void RenderBatcher::SetBuiltinVector(int32_t index, const Vector4f& value)
{
    GetGfxDevice().SetBuiltinVectorParam(index, value);
}

void RenderBatcher::SetBuiltinVectorForNextDraw(int32_t index, const Vector4f& value)
{
    // Written twice on purpose: to the device now, and to the sheet so that it is applied again
    // just before the node is added, after any pass applied in between.
    GetGfxDevice().SetBuiltinVectorParam(index, value);
    FastPropertyName name;
    name.index = int32_t(kPropertyNameVectorBit | uint32_t(index));
    const float v[4] = {value.x, value.y, value.z, value.w};
    DynamicPropertySheet::SetVector(m_Sheet, name, v, 0);
}

void RenderBatcher::SetBuiltinMatrix(int32_t index, const Matrix4x4f& value)
{
    GetGfxDevice().SetBuiltinMatrixParam(index, value);
}

void RenderBatcher::SetBuiltinTexture(int32_t index, TextureID texture, int32_t dimension)
{
    GetGfxDevice().SetBuiltinTextureParam(index, texture, dimension);
}

// ---------------------------------------------------------------- light scissor

LightScissorRects ComputeLightScissorRects(const float rects[2][4], bool perEye, const RectInt& viewport)
{
    LightScissorRects out;
    // For an odd width the right eye takes the extra pixel: 101 splits into 50 for the left and 51
    // for the right, so the halves cover the viewport without a gap.
    const int32_t leftWidth = perEye ? viewport.width / 2 : viewport.width;
    const RectInt area[2] = {{viewport.x, viewport.y, leftWidth, viewport.height},
                             {viewport.x + leftWidth, viewport.y, viewport.width - leftWidth, viewport.height}};
    for (int32_t e = 0; e < 2; ++e)
    {
        // Without per-eye areas both rounds use the first area and rectangle, so both results are
        // filled and equal.
        const RectInt& a = area[perEye ? e : 0];
        const float* r = rects[perEye ? e : 0];
        // Low edges round down and high edges round up, so pixels partly covered stay inside. On
        // an area of 0 to 100, a start of 0.255 and width of 0.5 give 25 and 76. The clamp needs
        // an area whose size is not negative.
        auto edge = [](int32_t origin, int32_t size, float f, bool up)
        {
            const float p = float(origin) + f * float(size);
            const int32_t v = int32_t(up ? std::ceil(p) : std::floor(p));
            return std::clamp(v, origin, origin + size);
        };
        const int32_t x0 = edge(a.x, a.width, r[0], false), x1 = edge(a.x, a.width, r[0] + r[2], true);
        const int32_t y0 = edge(a.y, a.height, r[1], false), y1 = edge(a.y, a.height, r[1] + r[3], true);
        // A rectangle of negative extent becomes empty instead of passing a negative size on.
        out.eye[e] = RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // The combined rectangle spans both eyes and whatever lies between them: 10 to 40 and 120 to
    // 150 combine to 10 to 150.
    const RectInt& l = out.eye[0];
    const RectInt& r = out.eye[perEye ? 1 : 0];
    const int32_t x0 = std::min(l.x, r.x), y0 = std::min(l.y, r.y);
    const int32_t x1 = std::max(l.x + l.width, r.x + r.width), y1 = std::max(l.y + l.height, r.y + r.height);
    out.combined = RectInt{x0, y0, x1 - x0, y1 - y0};
    return out;
}

void SetLightScissor(const float rects[2][4], bool perEye, const RectInt& viewport, GfxDevice& device)
{
    const LightScissorRects s = ComputeLightScissorRects(rects, perEye, viewport);
    if (perEye)
        device.SetStereoScissorRects(s.eye[0], s.eye[1]);
    device.SetScissorRect(s.combined);
}

// Reduces the two eye rectangles to what the stereo mode needs, rewriting `rects[0]` in place, so
// the caller's array may differ afterwards. Without stereo it is used as given.
void SetCameraLightScissor(const Camera* camera, float rects[2][4], const RectInt& viewport, GfxDevice& device)
{
    const bool stereo = camera && camera->IsStereoEnabled();
    const int32_t singlePass = device.GetSinglePassStereo();
    const bool perEye = stereo && singlePass == 1;
    if (stereo && singlePass == 0 && camera->GetStereoEye() == 1)
    {
        // One eye at a time: the right eye's render takes its own rectangle.
        for (int32_t i = 0; i < 4; ++i)
            rects[0][i] = rects[1][i];
    }
    else if (stereo && (singlePass == 2 || singlePass == 3))
    {
        // Both eyes share the whole viewport: the scissor spans both rectangles.
        const float x0 = std::fmin(rects[0][0], rects[1][0]), y0 = std::fmin(rects[0][1], rects[1][1]);
        // The far edges are compared, not the widths: 0.1 to 0.4 and 0.3 to 0.6 give 0.1 to 0.6, a
        // width of 0.5. Only `rects[0]` needs the result, since it alone is read when areas are
        // not per eye.
        const float x1 = std::fmax(rects[0][0] + rects[0][2], rects[1][0] + rects[1][2]);
        const float y1 = std::fmax(rects[0][1] + rects[0][3], rects[1][1] + rects[1][3]);
        rects[0][0] = x0;
        rects[0][1] = y0;
        rects[0][2] = x1 - x0;
        rects[0][3] = y1 - y0;
    }
    SetLightScissor(rects, perEye, viewport, device);
}

// Takes the state the caller saved before setting a light's scissor; `rect` is ignored when the
// scissor was off.
void RestoreScissor(bool enabled, const RectInt& rect, GfxDevice& device)
{
    if (enabled)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
