/*
 * Ties engine render surfaces to the GL objects and Metal textures the shell hands over, and
 * carries the rendered image to the back buffer. The shared state holds the back buffer, the
 * current targets and, for each GL context, the bound framebuffers and a table from framebuffer
 * name to surfaces. On OpenGL ES the context is announced first, then surfaces are created and
 * their framebuffers registered, and only then is the back buffer set, because that step looks the
 * framebuffer up in the current context's table. A blit makes the back buffer the target and lets
 * the device draw into it, with a plain framebuffer copy as the OpenGL ES fallback.
 */
#include "engine/platform-ios/screen/RenderingSurfaceGlue.h"

#include "Classes/ShellApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/PresentGLES.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/CommandLine.h"
#include "engine/platform-ios/EngineSettingsAccess.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/textures/LowerResBlitTexture.h"
#include "platform/eagl/Context.h"
#include "platform/mtl/Texture.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <utility>

namespace
{
struct FramebufferEntry
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

// Framebuffer names belong to one GL context, so each context has its own bindings and its own
// table, keyed by framebuffer name.
struct ContextState
{
    uint32_t draw = 0;
    uint32_t read = 0;
    std::map<uint32_t, FramebufferEntry> framebuffers;
};

struct GlueState
{
    plat::eagl::Context* current = nullptr;
    std::map<plat::eagl::Context*, ContextState> contexts;
    RenderSurfaceGlueState pub{};
};

// The state is allocated on first use and not deleted at exit, so calls arriving during shutdown
// still find it.
GlueState& State()
{
    static GlueState* s_State = new GlueState();
    return *s_State;
}

// Looking up a context that has no entry yet creates one with both bindings 0 and an empty table.
// That includes the null context, so calls made before a context is set have a state to work on.
ContextState& Current()
{
    return State().contexts[State().current];
}

// The count raised here is lowered in EngineDestroySurface, so liveSurfaces stays right only when
// surfaces are freed through that function.
RenderSurfaceBase* NewSurface()
{
    ++State().pub.liveSurfaces;
    return NewWithLabel(RenderSurfaceBase, kMemGfxDevice);
}

// A null description gives a 0 by 0 surface with one sample. Sample counts of 0 and 1 both become
// 1, while 4 stays 4.
void Describe(RenderSurfaceBase* s, bool color, const RenderSurfaceDesc* desc)
{
    s->colorSurface = color;
    s->width = desc ? desc->width : 0;
    s->height = desc ? desc->height : 0;
    s->samples = desc && desc->samples > 1 ? desc->samples : 1;
}

// The framebuffer of a surface pair: a registered one, else a temporary
// one over the surface's texture or renderbuffer (deleted by the caller).
uint32_t FramebufferFor(const RenderSurfaceBase* s, bool* temporary)
{
    *temporary = false;
    if (uint32_t fb = LookUpFramebufferGLES(s))
        return fb;
    if (!s || (!s->glTexture && !s->glRenderbuffer))
        return 0;
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    // Bound directly and not through EngineBindFramebufferGLES: the cached read binding still
    // names the earlier framebuffer, which is what the copy in EngineBlitToBackBuffer binds again
    // afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    if (s->glTexture)
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glTexture, 0);
    else
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->glRenderbuffer);
    *temporary = true;
    return fb;
}
} // namespace

// A setting of -1 gives 0, 3 stays 3 and 8 gives 4.
int ClampAntiAliasingSamples(int setting)
{
    return setting < 0 ? 0 : setting > 4 ? 4 : setting;
}

// The list is in order of preference and the first usable entry decides. With wide support {3, 0}
// gives true and {0, 3} gives false; without it {3, 0} skips the 3 and gives false. Other codes
// are passed over, and an empty list gives false.
bool FirstSupportedGamutIsWide(const int32_t* gamuts, int count, bool wideSupported)
{
    for (int i = 0; i < count; ++i)
    {
        if (gamuts[i] == 0)
            return false;
        if (gamuts[i] == 3 && wideSupported)
            return true;
    }
    return false;
}

RenderSurfaceGlueState GetRenderSurfaceGlueState()
{
    return State().pub;
}

uint32_t LookUpFramebufferGLES(const RenderSurfaceBase* color)
{
    // Entries can be registered without a colour surface, and a null argument would otherwise
    // match one of them.
    if (!color)
        return 0;
    for (const auto& [fb, entry] : Current().framebuffers)
        if (entry.color == color)
            return fb;
    return 0;
}

namespace
{
plat::eagl::Context* s_MainSurfaceGLES = nullptr;
PresentObjectsGLES s_PresentObjects = {};
} // namespace

void ResetRenderSurfaceGlue()
{
    s_MainSurfaceGLES = nullptr;
    // Surfaces outlive the reset, so their count is carried over; starting again from 0 would take
    // it negative when they are destroyed later.
    const int64_t live = State().pub.liveSurfaces;
    State() = GlueState{};
    State().pub.liveSurfaces = live;
}

// ---------------------------------------------------------------- settings

extern "C" int EngineQualityAntiAliasing(int defaultValue)
{
    return ClampAntiAliasingSamples(ReadQualityAntiAliasing(defaultValue));
}

extern "C" bool EngineIsLinearColorSpace(void)
{
    return ReadEnginePlayerSettings().activeColorSpace == 1;
}

extern "C" bool EngineDisableDepthAndStencil(void)
{
    return ReadEnginePlayerSettings().disableDepthAndStencilBuffers;
}

extern "C" bool EngineMetalFramebufferOnly(void)
{
    return ReadEnginePlayerSettings().metalFramebufferOnly;
}

extern "C" bool EngineIsWideColorGamut(void)
{
    return GetActiveColorGamut() == 3;
}

extern "C" bool EngineIsColorGamutSupported(int32_t gamut)
{
    if (gamut == 0)
        return true;
    // The wide gamut needs a display generation that shows it and a device
    // whose capabilities allow it (none before the device starts); the
    // display is asked first.
    if (!ShellIsDeviceGenerationFlagged())
        return false;
    // Codes other than 0 and 3 are refused whatever the hardware. The device pointer is tested
    // before the capabilities are read.
    return gamut == 3 && GetGfxDevicePtr() && GetGfxCaps().supportsWideColorGamut;
}

extern "C" bool EngineHasGLESExtension(const char* name)
{
    // An empty name must be turned away here: its length of 0 would keep the search below from
    // moving forward.
    if (!name || !*name || HasCommandLineArgument("no-extensions"))
        return false;
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    // A hit counts only as a whole word, bounded by spaces or the ends of the list. Searching for
    // GL_EXT_a in "GL_EXT_ab GL_EXT_a" rejects the first hit, which is followed by b, and accepts
    // the second, which ends the string.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

extern "C" void EngineNotifyOrientationChanged(void)
{
    // The device finishes its queued commands before the interface turns.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishCommands();
}

// ---------------------------------------------------------------- surfaces

extern "C" RenderSurfaceBase* EngineCreateSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                                      uint32_t renderbuffer, uint32_t storageFormat,
                                                      const RenderSurfaceDesc* desc)
{
    // A surface passed in is refilled in place, so pointers held to it elsewhere stay valid. Only
    // a null one allocates and raises the live count.
    RenderSurfaceBase* s = surface ? surface : NewSurface();
    Describe(s, color, desc);
    s->api = OrvexSelectedRenderingAPI();
    s->glTexture = texture;
    s->glRenderbuffer = renderbuffer;
    s->storageFormat = storageFormat;
    return s;
}

extern "C" RenderSurfaceBase* EngineCreateSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* texture,
                                                       plat::mtl::Texture* resolveTexture,
                                                       const RenderSurfaceDesc* desc,
                                                       OrvexDisplaySurfaceBase* shellSurface)
{
    RenderSurfaceBase* s = surface ? surface : NewSurface();
    Describe(s, true, desc);
    // 4 is the code for Metal; the blit, the render target switch and the back buffer setup choose
    // their path by this field.
    s->api = 4;
    s->storageFormat = texture ? texture->pixelFormat() : 0;
    s->metalTexture = texture;
    s->metalResolveTexture = resolveTexture;
    // The blit gets its drawable texture through this link and then clears it, so the link has to
    // be set again before another drawable can be fetched that way.
    s->shellSurface = shellSurface;
    return s;
}

extern "C" RenderSurfaceBase* EngineCreateDepthSurfaceMetal(RenderSurfaceBase* surface, plat::mtl::Texture* depth,
                                                            plat::mtl::Texture* stencil, const RenderSurfaceDesc* desc)
{
    RenderSurfaceBase* s = surface ? surface : NewSurface();
    Describe(s, false, desc);
    s->api = 4;
    s->storageFormat = depth ? depth->pixelFormat() : 0;
    s->metalTexture = depth;
    s->metalStencilTexture = stencil;
    return s;
}

// Makes or strips a surface that has a size but no storage. A new one is made only for API codes
// 2, 3 and 4, otherwise the result is null; an existing one keeps the API code it has.
extern "C" RenderSurfaceBase* EngineCreateEmptySurface(RenderSurfaceBase* surface, bool color,
                                                       const RenderSurfaceDesc* desc)
{
    const int api = OrvexSelectedRenderingAPI();
    if (!surface)
    {
        if (api != 2 && api != 3 && api != 4)
            return nullptr;
        surface = NewSurface();
        surface->api = api;
    }
    // Storage-less: whatever it pointed at is forgotten (the shell owns it).
    surface->glTexture = surface->glRenderbuffer = 0;
    surface->metalTexture = surface->metalResolveTexture = surface->metalStencilTexture = nullptr;
    surface->shellSurface = nullptr;
    Describe(surface, color, desc);
    // Overrides what Describe took from the description, so a request for 4 samples still ends as
    // 1.
    surface->samples = 1;
    return surface;
}

// Drops the references the glue's state holds to the surface before freeing it, so that no later
// lookup returns a dangling pointer. Null is ignored.
extern "C" void EngineDestroySurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    GlueState& g = State();
    // Tables of all contexts are searched, since the surface may have been registered while
    // another one was current. An entry goes when the surface is either its colour or its depth;
    // the GL framebuffer itself is not deleted here.
    for (auto& [context, state] : g.contexts)
        for (auto it = state.framebuffers.begin(); it != state.framebuffers.end();)
            it = it->second.color == surface || it->second.depth == surface ? state.framebuffers.erase(it)
                                                                            : std::next(it);
    RenderSurfaceGlueState& p = g.pub;
    if (p.backBufferColor == surface)
        p.backBufferColor = nullptr;
    if (p.backBufferDepth == surface)
        p.backBufferDepth = nullptr;
    if (p.currentColor == surface)
        p.currentColor = nullptr;
    if (p.currentDepth == surface)
        p.currentDepth = nullptr;
    --p.liveSurfaces;
    DeleteWithLabel(surface, kMemGfxDevice);
}

// Takes the surfaces out of use without freeing them. The back buffer fields and the framebuffer
// tables still name them until EngineDestroySurface runs.
extern "C" void EngineDetachSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Waits until GL has finished the drawing already issued, which may still use these surfaces.
    // GL calls need a current context, so without one the wait is skipped.
    const int api = OrvexSelectedRenderingAPI();
    if ((api == 2 || api == 3) && plat::eagl::Context::Current())
        glFinish();
    // Every camera rendering into one of them loses that target.
    if (color)
        CameraTargetReleaseCheck(color, nullptr);
    if (depth)
        CameraTargetReleaseCheck(depth, nullptr);
    RenderSurfaceGlueState& p = State().pub;
    if (color && p.currentColor == color)
        p.currentColor = nullptr;
    if (depth && p.currentDepth == depth)
        p.currentDepth = nullptr;
}

// Records the targets for both APIs, but touches GL only for a colour surface of API 2 or 3. If
// that surface has no framebuffer registered in the current context, the binding and viewport stay
// as they were.
extern "C" void EngineSetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderSurfaceGlueState& p = State().pub;
    p.currentColor = color;
    p.currentDepth = depth;
    if (!color || (color->api != 2 && color->api != 3))
        return;
    if (uint32_t fb = LookUpFramebufferGLES(color))
    {
        EngineBindFramebufferGLES(0, fb);
        glViewport(0, 0, color->width, color->height);
    }
}

// ---------------------------------------------------------------- OpenGL ES state

extern "C" void EngineRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    // A surface rebuilt with a new framebuffer leaves no entry naming the old
    // one, which the shell has deleted.
    auto& framebuffers = Current().framebuffers;
    // The extra test on color means that registering without a colour surface removes nothing.
    // With this pass, a colour surface has at most one entry per context, so LookUpFramebufferGLES
    // has a single answer.
    for (auto it = framebuffers.begin(); it != framebuffers.end();)
        it = it->second.color == color && color ? framebuffers.erase(it) : std::next(it);
    // Assigning by name also replaces an old entry when GL hands out a deleted framebuffer's name
    // again.
    framebuffers[framebuffer] = {color, depth};
}

// Skips the GL call when the cache says the framebuffer is already bound. Code that binds directly
// must therefore put the cached names back, or a later call here would wrongly be skipped. Target
// 1 is the read binding, any other value the draw binding.
extern "C" void EngineBindFramebufferGLES(int target, uint32_t framebuffer)
{
    ContextState& c = Current();
    uint32_t& bound = target == 1 ? c.read : c.draw;
    if (bound == framebuffer)
        return;
    glBindFramebuffer(target == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
    bound = framebuffer;
}

extern "C" void EngineSetCurrentContextGLES(plat::eagl::Context* context)
{
    GlueState& g = State();
    g.current = context;
    // With no context there is nothing to query. The states of the other contexts are kept for
    // when they become current again.
    if (!context)
        return;
    // A context the cache has not seen (or one made at a freed context's
    // address) starts from what GL says is bound.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    // Only the two bindings are refreshed; framebuffers already registered for this context stay
    // in its table.
    ContextState& c = g.contexts[context];
    c.draw = uint32_t(draw);
    c.read = uint32_t(read);
}

// ---------------------------------------------------------------- back buffer

extern "C" void EngineSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderSurfaceGlueState& p = State().pub;
    p.backBufferColor = color;
    p.backBufferDepth = depth;
    // The framebuffer has to be registered in the current context before this call, otherwise 0 is
    // stored. Metal surfaces have no framebuffer name and store 0 too.
    p.backBufferFramebuffer = color && color->api != 4 ? LookUpFramebufferGLES(color) : 0;
    if (color)
        EngineScreenSizeChanged(color->width, color->height);
    EngineSetRenderTargets(color, depth);
    // A (re)created Metal surface starts a frame on it: the frame number
    // moves on and the first pass clears the new back buffer.
    if (color && color->api == 4)
        if (auto* metal = dynamic_cast<GfxDeviceMetal*>(GetRealGfxDevicePtr()))
            metal->BeginFrameTarget(color, depth);
}

extern "C" void EngineBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!source || !color)
        return;
    RenderSurfaceGlueState& p = State().pub;
    p.blitWidth = source->width;
    p.blitHeight = source->height;
    const bool metal = source->api == 4;
    // A 1000 by 500 source gives 0.001 and 0.002, or 0.001 and -0.002 on Metal. An empty dimension
    // gives 0 instead of a division by zero.
    p.blitTexelX = source->width > 0 ? 1.0f / float(source->width) : 0.0f;
    p.blitTexelY = source->height > 0 ? (metal ? -1.0f : 1.0f) / float(source->height) : 0.0f;
    ++p.blits;
    // The blit texture shows the rendered surface: its size and texel size.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen)
        screen->GetLowerResBlitTexture().TakeSource(source->width, source->height, metal);
    // The back buffer becomes the current target before anything is drawn, and it remains the
    // target after the blit.
    EngineSetRenderTargets(color, depth);
    if (metal)
    {
        // The drawable's texture when the target keeps a shell surface (the
        // link is used once), else the target's own texture.
        void* target = color->metalTexture;
        if (color->shellSurface)
        {
            target = ShellGetNextDrawableTexture(static_cast<OrvexDisplaySurfaceBase*>(color->shellSurface));
            color->shellSurface = nullptr;
        }
        p.lastBlitTarget = target;
        // The device draws the rendered surface over it (the final blit).
        if (IsGfxDeviceCreated())
            if (auto* metal = dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()))
                metal->BlitToTexture(source, static_cast<plat::mtl::Texture*>(target));
        return;
    }
    // OpenGL ES: the device's presenting blitter draws the rendered surface
    // through the blit texture; without a device (or for a surface with no
    // texture of its own) a filtered copy of it goes over the target, with
    // the cached bindings restored afterwards.
    if (screen && IsGfxDeviceCreated() &&
        PresentBlitGLES(GetRealGfxDevicePtr(), source, screen->GetLowerResBlitTexture().GetTextureID()))
        return;
    bool tempRead = false;
    const uint32_t readFb = FramebufferFor(source, &tempRead);
    const uint32_t drawFb = LookUpFramebufferGLES(color);
    // The target has to have a registered framebuffer, as none is made for it. Without both ends
    // nothing is copied, and a temporary framebuffer is still deleted.
    if (!readFb || !drawFb)
    {
        if (tempRead)
            glDeleteFramebuffers(1, &readFb);
        return;
    }
    ContextState& c = Current();
    // These binds leave the cache untouched on purpose: c keeps the names to restore after the
    // copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFb);
    // Equal sizes map pixel to pixel and need no filter. A 640 by 360 source going to a 1280 by
    // 720 target is scaled with linear filtering.
    glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, color->width, color->height, GL_COLOR_BUFFER_BIT,
                      source->width == color->width && source->height == color->height ? GL_NEAREST : GL_LINEAR);
    if (tempRead)
        glDeleteFramebuffers(1, &readFb);
    // Restoring comes after the deletion, because deleting a bound framebuffer makes GL fall back
    // to binding 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.draw);
}

// Null without a device and also when the device is not a Metal one, since the pointer cast then
// fails quietly.
extern "C" plat::mtl::CommandBuffer* EngineGetCurrentMetalCommandBuffer(void)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    auto* metal = dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice());
    return metal ? metal->CurrentCommandBuffer() : nullptr;
}

extern "C" bool EngineBeforePresentHook(void)
{
    // No render-plugin module interface is installed in this system.
    return false;
}

extern "C" void EngineAfterPresentHook(void) {}

// ---------------------------------------------------------------- the device's OpenGL ES context

PresentObjectsGLES& GetPresentObjectsGLES()
{
    return s_PresentObjects;
}

// Success depends on the main context alone; a missing display surface only changes which context
// is made current.
extern "C" bool EngineInitGLESContext(int)
{
    plat::eagl::Context* mainContext = ShellGetMainEAGLContext();
    ShellInitRendering();
    s_MainSurfaceGLES = ShellGetMainDisplaySurfaceGLES();
    if (!s_MainSurfaceGLES)
        s_MainSurfaceGLES = ShellGetMainDisplaySurfaceGLESForContext();
    // Before any display surface exists the main context itself is current.
    ShellMakeEAGLContextCurrent(s_MainSurfaceGLES ? s_MainSurfaceGLES : mainContext);
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RefreshCameraAspects();
    // Cleared without deleting: names left from an earlier start mean nothing in a new context,
    // where they could belong to other objects.
    s_PresentObjects = {};
    return mainContext != nullptr;
}

extern "C" bool EngineMainSurfaceGLES(void)
{
    if (!s_MainSurfaceGLES)
        s_MainSurfaceGLES = ShellGetMainDisplaySurfaceGLESForContext();
    // The display surface's context is preferred and the main one is the fallback. When neither
    // exists, the thread's current context is left alone.
    plat::eagl::Context* context = s_MainSurfaceGLES ? s_MainSurfaceGLES : ShellGetMainEAGLContext();
    if (context)
        ShellMakeEAGLContextCurrent(context);
    return true;
}

extern "C" void EngineClearCurrentContextGLES(void)
{
    ShellMakeEAGLContextCurrent(nullptr);
}

// The context that owns these objects must be current, because GL deletes names in whichever
// context is current.
extern "C" void EngineReleasePresentObjectsGLES(void)
{
    if (s_PresentObjects.program)
        glDeleteProgram(s_PresentObjects.program);
    for (uint32_t& buffer : s_PresentObjects.buffers)
        if (buffer)
            glDeleteBuffers(1, &buffer);
    // Zeroed names make a second call harmless, as both kinds of delete are skipped for 0.
    s_PresentObjects = {};
}

// Hands the targets to the device without writing them to the glue's own record, unlike
// EngineSetRenderTargets. Does nothing until a device exists.
extern "C" void EngineSetDrawableTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!IsGfxDeviceCreated())
        return;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    // Through the threaded client when one drives the device.
    if (auto* metal = dynamic_cast<GfxDeviceMetal*>(&GetGfxDevice()))
        metal->SetRenderTargetsWithClear(setup, nullptr, nullptr);
    else
        GetGfxDevice().SetRenderTargets(setup);
}
