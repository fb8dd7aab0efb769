#pragma once
// The OpenGL ES API layer: the entry-point table resolved by name through a
// swappable resolver, the extension query, driver strings, error reporting,
// and the state cache that shadows the GL state so repeated settings never
// reach the driver.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/EntryPointsGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"
#include "engine/core/strings/CoreString.h"

// Context levels: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5 to 12 desktop 3.2 to 4.5.
enum GLESApiLevel : int32_t
{
    kGLESApiLevelNone = 0,
    kGLESApiLevelES20 = 1,
    kGLESApiLevelES30 = 2,
    kGLESApiLevelES31 = 3,
    kGLESApiLevelES31AEP = 4,
    kGLESApiLevelGL32 = 5,
    kGLESApiLevelGL45 = 12,
};

// Resolves one GL function by name (null when absent). The default asks the
// platform's loader, which refuses OpenGL ES 3 entry points on level 1.
using GLProcResolver = void* (*)(const char* name, int apiLevel);
// Null restores the default.
void SetGLProcResolver(GLProcResolver resolver);
void* LookupGLProc(const char* name, int apiLevel);

// Capabilities the state cache tracks by bit (bit n = capability n).
enum GLESCapability : uint32_t
{
    kGLCapBlend = 0,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapDepthClamp,
    kGLCapCount,
};
// The GL enum of a capability.
GLenum GetCapabilityEnumGLES(GLESCapability cap);

// How one texture is sampled: filter (0 point, 1 bilinear, 2 trilinear),
// wraps U, V, W (0 repeat, 1 clamp, 2 mirror, 3 mirror once), anisotropy,
// mip bias, whether it has mips, and the comparison (0 on, 1 off, other
// values leave it as it is).
struct GLESSamplingSettings
{
    int filter = 1;
    int wrapU = 1, wrapV = 1, wrapW = 1;
    int anisotropy = 1;
    float mipBias = 0.0f;
    bool hasMips = false;
    int comparison = 2;
};

// Swizzle sources: 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
GLenum TranslateSwizzleGLES(int source);

// Generic buffer binding points of the cache. Every bind to one of these
// targets goes through `GLESApi::BindBuffer`: a bind behind the shadow's back
// makes a later upload to the shadowed buffer skip its bind and land nowhere.
enum GLESBufferBinding : int32_t
{
    kGLBindingElementArray = 0,
    kGLBindingArray = 1,
    kGLBindingCopyWrite = 2,
    kGLBindingCopyRead = 3,
    kGLBindingDispatchIndirect = 4,
    kGLBindingDrawIndirect = 5,
    kGLBindingCount = 6,
};

struct GraphicsCaps;

// The bound framebuffer's bit depths and sample counts; the last four stay 0
// where the device lacks multisampling or coverage sampling.
struct GLESFramebufferInfo
{
    int32_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int32_t depthBits = 0, stencilBits = 0;
    int32_t samples = 0, sampleBuffers = 0;
    int32_t coverageSamples = 0, coverageBuffers = 0;
};

// A framebuffer or vertex array name with the identity of the GL context
// that made it (such objects are not shared between contexts).
struct GLESContextName
{
    GLuint name = 0;
    uint64_t context = 0;
    bool operator==(const GLESContextName&) const = default;
};
// The identity of no context, and the handle of a deleted object.
constexpr uint64_t kGLESDeadContext = 0xdeaddeaddeaddeadull;
constexpr GLESContextName kGLESDeadName{0xFFFFFFFFu, kGLESDeadContext};

class GLESApi
{
public:
    GLESApi();

    // Entry points; null when the name did not resolve.
#define GLES_DECLARE_ENTRY(name, type) type name = nullptr;
    GLES_ENTRY_POINTS(GLES_DECLARE_ENTRY)
    GLES_EXTENSION_ENTRY_POINTS(GLES_DECLARE_ENTRY)
#undef GLES_DECLARE_ENTRY

    // Starts the layer for a level while the context is current: the
    // context identity, the process-wide pointer, the entry points, the
    // capabilities (which may lower `*level`), the translation tables and
    // every unit's texture target. False without a usable context.
    bool Init(int* level);
    void LoadEntryPoints(int level);
    int GetLevel() const
    {
        return m_Level;
    }
    void SetLevel(int level)
    {
        m_Level = level;
    }
    // False with the "no-extensions" switch; level 1 reads the one string,
    // other levels the indexed names.
    bool QueryExtension(const char* name) const;
    // All names; on levels above 1 each name follows one space.
    CoreString GetExtensionsString() const;
    // 0 vendor, 1 renderer, 2 version, 3 extensions; "" when the driver has none.
    const char* GetDriverString(int which) const;
    int GetInteger(GLenum pname) const;
    // Reads the bound framebuffer; `caps` says which sample queries exist.
    GLESFramebufferInfo GetFramebufferInfo(const GraphicsCaps& caps) const;
    // 0 flush, 1 finish.
    void Submit(int mode);

    // ---- translation tables, filled once the capabilities are known
    // Also takes the features the state cache decides by.
    void InitTranslation(const GraphicsCaps& caps, int level);
    const GLESTranslation& GetTranslation() const
    {
        return m_Translation;
    }
    // The GL target of a texture made outside this layer: the dimension's
    // default target, as no dimension has further ones; 0 outside 2 to 7.
    GLenum GetTextureTarget(int dimension, GLuint texture) const;
    GraphicsFormat GetGraphicsFormatFromInternalFormat(GLenum internalFormat) const
    {
        return GetGraphicsFormatFromInternalFormatGLES(internalFormat);
    }

    // ---- state cache: each call compares with the shadow first
    void Enable(GLESCapability cap);
    void Disable(GLESCapability cap);
    bool IsEnabled(GLESCapability cap) const
    {
        return (m_CapMask & (1u << cap)) != 0;
    }
    // Something else set them: the next viewport and scissor reach GL.
    void ForgetViewportAndScissor()
    {
        m_Viewport = RectInt{-1, -1, -1, -1};
        m_Scissor = RectInt{-1, -1, -1, -1};
    }
    void SetCapability(GLESCapability cap, bool on)
    {
        on ? Enable(cap) : Disable(cap);
    }
    void SetDepthFunc(GLenum func);
    void SetDepthMask(bool write);
    // Bits R 8, G 4, B 2, A 1.
    void SetColorMask(uint8_t mask);
    void SetBlendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
    void SetBlendEquation(GLenum rgb, GLenum alpha);
    // 0 off, 1 front, 2 back; other values are recorded and send nothing.
    void SetCullMode(int mode);
    void SetFrontFace(GLenum face);
    void SetPolygonOffset(float factor, float units);
    // Compared by object identity and reference; null forgets the shadow.
    void SetStencilState(const DeviceStencilState* state, int reference);
    // The tessellation flag makes draws use patches; it is not compared.
    void UseProgram(GLuint program, bool hasTessellation = false);

    // Shader compilation and linking (ShaderCompileGLES.cpp). Stage indices:
    // 0 vertex, 1 tessellation control, 2 tessellation evaluation, 3
    // geometry, 4 fragment, 5 compute. Names 0 and -1 stand for no object; a
    // failed or deleted object's name becomes -1.
    GLuint CompileShader(int stage, const char* source);
    // True when the shader compiled; otherwise reports the source, the stage
    // and the driver's log, and deletes the shader.
    bool CheckShader(GLuint* shader);
    void DeleteShader(GLuint* shader);
    GLuint CreateProgram();
    // Attaches each non-zero stage in order; the caller links.
    GLuint CreateProgramWithShaders(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                    GLuint fragment);
    GLuint CreateComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    // True when the program linked; otherwise reports the link log and deletes it.
    bool CheckProgram(GLuint* program);
    // The current program is unbound first when it is this one.
    void DeleteProgram(GLuint* program);
    bool ProgramHasTessellation() const
    {
        return m_ProgramHasTessellation;
    }
    // Desktop levels only; wireframe also turns on line offsets.
    void SetPolygonMode(bool wireframe);
    // Bit n enables clip distance n; only where clip distances exist.
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(int count);
    void ActiveTexture(int unit);
    void BindTexture(int unit, GLuint texture, GLenum target);
    // Unbinds it wherever bound, deletes it, and sets the name to -1 (0 and -1 are ignored).
    void DeleteTexture(GLuint* texture);
    // An element-array binding that reaches the driver (a bind, or the
    // unbind of a deleted buffer) raises the device's state-dirty flag, so
    // its next draw sends the object's matrices again.
    void BindBuffer(GLESBufferBinding binding, GLuint buffer);
    void SetStateDirtyFlag(bool* flag)
    {
        m_StateDirtyFlag = flag;
    }
    GLuint GetBufferBinding(GLESBufferBinding binding) const
    {
        return m_Buffers[binding];
    }
    void DeleteBuffer(GLuint* buffer);
    // Buffer transfers bind through the given binding point and answer with
    // the GL target used.
    GLenum BindUploadBuffer(GLuint buffer, GLESBufferBinding binding);
    GLuint CreateBuffer(GLESBufferBinding binding, GLsizeiptr size, const void* data, GLenum usage);
    void BufferData(GLuint buffer, GLESBufferBinding binding, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length,
                         GLbitfield access);
    void UnmapBuffer(GLuint buffer, GLESBufferBinding binding);
    void FlushMappedBufferRange(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset,
                           GLsizeiptr size);
    // Zero-fills a range through a write mapping.
    void ClearBuffer(GLuint buffer, GLESBufferBinding binding, GLintptr offset, GLsizeiptr length);
    // Indexed bindings, shadowed per index.
    void BindUniformBufferBase(int index, GLuint buffer);
    void BindTransformFeedbackBufferBase(int index, GLuint buffer);
    void BindShaderStorageBufferBase(int index, GLuint buffer);
    void BindAtomicCounterBufferBase(int index, GLuint buffer);

    // ---- textures and samplers
    // The active unit's binding, by the per-unit rule.
    void BindTextureOnActiveUnit(GLuint texture, GLenum target);
    int GetActiveTextureUnit() const
    {
        return m_ActiveUnit;
    }
    // Per-unit rule; glBindSampler.
    void BindSampler(int unit, GLuint sampler);
    // A sampler object for a filter and three wraps (no mip filters: the
    // texture's mip state is its own), with anisotropy when above 0.
    GLuint CreateSamplerObject(int filter, int wrapU, int wrapV, int wrapW, int anisotropy);
    // 0 and -1 are ignored; the name becomes -1.
    void DeleteSamplerObject(GLuint* sampler);
    // Sampling parameters of the texture bound to `target` on the active unit.
    void ApplySamplerSettings(GLenum target, const GLESSamplingSettings& settings, bool sRGBDecode);
    void SetTextureSwizzle(GLenum target, const int sources[4]);
    // Levels allocated: levels smaller than one block are left out.
    int ComputeAllocatedLevels(GraphicsFormat format, int mipCount) const;
    GLuint GenTexture();
    // A new name with its storage allocated.
    GLuint CreateTexture(GLenum target, GraphicsFormat format, int mipCount, int width, int height, int depth);
    // Storage for every level: immutable where the format row asks for it,
    // image calls otherwise; a texture that already has immutable storage
    // keeps it. Answers the number of levels allocated.
    int AllocateTexture(GLuint texture, GLenum target, GraphicsFormat format, int mipCount, int width, int height,
                        int depth);
    // One whole level of one face (cube) or layer (arrays).
    void UploadTextureLevel(GLuint texture, GLenum target, int faceOrLayer, GraphicsFormat format, int level, int width,
                            int height, int depth, int imageSize, const void* data);
    void UploadTextureRegion(GLuint texture, GLenum target, GraphicsFormat format, int level, int x, int y, int z,
                             int width, int height, int depth, int imageSize, const void* data);
    void GenerateMipmaps(GLuint texture, GLenum target);
    // Texture-to-texture copy of `levelCount` levels of `sliceCount` slices
    // (layers, faces, or for 3D textures depth slices from z); the size is
    // that of the first level and halves with each further one. Nothing
    // happens where the context has no image copies.
    void CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceX, int sourceY, int sourceZ,
                          int sourceSlice, GLuint destination, GLenum destinationTarget, int destinationLevel,
                          int destinationX, int destinationY, int destinationZ, int destinationSlice, int width,
                          int height, int depth, int sliceCount, int levelCount);
    // Sparse storage whose size is a whole number of the format's pages,
    // with the mip tail committed; false after a report otherwise. The page
    // size and the number of levels before the mip tail are handed back
    // where asked.
    bool CreateSparseTexture(GLenum target, GraphicsFormat format, int mipCount, int width, int height,
                             int* pageWidth = nullptr, int* pageHeight = nullptr, int* sparseLevels = nullptr);
    void CommitTexturePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    // Debug labels by object type (0 to 9), where the driver has them.
    void SetObjectLabel(int objectType, GLuint name, const char* label);
    void GetObjectLabel(int objectType, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer);
    // Binds the texture to the buffer's contents in the format's layout.
    void AttachTextureBuffer(GLuint texture, GraphicsFormat format, GLuint buffer);
    // Whether the texture bound to `target` on the active unit already has
    // immutable storage (never, where texture storage is missing).
    bool HasImmutableStorage(GLenum target) const;
    // The GL context whose framebuffers and vertex arrays are bound now
    // (false, nothing recorded, for the dead identity).
    bool SetCurrentContext(uint64_t identity);
    uint64_t GetCurrentContext() const
    {
        return m_CurrentContext;
    }
    // New names, tagged with the current context.
    GLESContextName GenFramebuffer();
    GLESContextName GenVertexArray();
    // 0 draw, 1 read. A name made on another context binds as 0xFFFFFFFF;
    // a plain name is the current context's.
    void BindFramebuffer(int which, const GLESContextName& framebuffer);
    void BindFramebuffer(int which, GLuint framebuffer)
    {
        BindFramebuffer(which, GLESContextName{framebuffer, m_CurrentContext});
    }
    // The binding's name (as the current context knows it) and its tagged form.
    GLuint GetFramebufferBinding(int which) const
    {
        return ContextualName(m_Framebuffer[which]);
    }
    const GLESContextName& GetFramebufferBindingName(int which) const
    {
        return m_Framebuffer[which];
    }
    void DeleteFramebuffer(GLuint* framebuffer, GLuint fallback);
    // Deletes by the context rule; the handle becomes dead.
    void DeleteFramebuffer(GLESContextName* framebuffer, GLuint fallback);
    void BindVertexArray(const GLESContextName& vao);
    void BindVertexArray(GLuint vao)
    {
        BindVertexArray(GLESContextName{vao, m_CurrentContext});
    }
    bool IsVertexArray(const GLESContextName& vao) const;
    // The name GL is given for a tagged one: itself on its own context, 0
    // always, 0xFFFFFFFF from any other context.
    GLuint ContextualName(const GLESContextName& n) const
    {
        return n.name == 0 || n.context == m_CurrentContext ? n.name : GLuint(0xFFFFFFFFu);
    }
    void EnableVertexAttrib(int index);
    void DisableVertexAttrib(int index);
    // Points an attribute at the bound array buffer; sent only when the
    // attribute does not already read that buffer with this layout (a
    // driver redoes its vertex fetch after every change).
    void VertexAttribPointer(int index, GLint size, GLenum type, bool normalized, bool integer, GLsizei stride,
                             const void* offset);
    uint32_t GetEnabledVertexAttribs() const
    {
        return m_AttribMask;
    }
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);

    // ---- draws (16-bit indices; patches while the program has tessellation)
    void DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances);
    // Draws `count` vertices from 0 while transform feedback captures them
    // (transform-feedback skinning).
    void DrawArraysWithTransformFeedback(int topology, GLsizei count);
    // A non-zero base vertex goes through the base-vertex entry points where
    // they exist; elsewhere it is dropped (callers move the attributes instead).
    void DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, GLsizei instances);
    // The arguments buffer is bound through the draw-indirect shadow.
    void DrawArraysIndirect(int topology, GLuint buffer, uintptr_t byteOffset);
    void DrawElementsIndirect(int topology, GLuint buffer, uintptr_t byteOffset);
    void DispatchCompute(GLuint x, GLuint y, GLuint z);
    void DispatchComputeIndirect(GLuint buffer, uintptr_t byteOffset);

    // ---- clears, draw buffers, renderbuffers and blits
    // Nothing for an empty mask; `alphaOnly` writes alpha alone and leaves
    // every channel writable afterwards.
    void Clear(GLbitfield mask, const float color[4], bool alphaOnly, int stencil, float depth);
    // One buffer at desktop levels goes through the single-buffer call.
    void SetDrawBuffers(int count, const GLenum* buffers);
    // Multisampled where asked and supported; the binding is left at 0.
    GLuint CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height);
    // 0 and -1 are ignored; the name becomes -1.
    void DeleteRenderbuffer(GLuint* renderbuffer);
    // Copies a rectangle between framebuffers (kind: 0 colour, 1 depth,
    // 2 stencil, 3 colour and depth), scaling linearly where the sizes
    // differ; a multisampled source that cannot be resolved and scaled in
    // one step goes 1:1 into `intermediate` first. `readBuffer`: 0 none,
    // 1 keep the current one, 2 back, 3 to 10 colour attachments 0 to 7.
    // Bindings and the read buffer are restored afterwards.
    void BlitFramebuffer(GLuint source, int readBuffer, GLuint destination, GLuint intermediate, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                         int destinationWidth, int destinationHeight, int kind);
    // The same rectangle of two equal-sized framebuffers, where blits exist.
    void ResolveFramebuffer(GLuint source, int readBuffer, GLuint destination, int width, int height, int kind);

    // Sends the whole state to the driver and makes the shadow valid again;
    // binds `defaultFramebuffer` for drawing and `vao` as the vertex array.
    void InvalidateState(GLuint defaultFramebuffer, GLuint vao, int textureUnits, int vertexAttributes);
    bool IsCacheValid() const
    {
        return m_Valid;
    }

    // What the capabilities allow, taken once with the tables.
    struct Features
    {
        bool polygonMode = false, clipDistances = false, tessellation = false, samplerObjects = false;
        bool textureStorage = false, textures3D = false, mirrorOnce = false, sRGBDecode = false;
        bool shadowSamplers = false, mipBias = false, seamlessCubeMaps = false, compute = false;
        bool copyBuffers = false, indirectDraws = false, uniformBuffers = false, multisampleDesktop = false;
        bool framebufferBlit = false, scaledMultisampleBlit = false, multisampleRenderbuffers = false;
        bool mipMaxLevel = false, textureMaxLevel = false, atLeastES3 = false, sparseTextures = false;
        bool debugLabels = false, baseVertex = false;
        int maxAnisotropy = 1;
        int uniformBufferBindings = 0, shaderStorageBindings = 0, atomicCounterBindings = 0;
    };
    const Features& GetFeatures() const
    {
        return m_Features;
    }

private:
    GLenum FramebufferTarget(int which) const;
    GLenum DrawMode(int topology) const;
    // The active unit's binding, to be put back after a texture's own work.
    struct ActiveBinding
    {
        GLuint texture;
        GLenum target;
    };
    ActiveBinding BindForWork(GLuint texture, GLenum target);
    void RestoreBinding(const ActiveBinding& previous);

    GLESTranslation m_Translation;
    Features m_Features;
    bool m_ProgramHasTessellation = false;
    int m_PolygonMode = -1;
    uint32_t m_ClipDistances = 0;
    int m_PatchVertices = -1;
    GLuint m_Samplers[32] = {};
    GLuint m_TransformFeedbackBuffers[4] = {};
    GLuint m_ShaderStorageBuffers[24] = {};
    GLuint m_AtomicCounterBuffers[8] = {};
    int m_Level = 0;
    bool m_Valid = false;
    bool* m_StateDirtyFlag = nullptr;
    uint32_t m_CapMask = 0;
    GLenum m_DepthFunc = 0;
    int m_DepthMask = -1;
    int m_ColorMask = -1;
    GLenum m_BlendFunc[4] = {};
    GLenum m_BlendEquation[2] = {};
    int m_CullMode = -1;
    GLenum m_FrontFace = 0;
    float m_PolygonOffset[2] = {};
    const DeviceStencilState* m_StencilState = nullptr;
    int m_StencilRef = -1;
    GLuint m_Program = 0;
    int m_ActiveUnit = -1;
    GLuint m_Textures[32] = {};
    GLenum m_TextureTargets[32] = {};
    int m_TextureUnits = 0;
    GLuint m_Buffers[kGLBindingCount] = {};
    GLuint m_UniformBuffers[64] = {};
    GLESContextName m_Framebuffer[2] = {};
    GLESContextName m_VertexArray = {};
    uint64_t m_CurrentContext = 0;
    uint32_t m_AttribMask = 0;
    int m_VertexAttributes = 0;
    // What each attribute of the bound vertex array reads, where known.
    struct AttribSource
    {
        GLuint buffer;
        GLint size;
        GLenum type;
        GLsizei stride;
        const void* offset;
        bool normalized, integer;
    };
    AttribSource m_AttribSources[16] = {};
    uint32_t m_AttribSourcesKnown = 0;
    RectInt m_Viewport{-1, -1, -1, -1};
    RectInt m_Scissor{-1, -1, -1, -1};
};

// Drains the GL error queue, reporting each error with the context text;
// true when there was none.
bool CheckGLError(GLESApi& api, const char* context, const char* file, int line);

// GL values for the engine's enumerations (topology: quads as triangles).
GLenum TranslateTopologyGLES(int topology);
GLenum TranslateCompareFunction(int func);
GLenum TranslateBlendFactor(int factor);
GLenum TranslateBlendOp(int op);
GLenum TranslateStencilOp(int op);

// Blend operations 21 to 35 are the advanced equations.
constexpr int kBlendOpFirstAdvanced = 21;
constexpr int kBlendOpLastAdvanced = 35;

// The OpenGL ES form of a blend state: per target the four factors and the
// two equations as GL values, and flags (bit 0: an equation is min or max;
// bit 1: an advanced equation); blending is on when any target blends (or
// the targets blend separately).
struct GLESBlendState
{
    BlendStateDesc desc;
    struct Target
    {
        uint16_t srcColor, dstColor, srcAlpha, dstAlpha, colorEquation, alphaEquation, flags;
    } targets[8] = {};
    bool blendingEnabled = false;
};
void MakeBlendState(GLESBlendState& out, const BlendStateDesc& desc);

// The OpenGL ES form of a stencil state: compare function, pass, fail and
// depth-fail operations as GL values, front faces then back faces.
struct GLESStencilState
{
    StencilStateDesc desc;
    GLenum front[4] = {};
    GLenum back[4] = {};
};
void MakeStencilState(GLESStencilState& out, const StencilStateDesc& desc);

// The GLESApi the last GLESApi::Init started (null before).
GLESApi* GetGLESApi();
