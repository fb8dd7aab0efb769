#pragma once
// The OpenGL ES device: the API layer with its state cache, render-state
// binding, clears, viewports, buffers, textures, render surfaces with a
// framebuffer cache, GLSL programs, draws with builtin matrices, the dynamic
// vertex buffer, immediate mode, readback and presentation.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/TextureTransfersGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/compute/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/compute/TransformFeedbackSkinningGLES.h"

class GlslGpuProgramGLES;

// Renderer 8 gives context level 1, renderer 11 level 4 refined from the
// shell's API choice (2 to 5 give API - 1), renderer 17 level 12. Null when
// the context cannot be used.
GfxDevice* CreateGLESDevice(int renderer, int selectedApi);

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    // False when no usable context is current.
    bool Init(int level);

    GLESApi& GetApi() { return m_Api; }
    DeviceStateGLES& GetDeviceState() { return m_State; }
    int GetAPILevel() const override { return m_Level; }

    void InvalidateState() override;
    // Plug-in rendering: the GL errors pending before it and those it left
    // are reported as "OPENGL NATIVE PLUG-IN ERROR"; the state cache is
    // resynchronised afterwards.
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    // Nothing for a texture id without a record; else the record is filled
    // in from the texture, the callback gets the begin event, pixels it
    // gave become level 0 (width x height, one slice), then the end event.
    using GfxDevice::InvokePluginTextureUpdate;
    void InvokePluginTextureUpdate(RenderingPluginCallback callback, RenderingPluginTextureUpdateData& update) override;
    void BeginFrame() override;
    void EndFrame() override;
    // Invalidates the depth and stencil of the bound framebuffer (with
    // `onlyWhenBound`, only while it is the back buffer's); a separate
    // stencil goes first, in a call of its own.
    // Through the context's framebuffer manager and its record of what it bound.
    void InvalidateDefaultDepthStencil(bool onlyWhenBound, bool separateStencil);
    // The bound target's depth and stencil contents are not needed any more
    // (the stencil invalidated in a call of its own).
    void SetStereoTargetReset(bool reset) override;
    // The context's framebuffer manager makes a framebuffer for the pair and
    // draws the default target through it; then the records are kept.
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void PresentFrameImpl() override;
    void FlushCommands() override;
    void FinishCommands() override;
    // The context moves with the device: current on the thread that takes
    // it, released (after a flush) by the thread that gives it up.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetInvertCulling(bool invert) override;
    void SetForcedCullMode(int mode) override;
    void SetMirroredFrontFace(bool mirrored) override;

    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags = 0) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags = 0) override;
    // With mapped buffer ranges a dynamic buffer's write maps fresh (or
    // idle) storage and a streamed one's appends unsynchronised; other
    // buffers are not opened (null). Without mapping, through a CPU copy.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange& range, VertexDeclaration* declaration,
                              uint32_t instanceChannels) override;
    void BeforeDrawCall() override;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) override;
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void DeleteTexture(TextureID texture) override;
    // Sparse 2D textures: storage by the format's pages, tiles committed
    // (with pixels) or decommitted (without) one at a time.
    uint64_t CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* pixels,
                                 int rowPitch, size_t dataSize) override;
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
    void ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* resolve, int x, int y, int width,
                               int height) override;
    bool ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    // The texture record of an id (null when none).
    const TextureGLES* GetTextureRecord(TextureID texture) { return LookupTexture(texture); }

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // The platform's final blit onto the current target: the record of
    // `blitTexture` takes the rendered surface's GL texture (no copy), the
    // state is reset and the presenting blitter draws it. False (nothing
    // drawn) for a surface without a texture of its own.
    bool PresentBlit(RenderSurfaceBase* source, TextureID blitTexture);

    GpuProgram* CreateApiGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    // A bound GLSL program holds the vertex and fragment stages, and the
    // geometry, hull and domain stages its source had.
    bool IsShaderStageActive(int stage) const override;
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                              size_t valueStreamSize) override;

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;

    void UpdateConstantBuffer(int nameId, uint32_t size, const void* data) override;
    void LinkStereoConstantBuffers(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size) override;
    ConstantBuffersGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    // The stereo blocks are mirrored into the constant buffers of their names.
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    void UpdateStereoViewProjection(int eye) override;
    void RestoreStereoConstants() override;
    // Instanced and multiview eyes drawn alone: the projection and
    // view-projection of the eye not drawn, zeroed for the draw, come back.
    void UpdateStereoEyeConstants() override;

    int GetDefaultHDRRenderTextureFormat() const override;
    // Debugger labels, when the context has them.
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    uintptr_t GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    uintptr_t GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void RestoreStateAfterExternalRendering() override { InvalidateState(); }
    // After a lost context: the pooled buffers and the skinning programs are
    // forgotten, the dynamic VBO is made again, the engine reloads its
    // textures and render textures, the context table's records go (each
    // context takes a fresh one when it is next current) and the state is
    // invalidated.
    void ReloadResources() override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    // Draws with no vertex streams: the program makes its vertices from their ids.
    void DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount, uint32_t instanceCount,
                                 int firstIndex) override;

    // ---- compute (ComputeGLES.cpp has the work; OpenGL ES 3.1 levels)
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
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    void SetShaderBuffers(int count, const GfxBufferParam* buffers) override;
    void SetRandomWriteTargetTexture(int slot, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int slot, ComputeBufferID buffer) override;
    bool HasRandomWriteTargets() const override { return m_Compute.HasRandomWrites(); }
    void ClearRandomWriteTargets() override;
    void DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange& range, VertexDeclaration* declaration, ComputeBufferID arguments,
                             uint32_t offset) override;

    // ---- GPU skinning through transform feedback (OpenGL ES 3 levels)
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const GPUSkinVertexStream& input, GfxBuffer* boneData, GPUSkinPoseBuffer* pose, GfxBuffer* output,
                   int vertexCount, int bonesPerVertex, uint32_t channels, bool flushNow) override;
    TransformFeedbackSkinningGLES& GetSkinning() { return m_Skinning; }

    // The per-context framebuffer caches and vertex arrays.
    ContextTableGLES& GetContextTable() { return m_ContextTable; }
    // Textured full-screen copies onto the bound target.
    // The current context's blitter.
    BlitterGLES& GetBlitter() { return m_ContextTable.GetFramebufferManager().GetBlitter(); }
    // Outside code bound its own program and attributes: the next program
    // set goes out in full.
    void ForgetBoundProgram()
    {
        m_Program = nullptr;
        m_ProgramChanged = true;
        m_AttribDivisors = 0;
        m_AttribDivisorsKnown = 0;
    }

    // Binds a compute buffer's draw arguments (`bytes` of them at `offset`);
    // false after a report when the device or the buffer cannot give them.
    bool BindIndirectArguments(ComputeBufferID arguments, uint32_t offset, uint32_t bytes, const char* what);
    // Enables and points the attributes of the channels in `channelMask`
    // (the bound program's) at the streams for one draw, each offset by
    // `firstVertex` vertices; a channel whose stream index equals
    // `streamCount` reads the device's default stream sized for
    // `defaultStreamVertexCount` vertices (none when 0). Channels in
    // `divisorMask` advance once per instance. Also used by the dynamic
    // vertex buffer.
    void SetVertexStateGLES(uint32_t channelMask, const VertexDeclarationGLES* declaration,
                            const VertexStreamSource* streams, int32_t firstVertex, int streamCount,
                            uint32_t defaultStreamVertexCount, uint32_t divisorMask = 0);
    uint32_t BoundProgramChannels() const;
    // A range's instance count as drawn in the current single-pass stereo mode.
    uint32_t StereoInstances(uint32_t instanceCount) const;
    // The batch and vertex statistics of a buffer draw's range.
    void CountRangeVertices(uint32_t vertexCount, uint32_t instanceCount, bool firstOfCall);
    // GL_PROGRAM_POINT_SIZE switched on (or back off) around a point draw
    // where the context needs it; true when it was.
    bool ProgramPointSize(int topology, bool enable);
    // Reports once a draw whose topology the bound geometry stage does not take in.
    void CheckGeometryInput(int topology) const;
    // Issues one draw of the bound index buffer (or none) with the given topology.
    void IssueDraw(int topology, bool indexed, uint32_t firstIndexByte, uint32_t indexCount, uint32_t firstVertex,
                   uint32_t vertexCount, uint32_t instanceCount, int32_t baseVertex = 0);

    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    // The destination shares the source's GL objects from now on.
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    // Another record now shares the surface's GL objects; its texture id
    // names the same GL texture as `source`.
    void SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID source) override;

protected:
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    DynamicVBO* CreateDynamicVBO() override;
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override;
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) override;

private:
    TextureGLES* LookupTexture(TextureID id);
    static void BindUnitTextureOf(void* device, GLuint texture, GLenum target, int unit)
    {
        SetDeviceTexture(static_cast<GfxDeviceGLES*>(device)->m_State, texture, target, unit, -1);
    }
    static TextureGLES* LookupTextureOf(void* device, TextureID id)
    {
        return static_cast<GfxDeviceGLES*>(device)->LookupTexture(id);
    }
    TextureGLES* GetOrCreateTexture(TextureID id, GLenum target);
    // Checks, records and uploads one whole texture of any kind.
    void UploadTextureOfTarget(TextureID texture, GLenum target, const uint8_t* data, size_t dataSize,
                               size_t bytesPerFace, int width, int height, int depth, GraphicsFormat format,
                               int mipCount);
    // Both records of a copy, or the copy's error reported (null).
    bool CheckCopy(TextureID source, TextureID destination, TextureGLES** s, TextureGLES** d);
    // The framebuffer reading the current colour target, resolved into a
    // temporary single-sample surface first when it is multisampled.
    // The samples of a surface (the back buffer's as the context reports them).
    int SurfaceSamples(const RenderSurfaceBase* surface);
    // Whether a grab or readback of `source` into `otherFormat` goes through a
    // single-sample copy of it first.
    bool NeedsTemporaryResolve(const RenderSurfaceBase* source, GLenum sourceFormat, GLenum otherFormat);
    RenderSurfaceBase* ResolveCurrentIntoTemporary(GLuint* readFramebuffer, bool needed);
    // Whether a grab between these storage formats copies into the texture
    // (glCopyTexSubImage2D) rather than blitting or going through bytes.
    bool CopiesByTexture(GLenum source, GLenum destination) const;
    void ReleaseTemporary(RenderSurfaceBase* temporary);
    bool CreateDepthTexture(RenderSurfaceBase* surface, GLenum format, uint32_t createFlags);
    void MirrorStereoBlocks();
    // Side-by-side eyes: the other eye's viewport, scissor and constant buffers.
    void SwitchEye();
    // The eye whose matrices an instanced or multiview draw leaves out, or -1.
    int HiddenStereoEye() const;
    void WriteHiddenEyeMatrices(const float* projection, const float* viewProjection);
    // Eye viewports and scissors reach the context; the blocks are mirrored by the device.
    class StereoImplGLES final : public ISinglePassStereoImpl
    {
    public:
        explicit StereoImplGLES(GfxDeviceGLES& device) : m_Device(device) {}
        void SetViewport(const RectInt& rect) override { m_Device.m_Api.SetViewport(rect); }
        void SetScissorRects(const RectInt&, const RectInt&) override {}
        void SetScissorRect(const RectInt& rect) override;
        void CreateConstantBuffer(int, int, uint32_t, const void*) override {}
        void UploadConstantBuffer(int, const void*) override {}
        void UploadMatrix(int, uint32_t, const float*) override {}
        void UploadVector(int, uint32_t, const float*) override {}

    private:
        GfxDeviceGLES& m_Device;
    };
    StereoImplGLES m_StereoImpl{*this};
    // Drops one record's share of its GL objects; true when it was the last.
    static bool ReleaseSurfaceShare(RenderSurfaceBase* surface);
    // Takes a surface's framebuffers and GL objects apart.
    void DestroyRenderSurfaceObjects(RenderSurfaceBase* s);
    // The targets last bound (what a destroyed surface is checked against).
    RenderTargetSetup m_ActiveTargets;
    // Activates the setup in the context's framebuffer manager whether or
    // not it is the one active already (a resynchronised cache binds it again).
    void ActivateTarget(const RenderTargetSetup& setup);
    // The next SetRenderTargetsImpl activates even an equal setup.
    bool m_ForceTargetActivation = false;
    // The framebuffer drawing into the setup's surfaces (made on first use).
    GLuint GetFramebuffer(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, int mipLevel);
    static bool LookupFramebufferTexture(void* device, int32_t textureID, FramebufferTextureInfoGLES* info);
    void UpdateBackBuffer();
    // Follows the context current on this thread: vertex arrays and
    // framebuffers belong to one context; a switch resynchronises the cache.
    void SelectCurrentContext();
    void ApplyFrontFace();
    void ApplyRasterState(const DeviceRasterState* state);
    GLenum PrimitiveToGL(int topology) const;

    GLESApi m_Api;
    DeviceStateGLES m_State{m_Api};
    VertexDeclarationCacheGLES m_Declarations;
    ConstantBuffersGLES m_ConstantBuffers;
    int m_Level = 0;
    GLuint m_DefaultVAO = 0;
    ContextTableGLES m_ContextTable;
    // Surfaces with automatic mips whose chains are made when their target is left.
    dynamic_array<RenderSurfaceBase*> m_PendingMipmaps = dynamic_array<RenderSurfaceBase*>(kMemGfxDevice);
    uint32_t m_AttribDivisors = 0;      // attributes whose divisor is 1, among the known ones
    uint32_t m_AttribDivisorsKnown = 0; // attributes whose divisor was set since the state became unknown
    GLuint m_BackBufferFramebuffer = 0;
    GlslGpuProgramGLES* m_Program = nullptr;
    bool m_ProgramChanged = true;
    // The world matrix the last draw's state was made with.
    Matrix4x4f m_SentWorldMatrix{};
    const DeviceRasterState* m_RequestedRaster = nullptr;
    const DeviceRasterState* m_DefaultRaster = nullptr;
    dynamic_array<TextureGLES*> m_Textures = dynamic_array<TextureGLES*>(kMemGfxDevice);
    struct SparseTextureGLES
    {
        TextureID texture;
        int width, height, tileWidth, tileHeight, tileDepth, format;
        int sparseLevels; // levels before the mip tail
    };
    dynamic_array<SparseTextureGLES> m_SparseTextures = dynamic_array<SparseTextureGLES>(kMemGfxDevice);
    void DropSparseTexture(TextureID texture);
    GLuint m_ImmediateBuffer = 0;
    dynamic_array<uint16_t> m_QuadIndices = dynamic_array<uint16_t>(kMemGfxDevice);
    GLuint m_QuadIndexBuffer = 0;
    ComputeGLES m_Compute{m_Api, &GfxDeviceGLES::LookupTextureOf, this, &GfxDeviceGLES::BindUnitTextureOf};
    TransformFeedbackSkinningGLES m_Skinning{m_Api};
};
