// Sections: registry and creation, construction, frame, render state,
// transforms, buffers, textures, render surfaces, programs, immediate mode.
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/time/CommandLine.h"

namespace
{
// The registered device, which GetGfxDevice returns on threads that have no override of their own.
// CreateGfxDevice sets it and DestroyGfxDevice clears it; a device made with the unregistered flag
// is never stored here.
GfxDevice* s_Device = nullptr;
// While this is null, GetRealGfxDevicePtr falls back to s_Device, so code asking for the real
// device also works when only one device exists.
GfxDevice* s_RealDevice = nullptr;
// A default-constructed thread id equals that of no running thread, so IsRealGfxDeviceThread
// answers false everywhere until SetRealGfxDeviceThread is called. It is atomic because threads
// other than the one that sets it may ask.
std::atomic<std::thread::id> s_RealDeviceThread{};
GfxDevice* (*s_Factory)() = nullptr;
GfxDeviceShellHooks s_ShellHooks;
// 0 runs without the client, 1 asks for threading whatever the processor count, 2 forbids
// threading. The starting value 3 is none of these and leaves the choice to ComputeGfxClientFlags.
int s_ThreadingMode = 3;
int s_ClientMode = 0;
bool s_ClientMaskOverride = false;
int (*s_PlayerSettingsQuery)() = nullptr;
// The content's colour space (QueryShaderColorSpace) as the device was made
// with it: -1 before.
int s_DeviceColorSpace = -1;
int32_t (*s_PhysicalMemoryQuery)() = nullptr;
GfxColorGamutSources s_GamutSources;
// The frame counter value s_Gamut was computed for; GetActiveColorGamut recomputes when the
// counter differs from it.
int32_t s_GamutKey = -1;
int32_t s_Gamut = 0;
// CreateTextureID adds one before handing out, so the first id is 11. The counter is shared by all
// devices, which keeps ids distinct across them.
std::atomic<int32_t> s_TextureIdCounter{10};
std::atomic<uint32_t> s_ComputeBufferIdCounter{0};
// Shared by all devices. GetDynamicVBO takes it only when a device has no store yet, so the usual
// path stays free of locks.
Mutex s_DynamicVBOMutex;

// Linear search by description, then creation on a miss. Equal descriptions therefore give the
// same pointer, and since the array holds pointers, growing it does not move objects already
// handed out. The caller must hold the lock that guards the cache.
template <typename TObject, typename TDesc>
const TObject* FindOrAdd(dynamic_array<TObject*>& cache, const TDesc& desc, MemoryLabel label)
{
    for (TObject* o : cache)
        if (o->sourceState == desc)
            return o;
    TObject* o = NewWithLabel(TObject, label);
    o->sourceState = desc;
    cache.push_back(o);
    return o;
}

// Deletes what FindOrAdd made, so pointers returned from that cache are dangling afterwards. The
// label has to be the one the objects were allocated with.
template <typename TObject> void FreeAll(dynamic_array<TObject*>& cache, MemoryLabel label)
{
    for (TObject* o : cache)
        DeleteWithLabel(o, label);
    cache.clear();
}

// The null device's buffer: a description without storage.
class NullBuffer final : public GfxBuffer
{
public:
    using GfxBuffer::GfxBuffer;
};

// The null device's transient store: the open chunk goes to scratch memory,
// chunks named by handles into buffers without storage; nothing is drawn.
class NullDynamicVBO final : public GenericDynamicVBO
{
public:
    // The using lines that follow are needed because overriding one overload of a name hides the
    // base class's other overloads of it.
    explicit NullDynamicVBO(GfxDevice& device) : GenericDynamicVBO(device) {}
    using DynamicVBO::DrawChunk;
    using DynamicVBO::GetChunk;
    using DynamicVBO::ReleaseChunk;
    // Hands out one scratch block holding the vertices with the indices right behind them. The
    // pointers hold until the next GetChunk, which may resize and move the block. A null `indices`
    // is accepted, and a chunk without indices sets it to null.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t, void** vertices,
                  uint16_t** indices) override
    {
        // Computed in 64 bits, where even the largest 32-bit arguments fit, so an oversized
        // request cannot wrap round and pass the limit below. Stride 12 with 100 vertices and 6
        // indices needs 1200 + 12 = 1212 bytes, with the indices at offset 1200.
        const uint64_t bytes = uint64_t(stride) * vertexCount + uint64_t(indexCount) * 2;
        // An empty chunk or one above 64 MiB is refused; callers must check the result before
        // writing, since the out pointers are then left untouched.
        if (stride == 0 || vertexCount == 0 || bytes > (64u << 20))
            return false;
        m_Scratch.resize_uninitialized(size_t(bytes));
        *vertices = m_Scratch.data();
        if (indices)
            *indices =
                indexCount ? reinterpret_cast<uint16_t*>(m_Scratch.data() + uint64_t(stride) * vertexCount) : nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const VertexChannelsLayout&, uint32_t) override {}

private:
    dynamic_array<uint8_t> m_Scratch = dynamic_array<uint8_t>(kMemGfxDevice);
};
} // namespace

// ---------------------------------------------------------------- registry and creation

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    // The hooks are copied whole, so a later call replaces the entire set, including hooks left
    // null in the new one.
    s_ShellHooks = hooks;
}

const GfxDeviceShellHooks& GetGfxDeviceShellHooks()
{
    return s_ShellHooks;
}

namespace
{
GfxTextureDecompression s_TextureDecompression;
void (*s_ReleaseSharedMesh)(SharedMeshData*) = nullptr;
void (*s_ReleaseSharedTexture)(SharedTextureData*) = nullptr;
} // namespace

void SetGfxSharedMeshDataRelease(void (*release)(SharedMeshData* data))
{
    s_ReleaseSharedMesh = release;
}

void SetGfxSharedTextureDataRelease(void (*release)(SharedTextureData* data))
{
    s_ReleaseSharedTexture = release;
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    // Without a registered release function the call does nothing, and the data stays with whoever
    // still refers to it.
    if (data && s_ReleaseSharedMesh)
        s_ReleaseSharedMesh(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data && s_ReleaseSharedTexture)
        s_ReleaseSharedTexture(data);
}

void SetGfxTextureDecompression(const GfxTextureDecompression& decompression)
{
    s_TextureDecompression = decompression;
}

const GfxTextureDecompression& GetGfxTextureDecompression()
{
    return s_TextureDecompression;
}

void SetGfxDeviceFactory(GfxDevice* (*factory)())
{
    s_Factory = factory;
}

void SelectGfxThreadingMode()
{
    // The first switch found wins, in the order direct, st, mt. With none of them given, the mode
    // set earlier stays.
    if (HasCommandLineArgument("force-gfx-direct"))
        s_ThreadingMode = 0;
    else if (HasCommandLineArgument("force-gfx-st"))
        s_ThreadingMode = 2;
    else if (HasCommandLineArgument("force-gfx-mt"))
        s_ThreadingMode = 1;
}

int GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

GfxDevice* CreateFactoryGfxDevice()
{
    // Returns null when no factory was set, so callers must be ready for that.
    return s_Factory ? s_Factory() : nullptr;
}

void SetGfxThreadingMode(int mode)
{
    s_ThreadingMode = mode;
}

int GetGfxDeviceClientMode()
{
    return s_ClientMode;
}

void SetGfxDeviceClientMode(int mode)
{
    s_ClientMode = mode;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = s_RealDevice;
    // The pointer is cleared before the delete, so code that asks for the real device while it is
    // being torn down gets the registered device instead of a half-destroyed one.
    s_RealDevice = nullptr;
    if (device)
        DeleteWithLabel(device, kMemGfxDevice);
}

void SetRealGfxDeviceThread(std::thread::id thread)
{
    s_RealDeviceThread.store(thread);
}

bool IsRealGfxDeviceThread()
{
    return s_RealDeviceThread.load() == std::this_thread::get_id();
}

void GfxDeviceFrameStep()
{
    // A device whose frame renderer does not advance the dynamic geometry
    // (a threaded client with graphics jobs) is advanced here instead.
    GfxDevice* device = s_Device;
    // A device that answers true here advances its own frame; stepping it again would make chunk
    // handles lapse a frame early.
    if (!device || device->ShouldAdvanceDynamicVBOFrame())
        return;
    // The render jobs of the frame are done with the dynamic geometry before
    // its chunks are handed out again.
    device->SyncAsyncCommands();
    device->AdvanceDynamicVBOFrame(device->GetDynamicVBOFrame() + 1);
}

bool GfxClientAllowedForRenderer(int renderer)
{
    // Renderer ids whose bit is set may run behind the client; among those
    // this system makes only Metal (16) has it, OpenGL ES always runs direct.
    constexpr uint32_t kClientMask = 0x3AB80B;
    if (s_ClientMaskOverride)
        return true;
    // Renderer ids start at 1, so id n is tested at bit n - 1. Id 16 reads bit 15, which is set;
    // ids 8 and 11 read bits 7 and 10, which are clear. The range check also keeps the shift count
    // within 0 to 21.
    return renderer >= 1 && renderer <= 22 && ((kClientMask >> (renderer - 1)) & 1u) != 0;
}

void SetGfxClientForAnyRenderer(bool any)
{
    s_ClientMaskOverride = any;
}

int GetGfxDeviceColorSpace()
{
    return s_DeviceColorSpace;
}

void SetGfxPlayerSettingsQuery(int (*query)())
{
    s_PlayerSettingsQuery = query;
}

void SetGfxPhysicalMemoryQuery(int32_t (*query)())
{
    s_PhysicalMemoryQuery = query;
}

void SetGfxColorGamutSources(const GfxColorGamutSources& sources)
{
    s_GamutSources = sources;
    // Forgets the cached answer, because it came from the previous sources.
    s_GamutKey = -1;
    s_Gamut = 0;
}

int32_t ComputeActiveColorGamut()
{
    const GfxColorGamutSources& g = s_GamutSources;
    const int count = g.gamutCount ? g.gamutCount() : -1;
    // Falls back to gamut 0 when there is no list to walk. A missing count function counts as -1
    // and ends here too.
    if (count < 0 || !g.gamutAt)
        return 0;
    // In stored order: the first the display and the device take.
    for (int i = 0; i < count; ++i)
    {
        const int32_t gamut = g.gamutAt(i);
        // Without a support query only gamut 0 is accepted, so the result is then 0 whatever the
        // list holds.
        if (g.isGamutSupported ? g.isGamutSupported(gamut) : gamut == 0)
            return gamut;
    }
    return 0;
}

int32_t GetActiveColorGamut()
{
    const int32_t key = s_GamutSources.frameCounter ? s_GamutSources.frameCounter() : -1;
    // The list is walked at most once per frame counter value; further calls within the same frame
    // return the stored answer.
    if (key == s_GamutKey)
        return s_Gamut;
    s_Gamut = ComputeActiveColorGamut();
    s_GamutKey = key;
    return s_Gamut;
}

// Turns the threading mode and the machine into client flags. Mode 3 on 8 processors, interactive,
// with renderer 16 gives kFlagThreaded alone; the same with renderer 11 adds kFlagNoClient, unless
// the any-renderer override is on.
int ComputeGfxClientFlags(int renderer, int mode, int processorCount, bool interactive)
{
    // Mode 1 ignores the processor count and the interactive flag, and mode 2 rules threading out.
    // Mode 0 may still get the threaded flag here, but kFlagNoClient below goes with it.
    const bool threaded = mode == 1 || (processorCount > 1 && interactive && mode != 2);
    int flags = threaded ? GfxDeviceClient::kFlagThreaded : 0;
    if (mode == 0 || !GfxClientAllowedForRenderer(renderer))
        flags |= GfxDeviceClient::kFlagNoClient;
    return flags;
}

// Makes the device the shell selected, or returns the registered one if it already exists. With
// the unregistered flag a new device is made every time, s_Device is neither read nor written, and
// the caller alone holds the result. Null means that no API was selected or that creation failed.
GfxDevice* CreateGfxDevice(int flags)
{
    const int api = s_ShellHooks.selectedRenderingAPI ? s_ShellHooks.selectedRenderingAPI() : 0;
    if (api == 0)
        return nullptr;
    const bool unregistered = (flags & kCreateGfxDeviceUnregistered) != 0;
    GfxDevice* device = unregistered ? nullptr : s_Device;
    if (device == nullptr)
    {
        if (!unregistered)
        {
            // Listeners run, and the texture id map is set up, before any back-end code, so a
            // device may register textures while it is being constructed.
            GetGlobalCallbacks().beforeGfxDeviceCreation.Invoke();
            TextureIdMap::Initialize();
        }
        // Any other choice is renderer 4, which no device supports.
        const int renderer = api == 2 ? 8 : api == 3 ? 11 : api == 4 ? 16 : 4;
        const bool interactive = !HasCommandLineArgument("batchmode") && !HasCommandLineArgument("runTests") &&
                                 !HasCommandLineArgument("runEditorTests") && !HasCommandLineArgument("automated");
        // hardware_concurrency may return 0 when the count is unknown. ComputeGfxClientFlags then
        // treats the machine like one with a single processor.
        const int processors =
            s_ShellHooks.processorCount ? s_ShellHooks.processorCount() : int(std::thread::hardware_concurrency());
        // Player settings whose baked switch is off run every renderer direct,
        // whatever the switches asked.
        if (s_PlayerSettingsQuery && s_PlayerSettingsQuery() == 0)
            s_ThreadingMode = 0;
        // The unregistered bit is passed on with the client flags, so the creating code can tell a
        // side device from the registered one.
        device =
            CreateGfxDeviceClient(renderer, ComputeGfxClientFlags(renderer, s_ThreadingMode, processors, interactive) |
                                                (flags & kCreateGfxDeviceUnregistered));
        // The back-end has filled the capabilities: what follows from them,
        // once the colour space the content was made for is known.
        if (device != nullptr)
            s_DeviceColorSpace = QueryShaderColorSpace();
        // Has to follow device creation, since it works on the capabilities the back-end has just
        // filled in. Without a memory query the size is given as 0.
        if (device != nullptr)
            GetGfxCaps().InitDeferredPathSupport(device->GetRenderer(),
                                                 s_PhysicalMemoryQuery ? s_PhysicalMemoryQuery() : 0);
        // Also stores null after a failed creation, so a later call tries again from the start.
        if (!unregistered)
            s_Device = device;
    }
    if (device == nullptr)
        return nullptr;
    if (!unregistered)
    {
        // Plug-ins learn of the device on the thread that made it.
        NotifyGfxDeviceEvent(kOrvexGfxDeviceEventInitialize, device->GetRenderer());
        gFrameSteps.gfxDeviceFrameStep = GfxDeviceFrameStep;
    }
    // Called for unregistered devices and for a reused one as well, so the hook has to tolerate
    // more than one call.
    if (s_ShellHooks.notifyGfxInited)
        s_ShellHooks.notifyGfxInited();
    return device;
}

void DestroyGfxDevice()
{
    if (!s_Device)
        return;
    // Plug-ins hear of the shutdown while the device still exists, so they can release what they
    // made with it.
    NotifyGfxDeviceEvent(kOrvexGfxDeviceEventShutdown, s_Device->GetRenderer());
    // s_Device still points at the object while its destructor runs, so code reached from there
    // can call GetGfxDevice. The pointers, capabilities and texture id map are reset only
    // afterwards.
    DeleteWithLabel(s_Device, kMemGfxDevice);
    s_Device = nullptr;
    s_RealDevice = nullptr;
    // The step is removed only if it is this one, so a step somebody else installed in the
    // meantime stays.
    if (gFrameSteps.gfxDeviceFrameStep == GfxDeviceFrameStep)
        gFrameSteps.gfxDeviceFrameStep = nullptr;
    ResetGfxCaps();
    s_DeviceColorSpace = -1;
    TextureIdMap::Uninitialize();
}

bool IsGfxDeviceCreated()
{
    return s_Device != nullptr;
}

// A per-thread override set through SetThreadGfxDevice. It lets one thread record into or draw
// with another device while the other threads keep the registered one.
thread_local GfxDevice* t_ThreadDevice = nullptr;

GfxDevice& GetGfxDevice()
{
    // Dereferences without a check: a device must exist or the thread must have an override.
    // GetGfxDevicePtr is the form for code that may run without one.
    return t_ThreadDevice ? *t_ThreadDevice : *s_Device;
}

GfxDevice* GetGfxDevicePtr()
{
    return t_ThreadDevice ? t_ThreadDevice : s_Device;
}

void SetThreadGfxDevice(GfxDevice* device)
{
    t_ThreadDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    return *GetRealGfxDevicePtr();
}

GfxDevice* GetRealGfxDevicePtr()
{
    return s_RealDevice ? s_RealDevice : s_Device;
}

// ---------------------------------------------------------------- construction

namespace
{
constexpr int32_t kFirstLightPosition = 8; // "orvex_LightPosition0"
} // namespace

// The state caches, declarations and immediate vertices are bound to the device's label here, and
// the destructor frees the cached objects with the same label.
GfxDevice::GfxDevice(MemoryLabel label)
    : m_Label(label), m_BlendStates(label), m_DepthStates(label), m_StencilStates(label), m_RasterStates(label),
      m_BasicDeclarations(label), m_ImmediateVertices(label)
{
    std::memset(&m_Stats, 0, sizeof(m_Stats));
    std::memset(&m_SavedStats, 0, sizeof(m_SavedStats));
    // 64 by 64 with 4 + 4 + 4 bytes per pixel gives screenBytes = 4096 * 12 = 49152, a placeholder
    // size until the real screen is reported.
    m_Stats.SetScreenParams(64, 64, 4, 4, 4);
    m_SavedStats.SetScreenParams(64, 64, 4, 4, 4);
    std::memset(&m_WorldMatrix, 0, sizeof(m_WorldMatrix));
    std::memset(&m_ViewMatrix, 0, sizeof(m_ViewMatrix));
    std::memset(&m_ProjectionMatrix, 0, sizeof(m_ProjectionMatrix));
    std::memset(&m_WorldViewMatrix, 0, sizeof(m_WorldViewMatrix));
    // The eight light positions start as (1, 0, 0, 0); nothing has written them.
    for (int32_t i = kFirstLightPosition; i < kFirstLightPosition + 8; ++i)
        m_BuiltinValues.vectors[i].x = 1.0f;
    std::memset(&m_ImmediateCurrent, 0, sizeof(m_ImmediateCurrent));
    for (float& c : m_ImmediateCurrent.color)
        c = 1.0f;
    // The head of the circular list of live buffers. It must exist before the first
    // RegisterBuffer, which links behind it without checking.
    m_BufferList = NewWithLabel(ListElement, m_Label);
    // Back-ends run it again once their own constant buffers exist.
    m_Stereo.Initialize(*this);
}

GfxDevice::~GfxDevice()
{
    // Geometry jobs may still write into mapped memory or the store's.
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        FinishGeometryJobSlot(slot);
    if (m_PendingGeometryJob.pending)
        WaitForJobTicket(m_PendingGeometryJob.ticket);
    // Runs while the buffer list still exists, because deleting the streams unlinks them from it.
    // It empties what it releases, so it does no harm if it has already been called.
    ReleaseDeviceHeldResources();
    FreeAll(m_BlendStates, m_Label);
    FreeAll(m_DepthStates, m_Label);
    FreeAll(m_StencilStates, m_Label);
    FreeAll(m_RasterStates, m_Label);
    m_BasicDeclarations.Clear();
    // DestroyRenderSurface returns early for surfaces marked as back buffer, so the device's own
    // two records are freed directly.
    if (m_BackBufferColor)
        DeallocRenderSurface(m_BackBufferColor);
    if (m_BackBufferDepth)
        DeallocRenderSurface(m_BackBufferDepth);
    // Buffers a caller never deleted outlive the device unlinked.
    while (m_BufferList->IsInList())
        m_BufferList->GetNext()->RemoveFromList();
    // The head goes last, once the loop has detached every remaining buffer. A buffer still linked
    // would later write through pointers into freed memory when its own destructor unlinks it.
    DeleteWithLabel(m_BufferList, m_Label);
}

void GfxDevice::DestroyDynamicVBO()
{
    // The exchange takes the store out in one step, so a second call finds null and deletes
    // nothing. GetDynamicVBO would make a fresh store afterwards.
    if (DynamicVBO* vbo = m_DynamicVBO.exchange(nullptr))
        DeleteWithLabel(vbo, m_Label);
}

// Frees the resources the device made for its own use and resets each pointer or list, which makes
// repeated calls harmless and lets the getters create them again on demand.
void GfxDevice::ReleaseDeviceHeldResources()
{
    DestroyDynamicVBO();
    for (PendingBufferWrite* w : m_BufferWrites)
        DeleteWithLabel(w, m_Label);
    m_BufferWrites.clear();
    for (GfxBuffer*& stream : m_DefaultStreams)
    {
        if (stream)
            DeleteBuffer(stream);
        stream = nullptr;
    }
    if (m_InstanceBuffer)
        DeleteBuffer(m_InstanceBuffer);
    m_InstanceBuffer = nullptr;
}

// Returns the device's single instance buffer filled with the data, or null for empty input. The
// buffer stays owned by the device, and the next call rewrites or replaces it, so callers must not
// delete it or keep it past that call.
GfxBuffer* GfxDevice::UploadInstanceData(const void* data, uint32_t bytes)
{
    if (!data || bytes == 0)
        return nullptr;
    // A steady scene uploads the same amount every frame: the buffer is
    // rewritten whole; another size makes a buffer of exactly that size.
    if (m_InstanceBuffer && m_InstanceBuffer->GetSize() == bytes)
    {
        UpdateBuffer(m_InstanceBuffer, data);
        return m_InstanceBuffer;
    }
    if (m_InstanceBuffer)
        DeleteBuffer(m_InstanceBuffer);
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeDynamic;
    m_InstanceBuffer = CreateBuffer(desc, data);
    return m_InstanceBuffer;
}

// Returns a buffer of repeated constant vertices, for kinds 0 to 2, that stands in for a channel a
// mesh lacks. It holds at least vertexCount elements and is kept per kind; asking for more
// vertices deletes the smaller one, so earlier pointers must not be kept.
GfxBuffer* GfxDevice::GetDefaultVertexStream(int kind, uint32_t vertexCount)
{
    if (kind < 0 || kind > 2)
        return nullptr;
    const uint32_t stride = DefaultVertexStreamStride(kind);
    vertexCount = vertexCount ? vertexCount : 1;
    GfxBuffer*& stream = m_DefaultStreams[kind];
    // Compared in 64 bits because count times stride can exceed 32 bits, and a wrapped product
    // would let a buffer that is too small pass.
    if (stream && uint64_t(stream->GetSize()) >= uint64_t(vertexCount) * stride)
        return stream;
    if (stream)
        DeleteBuffer(stream);
    stream = nullptr;
    // Rounding up to a power of two keeps slowly growing requests from remaking the buffer each
    // time: 100 vertices make 128, and anything up to 128 is then served by the same buffer.
    uint64_t vertices = 1;
    while (vertices < vertexCount)
        vertices <<= 1;
    if (vertices * stride > 0xFFFFFFFFu)
        return nullptr;
    // The loop below copies stride bytes out of the chosen element, so DefaultVertexStreamStride
    // may give at most 8 bytes for kinds 0 and 1 and at most 28 for kind 2.
    static const uint8_t kColorElement[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    static const uint8_t kNormalElement[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    static const float kFloatElement[7] = {0, 0, -1, 1, 0, 0, -1};
    const void* element = kind == 0   ? static_cast<const void*>(kColorElement)
                          : kind == 1 ? static_cast<const void*>(kNormalElement)
                                      : static_cast<const void*>(kFloatElement);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size_t(vertices * stride));
    for (uint64_t v = 0; v < vertices; ++v)
        std::memcpy(bytes.data() + v * stride, element, stride);
    GfxBufferDesc desc;
    desc.size = uint32_t(vertices * stride);
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = stride;
    stream = CreateBuffer(desc, bytes.data());
    return stream;
}

// ---------------------------------------------------------------- frame

bool GfxDevice::HandleInvalidState()
{
    // A device that can recover declares itself valid again at once. Any other keeps reporting the
    // stored state until something else sets it.
    if (m_CanRecover)
        m_ValidState = true;
    return m_ValidState;
}

// Puts the culling overrides and the current immediate vertex back to their defaults and marks the
// state dirty. Matrices and bound programs are left as they are.
void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_ForcedCullMode = -1;
    m_StateDirty = true;
    for (float& c : m_ImmediateCurrent.color)
        c = 1.0f;
    std::memset(m_ImmediateCurrent.normal, 0, sizeof(m_ImmediateCurrent.normal));
    std::memset(m_ImmediateCurrent.texCoord, 0, sizeof(m_ImmediateCurrent.texCoord));
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
    ++m_Counters.framesBegun;
}

void GfxDevice::EndFrame()
{
    // An EndFrame without a matching BeginFrame is ignored, so the two frame counters do not drift
    // apart through stray calls.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_StateDirty = true;
    ++m_Counters.framesEnded;
    // The frame's jobs are done and the driver takes over: job workers that
    // kept polling for more would only take processors from its threads.
    ExpectNoJobsForAWhile();
}

void GfxDevice::EndRenderingFrame()
{
    ++m_Counters.renderingFramesEnded;
}

void GfxDevice::AdvanceDynamicVBOFrame(uint32_t frame)
{
    // The frame's chunks are complete before their handles lapse.
    FinishDynamicVBOGeometryJob();
    m_DynamicVBOFrame = frame;
    // Chunk handles of the ending frame lapse in both id sets, which then
    // carry the same frame number.
    const uint32_t ended = DynamicVBO::AdvanceMainFrame();
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        vbo->NewFrame(ended);
}

void GfxDevice::PresentFrame(int displayIndex)
{
    (void)displayIndex;
    PresentFrameImpl();
}

void GfxDevice::PresentFrameImpl()
{
    ++m_Counters.presents;
    if (s_ShellHooks.present)
        s_ShellHooks.present(&m_Stats);
}

// A negative byte count leaves the stored value as it is, so a resize can pass -1 for the formats.
// The total is recomputed in every case, from the values now stored.
void GfxDeviceFrameStats::SetScreenParams(int width, int height, int colorBytes, int depthBytes, int extraBytes)
{
    screenWidth = width;
    screenHeight = height;
    if (colorBytes >= 0)
        screenColorBytes = colorBytes;
    if (depthBytes >= 0)
        screenDepthBytes = depthBytes;
    if (extraBytes >= 0)
        screenExtraBytes = extraBytes;
    screenBytes = screenWidth * screenHeight * (screenColorBytes + screenDepthBytes + screenExtraBytes);
}

// Counts the primitives that `count` vertices or indices form; incomplete ones are dropped. Quads
// count as two triangles each, so 10 vertices give 10 / 4 * 2 = 4.
uint32_t GfxDeviceFrameStats::PrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        // The test comes first because count is unsigned: with one vertex, count - 2 would wrap to
        // a huge number.
        return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        return count / 4 * 2;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count > 1 ? count - 1 : 0;
    default:
        return count;
    }
}

namespace
{
// What a reset and a restore leave alone: the screen description, the
// render-texture bytes and the timers.
struct KeptStats
{
    // In the order width, height, colour, depth and extra bytes per pixel, then total bytes. The
    // constructor and Put must agree on it.
    int32_t screen[6];
    int64_t renderTextureBytes;
    double timerStart;
    float frameTime;
    float secondaryTime;
    bool timerRunning;
    explicit KeptStats(const GfxDeviceFrameStats& s)
        : screen{s.screenWidth,      s.screenHeight,     s.screenColorBytes,
                 s.screenDepthBytes, s.screenExtraBytes, s.screenBytes},
          renderTextureBytes(s.renderTextureBytes), timerStart(s.timerStart), frameTime(s.frameTime),
          secondaryTime(s.secondaryTime), timerRunning(s.timerRunning)
    {
    }
    // Writes the kept values back over a record that has been cleared or overwritten. With
    // withSecondary false, the secondary time is left as the overwriting record brought it.
    void Put(GfxDeviceFrameStats& s, bool withSecondary) const
    {
        s.screenWidth = screen[0];
        s.screenHeight = screen[1];
        s.screenColorBytes = screen[2];
        s.screenDepthBytes = screen[3];
        s.screenExtraBytes = screen[4];
        s.screenBytes = screen[5];
        s.renderTextureBytes = renderTextureBytes;
        s.timerStart = timerStart;
        s.frameTime = frameTime;
        if (withSecondary)
            s.secondaryTime = secondaryTime;
        s.timerRunning = timerRunning;
    }
};

double StatsClockSeconds()
{
    // The steady clock does not jump when the system time is changed, so the difference of two
    // readings is an elapsed time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void GfxDevice::ResetFrameStats()
{
    // Captured before the memset, which would otherwise wipe the running timer and the screen
    // description along with the counters.
    const KeptStats kept(m_Stats);
    std::memset(&m_Stats, 0, sizeof(m_Stats));
    kept.Put(m_Stats, true);
    ++m_Counters.frameStatsResets;
}

void GfxDevice::SaveStats()
{
    // Takes the kept values from the destination, not from m_Stats, so the saved record holds on
    // to its own screen and timer fields while its counters are replaced.
    const KeptStats kept(m_SavedStats);
    m_SavedStats = m_Stats;
    kept.Put(m_SavedStats, false);
}

void GfxDevice::RestoreStats()
{
    // The counterpart of SaveStats: counters and secondary time come back from the saved record,
    // while the live screen description, render-texture bytes and running timer stay current.
    const KeptStats kept(m_Stats);
    m_Stats = m_SavedStats;
    kept.Put(m_Stats, false);
}

void GfxDevice::BeginStatsTimer()
{
    m_StatsTimerRunning = true;
    m_Stats.timerRunning = true;
    m_Stats.timerStart = StatsClockSeconds();
}

// Adds the time since the last BeginStatsTimer to one of two totals and returns that total, not
// the single interval. The first end after a begin goes to the frame time; a further end without a
// new begin goes to the secondary time, measured from the same start.
float GfxDevice::EndStatsTimer()
{
    const float elapsed = float(StatsClockSeconds() - m_Stats.timerStart);
    m_StatsTimerRunning = false;
    if (m_Stats.timerRunning)
    {
        m_Stats.timerRunning = false;
        m_Stats.frameTime += elapsed;
        return m_Stats.frameTime;
    }
    m_Stats.secondaryTime += elapsed;
    return m_Stats.secondaryTime;
}

void GfxDevice::SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved)
{
    m_AsyncUploadTimeSlice = timeSliceMs;
    m_AsyncUploadBufferSize = bufferSizeMB;
}

// ---------------------------------------------------------------- render state

const DeviceBlendState* GfxDevice::CreateBlendState(const BlendStateDesc& desc)
{
    // Devices that share state objects forward to the owner, so one cache under one lock serves
    // them and equal descriptions give the same pointer whichever device was asked. Callers never
    // delete the result; it lives until the owner is destroyed.
    if (m_SharedObjectOwner != this)
        return m_SharedObjectOwner->CreateBlendState(desc);
    // Covers both the search and the insertion, otherwise two threads could each miss and add the
    // same description twice.
    std::lock_guard<std::mutex> lock(m_SharedObjectLock);
    return FindOrAdd(m_BlendStates, desc, m_Label);
}

const DeviceDepthState* GfxDevice::CreateDepthState(const DepthStateDesc& desc)
{
    if (m_SharedObjectOwner != this)
        return m_SharedObjectOwner->CreateDepthState(desc);
    std::lock_guard<std::mutex> lock(m_SharedObjectLock);
    return FindOrAdd(m_DepthStates, desc, m_Label);
}

const DeviceStencilState* GfxDevice::CreateStencilState(const StencilStateDesc& desc)
{
    if (m_SharedObjectOwner != this)
        return m_SharedObjectOwner->CreateStencilState(desc);
    std::lock_guard<std::mutex> lock(m_SharedObjectLock);
    return FindOrAdd(m_StencilStates, desc, m_Label);
}

const DeviceRasterState* GfxDevice::CreateRasterState(const RasterStateDesc& desc)
{
    if (m_SharedObjectOwner != this)
        return m_SharedObjectOwner->CreateRasterState(desc);
    std::lock_guard<std::mutex> lock(m_SharedObjectLock);
    return FindOrAdd(m_RasterStates, desc, m_Label);
}

void GfxDevice::SetDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
    m_StateDirty = true;
}

// ---------------------------------------------------------------- transforms

GfxDeviceState::GfxDeviceState()
{
    // Matches what the GfxDevice constructor puts into its own builtins, so restoring a freshly
    // made state gives the same light defaults as a new device.
    for (int32_t i = kFirstLightPosition; i < kFirstLightPosition + 8; ++i)
        builtins.vectors[i].x = 1.0f;
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& m)
{
    m_WorldMatrix = m;
    m_WorldViewDirty = true;
    m_StateDirty = true;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& m, uint32_t transformType)
{
    SetWorldMatrix(m);
    // Only bit 4 of the type matters here; it says that the transform mirrors, which reverses the
    // winding of front faces.
    SetMirroredFrontFace((transformType & 4) != 0);
}

namespace
{
// The builtin matrices the transforms keep: 0 the device projection, 1 the
// view, 2 its inverse, 3 the view-projection.
constexpr int32_t kDeviceProjectionMatrix = 0;
constexpr int32_t kViewMatrix = 1;
constexpr int32_t kInverseViewMatrix = 2;
constexpr int32_t kViewProjectionMatrix = 3;
} // namespace

// Stores the view and refreshes what depends on it: the inverse, the view-projection and, with
// stereo on, both eyes' view. It also resets the world matrix, so a world set before this call is
// lost.
void GfxDevice::SetViewMatrix(const Matrix4x4f& m)
{
    m_ViewMatrix = m;
    m_WorldViewDirty = true;
    m_StateDirty = true;
    // Stored as values only: a program's parameter of a builtin name still
    // takes the sheets' value until that entry is written by name.
    Matrix4x4f* matrices = m_BuiltinValues.matrices;
    m_BuiltinValues.changed = true;
    matrices[kViewMatrix] = m;
    // A view that cannot be inverted gives an all-zero inverse in place of leftovers from the
    // previous view.
    if (!InvertAffine3x4(m, matrices[kInverseViewMatrix]))
        std::memset(&matrices[kInverseViewMatrix], 0, sizeof(Matrix4x4f));
    // A new view starts from the identity world: callers set the view
    // first, then the object's world.
    m_WorldMatrix.MakeIdentity();
    MultiplyMatrices4x4(matrices[kDeviceProjectionMatrix], m, matrices[kViewProjectionMatrix]);
    m_MatrixChangeBits |= kMatrixChangeView;
    if (m_Stereo.enabled)
    {
        SetStereoMatrix(0, kStereoMatrixView, m);
        SetStereoMatrix(1, kStereoMatrixView, m);
    }
}

void GfxDevice::SetBuiltinMatrixParam(int32_t index, const Matrix4x4f& m)
{
    m_BuiltinValues.SetMatrix(index, m);
}

const Matrix4x4f& GfxDevice::GetBuiltinMatrixParam(int32_t index) const
{
    return m_BuiltinValues.GetMatrix(index);
}

// Keeps two versions: m_ProjectionMatrix as the caller gave it, and the builtin one adjusted to
// the device's conventions. The stored view-projection is not recomputed here; SetViewMatrix or
// UpdateViewProjectionMatrix does that, so one of them has to follow before it is used.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_BuiltinValues.changed = true;
    Matrix4x4f& device = m_BuiltinValues.matrices[kDeviceProjectionMatrix];
    device = m;
    // Applies the depth range and the current vertical flip. The flag is read now, so a later
    // change of it goes through SetInvertProjectionMatrix, which edits the stored result.
    AdjustDeviceProjectionMatrix(device, GetGfxCaps().usesOpenGLDepthRange, m_InvertProjection);
    m_ProjectionMatrix = m;
    m_StateDirty = true;
    m_MatrixChangeBits |= kMatrixChangeProjection;
    if (m_Stereo.enabled)
    {
        SetStereoMatrix(0, kStereoMatrixProjection, m);
        SetStereoMatrix(1, kStereoMatrixProjection, m);
    }
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // This test is more than a shortcut: the code below negates entries in place, so running it
    // twice with the same value would undo the flip while the flag still claimed it.
    if (invert == m_InvertProjection)
        return;
    // The device projection is derived with the flag (GetDeviceProjectionMatrix).
    m_InvertProjection = invert;
    m_StateDirty = true;
    constexpr int32_t kProjectionParams = 38; // "_ProjectionParams"
    Vector4f params = GetBuiltinVectorParam(kProjectionParams);
    params.x = invert ? -1.0f : 1.0f;
    SetBuiltinVectorParam(kProjectionParams, params);
    // Only the vertical scale and offset of the device projection flip.
    Matrix4x4f* matrices = m_BuiltinValues.matrices;
    matrices[kDeviceProjectionMatrix].m_Data[5] = -matrices[kDeviceProjectionMatrix].m_Data[5];
    matrices[kDeviceProjectionMatrix].m_Data[13] = -matrices[kDeviceProjectionMatrix].m_Data[13];
    m_MatrixChangeBits |= kMatrixChangeProjection;
    // The view-projection contains the device projection, so it has to be rebuilt after the flip,
    // or programs would read the two with opposite signs.
    UpdateViewProjectionMatrix();
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    Matrix4x4f* matrices = m_BuiltinValues.matrices;
    m_BuiltinValues.changed = true;
    MultiplyMatrices4x4(matrices[kDeviceProjectionMatrix], matrices[kViewMatrix], matrices[kViewProjectionMatrix]);
}

// Computed on demand: setting the world or the view only marks the product stale, and the
// multiplication is paid for once at the next read. It writes members although it is const, so two
// threads must not call it on one device at the same time.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_WorldViewDirty)
    {
        MultiplyMatrices4x4(m_ViewMatrix, m_WorldMatrix, m_WorldViewMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

// Fills the six slots of BuiltinMatrixSlot, 64 bytes (16 floats) each. The projection delivered is
// the device one with its depth range and flip applied, not the matrix passed to
// SetProjectionMatrix.
void GfxDevice::ComputeBuiltinMatrices(float out[kBuiltinMatrixSlotCount][16]) const
{
    Matrix4x4f inverse;
    std::memcpy(out[kBuiltinObjectToWorld], m_WorldMatrix.m_Data, 64);
    // A world matrix that cannot be inverted, such as one scaled to zero, gives a zero matrix, so
    // programs do not read uninitialised values.
    if (!Matrix4x4f::InvertGeneral(m_WorldMatrix, inverse))
        std::memset(&inverse, 0, sizeof(inverse));
    std::memcpy(out[kBuiltinWorldToObject], inverse.m_Data, 64);
    // The camera's matrices as the transforms stored them.
    const Matrix4x4f* stored = m_BuiltinValues.matrices;
    std::memcpy(out[kBuiltinMatrixV], stored[kViewMatrix].m_Data, 64);
    std::memcpy(out[kBuiltinMatrixInvV], stored[kInverseViewMatrix].m_Data, 64);
    std::memcpy(out[kBuiltinMatrixP], stored[kDeviceProjectionMatrix].m_Data, 64);
    std::memcpy(out[kBuiltinMatrixVP], stored[kViewProjectionMatrix].m_Data, 64);
}

// ---------------------------------------------------------------- buffers and draws

GfxBuffer* GfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // A zero size gives null and no record is registered. The base device ignores the initial
    // data, since its buffers have no storage.
    if (desc.size == 0)
        return nullptr;
    GfxBuffer* buffer = NewWithLabel(NullBuffer, m_Label, desc);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    // Unlinked before deletion so the list does not pass through a record that is being destroyed.
    UnregisterBuffer(buffer);
    DeleteWithLabel(buffer, m_Label);
}

void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    // The buffer becomes the first element of the list. InsertAfter takes it out of any list it
    // was in, so registering it twice does not corrupt the links.
    if (buffer)
        m_BufferList->InsertAfter(*buffer);
}

void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    if (buffer)
        buffer->RemoveFromList();
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return GetVertexDeclarationCache().GetVertexDeclaration(layout);
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished object, without taking the lock.
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire);
    if (!vbo)
    {
        MutexLockGuard guard(s_DynamicVBOMutex);
        // Read again under the lock, because another thread may have created the store between the
        // first look and the lock. Without this, two stores could be made and one leaked. The
        // mutex already orders the memory, so a relaxed load is enough.
        vbo = m_DynamicVBO.load(std::memory_order_relaxed);
        if (!vbo)
        {
            vbo = CreateDynamicVBO();
            m_DynamicVBO.store(vbo, std::memory_order_release);
        }
    }
    return *vbo;
}

DynamicVBO* GfxDevice::CreateDynamicVBO()
{
    return NewWithLabel(NullDynamicVBO, m_Label, *this);
}

// ---------------------------------------------------------------- textures

TextureID GfxDevice::CreateTextureID()
{
    TextureID id;
    id.m_ID = s_TextureIdCounter.fetch_add(1) + 1;
    return id;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // Starts at 1, as the value before the addition is 0; fetch_add lets several threads ask at
    // once without getting the same id.
    return ComputeBufferID(s_ComputeBufferIdCounter.fetch_add(1) + 1);
}

// ---------------------------------------------------------------- render surfaces

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    RenderSurfaceBase* s = NewWithLabel(RenderSurfaceBase, m_Label);
    s->colorSurface = color;
    return s;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    DeleteWithLabel(surface, m_Label);
}

// A memoryless surface is never loaded nor stored: its contents live only
// in tile memory while it is bound.
static void ApplyMemorylessHints(RenderSurfaceBase& s)
{
    if ((s.flags & kSurfaceCreateMemoryless) && GetGfxCaps().hasMemorylessSurfaces)
    {
        s.loadAction = 2;
        s.storeAction = 3;
    }
}

// Checks the size, fills a record and then lets the back-end create the storage. Null is returned
// only for a size outside 1 to the device limit; a back-end failure still returns a record, marked
// with kSurfaceCreateNeverUsed. Sample count and depth are raised to at least 1.
RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                       int dimension, int format, uint32_t createFlags)
{
    if (width <= 0 || height <= 0 || !IsRenderTextureSizeSupported(width, height))
        return nullptr;
    RenderSurfaceBase* s = AllocRenderSurface(true);
    s->textureID = texture.m_ID;
    s->width = width;
    s->height = height;
    s->samples = samples < 1 ? 1 : samples;
    s->depth = depth < 1 ? 1 : depth;
    s->dimension = dimension;
    s->format = format;
    // Must be set before ApplyMemorylessHints, which reads the flags from the record, and both
    // must come before the platform call, so that the back-end sees the final load and store
    // actions.
    s->flags = createFlags;
    ApplyMemorylessHints(*s);
    // A surface the back-end cannot make is still handed out, flagged as
    // having no storage; its owner checks the flag.
    if (!CreateColorSurfacePlatform(s, createFlags))
        s->flags |= kSurfaceCreateNeverUsed;
    return s;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                       int dimension, int depthFormat, uint32_t createFlags, int depth)
{
    if (width <= 0 || height <= 0 || !IsRenderTextureSizeSupported(width, height))
        return nullptr;
    RenderSurfaceBase* s = AllocRenderSurface(false);
    s->textureID = texture.m_ID;
    s->width = width;
    s->height = height;
    s->samples = samples < 1 ? 1 : samples;
    s->depth = depth < 1 ? 1 : depth;
    s->dimension = dimension;
    s->format = depthFormat;
    s->flags = createFlags;
    ApplyMemorylessHints(*s);
    if (!CreateDepthSurfacePlatform(s, createFlags))
        s->flags |= kSurfaceCreateNeverUsed;
    return s;
}

RenderSurfaceBase* GfxDevice::CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase* source)
{
    // The alias gets a record of its own that describes the source's storage under another texture
    // id.
    if (!source)
        return nullptr;
    RenderSurfaceBase* alias = AllocRenderSurface(source->colorSurface);
    AliasRenderSurface(alias, source);
    TextureID previous;
    previous.m_ID = source->textureID;
    // Written after the copy, which overwrites the whole record, including the id. The source's id
    // is kept in `previous` so the back-end can find the texture to share.
    alias->textureID = texture.m_ID;
    // The back-end registers the shared texture under the new id.
    SetSurfaceTextureLevel(alias, previous);
    return alias;
}

// Takes the pointer by reference and sets it to null, so the caller is not left with a dangling
// one. Null and back-buffer surfaces are ignored, and in those cases the pointer is unchanged.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (!surface || surface->backBuffer)
        return;
    // Render jobs still running may draw into the surface or sample it.
    GfxDevice* current = GetGfxDevicePtr();
    (current ? current : this)->SyncAsyncCommands();
    // A destroyed surface stops being a target.
    for (RenderSurfaceBase*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    // Only this device's targets are cleared, both colour and depth. Without it, CurrentTargetSize
    // or GetActiveRenderTargets could later hand out a freed record.
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    // The back-end releases its storage first, while the record describing it still exists; the
    // record is freed next.
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

// Takes the size from the first colour target only, so it is 0 with just a depth target bound. A
// record without a size of its own is looked up through the real surface behind it.
int GfxDevice::CurrentTargetSize(bool width) const
{
    RenderSurfaceBase* surface = m_ActiveColor[0];
    if (!surface)
        return 0;
    const int own = width ? surface->width : surface->height;
    if (own != 0)
        return own;
    const RenderSurfaceBase* real = const_cast<GfxDevice*>(this)->GetRealRenderSurface(surface);
    return real ? (width ? real->width : real->height) : 0;
}

void GfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color)
    {
        if (!m_BackBufferColor)
            m_BackBufferColor = AllocRenderSurface(true);
        AliasRenderSurface(m_BackBufferColor, color);
        // Set after the copy, because AliasRenderSurface overwrites the whole record and would
        // bring the source's flag with it. The mark is what makes DestroyRenderSurface leave this
        // surface alone.
        m_BackBufferColor->backBuffer = true;
    }
    if (depth)
    {
        if (!m_BackBufferDepth)
            m_BackBufferDepth = AllocRenderSurface(false);
        AliasRenderSurface(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = true;
    }
}

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Clamped to the eight slots there are, so the loops below cannot run past either array. Both
    // checks come before any member is written, so a rejected setup leaves the previous targets
    // fully in place.
    const int count = setup.colorCount < 0 ? 0 : setup.colorCount > 8 ? 8 : setup.colorCount;
    for (int i = 0; i < count; ++i)
        if (setup.color[i] && !setup.color[i]->colorSurface)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    if (setup.depth && setup.depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    // Slots past the count are cleared as well, so a bind with fewer targets does not leave
    // surfaces from the previous one behind.
    for (int i = 0; i < 8; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveDepthSlice = setup.depthSlice;
    m_StateDirty = true;
    // Back-ends count the binds that change the targets.
    SetRenderTargetsImpl(setup);
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height) const
{
    const int limit = GetGfxCaps().maxRenderTextureSize;
    // Tests only the upper limit. Zero and negative sizes pass here, which is why the surface
    // functions check those themselves.
    return width <= limit && height <= limit;
}

// ---------------------------------------------------------------- programs

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output)
{
    return CreateGpuProgramForType(*this, programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    // The bound pointers are dropped before the delete, otherwise ApplyShaderProperties would use
    // the freed program and its parameters. Each parameter pointer is cleared together with its
    // program.
    if (program == m_BoundProgram)
    {
        m_BoundProgram = nullptr;
        m_BoundParams = nullptr;
    }
    if (program == m_BoundFragmentProgram)
    {
        m_BoundFragmentProgram = nullptr;
        m_BoundFragmentParams = nullptr;
    }
    if (program)
        DeleteWithLabel(program, m_Label);
}

void GfxDevice::NoteBoundProgram(GpuProgram* program, const GpuProgramParameters* params)
{
    // A stage 2 program joins the one already bound and leaves it in place. Any other program
    // starts a new set and drops the old fragment program, so programs have to be set in that
    // order. Null clears the whole set.
    if (program && program->GetStage() == 2 && m_BoundProgram)
    {
        m_BoundFragmentProgram = program;
        m_BoundFragmentParams = params;
        return;
    }
    m_BoundProgram = program;
    m_BoundParams = params;
    m_BoundFragmentProgram = nullptr;
    m_BoundFragmentParams = nullptr;
}

void GfxDevice::SetShaders(GpuProgram* program, const GpuProgramParameters* params, const ShaderPropertySheet* sheet)
{
    // One value stream: values, textures, buffers and samplers; while a
    // display list records, the patches of what may change go beside it.
    // The sheet is the second one the writer looks in, whose values a
    // display list fetches anew from its caller's sheet.
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    // Patches left from an earlier call would point into another value stream, so they are cleared
    // before PrepareValues adds new ones.
    if (m_PendingPatches)
        m_PendingPatches->Clear();
    if (params)
        params->PrepareValues(nullptr, sheet, stream, 0, m_PendingPatches, nullptr, &m_BuiltinValues);
    NoteBoundProgram(program, params);
    // The stream is a temporary that ends with this function, so the receiver has to use or copy
    // the bytes before returning.
    SetShadersThreadable(program, params, stream.data(), stream.size());
}

void GfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderStageSlots],
                                     const GpuProgramParameters* const params[kShaderStageSlots],
                                     const uint8_t* const values[kShaderStageSlots],
                                     const uint32_t valueSizes[kShaderStageSlots])
{
    // Slots are visited in ascending order and empty ones skipped. When all are empty, one call
    // with null is still made, so the back-end hears that no program is set.
    bool any = false;
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
    {
        if (!programs[stage])
            continue;
        any = true;
        SetShadersPrepared(programs[stage], params[stage], values[stage], valueSizes[stage]);
    }
    if (!any)
        SetShadersPrepared(nullptr, nullptr, nullptr, 0);
}

int GfxDevice::ShaderStageSlotOf(const GpuProgram* program)
{
    const int stage = program ? program->GetStage() : -1;
    // Null programs and stages outside the slots fall back to the vertex slot, so the result can
    // always be used as an index.
    return stage >= 0 && stage < kShaderStageSlots ? stage : int(kShaderVertex);
}

void GfxDevice::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    // An empty sheet sets nothing. The vertex program first: its binding
    // starts the set the fragment program joins. Only what the sheet holds
    // is written.
    if (sheet.GetEntryCount() == 0)
        return;
    // Copied before the loop, so the loop works on the programs bound on entry even if setting the
    // first one changes the members.
    const std::pair<GpuProgram*, const GpuProgramParameters*> bound[2] = {
        {m_BoundProgram, m_BoundParams}, {m_BoundFragmentProgram, m_BoundFragmentParams}};
    for (const auto& [program, params] : bound)
    {
        if (!program || !params)
            continue;
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        if (m_PendingPatches)
            m_PendingPatches->Clear();
        // Unlike SetShaders, this writes only the values the sheet overrides; everything else the
        // program was given earlier stays in force.
        params->PrepareOverridingValues(sheet, stream);
        SetShadersThreadable(program, params, stream.data(), stream.size());
    }
}

// ---------------------------------------------------------------- immediate mode

VertexChannelsLayout GfxDevice::ImmediateVertexLayout(uint32_t channelMask)
{
    // Describes one ImmediateVertexData as an interleaved stream 0. Channels missing from the mask
    // keep the default layout entry; their bytes still lie in every vertex, since the stride does
    // not depend on the mask.
    VertexChannelsLayout layout;
    auto set = [&](int channel, size_t offset, int dimension)
    {
        if (!(channelMask & (1u << channel)))
            return;
        layout.channels[channel].stream = 0;
        layout.channels[channel].offset = uint8_t(offset);
        layout.channels[channel].format = kVertexFormatFloat;
        layout.channels[channel].dimension = uint8_t(dimension);
    };
    set(kShaderChannelVertex, offsetof(ImmediateVertexData, position), 3);
    set(kShaderChannelNormal, offsetof(ImmediateVertexData, normal), 3);
    set(kShaderChannelColor, offsetof(ImmediateVertexData, color), 4);
    // Each unit holds three floats, so unit 2 begins 24 bytes after the first coordinate.
    for (int unit = 0; unit < 4; ++unit)
        set(kShaderChannelTexCoord0 + unit, offsetof(ImmediateVertexData, texCoord) + size_t(unit) * 12, 3);
    return layout;
}

void GfxDevice::ImmediateBegin(int primitiveType, int channelMask)
{
    // A batch already open goes on.
    if (m_ImmediatePrimitive >= 0)
        return;
    // A value of 0 or more marks the batch as open, and ImmediateEnd puts it back to -1. The other
    // immediate functions test the sign.
    m_ImmediatePrimitive = primitiveType;
    m_ImmediateChannelMask = channelMask == -1 ? kImmediateAllChannels : uint32_t(channelMask) & kImmediateAllChannels;
    m_ImmediateVertices.clear();
    // Every batch starts from a white vertex without normal or coordinates.
    for (float& c : m_ImmediateCurrent.color)
        c = 1.0f;
    std::memset(m_ImmediateCurrent.normal, 0, sizeof(m_ImmediateCurrent.normal));
    std::memset(m_ImmediateCurrent.texCoord, 0, sizeof(m_ImmediateCurrent.texCoord));
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_ImmediatePrimitive < 0)
        return;
    m_ImmediateCurrent.position[0] = x;
    m_ImmediateCurrent.position[1] = y;
    m_ImmediateCurrent.position[2] = z;
    // The whole current vertex is copied, so normal, colour and coordinates carry over to the
    // following vertices until they are changed.
    m_ImmediateVertices.push_back(m_ImmediateCurrent);
    if (m_ImmediateVertices.size() < kImmediateBatchVertices)
        return;
    // A full batch is drawn and a new one begins; a triangle strip goes on
    // from its last two vertices so no triangle is lost.
    const ImmediateVertexData last[2] = {m_ImmediateVertices[kImmediateBatchVertices - 2],
                                         m_ImmediateVertices[kImmediateBatchVertices - 1]};
    // FlushImmediate empties the vertex array but leaves the primitive type set, so the batch
    // stays open. The last two vertices had to be copied beforehand for that reason.
    FlushImmediate();
    if (m_ImmediatePrimitive == kPrimitiveTriangleStrip)
    {
        m_ImmediateVertices.push_back(last[0]);
        m_ImmediateVertices.push_back(last[1]);
    }
}

// Draws the collected vertices if they form at least one primitive, and clears them in every case,
// also after the error. It does not close the batch.
void GfxDevice::FlushImmediate()
{
    const int count = int(m_ImmediateVertices.size());
    int primitives = 0;
    switch (m_ImmediatePrimitive)
    {
    case kPrimitiveTriangles:
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStrip:
        // May be negative for one vertex or none. The test for more than zero below covers that
        // and also guarantees that element 0 exists when its address is taken.
        primitives = count - 2;
        break;
    case kPrimitiveQuads:
        primitives = count / 4;
        break;
    case kPrimitiveLines:
        primitives = count / 2;
        break;
    case kPrimitiveLineStrip:
        primitives = count - 1;
        break;
    default:
        primitives = count;
        break;
    }
    // Immediate geometry draws with the pass a material applied; without
    // one there is nothing to draw it with.
    if (!IsShaderStageActive(1))
        ErrorString("GL.End requires material.SetPass before!");
    else if (primitives > 0)
        DrawImmediate(m_ImmediatePrimitive, &m_ImmediateVertices[0].position[0], uint32_t(count),
                      m_ImmediateChannelMask);
    m_ImmediateVertices.clear();
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateCurrent.color[0] = r;
    m_ImmediateCurrent.color[1] = g;
    m_ImmediateCurrent.color[2] = b;
    m_ImmediateCurrent.color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_ImmediateCurrent.texCoord[unit][0] = x;
    m_ImmediateCurrent.texCoord[unit][1] = y;
    m_ImmediateCurrent.texCoord[unit][2] = z;
}

void GfxDevice::ImmediateEnd()
{
    if (m_ImmediatePrimitive < 0)
        return;
    FlushImmediate();
    m_ImmediatePrimitive = -1;
}

// Copies the vertices into a chunk of the transient store and draws it, turning quads into indexed
// triangles. Nothing is drawn when no whole quad is left, when there are more than 65536 vertices,
// or when the store refuses the chunk.
void GfxDevice::DrawImmediateAsChunk(int primitiveType, const float* vertices, uint32_t vertexCount,
                                     uint32_t channelMask)
{
    const uint32_t stride = sizeof(ImmediateVertexData);
    uint32_t indexCount = 0;
    if (primitiveType == kPrimitiveQuads)
    {
        // Leftover vertices of an incomplete quad are dropped: 10 vertices become 8, which make 2
        // quads and 12 indices.
        vertexCount -= vertexCount % 4;
        indexCount = vertexCount / 4 * 6;
    }
    // Indices are 16 bits wide.
    if (vertexCount == 0 || vertexCount > 65536)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    void* vb = nullptr;
    uint16_t* ib = nullptr;
    if (!vbo.GetChunk(stride, vertexCount, indexCount,
                      primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : primitiveType, &vb, &ib))
        return;
    std::memcpy(vb, vertices, size_t(vertexCount) * stride);
    for (uint32_t q = 0; q < indexCount / 6; ++q)
    {
        // Each quad is split along the diagonal from its first to its third corner: quad 1 starts
        // at vertex 4 and gives 4, 5, 6 and 4, 6, 7.
        const uint16_t b = uint16_t(q * 4);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(ib + q * 6, quad, sizeof quad);
    }
    // The chunk is released, with the counts really written, before it is drawn; the vertex and
    // index pointers must not be used after this.
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(ImmediateVertexLayout(channelMask));
}

// ---------------------------------------------------------------- native textures

void GfxDevice::RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension)
{
    if (texture.IsValid())
        TextureIdMap::UpdateTexture(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    if (texture.IsValid())
        TextureIdMap::Remove(texture);
}

// ---------------------------------------------------------------- the rest of the interface

void GfxDevice::SetActiveTier(int tier)
{
    GetGfxCaps().activeTier = tier;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinValues.matrices[kDeviceProjectionMatrix];
}

int GfxDevice::GetActiveRenderTargets(RenderSurfaceBase* colors[8], RenderSurfaceBase** depth) const
{
    // Fills all eight entries, so the caller's array must have room for eight whatever the
    // returned count is. Slots past the count are null.
    for (int i = 0; i < 8; ++i)
        colors[i] = i < m_ActiveColorCount ? m_ActiveColor[i] : nullptr;
    if (depth)
        *depth = m_ActiveDepth;
    return m_ActiveColorCount;
}

void GfxDevice::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copies the full back-end record, whose size depends on whether the source is a colour or a
    // depth surface, so the destination must be of the same kind. Copying a surface onto itself is
    // skipped because memcpy does not allow overlap.
    if (destination && source && destination != source)
        std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceRecordSize(source->colorSurface));
}

void GfxDevice::SaveDeviceState(GfxDeviceState& state) const
{
    state.builtins = m_BuiltinValues;
    // The cached product travels with its stale flag. Saving one without the other could make a
    // restored device return a world-view that does not belong to its matrices.
    state.worldView = m_WorldViewMatrix;
    state.worldViewStale = m_WorldViewDirty;
    state.world = m_WorldMatrix;
    state.view = m_ViewMatrix;
    state.projection = m_ProjectionMatrix;
    state.insideFrame = m_InsideFrame;
    state.singlePassStereo = m_SinglePassStereo;
    state.stereoActiveEye = m_StereoActiveEye;
    state.invertProjection = m_InvertProjection;
    state.invertCulling = m_InvertCulling;
    state.forcedCullMode = m_ForcedCullMode;
    state.depthBias = m_DepthBias;
    state.slopeDepthBias = m_SlopeDepthBias;
    state.stateDirty = m_StateDirty;
}

void GfxDevice::RestoreDeviceState(const GfxDeviceState& state)
{
    // Writes the members directly, bypassing the setters, because those have side effects:
    // SetViewMatrix, for one, would reset the world matrix. SaveDeviceState and this function must
    // list the same fields.
    m_BuiltinValues = state.builtins;
    m_WorldMatrix = state.world;
    m_ViewMatrix = state.view;
    m_ProjectionMatrix = state.projection;
    m_WorldViewMatrix = state.worldView;
    m_WorldViewDirty = state.worldViewStale;
    m_InsideFrame = state.insideFrame;
    m_SinglePassStereo = state.singlePassStereo;
    m_StereoActiveEye = state.stereoActiveEye;
    m_InvertProjection = state.invertProjection;
    m_InvertCulling = state.invertCulling;
    m_ForcedCullMode = state.forcedCullMode;
    m_DepthBias = state.depthBias;
    m_SlopeDepthBias = state.slopeDepthBias;
    m_StateDirty = state.stateDirty;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    // Transfers just what a GfxDeviceState holds. Bound programs, render targets, buffers and an
    // open immediate batch are not carried over.
    GfxDeviceState state;
    other.SaveDeviceState(state);
    RestoreDeviceState(state);
}

void GfxDevice::CreateComputeConstantBuffers(int count, const uint32_t*, ComputeConstantBufferID* ids)
{
    // The base device has no compute constant buffers and reports id 0 for each one asked for.
    for (int i = 0; i < count; ++i)
        ids[i] = 0;
}

// ---------------------------------------------------------------- native plug-ins

void GfxDevice::InvokeRenderEventCallback(int32_t eventId)
{
    if (!IsGfxDeviceCreated())
        return;
    // Plug-ins are called one after another in list order. Each call has its own before and after
    // pair, so a back-end can bring its state back in order before the next plug-in or the engine
    // draws.
    for (int i = 0; i < GetNativePluginCount(); ++i)
    {
        const NativePluginRecord* plugin = GetNativePlugin(i);
        if (!plugin || !plugin->renderEvent)
            continue;
        BeforePluginEvent();
        plugin->renderEvent(eventId);
        AfterPluginEvent();
    }
}

// ---------------------------------------------------------------- compute skinning

namespace
{
GfxComputeSkinning s_ComputeSkinning;
} // namespace

void SetGfxComputeSkinning(const GfxComputeSkinning& skinning)
{
    s_ComputeSkinning = skinning;
}

// Checks the inputs, picks the kernel for the vertex format and hands the bindings to the
// registered dispatch function. It returns silently when there is no shader, no dispatch function,
// or an unsupported channel set or bone count.
void GfxDevice::SkinOnGPUCompute(GfxBuffer* source, GfxBuffer* skin, ComputeBufferID bones, GfxBuffer* output,
                                 int vertexCount, int bonesPerVertex, uint32_t channels)
{
    void* shader = s_ComputeSkinning.findShader ? s_ComputeSkinning.findShader() : nullptr;
    if (!shader || !s_ComputeSkinning.dispatch)
        return;
    // Resolved once, on the first call that gets this far, and reused after that. The order must
    // match the indices used to fill the bindings below.
    static const FastPropertyName names[5] = {FastPropertyName("g_mBones"), FastPropertyName("g_SourceVBO"),
                                              FastPropertyName("g_SourceSkin"), FastPropertyName("g_MeshVertsOut"),
                                              FastPropertyName("g_VertCount")};
    // Position is required, and normal and tangent are the only optional channels; with those two
    // masked out, exactly position must remain.
    if ((channels & ~uint32_t(kGPUSkinNormal | kGPUSkinTangent)) != kGPUSkinPosition)
        return;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return;
    // Four kernels per bone count, in the order 1, 2, 4 bones, since dividing by 2 gives 0, 1 and
    // 2. Four bones with normal and tangent make 2 * 4 + 1 + 2 = 11. The earlier check on the bone
    // count is what keeps other values out of this formula.
    const int kernel =
        (bonesPerVertex / 2) * 4 + ((channels & kGPUSkinNormal) ? 1 : 0) + ((channels & kGPUSkinTangent) ? 2 : 0);
    ComputeSkinningBindings b;
    b.bonesName = names[0].index;
    b.sourceName = names[1].index;
    b.skinName = names[2].index;
    b.outputName = names[3].index;
    b.vertCountName = names[4].index;
    b.vertexCount = uint32_t(std::max(vertexCount, 0));
    b.bones = bones;
    b.source = source;
    b.skin = skin;
    b.output = output;
    // Rounds up to whole groups of 64 vertices: 64 vertices need 1 group, 100 need (100 + 63) / 64
    // = 2, and a count of zero or below gives no groups.
    s_ComputeSkinning.dispatch(shader, kernel, b, (b.vertexCount + 63) / 64, 1, 1);
}

void GfxDevice::UpdateSkinBonesCompute(ComputeBufferID buffer, GPUSkinningBoneData* data)
{
    if (!data)
        return;
    if (data->jobPending)
    {
        // The job fills the bone data, so it must finish before the data is uploaded or released.
        // Clearing the flag keeps a second wait on the same ticket from happening.
        WaitForJobTicket(data->ticket);
        data->jobPending = false;
    }
    // Each bone takes 64 bytes. With no bones the upload is skipped, but the release below still
    // runs.
    if (data->bones && data->boneCount > 0)
        SetComputeBufferData(buffer, data->bones, uint32_t(data->boneCount) * 64u, 0);
    // Called last, as it may free the data; nothing may touch `data` after it. This function
    // therefore ends the caller's hold on the data too.
    if (data->release)
        data->release(data);
}

// ---------------------------------------------------------------- resource reload

namespace
{
GfxResourceReload s_ResourceReload;
} // namespace

void SetGfxResourceReload(const GfxResourceReload& reload)
{
    s_ResourceReload = reload;
}

void ReloadGraphicsResources(int flags)
{
    // Each flag is handled on its own, textures before render textures, and a reload function that
    // was not registered is skipped. Asking for shaders only reports an error and does not stop
    // the rest.
    if ((flags & kReloadGraphicsTextures) && s_ResourceReload.textures)
        s_ResourceReload.textures();
    if (flags & kReloadGraphicsShaders)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & kReloadGraphicsRenderTextures) && s_ResourceReload.renderTextures)
        s_ResourceReload.renderTextures();
}
