#pragma once
// Framebuffer objects for render targets: one per distinct attachment
// combination, cached per GL context (framebuffers and vertex arrays are
// not shared between contexts). A surface destroyed while another context
// is current has its framebuffers in the other contexts taken apart when
// those contexts are next made current.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "engine/core/containers/dynamic_array.h"

// What a framebuffer is made of: the attachments' GL objects, mip level, layer and face.
struct FramebufferKeyGLES
{
    int32_t colorCount = 0;
    int32_t colorTexture[8] = {};
    uint32_t colorRenderbuffer[8] = {};
    // The GL texture of a surface that has no texture id.
    uint32_t colorTextureName[8] = {};
    bool hasDepth = false;
    int32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = -1;

    static FramebufferKeyGLES FromSetup(const RenderTargetSetup& setup);
    bool operator<(const FramebufferKeyGLES& o) const;
    bool operator==(const FramebufferKeyGLES& o) const { return !(*this < o) && !(o < *this); }
    bool Uses(const struct SurfaceObjectsGLES& objects) const;
};

// The GL objects that identify a surface in framebuffer keys.
struct SurfaceObjectsGLES
{
    int32_t textureID;
    uint32_t renderbuffer;
    uint32_t textureName;
    static SurfaceObjectsGLES Of(const RenderSurfaceBase& surface)
    {
        return {surface.textureID, surface.glRenderbuffer, surface.textureID ? 0u : surface.glTexture};
    }
};

constexpr uint32_t kSurfaceFlagFailed = kSurfaceCreateNeverUsed;

// The texture record a colour or depth surface is sampled as.
struct FramebufferTextureInfoGLES
{
    GLuint name;
    GLenum target;
    int32_t mipCount;
};
// A setup of one colour surface (none without it) and a depth surface, at
// mip 0, cube face -1, depth slice 0, with no flags or actions.
RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Looks a surface's texture up (false when it has none).
using FramebufferTextureLookupGLES = bool (*)(void* user, int32_t textureID, FramebufferTextureInfoGLES* info);

class FramebufferManagerGLES
{
public:
    FramebufferManagerGLES(GLESApi& api, FramebufferTextureLookupGLES lookup, void* user);
    ~FramebufferManagerGLES();

    // The cached framebuffer for the setup, made on first use.
    GLuint GetFramebuffer(const RenderTargetSetup& setup);
    GLuint GetFramebufferForColor(RenderSurfaceBase* color);
    GLuint GetFramebufferForDepth(RenderSurfaceBase* depth);
    // Keeps a framebuffer made elsewhere (the platform's) under the setup's
    // key; the manager drops it from the cache but never deletes it.
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer);
    // Takes apart (deletes) every framebuffer of this context that uses the surface.
    void DestroySurface(const RenderSurfaceBase* surface);
    // For a context that is not current: its framebuffers using the surface
    // go when ProcessDeletionQueues runs with the context current.
    void QueueSurfaceDeletion(const RenderSurfaceBase* surface);
    void ProcessDeletionQueues();
    // Deletes every cached framebuffer (the context must be current).
    void Destroy();
    // The GL framebuffer to fall back on when a bound one is deleted.
    void SetDefaultFramebuffer(GLuint framebuffer) { m_DefaultFramebuffer = framebuffer; }
    // The context's own blitter (its program is made on first use, alpha kept).
    BlitterGLES& GetBlitter() { return m_Blitter; }

    size_t GetCachedCount() const { return m_Entries.size(); }
    size_t GetQueuedCount() const { return m_Queued.size(); }

    // ---- the target state. Three setups: the default one (the back buffer,
    // two placeholder surfaces until it is known), the active one (the last
    // activated; its framebuffer made then) and the bound one (copied from
    // the default or the active one when its framebuffer is bound). A
    // changed target is applied lazily (ApplyPending), as are viewport and
    // scissor while it waits.
    enum WhichSetup
    {
        kDefaultSetup = 0,
        kActiveSetup = 1,
        kBoundSetup = 2,
    };
    // Copies of the two records become the default setup, with `framebuffer`
    // registered for it as the default framebuffer.
    void SetDefaultSurfaces(const RenderSurfaceBase& color, const RenderSurfaceBase& depth, GLuint framebuffer);
    // The same with a framebuffer made for the pair.
    void SetDefaultSurfacesNewFramebuffer(const RenderSurfaceBase& color, const RenderSurfaceBase& depth);
    // The placeholders start again for the default framebuffer: the bound
    // framebuffer is what GL has bound, the sent viewport and scissor are
    // forgotten, the target is repaired and the deletion queues processed.
    void ResetDefaultSurfaces(RenderSurfaceBase** color, RenderSurfaceBase** depth);
    // With `dontCare`, colour 0 and the depth of that setup get load hint 2
    // (and the setup's actions 2) first; then it is activated.
    void SetTarget(int which, bool dontCare);
    // Leaves the bound target (its store-hint-3 attachments invalidated),
    // makes `setup` the active one, asks for (0, 0, width, height) of its
    // colour 0 and gets its framebuffer; the binding waits for ApplyPending.
    void Activate(const RenderTargetSetup& setup);
    // Binds the default (0) or active (1) setup's framebuffer for drawing,
    // with the requested viewport and scissor.
    void Bind(int which);
    // While the target waits: binds the active setup, generates the mipmaps
    // the previous target left pending, queues the automatic-mip surfaces
    // of this one, and invalidates or clears its don't-care attachments as
    // the capabilities ask.
    void ApplyPending();
    bool NeedsApply() const { return m_NeedsApply; }
    // False once a surface of the active setup was destroyed (until repaired).
    bool IsActiveValid() const { return m_ActiveValid; }
    // Stored; sent now unless the target waits (sent only when it differs
    // from what was sent last).
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // Something else bound a framebuffer: the next apply reaches GL in full.
    void MarkTargetChanged();
    // Bits 0 colour, 1 depth, 2 stencil, for the attachments the bound target has.
    void Clear(uint32_t which, const float color[4], int stencil, float depth);
    // On the bound framebuffer and setup; a separate stencil goes alone, first.
    void InvalidateAttachments(const bool* colors, bool depth, bool separateStencil);
    void InvalidateDefaultDepthStencil(bool onlyWhenBound, bool separateStencil);
    // Store hint 3 (or 0 without invalidation) when the surface is part of
    // the active setup, load hint 2.
    void MarkSurfaceDiscard(RenderSurfaceBase* surface);
    const RenderTargetSetup& GetSetup(int which) const
    {
        return which == kDefaultSetup ? m_Default : which == kActiveSetup ? m_Active : m_Bound;
    }
    RenderSurfaceBase* GetPlaceholderColor() { return &m_PlaceholderColor; }
    RenderSurfaceBase* GetPlaceholderDepth() { return &m_PlaceholderDepth; }
    GLuint GetBoundFramebuffer() const { return m_BoundFramebuffer.name; }
    GLuint GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    // The device's list of surfaces whose mips the next applied target
    // generates, and how it generates them.
    void SetPendingMipmaps(dynamic_array<RenderSurfaceBase*>* list, void (*generate)(void* user, RenderSurfaceBase*))
    {
        m_PendingMipmaps = list;
        m_GenerateMips = generate;
    }

private:
    void SendViewportAndScissor();
    void RemoveFromSetups(const RenderSurfaceBase* surface);
    void FinishBound();
    void ResetPlaceholders();
    struct Entry
    {
        FramebufferKeyGLES key;
        GLESContextName framebuffer;
        // Made here (deleted here); a registered one belongs to its maker.
        bool owned = true;
    };
    size_t FindEntry(const FramebufferKeyGLES& key) const;
    GLESContextName Make(const RenderTargetSetup& setup);
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceBase* surface, GLenum attachment,
                       const FramebufferTextureInfoGLES& texture);
    void TakeApart(const SurfaceObjectsGLES& objects);

    GLESApi& m_Api;
    FramebufferTextureLookupGLES m_Lookup;
    void* m_User;
    GLuint m_DefaultFramebuffer = 0;
    BlitterGLES m_Blitter;
    // Sorted by key: a setup costs one binary search.
    dynamic_array<Entry> m_Entries;
    dynamic_array<SurfaceObjectsGLES> m_Queued;

    RenderSurfaceBase m_PlaceholderColor;
    RenderSurfaceBase m_PlaceholderDepth;
    RenderTargetSetup m_Default, m_Active, m_Bound;
    GLESContextName m_ActiveFramebuffer;
    GLESContextName m_BoundFramebuffer{0, uint64_t(-1)};
    // As requested; the API layer's cache holds what was last sent.
    RectInt m_Viewport{}, m_Scissor{};
    bool m_NeedsApply = true;
    bool m_ActiveValid = true, m_BoundValid = true;
    dynamic_array<RenderSurfaceBase*>* m_PendingMipmaps = nullptr;
    void (*m_GenerateMips)(void* user, RenderSurfaceBase*) = nullptr;
};

// One GL context's own objects.
struct ContextDataGLES
{
    void* identity;
    FramebufferManagerGLES* framebuffers;
    GLESContextName vertexArray;
};

class ContextTableGLES
{
public:
    ContextTableGLES(GLESApi& api, FramebufferTextureLookupGLES lookup, void* user);
    ~ContextTableGLES();

    // Makes the context with this identity the current one (its record is
    // made on first use; the first context ever seen is the main one) and
    // takes apart framebuffers queued for it while it was not current.
    // Identity 1 stands for the main context. The caller resynchronises the state cache.
    ContextDataGLES* MakeCurrent(void* identity);
    ContextDataGLES* GetCurrent() const { return m_Current; }
    void* GetMainIdentity() const { return m_Main ? m_Main->identity : nullptr; }
    FramebufferManagerGLES& GetFramebufferManager() const { return *m_Current->framebuffers; }
    // The current context's vertex array, made again when the context lost it.
    GLuint GetVertexArray();
    // The current context takes apart its framebuffers of the surface; the others queue them.
    void DestroySurface(const RenderSurfaceBase* surface);
    // Device shutdown: the current context's objects are deleted; those of
    // other contexts go with their contexts.
    void ReleaseAll();
    // After a lost context: every record goes with its framebuffer cache,
    // no GL name deleted (they died with the context); the next MakeCurrent
    // makes a fresh record, the first of them the main one.
    void DropAll();
    size_t GetContextCount() const { return m_Records.size(); }

private:
    GLESApi& m_Api;
    FramebufferTextureLookupGLES m_Lookup;
    void* m_User;
    dynamic_array<ContextDataGLES*> m_Records;
    ContextDataGLES* m_Current = nullptr;
    ContextDataGLES* m_Main = nullptr;
};
