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
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/HandleTable.h"

class ShaderPropertySheet;
struct AsyncUploadRequest;
struct JobTicket;
class DynamicVBO;
struct BatchVertexDataDesc;
class GfxDevice;

struct OrvexFrameStats;

// The statistics record handed to the shell's present: the player's 64-byte
// frame statistics first, then the device's per-frame counts (reset by
// ResetFrameStats), then the screen description, the memory held by render
// textures and the two timers, which a reset keeps.
struct GfxDeviceFrameStats
{
    uint8_t playerFrameStats[64];
    // API draws (one per sub-mesh range).
    uint32_t drawCalls;
    uint32_t renderTargetChanges;
    uint32_t setPassCalls;
    // Draw operations (a buffer draw of several ranges is one).
    uint32_t batches;
    uint64_t vertices;
    uint64_t dynamicVertexBytes;
    uint64_t dynamicIndexBytes;
    uint32_t dynamicVertexChunks;
    uint32_t dynamicIndexChunks;
    // Per draw: instances x primitives (triangle lists: indices / 3, strips:
    // indices - 2, quads: indices / 4 x 2, lines: indices / 2, line strips:
    // indices - 1, points: as is); procedural draws: vertices x instances.
    uint32_t triangles;
    uint32_t primitives;
    uint32_t dynamicBatches;
    uint32_t dynamicBatchedMeshes;
    uint32_t dynamicBatchedPrimitives;
    uint32_t dynamicBatchedVertices;
    uint64_t dynamicBatchingTime;
    // Nanoseconds the cameras spent clearing their targets.
    uint64_t clearTime;
    // Buffer uploads (creation with data and whole updates count the full
    // size, a write its bytes written), vertex and index buffers apart.
    uint32_t vertexBufferUploads;
    uint32_t indexBufferUploads;
    uint64_t vertexBufferUploadBytes;
    uint64_t indexBufferUploadBytes;
    // Shadow-caster sub-meshes handed to the shadow maps' draws.
    uint32_t shadowCasters;
    // ---- kept by ResetFrameStats
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t screenColorBytes;
    int32_t screenDepthBytes;
    int32_t screenExtraBytes;
    int32_t screenBytes;
    int64_t renderTextureBytes;
    double timerStart;
    float frameTime;
    float secondaryTime;
    bool timerRunning;

    // A negative colour, depth or extra size keeps the stored one.
    void SetScreenParams(int width, int height, int colorBytes, int depthBytes, int extraBytes);
    // Primitives of `count` indices (or vertices) of a topology.
    static uint32_t PrimitiveCount(int topology, uint32_t count);
};

// What SaveDeviceState keeps: the builtin values, the transforms and the
// device's render-state flags.
struct GfxDeviceState
{
    GfxDeviceState();
    BuiltinShaderValues builtins;
    Matrix4x4f worldView;
    bool worldViewStale = false;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    bool insideFrame = false;
    int singlePassStereo = 0;
    int stereoActiveEye = 3;
    bool invertProjection = false;
    bool invertCulling = false;
    int forcedCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool stateDirty = false;
};

// Running totals over the device's life (never reset).
struct GfxDeviceCounters
{
    uint32_t framesBegun = 0;
    uint32_t framesEnded = 0;
    uint32_t renderingFramesEnded = 0;
    uint32_t presents = 0;
    uint32_t frameStatsResets = 0;
    // Render jobs recorded on workers and played here.
    uint32_t recordedRenderJobs = 0;
};

struct SharedMeshData;
class SharedTextureData;

// The colour and depth surfaces one draw writes, with the mip level and cube face.
struct RenderTargetSetup
{
    RenderSurfaceBase* color[8] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 1;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    // The layer of a 3D or array surface rendered into.
    int32_t depthSlice = 0;
    // Bit 0x40: bound by a render sub-pass whose flag is set; the other bits
    // are the caller's.
    int32_t flags = 0;
    // Per colour surface and for the depth surface: load 0 load, 1 clear,
    // 2 don't care; store 3 don't care, anything else stores.
    uint8_t colorLoadAction[8] = {};
    uint8_t colorStoreAction[8] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};

// A chunk of per-frame transient geometry, kept by its producer across the
// get, release and draws of one frame. Valid in a store while its chunk
// index is set and its frame id (bit 31: the second id set) names the frame
// that store is on.
struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;    // where the producer writes vertices
    uint16_t* indices = nullptr; // where it writes 16-bit indices
    int32_t chunkIndex = -1;
    uint32_t frameId = 0;
};

// One draw of a part of a chunk: the first vertex and index are byte offsets
// into the chunk's vertices and indices.
struct DynamicVBODrawRange
{
    uint32_t vertexStride = 0;
    uint32_t firstVertexByte = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
};

// One job's part of a chunk that geometry jobs fill together: where it
// writes (filled by the device; null when it asked for nothing or no space
// was given), what it asked for, and a word for its caller.
struct GeometryJobEntry
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t userWord = 0;
};
// The job body, run once per entry: (the block handed to the scheduling
// call, which starts with its entry array; the entry's index).
using GeometryJobFunction = ParallelJobFunc;

// Where a geometry job writes, filled before the job runs: the mapped
// vertex and index memory (null where the range could not be mapped) and
// the sizes asked for. The job receives the record as its data, so callers
// put their own fill parameters after these fields.
struct GeometryJobOutput
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};
// One job of ScheduleGeometryJobs: its handle (from the device's geometry-job
// handle table), its output record and the buffer ranges it fills (a null
// buffer or a zero size maps nothing).
struct GeometryJobDesc
{
    uint32_t handle = 0;
    GeometryJobOutput* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};

// What the store keeps of each chunk it issued.
struct DynamicVBOChunkInfo
{
    bool hasIndices = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitive = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// Per-frame transient geometry: a chunk is asked for, written and drawn
// within one frame; the store is recycled frame by frame.
//
// Two interfaces: the single open chunk of the device's own batching and
// immediate mode (first four operations), and chunks named by handles, any
// number per frame, drawn in ranges (the rest). Handles come from two
// process-wide id sets: the main one, advanced once per rendered frame, and
// a second one for stores built off the main thread.
class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    // Space for `vertexCount` vertices of `stride` bytes and `indexCount`
    // 16-bit indices (0 for none); false (and nothing kept) when it cannot.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                          uint16_t** indices) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    // Draws the released chunk with the bound program, its channels laid out by `layout`.
    virtual void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount = 1) = 0;
    // Starts the second id set's frame `frame` + 1 and forgets this store's chunks of the ending frame.
    virtual void NewFrame(uint32_t frame);

    // ---- chunks named by handles
    // Quads become triangle lists on the way (at release) when the device
    // cannot draw them. False (pointers null) when no space was given.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                          DynamicVBOChunkHandle& handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices);
    // Without ranges, one range covers the chunk. Empty chunks draw nothing.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount);
    // A handle names a chunk of the frame this store is on: the frame of
    // its id set when the store was made, then the one each NewFrame
    // starts. A store behind the main thread (the threaded worker's) so
    // keeps the chunks of the frame its commands belong to.
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    uint32_t GetFrame() const { return m_Frame; }
    // The record of a handle's chunk (made, with zeros and primitive -1, when asked).
    virtual DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create);
    bool LastGetSucceeded() const { return m_LastGetSucceeded; }
    bool UsesSecondIdSet() const { return m_UsesSecondIdSet; }

    // Ends the main id set's frame: its chunk counter restarts and its frame
    // number advances; answers the frame that ended.
    static uint32_t AdvanceMainFrame();
    // The main id set's current frame number.
    static uint32_t GetMainFrame();

protected:
    // Storage of the chunks; the base has none, so every get fails.
    virtual void* AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) { return nullptr; }
    virtual void* AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) { return nullptr; }
    virtual void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                               VertexDeclaration* declaration, const DrawBuffersRange* records, int count,
                               uint32_t vertexStride)
    {
    }
    virtual void ReleaseChunkImpl(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) {}
    // Whether the device draws quads itself (none of this system's do).
    virtual bool DeviceDrawsQuads() const { return false; }
    // Completes the geometry jobs still writing into a chunk of this store
    // (and releases that chunk), before a chunk is given or drawn.
    virtual void CompletePendingGeometryJob() {}
    void ConvertQuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunkInfo& info);
    dynamic_array<DynamicVBOChunkInfo>& RecordsOf(const DynamicVBOChunkHandle& handle);
    // A new handle: the next chunk number of this store's id set, this store's frame.
    void AllocateChunkHandle(DynamicVBOChunkHandle& handle) const;

private:
    dynamic_array<uint16_t> m_QuadScratch;
    dynamic_array<DynamicVBOChunkInfo> m_MainRecords[2];
    dynamic_array<DynamicVBOChunkInfo> m_SecondRecords;
    bool m_LastGetSucceeded = false;
    bool m_UsesSecondIdSet = false;
    uint32_t m_Frame = 0;
};

// The store over ordinary device buffers: chunks are written through the
// device's buffer writes into buffers kept from frame to frame, one after
// another, and drawn from their byte offsets.
class GenericDynamicVBO : public DynamicVBO
{
public:
    explicit GenericDynamicVBO(GfxDevice& device) : m_Device(device) {}
    ~GenericDynamicVBO() override;
    void NewFrame(uint32_t frame) override;

protected:
    void* AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                       VertexDeclaration* declaration, const DrawBuffersRange* records, int count,
                       uint32_t vertexStride) override;
    void ReleaseChunkImpl(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    struct BufferList
    {
        dynamic_array<GfxBuffer*> buffers;
        int position = -1;
        uint32_t writeOffset = 0;
    };
    // Keeps (or makes) the buffer at the list's position with exactly `size` bytes.
    bool EnsureBuffer(BufferList& list, uint32_t size, uint32_t target);
    void* NextSpace(BufferList& list, uint32_t bytes, uint32_t target, GfxBuffer*& out);
    void CompletePendingGeometryJob() override;

    GfxDevice& m_Device;
    BufferList m_Vertices;
    BufferList m_Indices;
};

// Draws `records` of the chunk that `info` describes on `device`: the
// stream starts at the chunk's bytes and at each range's first vertex (the
// ranges' first vertices are byte offsets of `vertexStride`-byte vertices).
// The device's constant streams follow the chunk's for `missingChannels`
// (the shader's channels the chunk lacks), long enough for every range.
void DrawChunkFromRecord(GfxDevice& device, const DynamicVBOChunkInfo& info, VertexDeclaration* declaration,
                         const DrawBuffersRange* records, int count, uint32_t vertexStride,
                         uint32_t missingChannels = 0);

// Render jobs: what they receive and how they are run (threaded/).
namespace GfxDeviceAsyncCommand
{
// Base of render-job arguments: created with one reference; the release that
// reaches zero destroys it and frees it under its label (it must have been
// allocated with ORVEX_MALLOC_ALIGNED under that label).
struct Arg
{
    explicit Arg(MemoryLabel l) : label(l) {}
    virtual ~Arg() = default;
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
};
// Base of per-job scratch records: the device the job records into is filled
// in by the executor.
struct ArgScratch : Arg
{
    using Arg::Arg;
    GfxDevice* device = nullptr;
    // Called once the job is done, before the executor drops its reference.
    virtual void ReleaseJobResources() {}
};
using JobFunction = void (*)(ArgScratch& scratch, Arg& arg);
void AddRef(Arg& arg);
void Release(Arg* arg);
} // namespace GfxDeviceAsyncCommand

class GfxDevice
{
    // The threaded client mirrors the base state and the worker replays it
    // on the API device through the same protected entry points.
    friend class GfxDeviceClient;
    friend class GfxDeviceWorker;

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
    // Lays the entries out in one chunk of the dynamic store (each entry's
    // vertices start at a multiple of its own stride, its indices follow the
    // previous entries'), fills their write pointers and runs `job` once per
    // entry in parallel, then `completion` (may be null) with `jobData`,
    // which starts with the `count` entries; `cleanup` (may be null) gets
    // the jobs' ticket. The chunk's handle goes to `chunk`; it is released
    // when the jobs are completed, which happens before the store gives or
    // draws a chunk again and at the frame's end. Topology: of the whole chunk.
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunction job, JobCompletionFunc completion,
                                        void (*cleanup)(const JobTicket& ticket), void* jobData, int count,
                                        int32_t topology, DynamicVBOChunkHandle& chunk);
    // Waits for the geometry jobs of the last scheduling call and releases
    // their chunk with the counts laid out.
    void FinishDynamicVBOGeometryJob();
    // Geometry jobs writing into mapped buffer ranges: each description's
    // ranges are mapped (BeginBufferWrite), its output record filled, and one
    // job per description runs `job` with its output record. The writes end
    // (EndBufferWrite with the mapped sizes) once the job is done, when its
    // handle is ended or at the frame's finish, which also ends the pending
    // dynamic-VBO job and frees every handle. Handles are allocated by the
    // callers from GetGeometryJobHandles; a handle that is not live there
    // (stale, already ended) is ignored.
    virtual void ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count);
    virtual void EndGeometryJob(uint32_t handle);
    virtual void FinishGeometryJobsForFrame();
    HandleTable& GetGeometryJobHandles() { return m_GeometryJobHandles; }
    // Ends the job of one slot (the index part of its handle) whatever this
    // device's own handle table holds: for jobs whose handles another table
    // keeps (the threaded client's, which checked them before sending).
    void EndGeometryJobSlot(uint32_t index);
    // Meshes copied into one chunk of the dynamic store and drawn by one call
    // (RenderNodeBatching.cpp): the begin opens a chunk of the given size
    // (quads ask for 6 indices per 4 and draw as triangles) and answers
    // whether it was obtained; each add copies a mesh's indices rebased
    // (strips joined by degenerate indices) and its vertices transformed into
    // `layout` (flags as TransformBatchVertices takes them); geometry beyond
    // the chunk's size is left out. The end draws the chunk with an identity
    // world matrix of the given transform type and counts the batch.
    bool BeginBatchedGeometry(uint32_t channelMask, const VertexChannelsLayout& layout, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                              int32_t topology);
    void AddBatchedGeometry(const Matrix4x4f& transform, const BatchVertexDataDesc& vertexData, uint32_t firstVertex,
                            uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t copyFlags);
    void EndBatchedGeometry(uint32_t transformType);
    // A change flips the device projection's y and sets the x of the
    // builtin "_ProjectionParams" to -1 (flipped) or 1.
    virtual void SetInvertProjectionMatrix(bool invert);
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    // Presents the frame: the base hands it to PresentFrameImpl (display
    // -1: every display), where each back-end presents.
    virtual void PresentFrame(int displayIndex);
    // The back-end's present of the whole frame; the base hands the frame's
    // statistics to the shell's present hook.
    virtual void PresentFrameImpl();
    virtual void ResetFrameStats();
    virtual void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved);
    // Streamed texture uploads for up to the time slice, stopping once
    // `stopAt` is uploaded (an invalid id: never); AsyncUploadManager.cpp.
    virtual bool SupportsAsyncUpload() const { return true; }
    virtual void AsyncResourceUpload(int timeSliceMs, int stagingMB, TextureID stopAt);
    // Runs the uploads until the request has finished (uploaded or failed).
    virtual void UploadTextureAsyncWait(TextureID texture, const AsyncUploadRequest* request, int32_t counter,
                                        int stagingMB);
    virtual void BeginStatsTimer();
    // Adds the time since the timer began to the frame time (a second end
    // without a new begin: to the secondary time); answers the new total.
    virtual float EndStatsTimer();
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
    virtual void SetInvertCulling(bool invert) { m_InvertCulling = invert; }
    bool GetInvertCulling() const { return m_InvertCulling; }
    virtual void SetForcedCullMode(int mode) { m_ForcedCullMode = mode; }
    virtual void SetMirroredFrontFace(bool mirrored) { m_MirroredFrontFace = mirrored; }
    void SetDepthBias(float bias, float slopeBias);

    // ---- transforms
    void SetWorldMatrix(const Matrix4x4f& m);
    // Bit 2 of the transform type: odd negative scale, the front face flips.
    void SetWorldMatrixAndType(const Matrix4x4f& m, uint32_t transformType);
    virtual void SetViewMatrix(const Matrix4x4f& m);
    virtual void SetProjectionMatrix(const Matrix4x4f& m);
    // The view-projection (builtin matrix 3) from the device projection and
    // the view; the projection setter leaves it to this.
    void UpdateViewProjectionMatrix();
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    // Builtin matrix 1.
    const Matrix4x4f& GetViewMatrix() const { return m_BuiltinValues.matrices[1]; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    // Built-in matrix values addressed by index (the matrix id space of the
    // property names); setting one raises the built-in state's changed flag so
    // the next draw uploads it. Indices outside the table are ignored.
    void SetBuiltinMatrixParam(int32_t index, const Matrix4x4f& m);
    const Matrix4x4f& GetBuiltinMatrixParam(int32_t index) const;
    // Builtin vectors and textures, the same way: written by index, read by
    // programs whose parameters carry the builtin name.
    void SetBuiltinVectorParam(int32_t index, const Vector4f& v) { m_BuiltinValues.SetVector(index, v); }
    const Vector4f& GetBuiltinVectorParam(int32_t index) const { return m_BuiltinValues.GetVector(index); }
    void SetBuiltinTextureParam(int32_t index, TextureID texture, int32_t dimension)
    {
        m_BuiltinValues.SetTexture(index, texture, dimension);
    }
    BuiltinTextureValue GetBuiltinTextureParam(int32_t index) const { return m_BuiltinValues.GetTexture(index); }
    const BuiltinShaderValues& GetBuiltinValues() const { return m_BuiltinValues; }
    bool IsBuiltinParamsChanged() const { return m_BuiltinValues.changed; }
    void ClearBuiltinParamsChanged() { m_BuiltinValues.changed = false; }
    const Matrix4x4f& GetWorldViewMatrix() const;
    // Bit 0: the view and inverse view changed; bit 1: the projection. A
    // back-end uploads the changed builtin matrices before its next draw and
    // clears the bits.
    enum MatrixChangeBits : int32_t
    {
        kMatrixChangeView = 1,
        kMatrixChangeProjection = 2,
    };
    int32_t GetMatrixChangeBits() const { return m_MatrixChangeBits; }
    void ClearMatrixChangeBits() { m_MatrixChangeBits = 0; }
    // The six per-draw matrices (object-to-world, world-to-object, view,
    // inverse view, projection, view-projection), in slot order.
    void ComputeBuiltinMatrices(float out[kBuiltinMatrixSlotCount][16]) const;

    // The projection as the API's clip space wants it: depth 0..1 unless the
    // native range is kept, and flipped vertically when inverted.
    void AdjustDeviceProjectionMatrix(Matrix4x4f& m, bool keepNativeDepthRange, bool invert) const;

    // ---- stereo: eyes 0 left, 1 right, 2 the combined (monoscopic) eye
    virtual void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    void GetStereoMatrix(int eye, int kind, Matrix4x4f& out) const;
    virtual void UpdateStereoViewProjection(int eye);
    virtual void SetStereoViewport(int eye, const RectInt& rect);
    RectInt GetStereoViewport(int eye) const;
    virtual void SetStereoScissorRects(const RectInt& left, const RectInt& right);
    // Bit 0 left, bit 1 right.
    virtual void SetStereoActiveEye(int mask);
    int GetStereoActiveEye() const { return m_StereoActiveEye; }
    virtual void SaveStereoConstants();
    virtual void RestoreStereoConstants();
    // 0 off, 1 both eyes side by side in one target, 2 and 3 instanced and multiview.
    virtual void SetSinglePassStereo(int mode);
    int GetSinglePassStereo() const { return m_SinglePassStereo; }
    // While on, the monoscopic view and projection also reach both eyes.
    virtual void SetStereoEnabled(bool enabled);
    virtual void UpdateStereoEyeConstants() {}
    const SinglePassStereoSupport& GetStereoSupport() const { return m_Stereo; }

    // ---- viewport, scissor, clear
    virtual void SetViewport(const RectInt& rect) { m_Viewport = rect; }
    const RectInt& GetViewport() const { return m_Viewport; }
    RectInt GetViewportForRendering() const { return m_Viewport; }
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
    // `flags`: GfxBufferDataFlags (how the data reaches the device).
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags = 0);
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags = 0) {}
    // Writes `size` bytes at `offset` of a buffer: the caller fills the
    // returned memory, then ends the write with the bytes it wrote. One write
    // per buffer at a time; null when the range is not inside the buffer.
    // Size 0 writes from the offset to the end.
    virtual void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size);
    virtual void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten);
    virtual void DeleteBuffer(GfxBuffer* buffer);
    // Every back-end's CreateBuffer links the new buffer at the head of the
    // device's buffer list and its DeleteBuffer takes it out again.
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    // The live buffers, newest first: walk GetNext from the head back to it.
    const ListElement& GetBufferList() const { return *m_BufferList; }
    // One shared declaration per layout, from the cache of the device that
    // owns the shared objects; any thread.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    VertexDeclarationCache& GetVertexDeclarationCache()
    {
        GfxDevice* owner = this;
        while (owner->m_DeclarationOwner != owner)
            owner = owner->m_DeclarationOwner;
        return *owner->m_DeclarationCache;
    }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
    {
    }
    // Draws `range.instanceCount` instances of one range; the channels in
    // `instanceChannels` advance once per instance instead of per vertex.
    virtual void DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                      const DrawBuffersRange& range, VertexDeclaration* declaration,
                                      uint32_t instanceChannels)
    {
    }
    // Copies per-instance data into the device's instance buffer (kept from
    // draw to draw; a buffer still read by earlier draws is swapped by the
    // back-end, never overwritten under them). Null when no buffer is given.
    virtual GfxBuffer* UploadInstanceData(const void* data, uint32_t bytes);
    // The per-frame transient geometry store, made on first use.
    DynamicVBO& GetDynamicVBO();
    // Deletes the dynamic VBO (if any); the next GetDynamicVBO makes a new
    // one (the back-ends' destructors, and a rebuild of their resources).
    void DestroyDynamicVBO();
    // Channels a mesh may lack and still feed a shader from a constant
    // default stream: normal, colour and tangent.
    static constexpr uint32_t kDefaultStreamChannels = 134;
    // The constant stream of a kind for at least `vertexCount` vertices: kind
    // 0 (8 bytes a vertex: colour bytes FF FF FF FF, then zeros), kind 1 (8
    // bytes: normal bytes 00 00 FF 00, tangent bytes FF 00 00 00), kind 2 (28
    // bytes: normal (0, 0, -1) and tangent (1, 0, 0, -1) as floats). Grown to
    // the next power of two of vertices; null when it cannot be made.
    GfxBuffer* GetDefaultVertexStream(int kind, uint32_t vertexCount);
    static uint32_t DefaultVertexStreamStride(int kind) { return kind == 2 ? 28 : 8; }

    // ---- textures
    // Process-wide, first id 11, never reused; any thread.
    static TextureID CreateTextureID();
    // Compute buffer ids: process-wide, first id 1, never reused; any thread.
    static ComputeBufferID CreateComputeBufferID();
    static void FreeComputeBufferID(ComputeBufferID) {}
    // Whole-texture uploads take the graphics format the caller mapped its
    // texture format and colour space to (an sRGB format for sRGB data); the
    // device never picks the sRGB variant itself.
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                 int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
    {
    }
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format)
    {
    }
    virtual void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) {}
    virtual void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) {}
    virtual void DeleteTexture(TextureID texture) {}
    // Copies the whole of mip 0 of one texture into another of the same size.
    virtual void CopyTexture(TextureID source, TextureID destination) {}
    // A cube map: six faces `faceDataSize` apart, each with its mip chain.
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                   int size, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
    {
    }
    // Levels one after the other, each holding all its slices.
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                 int depth, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
    {
    }
    // Levels one after the other, each holding all `elementCount` layers.
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                      int elementCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
    {
    }
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize,
                                        int cubeCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
    {
    }
    // One slice or face and one level into another; false when nothing was copied.
    virtual bool CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                    int destinationElement, int destinationMip)
    {
        return false;
    }
    virtual bool CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                   int width, int height, TextureID destination, int destinationElement,
                                   int destinationMip, int destinationX, int destinationY)
    {
        return false;
    }
    // Makes the mip chain of a surface's texture from its level 0.
    virtual void GenerateMips(RenderSurfaceBase* surface) {}
    // A texture made outside the engine, known by its id from now on.
    virtual void RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension);
    // Forgets the id; the native texture stays.
    virtual void UnregisterNativeTexture(TextureID texture);
    // The native texture of an id (0 when none).
    virtual uintptr_t GetNativeTexturePointer(TextureID texture) { return 0; }

    // ---- render surfaces and targets
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t createFlags);
    // `depth`: the slice count of an array or volume surface.
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t createFlags, int depth = 1);
    // A record of the source's kind sharing its platform objects, known by
    // another texture id (render textures that share another's surfaces).
    RenderSurfaceBase* CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase* source);
    // Frees the surface and its platform objects once no render job can use
    // it any more; clears the handle. Back-buffer records are the back-end's
    // and are left alone.
    void DestroyRenderSurface(RenderSurfaceBase*& surface);
    // The shell's surfaces become the device's back-buffer records (null:
    // that one is kept); a back-end may first make its own objects for them.
    virtual void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    // Waits until no render job that may hold a surface or a buffer runs.
    virtual void SyncAsyncCommands();
    // Binds the setup; a depth surface in a colour slot, or a colour surface
    // as the depth, is reported and binds nothing.
    void SetRenderTargets(const RenderTargetSetup& setup);
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    // ---- render passes (BeginRenderPass, NextSubPass, EndRenderPass in
    // RenderPass.h check and call these)
    const RenderPassState& GetRenderPassState() const { return m_RenderPass; }
    bool IsInsideRenderPass() const { return m_RenderPass.currentSubPass >= 0; }
    // Resolves a multisampled colour surface into a single-sampled one.
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) {}
    // Copies the current target's depth into a depth surface's texture.
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface) {}
    // Copies a rectangle of the current colour target into level 0 of the
    // destination's texture at (0, 0) (multisampled targets resolved first).
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* resolve, int x, int y,
                                       int width, int height)
    {
    }
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const
    {
        return index >= 0 && index < 8 ? m_ActiveColor[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const { return m_ActiveColorCount; }
    RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    // What becomes of the surface's contents when rendering to it ends (the
    // store action its next pass ends with); the next target set-up carries
    // it to the back-end.
    virtual void SetSurfaceStoreAction(RenderSurfaceBase* surface, int32_t action)
    {
        if (surface)
            surface->storeAction = action;
    }
    bool IsRenderingToBackBuffer() const { return m_ActiveColor[0] && m_ActiveColor[0]->backBuffer; }
    // Colour target 0's size; a record without one (a back buffer whose size
    // only the API device's surface knows) answers its API surface's.
    int GetCurrentTargetWidth() const { return CurrentTargetSize(true); }
    int GetCurrentTargetHeight() const { return CurrentTargetSize(false); }
    bool IsRenderTextureSizeSupported(int width, int height) const;

    // ---- programs
    // The program for a sub-program of the given type; null when this device
    // cannot use the type (a type no device knows is reported as a warning).
    virtual GpuProgram* CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output);
    // The back-end's program for a type CreateGpuProgramForType lets
    // through (the base makes none).
    virtual GpuProgram* CreateApiGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output)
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
    // One binding of every shader stage at once (0 compute, 1 vertex, 2
    // fragment, 3 to 5 stages no device of this system runs): each stage's
    // program (null: none), its parameters and its value stream. Stages are
    // bound in order, so a fragment program joins the vertex program of the
    // same binding; a binding without any program leaves none bound.
    static constexpr int kShaderStageSlots = 6;
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderStageSlots],
                                      const GpuProgramParameters* const params[kShaderStageSlots],
                                      const uint8_t* const values[kShaderStageSlots],
                                      const uint32_t valueSizes[kShaderStageSlots]);
    // The stage slot a program takes in such a binding: its own stage, and
    // the vertex slot for a program that holds both stages (6) or names none.
    static int ShaderStageSlotOf(const GpuProgram* program);
    // Prepares the value stream of `params` from `sheet` and the builtin
    // values (GpuProgramParameters::PrepareValues) and binds the program
    // with it; the back-end sets the values, textures, buffers and samplers
    // the stream holds. A program of the fragment stage
    // alone (stage 2) joins the bound vertex program; any other starts a
    // new binding.
    void SetShaders(GpuProgram* program, const GpuProgramParameters* params, const ShaderPropertySheet* sheet);
    // The parameters of the bound programs: 0 the program (or the vertex
    // stage's), 1 the fragment stage's where it joined one (null: none).
    const GpuProgramParameters* GetBoundParameters(int which) const
    {
        return which == 0 ? m_BoundParams : which == 1 ? m_BoundFragmentParams : nullptr;
    }
    // Sets the values a sheet holds on the bound programs (those it does not
    // hold keep what they had), through a stream of
    // GpuProgramParameters::PrepareOverridingValues. An empty sheet sets
    // nothing.
    virtual void ApplyShaderProperties(const ShaderPropertySheet& sheet);
    // Whether a pass binds one program per stage (its vertex program, then
    // its fragment program) rather than one program holding both.
    virtual bool UsesPerStagePrograms() const { return false; }
    // The constant buffer of a uniform block (name id and size) gets these
    // contents (null: made zeroed when new).
    virtual void UpdateConstantBuffer(int nameId, uint32_t size, const void* data) {}
    // The linked buffer binds the eye-0 or eye-1 buffer's contents while that eye renders.
    virtual void LinkStereoConstantBuffers(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size) {}
    // No-op in every device; batch drawing sets 1 (static) or 2 (dynamic)
    // around a batch and 0 after it.
    virtual void SetBatchingMode(int mode) { m_BatchingMode = mode; }
    int GetBatchingMode() const { return m_BatchingMode; }

    // ---- compute (devices without compute answer with nothing done)
    // A buffer of `size` bytes with `flags` (ComputeBufferFlags); 0 when none.
    virtual ComputeBufferID CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags) { return 0; }
    virtual void DestroyComputeBuffer(ComputeBufferID buffer) {}
    // A size of 0 writes the whole buffer.
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset) {}
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, uint32_t size, uint32_t offset) {}
    virtual void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) {}
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) {}
    virtual uintptr_t GetNativeComputeBufferPointer(ComputeBufferID buffer) { return 0; }
    // Null when the source does not build or the device has no compute.
    virtual ComputeProgramHandle CreateComputeProgram(const CoreString& source) { return nullptr; }
    // Frees the program and nulls the handle.
    virtual void DestroyComputeProgram(ComputeProgramHandle& program) { program = nullptr; }
    // Reflects the linked program: its resources into `resources`, its
    // constant-buffer layouts (added when new) and loose uniforms. With
    // `patch`, the existing lists keep their entries and get the program's
    // binding points.
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelResources& resources,
                                                dynamic_array<ComputeConstantBufferLayout>& layouts,
                                                dynamic_array<ComputeUniform>& uniforms, bool patch)
    {
    }
    // Count ids, 0 each without compute.
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids);
    virtual void DestroyComputeConstantBuffers(int count, ComputeConstantBufferID* ids) {}
    // Uploads the dirty buffers (bit i mod 32) that have a bind index and binds them.
    virtual void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                              const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                              const int32_t* bindIndices)
    {
    }
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& uniform, uint32_t size,
                                   const void* data)
    {
    }
    virtual void UpdateComputeResources(const ComputeResourceBindings& bindings) {}
    // The program is given to each dispatch; this only tells the device.
    virtual void SetComputeProgram(ComputeProgramHandle program) {}
    // Told before each dispatch (indirect ones with counts 0), for tools.
    virtual void NotifyComputeDispatch(int32_t shaderInstanceId, int kernelIndex, uint32_t x, uint32_t y, uint32_t z) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) {}
    // The three group counts read from the buffer at `offset`.
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                uint32_t offset)
    {
    }

    // Compute buffers the bound programs read or write at their storage
    // bindings, from buffer properties (devices without compute bind none).
    virtual void SetShaderBuffers(int count, const GfxBufferParam* buffers) {}

    // ---- random-write targets: textures and buffers that pixel shaders and
    // kernels write through their slots until cleared (devices without
    // compute bind nothing)
    virtual void SetRandomWriteTargetTexture(int slot, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int slot, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    // Whether any slot holds a random-write target now.
    virtual bool HasRandomWriteTargets() const { return false; }
    // Draws whose counts the GPU reads from a compute buffer at a byte
    // offset: procedural geometry (vertex count, instance count, first
    // vertex, first instance) and a mesh range (index count, instance count,
    // first index, base vertex, first instance; vertex count and the rest as
    // for procedural geometry when the range has no indices).
    virtual void DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset) {}
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                     const DrawBuffersRange& range, VertexDeclaration* declaration,
                                     ComputeBufferID arguments, uint32_t offset)
    {
    }

    // ---- plug-in events: the callback runs on the device's own thread (the
    // render thread behind a client), after every command queued before it
    void InvokePluginWithDeviceAccess(RenderingPluginCallback callback, int32_t eventId)
    {
        RunPluginCallback(callback, eventId, nullptr);
    }
    void InvokePluginEvent(RenderingPluginCallback callback, int32_t eventId, void* data)
    {
        RunPluginCallback(callback, eventId, data);
    }
    void InvokePluginEventSimple(RenderingPluginCallback callback, int32_t eventId, void* data)
    {
        RunPluginCallback(callback, eventId, data);
    }
    // A command's texture update: its two values are the user data and the
    // texture id of the update record.
    void InvokePluginTextureUpdate(RenderingPluginCallback callback, uint32_t userData, uint32_t textureID)
    {
        RenderingPluginTextureUpdateData update;
        update.userData = userData;
        update.textureID = textureID;
        InvokePluginTextureUpdate(callback, update);
    }
    // Devices with textures of their own run the update (begin event,
    // upload of what the callback gave, end event); here it does nothing.
    virtual void InvokePluginTextureUpdate(RenderingPluginCallback callback, RenderingPluginTextureUpdateData& update)
    {
    }
    // While a device exists: each native plug-in's render-event callback in
    // load order, each between BeforePluginEvent and AfterPluginEvent.
    virtual void InvokeRenderEventCallback(int32_t eventId);
    virtual void RunPluginCallback(RenderingPluginCallback callback, int32_t eventId, void* data)
    {
        if (!callback)
            return;
        BeforePluginEvent();
        callback(eventId, data);
        AfterPluginEvent();
    }
    // Around a plug-in's own rendering: the device's cached state is not
    // assumed on either side (back-ends first report the API errors pending
    // before it and those it left).
    virtual void BeforePluginEvent() { InvalidateState(); }
    virtual void AfterPluginEvent() { InvalidateState(); }

    // ---- GPU skinning (devices without it answer null and skin nothing)
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) {}
    // Column-major bone matrices.
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount) {}
    // Skins `vertexCount` vertices of `input` with their bone data (1, 2 or
    // 4 bones a vertex) into `output` (GPUSkinChannels interleaved). Requests
    // are queued; `flushNow` runs every queued one.
    virtual void SkinOnGPU(const GPUSkinVertexStream& input, GfxBuffer* boneData, GPUSkinPoseBuffer* pose,
                           GfxBuffer* output, int vertexCount, int bonesPerVertex, uint32_t channels, bool flushNow)
    {
    }

    // Skins `vertexCount` vertices of `source` (1, 2 or 4 bones a vertex
    // from `skin`, matrices from `bones`) into `output` with the builtin
    // skinning compute shader, one thread a vertex in groups of 64. Only
    // the position channel with the normal and tangent channels
    // (GPUSkinChannels) is skinned; other channels or bone counts skin nothing.
    virtual void SkinOnGPUCompute(GfxBuffer* source, GfxBuffer* skin, ComputeBufferID bones, GfxBuffer* output,
                                  int vertexCount, int bonesPerVertex, uint32_t channels);
    // Writes the bone matrices (64 bytes each) into a compute buffer once
    // their job is done, then releases the record.
    virtual void UpdateSkinBonesCompute(ComputeBufferID buffer, GPUSkinningBoneData* data);

    // ---- immediate mode
    void ImmediateVertex(float x, float y, float z);
    void ImmediateNormal(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoordAll(float x, float y, float z);
    void ImmediateTexCoord(int unit, float x, float y, float z);
    // The channels the batch writes: bit n for channel n (position, normal,
    // colour, four texture coordinates); -1 all seven.
    void ImmediateBegin(int primitiveType, int channelMask = -1);
    void ImmediateEnd();

    // ---- readback
    // Reads a rectangle of the current target as 8-bit RGBA, bottom row first.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) { return false; }
    // Reads a rectangle of the current colour target into the image at (destX, destY).
    virtual bool ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY)
    {
        return false;
    }

    // Per-draw hook: back-ends apply pending state and builtin constants.
    virtual void BeforeDrawCall() {}

    // ---- the rest of the interface: hints, bookkeeping and queries whose
    // base answers serve every back-end that has nothing more to do
    void SetActiveTier(int tier);
    virtual void SetMaxBufferedFrames(int count) { m_MaxBufferedFrames = count; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    virtual void BlendBarrier() {}
    // Render jobs for `items` draws when the frame allows parallel render
    // jobs: one per job worker (at least one).
    virtual int GetRenderJobCount(uint32_t items) const;
    virtual int GetMinItemsPerRenderJob() const { return 128; }
    // After `dependency`, runs `function` once per scratch on job workers,
    // each job recording into a device of its own; the recordings are played
    // on this device in scratch order (each as soon as it and those before it
    // are done), so the frame is the one the jobs would draw one after
    // another here. One job, or no workers, runs here directly. Holds a
    // reference on the argument and each scratch while the jobs run and calls
    // each scratch's ReleaseJobResources when its job is done. Main thread.
    void ExecuteAsyncCommands(int jobCount, GfxDeviceAsyncCommand::JobFunction function,
                              GfxDeviceAsyncCommand::ArgScratch* const* scratches, GfxDeviceAsyncCommand::Arg& arg,
                              const JobTicket& dependency);
    void ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg) { GfxDeviceAsyncCommand::Release(arg); }
    // Drop one reference of a mesh's or a texture's shared CPU data (the
    // last frees it, through the release its module installed). The
    // threaded client drops it once the commands recorded before have run.
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    // Whether this device records for a render job (played later on the real one).
    virtual bool IsRecordingDevice() const { return false; }
    // ---- what a recording is played with
    // Replaces the builtin block; the next draw applies it.
    void SetBuiltinValues(const BuiltinShaderValues& values)
    {
        m_BuiltinValues = values;
        m_BuiltinValues.changed = true;
    }
    // What SetShaders does after preparing the values.
    void SetShadersPrepared(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                            size_t valueStreamSize)
    {
        NoteBoundProgram(program, params);
        SetShadersThreadable(program, params, valueStream, valueStreamSize);
    }
    const RectInt& GetViewportRect() const { return m_Viewport; }
    // The stencil reference of passes without a stencil state: the bound
    // stencil state stays and only its reference value changes.
    virtual void SetStencilRefOnly(int reference) { SetStencilState(m_CurrentStencil, reference); }
    virtual void SetWireframe(bool on) { m_Wireframe = on; }
    bool GetWireframe() const { return m_Wireframe; }
    // The projection as adjusted for the API.
    const Matrix4x4f& GetDeviceProjectionMatrix() const;
    void SetShaderProperties(const ShaderPropertySheet& sheet) { ApplyShaderProperties(sheet); }
    void RecordSetPassCall() { ++m_Stats.setPassCalls; }
    void RecordShadowCasterDraws(uint32_t count) { m_Stats.shadowCasters += count; }
    virtual void DiscardContents(RenderSurfaceBase* surface) {}
    virtual void SetNoLoadHintOnCurrentTarget() {}
    virtual void SetNoLoadHintOnSurface(RenderSurfaceBase* surface) {}
    // The active colour surfaces (up to 8) and depth surface; the colour count.
    int GetActiveRenderTargets(RenderSurfaceBase* colors[8], RenderSurfaceBase** depth) const;
    virtual size_t GetRenderSurfaceRecordSize(bool color) const { return sizeof(RenderSurfaceBase); }
    virtual void ReleaseTemporaryColorSurface(RenderSurfaceBase* surface) {}
    virtual void ReleaseTemporaryDepthSurface(RenderSurfaceBase* surface) {}
    virtual void ReuseTemporaryColorSurface(RenderSurfaceBase* surface, uint32_t clearHints) {}
    virtual void ReuseTemporaryDepthSurface(RenderSurfaceBase* surface, int depthOrStencil, uint32_t clearHints) {}
    // Copies the whole record of the source's kind over the destination.
    virtual void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID previous) {}
    virtual void SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) {}
    virtual void FreeTextureID(TextureID texture) {}
    // Tile width in the low 32 bits, height in the high 32 bits; 1 x 1 without sparse textures.
    virtual uint64_t CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
    {
        return 1ull | (1ull << 32);
    }
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* pixels,
                                         int rowPitch, size_t dataSize)
    {
    }
    virtual void OnFrameSyncPoint() {}
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    // Outside code rendered with the API: the device's view of the state is stale.
    virtual void RestoreStateAfterExternalRendering() {}
    // Makes the device's resources again after its context was lost (the
    // OpenGL ES device; the others have nothing to make again).
    virtual void ReloadResources() {}
    // The counters and the secondary time into the saved record and back;
    // the screen description, render-texture bytes and frame timer stay.
    virtual void SaveStats();
    virtual void RestoreStats();
    GfxDeviceFrameStats& GetFrameStatsForUpdate() { return m_Stats; }
    // Counts one upload of `bytes` into a vertex or index buffer.
    void CountBufferUpload(const GfxBuffer& buffer, uint64_t bytes);
    // Bytes staged for the buffer by BeginBufferWrite and not yet ended (0: none).
    uint32_t PendingBufferWriteBytes(const GfxBuffer* buffer) const;
    virtual void SynchronizeStats() {}
    void GetDepthBias(float* bias, float* slopeBias) const
    {
        *bias = m_DepthBias;
        *slopeBias = m_SlopeDepthBias;
    }
    virtual void SetTextureName(TextureID texture, const char* name) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {}
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) {}
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) {}
    virtual void SetComputeProgramName(ComputeProgramHandle program, const char* name) {}
    virtual int GetDefaultRenderTextureFormat() const { return kRTFormatARGB32; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return kRTFormatARGBHalf; }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    virtual uintptr_t GetNativeVertexBufferPointer(GfxBuffer* buffer) { return 0; }
    virtual uintptr_t GetNativeIndexBufferPointer(GfxBuffer* buffer) { return 0; }
    virtual RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) { return surface; }
    virtual void DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount) {}
    // Draw arguments read from a buffer at a byte offset.
    virtual void DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset) {}
    // Whether a program is bound to a stage (4 hull, 5 domain: none of this
    // system's devices runs tessellation stages).
    virtual bool IsShaderStageActive(int stage) const { return false; }
    void AddDrawStats(uint32_t draws, uint64_t vertices)
    {
        m_Stats.drawCalls += draws;
        m_Stats.batches += draws;
        m_Stats.vertices += vertices;
    }
    // Indices from `firstIndex` on (16-bit indices, so from byte
    // firstIndex * 2), each used as the vertex id unchanged.
    virtual void DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount,
                                         uint32_t instanceCount, int firstIndex)
    {
    }
    virtual void SetStereoTargetReset(bool reset) {}
    virtual void ForwardToStereoDevice(int request, intptr_t value) {}
    virtual uint64_t GetDeviceIdentityValue() const { return 0; }
    virtual void* GetNativeCommandBuffer() { return nullptr; }
    void SaveDeviceState(GfxDeviceState& state) const;
    void RestoreDeviceState(const GfxDeviceState& state);
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual RenderSurfaceBase* AllocExternalSurfaceRecord() { return nullptr; }
    virtual void AttachExternalSurface(void** record, void* apiSurface, intptr_t value) { *record = apiSurface; }
    virtual void FreeExternalSurfaceRecord(RenderSurfaceBase*& record) { record = nullptr; }

    // A surface record of this device (zeroed, `colorSurface` set), with no platform objects.
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);

protected:
    int CurrentTargetSize(bool width) const;
    virtual bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) { return true; }
    virtual bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) { return true; }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) {}
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) {}
    // The pass in m_RenderPass has been checked and copied, its sub-pass 0
    // is current. The base runs it through render-target changes.
    virtual void BeginRenderPassImpl(const RenderPassSetup& setup);
    // Binds the current sub-pass.
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl() {}
    friend void BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup);
    friend void NextSubPass(GfxDevice& device);
    friend void EndRenderPass(GfxDevice& device);
    virtual DynamicVBO* CreateDynamicVBO();
    // Copies bytes into part of a buffer (the end of a buffer write).
    virtual void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) {}
    // Draws the collected immediate-mode vertices with the channels of the mask.
    virtual void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) {}
    // The common body of DrawImmediate: the vertices (quads as two triangles
    // each) drawn as one chunk of the device's dynamic geometry.
    void DrawImmediateAsChunk(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask);
    void ReleaseDeviceHeldResources();

    struct ImmediateVertexData
    {
        float position[3];
        float normal[3];
        float color[4];
        float texCoord[4][3];
    };
    static constexpr uint32_t kImmediateAllChannels = 127;
    // The immediate vertex's channels that the mask names.
    static VertexChannelsLayout ImmediateVertexLayout(uint32_t channelMask = kImmediateAllChannels);
    // Immediate geometry is drawn in batches of this many vertices.
    static constexpr size_t kImmediateBatchVertices = 768;
    // Draws the collected vertices (or reports the missing pass) and empties the batch.
    void FlushImmediate();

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
    int32_t m_MatrixChangeBits = 0;
    int m_ForcedCullMode = -1;
    float m_DepthBias = 0.0f;
    float m_SlopeDepthBias = 0.0f;
    int m_StencilRef = 0;
    int m_CurrentDisplay = 0;
    int m_StereoEye = 0;
    int m_SinglePassStereo = 0;
    int m_MaxBufferedFrames = 1;
    bool m_Wireframe = false;
    GfxDeviceFrameStats m_SavedStats;
    int m_StereoActiveEye = 3;
    SinglePassStereoSupport m_Stereo;
    int m_AsyncUploadTimeSlice = 2;
    int m_AsyncUploadBufferSize = 4;
    uint32_t m_DynamicVBOFrame = 0;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    BuiltinShaderValues m_BuiltinValues;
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
    // The front end's own cache; a back-end with declarations of its own
    // points m_DeclarationCache at its cache and clears it itself.
    BasicVertexDeclarationCache m_BasicDeclarations;
    VertexDeclarationCache* m_DeclarationCache = &m_BasicDeclarations;

    RenderSurfaceBase* m_ActiveColor[8] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    int m_ActiveMipLevel = 0;
    int m_ActiveCubemapFace = -1;
    int m_ActiveDepthSlice = 0;
    RenderPassState m_RenderPass;

    // The device whose state objects and vertex declarations this one hands
    // out (itself, or the real device for a recording device); its lock
    // guards them, as render jobs ask for them from their workers.
    GfxDevice* m_SharedObjectOwner = this;
    // The device whose cache answers for vertex declarations: the threaded
    // client keeps its own (proxies), a recording device asks its owner's.
    GfxDevice* m_DeclarationOwner = this;
    std::mutex m_SharedObjectLock;
    // Made on first use, possibly by several threads at once (render jobs).
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    // Head of the list of this device's live buffers.
    ListElement* m_BufferList = nullptr;
    // The chunk that geometry jobs are still filling, with the counts it is
    // released with.
    struct PendingGeometryJob
    {
        DynamicVBOChunkHandle chunk;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        JobTicket ticket;
        bool pending = false;
    } m_PendingGeometryJob;
    // The buffers each geometry-job slot (the handle's index) has mapped.
    struct GeometryJobSlot
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexMapped = 0;
        uint32_t indexMapped = 0;
        JobTicket ticket;
        bool scheduled = false;
    };
    dynamic_array<GeometryJobSlot> m_GeometryJobSlots{m_Label};
    HandleTable m_GeometryJobHandles{m_Label};
    void FinishGeometryJobSlot(GeometryJobSlot& slot);
    // The batch of BeginBatchedGeometry .. EndBatchedGeometry.
    struct BatchedGeometry
    {
        bool active = false;
        uint64_t startTicks = 0;
        uint32_t channelMask = 0;
        VertexChannelsLayout layout;
        uint32_t stride = 0;
        VertexDeclaration* declaration = nullptr;
        uint32_t maxVertices = 0;
        uint32_t maxIndices = 0;
        uint32_t meshes = 0;
        uint32_t indicesWritten = 0;
        uint32_t verticesWritten = 0;
        int32_t topology = kPrimitiveTriangles;
        bool quads = false;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertices = nullptr;
        uint16_t* indices = nullptr;
    } m_BatchedGeometry;
    GfxBuffer* m_DefaultStreams[3] = {};
    GfxBuffer* m_InstanceBuffer = nullptr;
    struct PendingBufferWrite
    {
        GfxBuffer* buffer;
        uint32_t offset;
        dynamic_array<uint8_t> bytes;
    };
    dynamic_array<PendingBufferWrite*> m_BufferWrites;
    GpuProgram* m_BoundProgram = nullptr;
    const GpuProgramParameters* m_BoundParams = nullptr;
    // The fragment program bound beside m_BoundProgram on a device with
    // per-stage programs.
    GpuProgram* m_BoundFragmentProgram = nullptr;
    const GpuProgramParameters* m_BoundFragmentParams = nullptr;
    void NoteBoundProgram(GpuProgram* program, const GpuProgramParameters* params);
    // While a display list records: the patches of the value stream the
    // program binding prepares, at offsets within that stream (the
    // recording device moves them to where the stream lands).
    DisplayListPatchInfo* m_PendingPatches = nullptr;
    int m_BatchingMode = 0;

    int m_ImmediatePrimitive = -1;
    uint32_t m_ImmediateChannelMask = kImmediateAllChannels;
    ImmediateVertexData m_ImmediateCurrent;
    dynamic_array<ImmediateVertexData> m_ImmediateVertices;
};

// The back-end that CreateGfxDevice makes, replacing the built-in choice
// (tests). A factory answering null fails the creation; the device it makes
// is allocated under kMemGfxDevice (NewWithLabel).
void SetGfxDeviceFactory(GfxDevice* (*factory)());

// Creates the device for the rendering API the shell selected (OpenGL ES 2 or
// 3: the OpenGL ES device; 4: the Metal device) and tells the shell that
// graphics are initialised. Null when no device could be created: when the
// shell selected no API (0) or one no back-end supports (renderer 4).
// With kCreateGfxDeviceUnregistered a new device is made and handed to the
// caller (who deletes it under kMemGfxDevice) without becoming the process's
// device: no frame step, no plug-in event.
constexpr int kCreateGfxDeviceUnregistered = 8;
GfxDevice* CreateGfxDevice(int flags = 0);
// Destroys the device when one exists.
void DestroyGfxDevice();
// The per-frame step CreateGfxDevice installs in the frame step table.
void GfxDeviceFrameStep();
bool IsGfxDeviceCreated();
// The device of the calling thread: a render job's recording device inside
// the job, the device otherwise; only valid while one exists.
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
// Makes `device` the calling thread's device (null: back to the device).
void SetThreadGfxDevice(GfxDevice* device);
// The API device (the same as GetGfxDevice while no threaded client exists).
GfxDevice& GetRealGfxDevice();
// The same, or null while no device exists.
GfxDevice* GetRealGfxDevicePtr();
// Registers the API device behind a client (null: the device itself) and
// the thread that drives it now (the worker while it runs).
void SetRealGfxDevice(GfxDevice* device);
// Destroys and frees the real device, if any, and clears the pointer (the
// threaded client, once its worker has ended).
void DestroyRealGfxDevice();
void SetRealGfxDeviceThread(std::thread::id thread);
bool IsRealGfxDeviceThread();

// Threading mode from the command line: 0 direct, 1 threaded client forced,
// 2 client on the main thread, 3 automatic. Parsed here; every mode runs the
// direct device until the threaded one exists.
void SelectGfxThreadingMode();
// Creation flags for a renderer id (2: no client, 4: threaded client) from
// the threading mode, the processor count and whether the run is interactive.
int ComputeGfxClientFlags(int renderer, int mode, int processorCount, bool interactive);
// Whether a renderer id may run behind the client (the client mask).
bool GfxClientAllowedForRenderer(int renderer);
// Tests: every renderer may run behind the client.
void SetGfxClientForAnyRenderer(bool any);
// The player setting "mobileMTRenderingBaked" as creation reads it: -1 when
// no player settings exist, else 0 or 1. Installed by the platform layer;
// without it creation acts as without player settings.
void SetGfxPlayerSettingsQuery(int (*query)());
// The player settings' active colour space (1 linear, 0 gamma) the device was
// made for, asked through QueryShaderColorSpace at creation just before the
// capabilities are post-processed; -1 while no device was made or when no
// player settings answered.
int GetGfxDeviceColorSpace();
// The device's physical memory in megabytes (0 unknown) as creation reads
// it for the deferred-path flags; installed by the platform layer.
void SetGfxPhysicalMemoryQuery(int32_t (*query)());
int GetGfxThreadingMode();
void SetGfxThreadingMode(int mode);
// Whether the device is driven through a client: 0 no client (the API
// device directly), 1 the threaded client, 2 the client on the main thread.
// Set while the client is made, back to 0 when making it fails.
int GetGfxDeviceClientMode();
void SetGfxDeviceClientMode(int mode);

// The colour gamut the display surfaces use (0 the standard one, 3 wide):
// the first entry of the player settings' "m_ColorGamuts" that the display
// and the device support, 0 when none is (or there are no player settings).
// The platform layer installs where the answer comes from; missing entries
// act as no player settings and no time manager.
struct GfxColorGamutSources
{
    // The time manager's frame counter (-1: no time manager).
    int32_t (*frameCounter)() = nullptr;
    // The number of stored gamuts (-1: no player settings), and one of them.
    int (*gamutCount)() = nullptr;
    int32_t (*gamutAt)(int index) = nullptr;
    // Whether the display and the device show a gamut.
    bool (*isGamutSupported)(int32_t gamut) = nullptr;
};
// Also forgets the cached answer.
void SetGfxColorGamutSources(const GfxColorGamutSources& sources);
// Worked out once per frame (keyed by the frame counter): all calls within
// a frame agree, and a changed list is seen from the next frame on.
int32_t GetActiveColorGamut();
// The same answer without the cache.
int32_t ComputeActiveColorGamut();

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
    // OpenGL ES: no context is current on this thread any more (the device
    // moves to another thread).
    void (*releaseCurrentContextGLES)() = nullptr;
    // OpenGL ES: the device starts at a context level: the platform layer
    // brings up the shell's rendering and makes the main display's context
    // current (null: makeMainContextCurrentGLES does). The answer is not used.
    bool (*initContextGLES)(int level) = nullptr;
    // OpenGL ES: the device goes: the GL objects the platform layer keeps
    // for presenting are deleted.
    void (*releasePresentObjectsGLES)() = nullptr;
    // OpenGL ES: the back buffer's framebuffer and size in pixels (false:
    // none yet).
    bool (*getBackBufferGLES)(uint32_t* framebuffer, int* width, int* height) = nullptr;
    // Metal: the next drawable's texture of a shell surface (null: none now).
    void* (*nextDrawableMetal)(void* shellSurface) = nullptr;
    // Metal: the command queue of the shell's main surface, which the
    // device's command buffers come from (null: no surface yet, and no
    // GPU work can be recorded). A host that installs no such function
    // drives the device without a shell, and the device uses a queue of
    // its own.
    void* (*mainSurfaceCommandQueueMetal)() = nullptr;
    // Metal: the shell's surfaces behind the device's back-buffer records
    // (false: none yet).
    bool (*getBackBufferMetal)(RenderSurfaceBase** color, RenderSurfaceBase** depth) = nullptr;
    // Metal: a frame's rendering starts (the shell's surfaces take the
    // frame's textures) and ends after its present.
    void (*frameStartMetal)() = nullptr;
    void (*frameEndMetal)() = nullptr;
    // The operating system's version as major * 10000 + minor * 100 + patch
    // (null: unknown, read as 0).
    int32_t (*systemVersionNumber)() = nullptr;
    // The device's physical memory in megabytes, rounded as the shell
    // reports it (null: unknown, read as 0).
    int32_t (*physicalMemoryRoundedMB)() = nullptr;
    // The processors the platform reports (null: the standard library's
    // count); one processor keeps the device client on the main thread.
    int (*processorCount)() = nullptr;
    // The device generation the shell reports (null: unknown, read as 0).
    int32_t (*deviceGeneration)() = nullptr;
    // Metal: the framework bundle the shell loaded (null: none).
    void* (*metalBundle)() = nullptr;
    // Metal: the shell brings its display surfaces up (and with them its
    // Metal device and command queue); the device asks for it first.
    void (*initRenderingMetal)() = nullptr;
    // Metal: the device the shell chose (null: none, and no Metal device can
    // be made). A host that installs no such function drives the device
    // without a shell, and the device takes the system's default one.
    void* (*metalDevice)() = nullptr;
    // Metal: the main surface's next drawable becomes the back buffer's
    // texture (a screenshot reads it).
    void (*acquireDrawableMetal)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);

// How a device decompresses texture data it cannot sample (the texture
// module installs its decoders; missing entries print nothing and decode
// nothing, so such a texture stays unfilled).
struct GfxTextureDecompression
{
    // The console warning of the format's family.
    void (*printWarning)(int32_t format) = nullptr;
    // One width x height image of `format` into `destination` in `target`
    // (an engine texture format); false when it could not be decoded.
    bool (*decompress)(int32_t format, int32_t target, int32_t width, int32_t height, const uint8_t* source,
                       size_t sourceSize, uint8_t* destination) = nullptr;
};
void SetGfxTextureDecompression(const GfxTextureDecompression& decompression);

// Graphics resources made again on the device (a device that lost them):
// flag 4 every loaded texture (each unloaded and uploaded again) and the
// other texture-like resources, flag 2 shaders (reported as impossible
// here), flag 1 the back buffer made the active target and every render
// texture made again. The texture module installs what reloads them.
constexpr int kReloadGraphicsRenderTextures = 1;
constexpr int kReloadGraphicsShaders = 2;
constexpr int kReloadGraphicsTextures = 4;
struct GfxResourceReload
{
    void (*textures)() = nullptr;
    void (*renderTextures)() = nullptr;
};
void SetGfxResourceReload(const GfxResourceReload& reload);
void ReloadGraphicsResources(int flags);

// How shared mesh and texture data drop a reference (installed by the mesh
// and texture modules; without one nothing is released).
void SetGfxSharedMeshDataRelease(void (*release)(SharedMeshData* data));
void SetGfxSharedTextureDataRelease(void (*release)(SharedTextureData* data));
const GfxTextureDecompression& GetGfxTextureDecompression();
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();
