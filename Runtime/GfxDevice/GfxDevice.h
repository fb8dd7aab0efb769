#pragma once
// The one interface through which the engine renders. The base class keeps
// what every back-end shares (frame bookkeeping, statistics, validity, the
// transform state, render-state objects, render-surface records, immediate
// mode) and answers every drawing operation without drawing: it is the null
// device that runs when no graphics API is available. The OpenGL ES device
// (opengles/) derives from it and draws.
//
// Sections: shell hooks, frame and statistics, render state, transforms,
// viewport and clear, buffers and draws, textures, render surfaces, programs,
// immediate mode, readback, registry.
#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"

class ShaderPropertySheet;
class DynamicVBO;

struct OrvexFrameStats;

// The statistics record handed to the shell's present: the player's 64-byte
// frame statistics first, then the device's per-frame counts (reset by
// ResetFrameStats).
struct GfxDeviceFrameStats
{
    uint8_t playerFrameStats[64];
    uint32_t drawCalls;
    uint32_t renderTargetChanges;
};

// Running totals over the device's life (never reset).
struct GfxDeviceCounters
{
    uint32_t framesBegun = 0;
    uint32_t framesEnded = 0;
    uint32_t renderingFramesEnded = 0;
    uint32_t presents = 0;
    uint32_t frameStatsResets = 0;
};

// The colour and depth surfaces one draw writes, with the mip level and cube face.
struct RenderTargetSetup
{
    RenderSurfaceBase* color[8] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 1;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
};

// Per-frame transient geometry: a chunk is asked for, written and drawn
// within one frame; the store is recycled frame by frame.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Space for `vertexCount` vertices of `stride` bytes and `indexCount`
    // 16-bit indices (0 for none); false (and nothing kept) when it cannot.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                          uint16_t** indices) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    // Draws the released chunk with the bound program, its channels laid out by `layout`.
    virtual void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount = 1) = 0;
    virtual void NewFrame(uint32_t frame) = 0;
};

class GfxDevice
{
public:
    explicit GfxDevice(MemoryLabel label = kMemGfxDevice);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // 0 null device, 8 OpenGL ES 2, 11 OpenGL ES 3.
    int GetRenderer() const { return m_Renderer; }
    virtual int GetAPILevel() const { return 0; }

    // ---- frame, validity and statistics
    // Validity: a lost device refuses to render until it recovers.
    virtual bool IsValidState() const { return m_ValidState; }
    virtual bool HandleInvalidState();
    // 1 normal; 0 not presenting on its own.
    virtual int IsRenderingAllowed() const { return 1; }
    virtual void InvalidateState();

    virtual void BeginFrame();
    virtual void EndFrame();
    bool IsInsideFrame() const { return m_InsideFrame; }

    virtual void SetCurrentDisplay(int displayIndex) { m_CurrentDisplay = displayIndex; }
    int GetCurrentDisplay() const { return m_CurrentDisplay; }
    virtual void SetStereoTarget(int eye) { m_StereoEye = eye; }
    virtual bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetSRGBWrite(bool on) { m_SRGBWrite = on; }
    virtual void EndRenderingFrame();
    virtual bool ShouldAdvanceDynamicVBOFrame() const { return true; }
    virtual bool NeedsJobWaitAtFrameEnd() const { return false; }
    virtual void WaitForPendingJobs() {}
    virtual void AdvanceDynamicVBOFrame(uint32_t frame);
    virtual void SetInvertProjectionMatrix(bool invert) { m_InvertProjection = invert; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    // Presents through the present hook (display -1: every display).
    virtual void PresentFrame(int displayIndex);
    virtual void ResetFrameStats();
    virtual void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved);
    virtual void BeginStatsTimer() { m_StatsTimerRunning = true; }
    virtual void FlushCommands() {}
    virtual void FinishCommands() {}

    const GfxDeviceFrameStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceCounters& GetCounters() const { return m_Counters; }
    uint32_t GetDynamicVBOFrame() const { return m_DynamicVBOFrame; }
    bool IsStatsTimerRunning() const { return m_StatsTimerRunning; }
    int GetAsyncUploadTimeSlice() const { return m_AsyncUploadTimeSlice; }
    int GetAsyncUploadBufferSize() const { return m_AsyncUploadBufferSize; }

    // Test hook: a device that is lost (and whether it can recover).
    void SimulateDeviceLoss(bool recoverable)
    {
        m_ValidState = false;
        m_CanRecover = recoverable;
    }

    // ---- render state: one object per distinct descriptor, alive as long as the device
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc);
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);
    virtual void SetBlendState(const DeviceBlendState* state) { m_CurrentBlend = state; }
    virtual void SetDepthState(const DeviceDepthState* state) { m_CurrentDepth = state; }
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef)
    {
        m_CurrentStencil = state;
        m_StencilRef = stencilRef;
    }
    virtual void SetRasterState(const DeviceRasterState* state) { m_CurrentRaster = state; }
    // Keeps the bound stencil state and changes only its reference value.
    void SetStencilRefOnly(int stencilRef) { SetStencilState(m_CurrentStencil, stencilRef); }
    virtual void SetInvertCulling(bool invert) { m_InvertCulling = invert; }
    virtual void SetForcedCullMode(int mode) { m_ForcedCullMode = mode; }
    virtual void SetMirroredFrontFace(bool mirrored) { m_MirroredFrontFace = mirrored; }
    void SetDepthBias(float bias, float slopeBias);

    // ---- transforms
    void SetWorldMatrix(const Matrix4x4f& m);
    // Bit 2 of the transform type: odd negative scale, the front face flips.
    void SetWorldMatrixAndType(const Matrix4x4f& m, uint32_t transformType);
    void SetViewMatrix(const Matrix4x4f& m);
    void SetProjectionMatrix(const Matrix4x4f& m);
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    const Matrix4x4f& GetWorldViewMatrix() const;
    // The six per-draw matrices (object-to-world, world-to-object, view,
    // inverse view, projection, view-projection), in slot order.
    void ComputeBuiltinMatrices(float out[kBuiltinMatrixSlotCount][16]) const;

    // ---- viewport, scissor, clear
    virtual void SetViewport(const RectInt& rect) { m_Viewport = rect; }
    const RectInt& GetViewport() const { return m_Viewport; }
    virtual void SetScissorRect(const RectInt& rect)
    {
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    virtual void DisableScissor() { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const { return m_ScissorEnabled; }
    const RectInt& GetScissorRect() const { return m_Scissor; }
    // `flags`: kGfxClearColor, kGfxClearDepth, kGfxClearStencil.
    virtual void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) {}

    // ---- buffers and draws
    // Null when the description is unusable; the null device keeps a record
    // without storage.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData);
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data) {}
    virtual void DeleteBuffer(GfxBuffer* buffer);
    // One shared declaration per layout.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
    {
    }
    // The per-frame transient geometry store, made on first use.
    DynamicVBO& GetDynamicVBO();

    // ---- textures
    // Process-wide, first id 11, never reused; any thread.
    static TextureID CreateTextureID();
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags)
    {
    }
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format)
    {
    }
    virtual void SetTextureParams(TextureID texture, int dimension, const GfxTextureSamplingParams& params) {}
    virtual void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) {}
    virtual void DeleteTexture(TextureID texture) {}
    // Copies the whole of mip 0 of one texture into another of the same size.
    virtual void CopyTexture(TextureID source, TextureID destination) {}

    // ---- render surfaces and targets
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t createFlags);
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t createFlags);
    // Frees the surface and its platform objects; clears the handle.
    void DestroyRenderSurface(RenderSurfaceBase*& surface);
    void SetRenderTargets(const RenderTargetSetup& setup);
    // Resolves a multisampled colour surface into a single-sampled one.
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const
    {
        return index >= 0 && index < 8 ? m_ActiveColor[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const { return m_ActiveColorCount; }
    RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    bool IsRenderingToBackBuffer() const { return m_ActiveColor[0] && m_ActiveColor[0]->backBuffer; }
    int GetCurrentTargetWidth() const { return m_ActiveColor[0] ? m_ActiveColor[0]->width : 0; }
    int GetCurrentTargetHeight() const { return m_ActiveColor[0] ? m_ActiveColor[0]->height : 0; }
    bool IsRenderTextureSizeSupported(int width, int height) const;

    // ---- programs
    // The program for a sub-program of the given type; null when this device
    // cannot use the type.
    virtual GpuProgram* CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output)
    {
        return nullptr;
    }
    virtual void DestroyGpuProgram(GpuProgram* program);
    // Binds a program (null: none) with its parameters and the value stream
    // prepared from them.
    virtual void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                      const uint8_t* valueStream, size_t valueStreamSize)
    {
    }
    // Prepares the values of `params` from `sheet` and binds the program,
    // with the textures the sheet names.
    void SetShaders(GpuProgram* program, const GpuProgramParameters* params, const ShaderPropertySheet* sheet);
    // Sets the values a sheet holds on the bound program (those it does not
    // hold keep what they had).
    void ApplyShaderProperties(const ShaderPropertySheet& sheet);
    // No-op in every device; batch drawing sets 1 (static) or 2 (dynamic)
    // around a batch and 0 after it.
    virtual void SetBatchingMode(int mode) { m_BatchingMode = mode; }
    int GetBatchingMode() const { return m_BatchingMode; }

    // ---- immediate mode
    void ImmediateVertex(float x, float y, float z);
    void ImmediateNormal(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoordAll(float x, float y, float z);
    void ImmediateTexCoord(int unit, float x, float y, float z);
    void ImmediateBegin(int primitiveType);
    void ImmediateEnd();

    // ---- readback
    // Reads a rectangle of the current target as 8-bit RGBA, bottom row first.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) { return false; }

    // Per-draw hook: back-ends apply pending state and builtin constants.
    virtual void BeforeDrawCall() {}

protected:
    // A surface record of this device (zeroed, `colorSurface` set).
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) { return true; }
    virtual bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) { return true; }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) {}
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) {}
    virtual DynamicVBO* CreateDynamicVBO();
    // Draws the collected immediate-mode vertices.
    virtual void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount) {}
    void ReleaseDeviceHeldResources();

    struct ImmediateVertexData
    {
        float position[3];
        float normal[3];
        float color[4];
        float texCoord[4][3];
    };
    static VertexChannelsLayout ImmediateVertexLayout();

    MemoryLabel m_Label;
    int m_Renderer = 0;
    GfxDeviceFrameStats m_Stats;
    GfxDeviceCounters m_Counters;
    bool m_InsideFrame = false;
    bool m_ValidState = true;
    bool m_CanRecover = true;
    bool m_SRGBWrite = false;
    bool m_InvertProjection = false;
    bool m_StatsTimerRunning = false;
    bool m_InvertCulling = false;
    bool m_MirroredFrontFace = false;
    bool m_StateDirty = true;
    bool m_ScissorEnabled = false;
    mutable bool m_WorldViewDirty = false;
    int m_ForcedCullMode = -1;
    float m_DepthBias = 0.0f;
    float m_SlopeDepthBias = 0.0f;
    int m_StencilRef = 0;
    int m_CurrentDisplay = 0;
    int m_StereoEye = 0;
    int m_AsyncUploadTimeSlice = 2;
    int m_AsyncUploadBufferSize = 4;
    uint32_t m_DynamicVBOFrame = 0;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    RectInt m_Viewport;
    RectInt m_Scissor;

    const DeviceBlendState* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    dynamic_array<DeviceBlendState*> m_BlendStates;
    dynamic_array<DeviceDepthState*> m_DepthStates;
    dynamic_array<DeviceStencilState*> m_StencilStates;
    dynamic_array<DeviceRasterState*> m_RasterStates;
    dynamic_array<VertexDeclaration*> m_VertexDeclarations;

    RenderSurfaceBase* m_ActiveColor[8] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;

    DynamicVBO* m_DynamicVBO = nullptr;
    GpuProgram* m_BoundProgram = nullptr;
    const GpuProgramParameters* m_BoundParams = nullptr;
    int m_BatchingMode = 0;

    int m_ImmediatePrimitive = -1;
    ImmediateVertexData m_ImmediateCurrent;
    dynamic_array<ImmediateVertexData> m_ImmediateVertices;
};

// The back-end that CreateGfxDevice makes, replacing the built-in choice
// (tests). A factory answering null fails the creation; the device it makes
// is allocated under kMemGfxDevice (NewWithLabel).
void SetGfxDeviceFactory(GfxDevice* (*factory)());

// Creates the device for the rendering API the shell selected (OpenGL ES 2 or
// 3: the OpenGL ES device; any other API: the null device until its back-end
// exists) and tells the shell that graphics are initialised. False when no
// device could be created, also when the shell selected no API (0).
bool CreateGfxDevice(int flags = 0);
// Destroys the device when one exists.
void DestroyGfxDevice();
// The per-frame step CreateGfxDevice installs in the frame step table.
void GfxDeviceFrameStep();
bool IsGfxDeviceCreated();
// The device; only valid while one exists.
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
// The API device (the same as GetGfxDevice while no threaded client exists).
GfxDevice& GetRealGfxDevice();

// Threading mode from the command line: 0 direct, 1 threaded client forced,
// 2 client on the main thread, 3 automatic. Parsed here; every mode runs the
// direct device until the threaded one exists.
void SelectGfxThreadingMode();
int GetGfxThreadingMode();

// What the device needs of the application shell. The device never calls the
// shell itself: the platform layer, the one layer that speaks to the shell,
// installs these before graphics start (tests install their own). Missing
// entries act as a shell that selected no API and ignores the calls.
struct GfxDeviceShellHooks
{
    // Shows the frame; receives the device's statistics record.
    void (*present)(const void* frameStats) = nullptr;
    // Tells the shell that graphics are initialised.
    void (*notifyGfxInited)() = nullptr;
    // The shell's rendering-API choice: 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    int (*selectedRenderingAPI)() = nullptr;
    // OpenGL ES: makes the main display's context current on this thread
    // (false: none exists).
    bool (*makeMainContextCurrentGLES)() = nullptr;
    // OpenGL ES: the back buffer's framebuffer and size in pixels (false:
    // none yet).
    bool (*getBackBufferGLES)(uint32_t* framebuffer, int* width, int* height) = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();
