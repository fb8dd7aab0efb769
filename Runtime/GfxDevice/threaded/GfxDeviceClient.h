#pragma once
// The device the engine talks to when the API device runs behind it.
//
// Threaded (flag 4): every operation is written as a command into a ring
// stream and replayed by the worker (GfxDeviceWorker.h) on the API device on
// the thread "OrvexGfxDeviceWorker"; operations whose result the caller needs
// at once are sent and waited for. Not threaded: the same commands are
// replayed at once on the caller's thread, so both ways run one code path.
// Either way the client answers queries from its own mirror of the state
// (the GfxDevice base), so getters never wait for the worker.
//
// Resources made through the client are handed out at once: buffers are
// proxies (ThreadedBuffer) whose API buffer the worker attaches; state
// objects, vertex declarations and render-surface records are the API
// device's own (made under its lock, immutable or only filled in by the
// worker), except for the client's two back-buffer records.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/ThreadedStreamBuffer.h"

class GfxDeviceWorker;
class Semaphore;
class ThreadedVertexDeclarationCache;

// A buffer made through the client; the API buffer is attached by the
// command that creates it.
class ThreadedBuffer final : public GfxBuffer
{
public:
    explicit ThreadedBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    // What the client's BeginBufferWrite handed out ("GfxThread", aligned to
    // 32; null when no write is open), and its range.
    void* stagingData = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    GfxBuffer* real = nullptr;
};

// A pose buffer made through the client; the API pose buffer is attached by
// the command that creates it (and stays null on a back-end without pose
// buffers). The capacity is kept here at each update, so the client answers
// it without waiting for the worker.
class ThreadedGPUSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    int GetBoneCapacity() const override { return capacity; }
    int capacity = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

class GfxDeviceClient final : public GfxDevice
{
public:
    static constexpr int kFlagNoClient = 2;
    static constexpr int kFlagThreaded = 4;
    static constexpr uint32_t kDefaultRingCapacity = 0x800000;

    GfxDeviceClient(MemoryLabel label, int flags, uint32_t ringCapacity);
    ~GfxDeviceClient() override;

    // Attaches the API device (owned: destroyed with the client, after the
    // worker has stopped) and starts the worker thread when threaded.
    void SetRealDevice(GfxDevice* device, bool owned);
    GfxDevice* GetRealDevice() const { return m_Real; }
    bool UsesPerStagePrograms() const override { return m_Real && m_Real->UsesPerStagePrograms(); }
    GfxDeviceWorker& GetWorker() { return *m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    ThreadedStreamBuffer* GetRingStream() const { return m_Ring; }
    // Publishes what was written (threaded) or runs it (not threaded).
    void SubmitCommands();
    // One data block: streamed in 4096-byte pieces above half the ring's
    // capacity, otherwise inline between two publishes; only its address
    // when the caller keeps the bytes until the command ran (pointerOnly).
    void WriteBufferData(const void* data, uint32_t size, bool pointerOnly = false);
    // Time the caller spent blocked on the ring and on the worker's replies.
    uint64_t GetBlockedNanoseconds() const { return m_BlockedNanoseconds.load(); }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    int GetThreadOwnershipCount() const { return m_OwnershipCount; }
    // ---- display lists
    // Commands are recorded into a list from now on instead of being run
    // (also by a client that is not threaded). False while recording.
    bool BeginDisplayListRecording();
    // Ends the recording and runs the list once. True and the list when it
    // may be replayed; false and null when it held commands whose effect
    // must not repeat (uploads, copies, program destruction, names).
    bool EndDisplayListRecording(ThreadedDisplayList** list);
    // Runs a list once: with `properties`, its patched values fetched anew
    // from them and from the builtin state first; without, as its bytes
    // stand. Afterwards the stage flags and the stencil reference are those
    // the recording ended with.
    void CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* properties = nullptr);
    // Whether a program is bound to a stage (1 vertex, 2 fragment, ...), as
    // the last binding or display list left it.
    bool IsShaderStageActive(int stage) const override { return stage >= 0 && stage < 6 && m_StageActive[stage]; }
    bool IsRecordingDisplayList() const { return m_RecordingDepth > 0; }

    // Tests: the id of the last CPU fence inserted.
    void SetLastCPUFenceForTests(uint32_t fence) { m_LastFence = fence; }
    // The ring's writer sleeps (true) or wakes (false).
    void NoteRingWait(bool waiting);

    // ---- frame
    int GetAPILevel() const override;
    bool IsValidState() const override;
    bool HandleInvalidState() override;
    int IsRenderingAllowed() const override;
    void InvalidateState() override;
    void BeginFrame() override;
    void EndFrame() override;
    void SetCurrentDisplay(int displayIndex) override;
    void SetStereoTarget(int eye) override;
    void SetSRGBWrite(bool on) override;
    void EndRenderingFrame() override;
    // Asked of the API device: a device whose frames advance their dynamic
    // geometry elsewhere (graphics jobs) is advanced by the frame step.
    bool ShouldAdvanceDynamicVBOFrame() const override;
    bool NeedsJobWaitAtFrameEnd() const override;
    void AdvanceDynamicVBOFrame(uint32_t frame) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void PresentFrame(int displayIndex) override;
    // The present of every display: the worker runs the API device's own.
    void PresentFrameImpl() override { PresentFrame(-1); }
    // The sheet's flat image travels; the worker applies a view of it on the
    // API device. An empty sheet writes nothing.
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;
    void ResetFrameStats() override;
    void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved) override;
    bool SupportsAsyncUpload() const override;
    void AsyncResourceUpload(int timeSliceMs, int stagingMB, TextureID stopAt) override;
    void UploadTextureAsyncWait(TextureID texture, const AsyncUploadRequest* request, int32_t counter,
                                int stagingMB) override;
    void BeginStatsTimer() override;
    // The frame time leaves out the time this thread was blocked on the worker.
    float EndStatsTimer() override;
    void SaveStats() override;
    void RestoreStats() override;
    void FlushCommands() override;
    void FinishCommands() override;

    // ---- render state
    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetInvertCulling(bool invert) override;
    void SetForcedCullMode(int mode) override;
    void SetMirroredFrontFace(bool mirrored) override;
    void SetStencilRefOnly(int reference) override;
    void SetWireframe(bool on) override;

    // ---- stereo
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    void UpdateStereoViewProjection(int eye) override;
    void SetStereoViewport(int eye, const RectInt& rect) override;
    void SetStereoScissorRects(const RectInt& left, const RectInt& right) override;
    void SetStereoActiveEye(int mask) override;
    void SaveStereoConstants() override;
    void RestoreStereoConstants() override;
    void SetSinglePassStereo(int mode) override;
    void SetStereoEnabled(bool enabled) override;
    void UpdateStereoEyeConstants() override;

    // ---- viewport, scissor, clear
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override;

    // ---- buffers and draws
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags = 0) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags = 0) override;
    // Staged in the proxy; the ended write travels with the bytes written
    // (none: no command) and the staging is freed either way.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange& range, VertexDeclaration* declaration,
                              uint32_t instanceChannels) override;

    // ---- textures
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) override;
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                              int elementCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    bool CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    bool CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    uintptr_t GetNativeTexturePointer(TextureID texture) override;
    void FreeTextureID(TextureID texture) override;
    uint64_t CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* pixels,
                                 int rowPitch, size_t dataSize) override;

    // ---- render surfaces
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* resolve, int x, int y, int width,
                               int height) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    size_t GetRenderSurfaceRecordSize(bool color) const override;
    void ReleaseTemporaryColorSurface(RenderSurfaceBase* surface) override;
    void ReleaseTemporaryDepthSurface(RenderSurfaceBase* surface) override;
    void ReuseTemporaryColorSurface(RenderSurfaceBase* surface, uint32_t clearHints) override;
    void ReuseTemporaryDepthSurface(RenderSurfaceBase* surface, int depthOrStencil, uint32_t clearHints) override;
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID previous) override;
    void SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void SetNoLoadHintOnCurrentTarget() override;
    void SetNoLoadHintOnSurface(RenderSurfaceBase* surface) override;
    void SetSurfaceStoreAction(RenderSurfaceBase* surface, int32_t action) override;

    // ---- programs
    GpuProgram* CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                              size_t valueStreamSize) override;
    void UpdateConstantBuffer(int nameId, uint32_t size, const void* data) override;
    void LinkStereoConstantBuffers(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size) override;
    void SetBatchingMode(int mode) override;

    // ---- readback
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;

    // Compute work runs on the real device, the client waiting for each call
    // (kernels are few and their results are asked for at once).
    ComputeBufferID CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, uint32_t size, uint32_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    uintptr_t GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    ComputeProgramHandle CreateComputeProgram(const CoreString& source) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelResources& resources,
                                        dynamic_array<ComputeConstantBufferLayout>& layouts,
                                        dynamic_array<ComputeUniform>& uniforms, bool patch) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferID* ids) override;
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindIndices) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& uniform, uint32_t size,
                           const void* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    // The real device may open its compute work here (Metal does).
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    // Geometry jobs run on the API device's job slots (the worker maps the
    // API buffers behind the proxies); their handles live in this client's
    // table, so only a live handle's end is sent, as its slot index.
    void ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count) override;
    void EndGeometryJob(uint32_t handle) override;
    void FinishGeometryJobsForFrame() override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const GPUSkinVertexStream& input, GfxBuffer* boneData, GPUSkinPoseBuffer* pose, GfxBuffer* output,
                   int vertexCount, int bonesPerVertex, uint32_t channels, bool flushNow) override;
    bool ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY) override;

    // ---- the rest
    void SetMaxBufferedFrames(int count) override;
    void BlendBarrier() override;
    int GetRenderJobCount(uint32_t items) const override;
    int GetMinItemsPerRenderJob() const override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void RestoreStateAfterExternalRendering() override;
    void SynchronizeStats() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetComputeProgramName(ComputeProgramHandle program, const char* name) override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeDevicePointer() override;
    uintptr_t GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    uintptr_t GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset) override;
    void SetShaderBuffers(int count, const GfxBufferParam* buffers) override;
    void SetRandomWriteTargetTexture(int slot, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int slot, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_HasRandomWrites; }
    void DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange& range, VertexDeclaration* declaration, ComputeBufferID arguments,
                             uint32_t offset) override;
    void RunPluginCallback(RenderingPluginCallback callback, int32_t eventId, void* data) override;
    void InvokeRenderEventCallback(int32_t eventId) override;
    // The update runs on the real device, which owns the textures.
    using GfxDevice::InvokePluginTextureUpdate;
    void InvokePluginTextureUpdate(RenderingPluginCallback callback, RenderingPluginTextureUpdateData& update) override;
    void DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount, uint32_t instanceCount,
                                 int firstIndex) override;
    void SetStereoTargetReset(bool reset) override;
    void ForwardToStereoDevice(int request, intptr_t value) override;
    uint64_t GetDeviceIdentityValue() const override { return m_DeviceIdentity; }
    // The API device's surface behind a record: its back-buffer surfaces for
    // this client's two back-buffer records, the record itself otherwise.
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override;
    // Render jobs still reading the texture finish before it goes.
    void DeleteTexture(TextureID texture) override;
    // The base's copy; the other device's targets are not this client's, so
    // none stays bound; its sRGB-write flag is taken.
    void CopyStateFrom(const GfxDevice& other) override;
    // Publishes the declarations made since the last sync point.
    void OnFrameSyncPoint() override;
    // Writes the draw state (transforms, depth bias, builtin values) that
    // changed since it was last sent, ahead of a draw.
    void BeforeDrawCall() override { SendDrawState(); }
    ThreadedVertexDeclarationCache& GetThreadedDeclarations() const { return *m_ThreadedDeclarations; }

protected:
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    // Render passes travel to the API device as passes where the platform
    // has native ones; elsewhere the base runs them as target changes here.
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    DynamicVBO* CreateDynamicVBO() override;
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override;
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) override;

private:
    friend class GfxDeviceWorker;
    // The API device's back-buffer sizes and formats into this client's two
    // back-buffer records (on the thread that drives the API device).
    void CopyBackBufferRecords();
    friend class ThreadedDynamicVBO;

    // ---- writing commands
    template <typename T> void Put(const T& value) { m_Stream->WriteValueType(value); }
    void PutCommand(GfxCommand id);
    void PutName(const char* name);
    // The end of a command: publish it (when asked) when it travels to the
    // worker, run it when it is replayed here.
    void Done(bool publish);
    // A synchronous command: published, then waited for.
    void DoneAndWait();
    // The transforms, depth bias and builtin values a draw is made under,
    // when they differ from those last sent.
    void SendDrawState();
    // Runs what the local stream holds on this thread.
    void RunLocalCommands();
    void SetSerializing(bool serialize);
    bool RefuseWhileRecording();
    // Runs `work` on the real device and waits for it; false (nothing run)
    // while a display list is recorded.
    template <typename F> bool RunOnRealDevice(F&& work)
    {
        if (!m_Real || RefuseWhileRecording())
            return false;
        void (*function)(GfxDevice&, void*) = [](GfxDevice& device, void* argument)
        { (*static_cast<std::remove_reference_t<F>*>(argument))(device); };
        void* argument = &work;
        PutCommand(GfxCmdRunOnRealDevice);
        Put(function);
        Put(argument);
        DoneAndWait();
        return true;
    }

    int m_Flags;
    ThreadedVertexDeclarationCache* m_ThreadedDeclarations = nullptr;
    bool m_Threaded;
    bool m_Serialize;
    GfxDevice* m_Real = nullptr;
    // The real device's answer after the last random-write change, read
    // there while this thread waits.
    bool m_HasRandomWrites = false;
    bool m_OwnsReal = false;
    GfxDeviceWorker* m_Worker = nullptr;
    ThreadedStreamBuffer* m_Ring = nullptr;
    ThreadedStreamBuffer m_Local;
    ThreadedStreamBuffer* m_Stream = nullptr;
    int m_LocalDepth = 0;
    ThreadedStreamBuffer m_DisplayListStream;
    ThreadedStreamBuffer* m_StreamBeforeRecording = nullptr;
    bool m_SerializeBeforeRecording = false;
    int m_RecordingDepth = 0;
    bool m_RecordedOneTimeCommands = false;
    // The recording context: the patches of the list being recorded, the
    // value sources the base's program binding notes for them, whether it
    // set shaders, and the per-stage flags of the bound programs.
    DisplayListPatchInfo m_Patches;
    // The patches of the value stream being bound, at offsets in that stream.
    DisplayListPatchInfo m_StreamPatches;
    bool m_ShadersSet = false;
    bool m_StageActive[6] = {};

    int m_OwnershipCount = 0;
    uint32_t m_LastFence = 0;
    uint64_t m_DeviceIdentity = 0;
    bool m_PresentPending = false;
    uint32_t m_PresentCount = 0;
    std::atomic<uint64_t> m_BlockedNanoseconds{0};
    uint64_t m_BlockStart = 0;

    // What the API device last received of the draw state.
    Matrix4x4f m_SentWorld;
    Matrix4x4f m_SentView;
    Matrix4x4f m_SentProjection;
    float m_SentDepthBias[2] = {0, 0};
    bool m_DrawStateSent = false;
    bool m_StatsTimerStarted = false;
};

// The device the engine uses for a renderer id: the API device alone (flag
// 2), or a client over it, threaded with flag 4. Null when the API device
// cannot be made.
GfxDevice* CreateGfxDeviceClient(int renderer, int flags);
// Makes the API device for a renderer id (the test factory when one is set).
GfxDevice* CreateAPIGfxDevice(int renderer);
