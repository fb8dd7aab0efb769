#pragma once
// Rendering command buffers: recorded lists of rendering commands that a
// camera or a light replays at its render events (draws of renderers,
// meshes and procedural geometry, clears, render-target changes, random-write
// targets, copies, blits, temporary render textures, global shader values,
// viewport, depth bias, compute work and plug-in callbacks), and the
// per-event lists of buffers a camera keeps. The replay resolves the objects
// the commands name, saves the device's targets and matrices and puts them
// back afterwards; temporary render textures live until the camera's frame
// ends. Every command id from 0 to 39 is replayed; any other ends the replay
// with its report.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/strings/CoreString.h"

class ComputeBuffer;
class ComputeShader;
class Material;
struct RenderNodeQueue;
class RenderTexture;
class Texture;
struct ShaderPassContext;

enum RenderCommandId : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeParamBytes = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyBufferCounter = 10,
    kRenderCommandSetRenderTarget = 11,
    kRenderCommandSetMultipleRenderTargets = 12,
    kRenderCommandSetRandomWriteTarget = 13,
    kRenderCommandSetRandomWriteTargetBuffer = 14,
    kRenderCommandClearRandomWriteTargets = 15,
    kRenderCommandSetViewport = 16,
    kRenderCommandCopyTexture = 17,
    kRenderCommandBlit = 18,
    kRenderCommandClearRenderTarget = 19,
    kRenderCommandGetTempRT = 20,
    kRenderCommandReleaseTempRT = 21,
    kRenderCommandSetGlobalFloat = 22,
    kRenderCommandSetGlobalVector = 23,
    kRenderCommandSetGlobalMatrix = 24,
    kRenderCommandSetGlobalTexture = 25,
    kRenderCommandSetGlobalBuffer = 26,
    kRenderCommandSetGlobalFloatArray = 27,
    kRenderCommandSetGlobalVectorArray = 28,
    kRenderCommandSetGlobalMatrixArray = 29,
    kRenderCommandSetShaderKeyword = 30,
    kRenderCommandSetViewProjectionMatrices = 31,
    kRenderCommandSetGlobalDepthBias = 32,
    kRenderCommandSetShadowSamplingMode = 33,
    kRenderCommandPluginEvent = 34,
    // 35 and 36 carry one 8-byte value and do nothing.
    kRenderCommandNoOp35 = 35,
    kRenderCommandNoOp36 = 36,
    kRenderCommandPluginEventWithData = 37,
    kRenderCommandPluginCustomBlit = 38,
    kRenderCommandPluginTextureUpdate = 39,
    kRenderCommandCount = 40,
};

// The per-instance object-to-world matrices of an instanced mesh draw travel
// in the draw's property sheet under this name.
constexpr const char* kInstanceMatricesProperty = "orvex_ObjectToWorldArray";

// A render target as commands name it: a render texture of the buffer's
// list, the active target (type 1), a built-in target (types 2 to 19; type 2
// without an entry is the camera's own target) or a temporary by name.
struct RenderTargetIdentifier
{
    int32_t listIndex = -1;
    int32_t type = 0;
    int32_t nameId = -1;

    static RenderTargetIdentifier Active() { return {-1, 1, -1}; }
    static RenderTargetIdentifier CameraTarget() { return {-1, 2, -1}; }
    static RenderTargetIdentifier Temporary(int32_t nameId) { return {-1, 0, nameId}; }
};

// A texture as copies name it: a texture object of the buffer's list, or a
// render target resolved at replay.
struct TextureIdentifier
{
    Texture* texture = nullptr;
    RenderTargetIdentifier target;
    TextureIdentifier() = default;
    TextureIdentifier(Texture* t) : texture(t) {}
    TextureIdentifier(const RenderTargetIdentifier& t) : target(t) {}
};

class Mesh;
class Renderer;
class ShaderPropertySheet;

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(const char* name = "");
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    // The release that reaches 0 destroys the buffer.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }
    const CoreString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = CoreString(name ? name : "", kMemRenderer); }
    // The bytes of the recorded commands.
    size_t GetStreamSize() const { return m_Stream.size(); }

    // ---- recording
    // The list index of a render texture (by instance id), added when new.
    int32_t AddRenderTexture(RenderTexture* texture);
    RenderTargetIdentifier Target(RenderTexture* texture) { return {AddRenderTexture(texture), 0, -1}; }
    void ClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil);
    void SetRenderTarget(const RenderTargetIdentifier& target, int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    void DrawProcedural(const Matrix4x4f& world, Material* material, int32_t pass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount, const ShaderPropertySheet* properties = nullptr);
    // Without a material: the plain copy with scale and offset.
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
              Material* material = nullptr, int32_t pass = -1);
    void GetTemporaryRT(int32_t nameId, int32_t width, int32_t height, int32_t depthBits = 0, int32_t filterMode = 1,
                        int32_t colorFormat = kRTFormatARGB32);
    void ReleaseTemporaryRT(int32_t nameId);
    void SetGlobalFloat(int32_t nameId, float value);
    void SetGlobalVector(int32_t nameId, const float value[4]);
    // A builtin matrix name writes the device's builtin matrix.
    void SetGlobalMatrix(int32_t nameId, const Matrix4x4f& value);
    // The texture object, or with none the resolved target.
    void SetGlobalTexture(int32_t nameId, Texture* texture);
    void SetGlobalTexture(int32_t nameId, const RenderTargetIdentifier& target);
    void SetGlobalBuffer(int32_t nameId, ComputeBuffer* buffer);
    void SetGlobalFloatArray(int32_t nameId, const float* values, int32_t count);
    void SetGlobalVectorArray(int32_t nameId, const float* values, int32_t count); // count vectors of 4 floats
    void SetGlobalMatrixArray(int32_t nameId, const float* values, int32_t count); // count matrices of 16 floats
    void EnableShaderKeyword(int32_t keyword) { SetShaderKeyword(keyword, true); }
    void DisableShaderKeyword(int32_t keyword) { SetShaderKeyword(keyword, false); }
    void SetShaderKeyword(int32_t keyword, bool enable);
    // Either matrix only when its flag is set; without a new view the view-projection is recomputed.
    void SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection, bool setView = true,
                                   bool setProjection = true);
    void SetViewport(const RectInt& rect);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void SetComputeParamBytes(ComputeShader* shader, int32_t nameId, const void* data, uint32_t bytes);
    void SetComputeBufferParam(ComputeShader* shader, int32_t kernel, int32_t nameId, ComputeBuffer* buffer);
    void DispatchCompute(ComputeShader* shader, int32_t kernel, uint32_t x, uint32_t y, uint32_t z,
                         ComputeBuffer* arguments = nullptr, uint32_t argumentsOffset = 0);
    void CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset);

    // Draws. A pass of -1 draws every pass of the shader's active sub-shader;
    // `properties` (copied, may be null) are set for the draw.
    void DrawRenderer(Renderer* renderer, Material* material, int32_t subMesh = 0, int32_t pass = -1);
    void DrawMesh(Mesh* mesh, const Matrix4x4f& world, Material* material, int32_t subMesh = 0, int32_t pass = -1,
                  const ShaderPropertySheet* properties = nullptr);
    // The counts come from `arguments` at the byte offset (vertex count,
    // instance count, first vertex, first instance).
    void DrawProceduralIndirect(const Matrix4x4f& world, Material* material, int32_t pass, int32_t topology,
                                ComputeBuffer* arguments, uint32_t argumentsOffset,
                                const ShaderPropertySheet* properties = nullptr);
    // `count` instances (1 to 1023) at the given object-to-world matrices.
    // The material must enable instancing.
    void DrawMeshInstanced(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass, const Matrix4x4f* matrices,
                           int32_t count, const ShaderPropertySheet* properties = nullptr);
    // Index count, instance count, first index, base vertex and first
    // instance from `arguments`; the shader places the instances itself.
    void DrawMeshInstancedIndirect(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass,
                                   ComputeBuffer* arguments, uint32_t argumentsOffset,
                                   const ShaderPropertySheet* properties = nullptr);

    // The texture object, or with none the resolved target.
    void SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId, Texture* texture);
    void SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                const RenderTargetIdentifier& target);
    // Up to 8 colour targets and a depth target; a target resolving to none
    // is the back buffer's surface.
    void SetRenderTarget(const RenderTargetIdentifier* colors, int32_t colorCount, const RenderTargetIdentifier& depth,
                         int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    // Slots that pixel shaders and kernels write; a render texture must have
    // been made with random write. A buffer's counter starts at 0 unless kept.
    void SetRandomWriteTarget(int32_t slot, RenderTexture* texture);
    void SetRandomWriteTarget(int32_t slot, ComputeBuffer* buffer, bool preserveCounterValue = false);
    void ClearRandomWriteTargets();
    // Whole textures, one element, one mip of one element, or a region of one.
    void CopyTexture(const TextureIdentifier& source, const TextureIdentifier& destination);
    void CopyTexture(const TextureIdentifier& source, int32_t sourceElement, const TextureIdentifier& destination,
                     int32_t destinationElement);
    void CopyTexture(const TextureIdentifier& source, int32_t sourceElement, int32_t sourceMip,
                     const TextureIdentifier& destination, int32_t destinationElement, int32_t destinationMip);
    void CopyTexture(const TextureIdentifier& source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                     int32_t sourceY, int32_t width, int32_t height, const TextureIdentifier& destination,
                     int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY);
    // A depth render texture's shadow sampling mode until the replay ends
    // (mode 1 also samples it with point filtering).
    void SetShadowSamplingMode(const RenderTargetIdentifier& target, int32_t mode);

    // Plug-in callbacks by their registered id (RegisterRenderingPluginCallback);
    // an id naming no callback records nothing and answers false.
    bool IssuePluginEvent(int32_t callbackId, int32_t eventId);
    bool IssuePluginEventAndData(int32_t callbackId, int32_t eventId, void* data);
    bool IssuePluginCustomBlit(int32_t callbackId, uint32_t command, const RenderTargetIdentifier& source,
                               const RenderTargetIdentifier& destination, uint32_t commandParam, uint32_t commandFlags);
    bool IssuePluginCustomTextureUpdate(int32_t callbackId, uint32_t value0, uint32_t value1);

    // A raw command id, with an 8-byte value when given (tests of the replay's guard).
    void AppendRawCommand(int32_t id, const uint64_t* value = nullptr);

    // ---- replay
    void Execute(ShaderPassContext& context, const RenderNodeQueue* nodes);
    // Empties the commands and the reference lists.
    void Clear();
    // At the end of the camera's frame: the temporaries go back to the pool.
    void ReleaseFrameResources();
    struct TempRT
    {
        int32_t nameId;
        RenderTexture* texture;
    };
    // The temporary of that name in the active list, from a replay until the
    // frame ends; outside that it reports the error and finds none.
    const TempRT* FindTempRTPair(int32_t nameId) const;
    size_t GetTempRTCount() const { return m_TempRTs.size(); }
    bool IsEmpty() const { return m_Stream.empty(); }

private:
    // A draw's object: a renderer (with the material) or a mesh alone.
    struct RendererEntry
    {
        int32_t rendererId;
        int32_t meshId;
        int32_t materialIndex;
        uint8_t flags; // bit 0: an instanced draw, bit 1: an indirect one
        uint8_t padding[3];
    };
    static_assert(sizeof(RendererEntry) == 16, "renderer entries are 16-byte records");
    int32_t AddRendererEntry(Renderer* renderer, Mesh* mesh, int32_t materialIndex, bool instanced,
                             bool indirect = false);
    int32_t AddPropertySheet(const ShaderPropertySheet* properties);
    void WriteTextureIdentifier(const TextureIdentifier& texture);
    void WriteCopy(const TextureIdentifier& source, const int32_t sourceArgs[6], const TextureIdentifier& destination,
                   const int32_t destinationArgs[4], int32_t mode);
    // Fills the node of each entry in the buffer's own queue (-1: none).
    void PrepareRendererEntries(const dynamic_array<Material*>& materials);
    void ReleaseNodes();
    template <typename T> void Write(const T& value);
    void WriteBytes(const void* data, size_t size);
    void WritePointer(const void* pointer);
    void BeginCommand(int32_t id);
    bool ResolveTarget(const RenderTargetIdentifier& target, const char* label, RenderTexture** out);
    int32_t AddMaterial(Material* material);
    int32_t AddTexture(Texture* texture);
    void WriteArray(int32_t id, int32_t nameId, const float* values, int32_t count, int32_t floatsEach);

    std::atomic<int32_t> m_RefCount{1};
    CoreString m_Name;
    dynamic_array<uint8_t> m_Stream = dynamic_array<uint8_t>(kMemRenderer);
    dynamic_array<int32_t> m_RenderTextureIds = dynamic_array<int32_t>(kMemRenderer);
    dynamic_array<int32_t> m_MaterialIds = dynamic_array<int32_t>(kMemRenderer);
    dynamic_array<int32_t> m_TextureIds = dynamic_array<int32_t>(kMemRenderer);
    dynamic_array<TempRT> m_TempRTs = dynamic_array<TempRT>(kMemRenderer);
    dynamic_array<TempRT>* m_ActiveTempRTs = nullptr;
    // The built-in targets by type, filled at each replay from the current
    // camera (1 the active texture, 2 its target, 3 its depth texture, 4 its
    // depth-normals texture) and its stack's temporaries (5 to 19).
    static constexpr int32_t kBuiltinTargetCount = 20;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount] = {};
    void FillBuiltinTargets();
    dynamic_array<RendererEntry> m_RendererEntries = dynamic_array<RendererEntry>(kMemRenderer);
    dynamic_array<ShaderPropertySheet*> m_PropertySheets = dynamic_array<ShaderPropertySheet*>(kMemRenderer);
    // Per replay: each entry's node in the buffer's own queue (made on first
    // use). The nodes live until the frame's resources are released.
    dynamic_array<int32_t> m_NodeIndices = dynamic_array<int32_t>(kMemRenderer);
    RenderNodeQueue* m_Nodes = nullptr;
};

// Per event a list of buffers, each with its pass mask.
class RenderEventCommandBuffers
{
public:
    static constexpr int kCameraEvents = 25;
    static constexpr int kLightEvents = 6;
    explicit RenderEventCommandBuffers(int eventCount);
    ~RenderEventCommandBuffers();
    // The copy holds a clone of every buffer, with the same masks.
    RenderEventCommandBuffers(const RenderEventCommandBuffers& other);
    RenderEventCommandBuffers& operator=(const RenderEventCommandBuffers&) = delete;

    // Takes a reference on the buffer.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask = 0xFFFFFFFFu);
    // Adds every buffer of `other` (same events and masks), sharing them:
    // each takes one more reference rather than being cloned.
    void ShareBuffersOf(const RenderEventCommandBuffers& other);
    // Replays the event's buffers whose mask shares a bit with `passMask`, in order.
    void Execute(int event, uint32_t passMask, ShaderPassContext& context, const RenderNodeQueue* nodes);
    void RemoveAll(int event);
    void RemoveAllEvents();
    void ReleaseFrameResources();
    int CountBuffers() const;
    int GetEventCount() const { return m_EventCount; }

private:
    struct Entry
    {
        RenderingCommandBuffer* buffer;
        uint32_t mask;
    };
    int m_EventCount;
    dynamic_array<Entry>* m_Events;
};

class Camera;
// The command buffers a camera replays at its render events (made on first
// use, dropped with the camera), and whether it has any.
RenderEventCommandBuffers& GetCameraCommandBuffers(const Camera& camera);
bool CameraHasCommandBuffers(const Camera& camera);
void ForgetCameraCommandBuffers(const Camera& camera);
