#pragma once
// The Metal device (renderer 16) over the platform's Metal framework: one
// command buffer per frame, a render command encoder opened lazily for the
// bound targets (clears become the pass's load actions), pipeline and
// depth-stencil states cached by their keys, constant data handed to each
// draw, textures and render surfaces as Metal textures, and the frame's
// drawable acquired when the first pass targets the back buffer.
//
// Index (GfxDeviceMetal.cpp unless named)
//   creation, caps, frame and command buffers
//   render state and passes
//   buffers, dynamic geometry, draws
//   textures and surfaces
//   programs, readback, final blit (ProgramsAndReadbackMetal.cpp)
//   compute (ComputeMetal.cpp)
//   matrices and single-pass stereo (StereoMetal.cpp)
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/metal/ConstantStreamMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"
#include "Runtime/GfxDevice/metal/TextureRecordsMetal.h"
#include "platform/mtl/Device.h"

#include <compare>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Null when the Metal framework gives no device (no GL underneath).
GfxDevice* CreateMetalGfxDevice();

struct GraphicsCaps;
class BufferMetal;

// The pixel formats and sample count a pipeline renders into; each distinct
// combination gets a small index, in order of first sight.
struct MetalAttachmentFormats
{
    uint32_t color[8] = {};
    uint32_t depth = 0, stencil = 0;
    uint32_t samples = 0;
    uint32_t colorCount = 0;
    auto operator<=>(const MetalAttachmentFormats&) const = default;
};

// What one render pipeline is made from. Only streams 0 to 3 carry vertex
// data (their strides are part of the key); the default stream has its own.
struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram = nullptr;
    const GpuProgramMetal* fragmentProgram = nullptr;
    VertexChannelsLayout layout;
    const void* blendState = nullptr;
    uint64_t remapKey = kMetalNoRemapKey;
    // Bit 0 the default stream is read; bits 6-13 the channels the vertex
    // program reads; bits 14-21 the attachment-format index.
    uint32_t packed = 0;
    uint32_t strides[4] = {};
    // Streams stepped per instance (instanced draws from vertex streams).
    uint32_t instanceMask = 0;
    bool operator==(const MetalPipelineKey&) const = default;
};
struct MetalPipelineKeyHash
{
    size_t operator()(const MetalPipelineKey& k) const;
};

// What one depth-stencil state is made from: the engine's two state objects,
// whether the projection is flipped, and what the depth attachment holds.
struct MetalDepthStencilKey
{
    const void* depthState = nullptr;
    const void* stencilState = nullptr;
    uint8_t flip = 0, hasDepth = 0, hasStencil = 0;
    auto operator<=>(const MetalDepthStencilKey&) const = default;
};

// Where the final blit draws in its target: the source's aspect kept, the
// rest of the target letterboxed.
struct MetalBlitRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool letterbox = false;
};
MetalBlitRect FitBlitRect(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight);
// Fills the capabilities record from the device's answers (its feature sets,
// sample counts and declared methods) and the shell's system version and
// memory; prints "Initializing Metal device caps: " and the device's name
// first. Creation calls it on the process-wide record.
void FillMetalCaps(GraphicsCaps& caps, const plat::mtl::Device& device);
// The engine texture format pixels of a Metal pixel format are read back
// and handed over in: RGBA8 (70, 71) as RGBA32, RGBA16Float (115) as
// RGBAHalf, RGBA32Float (125) as RGBAFloat, anything else as BGRA32.
int32_t MetalReadbackFormat(uint32_t pixelFormat);

// The lock of the dynamic geometry store's record lists, for devices whose
// render jobs fill chunks while the device thread starts a frame: a count
// of holders and a semaphore the later ones wait on (process-wide).
class MetalDynamicVBOLock
{
public:
    // Counts this holder in; waits when another holds the lock.
    static void Enter();
    // Counts this holder out; lets one waiter in when any waits.
    static void Leave();
    // Entered for the scope only when `used`.
    struct Scope
    {
        explicit Scope(bool used) : m_Used(used)
        {
            if (m_Used)
                Enter();
        }
        ~Scope()
        {
            if (m_Used)
                Leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_Used;
    };
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal();
    ~GfxDeviceMetal() override;
    bool Init();

    plat::mtl::Device& GetMetalDevice() { return *m_Device; }

    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    void FlushCommands() override;
    void FinishCommands() override;

    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetInvertCulling(bool invert) override;
    void SetForcedCullMode(int mode) override;
    void SetMirroredFrontFace(bool mirrored) override;
    void SetWireframe(bool on) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void InvalidateState() override;
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override;
    // Native render passes: every attachment of the pass is bound at once,
    // with its own load and store actions and clear value, and each
    // sub-pass renumbers the fragment program's colour inputs and outputs
    // (the remap key) instead of changing targets.
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    // The framebuffer-fetch remap key draws compile their fragment program
    // with (kMetalNoRemapKey outside a native pass).
    uint64_t RemapKey() const { return m_RemapKey; }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags = 0) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags = 0) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    // The Metal buffer that holds the buffer's storage now.
    uintptr_t GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    uintptr_t GetNativeIndexBufferPointer(GfxBuffer* buffer) override { return GetNativeVertexBufferPointer(buffer); }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange& range, VertexDeclaration* declaration,
                              uint32_t instanceChannels) override;
    // Procedural and indirect draws (in DrawsIndirectMetal.cpp). Indirect
    // counts are read by the GPU where the device's family does (family 3),
    // else from the buffer's contents as they stand; indirect draws add
    // nothing to the statistics.
    void DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount, uint32_t instanceCount,
                                 int firstIndex) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange& range, VertexDeclaration* declaration, ComputeBufferID arguments,
                             uint32_t offset) override;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                              int elementCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    // Level 0 of the id's texture from `data` laid out in `format` (its sRGB
    // variant when `sRGB`); nothing for an id without a texture or a region
    // outside it.
    void UploadMetalTextureSubRect(TextureID texture, const uint8_t* data, size_t dataSize, int x, int y, int width,
                                   int height, int format, bool sRGB);
    // A plug-in fills a texture: the record gets the texture's readback
    // format, size and bytes per pixel, the callback's begin event (7) may
    // hand pixels over, which replace level 0, then its end event (8). An id
    // without a Metal texture calls nothing.
    using GfxDevice::InvokePluginTextureUpdate;
    void InvokePluginTextureUpdate(RenderingPluginCallback callback, RenderingPluginTextureUpdateData& update) override;
    void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) override;
    // Stage kMetalComputeStage binds on the compute encoder, each record's
    // unit a kernel binding word (texture slot, sampler slot << 16). On the
    // fragment stage a record whose sampler slot is -1 (0xFFFF << 16) binds
    // the texture alone at its slot on the open render encoder (random-write
    // targets); the others are the units the programs' textures sample.
    static constexpr int kMetalComputeStage = 0;
    static constexpr uint32_t kNoSamplerSlot = 0xFFFF0000u;
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    // Textures made outside the device are sampled by their id; the device
    // never releases them.
    void RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void DeleteTexture(TextureID texture) override;
    uintptr_t GetNativeTexturePointer(TextureID texture) override;

    GpuProgram* CreateApiGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    // A vertex program binds with no fragment program; the fragment program
    // of the pass binds after it.
    bool IsShaderStageActive(int stage) const override
    {
        return stage == 1 ? m_VertexProgram != nullptr : stage == 2 ? m_FragmentProgram != nullptr : false;
    }
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                              size_t valueStreamSize) override;
    bool UsesPerStagePrograms() const override { return true; }
    // The sheet's values go into the current block of the bound programs,
    // whose layout stays: nothing is reserved or carried anew.
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override;

    // Compute (in ComputeMetal.cpp). Every compute buffer keeps a 4-byte
    // counter in front of its data; kernels bind the whole storage.
    ComputeBufferID CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, uint32_t size, uint32_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    uintptr_t GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    // Kernel data: the kernel's source ("computeMain"), then threads per
    // threadgroup x, y and z as three uint32.
    ComputeProgramHandle CreateComputeProgram(const CoreString& source) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids) override;
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindIndices) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    // The random-write targets of fragment shaders: indices 0 to 7, a
    // texture or a buffer each.
    // Buffer properties of the fragment program: its storage blocks at their
    // fragment buffer indices, bound at each draw.
    void SetShaderBuffers(int count, const GfxBufferParam* buffers) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_HighestRandomWrite != -1; }
    int32_t RandomWriteTexture(int index) const { return m_RandomWriteTextures[index & 7]; }
    ComputeBufferID RandomWriteBuffer(int index) const { return m_RandomWriteBuffers[index & 7]; }
    int HighestRandomWriteIndex() const { return m_HighestRandomWrite; }
    // Whether a compute encoder is open (a dispatch closes it).
    bool HasComputeEncoder() const { return m_ComputeEncoder != nullptr; }

    // Matrices and single-pass stereo (in StereoMetal.cpp). The device keeps
    // its own copies of the two stereo blocks (the monoscopic one, whose
    // left slots follow the transforms as they are set, and the per-eye one)
    // and writes the draw's block into every program that reads
    // "OrvexStereoGlobals", with the eye into "OrvexStereoEyeIndex", before
    // each draw. Mode 1 draws each eye the mask asks for in its own
    // viewport, mode 2 doubles the instances.
    void SetViewMatrix(const Matrix4x4f& m) override;
    void SetProjectionMatrix(const Matrix4x4f& m) override;
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    void SetStereoViewport(int eye, const RectInt& rect) override;
    void SetStereoScissorRects(const RectInt& left, const RectInt& right) override;
    void SetStereoActiveEye(int mask) override;
    void SaveStereoConstants() override;
    void RestoreStereoConstants() override;
    void SetSinglePassStereo(int mode) override;
    void LinkStereoConstantBuffers(int, int, int, uint32_t) override {}
    const StereoGlobalsBlock& MetalStereoBlock(int index) const { return m_StereoBlocks[index & 1]; }
    int CurrentStereoEye() const { return m_Stereo.currentEye; }

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    // The shell's Metal device.
    void* GetNativeDevicePointer() override { return m_Device.get(); }
    // Wide-colour displays render into the extended-range format (27).
    int GetDefaultRenderTextureFormat() const override { return GetActiveColorGamut() == 3 ? 27 : kRTFormatARGB32; }
    void GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    // Draws a surface over a texture with the final-blit program (the
    // shell's back-buffer blit), flipping rows when asked.
    // The final blit: the source letterboxed into the target (aspect kept,
    // the bars cleared to opaque black).
    void BlitToTexture(RenderSurfaceBase* source, plat::mtl::Texture* target);
    void CopyTexture(TextureID source, TextureID destination) override;
    bool CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    bool CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;

    // The command buffer work goes to now (null before any GPU work, or
    // while the shell has no command queue); the shell presents the frame's
    // drawable on it before the frame commits.
    plat::mtl::CommandBuffer* CurrentCommandBuffer() const { return m_CommandBuffer.get(); }
    // The command buffer of the shell's main-surface queue, made on first
    // use. A change of queue commits the old queue's buffer (the cached
    // state is invalidated first); null when the shell has no queue, and
    // the work asking for it is dropped.
    plat::mtl::CommandBuffer* EnsureCommandBuffer();
    // Commits the current command buffer (when there is one) after ending
    // the open auxiliary encoder; wait mode 2 until it completed, 1 until
    // it was scheduled, 0 not at all. The next GPU work makes a new one.
    void Commit(int waitMode);
    // A frame's start on the shell's surfaces: the frame number advances,
    // a command buffer is made, the surfaces become the back buffer, which
    // the frame's first pass clears, and the frame's resources are reset.
    void BeginFrameTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Queries kept for callers of this device's interface that no module
    // here makes; each answers 0.
    virtual int32_t ReservedQueryA() const { return 0; }
    virtual int32_t ReservedQueryB() const { return 0; }
    virtual int32_t ReservedQueryC() const { return 0; }
    // New targets whose clear load actions use these values: `colors` holds
    // four floats for each of the setup's colour surfaces and
    // `depthStencil` the depth and the stencil value (null: opaque black,
    // and the far plane with stencil 0).
    void SetRenderTargetsWithClear(const RenderTargetSetup& setup, const float* colors, const float* depthStencil);
    // Per-draw memory and the deferred chunks: the device ring's frame
    // accounting and every tenth frame the release of what the GPU finished.
    void ResetFrameResources();
    // Ends the pass and commits, waiting until the GPU completed the work
    // (CPU reads of what it wrote).
    void SubmitAndWait();
    int32_t FrameNumber() const { return m_ScratchHost->FrameNumber(); }
    int32_t LastCompletedFrame() const { return m_ScratchHost->LastCompletedFrame(); }

    // What the tests look at.
    size_t PipelineCount() const;
    // The render pipeline the last draw bound (null before one).
    const plat::mtl::RenderPipelineState* LastPipeline() const { return m_LastPipeline; }
    const RectInt& AppliedViewport() const { return m_AppliedViewport; }
    size_t DepthStencilStateCount() const { return m_DepthStates.size(); }
    uint64_t CommittedFrames() const { return m_FramesCommitted; }
    uint64_t CompletedFrames();
    // The frames that may be in flight: a frame's commit waits until the
    // frame this many before it completed.
    static constexpr uint64_t kMaxFramesInFlight = 4;

    // The next pass over the surface does not load its contents.
    void DiscardContents(RenderSurfaceBase* surface) override;
    void SetSurfaceStoreAction(RenderSurfaceBase* surface, int32_t action) override;
    void SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;

    // Device-made programs (clear, final blit), in the stand-in's language.
    static const char* BuiltinProgramSource();

protected:
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    DynamicVBO* CreateDynamicVBO() override;
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override;

public:
    // Writes go straight into the buffer's storage (a dynamic buffer takes a
    // fresh block while the GPU may still read its current one); ending one
    // counts its bytes as a vertex or index buffer upload.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;

protected:
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) override;

public:
    // Dynamic geometry and immediate mode draw from CPU-written Metal buffers.
    void DrawFromBuffer(const std::shared_ptr<plat::mtl::Buffer>& vertices, size_t vertexOffset, uint32_t stride,
                        const VertexChannelsLayout& layout, int topology, uint32_t vertexCount,
                        const std::shared_ptr<plat::mtl::Buffer>& indices, size_t indexOffset, uint32_t indexCount,
                        uint32_t instanceCount);
    // Scratch memory of the current frame (reused once its frame completed),
    // at an offset that is a multiple of `alignment`.
    std::shared_ptr<plat::mtl::Buffer> Scratch(size_t size, size_t* offset, uint32_t alignment = 256);
    MetalScratchHost& ScratchHost() { return *m_ScratchHost; }
    // A buffer binding of one kind: 0 the compute encoder, 1 the vertex
    // stage of `encoder`, 2 its fragment stage. Every call is issued.
    void SetBuffer(int kind, plat::mtl::RenderCommandEncoder* encoder, const std::shared_ptr<plat::mtl::Buffer>& buffer,
                   size_t offset, uint32_t index);
    // The draws' constant blocks.
    MetalConstantStream& ConstantStream() { return m_ConstantStream; }
    // The index of the bound targets' formats (looked up once per pass) and
    // the formats behind an index.
    int32_t CurrentAttachmentFormatIndex();
    const MetalAttachmentFormats& AttachmentFormats(int32_t index) const
    {
        return m_AttachmentFormatList[size_t(index)];
    }
    size_t AttachmentFormatCount() const { return m_AttachmentFormatList.size(); }
    // For native plug-ins: the open render command encoder (null between
    // passes); ending it makes the back buffer the target again; the
    // texture a surface renders into.
    void* CurrentRenderEncoder() const { return m_Encoder.get(); }
    void EndCurrentRenderPass();
    // Fills the levels below 0 of a mipmapped surface from level 0.
    void GenerateMips(RenderSurfaceBase* surface) override;
    // The destination shows what the source's pass resolved (or drew):
    // no GPU work, the destination's texture id samples the source's texture.
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // Copies level 0 of the bound depth surface into the destination surface.
    void ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface) override;
    void* SurfaceTexture(RenderSurfaceBase* surface) const { return TextureOf(surface).get(); }
    // The pipeline of the last final blit to the back buffer (null before one).
    const plat::mtl::RenderPipelineState* FinalBlitPipeline() const { return m_BlitPipeline.get(); }
    // Debugger labels: the name, with " MSAA" on multisampled textures; a
    // resolve texture takes its main texture's label and " resolved".
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override { return Real(surface); }
    const MetalScratchBuffer& ScratchRing() const { return *m_ScratchRing; }
    // The sampler state SetTextureParams last gave the texture (null: none).
    const plat::mtl::SamplerState* GetTextureSampler(TextureID texture) const;
    // Releases the chunks of destroyed rings the GPU finished with (every
    // tenth frame unless forced; forced: all of them).
    void PurgeDeferredChunks(bool force) { m_ScratchHost->PurgeDeferredChunks(force); }

private:
    using TextureMetal = MetalTextureRecord;
    void ApplyViewportAndScissor(plat::mtl::RenderCommandEncoder* e);
    void ApplySinglePassStereo(int mode);
    void SwitchEye();
    void UploadStereoConstants(plat::mtl::RenderCommandEncoder* e);
    // Hands a draw item's value and instance count (at least 1) to every
    // bound program that reads the per-draw information block.
    void WriteDrawCallInfo(int32_t value, uint32_t instanceCount);
    // Issues a draw once or per eye as the single-pass mode asks; `draw`
    // takes the instance shift (1: every instance count doubled).
    template <typename Draw> void DrawStereo(Draw&& draw);
    // The frame statistics of one draw call: `count` indices or vertices.
    void CountDraw(int topology, uint32_t count, uint32_t vertexCount, uint32_t instances, bool firstOfBatch);
    // The open render encoder, or one opened now over the bound targets (with
    // the pending clears as load actions); null when nothing can be drawn.
    plat::mtl::RenderCommandEncoder* EnsureRenderPass();
    // The level (clamped to the attachment texture's), slice or depth plane
    // an attachment renders into, by its texture's type.
    void ApplyAttachmentLevel(plat::mtl::RenderPassAttachment& a) const;
    // A vertex or index buffer's Metal buffer, stamped as used by this frame (null for none).
    std::shared_ptr<plat::mtl::Buffer> UseBuffer(GfxBuffer* buffer);
    static uint32_t PrimitiveOf(int topology);
    // PrepareDraw for a draw without vertex buffers.
    bool PrepareProcedural();
    // Ends the render pass and any open compute encoder.
    void EndEncoder();
    // Ends the pass over the bound targets: as EndEncoder, and when a render
    // pass was open, the colour targets that make their own mips get them.
    void EndPass();
    void EndComputeEncoder();
    // Draws the source over one slice and level of the target with a blit
    // pipeline kept for the last target format.
    bool DrawBlit(std::shared_ptr<plat::mtl::RenderPipelineState>& pipeline,
                  const std::shared_ptr<plat::mtl::Texture>& source, const std::shared_ptr<plat::mtl::Texture>& target,
                  uint32_t targetSlice, uint32_t targetLevel, bool aspectFit);
    // Copies `elements` slices and `levels` levels: with a blit encoder when
    // allowed, else drawn (whole levels, no region).
    bool CopyTextureRange(const std::shared_ptr<plat::mtl::Texture>& source, uint32_t sourceElement, uint32_t sourceMip,
                          plat::mtl::Origin sourceOrigin, const std::shared_ptr<plat::mtl::Texture>& destination,
                          uint32_t destinationElement, uint32_t destinationMip, plat::mtl::Origin destinationOrigin,
                          uint32_t elements, uint32_t levels, plat::mtl::Size3 size, uint32_t minimumBlock,
                          bool blitCopy);
    // The two textures of a copy: a blit copy between equal formats, or into
    // a view of the destination in the source's format where the
    // destination is no plain colour format or `forceView` (regions); else
    // drawn. False when either id has no texture.
    bool CopyPair(TextureID source, TextureID destination, bool forceView, std::shared_ptr<plat::mtl::Texture>* from,
                  std::shared_ptr<plat::mtl::Texture>* to, uint32_t* levels, bool* blitCopy) const;
    struct ComputeProgramMetal
    {
        std::shared_ptr<plat::mtl::ComputePipelineState> pipeline;
        uint32_t threads[3];
    };
    BufferMetal* FindComputeBuffer(ComputeBufferID id);
    // Indirect draw arguments at `offset` of a compute buffer's data, `bytes`
    // long and 4-byte aligned; null (with the draw's message) otherwise.
    BufferMetal* IndirectArguments(ComputeBufferID id, uint32_t offset, uint32_t bytes, const char* what);
    // A compute buffer's storage at `index` of a stage: kMetalComputeStage
    // on the compute encoder, kShaderVertex as a vertex buffer and any other
    // stage as a fragment buffer of the open render encoder. A written one
    // makes CPU access to its data wait for this command buffer; a counter
    // may change through any binding.
    void BindComputeBuffer(ComputeBufferID id, int32_t index, int stage, bool written);
    bool PrepareComputeEncoder();
    // The fragment program's buffer properties and the random-write
    // targets, for the fragment stage of a draw, through SetTextures and
    // BindComputeBuffer.
    void BindRandomWriteTargets();
    void CommitFrame();
    void StampCompletion(plat::mtl::CommandBuffer& buffer);
    bool PrepareDraw(const VertexChannelsLayout& layout, const uint32_t* strides, int streamCount,
                     uint32_t instanceStreamMask = 0);
    std::shared_ptr<plat::mtl::RenderPipelineState>
    Pipeline(const VertexChannelsLayout& layout, const uint32_t* strides, int streamCount, uint32_t instanceMask);
    std::shared_ptr<plat::mtl::DepthStencilState> GetDepthStencilState(const MetalDepthStencilKey& key);
    std::shared_ptr<plat::mtl::Texture> TextureOf(RenderSurfaceBase* s, bool resolve = false) const;
    // Surface flag 4 where the GPU cannot resolve through the pass (below
    // family 3 version 2): the surface renders into its single-sample textures.
    bool RendersSingleSample(const RenderSurfaceBase* s) const;
    // The texture a pass renders the surface into: the single-sample one
    // under that flag, else the main texture.
    std::shared_ptr<plat::mtl::Texture> RenderTextureOf(RenderSurfaceBase* s) const;
    // The single-sample depth (and stencil) texture of a multisampled depth
    // surface, made at its first single-sample pass.
    bool CreateSingleSampleDepth(RenderSurfaceBase* s);
    void Lend(TextureMetal& record, std::shared_ptr<plat::mtl::Texture> texture);
    // The descriptor of a depth surface's main texture in `pixelFormat`.
    plat::mtl::TextureDescriptor DepthSurfaceDescriptor(const RenderSurfaceBase& s, uint32_t createFlags,
                                                        uint32_t pixelFormat) const;
    RenderSurfaceBase* Real(RenderSurfaceBase* s) const;
    // The texture a read of the surface sees: its resolve texture, else its own.
    plat::mtl::Texture* ReadableTexture(RenderSurfaceBase* surface);
    bool ReadSurfaceInto(RenderSurfaceBase* surface, GfxImageReference& image, int x, int y, int width, int height,
                         int destX, int destY);
    std::shared_ptr<plat::mtl::SamplerState> Sampler(const TextureSamplerDesc& p);
    // Makes and fills a texture of any type: `slices` faces (cube), layers
    // (array) or images (3D); cube faces lie `faceStride` apart each with its
    // levels, the other types hold each level's slices one after the other.
    void UploadMetalTexture(TextureID texture, uint32_t textureType, const uint8_t* data, size_t dataSize, int width,
                            int height, int slices, int format, int mipCount, size_t faceStride, bool sRGB);

    std::shared_ptr<plat::mtl::Device> m_Device;
    // The queue of a host without a shell (no queue hook installed).
    std::shared_ptr<plat::mtl::CommandQueue> m_OwnQueue;
    // The queue the current command buffer came from.
    std::shared_ptr<plat::mtl::CommandQueue> m_CurrentQueue;
    std::shared_ptr<plat::mtl::CommandBuffer> m_CommandBuffer;
    // The shell's frame has started and its back buffer was set up
    // (BeginFrameTarget), until the frame commits.
    bool m_FrameTargetOpen = false;
    std::shared_ptr<plat::mtl::RenderCommandEncoder> m_Encoder;
    RenderTargetSetup m_Targets;
    // Load actions of the next pass: colour/depth/stencil cleared with these values.
    bool m_ClearColor = false, m_ClearDepth = false, m_ClearStencil = false;
    float m_ClearValues[4] = {0, 0, 0, 1};
    float m_ClearDepthValue = 1.0f;
    uint32_t m_ClearStencilValue = 0;
    bool m_PassDirty = true;
    // The clear values of the targets' own load actions (a render pass's
    // attachments): colour per attachment, depth and stencil; zero for
    // targets set without them.
    float m_TargetClearColors[8][4] = {};
    float m_TargetClearDepth = 0.0f;
    uint32_t m_TargetClearStencil = 0;
    // The next target change takes these clear values and opens a new pass
    // even on the same surfaces.
    bool m_TargetsWithClear = false;
    // The native pass: the index of its depth attachment (-1 none) and the
    // current sub-pass's remap key.
    int32_t m_DepthAttachmentIndex = -1;
    uint64_t m_RemapKey = kMetalNoRemapKey;

    // A clear inside an open pass: a quad over the viewport (scissored) with
    // the device's own clear programs, the caller's states kept.
    // False when the clear programs cannot be made (the clear then ends the pass).
    bool ClearWithDraw(uint32_t flags, const float color[4], uint32_t stencil);
    // Made on the first clear by draw; the device's own.
    GpuProgramMetal* m_ClearPrograms[2] = {};
    bool m_ClearProgramsFailed = false;

public:
    // Where one builtin matrix goes for the bound programs: the stages that
    // read it (bit s - 1 for stage s), and per stage its byte offset in its
    // constant buffer (-1: not used) and that buffer's index (-1: none).
    struct BuiltinMatrixBinding
    {
        uint8_t stageMask = 0;
        int32_t offset[5] = {-1, -1, -1, -1, -1};
        int32_t bindIndex[5] = {-1, -1, -1, -1, -1};
    };
    // In the order "orvex_ObjectToWorld", "orvex_WorldToObject",
    // "orvex_MatrixV", "orvex_MatrixInvV", "glstate_matrix_projection",
    // "orvex_MatrixVP".
    const BuiltinMatrixBinding& BuiltinBinding(int builtin) const { return m_BuiltinBindings[builtin]; }

private:
    // Rebuilt whenever programs are bound.
    void RebuildBuiltinBindings();
    // The six matrices of this draw into their places in the block.
    void WriteBuiltinMatrices(const float matrices[kBuiltinMatrixSlotCount][16]);
    BuiltinMatrixBinding m_BuiltinBindings[kBuiltinMatrixSlotCount];
    // The constant buffers of a bound program take their places in the
    // block being laid out (stage 1 vertex, 2 fragment).
    void ReserveProgramConstants(GpuProgramMetal* program, int stage);
    // The first buffer index of the vertex streams for a vertex program:
    // one past the highest its function uses (the default stream at +4).
    static uint32_t FirstVertexStreamIndex(GpuProgramMetal& program);
    // Of the last pipeline looked up: where its streams start, and whether
    // it reads the default stream.
    uint32_t m_FirstStreamBuffer = 0;
    bool m_DefaultStreamNeeded = false;
    // Binds each stream at its offset plus `baseVertex` vertices (false,
    // with nothing more bound, when that reaches before a stream's start).
    bool BindStreamsAtBaseVertex(plat::mtl::RenderCommandEncoder* e, const VertexStreamSource* streams, int streamCount,
                                 int32_t baseVertex);
    // A new block for the bound programs, laid out, holding the values of
    // the block before it.
    void LayOutConstantBlock();
    // The current block is kept as where programs bound again take their
    // values from, with the programs it was laid out for.
    void KeepConstantBlock();
    // A program's value buffers in the block just laid out: its values of
    // the kept block when it was bound there at the same stage, else zero.
    void CarryProgramConstants(GpuProgramMetal* program, int stage);
    // Where a program's buffers are in the current block.
    GpuProgramMetal::ConstantTargets ConstantTargetsOf(const GpuProgramMetal* program, int stage) const;
    GpuProgramMetal* m_KeptPrograms[2] = {};
    // Binds every reserved buffer of the bound programs, then copies the
    // block forward.
    void BindConstantBlock(plat::mtl::RenderCommandEncoder* e);
    MetalConstantStream m_ConstantStream;

    // The bound programs of the two stages.
    GpuProgramMetal* m_VertexProgram = nullptr;
    GpuProgramMetal* m_FragmentProgram = nullptr;
    // Render pipelines by key, failures (null) included: a bad combination
    // is reported once.
    std::unordered_map<MetalPipelineKey, std::shared_ptr<plat::mtl::RenderPipelineState>, MetalPipelineKeyHash>
        m_Pipelines;
    std::map<MetalDepthStencilKey, std::shared_ptr<plat::mtl::DepthStencilState>> m_DepthStates;
    // What the open encoder was last given: raster and depth-stencil state
    // are sent again only once a setting changed, the pipeline only when it
    // is another one.
    bool m_RasterDirty = true, m_DepthStencilDirty = true;
    const plat::mtl::RenderPipelineState* m_LastPipeline = nullptr;
    float m_AppliedDepthBias[2] = {};
    std::map<uint64_t, std::shared_ptr<plat::mtl::SamplerState>> m_Samplers;
    MetalTextureTable m_Textures;
    std::unordered_map<const RenderSurfaceBase*, std::shared_ptr<plat::mtl::Texture>> m_SurfaceTextures;
    // The single-sample companions multisampled surfaces resolve into.
    std::unordered_map<const RenderSurfaceBase*, std::shared_ptr<plat::mtl::Texture>> m_SurfaceResolveTextures;
    // A depth surface's Stencil8 textures (depth format 2): the one beside
    // its main texture and the one beside its single-sample texture.
    std::unordered_map<const RenderSurfaceBase*, std::shared_ptr<plat::mtl::Texture>> m_SurfaceStencilTextures;
    std::unordered_map<const RenderSurfaceBase*, std::shared_ptr<plat::mtl::Texture>> m_SurfaceStencilResolveTextures;
    int32_t m_BoundTextures[16] = {};
    std::shared_ptr<plat::mtl::Texture> m_WhiteTexture;
    std::shared_ptr<plat::mtl::SamplerState> m_DefaultSampler;
    std::shared_ptr<plat::mtl::Buffer> m_DefaultAttributes;

    // Frame pacing: commits and completions.
    std::mutex m_FrameMutex;
    std::condition_variable m_FrameDone;
    uint64_t m_FramesCommitted = 0, m_FramesCompleted = 0;
    // The frame clock and deferred chunks every ring of this device shares
    // (buffers keep it alive while they outlive the device), and the ring
    // for per-draw data: 4 MiB chunks, at most 16 free, 4 always kept.
    std::shared_ptr<MetalScratchHost> m_ScratchHost;
    std::unique_ptr<MetalScratchBuffer> m_ScratchRing;
    bool m_FramebufferOnlyAcquired = false;
    std::shared_ptr<plat::mtl::Library> m_BuiltinLibrary;
    // The blit's quad: the final blit's vertices, the copies' vertices, and
    // the six indices both draw.
    std::shared_ptr<plat::mtl::Buffer> m_BlitVertexBuffers[2], m_BlitIndexBuffer;
    // Stereo: block 0 monoscopic, block 1 per eye, the saved block 1.
    StereoGlobalsBlock m_StereoBlocks[2];
    StereoGlobalsBlock m_SavedStereoBlock;
    bool m_StereoSaved = false;
    int m_StereoEyeMask = 3;
    RectInt m_StereoScissor[2] = {};
    // The viewport draws use: the one set, or an eye's in side-by-side stereo.
    RectInt m_AppliedViewport = {};
    // Compute.
    std::shared_ptr<plat::mtl::ComputeCommandEncoder> m_ComputeEncoder;
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    plat::mtl::ComputePipelineState* m_LastComputePipeline = nullptr;
    std::map<const plat::mtl::Function*, std::shared_ptr<plat::mtl::ComputePipelineState>> m_ComputePipelines;
    std::map<ComputeBufferID, BufferMetal*> m_ComputeBuffers;
    int32_t m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    int m_HighestRandomWrite = -1;
    ComputeBufferID m_FragmentBuffers[31] = {};
    const GpuProgramMetal* m_FragmentBuffersProgram = nullptr;
    std::shared_ptr<plat::mtl::RenderPipelineState> m_BlitPipeline;
    std::shared_ptr<plat::mtl::RenderPipelineState> m_CopyBlitPipeline;
    std::map<MetalAttachmentFormats, uint16_t> m_AttachmentFormats;
    std::vector<MetalAttachmentFormats> m_AttachmentFormatList;
    int32_t m_AttachmentFormatIndex = -1;
};

template <typename Draw> inline void GfxDeviceMetal::DrawStereo(Draw&& draw)
{
    if (m_SinglePassStereo == 2)
        return draw(1u);
    if (m_SinglePassStereo != 1 || (m_Stereo.currentEye != 0 && m_Stereo.currentEye != 1))
        return draw(0u);
    // The current eye first, then the other after switching, each when the mask asks for it.
    if (m_StereoEyeMask & (1 << m_Stereo.currentEye))
        draw(0u);
    if (m_StereoEyeMask & (1 << (1 - m_Stereo.currentEye)))
    {
        SwitchEye();
        draw(0u);
    }
}
