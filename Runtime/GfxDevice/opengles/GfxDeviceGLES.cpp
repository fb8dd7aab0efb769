// Sections: creation, frame, render state, viewport and clear, buffers and
// draws, dynamic geometry, textures, render surfaces, programs, readback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TextureFormatsGLES.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/CommandLine.h"
#include "platform/eagl/Context.h"

namespace
{
// The pool usage of a buffer description: vertex and index data by update mode.
int BufferUsageKind(const GfxBufferDesc& desc)
{
    if (desc.target & kGfxBufferTargetComputeKinds)
        return kDataBufferCompute;
    if (desc.target & kGfxBufferTargetIndex)
        return kDataBufferIndexStatic + (desc.mode < 3 ? int(desc.mode) : 1);
    if (desc.target & kGfxBufferTargetVertex)
        return desc.mode < 4 ? int(desc.mode) : kDataBufferVertexDynamic;
    return kDataBufferVertexStatic;
}

// A clamped context (no optional extensions) says so before the closing bracket.
std::string LevelName(int level, bool clamped)
{
    static const char* const kNames[] = {
        "OpenGL",     "OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1", "OpenGL ES 3.1 AEP",
        "OpenGL 3.2", "OpenGL 3.3",    "OpenGL 4.0",    "OpenGL 4.1",    "OpenGL 4.2",
        "OpenGL 4.3", "OpenGL 4.4",    "OpenGL 4.5"};
    if (level < 1 || level > 12)
        return " <OpenGL>";
    return std::string(" <") + kNames[level] + (clamped ? " (no extensions)>" : ">");
}

// The device's transient store: one vertex and one index buffer, each a ring
// that chunks are written into one after another. A chunk's bytes go where
// nothing the GPU may still read lies: past the bytes of earlier chunks, or,
// once the ring wraps, over bytes of frames the GPU has finished. Fresh
// storage is asked of the driver only when the ring wraps onto bytes still in
// use (then it doubles, so that later laps span enough frames) or a chunk is
// larger than the ring: a driver that gives out fresh storage allocates and
// clears it each time, which per chunk costs more than writing the chunk.
// Where buffers can be mapped the chunk is written straight into its range
// (no copy on release); otherwise it is written to scratch memory and
// streamed into its range when it is released.
class DynamicVBOGLES final : public GenericDynamicVBO
{
public:
    explicit DynamicVBOGLES(GfxDeviceGLES& device)
        : GenericDynamicVBO(device), m_Device(device), m_VertexRing(kGLBindingArray, kMinVertexRingBytes),
          m_IndexRing(kGLBindingElementArray, kMinIndexRingBytes)
    {
    }
    using DynamicVBO::DrawChunk;
    using DynamicVBO::GetChunk;
    using DynamicVBO::ReleaseChunk;
    ~DynamicVBOGLES() override
    {
        UnmapChunk();
        m_Device.GetApi().DeleteBuffer(&m_VertexRing.name);
        m_Device.GetApi().DeleteBuffer(&m_IndexRing.name);
    }
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                  uint16_t** indices) override
    {
        // A chunk is bounded so a caller's wrong count cannot take all memory.
        const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
        if (stride == 0 || vertexCount == 0 || vertexBytes > kMaxChunkVertexBytes || indexCount > kMaxChunkIndices)
            return false;
        // A chunk asked for again without a release is dropped.
        UnmapChunk();
        m_Open = false;
        m_Ready = false;
        m_Stride = stride;
        m_Topology = topology;
        m_CapacityVertices = vertexCount;
        m_CapacityIndices = indexCount;
        const uint64_t indexBytes = uint64_t(indexCount) * 2;
        m_VertexOffset = Place(m_VertexRing, vertexBytes);
        m_IndexOffset = indexCount ? Place(m_IndexRing, indexBytes) : 0;
        if (MapChunk(vertexBytes, indexBytes))
        {
            *vertices = m_MappedVertices;
            if (indices)
                *indices = indexCount ? m_MappedIndices : nullptr;
        }
        else
        {
            m_Vertices.resize_uninitialized(size_t(vertexBytes));
            m_Indices.resize_uninitialized(indexCount);
            *vertices = m_Vertices.data();
            if (indices)
                *indices = indexCount ? m_Indices.data() : nullptr;
        }
        m_Open = true;
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        if (!m_Open)
            return;
        m_Open = false;
        m_VertexCount = actualVertices < m_CapacityVertices ? actualVertices : m_CapacityVertices;
        m_IndexCount = actualIndices < m_CapacityIndices ? actualIndices : m_CapacityIndices;
        // What was asked for and not written is left for the next chunk.
        Trim(m_VertexRing, m_VertexOffset, uint64_t(m_VertexCount) * m_Stride);
        if (m_CapacityIndices)
            Trim(m_IndexRing, m_IndexOffset, uint64_t(m_IndexCount) * 2);
        if (m_MappedVertices)
            UnmapChunk();
        else
        {
            // Only the bytes written go up, into the chunk's own range.
            GLESApi& api = m_Device.GetApi();
            if (m_VertexCount)
                api.BufferSubData(m_VertexRing.name, kGLBindingArray, GLintptr(m_VertexOffset),
                                  GLsizeiptr(m_VertexCount) * m_Stride, m_Vertices.data());
            if (m_IndexCount)
                api.BufferSubData(m_IndexRing.name, kGLBindingElementArray, GLintptr(m_IndexOffset),
                                  GLsizeiptr(m_IndexCount) * 2, m_Indices.data());
        }
        m_Ready = m_VertexCount > 0;
    }
    void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount) override
    {
        if (!m_Ready)
            return;
        GLESApi& api = m_Device.GetApi();
        m_Device.BeforeDrawCall();
        const uint32_t streamBytes = uint32_t(m_VertexOffset) + m_VertexCount * m_Stride;
        BufferGLES stream(GfxBufferDesc{streamBytes, kGfxBufferTargetVertex, 1, m_Stride});
        stream.name = m_VertexRing.name;
        VertexStreamSource source{&stream, m_Stride, uint32_t(m_VertexOffset)};
        const auto* declaration = static_cast<const VertexDeclarationGLES*>(m_Device.GetVertexDeclaration(layout));
        m_Device.SetVertexStateGLES(m_Device.BoundProgramChannels(), declaration, &source, 0, 1, m_VertexCount);
        if (m_IndexCount)
            api.BindBuffer(kGLBindingElementArray, m_IndexRing.name);
        m_Device.IssueDraw(m_Topology, m_IndexCount > 0, uint32_t(m_IndexOffset), m_IndexCount, 0, m_VertexCount,
                           instanceCount);
    }
    void NewFrame(uint32_t frame) override
    {
        GenericDynamicVBO::NewFrame(frame);
        m_Ready = false;
    }

private:
    // Chunk starts are kept on 16-byte boundaries, enough for every vertex
    // and index format.
    static constexpr uint64_t kChunkAlignment = 16;
    static constexpr uint64_t kMinVertexRingBytes = 1u << 20;
    static constexpr uint64_t kMinIndexRingBytes = 256u << 10;
    static constexpr uint64_t kMaxChunkVertexBytes = 32u << 20;
    static constexpr uint32_t kMaxChunkIndices = 4u << 20;
    // Growth stops here: past it a ring whose bytes are all in use is given
    // fresh storage of the same size.
    static constexpr uint64_t kMaxRingBytes = 64u << 20;

    // The end (counted over the ring's whole life, laps included) of the
    // bytes one frame wrote.
    struct FrameEnd
    {
        uint32_t frame;
        uint64_t end;
    };
    struct Ring
    {
        Ring(GLESBufferBinding b, uint64_t minimum) : binding(b), minimumBytes(minimum) {}
        GLESBufferBinding binding;
        uint64_t minimumBytes;
        GLuint name = 0;
        uint64_t capacity = 0;
        // Where the next chunk may start in the current lap, and the count of
        // ring bytes passed before the lap began.
        uint64_t head = 0;
        uint64_t lapStart = 0;
        // In frame order; only frames whose bytes have not been written over yet.
        dynamic_array<FrameEnd> frames = dynamic_array<FrameEnd>(kMemGfxDevice);
    };

    // Whether the frame has been finished by the GPU.
    static bool FrameDone(uint32_t frame)
    {
        return int32_t(frame - DataBufferPoolGLES::Get().GetCompletedFrame()) <= 0;
    }

    // The offset in the ring's storage where a chunk of `bytes` goes; the
    // storage is made or renewed when nothing already there can take it.
    uint64_t Place(Ring& ring, uint64_t bytes)
    {
        uint64_t at = (ring.head + kChunkAlignment - 1) & ~(kChunkAlignment - 1);
        uint64_t lapStart = ring.lapStart;
        bool fits = ring.name != 0 && ring.name != GLuint(-1) && ring.capacity >= bytes;
        if (fits && at + bytes > ring.capacity)
        {
            at = 0;
            lapStart += ring.capacity;
        }
        // The bytes written over are the ones the same range held one lap
        // before: every frame that wrote into it must be done.
        const uint64_t start = lapStart + at;
        if (fits && start + bytes > ring.capacity && !ring.frames.empty())
        {
            const uint64_t overwrittenEnd = start + bytes - ring.capacity;
            size_t last = 0;
            while (last + 1 < ring.frames.size() && ring.frames[last].end < overwrittenEnd)
                ++last;
            // Frames finish in order: the last frame that wrote into the range
            // decides (the frame under way never has finished).
            const FrameEnd& decides = ring.frames[last];
            if (decides.end > start - ring.capacity && !FrameDone(decides.frame))
                fits = false;
            else
                ring.frames.erase(ring.frames.begin(), ring.frames.begin() + last);
        }
        if (!fits)
        {
            Renew(ring, bytes);
            at = 0;
            lapStart = 0;
        }
        ring.head = at + bytes;
        ring.lapStart = lapStart;
        const uint32_t frame = DataBufferPoolGLES::Get().GetCurrentFrame();
        const uint64_t end = lapStart + at + bytes;
        if (!ring.frames.empty() && ring.frames.back().frame == frame)
            ring.frames.back().end = end;
        else
            ring.frames.push_back(FrameEnd{frame, end});
        return at;
    }

    // The ring's last chunk, placed at `offset`, keeps only its first `bytes`.
    static void Trim(Ring& ring, uint64_t offset, uint64_t bytes)
    {
        ring.head = offset + bytes;
        if (!ring.frames.empty())
            ring.frames.back().end = ring.lapStart + ring.head;
    }

    // Fresh storage for the ring (twice as large when it was too small or
    // still in use, and at least `bytes`): what the GPU still reads of the
    // old stays with the draws that read it.
    void Renew(Ring& ring, uint64_t bytes)
    {
        GLESApi& api = m_Device.GetApi();
        uint64_t capacity = ring.capacity ? ring.capacity : ring.minimumBytes;
        if (ring.capacity && capacity < kMaxRingBytes)
            capacity *= 2;
        while (capacity < bytes)
            capacity *= 2;
        if (ring.name == 0 || ring.name == GLuint(-1))
            api.glGenBuffers(1, &ring.name);
        api.BufferData(ring.name, ring.binding, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        ring.capacity = capacity;
        ring.head = 0;
        ring.lapStart = 0;
        ring.frames.clear();
    }

    // The chunk's ranges mapped for writing only: nothing can still read
    // them, so the map need not wait. False (nothing left mapped) where the
    // device cannot map buffers.
    bool MapChunk(uint64_t vertexBytes, uint64_t indexBytes)
    {
        GLESApi& api = m_Device.GetApi();
        if (!GetGfxCaps().gles.hasMapBufferRange || !api.glMapBufferRange || !api.glUnmapBuffer)
            return false;
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        m_MappedVertices = api.MapBufferRange(m_VertexRing.name, kGLBindingArray, GLintptr(m_VertexOffset),
                                              GLsizeiptr(vertexBytes), access);
        if (m_MappedVertices && indexBytes)
            m_MappedIndices = static_cast<uint16_t*>(api.MapBufferRange(
                m_IndexRing.name, kGLBindingElementArray, GLintptr(m_IndexOffset), GLsizeiptr(indexBytes), access));
        if (m_MappedVertices && (m_MappedIndices || !indexBytes))
            return true;
        UnmapChunk();
        return false;
    }
    void UnmapChunk()
    {
        GLESApi& api = m_Device.GetApi();
        if (m_MappedVertices)
            api.UnmapBuffer(m_VertexRing.name, kGLBindingArray);
        if (m_MappedIndices)
            api.UnmapBuffer(m_IndexRing.name, kGLBindingElementArray);
        m_MappedVertices = nullptr;
        m_MappedIndices = nullptr;
    }

    GfxDeviceGLES& m_Device;
    Ring m_VertexRing;
    Ring m_IndexRing;
    uint64_t m_VertexOffset = 0;
    uint64_t m_IndexOffset = 0;
    void* m_MappedVertices = nullptr;
    uint16_t* m_MappedIndices = nullptr;
    uint32_t m_CapacityVertices = 0;
    uint32_t m_CapacityIndices = 0;
    uint32_t m_Stride = 0;
    int32_t m_Topology = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    bool m_Open = false;
    bool m_Ready = false;
    dynamic_array<uint8_t> m_Vertices = dynamic_array<uint8_t>(kMemGfxDevice);
    dynamic_array<uint16_t> m_Indices = dynamic_array<uint16_t>(kMemGfxDevice);
};
} // namespace

// ---------------------------------------------------------------- creation

GfxDevice* CreateGLESDevice(int renderer, int selectedApi)
{
    int level = renderer == 8 ? 1 : renderer == 11 ? 4 : renderer == 17 ? 12 : 0;
    if (renderer == 11 && selectedApi >= 2 && selectedApi <= 5)
        level = selectedApi - 1;
    GfxDeviceGLES* device = NewWithLabel(GfxDeviceGLES, kMemGfxDevice);
    if (!device->Init(level))
    {
        DeleteWithLabel(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES()
    : GfxThreadableDevice(kMemGfxDevice), m_ContextTable(m_Api, &LookupFramebufferTexture, this)
{
    m_DeclarationCache = &m_Declarations;
    m_Api.SetStateDirtyFlag(&m_State.dirty);
}

bool GfxDeviceGLES::LookupFramebufferTexture(void* device, int32_t textureID, FramebufferTextureInfoGLES* info)
{
    TextureID id;
    id.m_ID = textureID;
    const TextureGLES* t = static_cast<GfxDeviceGLES*>(device)->LookupTexture(id);
    if (!t)
        return false;
    *info = FramebufferTextureInfoGLES{t->name, t->target, t->mipCount};
    return true;
}

namespace
{
// A software rasteriser takes its per-draw vertex and bin storage from the C
// heap and gives it back at the end of the draw. With the C library's default
// trimming that storage goes back to the system after every frame and comes
// back as fresh pages (page faults) on the next, which costs more than the
// draw itself. Keeping a bounded amount of freed heap lets the next frame
// reuse it.
void KeepDriverHeapBetweenFrames()
{
#if defined(__GLIBC__)
    constexpr int kKeptHeapBytes = 16 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
#endif
}
} // namespace

bool GfxDeviceGLES::Init(int level)
{
    KeepDriverHeapBetweenFrames();
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    if (hooks.initContextGLES)
        hooks.initContextGLES(level);
    else if (hooks.makeMainContextCurrentGLES)
        hooks.makeMainContextCurrentGLES();
    // The capabilities record is process-wide: a device made after another
    // (a back-end switch, the Metal device and then this one) must not keep
    // any field the earlier one set and this one leaves alone.
    ResetGfxCaps();
    const bool started = m_Api.Init(&level);
    DataBufferPoolGLES::Get().SetApi(&m_Api);
    if (!started)
    {
        // Without a current context every later call would fail; the caller
        // falls back rather than driving a dead API.
        LogReport("OPENGL LOG: no current OpenGL ES context; the device cannot start", 0, __FILE__, __LINE__,
                  kLogModeError);
        return false;
    }
    m_Level = level;
    m_Renderer = level == 1 ? 8 : level <= 4 ? 11 : 17;
    ConsolePrintf("OPENGL LOG: Creating OpenGL ES %s graphics device ; Context level %s ; Context handle %p\n",
                  level == 1 ? "2.0" : "3.0", LevelName(level, GetGfxCaps().gles.forceClamped).c_str(),
                  static_cast<void*>(this));
    m_BackBufferColor = AllocRenderSurface(true);
    m_BackBufferColor->backBuffer = true;
    m_BackBufferDepth = AllocRenderSurface(false);
    m_BackBufferDepth->backBuffer = true;
    UpdateBackBuffer();
    m_DefaultRaster = CreateRasterState(RasterStateDesc());
    SelectCurrentContext();
    InvalidateState();
    RenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    // The manager's placeholders have the back buffer's (empty) key, but
    // not yet its framebuffer.
    m_ForceTargetActivation = true;
    SetRenderTargets(setup);
    if (GetGfxCaps().gles.hasUniformBuffers)
    {
        // The stereo blocks first: the eye-index links of the initialisation point at them.
        MirrorStereoBlocks();
        m_Stereo.Initialize(*this, &m_StereoImpl);
        MirrorStereoBlocks();
    }
    CheckGLError(m_Api, "device initialisation", __FILE__, __LINE__);
    return true;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // GL objects go while the context is still current.
    ReleaseDeviceHeldResources();
    m_Compute.Release();
    ReleasePresentBlitterGLES(m_Api);
    if (void (*releasePresentObjects)() = GetGfxDeviceShellHooks().releasePresentObjectsGLES)
        releasePresentObjects();
    ReleaseDeviceSamplers(m_State);
    m_Skinning.ReleasePrograms();
    // The base releases the back-buffer records without knowing their shares.
    for (RenderSurfaceBase* back : {m_BackBufferColor, m_BackBufferDepth})
        if (back)
            ReleaseSurfaceShare(back);
    for (TextureGLES* t : m_Textures)
    {
        if (t)
        {
            m_Api.DeleteTexture(&t->linearView);
            m_Api.DeleteTexture(&t->name);
            DeleteWithLabel(t, kMemGfxDevice);
        }
    }
    m_Textures.clear();
    m_Api.DeleteBuffer(&m_ImmediateBuffer);
    m_Api.DeleteBuffer(&m_QuadIndexBuffer);
    m_ConstantBuffers.Clear();
    m_Declarations.Clear();
    m_DeclarationCache = &m_BasicDeclarations;
    DataBufferPoolGLES::Destroy();
    // Framebuffers and vertex arrays of other contexts cannot be deleted
    // from this one; they go with their contexts.
    m_ContextTable.ReleaseAll();
}

void GfxDeviceGLES::SelectCurrentContext()
{
    m_ContextTable.MakeCurrent(plat::eagl::Context::Current());
    m_DefaultVAO = m_ContextTable.GetVertexArray();
    FramebufferManagerGLES& framebuffers = m_ContextTable.GetFramebufferManager();
    framebuffers.SetDefaultFramebuffer(m_BackBufferFramebuffer);
    framebuffers.SetPendingMipmaps(&m_PendingMipmaps, [](void* device, RenderSurfaceBase* surface)
                                   { static_cast<GfxDeviceGLES*>(device)->GenerateMips(surface); });
}

void GfxDeviceGLES::UpdateBackBuffer()
{
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    uint32_t framebuffer = 0;
    int width = 0, height = 0;
    if (hooks.getBackBufferGLES && hooks.getBackBufferGLES(&framebuffer, &width, &height))
    {
        m_BackBufferFramebuffer = framebuffer;
        m_BackBufferColor->width = m_BackBufferDepth->width = width;
        m_BackBufferColor->height = m_BackBufferDepth->height = height;
        m_BackBufferColor->glFramebuffer = m_BackBufferDepth->glFramebuffer = framebuffer;
    }
}

// ---------------------------------------------------------------- frame

void GfxDeviceGLES::BeforePluginEvent()
{
    m_ContextTable.GetFramebufferManager().ProcessDeletionQueues();
    CheckGLError(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    CheckGLError(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::ReloadResources()
{
    DataBufferPoolGLES::DropAll();
    m_Skinning.ReleasePrograms();
    DestroyDynamicVBO();
    GetDynamicVBO();
    ReloadGraphicsResources(kReloadGraphicsTextures | kReloadGraphicsShaders | kReloadGraphicsRenderTextures);
    m_ContextTable.DropAll();
    InvalidateState();
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    SelectCurrentContext();
    const GraphicsCaps& caps = GetGfxCaps();
    ResetDeviceState(m_State, m_BackBufferFramebuffer, m_DefaultVAO, caps.maxTextureUnits,
                     caps.gles.maxVertexAttributes);
    // Unknown after outside code ran: every divisor is sent again when needed.
    m_AttribDivisors = 0;
    m_AttribDivisorsKnown = 0;
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_RequestedRaster = nullptr;
    m_Program = nullptr;
    m_ProgramChanged = true;
    // The default state objects are current from here: the cache and the
    // driver agree on them, and a caller that sets none draws with them.
    SetDepthState(CreateDepthState(DepthStateDesc{}));
    SetBlendState(CreateBlendState(BlendStateDesc{}));
    SetStencilState(CreateStencilState(StencilStateDesc{}), 0);
    SetRasterState(CreateRasterState(RasterStateDesc{}));
    ApplyFrontFace();
    // The cached framebuffer binding was reset: bind the current target again.
    if (m_ActiveColor[0] || m_ActiveDepth)
    {
        RenderTargetSetup setup;
        for (int i = 0; i < 8; ++i)
            setup.color[i] = m_ActiveColor[i];
        setup.colorCount = m_ActiveColorCount;
        setup.depth = m_ActiveDepth;
        ActivateTarget(setup);
    }
}

void GfxDeviceGLES::BeginFrame()
{
    GfxDevice::BeginFrame();
    // Between frames the shell binds objects of its own (and may switch
    // contexts): the frame starts from a resynchronised cache.
    UpdateBackBuffer();
    InvalidateState();
    // The back buffer's old contents are not needed.
    m_BackBufferColor->loadAction = 2;
    m_BackBufferDepth->loadAction = 2;
    RenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    SetRenderTargets(setup);
}

void GfxDeviceGLES::EndFrame()
{
    if (IsRenderingToBackBuffer())
        InvalidateDefaultDepthStencil(true, false);
    DataBufferPoolGLES::Get().EndFrame();
    GfxDevice::EndFrame();
}

void GfxDeviceGLES::InvalidateDefaultDepthStencil(bool onlyWhenBound, bool separateStencil)
{
    m_ContextTable.GetFramebufferManager().InvalidateDefaultDepthStencil(onlyWhenBound, separateStencil);
}

void GfxDeviceGLES::SetStereoTargetReset(bool)
{
    InvalidateDefaultDepthStencil(false, true);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    FramebufferManagerGLES& framebuffers = m_ContextTable.GetFramebufferManager();
    // A surface not given stays as the default setup has it.
    const RenderTargetSetup& current = framebuffers.GetSetup(FramebufferManagerGLES::kDefaultSetup);
    const RenderSurfaceBase& colorRecord = color ? *color : *current.color[0];
    const RenderSurfaceBase& depthRecord = depth ? *depth : *current.depth;
    // Records naming no GL object keep the platform's framebuffer: a
    // framebuffer of nothing would draw nowhere.
    const auto named = [](const RenderSurfaceBase& s) { return s.glRenderbuffer != 0 || s.glTexture != 0; };
    const bool made = named(colorRecord) || named(depthRecord);
    if (made)
        framebuffers.SetDefaultSurfacesNewFramebuffer(colorRecord, depthRecord);
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    if (!made)
        return;
    // The back buffer's records now draw through that framebuffer.
    m_BackBufferFramebuffer = framebuffers.GetDefaultFramebuffer();
    for (RenderSurfaceBase* back : {m_BackBufferColor, m_BackBufferDepth})
        if (back)
            back->glFramebuffer = m_BackBufferFramebuffer;
    if (IsRenderingToBackBuffer())
    {
        RenderTargetSetup setup = m_ActiveTargets;
        ActivateTarget(setup);
    }
}

void GfxDeviceGLES::PresentFrameImpl()
{
    CheckGLError(m_Api, "present", __FILE__, __LINE__);
    GfxDevice::PresentFrameImpl();
    // The shell's present may bind its own objects.
    InvalidateState();
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishCommands()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    if (hooks.makeMainContextCurrentGLES)
        hooks.makeMainContextCurrentGLES();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    if (!hooks.releaseCurrentContextGLES)
        return;
    // What this thread issued reaches the context before another thread takes it.
    m_Api.Submit(0);
    hooks.releaseCurrentContextGLES();
}

// ---------------------------------------------------------------- render state

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (!state || state == m_CurrentBlend)
        return;
    m_CurrentBlend = state;
    GLESBlendState gles;
    MakeBlendState(gles, state->sourceState);
    const RenderTargetBlendDesc& t = state->sourceState.renderTarget[0];
    const GLESBlendState::Target& g = gles.targets[0];
    auto blends = [](const RenderTargetBlendDesc& d)
    {
        return !(d.srcBlend == kBlendOne && d.dstBlend == kBlendZero && d.srcBlendAlpha == kBlendOne &&
                 d.dstBlendAlpha == kBlendZero && d.blendOp == kBlendOpAdd && d.blendOpAlpha == kBlendOpAdd);
    };
    if (blends(t))
    {
        m_Api.Enable(kGLCapBlend);
        m_Api.SetBlendFunc(g.srcColor, g.dstColor, g.srcAlpha, g.dstAlpha);
        // OpenGL ES has no logic operations: they blend as add. An advanced
        // equation (colour and alpha together) needs the driver's support.
        auto equation = [](int op, GLenum gl)
        { return op > kBlendOpMax && op < kBlendOpFirstAdvanced ? GLenum(GL_FUNC_ADD) : gl; };
        GLenum color = equation(t.blendOp, g.colorEquation), alpha = equation(t.blendOpAlpha, g.alphaEquation);
        if (g.flags & 2)
        {
            const bool advanced = GetGfxCaps().gles.hasBlendAdvanced;
            const GLenum eq = t.blendOp >= kBlendOpFirstAdvanced ? g.colorEquation : g.alphaEquation;
            color = alpha = advanced ? eq : GLenum(GL_FUNC_ADD);
        }
        m_Api.SetBlendEquation(color, alpha);
    }
    else
        m_Api.Disable(kGLCapBlend);
    m_Api.SetColorMask(t.writeMask);
    m_Api.SetCapability(kGLCapAlphaToCoverage, state->sourceState.alphaToMask);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (!state || state == m_CurrentDepth)
        return;
    m_CurrentDepth = state;
    m_Api.SetDepthFunc(TranslateCompareFunction(state->sourceState.depthFunc));
    m_Api.SetDepthMask(state->sourceState.depthWrite);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!state || (state == m_CurrentStencil && stencilRef == m_StencilRef))
        return;
    m_CurrentStencil = state;
    m_StencilRef = stencilRef;
    m_Api.SetStencilState(state, stencilRef);
}

void GfxDeviceGLES::ApplyRasterState(const DeviceRasterState* state)
{
    RasterStateDesc d = state->sourceState;
    if (m_DepthBias != 0.0f || m_SlopeDepthBias != 0.0f)
    {
        // The sum is made whole, not the device's part alone: a fractional
        // device bias may cancel a unit of the state's.
        d.depthBias = int32_t(float(d.depthBias) + m_DepthBias);
        d.slopeScaledDepthBias += m_SlopeDepthBias;
    }
    if (m_ForcedCullMode >= 0)
        d.cullMode = m_ForcedCullMode;
    const DeviceRasterState* applied = d == state->sourceState ? state : CreateRasterState(d);
    if (applied == m_CurrentRaster)
        return;
    m_CurrentRaster = applied;
    m_Api.SetCullMode(applied->sourceState.cullMode);
    m_Api.SetPolygonOffset(applied->sourceState.slopeScaledDepthBias, float(applied->sourceState.depthBias));
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (!state)
        return;
    m_RequestedRaster = state;
    ApplyRasterState(state);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    m_StateDirty = true;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForcedCullMode(int mode)
{
    if (mode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = mode;
    m_StateDirty = true;
    ApplyRasterState(m_RequestedRaster ? m_RequestedRaster : m_DefaultRaster);
}

void GfxDeviceGLES::SetMirroredFrontFace(bool mirrored)
{
    if (mirrored == m_MirroredFrontFace)
        return;
    m_MirroredFrontFace = mirrored;
    ApplyFrontFace();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.SetFrontFace(m_MirroredFrontFace == m_InvertCulling ? GL_CW : GL_CCW);
}

// ---------------------------------------------------------------- viewport and clear

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Sent now, or with the target when it waits.
    m_Viewport = rect;
    m_ContextTable.GetFramebufferManager().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    m_Api.Enable(kGLCapScissorTest);
    m_ContextTable.GetFramebufferManager().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    m_ScissorEnabled = false;
    m_Api.Disable(kGLCapScissorTest);
}

void GfxDeviceGLES::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    m_ContextTable.GetFramebufferManager().ApplyPending();
    GLbitfield mask = 0;
    // Surfaces whose creation failed are not attached; stencil is cleared
    // only where the depth surface has it (the back buffer's always does).
    const bool hasColor = m_ActiveColor[0] && !(m_ActiveColor[0]->flags & kSurfaceCreateNeverUsed);
    const bool hasDepth = m_ActiveDepth && !(m_ActiveDepth->flags & kSurfaceCreateNeverUsed);
    const bool hasStencil =
        hasDepth && (m_ActiveDepth->backBuffer || m_ActiveDepth->storageFormat == GL_DEPTH24_STENCIL8 ||
                     m_ActiveDepth->storageFormat == GL_DEPTH32F_STENCIL8);
    if ((flags & kGfxClearColor) && hasColor)
    {
        // A clear writes every channel; the next blend state is applied afresh.
        m_Api.SetColorMask(kColorWriteAll);
        m_CurrentBlend = nullptr;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kGfxClearDepth) && hasDepth)
    {
        m_Api.SetDepthMask(true);
        m_CurrentDepth = nullptr;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGfxClearStencil) && hasStencil)
    {
        m_Api.glStencilMask(0xFF);
        m_CurrentStencil = nullptr;
        m_Api.SetStencilState(nullptr, 0);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.Clear(mask, color, false, GLint(stencil), depth);
}

// ---------------------------------------------------------------- buffers and draws

// Storage of at least `bytes` that the GPU is done with: smaller storage, or
// storage still in flight, goes back to the pool and other storage is taken,
// so a write never waits. Vertex data of the fourth mode has its storage
// reserved at once. Compute kinds get cleared storage, none at all on a
// device without compute buffers, and their compute entry follows an
// exchange.
namespace
{
bool ObtainBufferStorage(BufferGLES& b, uint32_t bytes, ComputeGLES& compute)
{
    const bool computeKind = b.IsCompute();
    if (computeKind && !ComputeGLES::Supported())
        return false;
    const int kind = BufferUsageKind(b.GetDesc());
    if (!b.data || b.data->IsInFlight() || b.data->GetSize() < bytes)
    {
        if (b.data)
            b.data->Release();
        b.data = DataBufferPoolGLES::Get().Acquire(bytes, kind, computeKind);
        if (b.computeID)
            compute.SetAdoptedStorage(b.computeID, b.data->GetName());
    }
    if (kind == kDataBufferVertexReserved)
        b.data->Reserve(bytes);
    return true;
}
} // namespace

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    if (desc.size == 0)
        return nullptr;
    BufferGLES* buffer = NewWithLabel(BufferGLES, kMemGfxDevice, desc);
    // A compute kind on a device without compute buffers has no storage.
    if (ObtainBufferStorage(*buffer, desc.size, m_Compute))
    {
        if (desc.target & kGfxBufferTargetCounterKinds)
            buffer->counter = DataBufferPoolGLES::Get().Acquire(4, kDataBufferCompute, true);
        if (initialData)
        {
            ObtainBufferStorage(*buffer, desc.size, m_Compute);
            buffer->data->Upload(0, desc.size, initialData);
        }
        else if (!buffer->IsCompute())
            buffer->data->Upload(0, desc.size, nullptr); // the GL storage exists from the start
        if (buffer->IsCompute())
        {
            const uint32_t flags = ((desc.target & kGfxBufferTargetCounterKinds) ? kComputeBufferCounter : 0u) |
                                   ((desc.target & 0x40) ? kComputeBufferIndirectArgs : 0u);
            buffer->computeID = m_Compute.AdoptBuffer(desc.computeBufferID, buffer->data->GetName(), desc.size, flags,
                                                      buffer->counter ? buffer->counter->GetName() : 0);
        }
    }
    if (initialData)
        CountBufferUpload(*buffer, desc.size);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (!b || !data || !b->data)
        return;
    const uint32_t size = b->GetDesc().size;
    // A buffer the GPU may still read is swapped for another rather than written: no stall.
    ObtainBufferStorage(*b, size, m_Compute);
    b->data->Upload(0, size, data);
    CountBufferUpload(*b, size);
}

void GfxDeviceGLES::UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (!b || !data || uint64_t(offset) + size > b->GetSize())
        return;
    // Pooled storage: a range written while the GPU may read other ranges is
    // ordered by the driver; the buffer keeps its storage.
    if (b->data)
    {
        b->data->Upload(offset, size, data);
        return;
    }
    const GLESBufferBinding binding =
        b->GetDesc().target == kGfxBufferTargetIndex ? kGLBindingElementArray : kGLBindingArray;
    m_Api.BufferSubData(b->name, binding, GLintptr(offset), GLsizeiptr(size), data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // Transient records name their GL buffer directly: written through the interface's copy.
    if (b && !b->data && !b->IsCompute())
        return GfxDevice::BeginBufferWrite(buffer, offset, size);
    if (!b || !b->data)
        return nullptr;
    const uint32_t total = b->GetSize();
    if (uint64_t(offset) + size > total || b->mapped)
        return nullptr;
    if (size == 0)
        size = total - offset;
    if (size == 0)
        return nullptr;
    if (!GetGfxCaps().gles.hasMapBufferRange)
    {
        // Through the staging copy of the whole buffer.
        b->staging.resize_uninitialized(total);
        b->writeOffset = offset;
        return b->staging.data() + offset;
    }
    auto ensure = [&](uint32_t bytes) { ObtainBufferStorage(*b, bytes, m_Compute); };
    GLbitfield access = 0;
    switch (b->GetDesc().mode)
    {
    case kGfxBufferModeDynamic:
        ensure(offset + size);
        access =
            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        break;
    case 2: // streamed: later offsets append behind what the GPU reads
        if (offset == 0)
            ensure(total);
        access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        break;
    default:
        // Written with UpdateBuffer.
        return nullptr;
    }
    void* p = b->data->Map(offset, size, access);
    b->mapped = p != nullptr;
    b->writeOffset = offset;
    return p;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (b && !b->mapped && !b->staging.empty())
    {
        // The staged bytes go to the storage at the write's offset.
        const uint32_t bytes = std::min<uint32_t>(bytesWritten, b->GetSize() - b->writeOffset);
        if (bytes > 0 && ObtainBufferStorage(*b, b->writeOffset + bytes, m_Compute))
        {
            b->data->Upload(b->writeOffset, bytes, b->staging.data() + b->writeOffset);
            CountBufferUpload(*b, bytes);
        }
        // Static buffers keep no CPU copy.
        if (b->GetDesc().mode == kGfxBufferModeImmutable)
            b->staging.clear_dealloc();
        return;
    }
    if (!b || !b->mapped)
    {
        if (const uint32_t staged = b ? PendingBufferWriteBytes(b) : 0; staged && bytesWritten)
            CountBufferUpload(*b, bytesWritten < staged ? bytesWritten : staged);
        GfxDevice::EndBufferWrite(buffer, bytesWritten);
        return;
    }
    if (bytesWritten > 0)
        CountBufferUpload(*b, bytesWritten);
    // Flush offsets count from the start of the mapped range.
    if (bytesWritten > 0)
        b->data->FlushMapped(0, bytesWritten);
    b->data->Unmap();
    b->mapped = false;
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (!b)
        return;
    UnregisterBuffer(b);
    if (b->data)
    {
        b->data->Release();
    }
    else
        m_Api.DeleteBuffer(&b->name);
    if (b->counter)
        b->counter->Release();
    // A compute kind's entry and id go with it (its counter slot freed, its view deleted).
    if (b->computeID)
    {
        m_Compute.ForgetAdoptedBuffer(b->computeID);
        FreeComputeBufferID(b->computeID);
    }
    DeleteWithLabel(b, kMemGfxDevice);
}

uint32_t GfxDeviceGLES::BoundProgramChannels() const
{
    return m_Program ? m_Program->GetChannelMask() : 0;
}

GLenum GfxDeviceGLES::PrimitiveToGL(int topology) const
{
    // A program with tessellation stages draws patches whatever the topology.
    if (m_Api.ProgramHasTessellation())
        return GL_PATCHES;
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kPrimitiveLines:
        return GL_LINES;
    case kPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kPrimitivePoints:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

void GfxDeviceGLES::IssueDraw(int topology, bool indexed, uint32_t firstIndexByte, uint32_t indexCount,
                              uint32_t firstVertex, uint32_t vertexCount, uint32_t instanceCount, int32_t baseVertex)
{
    const bool programPointSize = ProgramPointSize(topology, true);
    if (indexed)
        m_Api.DrawElements(topology, uintptr_t(firstIndexByte), GLsizei(indexCount), GLint(baseVertex),
                           GLsizei(instanceCount));
    else
        m_Api.DrawArrays(topology, GLint(firstVertex), GLsizei(vertexCount), GLsizei(instanceCount));
    if (programPointSize)
        ProgramPointSize(topology, false);
    ++m_Stats.drawCalls;
    const uint32_t instances = instanceCount < 1 ? 1 : instanceCount;
    const uint32_t primitives = GfxDeviceFrameStats::PrimitiveCount(topology, indexed ? indexCount : vertexCount);
    m_Stats.triangles += primitives * instances;
    m_Stats.primitives += primitives * instances;
}

bool GfxDeviceGLES::IsShaderStageActive(int stage) const
{
    return m_Program && m_Program->IsStagePresent(stage);
}

void GfxDeviceGLES::CheckGeometryInput(int topology) const
{
    const int32_t expected = m_Program ? m_Program->GetGeometryInputTopology() : -1;
    if (expected >= 0 && expected != topology)
        LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                       256);
}

bool GfxDeviceGLES::ProgramPointSize(int topology, bool enable)
{
    // Desktop contexts take the point size from the program only when asked
    // to; OpenGL ES always does, and has no such switch.
    const GraphicsCapsGLES& gles = GetGfxCaps().gles;
    if (topology != kPrimitivePoints || !gles.needsProgramPointSize || gles.isGLESLevel)
        return false;
    if (enable)
        m_Api.Enable(kGLCapProgramPointSize);
    else
        m_Api.Disable(kGLCapProgramPointSize);
    return true;
}

void GfxDeviceGLES::BeforeDrawCall()
{
    // A changed target is bound by the first draw into it.
    m_ContextTable.GetFramebufferManager().ApplyPending();
    // Random-write targets are bound for each draw, a buffer with the
    // counter of the bound program's buffer parameter at its index.
    if ((GetGfxCaps().shaderCaps & 0x8000u) && m_Compute.HasRandomWrites())
    {
        ComputeKernelResources::Counter counters[8];
        size_t counterCount = 0;
        if (m_Program)
            for (const GpuProgramParameters::BufferParameter& b : m_Program->GetParameters().GetBufferParams())
            {
                if (counterCount == std::size(counters))
                    break;
                counters[counterCount++] = ComputeKernelResources::Counter{b.counterBinding, b.counterOffset};
            }
        m_Compute.BindRandomWrites(counters, counterCount);
    }
    m_Compute.IssuePendingBarriers();
    m_Compute.NoteDraw();
    if (m_Program && m_BuiltinValues.changed)
    {
        // Builtin values written since the program's values were prepared
        // (per-object state between draws of one applied pass).
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        m_Program->GetParameters().PrepareValues(nullptr, nullptr, stream, 0, nullptr, nullptr, &m_BuiltinValues);
        GpuProgramParameters::StreamContents contents;
        m_Program->ApplyValues(stream.data(), stream.size(), contents, true);
        if (!contents.textures.empty())
            SetTextures(kShaderFragment, int(contents.textures.size()), contents.textures.data());
        m_BuiltinValues.changed = false;
    }
    // The object's matrices go out only when the device state is dirty; a
    // world matrix put back by a state restore counts as a change too.
    if (m_StateDirty || std::memcmp(GetWorldMatrix().m_Data, m_SentWorldMatrix.m_Data, sizeof m_SentWorldMatrix) != 0)
        m_State.dirty = true;
    if (m_Program && m_Program->UsesBuiltinMatrices())
    {
        float matrices[kBuiltinMatrixSlotCount][16];
        ComputeBuiltinMatrices(matrices);
        uint32_t slots =
            (1u << kBuiltinMatrixV) | (1u << kBuiltinMatrixInvV) | (1u << kBuiltinMatrixP) | (1u << kBuiltinMatrixVP);
        if (m_State.dirty)
            slots |= (1u << kBuiltinObjectToWorld) | (1u << kBuiltinWorldToObject);
        m_Program->ApplyBuiltinMatrices(matrices, slots);
    }
    // Every draw's program takes the matrices it reads (above), so nothing is left for the change bits.
    ClearMatrixChangeBits();
    m_SentWorldMatrix = GetWorldMatrix();
    m_State.dirty = false;
    // Instances of an eye not drawn make no primitives.
    if (HiddenStereoEye() >= 0)
    {
        const float zero[16] = {};
        WriteHiddenEyeMatrices(zero, zero);
    }
    if (m_Program && !m_Program->GetUniformBlocks().empty())
    {
        m_ConstantBuffers.Apply(m_Stereo.currentEye, false);
        m_ConstantBuffers.MarkUsed();
    }
    m_StateDirty = false;
    m_ProgramChanged = false;
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    if (!m_Program || !declaration || !ranges || rangeCount <= 0)
        return;
    BeforeDrawCall();
    if (indexBuffer)
    {
        BufferGLES* ib = static_cast<BufferGLES*>(indexBuffer);
        ib->MarkUsed();
        m_Api.BindBuffer(kGLBindingElementArray, ib->GetName());
    }
    // The default streams cover the most vertices any range reads.
    uint32_t vertexRange = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        const bool indexed = indexBuffer != nullptr && r.indexCount > 0;
        const uint64_t end = indexed ? r.vertexCount : uint64_t(r.firstVertex) + r.vertexCount;
        vertexRange = end > vertexRange ? uint32_t(end < 0xFFFFFFFFu ? end : 0xFFFFFFFFu) : vertexRange;
    }
    const auto* gles = static_cast<const VertexDeclarationGLES*>(declaration);
    const uint32_t channels = BoundProgramChannels();
    // With base-vertex draws the attributes are set up once at base vertex 0
    // and each indexed range draws from its own; without them a range's base
    // vertex moves the attributes instead, set up again whenever it changes.
    const bool baseVertexDraws = m_Api.GetFeatures().baseVertex;
    // Set up once, the device's constant stream must reach the highest base vertex.
    uint32_t baseReach = 0;
    if (baseVertexDraws)
        for (int i = 0; i < rangeCount; ++i)
            if (indexBuffer && ranges[i].indexCount > 0 && ranges[i].baseVertex > 0)
                baseReach = std::max(baseReach, uint32_t(ranges[i].baseVertex));
    bool applied = false;
    int32_t appliedBase = 0;
    bool firstDrawn = true;
    auto drawRanges = [&]()
    {
        for (int i = 0; i < rangeCount; ++i)
        {
            const DrawBuffersRange& r = ranges[i];
            if (r.topology == kPrimitiveQuads)
                continue; // quads come as triangle lists from the mesh code
            const bool indexed = indexBuffer != nullptr && r.indexCount > 0;
            const int32_t base = indexed ? r.baseVertex : 0;
            const int32_t attributeBase = baseVertexDraws ? 0 : base;
            if (!applied || attributeBase != appliedBase)
            {
                SetVertexStateGLES(channels, gles, streams, attributeBase, streamCount,
                                   uint32_t(std::min<uint64_t>(uint64_t(vertexRange) + baseReach, 0xFFFFFFFFu)));
                applied = true;
                appliedBase = attributeBase;
            }
            CheckGeometryInput(r.topology);
            const uint32_t instances = StereoInstances(r.instanceCount);
            IssueDraw(r.topology, indexed, r.firstIndexByte, r.indexCount, r.firstVertex, r.vertexCount, instances,
                      baseVertexDraws ? base : 0);
            CountRangeVertices(r.vertexCount, instances, firstDrawn);
            firstDrawn = false;
        }
    };
    const int eye = m_Stereo.currentEye;
    if (GetSinglePassStereo() == 1 && (eye == 0 || eye == 1))
    {
        // Both eyes side by side: the current eye first, then the other one,
        // which stays current (the next draw starts from it). The viewport
        // may have been set over the whole target since the last draw (a
        // target change, the caller's own rectangle), so the current eye's
        // half is made the viewport first.
        const int mask = GetStereoActiveEye();
        if (mask & (1 << eye))
        {
            m_Api.SetViewport(m_Stereo.eyeViewport[eye]);
            drawRanges();
        }
        if (mask & (1 << (1 - eye)))
        {
            SwitchEye();
            drawRanges();
        }
    }
    else
        drawRanges();
    UpdateStereoEyeConstants();
}

uint32_t GfxDeviceGLES::StereoInstances(uint32_t instanceCount) const
{
    // Stereo instancing draws every instance once per eye: even instances
    // for the left eye, odd ones for the right.
    if (GetSinglePassStereo() != 2)
        return instanceCount;
    return instanceCount == 0 ? 2 : instanceCount * 2;
}

void GfxDeviceGLES::CountRangeVertices(uint32_t vertexCount, uint32_t instanceCount, bool firstOfCall)
{
    // One batch per buffer draw however many ranges it has; each range's
    // vertices once per instance drawn.
    if (firstOfCall)
        ++m_Stats.batches;
    m_Stats.vertices += uint64_t(vertexCount) * (instanceCount < 1 ? 1 : instanceCount);
}

void GfxDeviceGLES::DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                         const DrawBuffersRange& range, VertexDeclaration* declaration,
                                         uint32_t instanceChannels)
{
    // Without divisors every instance would read the first instance's values.
    if (!m_Program || !declaration || range.topology == kPrimitiveQuads || !m_Api.glVertexAttribDivisor)
        return;
    BeforeDrawCall();
    const bool indexed = indexBuffer != nullptr && range.indexCount > 0;
    SetVertexStateGLES(BoundProgramChannels(), static_cast<const VertexDeclarationGLES*>(declaration), streams,
                       indexed ? range.baseVertex : 0, streamCount,
                       indexed ? range.vertexCount : range.firstVertex + range.vertexCount, instanceChannels);
    if (indexBuffer)
    {
        BufferGLES* ib = static_cast<BufferGLES*>(indexBuffer);
        ib->MarkUsed();
        m_Api.BindBuffer(kGLBindingElementArray, ib->GetName());
    }
    const uint32_t instances = StereoInstances(range.instanceCount < 1 ? 1 : range.instanceCount);
    IssueDraw(range.topology, indexBuffer != nullptr && range.indexCount > 0, range.firstIndexByte, range.indexCount,
              range.firstVertex, range.vertexCount, instances);
    CountRangeVertices(range.vertexCount, instances, true);
    UpdateStereoEyeConstants();
}

// ---------------------------------------------------------------- dynamic geometry

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return NewWithLabel(DynamicVBOGLES, kMemGfxDevice, *this);
}

void GfxDeviceGLES::DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask)
{
    if (!m_Program)
        return;
    DrawImmediateAsChunk(primitiveType, vertices, vertexCount, channelMask);
}

// ---------------------------------------------------------------- textures

TextureGLES* GfxDeviceGLES::LookupTexture(TextureID id)
{
    return reinterpret_cast<TextureGLES*>(TextureIdMap::QueryNativeTexture(id));
}

TextureGLES* GfxDeviceGLES::GetOrCreateTexture(TextureID id, GLenum target)
{
    if (!id.IsValid())
        return nullptr;
    if (TextureGLES* t = LookupTexture(id))
    {
        // A GL texture keeps the target it was first bound with: another kind needs another name.
        if (t->target != target && t->name != 0 && t->name != GLuint(-1))
        {
            m_Api.DeleteTexture(&t->linearView);
            m_Api.DeleteTexture(&t->name);
            t->name = 0;
        }
        if (t->name == 0 || t->name == GLuint(-1))
            m_Api.glGenTextures(1, &t->name);
        t->target = target;
        return t;
    }
    TextureGLES* t = NewWithLabel(TextureGLES, kMemGfxDevice);
    t->target = target;
    m_Api.glGenTextures(1, &t->name);
    m_Textures.push_back(t);
    TextureIdMap::UpdateTexture(id, reinterpret_cast<uintptr_t>(t));
    return t;
}

void GfxDeviceGLES::UploadTextureOfTarget(TextureID texture, GLenum target, const uint8_t* data, size_t dataSize,
                                          size_t bytesPerFace, int width, int height, int depth,
                                          GraphicsFormat graphicsFormat, int mipCount)
{
    // The caller chose the graphics format (sRGB or linear); its texture
    // format says how the data is laid out and converted.
    const int format = GetTextureFormatOfUpload(graphicsFormat);
    const TextureFormatGLES f = GetTextureFormatGLES(format, m_Level);
    // Block formats the driver samples go up as they are.
    const GLenum internalFormat = IsCompressedFormat(graphicsFormat)
                                      ? m_Api.GetTranslation().GetFormat(graphicsFormat).internalFormat
                                      : f.internalFormat;
    // Float ARGB texels are taken wherever float RGBA textures are: they are
    // turned on upload.
    const bool supported =
        format != 0 && (GetGfxCaps().SupportsTextureFormat(format) ||
                        (format == kTexFormatARGBFloat && GetGfxCaps().SupportsTextureFormat(kTexFormatRGBAFloat)));
    if (internalFormat == 0 || !supported)
    {
        char message[128];
        if (format == 0)
            std::snprintf(message, sizeof message, "Graphics format %u is not supported on this device",
                          unsigned(graphicsFormat));
        else
            std::snprintf(message, sizeof message, "Texture format %d is not supported on this device", format);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const GraphicsCaps& caps = GetGfxCaps();
    const bool layered =
        target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    const int maxSize = target == GL_TEXTURE_3D         ? caps.max3DTextureSize
                        : target == GL_TEXTURE_CUBE_MAP ? caps.maxCubeMapSize
                                                        : caps.maxTextureSize;
    const int maxMips = FullMipCountGLES(width > 0 ? width : 1, height > 0 ? height : 1,
                                         target == GL_TEXTURE_3D && depth > 0 ? depth : 1);
    if (width <= 0 || height <= 0 || depth <= 0 || width > maxSize || height > maxSize || mipCount < 1 ||
        mipCount > maxMips || (layered && (m_Level < kGLESApiLevelES30 || depth > 2048)) ||
        (target == GL_TEXTURE_3D && depth > caps.max3DTextureSize))
    {
        LogReport("Texture upload with an invalid size", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    TextureGLES* t = GetOrCreateTexture(texture, target);
    // Pixels written over what a kernel stored wait for its image writes.
    if (t)
        m_Compute.RaiseIfBefore(GL_TEXTURE_UPDATE_BARRIER_BIT, t->lastWrite);
    if (!t || !UploadTextureWithMipsGLES(m_Api, *t, graphicsFormat, data, dataSize, bytesPerFace, width, height, depth,
                                         mipCount))
        return;
    const bool filterable = format != kTexFormatRFloat && format != kTexFormatRGFloat && format != kTexFormatRGBAFloat;
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                          mipCount > 1 ? (filterable ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                          : filterable ? GL_LINEAR
                                       : GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filterable ? GL_LINEAR : GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (target != GL_TEXTURE_2D && m_Level >= kGLESApiLevelES30)
        m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    CheckGLError(m_Api, "texture upload", __FILE__, __LINE__);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                    int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    UploadTextureOfTarget(texture, GL_TEXTURE_2D, data, dataSize, dataSize, width, height, 1, format, mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format)
{
    TextureGLES* t = LookupTexture(texture);
    if (t)
        m_Compute.RaiseIfBefore(GL_TEXTURE_UPDATE_BARRIER_BIT, t->lastWrite);
    if (!t || !UploadTextureRegionGLES(m_Api, *t, format, data, dataSize, mipLevel, x, y, width, height))
        return;
    CheckGLError(m_Api, "texture region upload", __FILE__, __LINE__);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params)
{
    // Settings may come before the pixels: the record (and its GL name) is
    // made for them, with the target of the dimension.
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
        return;
    TextureGLES* t = LookupTexture(texture);
    if (!t)
        t = GetOrCreateTexture(texture, TextureTargetGLES(dimension));
    else if (t->name == 0 || t->name == GLuint(-1))
    {
        m_Api.glGenTextures(1, &t->name);
        t->target = TextureTargetGLES(dimension);
    }
    if (!t)
        return;
    m_Api.BindTexture(0, t->name, t->target);
    // Mirror-once falls back to the plain mirror where the driver lacks it
    // (the texture settings warn about it).
    GLESSamplingSettings settings;
    settings.filter = params.filterMode;
    settings.wrapU = params.wrapU;
    settings.wrapV = params.wrapV;
    settings.wrapW = params.wrapW;
    settings.anisotropy = params.anisoLevel;
    settings.mipBias = params.mipBias;
    settings.hasMips = params.hasMipMap != 0;
    settings.comparison = params.shadowSamplingMode;
    // sRGB textures stay decoded on sampling: an sRGB render texture is
    // described with colour space 0, so the record's colour space cannot
    // turn decoding off.
    m_Api.ApplySamplerSettings(t->target, settings, true);
}

void GfxDeviceGLES::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    const int units = GetGfxCaps().maxTextureUnits;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& p = textures[i];
        if (p.samplerUnit < 0 || p.samplerUnit >= units)
            continue;
        TextureGLES* t = LookupTexture(p.textureID);
        // Sampling what a kernel stored waits for its image writes.
        if (t)
            m_Compute.RaiseIfBefore(GL_TEXTURE_FETCH_BARRIER_BIT, t->lastWrite);
        // No inline sampler: the texture's own parameters apply.
        SetDeviceTexture(m_State, t ? t->name : 0, t ? t->target : GL_TEXTURE_2D, p.samplerUnit, kGLESNoSamplerKey);
    }
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureGLES* t = LookupTexture(texture);
    if (!t)
        return;
    DropSparseTexture(texture);
    // The units holding it are unbound (the API layer rebinds 0 there).
    const int units = GetGfxCaps().maxTextureUnits < 32 ? GetGfxCaps().maxTextureUnits : 32;
    for (int i = 0; i < units; ++i)
        if (t->name != 0 && m_State.units[i].texture == t->name)
            m_State.units[i].texture = 0;
    TextureIdMap::Remove(texture);
    m_Api.DeleteTexture(&t->linearView);
    m_Api.DeleteTexture(&t->name);
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i] == t)
        {
            m_Textures.erase_swap_back(m_Textures.begin() + i);
            break;
        }
    DeleteWithLabel(t, kMemGfxDevice);
}

void GfxDeviceGLES::DropSparseTexture(TextureID texture)
{
    for (size_t i = 0; i < m_SparseTextures.size(); ++i)
        if (m_SparseTextures[i].texture == texture)
        {
            m_SparseTextures.erase(m_SparseTextures.begin() + i);
            return;
        }
}

uint64_t GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    const uint64_t oneByOne = 1ull | (1ull << 32);
    DropSparseTexture(texture);
    TextureGLES* t = GetOrCreateTexture(texture, GL_TEXTURE_2D);
    if (!t)
        return oneByOne;
    t->format = 0;
    t->width = width;
    t->height = height;
    t->depth = 1;
    t->mipCount = mipCount;
    // The storage is made on unit 0, which then holds no texture of a draw.
    m_Api.BindTexture(0, t->name, GL_TEXTURE_2D);
    int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    const bool made = m_Api.CreateSparseTexture(GL_TEXTURE_2D, GraphicsFormat(format), mipCount, width, height,
                                                &tileWidth, &tileHeight, &sparseLevels);
    m_Api.BindTexture(0, 0, GL_TEXTURE_2D);
    if (!made || tileWidth <= 0 || tileHeight <= 0)
        return oneByOne;
    t->internalFormat = m_Api.GetTranslation().GetFormat(GraphicsFormat(format)).internalFormat;
    m_SparseTextures.push_back({texture, width, height, tileWidth, tileHeight, 1, format, sparseLevels});
    return uint64_t(uint32_t(tileWidth)) | (uint64_t(uint32_t(tileHeight)) << 32);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                            const uint8_t* pixels, int rowPitch, size_t dataSize)
{
    const SparseTextureGLES* sparse = nullptr;
    for (const SparseTextureGLES& s : m_SparseTextures)
        if (s.texture == texture)
            sparse = &s;
    const TextureGLES* t = sparse ? LookupTexture(texture) : nullptr;
    if (!t || tileX < 0 || tileY < 0 || mipLevel < 0 || mipLevel >= t->mipCount)
        return;
    m_Api.BindTexture(0, t->name, GL_TEXTURE_2D);
    const int x = tileX * sparse->tileWidth, y = tileY * sparse->tileHeight;
    // The mip tail stays committed as a whole.
    if (mipLevel < sparse->sparseLevels)
        m_Api.CommitTexturePages(GL_TEXTURE_2D, mipLevel, x, y, 0, sparse->tileWidth, sparse->tileHeight,
                                 sparse->tileDepth, pixels != nullptr);
    if (pixels)
    {
        const int levelWidth = std::max(1, sparse->width >> mipLevel),
                  levelHeight = std::max(1, sparse->height >> mipLevel);
        const int width = std::min(sparse->tileWidth, levelWidth - x),
                  height = std::min(sparse->tileHeight, levelHeight - y);
        if (width > 0 && height > 0)
            m_Api.UploadTextureRegion(t->name, GL_TEXTURE_2D, GraphicsFormat(sparse->format), mipLevel, x, y, 0, width,
                                      height, 1, int(dataSize), pixels);
    }
    m_Api.BindTexture(0, 0, GL_TEXTURE_2D);
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    m_Compute.IssuePendingBarriers();
    TextureGLES* s = nullptr;
    TextureGLES* d = nullptr;
    if (!CheckCopy(source, destination, &s, &d))
        return;
    if (m_Api.glCopyImageSubData)
    {
        // Every level and slice the two share: a 3D texture as one block
        // of depth slices, the other kinds slice by slice.
        const int levels = s->mipCount < d->mipCount ? s->mipCount : d->mipCount;
        const int shared = s->depth < d->depth ? s->depth : d->depth;
        const bool volume = d->target == GL_TEXTURE_3D;
        m_Api.CopyTextureImage(s->name, s->target, 0, 0, 0, 0, 0, d->name, d->target, 0, 0, 0, 0, 0, s->width,
                               s->height, volume ? shared : 1, volume ? 1 : shared, levels);
        CheckGLError(m_Api, "texture copy", __FILE__, __LINE__);
        return;
    }
    if (!m_Api.glBlitFramebuffer || s->width != d->width || s->height != d->height || s->target != GL_TEXTURE_2D ||
        d->target != GL_TEXTURE_2D)
        return;
    // Framebuffers are per context; two made for the copy and deleted after it.
    GLuint framebuffers[2] = {};
    m_Api.glGenFramebuffers(2, framebuffers);
    const GLuint previousDraw = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(1, framebuffers[0]);
    m_Api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->name, 0);
    m_Api.BindFramebuffer(0, framebuffers[1]);
    m_Api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->name, 0);
    m_Api.Disable(kGLCapScissorTest);
    m_Api.glBlitFramebuffer(0, 0, s->width, s->height, 0, 0, d->width, d->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_Api.BindFramebuffer(0, previousDraw);
    m_Api.BindFramebuffer(1, previousDraw);
    m_Api.DeleteFramebuffer(&framebuffers[0], previousDraw);
    m_Api.DeleteFramebuffer(&framebuffers[1], previousDraw);
    if (m_ScissorEnabled)
        m_Api.Enable(kGLCapScissorTest);
    CheckGLError(m_Api, "texture copy", __FILE__, __LINE__);
}

// ---------------------------------------------------------------- render surfaces

RenderSurfaceBase* GfxDeviceGLES::AllocRenderSurface(bool color)
{
    RenderSurfaceBase* s = GfxDevice::AllocRenderSurface(color);
    s->api = m_Level == 1 ? 2 : 3;
    s->sharedCount = NewWithLabel(int32_t, kMemGfxDevice, 1);
    return s;
}

bool GfxDeviceGLES::ReleaseSurfaceShare(RenderSurfaceBase* s)
{
    if (!s->sharedCount)
        return true;
    const bool last = std::atomic_ref<int32_t>(*s->sharedCount).fetch_sub(1) == 1;
    if (last)
        DeleteWithLabel(s->sharedCount, kMemGfxDevice);
    s->sharedCount = nullptr;
    return last;
}

void GfxDeviceGLES::DeallocRenderSurface(RenderSurfaceBase* s)
{
    // A record whose platform part never existed (failed creation) still holds its share.
    if (s)
        ReleaseSurfaceShare(s);
    GfxDevice::DeallocRenderSurface(s);
}

void GfxDeviceGLES::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (!destination || !source || destination == source)
        return;
    ReleaseSurfaceShare(destination);
    GfxDevice::AliasRenderSurface(destination, source);
    // The copy is a second owner of the GL objects: counted here, so that
    // releasing both records deletes them once, whatever the caller does next.
    if (destination->sharedCount)
        std::atomic_ref<int32_t>(*destination->sharedCount).fetch_add(1);
}

void GfxDeviceGLES::SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID source)
{
    if (!surface || !source.IsValid())
        return;
    const TextureGLES* original = LookupTexture(source);
    TextureID own;
    own.m_ID = surface->textureID;
    if (!original || !own.IsValid() || own.m_ID == source.m_ID)
        return;
    TextureGLES* copy = LookupTexture(own);
    if (!copy)
    {
        copy = NewWithLabel(TextureGLES, kMemGfxDevice);
        m_Textures.push_back(copy);
        TextureIdMap::UpdateTexture(own, reinterpret_cast<uintptr_t>(copy));
    }
    *copy = *original;
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceBase* s, uint32_t createFlags)
{
    TextureFormatGLES f = GetRenderTextureFormatGLES(s->format, m_Level);
    // The sRGB partner of the format where it has one (8-bit RGBA only): the
    // sized format from OpenGL ES 3, the unsized extension format before,
    // where it is also the external format.
    if ((createFlags & kSurfaceCreateSRGB) && GetGfxCaps().hasSRGBTextures)
    {
        if (m_Level >= kGLESApiLevelES30 && f.internalFormat == GL_RGBA8)
            f.internalFormat = GL_SRGB8_ALPHA8;
        else if (m_Level == kGLESApiLevelES20 && f.internalFormat == GL_RGBA && f.format == GL_RGBA)
            f.internalFormat = f.format = GL_SRGB_ALPHA_EXT;
    }
    if (f.internalFormat == 0 || !GetGfxCaps().SupportsRenderTextureFormat(s->format))
    {
        LogReport("RenderTexture color format is not supported on this device", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const GLenum target = TextureTargetGLES(s->dimension);
    if (target != GL_TEXTURE_2D && (m_Level < kGLESApiLevelES30 || !m_Api.glTexImage3D))
    {
        LogReport("RenderTexture dimension is not supported on this device", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const int maxSamples = GetGfxCaps().gles.maxSamples;
    if (s->samples > maxSamples)
        s->samples = maxSamples;
    // Layered surfaces render into their texture directly: one sample.
    if (s->samples > 1 && target == GL_TEXTURE_2D && m_Api.glRenderbufferStorageMultisample)
    {
        m_Api.glGenRenderbuffers(1, &s->glRenderbuffer);
        m_Api.glBindRenderbuffer(GL_RENDERBUFFER, s->glRenderbuffer);
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->samples, f.internalFormat, s->width, s->height);
    }
    else
        s->samples = 1;
    // The sampleable texture: what a multisampled surface resolves into.
    const int layers = target == GL_TEXTURE_CUBE_MAP_ARRAY ? s->depth * 6 : s->depth;
    const int mipCount = (createFlags & kSurfaceCreateMipmap)
                             ? FullMipCountGLES(s->width, s->height, target == GL_TEXTURE_3D ? layers : 1)
                             : 1;
    TextureID id;
    id.m_ID = s->textureID;
    TextureGLES* t = id.IsValid() ? GetOrCreateTexture(id, target) : nullptr;
    if (t)
    {
        t->width = s->width;
        t->height = s->height;
        t->depth = target == GL_TEXTURE_CUBE_MAP ? 6 : layers;
        t->mipCount = mipCount;
        t->format = 0;
        t->internalFormat = f.internalFormat;
        s->glTexture = t->name;
    }
    else
        m_Api.glGenTextures(1, &s->glTexture);
    m_Api.BindTexture(0, s->glTexture, target);
    int w = s->width, h = s->height, d = layers;
    // Kernels bind only immutable storage as images.
    const bool immutable = (createFlags & kSurfaceCreateRandomWrite) && target == GL_TEXTURE_2D &&
                           m_Api.glTexStorage2D && m_Level >= kGLESApiLevelES31;
    if (immutable)
        m_Api.glTexStorage2D(GL_TEXTURE_2D, mipCount, f.internalFormat, w, h);
    for (int level = 0; level < mipCount && !immutable; ++level)
    {
        if (target == GL_TEXTURE_2D)
            m_Api.glTexImage2D(GL_TEXTURE_2D, level, GLint(f.internalFormat), w, h, 0, f.format, f.type, nullptr);
        else if (target == GL_TEXTURE_CUBE_MAP)
            for (int face = 0; face < 6; ++face)
                m_Api.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GLint(f.internalFormat), w, h,
                                   0, f.format, f.type, nullptr);
        else
            m_Api.glTexImage3D(target, level, GLint(f.internalFormat), w, h, d, 0, f.format, f.type, nullptr);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        if (target == GL_TEXTURE_3D)
            d = d > 1 ? d / 2 : 1;
    }
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (m_Level >= kGLESApiLevelES30)
    {
        if (target != GL_TEXTURE_2D)
            m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    }
    s->storageFormat = f.internalFormat;
    return CheckGLError(m_Api, "render surface", __FILE__, __LINE__);
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceBase* s, uint32_t createFlags)
{
    if (s->format == kDepthFormatNone)
        return true; // a dummy depth surface: nothing to attach
    const GraphicsCapsGLES& g = GetGfxCaps().gles;
    const GLenum format = s->format == kDepthFormatMin24bits_Stencil && g.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8
                          : g.hasDepth24 && m_Level >= 2                                        ? GL_DEPTH_COMPONENT24
                                                                                                : GL_DEPTH_COMPONENT16;
    if (s->samples > g.maxSamples)
        s->samples = g.maxSamples;
    TextureID id;
    id.m_ID = s->textureID;
    if (id.IsValid() && s->samples <= 1 && m_Level >= kGLESApiLevelES30)
        return CreateDepthTexture(s, format, createFlags);
    m_Api.glGenRenderbuffers(1, &s->glRenderbuffer);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, s->glRenderbuffer);
    if (s->samples > 1 && m_Api.glRenderbufferStorageMultisample)
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->samples, format, s->width, s->height);
    else
    {
        s->samples = 1;
        m_Api.glRenderbufferStorage(GL_RENDERBUFFER, format, s->width, s->height);
    }
    s->storageFormat = format;
    return CheckGLError(m_Api, "depth surface", __FILE__, __LINE__);
}

bool GfxDeviceGLES::CreateDepthTexture(RenderSurfaceBase* s, GLenum format, uint32_t createFlags)
{
    // A depth surface with a texture id is sampled afterwards: its storage is a depth texture.
    const GLenum target = TextureTargetGLES(s->dimension);
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP && target != GL_TEXTURE_2D_ARRAY)
    {
        LogReport("RenderTexture depth dimension is not supported on this device", 0, __FILE__, __LINE__,
                  kLogModeError);
        return false;
    }
    TextureID id;
    id.m_ID = s->textureID;
    TextureGLES* t = GetOrCreateTexture(id, target);
    const bool stencil = format == GL_DEPTH24_STENCIL8;
    const GLenum external = stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT;
    const GLenum type = stencil                          ? GL_UNSIGNED_INT_24_8
                        : format == GL_DEPTH_COMPONENT16 ? GL_UNSIGNED_SHORT
                                                         : GL_UNSIGNED_INT;
    m_Api.BindTexture(0, t->name, target);
    // Prepared and made as for colour: a cube has six faces, an array its slices.
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : target == GL_TEXTURE_2D_ARRAY ? std::max(1, s->depth) : 1;
    if (target == GL_TEXTURE_2D_ARRAY)
        m_Api.glTexImage3D(target, 0, GLint(format), s->width, s->height, faces, 0, external, type, nullptr);
    else
        for (int face = 0; face < faces; ++face)
            m_Api.glTexImage2D(target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target,
                               0, GLint(format), s->width, s->height, 0, external, type, nullptr);
    // Depth is not filterable everywhere: sampled as it is.
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    if (createFlags & kSurfaceCreateShadowMap)
    {
        m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // Lit on the light's side of the stored depth: nearer, or greater where depth is reversed.
        m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GetGfxCaps().usesReverseZ ? GL_GEQUAL : GL_LEQUAL);
    }
    t->width = s->width;
    t->height = s->height;
    t->depth = faces;
    t->mipCount = 1;
    t->format = 0;
    t->internalFormat = format;
    s->glTexture = t->name;
    s->samples = 1;
    s->storageFormat = format;
    return CheckGLError(m_Api, "depth texture", __FILE__, __LINE__);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* s)
{
    // Destroying what is being rendered into: the context's framebuffer
    // manager warns and falls back on its default target; the device's own
    // records follow with the back buffer.
    bool active = s && s == m_ActiveTargets.depth;
    for (int i = 0; i < 8; ++i)
        active = active || (s && s == m_ActiveTargets.color[i]);
    if (active)
        m_ActiveTargets = RenderTargetSetup();
    DestroyRenderSurfaceObjects(s);
    if (active)
    {
        RenderTargetSetup main;
        main.color[0] = GetBackBufferColorSurface();
        main.depth = GetBackBufferDepthSurface();
        // The manager fell back on its default setup already: the back
        // buffer is bound again in full all the same.
        m_ForceTargetActivation = true;
        SetRenderTargets(main);
    }
}

void GfxDeviceGLES::DestroyRenderSurfaceObjects(RenderSurfaceBase* s)
{
    for (size_t i = 0; i < m_PendingMipmaps.size();)
        if (m_PendingMipmaps[i] == s)
            m_PendingMipmaps.erase(m_PendingMipmaps.begin() + i);
        else
            ++i;
    m_ContextTable.DestroySurface(s);
    TextureID id;
    id.m_ID = s->textureID;
    if (!ReleaseSurfaceShare(s))
    {
        // Other records still use the GL objects: only this record's texture id goes.
        if (TextureGLES* t = id.IsValid() ? LookupTexture(id) : nullptr)
        {
            TextureIdMap::Remove(id);
            for (size_t i = 0; i < m_Textures.size(); ++i)
                if (m_Textures[i] == t)
                {
                    m_Textures.erase_swap_back(m_Textures.begin() + i);
                    break;
                }
            DeleteWithLabel(t, kMemGfxDevice);
        }
        s->glRenderbuffer = 0;
        s->glTexture = 0;
        return;
    }
    if (s->glRenderbuffer)
        m_Api.glDeleteRenderbuffers(1, &s->glRenderbuffer);
    s->glRenderbuffer = 0;
    if (id.IsValid() && LookupTexture(id))
        DeleteTexture(id);
    else if (s->glTexture)
        m_Api.DeleteTexture(&s->glTexture);
    s->glTexture = 0;
}

GLuint GfxDeviceGLES::GetFramebuffer(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth,
                                     int mipLevel)
{
    RenderTargetSetup setup;
    for (int i = 0; i < colorCount && i < 8; ++i)
        setup.color[i] = color[i];
    setup.colorCount = colorCount;
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    return m_ContextTable.GetFramebufferManager().GetFramebuffer(setup);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // A setup made of the attachments already active changes nothing unless
    // it asks to be bound now (flag 0x10).
    FramebufferManagerGLES& framebuffers = m_ContextTable.GetFramebufferManager();
    const bool forced = m_ForceTargetActivation;
    m_ForceTargetActivation = false;
    const RenderTargetSetup& active = framebuffers.GetSetup(FramebufferManagerGLES::kActiveSetup);
    RenderTargetSetup counted = setup;
    counted.colorCount = setup.colorCount < 1 ? (setup.color[0] ? 1 : 0) : setup.colorCount;
    const auto drawsToBackBuffer = [](const RenderTargetSetup& s)
    { return s.color[0] ? s.color[0]->backBuffer : s.depth && s.depth->backBuffer; };
    const bool same = framebuffers.IsActiveValid() && drawsToBackBuffer(counted) == drawsToBackBuffer(active) &&
                      FramebufferKeyGLES::FromSetup(counted) == FramebufferKeyGLES::FromSetup(active);
    if (same && !(setup.flags & 0x10) && !forced)
        return;
    if (!same)
        ++m_Stats.renderTargetChanges;
    ActivateTarget(setup);
}

void GfxDeviceGLES::ActivateTarget(const RenderTargetSetup& setup)
{
    // The context's framebuffer manager leaves the bound target (its
    // attachments not to be stored invalidated), activates this one and
    // applies it: the surfaces the previous target left get their mip
    // chains, this one's automatic-mip surfaces are queued, and don't-care
    // contents (the setup's actions or the surfaces' hints) are invalidated
    // or cleared as the capabilities ask.
    FramebufferManagerGLES& framebuffers = m_ContextTable.GetFramebufferManager();
    RenderSurfaceBase* color0 = setup.color[0];
    RenderTargetSetup clamped = setup;
    clamped.colorCount = setup.colorCount < 1 ? (color0 ? 1 : 0) : setup.colorCount > 8 ? 8 : setup.colorCount;
    int width = 0, height = 0;
    if ((color0 && color0->backBuffer) || (!color0 && setup.depth && setup.depth->backBuffer))
    {
        // The platform's framebuffer draws into the back-buffer records.
        framebuffers.SetDefaultFramebuffer(m_BackBufferFramebuffer);
        width = m_BackBufferColor->width;
        height = m_BackBufferColor->height;
    }
    else if (const RenderSurfaceBase* sized = color0 ? color0 : setup.depth)
    {
        width = sized->width >> setup.mipLevel;
        height = sized->height >> setup.mipLevel;
    }
    framebuffers.Activate(clamped);
    m_ActiveTargets = setup;
    SetViewport(RectInt{0, 0, width < 1 ? 1 : width, height < 1 ? 1 : height});
    // The target's full-size scissor came with it; a scissor in use stays.
    if (m_ScissorEnabled)
        framebuffers.SetScissor(m_Scissor);
    // Bound by the next draw, clear or read; flag 0x10 binds at once.
    if (setup.flags & 0x10)
        framebuffers.ApplyPending();
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    m_ContextTable.GetFramebufferManager().ApplyPending();
    if (source && destination && (!source->colorSurface || !destination->colorSurface))
    {
        LogReport("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return;
    }
    if (!source || !destination || (!source->glRenderbuffer && !source->glTexture) || destination->glTexture == 0)
    {
        LogReport("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeScriptingWarning);
        return;
    }
    if (!source || !destination || !m_Api.glBlitFramebuffer)
        return;
    // A destination a kernel stored into takes the resolve only after those writes.
    TextureID destinationId;
    destinationId.m_ID = destination->textureID;
    if (const TextureGLES* written = destinationId.IsValid() ? LookupTexture(destinationId) : nullptr)
        m_Compute.IssueIfBefore(GL_FRAMEBUFFER_BARRIER_BIT, written->lastWrite);
    RenderSurfaceBase* const from[1] = {source};
    RenderSurfaceBase* const to[1] = {destination};
    const GLuint read = GetFramebuffer(from, 1, nullptr, 0);
    // A single-sampled surface's own framebuffer attaches its texture.
    const GLuint draw = destination->backBuffer ? m_BackBufferFramebuffer : GetFramebuffer(to, 1, nullptr, 0);
    // A multisampled source of another size that the driver cannot resolve
    // and scale at once is resolved 1:1 into a single-sampled copy first.
    const bool sameSize = source->width == destination->width && source->height == destination->height;
    GLuint intermediate = 0, intermediateColor = 0;
    if (!sameSize && source->samples > 1 && !GetGfxCaps().gles.hasScaledMultisampleBlit)
    {
        const GLenum internalFormat = GetRenderTextureFormatGLES(source->format, m_Level).internalFormat;
        intermediateColor = m_Api.CreateRenderbuffer(1, m_Api.GetGraphicsFormatFromInternalFormat(internalFormat),
                                                     source->width, source->height);
        const GLuint previous = m_Api.GetFramebufferBinding(0);
        m_Api.glGenFramebuffers(1, &intermediate);
        m_Api.BindFramebuffer(0, intermediate);
        m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, intermediateColor);
        m_Api.BindFramebuffer(0, previous);
    }
    m_Api.Disable(kGLCapScissorTest);
    m_Api.BlitFramebuffer(read, 3, draw, intermediate, 0, 0, source->width, source->height, 0, 0, destination->width,
                          destination->height, 0);
    if (m_ScissorEnabled)
        m_Api.Enable(kGLCapScissorTest);
    if (intermediate)
    {
        m_Api.DeleteFramebuffer(&intermediate, m_Api.GetFramebufferBinding(0));
        m_Api.DeleteRenderbuffer(&intermediateColor);
    }
    CheckGLError(m_Api, "resolve", __FILE__, __LINE__);
}

// ---------------------------------------------------------------- programs

GpuProgram* GfxDeviceGLES::CreateApiGpuProgram(int programType, const CoreString& source,
                                               CreateGpuProgramOutput& output)
{
    // Only GLSL kinds the context accepts reach here (CreateGpuProgramForType).
    GpuProgram* program =
        NewWithLabel(GlslGpuProgramGLES, kMemGfxDevice, m_Api, programType, source, output, &m_ConstantBuffers);
    // Reflection bound the program; the device's idea of the bound one is stale.
    m_Program = nullptr;
    m_ProgramChanged = true;
    return program;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program && program == m_Program)
        m_Program = nullptr;
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                         const uint8_t* valueStream, size_t valueStreamSize)
{
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // A failed program is refused: nothing draws until a usable one is bound.
    if (!glsl || glsl->GetStage() != 6 || !glsl->IsSupported() || glsl->GetProgramName() == 0)
    {
        m_Program = nullptr;
        m_Api.UseProgram(0);
        m_Api.SetClipDistances(0);
        return;
    }
    if (glsl != m_Program)
    {
        m_Program = glsl;
        m_ProgramChanged = true;
        glsl->BindConstantBuffers();
    }
    SetProgramState(m_State, glsl->GetProgramName(), glsl->HasTessellation(), glsl->GetPatchVertices(),
                    glsl->GetClipDistanceMask());
    if (!valueStream || !valueStreamSize)
        return;
    // The stream's values go to the program; its textures and buffers are
    // bound here (samplers have no effect on this device).
    GpuProgramParameters::StreamContents contents;
    glsl->ApplyValues(valueStream, valueStreamSize, contents);
    if (!contents.textures.empty())
        SetTextures(kShaderFragment, int(contents.textures.size()), contents.textures.data());
    if (!contents.buffers.empty())
        SetShaderBuffers(int(contents.buffers.size()), contents.buffers.data());
}

// ---------------------------------------------------------------- readback

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    m_ContextTable.GetFramebufferManager().ApplyPending();
    m_Compute.IssuePendingBarriers();
    if (!rgba || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return CheckGLError(m_Api, "readback", __FILE__, __LINE__);
}

// ---------------------------------------------------------------- constant buffers

void GfxDeviceGLES::UpdateConstantBuffer(int nameId, uint32_t size, const void* data)
{
    m_ConstantBuffers.Create(nameId, size, data);
}

void GfxDeviceGLES::LinkStereoConstantBuffers(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size)
{
    if (!m_ConstantBuffers.Link(eye0NameId, eye1NameId, linkedNameId, size))
        LogReport("Stereo constant buffers can only be linked once all three exist", 0, __FILE__, __LINE__,
                  kLogModeError);
}

// ---------------------------------------------------------------- stereo

void GfxDeviceGLES::MirrorStereoBlocks()
{
    const char* const names[2] = {kStereoGlobalsName, kStereoGlobalsLeftRightName};
    for (int b = 0; b < 2; ++b)
    {
        const int nameId = FastPropertyName(names[b]).index;
        const int index = m_ConstantBuffers.Find(nameId, sizeof(StereoGlobalsBlock));
        if (index < 0)
            m_ConstantBuffers.Create(nameId, sizeof(StereoGlobalsBlock), &m_Stereo.block[b]);
        else
            m_ConstantBuffers.Update(index, 0, &m_Stereo.block[b], sizeof(StereoGlobalsBlock));
    }
}

void GfxDeviceGLES::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    MirrorStereoBlocks();
}

void GfxDeviceGLES::UpdateStereoViewProjection(int eye)
{
    GfxDevice::UpdateStereoViewProjection(eye);
    MirrorStereoBlocks();
}

void GfxDeviceGLES::RestoreStereoConstants()
{
    GfxDevice::RestoreStereoConstants();
    MirrorStereoBlocks();
}

void GfxDeviceGLES::StereoImplGLES::SetScissorRect(const RectInt& rect)
{
    m_Device.m_ScissorEnabled = true;
    m_Device.m_Api.Enable(kGLCapScissorTest);
    m_Device.m_Api.SetScissor(rect);
}

void GfxDeviceGLES::SwitchEye()
{
    m_Stereo.currentEye = 1 - m_Stereo.currentEye;
    m_Api.SetViewport(m_Stereo.eyeViewport[m_Stereo.currentEye]);
    if (m_ScissorEnabled)
        m_Api.SetScissor(m_Stereo.eyeScissor[m_Stereo.currentEye]);
    if (m_Program && !m_Program->GetUniformBlocks().empty())
        m_ConstantBuffers.Apply(m_Stereo.currentEye, true);
}

int GfxDeviceGLES::HiddenStereoEye() const
{
    const int mode = GetSinglePassStereo();
    const int mask = GetStereoActiveEye();
    return (mode == 2 || mode == 3) && mask != 3 ? (mask & 1) : -1;
}

void GfxDeviceGLES::WriteHiddenEyeMatrices(const float* projection, const float* viewProjection)
{
    const int eye = HiddenStereoEye();
    const int index =
        m_ConstantBuffers.Find(FastPropertyName(kStereoGlobalsLeftRightName).index, sizeof(StereoGlobalsBlock));
    if (eye < 0 || index < 0)
        return;
    const uint32_t matrixBytes = 16 * sizeof(float);
    m_ConstantBuffers.Update(index, uint32_t(offsetof(StereoGlobalsBlock, projection)) + eye * matrixBytes, projection,
                             matrixBytes);
    m_ConstantBuffers.Update(index, uint32_t(offsetof(StereoGlobalsBlock, viewProjection)) + eye * matrixBytes,
                             viewProjection, matrixBytes);
}

void GfxDeviceGLES::UpdateStereoEyeConstants()
{
    const int eye = HiddenStereoEye();
    if (eye >= 0)
        WriteHiddenEyeMatrices(m_Stereo.block[1].projection[eye], m_Stereo.block[1].viewProjection[eye]);
}

// ---------------------------------------------------------------- queries, hints and attribute-less draws

int GfxDeviceGLES::GetDefaultHDRRenderTextureFormat() const
{
    return GetGfxCaps().SupportsRenderTextureFormat(kRTFormatARGBHalf) ? int(kRTFormatARGBHalf)
                                                                       : GetDefaultRenderTextureFormat();
}

uintptr_t GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return buffer ? uintptr_t(static_cast<BufferGLES*>(buffer)->GetName()) : 0;
}

uintptr_t GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    // The next use as a target does not need the old contents; a surface of
    // the bound target need not be stored when the target is left either.
    if (!surface)
        return;
    m_ContextTable.GetFramebufferManager().MarkSurfaceDiscard(surface);
}

void GfxDeviceGLES::DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount)
{
    if (!m_Program || vertexCount == 0)
        return;
    BeforeDrawCall();
    for (int i = 0; i < 16; ++i)
        if (m_Api.GetEnabledVertexAttribs() & (1u << i))
            m_Api.DisableVertexAttrib(i);
    // A procedural draw counts its vertices as primitives, whatever the topology.
    const uint32_t instances = instanceCount < 1 ? 1 : instanceCount;
    const uint32_t triangles = m_Stats.triangles, primitives = m_Stats.primitives;
    IssueDraw(topology, false, 0, 0, 0, vertexCount, instances);
    m_Stats.triangles = triangles + vertexCount * instances;
    m_Stats.primitives = primitives + vertexCount * instances;
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset)
{
    if (!m_Program || !argsBuffer)
        return;
    if (!GetGfxCaps().gles.hasDrawIndirect || !m_Api.glDrawArraysIndirect || m_DefaultVAO == 0)
    {
        LogReport("DrawNullGeometryIndirect is not supported on this device", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // The four counts (vertices, instances, first vertex, reserved) are read
    // by the GPU: they must lie inside the buffer, on a 4-byte boundary.
    if ((argsOffset & 3u) != 0 || uint64_t(argsOffset) + 16u > uint64_t(argsBuffer->GetSize()))
    {
        LogReport("DrawNullGeometryIndirect arguments lie outside the buffer or are not 4-byte aligned", 0, __FILE__,
                  __LINE__, kLogModeError);
        return;
    }
    m_Compute.SetRelevantBarriers(ComputeGLES::kIndirectDrawBarriers);
    BeforeDrawCall();
    for (int i = 0; i < 16; ++i)
        if (m_Api.GetEnabledVertexAttribs() & (1u << i))
            m_Api.DisableVertexAttrib(i);
    BufferGLES* args = static_cast<BufferGLES*>(argsBuffer);
    args->MarkUsed();
    const bool programPointSize = ProgramPointSize(topology, true);
    m_Api.DrawArraysIndirect(topology, args->GetName(), uintptr_t(argsOffset));
    if (programPointSize)
        ProgramPointSize(topology, false);
    ++m_Stats.drawCalls;
}

bool GfxDeviceGLES::BindIndirectArguments(ComputeBufferID arguments, uint32_t offset, uint32_t bytes, const char* what)
{
    uint32_t size = 0;
    const GLuint name = m_Compute.BufferName(arguments, &size);
    if (!GetGfxCaps().gles.hasDrawIndirect || m_DefaultVAO == 0 || name == 0)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "%s is not supported on this device or has no arguments buffer", what);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The GPU reads the counts: they must lie inside the buffer, 4-byte aligned.
    if ((offset & 3u) != 0 || uint64_t(offset) + bytes > uint64_t(size))
    {
        char message[160];
        std::snprintf(message, sizeof(message), "%s arguments lie outside the buffer or are not 4-byte aligned", what);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    m_Api.BindBuffer(kGLBindingDrawIndirect, name);
    return true;
}

void GfxDeviceGLES::DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset)
{
    if (!m_Program || !m_Api.glDrawArraysIndirect)
        return;
    m_Compute.SetRelevantBarriers(ComputeGLES::kIndirectDrawBarriers);
    m_Compute.UseIndirectArguments(arguments);
    BeforeDrawCall();
    if (!BindIndirectArguments(arguments, offset, 16, "DrawProceduralIndirect"))
        return;
    for (int i = 0; i < 16; ++i)
        if (m_Api.GetEnabledVertexAttribs() & (1u << i))
            m_Api.DisableVertexAttrib(i);
    const bool programPointSize = ProgramPointSize(topology, true);
    m_Api.DrawArraysIndirect(topology, m_Api.GetBufferBinding(kGLBindingDrawIndirect), uintptr_t(offset));
    if (programPointSize)
        ProgramPointSize(topology, false);
    ++m_Stats.drawCalls;
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                        const DrawBuffersRange& range, VertexDeclaration* declaration,
                                        ComputeBufferID arguments, uint32_t offset)
{
    const bool indexed = indexBuffer != nullptr && range.indexCount > 0;
    if (!m_Program || !declaration || range.topology == kPrimitiveQuads ||
        !(indexed ? m_Api.glDrawElementsIndirect != nullptr : m_Api.glDrawArraysIndirect != nullptr))
        return;
    m_Compute.SetRelevantBarriers(ComputeGLES::kIndirectDrawBarriers);
    m_Compute.UseIndirectArguments(arguments);
    BeforeDrawCall();
    if (!BindIndirectArguments(arguments, offset, indexed ? 20 : 16, "DrawMeshInstancedIndirect"))
        return;
    // The argument buffer's counts are the GPU's: no default streams.
    SetVertexStateGLES(BoundProgramChannels(), static_cast<const VertexDeclarationGLES*>(declaration), streams, 0,
                       streamCount, 0);
    CheckGeometryInput(range.topology);
    const bool programPointSize = ProgramPointSize(range.topology, true);
    if (indexed)
    {
        BufferGLES* ib = static_cast<BufferGLES*>(indexBuffer);
        ib->MarkUsed();
        m_Api.BindBuffer(kGLBindingElementArray, ib->GetName());
        m_Api.DrawElementsIndirect(range.topology, m_Api.GetBufferBinding(kGLBindingDrawIndirect), uintptr_t(offset));
    }
    else
        m_Api.DrawArraysIndirect(range.topology, m_Api.GetBufferBinding(kGLBindingDrawIndirect), uintptr_t(offset));
    if (programPointSize)
        ProgramPointSize(range.topology, false);
    ++m_Stats.drawCalls;
    UpdateStereoEyeConstants();
}

void GfxDeviceGLES::DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount,
                                            uint32_t instanceCount, int firstIndex)
{
    if (!m_Program || !indexBuffer || indexCount == 0 || firstIndex < 0)
        return;
    // The indices read must lie inside the buffer.
    if ((uint64_t(firstIndex) + indexCount) * 2 > uint64_t(indexBuffer->GetSize()))
        return;
    BeforeDrawCall();
    for (int i = 0; i < 16; ++i)
        if (m_Api.GetEnabledVertexAttribs() & (1u << i))
            m_Api.DisableVertexAttrib(i);
    BufferGLES* ib = static_cast<BufferGLES*>(indexBuffer);
    ib->MarkUsed();
    m_Api.BindBuffer(kGLBindingElementArray, ib->GetName());
    IssueDraw(topology, true, uint32_t(firstIndex) * 2, indexCount, 0, 0, instanceCount < 1 ? 1 : instanceCount);
}

// ---------------------------------------------------------------- labels

namespace
{
void Label(GLESApi& api, GLenum kind, GLuint object, const char* name)
{
    if (!GetGfxCaps().gles.hasDebugLabel || !api.glObjectLabel || !name || object == 0 || object == GLuint(-1))
        return;
    api.glObjectLabel(kind, object, -1, name);
}
} // namespace

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const TextureGLES* t = LookupTexture(texture))
        Label(m_Api, GL_TEXTURE, t->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!surface || (surface->flags & kSurfaceCreateNeverUsed))
        return;
    if (surface->glRenderbuffer)
        Label(m_Api, GL_RENDERBUFFER, surface->glRenderbuffer, name);
    if (surface->glTexture)
        Label(m_Api, GL_TEXTURE, surface->glTexture, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer)
        Label(m_Api, GL_BUFFER, static_cast<BufferGLES*>(buffer)->GetName(), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    if (glsl && glsl->IsSupported())
        Label(m_Api, GL_PROGRAM, glsl->GetProgramName(), name);
}
