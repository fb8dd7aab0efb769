// Sections: the buffer and its references, target resolution, replay,
// event lists, the cameras' lists. Recording is in RenderingCommandBufferRecording.cpp.
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/commandbuffers/CommandMeshRenderers.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/ImageEffects.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/Object.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureCopy.h"

namespace
{
// Reports a text once per distinct message (known by its hash).
void ReportOnce(const char* message, int32_t mode)
{
    // The hashes are kept for the whole run, so a failure repeated every frame is logged once. A
    // text that differs only in a name or number hashes differently and is reported as well.
    static dynamic_array<uint32_t> s_Reported(kMemRenderer);
    // This is FNV-1a: each byte is xored in and the result multiplied by a prime, with unsigned
    // arithmetic wrapping on overflow.
    uint32_t hash = 2166136261u;
    for (const char* c = message; *c; ++c)
        hash = (hash ^ uint8_t(*c)) * 16777619u;
    for (uint32_t h : s_Reported)
        if (h == hash)
            return;
    s_Reported.push_back(hash);
    LogReport(message, 0, __FILE__, __LINE__, mode);
}

// Reads the stream as it was written: records at 4-byte boundaries, pointers at 8.
class StreamReader
{
public:
    // Keeps a bare pointer into the stream, so the stream must not grow or be cleared while a
    // reader is in use.
    StreamReader(const dynamic_array<uint8_t>& stream) : m_Data(stream.data()), m_Size(stream.size()) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    template <typename T> T Read()
    {
        // A read past the end answers a zero value but still moves on, so a stream cut short ends
        // the replay. With 10 bytes and the position at 8, an int32 would need 12: it reads as 0,
        // the position becomes 12 and AtEnd is true.
        T value{};
        if (m_Position + sizeof(T) <= m_Size)
            std::memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return value;
    }
    // Answers a pointer into the stream rather than a copy, or null when fewer than `size` bytes
    // are left. The position moves on in both cases.
    const uint8_t* ReadBytes(size_t size)
    {
        const uint8_t* p = m_Position + size <= m_Size ? m_Data + m_Position : nullptr;
        m_Position += size;
        return p;
    }
    // The padding depends on the offset from the stream's start, so the recording side must pad in
    // the same way. On a 64-bit build a pointer due at offset 20 is read from 24, and the position
    // ends at 32.
    template <typename T> T* ReadPointer()
    {
        Align(8);
        return Read<T*>();
    }
    // Rounds up to the next multiple: 13 with alignment 4 gives (13 + 3) / 4 * 4 = 16, while 16
    // stays 16.
    void Align(size_t alignment) { m_Position = (m_Position + alignment - 1) / alignment * alignment; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Objects are recorded by instance id and looked up again at replay, so what was recorded may no
// longer be there. Id 0 stands for none and is not looked up. Callers must expect null.
template <typename T> T* ResolveObject(int32_t instanceId)
{
    return instanceId != 0 ? dynamic_object_cast<T>(InstanceIDToObject(instanceId)) : nullptr;
}
} // namespace

// ---- the buffer and its references

RenderingCommandBuffer::RenderingCommandBuffer(const char* name) : m_Name(name, kMemRenderer) {}

// Copies the recording only. Borrowed temporaries, built-in targets, render nodes and the
// reference count belong to one buffer and start afresh in the copy.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : m_Name(other.m_Name), m_Stream(other.m_Stream), m_RenderTextureIds(other.m_RenderTextureIds),
      m_MaterialIds(other.m_MaterialIds), m_TextureIds(other.m_TextureIds), m_RendererEntries(other.m_RendererEntries),
      m_PropertySheets(other.m_PropertySheets)
{
    // Copies share the property sheets.
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->AddRef();
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Clear empties the node queue but keeps it for the next replay; the queue object itself is
    // deleted only here.
    Clear();
    if (m_Nodes)
        DeleteWithLabel(m_Nodes, kMemRenderer);
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means that the last holder has let
    // go. The buffer must have been allocated under kMemRenderer, and a caller must not touch it
    // after giving up its reference.
    if (m_RefCount.fetch_sub(1) == 1)
        DeleteWithLabel(this, kMemRenderer);
}

// A null texture is recorded as id 0 and gets an index like any other, unlike AddMaterial and
// AddTexture, which answer -1. The same texture added twice shares one index.
int32_t RenderingCommandBuffer::AddRenderTexture(RenderTexture* texture)
{
    const int32_t id = texture ? texture->GetInstanceID() : 0;
    for (size_t i = 0; i < m_RenderTextureIds.size(); ++i)
        if (m_RenderTextureIds[i] == id)
            return int32_t(i);
    m_RenderTextureIds.push_back(id);
    return int32_t(m_RenderTextureIds.size() - 1);
}

// The stream stores the index answered here in place of a pointer, and Execute resolves the whole
// list once per replay. With ids 40 and 52 recorded, adding 52 again answers 1 and adding 77
// answers 2.
int32_t RenderingCommandBuffer::AddMaterial(Material* material)
{
    if (!material)
        return -1;
    const int32_t id = material->GetInstanceID();
    for (size_t i = 0; i < m_MaterialIds.size(); ++i)
        if (m_MaterialIds[i] == id)
            return int32_t(i);
    m_MaterialIds.push_back(id);
    return int32_t(m_MaterialIds.size() - 1);
}

// Works like AddMaterial. For a copy command, -1 makes the replay fall back to the target
// identifier written beside the index.
int32_t RenderingCommandBuffer::AddTexture(Texture* texture)
{
    if (!texture)
        return -1;
    const int32_t id = texture->GetInstanceID();
    for (size_t i = 0; i < m_TextureIds.size(); ++i)
        if (m_TextureIds[i] == id)
            return int32_t(i);
    m_TextureIds.push_back(id);
    return int32_t(m_TextureIds.size() - 1);
}

// Entries are not merged: each call adds one, even for the same mesh. PrepareRendererEntries
// pushes one node index per entry in the same order, so the index answered here also finds the
// entry's node in m_NodeIndices.
int32_t RenderingCommandBuffer::AddRendererEntry(Renderer* renderer, Mesh* mesh, int32_t materialIndex, bool instanced,
                                                 bool indirect)
{
    RendererEntry entry{};
    entry.rendererId = renderer ? renderer->GetInstanceID() : 0;
    entry.meshId = mesh ? mesh->GetInstanceID() : 0;
    entry.materialIndex = materialIndex;
    // Bit 0 marks an instanced draw and bit 1 an indirect one. The replay looks at bit 1 only when
    // bit 0 is set, so an indirect draw must be recorded with both, giving flags 3.
    entry.flags = uint8_t((instanced ? 1 : 0) | (indirect ? 2 : 0));
    m_RendererEntries.push_back(entry);
    return int32_t(m_RendererEntries.size() - 1);
}

int32_t RenderingCommandBuffer::AddPropertySheet(const ShaderPropertySheet* properties)
{
    if (!properties)
        return -1;
    // The properties are copied, so the caller may change or free its own sheet after recording.
    // This list holds the new sheet's first reference until Clear drops it.
    m_PropertySheets.push_back(NewWithLabel(ShaderPropertySheet, kMemRenderer, *properties, kMemRenderer));
    return int32_t(m_PropertySheets.size() - 1);
}

void RenderingCommandBuffer::Clear()
{
    // What the last replay left behind goes along with the recording, so no node index outlives
    // the entries it was made for.
    ReleaseFrameResources();
    m_Stream.clear();
    m_RenderTextureIds.clear();
    m_MaterialIds.clear();
    m_TextureIds.clear();
    m_RendererEntries.clear();
    // Released rather than deleted, as copies of the buffer share the same sheets.
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->Release();
    m_PropertySheets.clear();
}

void RenderingCommandBuffer::ReleaseNodes()
{
    if (m_Nodes)
    {
        // The nodes are released before the pages are cleared, because their customData points
        // into those pages.
        m_Nodes->ReleaseNodes();
        m_Nodes->customDataPages.Clear();
    }
    // The indices go too, or nodeAt would answer positions in an emptied queue.
    m_NodeIndices.clear();
}

// Execute does not call this when it ends. The temporaries, targets and nodes of a replay stay
// until Clear, or the event lists' own ReleaseFrameResources, gives them up.
void RenderingCommandBuffer::ReleaseFrameResources()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        for (const TempRT& t : m_TempRTs)
            pool->ReleaseTempBuffer(t.texture);
    m_TempRTs.clear();
    // Null marks the buffer as not set up for execution; FindTempRTPair reports that state and
    // ResolveTarget skips its search by name.
    m_ActiveTempRTs = nullptr;
    for (RenderTexture*& entry : m_BuiltinTargets)
        entry = nullptr;
    ReleaseNodes();
}

// Takes a snapshot at the start of a replay, before any command has changed the active target.
// Type 1 is not served from it: ResolveTarget asks for the active texture anew each time, so that
// type follows the commands.
void RenderingCommandBuffer::FillBuiltinTargets()
{
    for (RenderTexture*& entry : m_BuiltinTargets)
        entry = nullptr;
    CameraManager& manager = GetCameraManager();
    Camera* camera = manager.GetCurrentCamera();
    // Without a current camera every slot stays null. Of the built-in types only 1 and 2 then
    // still resolve, type 2 as the back buffer.
    if (!camera)
        return;
    m_BuiltinTargets[1] = RenderTexture::GetActiveTexture(0);
    m_BuiltinTargets[2] = dynamic_object_cast<RenderTexture>(camera->GetTargetTexture());
    m_BuiltinTargets[3] = camera->GetDepthTexture();
    m_BuiltinTargets[4] = camera->GetDepthNormalsTexture();
    // The types from 5 up are the camera stack's temporaries, so without a current stack state
    // they stay null and ResolveTarget reports them.
    if (const CameraStackRenderingState* stack = manager.GetCurrentStackState())
        for (int32_t type = 5; type < kBuiltinTargetCount; ++type)
            m_BuiltinTargets[type] = stack->GetTemporarySlot(type);
}

// Usable from the start of Execute until the frame resources are released. The pointer goes into
// the live list, so it must not be kept across a command that takes or releases a temporary. A
// name that is not in the list answers null without a message.
const RenderingCommandBuffer::TempRT* RenderingCommandBuffer::FindTempRTPair(int32_t nameId) const
{
    if (!m_ActiveTempRTs)
    {
        // The readable name is wanted only for the message; the lookup itself compares ids.
        FastPropertyName name;
        name.index = nameId;
        char message[512];
        std::snprintf(message, sizeof(message),
                      "CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for execution "
                      "(m_ActiveTempRTs is NULL)",
                      m_Name.c_str(), name.GetName());
        LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingError);
        return nullptr;
    }
    for (const TempRT& t : *m_ActiveTempRTs)
        if (t.nameId == nameId)
            return &t;
    return nullptr;
}

// ---- target resolution

bool RenderingCommandBuffer::ResolveTarget(const RenderTargetIdentifier& t, const char* label, RenderTexture** out)
{
    // True means that `*out` is settled, though it may be null, which stands for the back buffer.
    // False means that the target was not found and the caller has to do without it. The forms are
    // tried in a fixed order: the built-in types, then the recorded list, then the temporaries by
    // name.
    char message[512];
    if (t.type == 1)
    {
        *out = RenderTexture::GetActiveTexture(0);
        return true;
    }
    if (t.type >= 2 && t.type <= 19)
    {
        // The camera's own target may be none: the back buffer.
        RenderTexture* builtin = m_BuiltinTargets[t.type];
        if (builtin || t.type == 2)
        {
            *out = builtin;
            return true;
        }
        std::snprintf(message, sizeof(message),
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", t.type,
                      m_Name.c_str(), label);
        ReportOnce(message, kLogModeScriptingWarning);
        return false;
    }
    // A name of -1 marks a target recorded as a texture, found through listIndex. Id 0, which
    // AddRenderTexture stores for a null texture, ends as false here. This form fails without a
    // message.
    if (t.nameId == -1)
    {
        if (t.listIndex < 0 || size_t(t.listIndex) >= m_RenderTextureIds.size())
            return false;
        *out = ResolveObject<RenderTexture>(m_RenderTextureIds[size_t(t.listIndex)]);
        return *out != nullptr;
    }
    // The first match answers, so if a name was taken twice without a release, the entry nearer
    // the front is the one used.
    if (m_ActiveTempRTs)
        for (const TempRT& temp : *m_ActiveTempRTs)
            if (temp.nameId == t.nameId)
            {
                *out = temp.texture;
                return true;
            }
    FastPropertyName name;
    name.index = t.nameId;
    std::snprintf(message, sizeof(message),
                  "CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                  m_Name.c_str(), label);
    ReportOnce(message, kLogModeScriptingWarning);
    return false;
}

// ---- replay

void RenderingCommandBuffer::PrepareRendererEntries(const dynamic_array<Material*>& materials)
{
    // Nodes of an earlier replay of the same frame go first.
    ReleaseNodes();
    // A buffer without draws may never get a queue, so m_Nodes can be null during replay. The draw
    // cases reach it only with an index from nodeAt, which answers -1 while there are no entries.
    if (m_RendererEntries.empty())
        return;
    // The entries' nodes live in the buffer's own queue rather than the
    // camera's: the camera's queue is read by its sorting and render jobs
    // while events replay, and must not grow under them.
    if (!m_Nodes)
        m_Nodes = NewWithLabel(RenderNodeQueue, kMemRenderer, kMemCamera);
    RenderNodeQueue& queue = *m_Nodes;
    // The nodes' custom data is carved from the queue's own pages, so it lasts until ReleaseNodes
    // clears them.
    RenderNodePages pages(queue.customDataPages);
    char message[512];
    // Each pass of the loop pushes exactly one node and one index, whether or not the entry can be
    // drawn. That keeps entry i at m_NodeIndices[i], which the draw commands rely on.
    for (const RendererEntry& entry : m_RendererEntries)
    {
        Material* material = entry.materialIndex >= 0 && size_t(entry.materialIndex) < materials.size()
                                 ? materials[size_t(entry.materialIndex)]
                                 : nullptr;
        Renderer* renderer = ResolveObject<Renderer>(entry.rendererId);
        Mesh* mesh = ResolveObject<Mesh>(entry.meshId);
        // The slot is pushed before it is known who will fill it, and its position is handed on in
        // the request.
        const size_t at = queue.nodes.size();
        RenderNode blank;
        // Zeroed because the plain mesh path below fills in only three fields; the rest,
        // drawCallback among them, must read as zero or null.
        std::memset(static_cast<void*>(&blank), 0, sizeof blank);
        queue.nodes.push_back(blank);
        int32_t index = -1;
        if (renderer && material)
        {
            const RenderNodeRequest request{renderer, 0.0f, int32_t(at), &pages};
            index = renderer->AddAsRenderNode(queue, request);
        }
        else if (mesh && material)
        {
            // An instanced draw with a material lacking the instancing variants is refused here.
            // Its index stays -1, so the command is skipped at replay without a second message.
            if ((entry.flags & 1) && !material->GetEnableInstancingVariants())
            {
                std::snprintf(message, sizeof(message),
                              "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't "
                              "enable instancing.",
                              material->GetName());
                ReportOnce(message, kLogModeError);
            }
            else if (entry.flags & 1)
            {
                // The instanced and indirect draws' renderers come from their
                // pools and go back once their node is built.
                CommandMeshIntermediateRenderer* standIn =
                    (entry.flags & 2) ? static_cast<CommandMeshIntermediateRenderer*>(
                                            IndirectMeshIntermediateRenderer::Create(*mesh, material->GetInstanceID()))
                                      : InstancedMeshIntermediateRenderer::Create(*mesh, material->GetInstanceID());
                // Create answers null when its pool cannot supply a block; the entry then keeps
                // index -1.
                if (standIn)
                {
                    const RenderNodeRequest request{standIn, 0.0f, int32_t(at), &pages};
                    index = standIn->AddAsRenderNode(queue, request);
                    standIn->Destroy();
                }
            }
            else if (auto* data = static_cast<MeshRenderNodeData*>(
                         RenderNodeQueue::AllocateCustomData(pages, sizeof(MeshRenderNodeData))))
            {
                mesh->UploadIfChanged();
                new (data) MeshRenderNodeData();
                MeshBuffers::Init(data->buffers, *mesh, nullptr, 0);
                RenderNode& node = queue.nodes[at];
                node.customData = data;
                node.cleanupCallback = &MeshRenderNodeCleanup;
                node.worldMatrix = Matrix4x4f::identity;
                index = int32_t(at);
            }
        }
        if (index == -1)
        {
            // A node that got none keeps no callbacks.
            RenderNode& node = queue.nodes[at];
            node.drawCallback = nullptr;
            node.cleanupCallback = nullptr;
        }
        // Pushed even when it is -1, so that the entries after a failed one keep their places.
        m_NodeIndices.push_back(index);
    }
}

// Replays the recording in one pass: resolve the lists, remember the device state, run the
// commands in order, then put back what they changed. Draws go through the buffer's own m_Nodes
// and not through the queue passed in.
void RenderingCommandBuffer::Execute(ShaderPassContext& context, const RenderNodeQueue*)
{
    // Nothing is prepared in this case, so the frame resources of an earlier replay stay as they
    // were.
    if (m_Stream.empty() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // From here temporaries are found in this buffer's own list. The pointer stays set after the
    // replay, so names can still be looked up until ReleaseFrameResources.
    m_ActiveTempRTs = &m_TempRTs;
    FillBuiltinTargets();
    // Resolved once for the whole replay. A material that cannot be found is pushed as null rather
    // than left out, so positions still match the indices in the stream.
    dynamic_array<Material*> materials(kMemTempAlloc);
    for (int32_t id : m_MaterialIds)
        materials.push_back(ResolveObject<Material>(id));
    // These three lookups take any recorded index, -1 included, and answer null or -1 when it
    // points nowhere. Each draw case tests the answer before it uses it.
    auto materialAt = [&](int32_t index) -> Material*
    { return index >= 0 && size_t(index) < materials.size() ? materials[size_t(index)] : nullptr; };
    auto sheetAt = [&](int32_t index) -> ShaderPropertySheet*
    { return index >= 0 && size_t(index) < m_PropertySheets.size() ? m_PropertySheets[size_t(index)] : nullptr; };
    auto nodeAt = [&](int32_t entry) -> int32_t
    { return entry >= 0 && size_t(entry) < m_NodeIndices.size() ? m_NodeIndices[size_t(entry)] : -1; };
    // Has to follow the material list, which the entries index, and come before the loop, whose
    // draws need the node indices.
    PrepareRendererEntries(materials);
    char message[512];
    // The passes a draw runs: every pass (-1), or one checked against the
    // material's shader; an invalid pass reports once and draws nothing.
    auto passRange = [&](Material& material, int32_t pass, const char* command, int32_t* first, int32_t* end)
    {
        // The range is half open. With three passes, -1 gives 0 to 3, pass 1 gives 1 to 2, and
        // pass 3 is refused.
        const int32_t count = material.GetPassCount();
        if (pass == -1)
        {
            *first = 0;
            *end = count;
            return true;
        }
        if (pass < 0 || pass >= count)
        {
            std::snprintf(message, sizeof(message), "RenderingCommandBuffer: invalid pass index %i in %s", pass,
                          command);
            ReportOnce(message, kLogModeError);
            return false;
        }
        *first = pass;
        *end = pass + 1;
        return true;
    };
    // A builtin keyword switched on for one draw, and put back after it.
    struct KeywordForDraw
    {
        ShaderPassContext& context;
        int32_t keyword;
        // The state before the draw: a keyword that the recording or the caller had already
        // enabled must still be on afterwards.
        bool was;
        // Members are initialised in the order of their declaration, so `was` is read after
        // `keyword` is known and before the body enables it.
        KeywordForDraw(ShaderPassContext& c, const char* name)
            : context(c), keyword(GetOrCreateShaderKeyword(name)), was(c.keywords.IsEnabled(keyword))
        {
            context.keywords.Enable(keyword);
        }
        ~KeywordForDraw()
        {
            if (!was)
                context.keywords.Disable(keyword);
        }
    };
    // The texture whose shadow sampling is changed at the moment, and the filter mode it had
    // before. At most one is pending, as a command for another texture first puts this one back.
    RenderTexture* shadowSampled = nullptr;
    int32_t shadowSampledFilter = 0;

    // What the replay changes on the device and puts back.
    float savedBias = 0, savedSlope = 0;
    // Bias, matrices and targets are saved here and restored after the loop. Keywords and
    // properties set through `context` are not saved, so what a recording sets there is still in
    // the context when the next buffer runs.
    device.GetDepthBias(&savedBias, &savedSlope);
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();
    RenderSurfaceBase* savedColors[8] = {};
    RenderSurfaceBase* savedDepth = nullptr;
    const int savedCount = device.GetActiveRenderTargets(savedColors, &savedDepth);
    // The texture objects are kept beside their surfaces, because SetRenderTargetsFromSurfaces
    // takes both when the targets are bound again.
    RenderTexture* savedTextures[8] = {};
    for (int i = 0; i < savedCount && i < 8; ++i)
        savedTextures[i] = RenderTexture::GetActiveTexture(i);
    // Set by the commands that bind targets. A recording without such commands leaves the binding
    // alone at the end.
    bool targetsChanged = false;

    StreamReader in(m_Stream);
    // Used only in the message about an unknown command. kRenderCommandCount there means that no
    // command had run before it.
    int32_t previous = kRenderCommandCount;
    while (!in.AtEnd())
    {
        // Single bytes and byte blocks can leave the position between boundaries. Rounding up may
        // also step over the stream's last padding, hence the second test for the end.
        in.Align(4);
        if (in.AtEnd())
            break;
        const int32_t id = in.Read<int32_t>();
        // A `break` within the switch leaves only the switch, so an unknown id is noted here and
        // tested afterwards to end the loop.
        bool known = true;
        // Each case has to read all its fields, in the order they were written, before it may give
        // up. A field left unread would be taken for the next command's id.
        switch (id)
        {
        case kRenderCommandClearRenderTarget:
        {
            float color[4];
            std::memcpy(color, in.ReadBytes(16), 16);
            // The fields are read in statements of their own because C++ leaves the order of
            // evaluating call arguments open. Read inside the call below, they could be taken from
            // the stream in the wrong order.
            const uint32_t flags = in.Read<uint32_t>();
            const float depth = in.Read<float>();
            const uint32_t stencil = in.Read<uint32_t>();
            ClearCurrentTarget(flags, color, depth, stencil, context);
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            // Declarators of one declaration are evaluated from left to right, so several reads on
            // one line still follow the stream.
            const int32_t mip = in.Read<int32_t>(), face = in.Read<int32_t>(), slice = in.Read<int32_t>();
            RenderTexture* texture = nullptr;
            // A target that cannot be found leaves the current one bound, and the commands after
            // it go on drawing there.
            if (ResolveTarget(target, "SetRenderTarget", &texture))
            {
                RenderTexture::SetActiveTarget(texture, mip, face, slice, 0);
                targetsChanged = true;
            }
            break;
        }
        case kRenderCommandDrawProcedural:
        {
            const Matrix4x4f world = in.Read<Matrix4x4f>();
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t pass = in.Read<int32_t>(), topology = in.Read<int32_t>();
            const int32_t vertexCount = in.Read<int32_t>(), instanceCount = in.Read<int32_t>();
            ShaderPropertySheet* sheet = sheetAt(in.Read<int32_t>());
            int32_t first = 0, end = 0;
            if (!material || !passRange(*material, pass, "DrawProcedural", &first, &end))
                break;
            device.SetWorldMatrixAndType(world, 1);
            // The value 0xFFFFFFFF from ApplyPassWithContext is treated as a pass that cannot be
            // drawn. Only that pass is skipped; the ones after it still run. The other draw
            // commands follow the same rule.
            for (int32_t p = first; p < end; ++p)
                if (material->ApplyPassWithContext(p, context) != 0xFFFFFFFFu)
                {
                    // The sheet is set after the pass is applied, and again for each pass, so that
                    // its values are the last ones set before the draw.
                    if (sheet)
                        device.SetShaderProperties(*sheet);
                    device.DrawNullGeometry(topology, uint32_t(vertexCount), uint32_t(instanceCount));
                }
            break;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            const Matrix4x4f world = in.Read<Matrix4x4f>();
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t pass = in.Read<int32_t>(), topology = in.Read<int32_t>();
            // Compute buffers are recorded as plain pointers and not as ids, so nothing here can
            // tell whether one has gone. The buffer must live as long as the recording may be
            // replayed.
            ComputeBuffer* arguments = in.ReadPointer<ComputeBuffer>();
            const uint32_t offset = in.Read<uint32_t>();
            ShaderPropertySheet* sheet = sheetAt(in.Read<int32_t>());
            int32_t first = 0, end = 0;
            if (!material || !arguments || !passRange(*material, pass, "DrawProceduralIndirect", &first, &end))
                break;
            device.SetWorldMatrixAndType(world, 1);
            for (int32_t p = first; p < end; ++p)
                if (material->ApplyPassWithContext(p, context) != 0xFFFFFFFFu)
                {
                    if (sheet)
                        device.SetShaderProperties(*sheet);
                    device.DrawNullGeometryFromComputeArgs(topology, arguments->GetHandle(), offset);
                }
            break;
        }
        case kRenderCommandDrawRenderer:
        {
            Material* material = materialAt(in.Read<int32_t>());
            // One word holds two fields: the low half is the sub-mesh as a signed 16-bit number,
            // the high half the pass. 0xFFFF0002 asks for sub-mesh 2 in every pass; 0x0001FFFF
            // gives sub-mesh -1, treated as 0 below, and pass 1.
            const uint32_t packed = in.Read<uint32_t>();
            const int32_t index = nodeAt(in.Read<int32_t>());
            const int32_t requested = int16_t(uint16_t(packed & 0xFFFFu));
            const uint16_t passBits = uint16_t(packed >> 16);
            const int32_t pass = passBits == 0xFFFFu ? -1 : int32_t(passBits);
            int32_t first = 0, end = 0;
            if (!material || index < 0 || !passRange(*material, pass, "DrawRenderer", &first, &end))
                break;
            // The reference holds through the draws because the buffer's own code adds nodes only
            // in PrepareRendererEntries, before the loop.
            const RenderNode& node = m_Nodes->GetNode(size_t(index));
            if (!node.drawCallback)
                break;
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            // The node's sub-mesh: its first plus the requested one, within
            // its own when it has any; the draw callback counts from the first.
            int32_t subMesh = int32_t(node.firstSubMesh) + (requested < 0 ? 0 : requested);
            // For a node with first sub-mesh 4 and a count of 3, a request for 5 gives 9. The last
            // one is 4 + 3 - 1 = 6, so 6 is taken and the callback receives 6 - 4 = 2. With a
            // count of 0 nothing is clamped.
            if (node.subMeshCount > 0 && subMesh > int32_t(node.firstSubMesh) + int32_t(node.subMeshCount) - 1)
                subMesh = int32_t(node.firstSubMesh) + int32_t(node.subMeshCount) - 1;
            for (int32_t p = first; p < end; ++p)
            {
                const uint32_t channels = material->ApplyPassWithContext(p, context);
                if (channels != 0xFFFFFFFFu)
                    node.drawCallback(*m_Nodes, index, channels, subMesh - int32_t(node.firstSubMesh));
            }
            break;
        }
        case kRenderCommandDrawMesh:
        {
            const Matrix4x4f world = in.Read<Matrix4x4f>();
            Material* material = materialAt(in.Read<int32_t>());
            // Here sub-mesh and pass are two separate 16-bit values. Together they fill 4 bytes,
            // so the sheet index after them is on a boundary again.
            const int32_t subMesh = in.Read<int16_t>(), pass = in.Read<int16_t>();
            ShaderPropertySheet* sheet = sheetAt(in.Read<int32_t>());
            const int32_t index = nodeAt(in.Read<int32_t>());
            int32_t first = 0, end = 0;
            if (!material || index < 0 || !passRange(*material, pass, "DrawMesh", &first, &end))
                break;
            // The recorded matrix is used, not the identity in the node. No renderer supplies a
            // transform type for it, so the type is worked out from the matrix with a small
            // tolerance.
            device.SetWorldMatrixAndType(world, uint32_t(ComputeTransformType(world, 1e-5f)));
            for (int32_t p = first; p < end; ++p)
            {
                const uint32_t channels = material->ApplyPassWithContext(p, context);
                if (channels == 0xFFFFFFFFu)
                    continue;
                if (sheet)
                    device.SetShaderProperties(*sheet);
                // Called directly, as the node of a plain mesh has no drawCallback. A negative
                // sub-mesh draws the first one.
                MeshRenderNodeDraw(*m_Nodes, index, channels, uint32_t(subMesh < 0 ? 0 : subMesh));
            }
            break;
        }
        case kRenderCommandDrawMeshInstanced:
        case kRenderCommandDrawMeshInstancedIndirect:
        {
            const bool indirect = id == kRenderCommandDrawMeshInstancedIndirect;
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t subMesh = in.Read<int16_t>(), pass = in.Read<int16_t>();
            // Only the indirect form has a buffer and an offset between the pass and the sheet
            // index. The direct form must not read them, or every field after them would shift.
            ComputeBuffer* arguments = indirect ? in.ReadPointer<ComputeBuffer>() : nullptr;
            const uint32_t offset = indirect ? in.Read<uint32_t>() : 0;
            ShaderPropertySheet* sheet = sheetAt(in.Read<int32_t>());
            const int32_t index = nodeAt(in.Read<int32_t>());
            int32_t first = 0, end = 0;
            if (!material || index < 0 || (indirect && !arguments) ||
                !passRange(*material, pass, indirect ? "DrawMeshInstancedIndirect" : "DrawMeshInstanced", &first, &end))
                break;
            // The mesh buffers were captured when the node was prepared, so the mesh itself is not
            // needed here.
            const auto* data = static_cast<const MeshRenderNodeData*>(m_Nodes->GetNode(size_t(index)).customData);
            if (!data)
                break;
            // Enabled before the passes are applied, so that they are applied with the keyword on.
            // The destructor puts it back when the case's block is left, before the next command
            // is read.
            KeywordForDraw keyword(context, indirect ? "PROCEDURAL_INSTANCING_ON" : "INSTANCING_ON");
            // The instances' matrices, as recorded with the draw.
            int32_t instanceCount = 0;
            // The number of instances comes from the length of the sheet's matrix array; the
            // stream holds no count. An indirect draw takes its counts from the argument buffer
            // and looks for no matrices.
            const float* matrices = sheet && !indirect ? sheet->GetValues(FastPropertyName(kInstanceMatricesProperty),
                                                                          ShaderPropertySheet::kMatrix, &instanceCount)
                                                       : nullptr;
            for (int32_t p = first; p < end; ++p)
            {
                const uint32_t channels = material->ApplyPassWithContext(p, context);
                if (channels == 0xFFFFFFFFu)
                    continue;
                MeshVertexStreams streams;
                DrawBuffersRange range;
                // The instance-record channels are masked out, so the mesh is asked only for the
                // remaining ones. If there is no range to draw, this pass is skipped.
                if (!MeshBuffers::GetSubMeshDrawRange(data->buffers, channels & ~kInstanceRecordChannels,
                                                      uint32_t(subMesh < 0 ? 0 : subMesh), streams, range))
                    continue;
                if (sheet)
                    device.SetShaderProperties(*sheet);
                if (indirect)
                {
                    device.DrawBuffersIndirect(streams.indexBuffer, streams.streams, streams.streamCount, range,
                                               streams.declaration, arguments->GetHandle(), offset);
                    continue;
                }
                // From here on the draw is direct. It needs matrices, at least one instance, a
                // vertex declaration and no more than four streams; without them the pass draws
                // nothing.
                if (!matrices || instanceCount <= 0 || streams.streamCount > 4 || !streams.declaration)
                    continue;
                // Programs with per-instance arrays take the sheet's arrays
                // (the material's values for those it lacks) in batches of
                // what their arrays hold.
                InstancingProps props;
                // Only the first two stages are filled in; the remaining four entries are null
                // through the initialiser.
                const GpuProgramParameters* stages[6] = {device.GetBoundParameters(0), device.GetBoundParameters(1)};
                props.Build(stages);
                // Zero instances means that the bound programs have no per-instance arrays to
                // fill. The draw then goes on to the path below, which supplies only each
                // instance's matrix.
                if (props.GetMaxInstances() > 0)
                {
                    props.fallbackSheet = &material->GetProperties();
                    InstancedMeshDraw mesh;
                    mesh.indexBuffer = streams.indexBuffer;
                    mesh.streamCount = streams.streamCount;
                    for (int k = 0; k < streams.streamCount; ++k)
                        mesh.streams[k] = streams.streams[k];
                    mesh.range = range;
                    mesh.declaration = streams.declaration;
                    DrawMeshInstancedWithMatrices(device, props, mesh, *sheet);
                    continue;
                }
                // The fill function captures nothing and gets its inputs through the user pointer.
                // This struct carries them; its pointers refer to locals of the current pass.
                struct Instances
                {
                    const MeshVertexStreams* streams;
                    const DrawBuffersRange* range;
                    const float* matrices;
                } user{&streams, &range, matrices};
                const InstancedNodeFill fill = [](const void* u, uint32_t i, uint32_t, InstancedNodeDraw& out)
                {
                    const Instances& is = *static_cast<const Instances*>(u);
                    out.indexBuffer = is.streams->indexBuffer;
                    out.streamCount = is.streams->streamCount;
                    for (int k = 0; k < out.streamCount; ++k)
                        out.streams[k] = is.streams->streams[k];
                    out.layout = is.streams->declaration->layout;
                    out.range = *is.range;
                    // Each matrix is 16 floats, or 64 bytes, so instance 3 starts at float 48.
                    std::memcpy(out.objectToWorld.m_Data, is.matrices + size_t(i) * 16, 64);
                    return true;
                };
                DrawInstancedRenderNodes(device, uint32_t(instanceCount), channels, fill, &user);
            }
            break;
        }
        case kRenderCommandSetMultipleRenderTargets:
        {
            int32_t count = in.Read<int32_t>();
            // All eight places are stored whatever the count, 96 bytes in three arrays. They are
            // read in full before the count is checked, which keeps the reader in step even when
            // the command is refused.
            int32_t indices[8], types[8], names[8];
            std::memcpy(indices, in.ReadBytes(sizeof(indices)), sizeof(indices));
            std::memcpy(types, in.ReadBytes(sizeof(types)), sizeof(types));
            std::memcpy(names, in.ReadBytes(sizeof(names)), sizeof(names));
            const RenderTargetIdentifier depth = in.Read<RenderTargetIdentifier>();
            const int32_t mip = in.Read<int32_t>(), face = in.Read<int32_t>(), slice = in.Read<int32_t>();
            if (count < 0 || count > 8)
                break;
            RenderSurfaceBase* colors[8] = {};
            RenderTexture* textures[8] = {};
            bool resolved = true;
            // Stops at the first target that cannot be resolved. The whole command is then
            // dropped, so the binding is never changed in part.
            for (int32_t i = 0; i < count && resolved; ++i)
            {
                resolved =
                    ResolveTarget({indices[i], types[i], names[i]}, "SetRenderTarget color buffer", &textures[i]);
                // A null texture, or one without a color surface, stands for the back buffer's
                // color.
                colors[i] = textures[i] && textures[i]->GetColorSurface() ? textures[i]->GetColorSurface()
                                                                          : device.GetBackBufferColorSurface();
            }
            RenderTexture* depthTexture = nullptr;
            resolved = resolved && ResolveTarget(depth, "SetRenderTarget depth buffer", &depthTexture);
            if (!resolved)
                break;
            RenderSurfaceBase* depthSurface = depthTexture && depthTexture->GetDepthSurface()
                                                  ? depthTexture->GetDepthSurface()
                                                  : device.GetBackBufferDepthSurface();
            // A request without color targets still binds one surface, the back buffer's color,
            // next to the chosen depth.
            if (count == 0)
            {
                colors[0] = device.GetBackBufferColorSurface();
                count = 1;
            }
            SetRenderTargetsFromSurfaces(count, colors, depthSurface, textures, mip, face, slice, 0);
            targetsChanged = true;
            break;
        }
        case kRenderCommandSetRandomWriteTarget:
        {
            const int32_t slot = in.Read<int32_t>(), index = in.Read<int32_t>();
            RenderTexture* texture = index >= 0 && size_t(index) < m_RenderTextureIds.size()
                                         ? ResolveObject<RenderTexture>(m_RenderTextureIds[size_t(index)])
                                         : nullptr;
            if (!texture)
                break;
            // Besides reporting, this empties the slot, so that a texture bound there earlier does
            // not receive the writes meant for this one.
            if ((texture->GetFlags() & kRTFlagRandomWrite) == 0)
            {
                std::snprintf(message, sizeof(message),
                              "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it "
                              "does not have random write enabled",
                              texture->GetName());
                ReportOnce(message, kLogModeError);
                device.SetRandomWriteTargetTexture(slot, TextureID());
                break;
            }
            // A texture not created yet is created here, before its id is bound.
            if (!texture->IsCreated())
                texture->Create();
            device.SetRandomWriteTargetTexture(slot, texture->GetTextureID());
            break;
        }
        case kRenderCommandSetRandomWriteTargetBuffer:
        {
            const int32_t slot = in.Read<int32_t>();
            const bool keepCounter = in.Read<uint8_t>() != 0;
            // The flag before it is a single byte; ReadPointer skips the padding up to the next
            // multiple of 8.
            ComputeBuffer* buffer = in.ReadPointer<ComputeBuffer>();
            if (!buffer)
                break;
            // Unless the recording asked to keep it, the counter starts from 0 for the writes that
            // follow.
            if (!keepCounter)
                ComputeBuffer::SetCounterValue(*buffer, 0);
            device.SetRandomWriteTargetBuffer(slot, buffer->GetHandle());
            break;
        }
        case kRenderCommandClearRandomWriteTargets:
            device.ClearRandomWriteTargets();
            break;
        case kRenderCommandCopyTexture:
        {
            // A list texture as it is, else the resolved target.
            auto readTexture = [&](const char* label, bool* ok) -> Texture*
            {
                // Both fields are in the stream even when one of them is not needed. A valid list
                // index settles the matter, and the identifier is then read but ignored.
                const int32_t index = in.Read<int32_t>();
                const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
                if (index >= 0 && size_t(index) < m_TextureIds.size())
                    return ResolveObject<Texture>(m_TextureIds[size_t(index)]);
                // The resolve stands before `*ok` in the test below, so it runs and reports its
                // own failure even when the source has already failed.
                RenderTexture* texture = nullptr;
                *ok = ResolveTarget(target, label, &texture) && *ok;
                return texture;
            };
            bool ok = true;
            Texture* source = readTexture("Copy source", &ok);
            int32_t from[6], to[4];
            std::memcpy(from, in.ReadBytes(sizeof(from)), sizeof(from));
            Texture* destination = readTexture("Copy destination", &ok);
            std::memcpy(to, in.ReadBytes(sizeof(to)), sizeof(to));
            const int32_t mode = in.Read<int32_t>();
            // Both ends must be actual textures. A target that resolved to the back buffer has
            // `ok` true but a null pointer, and is refused as well.
            if (!ok || !source || !destination)
                break;
            // All ten numbers are stored in every case, and the mode decides how many count: none
            // for 1, the elements for 2, elements and mips for 3, and the full region for 4.
            if (mode == 1)
                GraphicsCopyTexture(source, destination);
            else if (mode == 2)
                GraphicsCopyTextureElement(source, from[0], destination, to[0]);
            else if (mode == 3)
                GraphicsCopyTextureElementMip(source, from[0], from[1], destination, to[0], to[1]);
            else if (mode == 4)
                GraphicsCopyTextureRegion(source, from[0], from[1], from[2], from[3], from[4], from[5], destination,
                                          to[0], to[1], to[2], to[3]);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            const int32_t mode = in.Read<int32_t>();
            RenderTexture* texture = nullptr;
            // The back buffer and textures without a depth format are passed over without a
            // message.
            if (!ResolveTarget(target, "Shadowmap", &texture) || !texture || !texture->HasDepthFormat())
                break;
            // The last such command's texture is put back when the replay ends.
            if (shadowSampled && shadowSampled != texture)
            {
                shadowSampled->SetShadowSamplingMode(0);
                shadowSampled->SetFilterMode(shadowSampledFilter);
            }
            // The filter mode is saved only on the first change of a texture. A second command for
            // the same one would otherwise save the 0 set by mode 1 below, and the original mode
            // would be lost.
            if (shadowSampled != texture)
                shadowSampledFilter = texture->GetSettings().m_FilterMode;
            shadowSampled = texture;
            texture->SetShadowSamplingMode(mode);
            if (mode == 1)
                texture->SetFilterMode(0);
            break;
        }
        case kRenderCommandSetComputeTextureParam:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            const int32_t kernel = in.Read<int32_t>(), nameId = in.Read<int32_t>(), textureId = in.Read<int32_t>();
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            if (!shader)
                break;
            // An instance id given directly takes precedence over the target. If its object cannot
            // be found, the parameter is not set at all.
            if (textureId != 0)
            {
                if (Texture* texture = ResolveObject<Texture>(textureId))
                    shader->SetTextureParam(kernel, nameId, texture->GetTextureID(), 0);
                break;
            }
            RenderTexture* texture = nullptr;
            if (ResolveTarget(target, "SetComputeTextureParam", &texture))
            {
                if (texture && !texture->IsCreated())
                    texture->Create();
                // A target that resolves to none still sets the parameter, with a default
                // TextureID.
                shader->SetTextureParam(kernel, nameId, texture ? texture->GetTextureID() : TextureID(), 0);
            }
            break;
        }
        case kRenderCommandPluginEvent:
        {
            // The function was recorded as an untyped pointer, so the plugin's code has to stay
            // loaded for as long as the buffer may be replayed.
            auto callback = reinterpret_cast<RenderingPluginCallback>(in.ReadPointer<void>());
            device.InvokePluginWithDeviceAccess(callback, in.Read<int32_t>());
            break;
        }
        case kRenderCommandPluginEventWithData:
        {
            auto callback = reinterpret_cast<RenderingPluginCallback>(in.ReadPointer<void>());
            // Read in a statement of its own because the data pointer follows it in the stream, at
            // the next multiple of 8.
            const int32_t eventId = in.Read<int32_t>();
            device.InvokePluginEvent(callback, eventId, in.ReadPointer<void>());
            break;
        }
        case kRenderCommandPluginCustomBlit:
        {
            auto callback = reinterpret_cast<RenderingPluginCallback>(in.ReadPointer<void>());
            const uint32_t command = in.Read<uint32_t>();
            // Three numbers for each end: the built-in type, the name id of a temporary, and the
            // instance id of a texture. The source comes first, the destination from index 3.
            int32_t ends[6];
            std::memcpy(ends, in.ReadBytes(sizeof(ends)), sizeof(ends));
            const uint32_t value0 = in.Read<uint32_t>(), value1 = in.Read<uint32_t>();
            // The texture of the instance id, else the resolved target.
            auto resolve = [&](const int32_t* e, const char* label, Texture** out)
            {
                if (e[2] != 0)
                {
                    *out = ResolveObject<Texture>(e[2]);
                    // True even when the object cannot be found. The plugin then receives id 0 for
                    // the source, or a null surface for the destination.
                    return true;
                }
                RenderTexture* texture = nullptr;
                // The list index is fixed at -1, since these ends never refer to
                // m_RenderTextureIds. An end with neither a type nor a name therefore fails in
                // ResolveTarget.
                const bool ok = ResolveTarget({-1, e[0], e[1]}, label, &texture);
                *out = texture;
                return ok;
            };
            Texture* source = nullptr;
            Texture* destination = nullptr;
            if (!resolve(ends, "Plugin Custom Blit Source", &source) ||
                !resolve(ends + 3, "Plugin Custom Blit Destination", &destination))
                break;
            // A destination that is not a render texture, or is the back buffer, reaches the
            // plugin as a null surface.
            RenderTexture* target = dynamic_object_cast<RenderTexture>(destination);
            RenderingPluginCustomBlitData data{command,
                                               source ? source->GetTextureID().m_ID : 0u,
                                               target ? target->GetColorSurface() : nullptr,
                                               {value0, value1}};
            device.InvokePluginEventSimple(callback, int32_t(command), &data);
            break;
        }
        case kRenderCommandPluginTextureUpdate:
        {
            auto callback = reinterpret_cast<RenderingPluginCallback>(in.ReadPointer<void>());
            const uint32_t value0 = in.Read<uint32_t>(), value1 = in.Read<uint32_t>();
            device.InvokePluginTextureUpdate(callback, value0, value1);
            break;
        }
        case kRenderCommandBlit:
        {
            const RenderTargetIdentifier source = in.Read<RenderTargetIdentifier>();
            const RenderTargetIdentifier destination = in.Read<RenderTargetIdentifier>();
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t pass = in.Read<int32_t>();
            float scaleOffset[4];
            std::memcpy(scaleOffset, in.ReadBytes(16), 16);
            RenderTexture* from = nullptr;
            // A source that cannot be found does not stop the blit, which goes on without one. A
            // destination that cannot be found does.
            if (!ResolveTarget(source, "Blit source", &from))
                from = nullptr;
            RenderTexture* to = nullptr;
            if (!ResolveTarget(destination, "Blit destination", &to))
                break;
            // Into the active target: the slice it is bound at; between two
            // arrays of two slices (both eyes' layers): every slice.
            int32_t slice = 0;
            if (destination.type == 1)
                slice = device.GetActiveDepthSlice();
            else if (from && to && from->GetDimension() == kTexDim2DArray && to->GetDimension() == kTexDim2DArray &&
                     from->GetVolumeDepth() == 2 && to->GetVolumeDepth() == 2)
                slice = -1;
            if (material)
                // A buffer's blit names no material in its messages.
                BlitTextureWithMaterial(context, from, to, slice, *material, pass, 1, -1, scaleOffset, scaleOffset + 2,
                                        "(Unknown material)");
            else
                BlitTexture(context, from, to, slice, scaleOffset, scaleOffset + 2, false);
            // A blit may leave its destination bound, so the targets saved before the loop are
            // bound again at the end.
            targetsChanged = true;
            break;
        }
        case kRenderCommandGetTempRT:
        {
            // In order: name id, width, height, depth, filter mode and color format.
            int32_t v[6];
            std::memcpy(v, in.ReadBytes(sizeof(v)), sizeof(v));
            TempRenderTexturePool* pool = GetTempRenderTexturePool();
            if (!pool)
                break;
            RenderTextureDesc desc;
            desc.width = v[1];
            desc.height = v[2];
            // The depth number is only tested for being above zero: 16 and 24 both give the format
            // of at least 24 bits with stencil, and 0 gives none.
            desc.depthFormat = v[3] > 0 ? kDepthFormatMin24bits_Stencil : kDepthFormatNone;
            desc.colorFormat = v[5];
            desc.flags = 0;
            if (RenderTexture* texture = pool->GetTempBufferByDesc(desc))
            {
                texture->SetFilterMode(v[4]);
                // The list holds the loan until ReleaseTempRT or ReleaseFrameResources gives the
                // texture back.
                m_ActiveTempRTs->push_back({v[0], texture});
                FastPropertyName name;
                name.index = v[0];
                // The texture is also set as a property under its own name, so shaders can read it
                // without a separate SetGlobalTexture command.
                context.properties.SetTexture(name, texture->GetTextureID(), texture->GetDimension());
            }
            break;
        }
        case kRenderCommandReleaseTempRT:
        {
            const int32_t nameId = in.Read<int32_t>();
            for (size_t i = 0; i < m_ActiveTempRTs->size(); ++i)
                if ((*m_ActiveTempRTs)[i].nameId == nameId)
                {
                    // Kept aside before the last entry is moved into its place. Releasing A from
                    // A, B, C leaves C, B, so the list's order means nothing. Only the first entry
                    // of the name goes.
                    RenderTexture* texture = (*m_ActiveTempRTs)[i].texture;
                    (*m_ActiveTempRTs)[i] = m_ActiveTempRTs->back();
                    m_ActiveTempRTs->pop_back();
                    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
                        pool->ReleaseTempBuffer(texture);
                    break;
                }
            break;
        }
        case kRenderCommandSetGlobalFloat:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            context.properties.SetFloat(name, in.Read<float>());
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            float v[4];
            std::memcpy(v, in.ReadBytes(16), 16);
            // The high bits of a property id tell its kind. A builtin vector belongs to the
            // device, where the low 30 bits are its index; anything else goes into the context's
            // properties. The id -1 has every bit set, so it is ruled out before the kind is
            // tested.
            const uint32_t bits = uint32_t(name.index);
            if (name.index != -1 && (bits & kPropertyNameKindMask) == kPropertyNameVectorBit)
                device.SetBuiltinVectorParam(int32_t(bits & 0x3FFFFFFFu), Vector4f(v[0], v[1], v[2], v[3]));
            else
                context.properties.SetVector(name, v);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            const Matrix4x4f m = in.Read<Matrix4x4f>();
            // Divided as for vectors: builtin matrices go to the device by their low 30 bits, the
            // rest into the context.
            const uint32_t bits = uint32_t(name.index);
            if (name.index != -1 && (bits & kPropertyNameKindMask) == kPropertyNameMatrixBit)
                device.SetBuiltinMatrixParam(int32_t(bits & 0x3FFFFFFFu), m);
            else
                context.properties.SetMatrix(name, m.m_Data);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            FastPropertyName property;
            property.index = in.Read<int32_t>();
            ShaderTexturePropertyName name(property);
            const int32_t index = in.Read<int32_t>();
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            // Type -1 marks a texture taken from the recorded list. With a bad index the property
            // keeps its earlier value.
            if (target.type == -1)
            {
                if (index >= 0 && size_t(index) < m_TextureIds.size())
                    SetTextureFromObject(context.properties, name, m_TextureIds[size_t(index)]);
                break;
            }
            RenderTexture* texture = nullptr;
            // A target that resolves to none is passed on as instance id 0, the same value
            // ResolveObject treats as no object.
            if (ResolveTarget(target, "SetGlobalTexture", &texture))
                SetTextureFromObject(context.properties, name, texture ? texture->GetInstanceID() : 0);
            break;
        }
        case kRenderCommandSetGlobalBuffer:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            ComputeBuffer* buffer = in.ReadPointer<ComputeBuffer>();
            // A null buffer is recorded on purpose as a valid case and sets handle 0.
            context.properties.SetBuffer(name, buffer ? buffer->GetHandle() : 0);
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            const int32_t count = in.Read<int32_t>();
            const ShaderPropertySheet::Kind kind = id == kRenderCommandSetGlobalFloatArray ? ShaderPropertySheet::kFloat
                                                   : id == kRenderCommandSetGlobalVectorArray
                                                       ? ShaderPropertySheet::kVector
                                                       : ShaderPropertySheet::kMatrix;
            // Floats per element. A vector array of 3 elements therefore reads 3 * 4 * 4 = 48
            // bytes.
            const size_t each = id == kRenderCommandSetGlobalFloatArray    ? 1
                                : id == kRenderCommandSetGlobalVectorArray ? 4
                                                                           : 16;
            const uint8_t* data = in.ReadBytes(size_t(count) * each * sizeof(float));
            if (data && count > 0)
            {
                // Copied out of the byte stream so that SetArray is given real floats. The array
                // is temporary and goes at the end of this block.
                dynamic_array<float> values(size_t(count) * each, kMemTempAlloc);
                std::memcpy(values.data(), data, values.size() * sizeof(float));
                context.properties.SetArray(name, kind, values.data(), count);
            }
            break;
        }
        case kRenderCommandSetShaderKeyword:
        {
            // Changes the context and is not undone after the replay, unlike the keywords switched
            // on for a single instanced draw.
            const int32_t keyword = in.Read<int32_t>();
            if (in.Read<uint8_t>() != 0)
                context.keywords.Enable(keyword);
            else
                context.keywords.Disable(keyword);
            break;
        }
        case kRenderCommandSetViewProjectionMatrices:
        {
            // The projection is stored ahead of the view, and both matrices are present even when
            // their flags say to ignore them.
            const Matrix4x4f projection = in.Read<Matrix4x4f>();
            const Matrix4x4f view = in.Read<Matrix4x4f>();
            const bool setProjection = in.Read<uint8_t>() != 0, setView = in.Read<uint8_t>() != 0;
            // The projection goes first because it is the view call below that recomputes the
            // combined matrix; in the other order that matrix would still hold the old projection.
            if (setProjection)
                device.SetProjectionMatrix(projection);
            // Setting the view recomputes the view-projection the builtin values hold.
            device.SetViewMatrix(setView ? view : device.GetViewMatrix());
            break;
        }
        case kRenderCommandNoOp35:
        case kRenderCommandNoOp36:
            // These two commands do nothing but still carry 8 bytes at an 8-byte boundary, which
            // must be stepped over to reach the next command.
            in.Align(8);
            in.ReadBytes(8);
            break;
        case kRenderCommandSetViewport:
            device.SetViewport(in.Read<RectInt>());
            break;
        case kRenderCommandSetGlobalDepthBias:
        {
            // Read in its own statement, so that the bias is taken from the stream before the
            // slope.
            const float bias = in.Read<float>();
            device.SetDepthBias(bias, in.Read<float>());
            break;
        }
        case kRenderCommandSetComputeParamBytes:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            const int32_t nameId = in.Read<int32_t>();
            const uint32_t bytes = in.Read<uint32_t>();
            // The block has a recorded length and is stepped over even without a shader. A length
            // such as 6 leaves the position off its boundary, which the alignment at the top of
            // the loop corrects.
            const uint8_t* data = in.ReadBytes(bytes);
            if (shader && data)
                shader->SetValueParam(nameId, bytes, data);
            break;
        }
        case kRenderCommandSetComputeBufferParam:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            ComputeBuffer* buffer = in.ReadPointer<ComputeBuffer>();
            const int32_t kernel = in.Read<int32_t>(), nameId = in.Read<int32_t>();
            // A null buffer still sets the parameter, with handle 0; only a null shader skips the
            // command.
            if (shader)
                shader->SetBufferParam(kernel, nameId, buffer ? buffer->GetHandle() : 0);
            break;
        }
        case kRenderCommandDispatchCompute:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            ComputeBuffer* arguments = in.ReadPointer<ComputeBuffer>();
            // In order: the kernel, three group counts and the offset into the argument buffer.
            // All five are stored for both forms; an indirect dispatch ignores the counts, and a
            // direct one ignores the offset.
            uint32_t v[5];
            std::memcpy(v, in.ReadBytes(sizeof(v)), sizeof(v));
            if (!shader)
                break;
            if (arguments)
                shader->DispatchIndirect(int(v[0]), arguments->GetHandle(), v[4]);
            else
                shader->Dispatch(int(v[0]), v[1], v[2], v[3]);
            break;
        }
        case kRenderCommandCopyBufferCounter:
        {
            ComputeBuffer* source = in.ReadPointer<ComputeBuffer>();
            ComputeBuffer* destination = in.ReadPointer<ComputeBuffer>();
            ComputeBuffer::CopyCount(source, destination, in.Read<uint32_t>());
            break;
        }
        default:
            known = false;
            break;
        }
        // The length of an unknown command cannot be worked out, so the start of the next one
        // cannot be found either. The replay stops here, but the state saved before the loop is
        // still restored.
        if (!known)
        {
            std::snprintf(message, sizeof(message),
                          "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", id, previous,
                          m_Name.c_str());
            ReportOnce(message, kLogModeError);
            break;
        }
        previous = id;
    }

    // Puts back the one texture that may still be pending; earlier ones were restored when the
    // next took their place.
    if (shadowSampled)
    {
        shadowSampled->SetShadowSamplingMode(0);
        shadowSampled->SetFilterMode(shadowSampledFilter);
    }
    if (targetsChanged)
        // The viewport the commands left stays (bit 0: keep it).
        SetRenderTargetsFromSurfaces(savedCount > 0 ? savedCount : 1, savedColors, savedDepth, savedTextures, 0, -1, 0,
                                     1);
    // Restored whether or not a command changed them. As in the command above, the projection goes
    // before the view, whose setter recomputes the combined matrix.
    device.SetDepthBias(savedBias, savedSlope);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- event lists

RenderEventCommandBuffers::RenderEventCommandBuffers(int eventCount) : m_EventCount(eventCount)
{
    // The lists are constructed one by one in raw memory so that each gets its label; the
    // destructor has to end them by hand in turn. Room for at least one is allocated, even when
    // the event count is 0.
    m_Events = static_cast<dynamic_array<Entry>*>(
        ORVEX_MALLOC(kMemRenderer, sizeof(dynamic_array<Entry>) * size_t(eventCount > 0 ? eventCount : 1)));
    for (int i = 0; i < m_EventCount; ++i)
        new (&m_Events[i]) dynamic_array<Entry>(kMemRenderer);
}

// A deep copy: every buffer is cloned, so later recording into the originals does not show here.
// The list takes over the clone's first reference, hence no AddRef. The constructor it delegates
// to has already built the empty lists.
RenderEventCommandBuffers::RenderEventCommandBuffers(const RenderEventCommandBuffers& other)
    : RenderEventCommandBuffers(other.m_EventCount)
{
    for (int e = 0; e < m_EventCount; ++e)
        for (const Entry& entry : other.m_Events[e])
            m_Events[e].push_back({NewWithLabel(RenderingCommandBuffer, kMemRenderer, *entry.buffer), entry.mask});
}

// Unlike the copy constructor, this shares the buffers and only adds references, so both lists
// replay the same recordings and frame resources. It appends to what is already listed and stops
// at the shorter list: with 5 events here and 3 in `other`, events 0 to 2 are filled.
void RenderEventCommandBuffers::ShareBuffersOf(const RenderEventCommandBuffers& other)
{
    for (int e = 0; e < m_EventCount && e < other.m_EventCount; ++e)
        for (const Entry& entry : other.m_Events[e])
            AddCommandBuffer(e, entry.buffer, entry.mask);
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    // The references are dropped first, as the entries are plain pairs that release nothing when
    // their list is destroyed.
    RemoveAllEvents();
    for (int i = 0; i < m_EventCount; ++i)
        m_Events[i].~dynamic_array<Entry>();
    ORVEX_FREE(kMemRenderer, m_Events);
}

void RenderEventCommandBuffers::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= m_EventCount || !buffer)
        return;
    // The entry takes its own reference, so the caller may release its own afterwards. A buffer
    // added twice is listed twice and replayed twice.
    buffer->AddRef();
    m_Events[event].push_back({buffer, passMask});
}

void RenderEventCommandBuffers::Execute(int event, uint32_t passMask, ShaderPassContext& context,
                                        const RenderNodeQueue* nodes)
{
    if (event < 0 || event >= m_EventCount)
        return;
    // Buffers run in the order they were added. One shared bit is enough: mask 6 runs for pass
    // mask 4 but not for 8.
    for (const Entry& entry : m_Events[event])
        if (entry.mask & passMask)
            entry.buffer->Execute(context, nodes);
}

void RenderEventCommandBuffers::RemoveAll(int event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    // A buffer is destroyed here if this was its last reference, so the entries must not be used
    // between the loop and the clear.
    for (const Entry& entry : m_Events[event])
        entry.buffer->Release();
    m_Events[event].clear();
}

void RenderEventCommandBuffers::RemoveAllEvents()
{
    for (int e = 0; e < m_EventCount; ++e)
        RemoveAll(e);
}

void RenderEventCommandBuffers::ReleaseFrameResources()
{
    // A buffer listed more than once is visited again, but the later visits find its temporaries
    // and nodes already gone.
    for (int e = 0; e < m_EventCount; ++e)
        for (const Entry& entry : m_Events[e])
            entry.buffer->ReleaseFrameResources();
}

// Counts entries, so a buffer listed under two events counts twice.
int RenderEventCommandBuffers::CountBuffers() const
{
    int count = 0;
    for (int e = 0; e < m_EventCount; ++e)
        count += int(m_Events[e].size());
    return count;
}

// ---- the cameras' lists

namespace
{
// The camera serves only as a key, by its address. ForgetCameraCommandBuffers must be called
// before a camera goes, or a new camera at the same address would take over its buffers. The table
// owns the lists.
struct CameraBuffers
{
    const Camera* camera;
    RenderEventCommandBuffers* buffers;
};
dynamic_array<CameraBuffers>& CameraTable()
{
    // A function-local static is built on first use, so the order in which files are initialised
    // does not matter.
    static dynamic_array<CameraBuffers> s_Table(kMemRenderer);
    return s_Table;
}
} // namespace

RenderEventCommandBuffers& GetCameraCommandBuffers(const Camera& camera)
{
    for (const CameraBuffers& c : CameraTable())
        if (c.camera == &camera)
            return *c.buffers;
    // Made on first request, even if the caller only wants to look. The lists are allocated apart
    // from the table, so the reference stays good while the table grows, until the camera is
    // forgotten.
    RenderEventCommandBuffers* made =
        NewWithLabel(RenderEventCommandBuffers, kMemRenderer, RenderEventCommandBuffers::kCameraEvents);
    CameraTable().push_back({&camera, made});
    return *made;
}

// Looks without creating, so asking about a camera adds no row. Lists that exist but hold no
// buffers answer false too.
bool CameraHasCommandBuffers(const Camera& camera)
{
    for (const CameraBuffers& c : CameraTable())
        if (c.camera == &camera)
            return c.buffers->CountBuffers() > 0;
    return false;
}

void ForgetCameraCommandBuffers(const Camera& camera)
{
    dynamic_array<CameraBuffers>& table = CameraTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].camera == &camera)
        {
            // Deleting the lists drops their references, and buffers nobody else holds go with
            // them. The row is erased afterwards, and the return follows at once because a camera
            // has at most one row.
            DeleteWithLabel(table[i].buffers, kMemRenderer);
            table.erase(table.begin() + i);
            return;
        }
}
