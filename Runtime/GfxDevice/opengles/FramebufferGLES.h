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

private:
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
    size_t GetContextCount() const { return m_Records.size(); }

private:
    GLESApi& m_Api;
    FramebufferTextureLookupGLES m_Lookup;
    void* m_User;
    dynamic_array<ContextDataGLES*> m_Records;
    ContextDataGLES* m_Current = nullptr;
    ContextDataGLES* m_Main = nullptr;
};
