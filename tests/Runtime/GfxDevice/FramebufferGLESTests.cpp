// Framebuffer objects per render target and per GL context, counted through
// the swappable resolver and checked by the pixels they hold.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlHost.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{
// The counters and lists here are process-wide and outlive a test, so a test zeroes the one it
// needs right before the step it measures and then compares against an absolute number. This one
// adds up framebuffer names, not calls: one glGenFramebuffers for two names raises it by 2.
int g_GenFramebuffers = 0;
int g_DeleteFramebuffers = 0;
// The entry point that CountGen passes its call on to. It is called without a null check, so it
// has to be filled before the wrapper can run; kCounted pairs each such pointer with its wrapper
// for that purpose.
PFNGLGENFRAMEBUFFERSPROC g_Gen = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC g_Delete = nullptr;
int g_Invalidates = 0;
// Length of the latest attachment list only. It is meaningful just after a step that raised
// g_Invalidates, since nothing sets it back to 0 between cases.
GLsizei g_InvalidatedCount = 0;
PFNGLINVALIDATEFRAMEBUFFERPROC g_Invalidate = nullptr;
// One inner list per call, in call order, so a test can tell one call naming two attachments from
// two calls naming one each.
std::vector<std::vector<GLenum>> g_InvalidatedLists;
// Stands in for the driver's function, so it needs the GL calling convention and the exact
// signature. It still makes the real invalidation, unlike RecordInvalidate further down, which
// only notes the list.
void GL_APIENTRY CountInvalidate(GLenum target, GLsizei n, const GLenum* attachments)
{
    ++g_Invalidates;
    g_InvalidatedCount = n;
    // Builds the inner vector from the pointer range, which copies the values: the caller's array
    // need only live as long as this call.
    g_InvalidatedLists.emplace_back(attachments, attachments + n);
    g_Invalidate(target, n, attachments);
}
void GL_APIENTRY CountGen(GLsizei n, GLuint* names)
{
    // Counted before the call and by n, so the total says how many names were asked for, whatever
    // values the driver writes back.
    g_GenFramebuffers += n;
    g_Gen(n, names);
}
void GL_APIENTRY CountDelete(GLsizei n, const GLuint* names)
{
    // A name counts once for each time it is passed in. The tests use this to tell a framebuffer
    // taken apart at once from one whose deletion is still waiting for its context.
    g_DeleteFramebuffers += n;
    g_Delete(n, names);
}
// The masks as they reached GL, after the device or manager has dropped the buffers a target
// lacks. That makes the list a check on the filtering and not on what the test asked for.
std::vector<GLbitfield> g_ClearMasks;
PFNGLCLEARPROC g_Clear = nullptr;
void GL_APIENTRY RecordClear(GLbitfield mask)
{
    g_ClearMasks.push_back(mask);
    g_Clear(mask);
}
// The rectangles that really got to GL, as x, y, width, height. A viewport that is stored for
// later or dropped as unchanged leaves no entry, which is what the lazy-binding test looks for.
std::vector<std::array<GLint, 4>> g_Viewports;
PFNGLVIEWPORTPROC g_Viewport = nullptr;
void GL_APIENTRY RecordViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    g_Viewports.push_back({x, y, width, height});
    g_Viewport(x, y, width, height);
}
// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glClear", WrapInto<g_Clear, &RecordClear>},
    {"glViewport", WrapInto<g_Viewport, &RecordViewport>},
    {"glGenFramebuffers", WrapInto<g_Gen, &CountGen>},
    {"glInvalidateFramebuffer", WrapInto<g_Invalidate, &CountInvalidate>},
    {"glDeleteFramebuffers", WrapInto<g_Delete, &CountDelete>},
};

// Stays 0, so BackBufferHook reports framebuffer 0. That name can be used in whichever context is
// current, whereas the name of a framebuffer object made in the main context would mean nothing in
// a second one.
uint32_t s_BackBuffer = 0;
// Installed as getBackBufferGLES while a second context is current. It writes through all three
// pointers unconditionally, so the caller must pass valid ones.
bool BackBufferHook(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_BackBuffer;
    *width = *height = kBackBufferSize;
    return true;
}

// Shared base of the device tests here. It puts the counting entry points into the device's
// function table and offers short ways to make a target, describe it and force it to be bound.
class FramebufferGLESTest : public GLESFrameTest
{
protected:
    // Overrides the base fixture's choice of resolver, so that the device loads its GL functions
    // with the kCounted wrappers in place of the five entries named there.
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    RenderSurfaceBase* Target(TextureID id, int size = 16)
    {
        // The surface belongs to the device until the test hands it to DestroyRenderSurface. With
        // the default size it is a plain 16 by 16 colour target backed by the texture id, with no
        // mip chain and no depth.
        return device().CreateRenderColorSurface(id, size, size, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    }
    // A target is bound by its first use (here a clear of nothing).
    void BindTarget() { device().Clear(0, kBlack, 1.0f, 0); }
    // Fills in colour slot 0 and the mip level and leaves the rest at the struct's defaults. A
    // test that needs depth, a slice, a face or flags sets them on the returned copy. The setup
    // only points at the surface, which must outlive its use.
    static RenderTargetSetup Setup(RenderSurfaceBase* color, int mip = 0)
    {
        RenderTargetSetup s;
        s.color[0] = color;
        s.mipLevel = mip;
        return s;
    }
};

// Uses TEST and not the fixture: the key is computed from plain structs alone, so made-up texture
// and renderbuffer numbers are enough and no GL call is needed.
TEST(FramebufferKeyGLES, KeysFollowTheAttachmentsLevelLayerAndFace)
{
    RenderSurfaceBase a, b, depth;
    a.textureID = 21;
    b.textureID = 22;
    depth.colorSurface = false;
    // This surface is identified by a renderbuffer and not by a texture, so the key has to take
    // both kinds of object into account for the depth case and the Uses checks below to hold.
    depth.glRenderbuffer = 7;
    RenderTargetSetup base;
    base.color[0] = &a;
    const FramebufferKeyGLES k = FramebufferKeyGLES::FromSetup(base);
    struct Case
    {
        const char* what;
        RenderTargetSetup setup;
        bool same;
    };
    // Each variant begins as a copy of base and then differs in one respect, so a failing case
    // points straight at the part of the setup the key ignores. The unchanged copy must compare
    // equal, which rules out a comparison that always says different.
    RenderTargetSetup other = base, mip = base, slice = base, face = base, withDepth = base, failed = base, two = base;
    other.color[0] = &b;
    mip.mipLevel = 2;
    slice.depthSlice = 3;
    face.cubemapFace = 5;
    withDepth.depth = &depth;
    // Both changes are needed for one difference: the count says how many slots are in use, and
    // slot 1 then has to hold a surface.
    two.colorCount = 2;
    two.color[1] = &b;
    const Case cases[] = {
        {"the same setup", base, true},      {"another texture", other, false},
        {"another mip level", mip, false},   {"another layer", slice, false},
        {"another cube face", face, false},  {"a depth surface added", withDepth, false},
        {"two colour surfaces", two, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramebufferKeyGLES::FromSetup(c.setup) == k, c.same) << c.what;

    // A setup whose only colour surface failed has no colour attachment.
    RenderSurfaceBase broken = a;
    // The surface is a copy of a, texture 21 included, so the flag alone is what makes the key
    // leave it out and report 0 colour attachments.
    broken.flags = kSurfaceFlagFailed;
    failed.color[0] = &broken;
    EXPECT_EQ(FramebufferKeyGLES::FromSetup(failed).colorCount, 0);
    // Uses tells whether a key refers to the GL objects of a given surface. Renderbuffer 7 is in
    // the key built with depth and absent from k, so the answers must be true and false.
    SurfaceObjectsGLES objects = SurfaceObjectsGLES::Of(depth);
    EXPECT_TRUE(FramebufferKeyGLES::FromSetup(withDepth).Uses(objects));
    EXPECT_FALSE(k.Uses(objects));
}

TEST_F(FramebufferGLESTest, EachRenderTargetGetsOneCachedFramebuffer)
{
    const TextureID ta = GfxDevice::CreateTextureID(), tb = GfxDevice::CreateTextureID();
    RenderSurfaceBase* a = Target(ta);
    RenderSurfaceBase* b = Target(tb);
    // Zeroed after both surfaces exist, so that only framebuffers made for render targets are
    // counted.
    g_GenFramebuffers = 0;
    device().SetRenderTargets(Setup(a));
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().SetRenderTargets(Setup(b));
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    // One framebuffer for a and one for b. The clears were needed for the colours; the number
    // itself already rises when a target is set, as the mip-level step below shows.
    EXPECT_EQ(g_GenFramebuffers, 2);
    // Switching back and forth reuses both.
    for (int i = 0; i < 3; ++i)
    {
        // Each round returns to a target painted earlier and reads it without clearing again. Red
        // from a and green from b prove that the cached framebuffer still leads to the right
        // texture, which a count alone could not show.
        device().SetRenderTargets(Setup(a));
        EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
        device().SetRenderTargets(Setup(b));
        EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    }
    EXPECT_EQ(g_GenFramebuffers, 2);
    // The same surface at another mip level is another framebuffer.
    device().SetRenderTargets(Setup(a, 1));
    // No clear, draw or read came after setting this target, yet the count is already 3. Looking
    // up or making the framebuffer happens when the target is set; only the binding waits for the
    // first use.
    EXPECT_EQ(g_GenFramebuffers, 3);
    // The three entries are a at level 0, b at level 0 and a at level 1. The back buffer's
    // framebuffer is not among them.
    EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), 3u);

    // Destroying a surface takes apart exactly its framebuffers.
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    // The back buffer was made the target first, because destroying the active target takes
    // another path with a warning. The counter then sees just the deletions caused by the surface.
    g_DeleteFramebuffers = 0;
    device().DestroyRenderSurface(a);
    // Surface a had two framebuffers, for levels 0 and 1, and both go. Of three cached entries one
    // remains, the one for b.
    EXPECT_EQ(g_DeleteFramebuffers, 2);
    EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), 1u);
    device().DestroyRenderSurface(b);
}

// A framebuffer takes the label its attachments share; differing labels leave it unlabelled.
TEST_F(FramebufferGLESTest, AFramebufferTakesTheLabelAllItsAttachmentsCarry)
{
    // The label is read back from GL itself, so the test needs the capability and also the query
    // function, which may be null; without either it is skipped.
    GLESApi& api = device().GetApi();
    if (!GetGfxCaps().gles.hasDebugLabel || !api.glGetObjectLabel)
        GTEST_SKIP() << "no debug labels";
    struct Case
    {
        const char* what;
        const char* colorLabel;
        const char* depthLabel; // null: no depth surface
        const char* expected;
    };
    const Case cases[] = {
        {"colour and depth alike", "shadow map", "shadow map", "shadow map"},
        {"colour and depth differ", "shadow map", "scene depth", ""},
        {"colour only", "bloom", nullptr, "bloom"},
    };
    for (const Case& c : cases)
    {
        // Fresh surfaces are made for each case, so no framebuffer or label from the case before
        // can be found in the cache.
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* color = Target(id);
        // The colour label is given through the texture id. The depth surface below is created
        // without a texture and so gets its label through the surface; the framebuffer has to
        // bring the two together.
        device().SetTextureName(id, c.colorLabel);
        RenderSurfaceBase* depth = nullptr;
        if (c.depthLabel)
        {
            depth =
                device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
            device().SetRenderSurfaceName(depth, c.depthLabel);
        }
        RenderTargetSetup setup = Setup(color);
        setup.depth = depth;
        device().SetRenderTargets(setup);
        // The clear is the first use that binds the target. Without it the binding queried next
        // would still be that of the previous target.
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        GLint framebuffer = 0;
        api.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        // Framebuffer 0 is not an object that glGetObjectLabel could be asked about, so the case
        // stops here if no framebuffer object is bound.
        ASSERT_NE(framebuffer, 0) << c.what;
        char text[128] = {};
        GLsizei length = 0;
        api.glGetObjectLabel(GL_FRAMEBUFFER, GLuint(framebuffer), sizeof text, &length, text);
        // GL reports the length without the terminating zero, and 0 for an object that has no
        // label. The differing pair, "shadow map" and "scene depth", therefore has to compare
        // equal to the empty string.
        EXPECT_EQ(std::string(text, size_t(length)), c.expected) << c.what;
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        device().DestroyRenderSurface(color);
        if (depth)
            device().DestroyRenderSurface(depth);
    }
}

// Without rendering to other mip levels a framebuffer for level 1 or 2
// attaches level 0 and warns, once for each framebuffer made.
TEST_F(FramebufferGLESTest, MipLevelsTheDeviceCannotRenderToFallBackToLevelZero)
{
    const TextureID id = GfxDevice::CreateTextureID();
    RenderSurfaceBase* mipped =
        device().CreateRenderColorSurface(id, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, kSurfaceCreateMipmap);
    ASSERT_NE(mipped, nullptr);
    // The capabilities are global and shared with other tests. The old value is put back as soon
    // as the last target that depends on it has been set, and no assertion that could leave the
    // test early stands in between.
    const bool saved = GetGfxCaps().gles.hasRenderToMipLevels;
    GetGfxCaps().gles.hasRenderToMipLevels = false;
    LogCapture log;
    device().SetRenderTargets(Setup(mipped, 2));
    // Aimed at level 2 but, with the capability off, written to level 0. The read at the end of
    // the test relies on this clear.
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().SetRenderTargets(Setup(mipped, 1));
    device().SetRenderTargets(Setup(mipped, 2)); // cached: no new framebuffer, no new warning
    GetGfxCaps().gles.hasRenderToMipLevels = saved;
    size_t warnings = 0;
    // Adds the result of the comparison, 0 or 1, for each message. Level 2 warns, level 1 warns
    // and the second request for level 2 finds its framebuffer, which makes 2. Levels 1 and 2 warn
    // separately although both attach level 0, because the cache goes by the level asked for.
    for (const std::string& m : log.messages)
        warnings += m == "Warning: Rendering to mipmap levels other than zero is not supported on this device";
    EXPECT_EQ(warnings, 2u) << log.Take();
    // The clear meant for level 2 landed in level 0.
    device().SetRenderTargets(Setup(mipped, 0));
    // Level 0 is a key of its own, so this goes through a third framebuffer. It finds the red
    // because the texture's level 0 is what the earlier clear reached.
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(mipped);
}

TEST_F(FramebufferGLESTest, DestroyingTheActiveTargetWarnsAndRendersToTheBackBufferAgain)
{
    RenderSurfaceBase* bystander = Target(GfxDevice::CreateTextureID());
    // Made after the bystander and then set as the target, so one surface is active and the other
    // is merely alive when the two are destroyed in turn.
    RenderSurfaceBase* a = Target(GfxDevice::CreateTextureID());
    device().SetRenderTargets(Setup(a));
    {
        // Not the target: destroyed without a word.
        LogCapture log;
        device().DestroyRenderSurface(bystander);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    // A second capture, begun after the first has ended, so the message count of 1 covers the
    // destruction of the active target alone.
    LogCapture log;
    device().DestroyRenderSurface(a);
    ASSERT_EQ(log.messages.size(), 1u) << log.Take();
    EXPECT_EQ(log.messages[0], "RenderTexture warning: Destroying active render texture. Switching to main context.");
    // The device has changed its own record of the active target without being asked. Code that
    // goes on rendering after the destruction therefore has a valid target, not a pointer to the
    // surface that is gone.
    EXPECT_EQ(device().GetActiveRenderColorSurface(0), device().GetBackBufferColorSurface());
    // The back buffer takes the next clear.
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
}

// Each context's framebuffer cache owns a blitter of its own: the second
// context draws with its own, which copies the shared texture into its target.
TEST_F(FramebufferGLESTest, EachContextHasItsOwnBlitter)
{
    plat::eagl::Context* main = plat::eagl::Context::Current();
    ASSERT_NE(main, nullptr);
    // Sharing the main context's group makes textures visible in both contexts. Framebuffer
    // objects are not shared in GL, so whatever depends on them must exist once per context.
    std::unique_ptr<plat::eagl::Context> second =
        plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3, main->sharegroup());
    ASSERT_NE(second, nullptr);
    const TextureID source = GfxDevice::CreateTextureID(), copy = GfxDevice::CreateTextureID();
    RenderSurfaceBase* from = Target(source);
    RenderSurfaceBase* into = Target(copy);
    device().SetRenderTargets(Setup(from));
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    // Kept as an address to compare with later. The reference returned by GetBlitter follows the
    // context that was current at the device's latest BeginFrame.
    BlitterGLES* mainBlitter = &device().GetBlitter();

    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    const GfxDeviceShellHooks saved = hooks;
    // The fixture's back buffer belongs to the main context, so while the second one is current
    // the device is told of framebuffer 0 instead. The saved hooks go back before the main context
    // begins its next frame.
    hooks.getBackBufferGLES = BackBufferHook;
    SetGfxDeviceShellHooks(hooks);
    // The order matters: the GL context changes first, then BeginFrame lets the device pick up the
    // record of the context it now finds. Asking for the blitter before BeginFrame would not yet
    // show the change.
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(second.get()));
    device().BeginFrame();
    BlitterGLES* secondBlitter = &device().GetBlitter();
    EXPECT_NE(secondBlitter, mainBlitter);
    device().SetRenderTargets(Setup(into));
    // Blue goes in first so that the red read afterwards can only come from the blit and not from
    // earlier contents of the target.
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    secondBlitter->DrawFull(device(), source);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    // Moves off the surface about to be destroyed, while the second context is still current, so
    // that no active target is destroyed.
    device().SetRenderTargets(Setup(from));
    device().DestroyRenderSurface(into);

    ASSERT_TRUE(plat::eagl::Context::SetCurrent(main));
    SetGfxDeviceShellHooks(saved);
    device().BeginFrame();
    // The same address as at the start: coming back to a context finds its existing blitter and
    // does not make another.
    EXPECT_EQ(&device().GetBlitter(), mainBlitter);
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(from);
}

TEST_F(FramebufferGLESTest, FramebuffersAreKeptApartPerContext)
{
    plat::eagl::Context* main = plat::eagl::Context::Current();
    ASSERT_NE(main, nullptr);
    std::unique_ptr<plat::eagl::Context> second =
        plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3, main->sharegroup());
    ASSERT_NE(second, nullptr);
    const TextureID t = GfxDevice::CreateTextureID();
    RenderSurfaceBase* target = Target(t);
    // From here on the count runs through both contexts without being reset: 1 after the main
    // context's framebuffer, 2 after the second context's, and still 2 on returning.
    g_GenFramebuffers = 0;
    device().SetRenderTargets(Setup(target));
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    EXPECT_EQ(g_GenFramebuffers, 1);

    // The second context has no back buffer of the test's own: it draws to targets only.
    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    const GfxDeviceShellHooks saved = hooks;
    hooks.getBackBufferGLES = BackBufferHook;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(second.get()));
    device().BeginFrame();
    // BeginFrame under the second context has added a record for it beside the main one. Each
    // record has its own framebuffer cache, which is why the same setup needs a new framebuffer
    // next.
    EXPECT_EQ(device().GetContextTable().GetContextCount(), 2u);
    device().SetRenderTargets(Setup(target));
    EXPECT_EQ(g_GenFramebuffers, 2) << "framebuffers are not shared between contexts";
    // The texture is shared: its red shows through the second context's framebuffer.
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    // Painted through the second context's framebuffer so that the main context has something new
    // to find: blue read there later shows that its own cached framebuffer leads to the same
    // shared texture.
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);

    // Back in the main context the cached framebuffer is used again.
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(main));
    SetGfxDeviceShellHooks(saved);
    device().BeginFrame();
    device().SetRenderTargets(Setup(target));
    // Still 2, so returning made nothing new.
    EXPECT_EQ(g_GenFramebuffers, 2);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 4, 4));
    // The first context seen is the main one; identity 1 stands for it.
    ContextTableGLES& table = device().GetContextTable();
    EXPECT_EQ(table.GetMainIdentity(), static_cast<void*>(main));
    // The table turns the value 1 into the main context's record instead of adding a context with
    // that address. The returned identity is the real context pointer.
    EXPECT_EQ(table.MakeCurrent(reinterpret_cast<void*>(uintptr_t(1)))->identity, static_cast<void*>(main));
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));

    // Destroyed while the second context is current: its framebuffer goes at
    // once, the main context's waits until the main context is current again.
    SetGfxDeviceShellHooks(hooks);
    // The target has a framebuffer in each context by now. A framebuffer can only be deleted while
    // its own context is current, which is why destroying the surface takes effect in two steps,
    // counted below as 1 and then 2.
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(second.get()));
    device().BeginFrame();
    g_DeleteFramebuffers = 0;
    // Only the second context's framebuffer can go here. The main context's name must not be
    // passed to GL yet: the same number could belong to a different framebuffer in this context.
    device().DestroyRenderSurface(target);
    EXPECT_EQ(g_DeleteFramebuffers, 1);
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(main));
    SetGfxDeviceShellHooks(saved);
    // Beginning the frame in the main context is what carries out the deletion left waiting for
    // it, bringing the total to 2 and its cache to 0.
    device().BeginFrame();
    EXPECT_EQ(g_DeleteFramebuffers, 2);
    EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), 0u);
    // The second context's own objects go with it.
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(second.get()));
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(main));
    // The contexts were switched above without a BeginFrame, so the device's remembered GL state
    // is dropped and sent afresh.
    device().InvalidateState();
}
TEST_F(FramebufferGLESTest, DiscardedContentsAreInvalidatedOrClearedAsTheCapabilitiesAsk)
{
    const TextureID t = GfxDevice::CreateTextureID();
    RenderSurfaceBase* target = Target(t);
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    RenderTargetSetup withDepth = Setup(target);
    withDepth.depth = depth;
    // Leaves the target red and then moves to the back buffer, so the next time it is set is a
    // real change of target. Only then does the device look at the load hints.
    auto paintRedAndLeave = [&]
    {
        device().SetRenderTargets(withDepth);
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    };
    struct Case
    {
        const char* what;
        bool invalidate, clear, discard;
        int invalidates;
        // A negative first value means the pixel is not checked: after an invalidation GL leaves
        // the contents undefined, so no colour can be expected.
        std::array<int, 4> pixel;
    };
    // Colour and depth discarded: one invalidation of three attachments (colour, depth, stencil).
    const Case cases[] = {
        {"kept contents", true, true, false, 0, {255, 0, 0, 255}},
        {"invalidated", true, false, true, 1, {-1, -1, -1, -1}},
        {"cleared", false, true, true, 0, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        paintRedAndLeave();
        // Set after the painting, so that the painting itself is not subject to the case's choice.
        GetGfxCaps().gles.invalidateDontCareAttachments = c.invalidate;
        GetGfxCaps().gles.clearDontCareAttachments = c.clear;
        if (c.discard)
        {
            // Both surfaces are already off the target here, so the discards only mark how they
            // are to be loaded next and do not touch how the finished rendering is stored.
            device().DiscardContents(target);
            device().DiscardContents(depth);
        }
        g_Invalidates = 0;
        device().SetRenderTargets(withDepth);
        BindTarget();
        EXPECT_EQ(g_Invalidates, c.invalidates) << c.what;
        if (c.invalidates)
        {
            // One call has to cover everything: the colour surface gives one attachment and the
            // combined depth and stencil surface gives two.
            EXPECT_EQ(g_InvalidatedCount, 3) << c.what;
        }
        if (c.pixel[0] >= 0)
        {
            EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), c.pixel))
                << c.what << ": " << ToString(ReadPixel(device(), 4, 4));
        }
        // Binding the target has reset the hint to 0. If it stayed, the next bind would throw away
        // contents that were rendered in the meantime.
        EXPECT_EQ(target->loadAction, 0) << "the hint is used once";
        // Switched off before the next round paints its red.
        GetGfxCaps().gles.invalidateDontCareAttachments = false;
        GetGfxCaps().gles.clearDontCareAttachments = false;
    }
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(target);
    device().DestroyRenderSurface(depth);
}
} // namespace

// A two-slice array depth surface beside a two-slice colour array: each slice
// keeps its own depth. Slice 0 holds depth 0.2, slice 1 depth 0.8; a quad at
// 0.5 drawn with a less-than test then shows only on slice 1.
TEST_F(FramebufferGLESTest, AnArrayDepthSurfaceKeepsADepthPerSlice)
{
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    const TextureID colorId = GfxDevice::CreateTextureID(), depthId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(colorId, 16, 16, 1, 2, kTexDim2DArray, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(depthId, 16, 16, 1, kTexDim2DArray, kDepthFormatMin24bits_Stencil, 0, 2);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->flags & kSurfaceCreateNeverUsed, 0u) << "an array depth surface is made";
    EXPECT_EQ(depth->depth, 2);
    // Binds the same slice of colour and depth together. The viewport is set every time so that
    // the quads cover the whole 16 by 16 slice, whatever target came before.
    auto bindSlice = [&](int slice)
    {
        RenderTargetSetup s = Setup(color);
        s.depth = depth;
        s.depthSlice = slice;
        device().SetRenderTargets(s);
        device().SetViewport(RectInt{0, 0, 16, 16});
    };
    // With the default depth range, depth is (z + 1) / 2: -0.6 gives 0.2 and 0.6 gives 0.8. The
    // later quad at z 0.0 lands between them at 0.5.
    const float clipZ[2] = {-0.6f, 0.6f}; // depths 0.2 and 0.8
    for (int slice = 0; slice < 2; ++slice)
    {
        bindSlice(slice);
        device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        // The always-passing test with depth writes on stores the quad's own depth in the slice,
        // whatever the clear to 1.0 left there.
        SetPlainStates(device(), kFuncAlways, true);
        device().SetShaders(colored, &static_cast<GlslGpuProgramGLES*>(colored)->GetParameters(), nullptr);
        DrawQuad(device(), Quad(-1, -1, 1, 1, clipZ[slice], kRed));
    }
    for (int slice = 0; slice < 2; ++slice)
    {
        bindSlice(slice);
        // Nothing is cleared in this pass, since it tests the depth kept from the first. At slice
        // 0 the test 0.5 < 0.2 fails and red stays; at slice 1 it is 0.5 < 0.8 and green is drawn.
        // If the slices shared one depth layer, the last value, 0.8, would let green through on
        // both.
        SetPlainStates(device(), kFuncLess, false);
        device().SetShaders(colored, &static_cast<GlslGpuProgramGLES*>(colored)->GetParameters(), nullptr);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0.0f, kGreen));
    }
    const std::array<int, 4> expected[2] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    for (int slice = 0; slice < 2; ++slice)
    {
        bindSlice(slice);
        EXPECT_TRUE(Near(ReadPixel(device(), 8, 8), expected[slice]))
            << "slice " << slice << ": " << ToString(ReadPixel(device(), 8, 8));
    }
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
    EXPECT_TRUE(CheckGLError(device().GetApi(), "array depth", __FILE__, __LINE__));
}

TEST_F(FramebufferGLESTest, OnlyBindsThatChangeTheTargetsAreCounted)
{
    RenderSurfaceBase* a = Target(GfxDevice::CreateTextureID());
    RenderSurfaceBase* b = Target(GfxDevice::CreateTextureID());
    // The statistic is already running, so the test works with the difference. Setting a counts 1,
    // a again 0, a with another load action 0, b 1 and b at mip 1 another 1, which makes 3.
    const uint32_t before = device().GetFrameStats().renderTargetChanges;
    device().SetRenderTargets(Setup(a));
    device().SetRenderTargets(Setup(a));
    RenderTargetSetup again = Setup(a);
    again.colorLoadAction[0] = 2; // other actions, same targets
    device().SetRenderTargets(again);
    device().SetRenderTargets(Setup(b));
    device().SetRenderTargets(Setup(b, 1));
    EXPECT_EQ(device().GetFrameStats().renderTargetChanges - before, 3u) << "a, b, b at mip 1";
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(a);
    device().DestroyRenderSurface(b);
}

namespace
{
// Attachment calls the driver here cannot make, recorded and sent on as the
// plain attachment of the same texture so the framebuffer stays complete.
struct AttachCall
{
    const char* entry;
    GLuint texture;
    GLint level;
    GLsizei samples, views;
};
std::vector<AttachCall> g_Attachments;
// The test copies these from the device's function table before it installs the recorders, which
// forward to them unconditionally.
PFNGLFRAMEBUFFERTEXTURELAYERPROC g_RealLayer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC g_Real2D = nullptr;
void GL_APIENTRY RecordMultiview(GLenum target, GLenum attachment, GLuint texture, GLint level, GLint base,
                                 GLsizei views)
{
    g_Attachments.push_back({"multiview", texture, level, 1, views});
    // Attaches only the first layer of the range and drops the view count. The framebuffer is good
    // enough to be complete, but it does not render several views.
    g_RealLayer(target, attachment, texture, level, base);
}
void GL_APIENTRY RecordMultiviewMultisampled(GLenum target, GLenum attachment, GLuint texture, GLint level,
                                             GLsizei samples, GLint base, GLsizei views)
{
    // Keeps both numbers, as this is the entry point where samples and views matter together. The
    // forwarded call is the same single-layer attachment as without multisampling.
    g_Attachments.push_back({"multisampled multiview", texture, level, samples, views});
    g_RealLayer(target, attachment, texture, level, base);
}
void GL_APIENTRY RecordRenderToTexture(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level,
                                       GLsizei samples)
{
    g_Attachments.push_back({"render to texture", texture, level, samples, 1});
    // The sample count is recorded and then left out, so the texture is attached single-sampled.
    g_Real2D(target, attachment, textarget, texture, level);
}
} // namespace

// Depth slice -1 binds every layer of an array and every face of a cube at
// once: a clear reaches all of them.
TEST_F(FramebufferGLESTest, AllSlicesAttachEveryLayerAtOnce)
{
    // The platform's loader offers OpenGL ES 3.0 names only; the layered
    // attachment of OpenGL ES 3.2 comes from the driver itself here.
    GLESApi& api = device().GetApi();
    // May be null. It is kept even then, so that the table ends up as the loader left it and later
    // tests do not find an entry that only this one looked up.
    const auto savedLayered = api.glFramebufferTexture;
    if (!api.glFramebufferTexture)
        api.glFramebufferTexture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTUREPROC>(
            plat::eagl::CurrentGlHost().getProcAddress("glFramebufferTexture"));
    if (!api.glFramebufferTexture)
        GTEST_SKIP() << "no layered attachments on this driver";
    struct Case
    {
        const char* name;
        // Layers is how many separate clears and reads the case needs. An array of depth 3 has 3;
        // a cube is made with depth 1 and still has 6, one for each face.
        int dimension, depth, layers;
    } cases[] = {{"a 2D array of three", kTexDim2DArray, 3, 3}, {"a cube", kTexDimCUBE, 1, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* s =
            device().CreateRenderColorSurface(id, 16, 16, 1, c.depth, c.dimension, kRTFormatARGB32, 0);
        ASSERT_NE(s, nullptr);
        // Maps one number to the right field: a single cube face goes by cubemapFace, an array
        // layer by depthSlice. For -1 both kinds use depthSlice -1, and the cube's face is then
        // set to 0.
        const auto bindLayer = [&](int layer)
        {
            RenderTargetSetup setup = Setup(s);
            if (c.dimension == kTexDimCUBE)
            {
                setup.cubemapFace = layer < 0 ? 0 : layer;
                setup.depthSlice = layer < 0 ? -1 : 0;
            }
            else
                setup.depthSlice = layer;
            device().SetRenderTargets(setup);
            device().SetViewport(RectInt{0, 0, 16, 16});
        };
        for (int layer = 0; layer < c.layers; ++layer)
        {
            bindLayer(layer);
            // Blackens each layer on its own first, so that red found later must come from the one
            // clear with all layers attached.
            device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
        }
        bindLayer(-1);
        // A single clear. If only layer 0 were attached, the loop below would still find black in
        // the layers after it.
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        for (int layer = 0; layer < c.layers; ++layer)
        {
            bindLayer(layer);
            EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255}))
                << "layer " << layer << ": " << ToString(ReadPixel(device(), 4, 4));
        }
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        device().DestroyRenderSurface(s);
    }
    EXPECT_TRUE(CheckGLError(api, "layered", __FILE__, __LINE__));
    api.glFramebufferTexture = savedLayered;
}

// Multiview arrays (all slices, one view per layer) and multisampled surfaces
// over a texture take the attachment calls their capabilities allow.
TEST_F(FramebufferGLESTest, MultiviewAndMultisampledTexturesTakeTheirOwnAttachments)
{
    GLESApi& api = device().GetApi();
    // Read before any entry is replaced, as the recorders need the genuine attachment functions to
    // keep the framebuffer complete.
    g_RealLayer = api.glFramebufferTextureLayer;
    g_Real2D = api.glFramebufferTexture2D;
    ASSERT_TRUE(g_RealLayer && g_Real2D);
    const auto savedMultiview = api.glFramebufferTextureMultiviewOVR;
    const auto savedMultiviewMultisampled = api.glFramebufferTextureMultisampleMultiviewOVR;
    const auto savedRenderToTexture = api.glFramebufferTexture2DMultisampleEXT;
    // From here to the end of the test the device's own table holds the recorders, so the choice
    // between the entry points can be tested on a driver that has none of them.
    api.glFramebufferTextureMultiviewOVR = &RecordMultiview;
    api.glFramebufferTextureMultisampleMultiviewOVR = &RecordMultiviewMultisampled;
    api.glFramebufferTexture2DMultisampleEXT = &RecordRenderToTexture;
    GraphicsCaps& caps = GetGfxCaps();
    // A full copy, since the cases change several capabilities. One assignment at the end puts
    // them all back.
    const GraphicsCaps saved = caps;
    struct Case
    {
        const char* name;
        // For the array rows a slice of -1 asks for all layers. The flag 0x200 on the surface and
        // the multiview capability are both needed as well; each of the three plain array rows
        // takes away one of these conditions.
        int dimension, depth, samples, slice;
        uint32_t flags;
        bool multiview, multiviewMultisampled, renderToTexture;
        const char* entry; // null: a plain attachment
        // What the recorder must have seen. For example, an array of 4 layers with 2 samples goes
        // out as 2 samples and 4 views; when multisampled multiview is missing, the 2 samples are
        // dropped and 1 is recorded. Rows without an entry do not use these numbers.
        GLsizei samplesSent, viewsSent;
    } cases[] = {
        {"a multiview array", kTexDim2DArray, 2, 1, -1, 0x200, true, false, false, "multiview", 1, 2},
        {"multisampled with multisampled multiview", kTexDim2DArray, 4, 2, -1, 0x200, true, true, false,
         "multisampled multiview", 2, 4},
        {"multisampled without it", kTexDim2DArray, 2, 2, -1, 0x200, true, false, false, "multiview", 1, 2},
        {"one slice of it", kTexDim2DArray, 2, 1, 1, 0x200, true, false, false, nullptr, 0, 0},
        {"without the multiview flag", kTexDim2DArray, 2, 1, 0, 0, true, false, false, nullptr, 0, 0},
        {"without multiview", kTexDim2DArray, 2, 1, 0, 0x200, false, false, false, nullptr, 0, 0},
        {"a multisampled 2D texture", kTexDim2D, 1, 4, 0, 0, false, false, true, "render to texture", 4, 1},
        {"without render to texture", kTexDim2D, 1, 4, 0, 0, false, false, false, nullptr, 0, 0},
        {"a single-sampled 2D texture", kTexDim2D, 1, 1, 0, 0, false, false, true, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.hasMultiview = c.multiview;
        caps.hasMultiviewMSAA = c.multiviewMultisampled;
        caps.gles.hasMultisampleAutoResolve = c.renderToTexture;
        const TextureID id = GfxDevice::CreateTextureID();
        RenderSurfaceBase* s =
            device().CreateRenderColorSurface(id, 16, 16, 1, c.depth, c.dimension, kRTFormatARGB32, 0);
        ASSERT_NE(s, nullptr);
        // The surface must be attached through its texture. With a renderbuffer of its own, none
        // of the texture attachment calls under test would apply.
        ASSERT_EQ(s->glRenderbuffer, 0u);
        // Made single-sampled over its texture; the attachment reads these.
        s->samples = c.samples;
        s->flags |= c.flags;
        RenderTargetSetup setup = Setup(s);
        setup.depthSlice = c.slice;
        // The framebuffer is made when the target is set, so the list is emptied just before that
        // and checked right after, with no draw or clear needed.
        g_Attachments.clear();
        device().SetRenderTargets(setup);
        if (c.entry)
        {
            ASSERT_EQ(g_Attachments.size(), 1u);
            EXPECT_STREQ(g_Attachments[0].entry, c.entry);
            EXPECT_EQ(g_Attachments[0].level, 0);
            EXPECT_EQ(g_Attachments[0].samples, c.samplesSent);
            EXPECT_EQ(g_Attachments[0].views, c.viewsSent);
        }
        else
            EXPECT_TRUE(g_Attachments.empty());
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        // Back to the sample count the surface was created with before the device destroys it.
        s->samples = 1;
        device().DestroyRenderSurface(s);
    }
    caps = saved;
    api.glFramebufferTextureMultiviewOVR = savedMultiview;
    api.glFramebufferTextureMultisampleMultiviewOVR = savedMultiviewMultisampled;
    api.glFramebufferTexture2DMultisampleEXT = savedRenderToTexture;
}

// A depth surface with stencil is attached at the depth point and, unless
// the device avoids depth textures, at the stencil point too; without
// stencil the stencil point stays empty.
TEST_F(FramebufferGLESTest, TheStencilPointTakesTheDepthObjectWhenItHasStencil)
{
    GLESApi& api = device().GetApi();
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.gles.avoidDepthTextures;
    struct Case
    {
        const char* name;
        int format;
        bool avoid, stencilAttached;
    } cases[] = {
        {"depth and stencil", kDepthFormatMin24bits_Stencil, false, true},
        {"depth and stencil, depth textures avoided", kDepthFormatMin24bits_Stencil, true, false},
        {"depth only", kDepthFormatMin16bits_NoStencil, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the target, because the capability is consulted when the framebuffer is made.
        // New surfaces in each case make sure that this happens again.
        caps.gles.avoidDepthTextures = c.avoid;
        const TextureID colorId = GfxDevice::CreateTextureID(), depthId = GfxDevice::CreateTextureID();
        RenderSurfaceBase* color = Target(colorId);
        RenderSurfaceBase* depth = device().CreateRenderDepthSurface(depthId, 16, 16, 1, kTexDim2D, c.format, 0, 1);
        ASSERT_NE(depth, nullptr);
        RenderTargetSetup setup = Setup(color);
        setup.depth = depth;
        device().SetRenderTargets(setup);
        // The queries below look at the framebuffer bound for drawing, so the target has to be
        // bound first.
        BindTarget();
        GLint depthType = 0, depthName = 0, stencilType = 0, stencilName = 0;
        api.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
        api.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
        api.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
        // The name is asked for only when something is attached; otherwise stencilName stays 0 and
        // the case checks the type alone.
        if (stencilType != GL_NONE)
            api.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
        EXPECT_NE(depthType, GL_NONE);
        EXPECT_NE(depthName, 0);
        if (c.stencilAttached)
        {
            // The same type and the same name at both points: a single combined object serves
            // depth and stencil, not two separate ones.
            EXPECT_EQ(stencilType, depthType);
            EXPECT_EQ(stencilName, depthName);
        }
        else
            EXPECT_EQ(stencilType, GL_NONE);
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
    }
    caps.gles.avoidDepthTextures = saved;
    EXPECT_TRUE(CheckGLError(api, "stencil points", __FILE__, __LINE__));
}

namespace
{
// Filled by RecordInvalidate, which tests put straight into the device's function table. It is
// separate from g_InvalidatedLists, which collects calls that also reach the driver.
std::vector<std::vector<GLenum>> g_InvalidateLists;
// Does not forward the call. Tests can thus switch the capability on regardless of the driver, and
// no buffer loses its contents.
void GL_APIENTRY RecordInvalidate(GLenum, GLsizei n, const GLenum* attachments)
{
    g_InvalidateLists.emplace_back(attachments, attachments + n);
}
} // namespace

// The back buffer's depth and stencil are invalidated in one call, or the
// stencil first in a call of its own; the platform's framebuffer 0 names
// its buffers, a framebuffer object its attachment points. What counts as
// bound is what the context's manager bound (or was told of), not what
// outside code left bound in GL; resetting a stereo target invalidates the
// bound target's depth and stencil, the stencil first.
TEST_F(FramebufferGLESTest, DefaultDepthAndStencilAreInvalidatedTogetherOrStencilFirst)
{
    GLESApi& api = device().GetApi();
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.gles.hasInvalidateFramebuffer;
    // Forced on so that the code under test goes as far as calling GL; the recorder put in next
    // takes that call.
    caps.gles.hasInvalidateFramebuffer = true;
    const auto real = api.glInvalidateFramebuffer;
    api.glInvalidateFramebuffer = &RecordInvalidate;
    const TextureID id = GfxDevice::CreateTextureID();
    RenderSurfaceBase* texture = Target(id);
    // The framebuffer that is bound now, at the start, is the fixture's back buffer. The cases use
    // it to change GL's binding on purpose and to put it back.
    const GLuint backBuffer = api.GetFramebufferBinding(0);
    using List = std::vector<std::vector<GLenum>>;
    struct Case
    {
        const char* name;
        // 0 the back buffer, 1 a render texture, 2 framebuffer 0 (the
        // manager told), 3 a render texture with the back buffer's
        // framebuffer bound behind the manager's back
        int bound;
        // The first limits the invalidation to times when the back buffer is the bound target. The
        // second asks for stencil and depth in two calls. Both are unused in the stereo rows,
        // which go through SetStereoTargetReset.
        bool onlyWhenBound, separateStencil;
        List expected;
        bool stereoReset = false;
    } cases[] = {
        {"together", 0, true, false, {{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}}},
        {"stencil first", 0, true, true, {{GL_STENCIL_ATTACHMENT}, {GL_DEPTH_ATTACHMENT}}},
        {"not while a render texture is bound", 1, true, false, {}},
        {"whatever is bound", 1, false, false, {{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}}},
        {"framebuffer 0 names its buffers", 2, false, true, {{GL_STENCIL}, {GL_DEPTH}}},
        {"the manager's record, not GL's binding", 3, true, false, {}},
        {"a stereo reset on a render texture", 1, false, false, {{GL_STENCIL_ATTACHMENT}, {GL_DEPTH_ATTACHMENT}}, true},
        {"a stereo reset on the back buffer", 0, false, false, {{GL_STENCIL_ATTACHMENT}, {GL_DEPTH_ATTACHMENT}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool toTexture = c.bound == 1 || c.bound == 3;
        RenderTargetSetup setup = Setup(toTexture ? texture : device().GetBackBufferColorSurface());
        if (!toTexture)
            setup.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(setup);
        BindTarget();
        if (c.bound == 2)
        {
            // Binds framebuffer 0 and tells the manager that the binding has changed. This is what
            // separates the row from the one below, where the manager is left to believe its own
            // record.
            api.BindFramebuffer(0, GLuint(0));
            device().GetContextTable().GetFramebufferManager().MarkTargetChanged();
        }
        if (c.bound == 3)
            api.BindFramebuffer(0, backBuffer);
        // Emptied after the target has been bound, so that calls made while switching targets do
        // not count towards the expectation.
        g_InvalidateLists.clear();
        if (c.stereoReset)
            device().SetStereoTargetReset(true);
        else
            device().InvalidateDefaultDepthStencil(c.onlyWhenBound, c.separateStencil);
        EXPECT_EQ(g_InvalidateLists, c.expected);
        api.BindFramebuffer(0, backBuffer);
    }
    api.glInvalidateFramebuffer = real;
    caps.gles.hasInvalidateFramebuffer = saved;
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(texture);
}

// Releasing the table lets every context's cache go, not only the current
// one's (another context's framebuffer is deleted by the context rule).
TEST_F(FramebufferGLESTest, ReleasingTheTableEmptiesEveryContextsCache)
{
    plat::eagl::Context* main = plat::eagl::Context::Current();
    ASSERT_NE(main, nullptr);
    std::unique_ptr<plat::eagl::Context> second =
        plat::eagl::Context::Create(plat::eagl::kRenderingAPIOpenGLES3, main->sharegroup());
    ASSERT_NE(second, nullptr);
    const TextureID t = GfxDevice::CreateTextureID();
    RenderSurfaceBase* target = Target(t);
    GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
    const GfxDeviceShellHooks saved = hooks;
    hooks.getBackBufferGLES = BackBufferHook;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(second.get()));
    device().BeginFrame();
    // Making the target active is enough to put its framebuffer into the second context's cache,
    // as the count of 1 confirms; it is never drawn to.
    device().SetRenderTargets(Setup(target));
    ContextTableGLES& table = device().GetContextTable();
    EXPECT_EQ(table.GetFramebufferManager().GetCachedCount(), 1u);
    ASSERT_TRUE(plat::eagl::Context::SetCurrent(main));
    SetGfxDeviceShellHooks(saved);
    device().BeginFrame();
    // The same setup in the main context, for a second framebuffer. Both caches now hold one
    // entry, although only the main context is current when the table is released.
    device().SetRenderTargets(Setup(target));
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));

    g_DeleteFramebuffers = 0;
    table.ReleaseAll();
    EXPECT_EQ(table.GetCurrent(), nullptr);
    EXPECT_EQ(g_DeleteFramebuffers, 2) << "one framebuffer of each context";
    // Making a context current in the table creates a new record for one it has forgotten; GL's
    // own current context is not changed by it. The main context comes last, so that the table and
    // GL agree again.
    EXPECT_EQ(table.MakeCurrent(second.get())->framebuffers->GetCachedCount(), 0u);
    EXPECT_EQ(table.MakeCurrent(main)->framebuffers->GetCachedCount(), 0u);
    // The table has new records, so the device drops what it remembered of GL's state before it
    // works on.
    device().InvalidateState();
    device().DestroyRenderSurface(target);
}

// A clear reaches only what the target has: no colour when colour surface 0
// failed, no stencil on a depth surface without it.
TEST_F(FramebufferGLESTest, ClearsReachOnlyTheBuffersTheTargetHas)
{
    struct Case
    {
        const char* name;
        // Makes the case mark its colour surface as failed after creation. The texture itself
        // exists, so only the flag can keep colour out of the mask.
        bool colorFailed;
        int depthFormat;
        GLbitfield mask;
    } cases[] = {
        {"colour, depth and stencil", false, kDepthFormatMin24bits_Stencil,
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {"a depth surface without stencil", false, kDepthFormatMin16bits_NoStencil,
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"a failed colour surface", true, kDepthFormatMin24bits_Stencil, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase* color = Target(GfxDevice::CreateTextureID());
        RenderSurfaceBase* depth =
            device().CreateRenderDepthSurface(GfxDevice::CreateTextureID(), 16, 16, 1, kTexDim2D, c.depthFormat, 0, 1);
        ASSERT_NE(depth, nullptr);
        if (c.colorFailed)
            color->flags |= kSurfaceCreateNeverUsed;
        RenderTargetSetup setup = Setup(color);
        setup.depth = depth;
        device().SetRenderTargets(setup);
        // The same full clear is requested in each case, and exactly one GL clear must follow. The
        // part of the request the target cannot take is removed from the mask; it is not sent
        // separately.
        g_ClearMasks.clear();
        device().Clear(kGfxClearAll, kRed, 1.0f, 0);
        ASSERT_EQ(g_ClearMasks.size(), 1u);
        EXPECT_EQ(g_ClearMasks[0], c.mask);
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        // Takes the mark off again, so that the surface is destroyed in the state in which it was
        // created.
        color->flags &= ~uint32_t(kSurfaceCreateNeverUsed);
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
    }
}

// The platform's setups: one colour surface (or none) and a depth surface at
// mip 0, face -1, slice 0; a depth-only framebuffer made once; a framebuffer
// registered from outside is handed out for its setup and never deleted here.
TEST_F(FramebufferGLESTest, PlatformSetupsDepthOnlyAndRegisteredFramebuffers)
{
    RenderSurfaceBase* color = Target(GfxDevice::CreateTextureID());
    RenderSurfaceBase* depth = device().CreateRenderDepthSurface(GfxDevice::CreateTextureID(), 16, 16, 1, kTexDim2D,
                                                                 kDepthFormatMin24bits_Stencil, 0, 1);
    ASSERT_NE(depth, nullptr);
    const RenderTargetSetup both = MakeRenderTargetSetup(color, depth);
    EXPECT_EQ(both.colorCount, 1);
    EXPECT_EQ(both.color[0], color);
    EXPECT_EQ(both.depth, depth);
    EXPECT_EQ(both.mipLevel, 0);
    EXPECT_EQ(both.cubemapFace, -1);
    EXPECT_EQ(both.depthSlice, 0);
    EXPECT_EQ(MakeRenderTargetSetup(nullptr, depth).colorCount, 0);

    FramebufferManagerGLES& manager = device().GetContextTable().GetFramebufferManager();
    // The counts below are relative to this, so the test does not depend on what the cache already
    // held.
    const size_t cached = manager.GetCachedCount();
    g_GenFramebuffers = 0;
    const GLuint depthOnly = manager.GetFramebufferForDepth(depth);
    // The second request returns the same name without making another, so the counter stays at 1
    // and the cache has grown by one entry.
    EXPECT_EQ(manager.GetFramebufferForDepth(depth), depthOnly);
    EXPECT_EQ(g_GenFramebuffers, 1);
    EXPECT_EQ(manager.GetCachedCount(), cached + 1);

    GLESApi& api = device().GetApi();
    GLuint outside = 0;
    // Goes through the counting entry as well, which is why the counter is zeroed again
    // afterwards. Nothing is attached to the framebuffer: the manager is to hand out the name for
    // the setup as it was given.
    api.glGenFramebuffers(1, &outside);
    g_GenFramebuffers = 0;
    manager.RegisterFramebuffer(both, outside);
    EXPECT_EQ(manager.GetFramebuffer(both), outside);
    EXPECT_EQ(g_GenFramebuffers, 0);
    g_DeleteFramebuffers = 0;
    // Removes the registered entry, since its setup uses this colour surface, but makes no GL
    // deletion. The depth-only framebuffer does not use the colour surface and stays.
    device().DestroyRenderSurface(color);
    EXPECT_EQ(g_DeleteFramebuffers, 0) << "the registered framebuffer is its maker's";
    EXPECT_EQ(manager.GetCachedCount(), cached + 1) << "only the depth-only one is left";
    device().DestroyRenderSurface(depth);
    // This one was made by the manager, so destroying its depth surface deletes it.
    EXPECT_EQ(g_DeleteFramebuffers, 1);
    // The test made this name and has to delete it itself. The wrapper counts the call, but the
    // last check has been made by then.
    api.glDeleteFramebuffers(1, &outside);
}

// Contents discarded while their surface is bound are not stored: leaving
// the target invalidates them and resets the hint; a surface not bound only
// gets its load hint.
TEST_F(FramebufferGLESTest, DiscardedContentsOfTheBoundTargetAreInvalidatedWhenItIsLeft)
{
    GLESApi& api = device().GetApi();
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.gles.hasInvalidateFramebuffer;
    caps.gles.hasInvalidateFramebuffer = true;
    const auto real = api.glInvalidateFramebuffer;
    api.glInvalidateFramebuffer = &RecordInvalidate;
    RenderSurfaceBase* bound = Target(GfxDevice::CreateTextureID());
    RenderSurfaceBase* other = Target(GfxDevice::CreateTextureID());
    device().SetRenderTargets(Setup(bound));
    // The difference tested here is between bound and not bound, so the target must have gone
    // beyond being set before its contents are discarded.
    BindTarget();
    device().DiscardContents(bound);
    device().DiscardContents(other);
    // Hint 3 marks contents that need not be stored once the target is left; the surface outside
    // the target keeps 0. Load hint 2 on the other one only concerns the next time it is bound.
    EXPECT_EQ(bound->storeAction, 3);
    EXPECT_EQ(other->storeAction, 0);
    EXPECT_EQ(other->loadAction, 2);
    g_InvalidateLists.clear();
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    using List = std::vector<std::vector<GLenum>>;
    // One call for the single colour attachment. The other surface adds nothing, although it was
    // discarded too, because it was not part of the target being left.
    EXPECT_EQ(g_InvalidateLists, (List{{GL_COLOR_ATTACHMENT0}}));
    EXPECT_EQ(bound->storeAction, 0);
    api.glInvalidateFramebuffer = real;
    caps.gles.hasInvalidateFramebuffer = saved;
    device().DestroyRenderSurface(bound);
    device().DestroyRenderSurface(other);
}

namespace
{
// Passed to a separate manager as its texture lookup and finds nothing, so surfaces have to reach
// that manager through renderbuffers.
bool NoTextures(void*, int32_t, FramebufferTextureInfoGLES*)
{
    return false;
}
std::vector<RenderSurfaceBase*> s_Generated;
// Only notes which surface would have had its mipmaps made, so the test can check when that
// happens without any GL work.
void RecordGenerate(void*, RenderSurfaceBase* surface)
{
    s_Generated.push_back(surface);
}
} // namespace

// The target machine of one context: all three setups start on the two
// placeholder surfaces; the platform's surfaces become the default setup
// with its framebuffer; activating waits for ApplyPending, which binds,
// sends the viewport once, clears the don't-care contents (where the
// capabilities ask) and resets their hints; the viewport reaches GL only on
// a difference until something else binds.
TEST_F(FramebufferGLESTest, TheTargetIsAppliedLazilyFromTheDefaultPlaceholders)
{
    GLESApi& api = device().GetApi();
    // A second manager beside the one in the context table, working on the same GL context. The
    // two know nothing of each other's bindings, so the test restores the binding and invalidates
    // the device's state at the end.
    FramebufferManagerGLES m(api, &NoTextures, nullptr);
    for (int which : {0, 1, 2})
    {
        SCOPED_TRACE(which);
        const RenderTargetSetup& s = m.GetSetup(which);
        EXPECT_EQ(s.color[0], m.GetPlaceholderColor());
        EXPECT_EQ(s.depth, m.GetPlaceholderDepth());
        EXPECT_EQ(s.colorCount, 1);
        EXPECT_EQ(s.cubemapFace, -1);
    }
    EXPECT_TRUE(m.GetPlaceholderColor()->backBuffer);
    EXPECT_TRUE(m.NeedsApply());

    GLuint framebuffer = 0, color = 0, depth = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glGenRenderbuffers(1, &color);
    api.glGenRenderbuffers(1, &depth);
    api.glBindRenderbuffer(GL_RENDERBUFFER, color);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 32, 16);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 32, 16);
    // Kept both to show that nothing is bound too early and to return to it at the end. All binds
    // here go through the api's own BindFramebuffer, so the binding it reports stays right.
    const GLuint previous = api.GetFramebufferBinding(0);
    api.BindFramebuffer(0, framebuffer);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    api.BindFramebuffer(0, previous);
    // Plain descriptions of the renderbuffers made above. The manager copies them into its
    // placeholders, so these local structs need not outlive the call that hands them over.
    RenderSurfaceBase viewColor, viewDepth;
    viewColor.width = viewDepth.width = 32;
    viewColor.height = viewDepth.height = 16;
    viewColor.glRenderbuffer = color;
    viewDepth.colorSurface = false;
    viewDepth.glRenderbuffer = depth;
    viewColor.backBuffer = viewDepth.backBuffer = true;
    m.SetDefaultSurfaces(viewColor, viewDepth, framebuffer);
    // The pointers in the setups are the same as before; only what they point at has changed. A
    // pointer to a placeholder taken earlier therefore remains usable.
    EXPECT_EQ(m.GetSetup(0).color[0], m.GetPlaceholderColor()) << "copied into the placeholders";
    EXPECT_EQ(m.GetPlaceholderColor()->width, 32);
    EXPECT_EQ(m.GetDefaultFramebuffer(), framebuffer);
    g_GenFramebuffers = 0;
    // Looking up the default setup returns the name that came with the surfaces. Without the
    // registration a new framebuffer would be generated and the counter would be 1.
    EXPECT_EQ(m.GetFramebuffer(m.GetSetup(0)), framebuffer) << "registered for the default setup";
    EXPECT_EQ(g_GenFramebuffers, 0);

    GraphicsCapsGLES& g = GetGfxCaps().gles;
    const bool savedClear = g.clearDontCareAttachments, savedInvalidate = g.invalidateDontCareAttachments;
    // Clearing on and invalidating off, so that the treatment of don't-care contents shows up as a
    // recorded clear.
    g.clearDontCareAttachments = true;
    g.invalidateDontCareAttachments = false;
    g_ClearMasks.clear();
    g_Viewports.clear();
    // Passing true marks the contents as not needed, which shows as load hint 2. The call itself
    // only records the target: GL still has the previous binding and NeedsApply stays true.
    m.SetTarget(FramebufferManagerGLES::kDefaultSetup, true);
    EXPECT_EQ(m.GetPlaceholderColor()->loadAction, 2);
    EXPECT_TRUE(m.NeedsApply());
    EXPECT_EQ(api.GetFramebufferBinding(0), previous) << "nothing is bound before the target is applied";
    m.SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_TRUE(g_Viewports.empty()) << "stored while the target waits";
    // Does all the waiting work in one go: it binds the framebuffer, sends the stored 8 by 8
    // viewport once, clears colour, depth and stencil in one call and resets both load hints.
    m.ApplyPending();
    EXPECT_FALSE(m.NeedsApply());
    EXPECT_EQ(api.GetFramebufferBinding(0), framebuffer);
    EXPECT_EQ(m.GetBoundFramebuffer(), framebuffer);
    EXPECT_EQ(g_Viewports, (std::vector<std::array<GLint, 4>>{{0, 0, 8, 8}}));
    EXPECT_EQ(g_ClearMasks,
              (std::vector<GLbitfield>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
    EXPECT_EQ(m.GetPlaceholderColor()->loadAction, 0);
    EXPECT_EQ(m.GetPlaceholderDepth()->loadAction, 0);
    // Applied: the same viewport twice reaches GL once; after something else
    // bound, once more.
    g_Viewports.clear();
    m.SetViewport(RectInt{0, 0, 16, 16});
    m.SetViewport(RectInt{0, 0, 16, 16});
    EXPECT_EQ(g_Viewports.size(), 1u);
    // Treats the binding as no longer known. The next ApplyPending sends the viewport again
    // although its numbers are the same, which takes the count from 1 to 2.
    m.MarkTargetChanged();
    EXPECT_TRUE(m.NeedsApply());
    m.ApplyPending();
    EXPECT_EQ(g_Viewports.size(), 2u);
    m.ApplyPending();
    EXPECT_EQ(g_Viewports.size(), 2u) << "nothing waits any more";
    // Clears reach only the buffers the bound target has: the back buffer's
    // depth has stencil; a colour surface that failed is left out.
    const float black[4] = {0, 0, 0, 1};
    g_ClearMasks.clear();
    // The value 7 asks for colour, depth and stencil, and 1 for colour alone. With the colour
    // surface marked as failed, 7 shrinks to depth and stencil, and 1 leaves nothing, so no GL
    // call is made. Three requests therefore give two recorded masks.
    m.Clear(7, black, 0, 1.0f);
    m.GetPlaceholderColor()->flags |= kSurfaceCreateNeverUsed;
    m.Clear(7, black, 0, 1.0f);
    m.Clear(1, black, 0, 1.0f);
    m.GetPlaceholderColor()->flags &= ~kSurfaceCreateNeverUsed;
    EXPECT_EQ(g_ClearMasks, (std::vector<GLbitfield>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                                                     GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
    g.clearDontCareAttachments = savedClear;
    g.invalidateDontCareAttachments = savedInvalidate;
    // Rebinds the earlier framebuffer before the manager and the test's own GL objects are taken
    // down, so none of them is still bound when it is deleted.
    api.BindFramebuffer(0, previous);
    m.Destroy();
    api.DeleteFramebuffer(&framebuffer, previous);
    api.glDeleteRenderbuffers(1, &color);
    api.glDeleteRenderbuffers(1, &depth);
    device().InvalidateState();
}

// An applied target queues its automatic-mip surfaces; the next applied
// target generates them first. Discarding a surface of the active setup
// gives it store hint 3 (0 for one outside it) and load hint 2; leaving the
// bound target invalidates its hint-3 attachments. Invalidating depth with a
// separate stencil makes two calls, the stencil alone first.
TEST_F(FramebufferGLESTest, AppliedTargetsQueueMipmapsAndInvalidateWhatIsNotKept)
{
    // The manager's calls go through CountInvalidate to the real driver function here, so the
    // driver has to support them.
    if (!GetGfxCaps().gles.hasInvalidateFramebuffer)
        GTEST_SKIP() << "no framebuffer invalidation";
    GLESApi& api = device().GetApi();
    FramebufferManagerGLES m(api, &NoTextures, nullptr);
    // The queue belongs to the test and the manager only has its address. It is taken away from
    // the manager again before the end, as the array goes with this function.
    dynamic_array<RenderSurfaceBase*> pending(kMemTempAlloc);
    m.SetPendingMipmaps(&pending, &RecordGenerate);
    s_Generated.clear();
    RenderSurfaceBase* mipped =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32,
                                          kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    RenderSurfaceBase* plain = Target(GfxDevice::CreateTextureID());
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    ASSERT_NE(mipped, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(depth, nullptr);
    // The manager looks no textures up: the surfaces go in through their renderbuffers.
    RenderSurfaceBase mippedView = *mipped, plainView = *plain;
    GLuint renderbuffers[2] = {};
    api.glGenRenderbuffers(2, renderbuffers);
    for (int i = 0; i < 2; ++i)
    {
        api.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    }
    // The copies keep the size and flags of the real surfaces, automatic mipmaps included. Without
    // texture ids or names, the renderbuffers are what gets attached.
    mippedView.textureID = plainView.textureID = 0;
    mippedView.glTexture = plainView.glTexture = 0;
    mippedView.glRenderbuffer = renderbuffers[0];
    plainView.glRenderbuffer = renderbuffers[1];
    RenderTargetSetup first = MakeRenderTargetSetup(&mippedView, depth);
    m.Activate(first);
    m.ApplyPending();
    // Applying the target only queues the surface: its level 0 has yet to be rendered, so mipmaps
    // made now would be out of date.
    EXPECT_TRUE(s_Generated.empty());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], &mippedView);

    struct Row
    {
        const char* name;
        RenderSurfaceBase* surface;
        int store;
    } rows[] = {{"in the active setup", &mippedView, 3}, {"outside it", &plainView, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m.MarkSurfaceDiscard(row.surface);
        EXPECT_EQ(row.surface->storeAction, row.store);
        EXPECT_EQ(row.surface->loadAction, 2);
    }
    // Takes back the discard just made on the surface that is about to become the target, so that
    // no load action mixes into the invalidations checked next.
    plainView.loadAction = 0;
    g_InvalidatedLists.clear();
    // The left target is dealt with while the new one is being activated, before ApplyPending, as
    // the old framebuffer is still bound then. Only colour is listed, because the depth surface
    // was never discarded.
    m.Activate(MakeRenderTargetSetup(&plainView, nullptr));
    EXPECT_EQ(g_InvalidatedLists, (std::vector<std::vector<GLenum>>{{GL_COLOR_ATTACHMENT0}}))
        << "the left target's colour was not to be kept";
    EXPECT_EQ(mippedView.storeAction, 0);
    // Works off the queue: the surface rendered to before is finished now, so its mipmaps are
    // generated once and the queue is left empty.
    m.ApplyPending();
    EXPECT_EQ(s_Generated, (std::vector<RenderSurfaceBase*>{&mippedView})) << "left for the next target";
    EXPECT_TRUE(pending.empty());

    // Returns to the setup with depth and stencil, since the splits below need a bound target that
    // has both.
    m.Activate(first);
    m.ApplyPending();
    struct Split
    {
        const char* name;
        bool separate;
        std::vector<std::vector<GLenum>> calls;
    } splits[] = {
        {"together", false, {{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}}},
        {"separate stencil", true, {{GL_STENCIL_ATTACHMENT}, {GL_DEPTH_ATTACHMENT}}},
    };
    for (const Split& split : splits)
    {
        SCOPED_TRACE(split.name);
        g_InvalidatedLists.clear();
        m.InvalidateAttachments(nullptr, true, split.separate);
        EXPECT_EQ(g_InvalidatedLists, split.calls);
    }
    // Done before the manager is destroyed, so that it lets go of the local array and the
    // callback.
    m.SetPendingMipmaps(nullptr, nullptr);
    m.Destroy();
    api.glDeleteRenderbuffers(2, renderbuffers);
    device().InvalidateState();
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    // The device's own manager took no part in all this. Setting the back buffer after the state
    // was invalidated makes the real surfaces free to be destroyed.
    device().SetRenderTargets(back);
    for (RenderSurfaceBase* s : {mipped, plain, depth})
        device().DestroyRenderSurface(s);
}

// A new target is bound by its first use (a draw, clear or read); flag 0x10
// binds it at once. The viewport set meanwhile arrives with it.
TEST_F(FramebufferGLESTest, ATargetIsBoundByItsFirstUseUnlessItAsksForNow)
{
    GLESApi& api = device().GetApi();
    RenderSurfaceBase* target = Target(GfxDevice::CreateTextureID());
    struct Row
    {
        const char* name;
        int32_t flags;
        bool boundAtOnce;
    } rows[] = {{"plain", 0, false}, {"flag 0x10", 0x10, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row begins with the back buffer truly bound, so a changed binding can only come
        // from setting the target.
        device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
        BindTarget();
        const GLuint back = api.GetFramebufferBinding(0);
        RenderTargetSetup setup = Setup(target);
        setup.flags = row.flags;
        device().SetRenderTargets(setup);
        device().SetViewport(RectInt{2, 3, 4, 5});
        // With flags 0 the old framebuffer is still bound at this point; with 0x10 the new one
        // already is.
        EXPECT_EQ(api.GetFramebufferBinding(0) != back, row.boundAtOnce);
        BindTarget();
        const GLuint bound = api.GetFramebufferBinding(0);
        EXPECT_NE(bound, back);
        EXPECT_EQ(bound, device().GetContextTable().GetFramebufferManager().GetFramebufferForColor(target));
        GLint viewport[4] = {};
        api.glGetIntegerv(GL_VIEWPORT, viewport);
        // Asked of GL itself. In both rows the rectangle was set after the target, so 2, 3, 4, 5
        // must arrive, whether it waited for the first use or was sent to a target already bound.
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{2, 3, 4, 5}));
    }
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(target);
}

namespace
{
// Each reload callback appends its word, so one string shows both that they ran and in which
// order.
std::string s_Reloaded;
} // namespace

// The context's framebuffer manager itself warns when the surface of its
// active target goes, binds its default target at once and makes it the
// active one; another surface goes without a word.
TEST_F(FramebufferGLESTest, TheManagerFallsBackOnItsDefaultTargetWhenTheActiveSurfaceGoes)
{
    GLESApi& api = device().GetApi();
    RenderSurfaceBase* bystander = Target(GfxDevice::CreateTextureID());
    RenderSurfaceBase* target = Target(GfxDevice::CreateTextureID());
    FramebufferManagerGLES& framebuffers = device().GetContextTable().GetFramebufferManager();
    device().SetRenderTargets(Setup(target));
    BindTarget();
    // Makes sure the target is really bound, not just set, before its surface goes; the fallback
    // has to replace a live binding.
    ASSERT_EQ(api.GetFramebufferBinding(0), framebuffers.GetFramebufferForColor(target));
    {
        LogCapture log;
        // Called on the manager and not on the device: it drops what the manager holds for the
        // surface, while the surface itself lives on and is destroyed through the device at the
        // end.
        framebuffers.DestroySurface(bystander);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
        EXPECT_EQ(framebuffers.GetSetup(FramebufferManagerGLES::kActiveSetup).color[0], target);
    }
    LogCapture log;
    framebuffers.DestroySurface(target);
    ASSERT_EQ(log.messages.size(), 1u) << log.Take();
    EXPECT_EQ(log.messages[0], "RenderTexture warning: Destroying active render texture. Switching to main context.");
    EXPECT_EQ(framebuffers.GetSetup(FramebufferManagerGLES::kActiveSetup).color[0],
              framebuffers.GetSetup(FramebufferManagerGLES::kDefaultSetup).color[0]);
    EXPECT_TRUE(framebuffers.IsActiveValid());
    // No clear, draw or read comes before this check. Here the default framebuffer is bound at
    // once, in contrast to an ordinary change of target.
    EXPECT_EQ(framebuffers.GetBoundFramebuffer(), framebuffers.GetDefaultFramebuffer());
    EXPECT_EQ(api.GetFramebufferBinding(0), framebuffers.GetDefaultFramebuffer());
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(target);
    device().DestroyRenderSurface(bystander);
    // The capture is still running, so this also covers the two destructions just above: with the
    // back buffer set as target first, they add no warning.
    EXPECT_TRUE(log.messages.size() == 1u) << log.Take();
}

// Setting the targets already active changes nothing (no bind, no change
// counted, the viewport set meanwhile kept) unless the setup asks to be
// bound now (flag 0x10): then it is activated and bound again, with the
// target's full viewport.
TEST_F(FramebufferGLESTest, TheActiveTargetSetAgainChangesNothingUnlessItAsksForNow)
{
    GLESApi& api = device().GetApi();
    RenderSurfaceBase* target = Target(GfxDevice::CreateTextureID());
    FramebufferManagerGLES& framebuffers = device().GetContextTable().GetFramebufferManager();
    struct Row
    {
        const char* name;
        int32_t flags;
        // False in both rows, for different reasons: without the flag nothing is left to do, and
        // with it the bind has already been carried out.
        bool needsApply;
        std::vector<GLint> viewport;
    } rows[] = {
        {"plain", 0, false, {2, 3, 4, 5}},
        {"flag 0x10", 0x10, false, {0, 0, 16, 16}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        device().SetRenderTargets(Setup(target));
        BindTarget();
        // A viewport unlike the target's full size, so that the two outcomes can be told apart:
        // kept as 2, 3, 4, 5 or replaced by 0, 0, 16, 16.
        device().SetViewport(RectInt{2, 3, 4, 5});
        const uint32_t changes = device().GetFrameStats().renderTargetChanges;
        RenderTargetSetup again = Setup(target);
        again.flags = row.flags;
        device().SetRenderTargets(again);
        EXPECT_EQ(framebuffers.NeedsApply(), row.needsApply);
        // Binding again on request is still no change of target, so the statistic stays the same
        // even with the flag.
        EXPECT_EQ(device().GetFrameStats().renderTargetChanges, changes);
        EXPECT_EQ(api.GetFramebufferBinding(0), framebuffers.GetFramebufferForColor(target));
        GLint viewport[4] = {};
        api.glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), row.viewport);
    }
    // A resynchronised cache binds the target again all the same.
    device().InvalidateState();
    // Invalidating the state means GL's binding is no longer relied on, so the target has to be
    // applied again although the active setup is the same as before.
    EXPECT_TRUE(framebuffers.NeedsApply());
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(target);
}

// The shell's back-buffer surfaces get a framebuffer of their own, which
// becomes the default target's: the back buffer is drawn through it. A
// surface not given keeps what the default target had.
TEST_F(FramebufferGLESTest, TheShellsBackBufferSurfacesGetTheDefaultFramebuffer)
{
    GLESApi& api = device().GetApi();
    GLuint renderbuffers[2] = {};
    api.glGenRenderbuffers(2, renderbuffers);
    api.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 24, 12);
    api.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 24, 12);
    api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    RenderSurfaceBase shellColor, shellDepth;
    shellColor.colorSurface = true;
    shellColor.glRenderbuffer = renderbuffers[0];
    shellColor.width = shellDepth.width = 24;
    shellColor.height = shellDepth.height = 12;
    shellDepth.colorSurface = false;
    shellDepth.glRenderbuffer = renderbuffers[1];
    FramebufferManagerGLES& framebuffers = device().GetContextTable().GetFramebufferManager();
    const GLuint before = framebuffers.GetDefaultFramebuffer();
    // Given surfaces without a framebuffer, the manager makes one and attaches them. The result
    // must be a new object, neither 0 nor the former default.
    device().SetBackBufferColorDepthSurface(&shellColor, &shellDepth);
    const GLuint made = framebuffers.GetDefaultFramebuffer();
    EXPECT_NE(made, 0u);
    EXPECT_NE(made, before);
    EXPECT_EQ(device().GetBackBufferColorSurface()->glRenderbuffer, renderbuffers[0]);
    // The shell's struct did not set this mark; it is given when the surface is taken over as the
    // back buffer.
    EXPECT_TRUE(device().GetBackBufferColorSurface()->backBuffer);
    RenderTargetSetup back = Setup(device().GetBackBufferColorSurface());
    back.depth = device().GetBackBufferDepthSurface();
    device().SetRenderTargets(back);
    BindTarget();
    EXPECT_EQ(api.GetFramebufferBinding(0), made);
    // Returns the object name at one attachment point of the framebuffer bound for drawing, so the
    // caller has to bind the one it means first.
    const auto attached = [&](GLenum point)
    {
        GLint name = 0;
        api.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                  &name);
        return GLuint(name);
    };
    EXPECT_EQ(attached(GL_COLOR_ATTACHMENT0), renderbuffers[0]);
    EXPECT_EQ(attached(GL_DEPTH_ATTACHMENT), renderbuffers[1]);
    // Only the colour again: the depth stays the default target's.
    GLuint other = 0;
    api.glGenRenderbuffers(1, &other);
    api.glBindRenderbuffer(GL_RENDERBUFFER, other);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 24, 12);
    api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The same struct is used again with another renderbuffer. The device works from its own copy,
    // so the change counts only once the surfaces are handed over again.
    shellColor.glRenderbuffer = other;
    device().SetBackBufferColorDepthSurface(&shellColor, nullptr);
    // No target is set in between: the back buffer is already active and follows the new default
    // framebuffer, which this clear binds. It holds the new colour beside the earlier depth.
    BindTarget();
    EXPECT_EQ(api.GetFramebufferBinding(0), framebuffers.GetDefaultFramebuffer());
    EXPECT_EQ(attached(GL_COLOR_ATTACHMENT0), other);
    EXPECT_EQ(attached(GL_DEPTH_ATTACHMENT), renderbuffers[1]);
    EXPECT_TRUE(CheckGLError(api, "shell back buffer", __FILE__, __LINE__));
    // The fixture's own back buffer again before the renderbuffers go.
    api.BindFramebuffer(0, GLuint(0));
    // Framebuffer 0 was bound outside the manager, so it is told not to rely on its record of what
    // is bound.
    device().GetContextTable().GetFramebufferManager().MarkTargetChanged();
}

// After a lost context the device makes its resources again: the pooled
// buffers are forgotten, the engine reloads its textures and render
// textures (shaders cannot be, and say so), the context table keeps no
// record of before (the current context takes a fresh one, with an empty
// framebuffer cache and no GL name deleted), and a target is bound, cleared
// and read as before.
TEST_F(FramebufferGLESTest, ReloadingTheResourcesForgetsThePoolAndTheContextsAndTheEngineReloadsItsTextures)
{
    GfxResourceReload reload;
    reload.textures = [] { s_Reloaded += "textures "; };
    reload.renderTextures = [] { s_Reloaded += "render-textures "; };
    SetGfxResourceReload(reload);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    DataBufferGLES* pooled = pool.Acquire(4096, kDataBufferVertexStatic, false);
    pooled->Release();
    // A released buffer may sit in either of the pool's two groups, so the sum is checked. The
    // pool must hold nothing else here for the count to be 1.
    ASSERT_EQ(pool.GetFreeCount() + pool.GetReleasedCount(), size_t(1));
    const TextureID ta = GfxDevice::CreateTextureID();
    RenderSurfaceBase* a = Target(ta);
    device().SetRenderTargets(Setup(a));
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    // Gives the table an entry from before the reload. Without one, the empty cache found
    // afterwards would prove nothing.
    ASSERT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), 1u);

    s_Reloaded.clear();
    g_GenFramebuffers = 0;
    g_DeleteFramebuffers = 0;
    LogCapture log;
    device().ReloadResources();
    // Each callback ran once, with the textures before the render textures.
    EXPECT_EQ(s_Reloaded, "textures render-textures ");
    EXPECT_EQ(log.Take(), "Cannot reload shaders on this platform\n");
    EXPECT_EQ(pool.GetFreeCount() + pool.GetReleasedCount(), size_t(0));
    EXPECT_EQ(device().GetContextTable().GetContextCount(), size_t(1));
    EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), 0u);
    // The entry was dropped without a GL call. Names from before the loss mean nothing now, and
    // deleting one could hit a new object that was given the same number.
    EXPECT_EQ(g_DeleteFramebuffers, 0);
    // The hooks are global, so they are put back to an empty set before other tests run.
    SetGfxResourceReload(GfxResourceReload());

    device().SetRenderTargets(Setup(a));
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    // The reload callbacks only wrote to a string, so the surface is the same as before. Its
    // framebuffer is made anew because the cache had forgotten it.
    EXPECT_EQ(g_GenFramebuffers, 1);
    device().SetRenderTargets(Setup(device().GetBackBufferColorSurface()));
    device().DestroyRenderSurface(a);
}
