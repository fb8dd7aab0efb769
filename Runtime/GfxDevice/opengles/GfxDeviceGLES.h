#pragma once
// The OpenGL ES device: the API layer with its state cache, render-state
// binding, clears, viewports, buffers, textures, render surfaces with a
// framebuffer cache, GLSL programs, draws with builtin matrices, the dynamic
// vertex buffer, immediate mode, readback and presentation.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"

class GlslGpuProgramGLES;

// Renderer 8 gives context level 1, renderer 11 level 4 refined from the
// shell's API choice (2 to 5 give API - 1), renderer 17 level 12. Null when
// the context cannot be used.
GfxDevice* CreateGLESDevice(int renderer, int selectedApi);

class GfxDeviceGLES : public GfxDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    // False when no usable context is current.
    bool Init(int level);

    GLESApi& GetApi() { return m_Api; }
    int GetAPILevel() const override { return m_Level; }

    void InvalidateState() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame(int displayIndex) override;
    void FlushCommands() override;
    void FinishCommands() override;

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

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void BeforeDrawCall() override;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void SetTextureParams(TextureID texture, int dimension, const GfxTextureSamplingParams& params) override;
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void DeleteTexture(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;

    GpuProgram* CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                              size_t valueStreamSize) override;

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override;

    // Textured full-screen copies onto the bound target.
    BlitterGLES& GetBlitter() { return m_Blitter; }
    // Outside code bound its own program and attributes: the next program
    // set goes out in full.
    void ForgetBoundProgram()
    {
        m_Program = nullptr;
        m_ProgramChanged = true;
        m_AttribDivisors = ~0u;
    }

    // Binds vertex streams for the bound program's channels (also used by
    // the dynamic vertex buffer).
    void SetupVertexStreams(const VertexStreamSource* streams, int streamCount, const VertexChannelsLayout& layout,
                            uint32_t divisorMask = 0);
    // Issues one draw of the bound index buffer (or none) with the given topology.
    void IssueDraw(int topology, bool indexed, uint32_t firstIndexByte, uint32_t indexCount, uint32_t firstVertex,
                   uint32_t vertexCount, uint32_t instanceCount);

protected:
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    DynamicVBO* CreateDynamicVBO() override;
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override;
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount) override;

private:
    struct TextureGLES
    {
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        int width = 0;
        int height = 0;
        int format = 0;
        int mipCount = 1;
    };
    struct FramebufferEntry
    {
        void* context; // framebuffers are not shared between contexts
        RenderSurfaceBase* color[8];
        RenderSurfaceBase* depth;
        int colorCount;
        int mipLevel;
        GLuint framebuffer;
    };

    TextureGLES* LookupTexture(TextureID id);
    TextureGLES* GetOrCreateTexture(TextureID id, GLenum target);
    // The framebuffer drawing into the setup's surfaces (made on first use).
    GLuint GetFramebuffer(RenderSurfaceBase* const* color, int colorCount, RenderSurfaceBase* depth, int mipLevel);
    void ForgetFramebuffersOf(const RenderSurfaceBase* surface);
    void UpdateBackBuffer();
    // Follows the context current on this thread: vertex arrays and
    // framebuffers belong to one context; a switch resynchronises the cache.
    void SelectCurrentContext();
    struct ContextRecord
    {
        void* context;
        GLuint vao;
    };
    void ApplyFrontFace();
    void ApplyRasterState(const DeviceRasterState* state);
    GLenum PrimitiveToGL(int topology) const;

    GLESApi m_Api;
    int m_Level = 0;
    GLuint m_DefaultVAO = 0;
    uint32_t m_AttribDivisors = ~0u; // attributes whose divisor is 1 (all bits: unknown)
    void* m_Context = nullptr;
    dynamic_array<ContextRecord> m_Contexts = dynamic_array<ContextRecord>(kMemGfxDevice);
    GLuint m_BackBufferFramebuffer = 0;
    GlslGpuProgramGLES* m_Program = nullptr;
    bool m_ProgramChanged = true;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    const DeviceRasterState* m_DefaultRaster = nullptr;
    dynamic_array<TextureGLES*> m_Textures = dynamic_array<TextureGLES*>(kMemGfxDevice);
    dynamic_array<FramebufferEntry> m_Framebuffers = dynamic_array<FramebufferEntry>(kMemGfxDevice);
    BlitterGLES m_Blitter;
    GLuint m_ImmediateBuffer = 0;
    dynamic_array<uint16_t> m_QuadIndices = dynamic_array<uint16_t>(kMemGfxDevice);
    GLuint m_QuadIndexBuffer = 0;
};
