// The engine's side of the rendering surfaces: the settings that shape them,
// engine surfaces over the shell's objects, the back buffer, and the copy of
// the rendered frame into it before present (real GL on a surfaceless
// context; Metal through the recording stand-in's objects).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/camera/Camera.h"
#include "engine/core/time/CommandLine.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/screen/RenderingSurfaceGlue.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/EglSurfacelessHost.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Texture.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <vector>

namespace
{
// The initialiser runs before main, so the variables are set before a test opens an EGL display.
// They choose software rendering without a window system, and the last argument replaces values
// already set outside.
const bool g_Pinned = []
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    return true;
}();

// Settings are held to the range 0 to 4: 8 becomes 4 and -3 becomes 0, while 2 passes through
// unchanged.
TEST(SurfaceSettings, AntiAliasingIsClampedToFourSamples)
{
    const std::pair<int, int> cases[] = {{8, 4}, {4, 4}, {2, 2}, {0, 0}, {-3, 0}};
    for (auto [setting, samples] : cases)
        EXPECT_EQ(ClampAntiAliasingSamples(setting), samples) << setting;
}

// Walks the list in order, passes over entries that are unknown or unsupported, and lets the first
// remaining one decide. With {3, 0} and no wide support, 3 is passed over and 0 answers false.
TEST(SurfaceSettings, WideGamutOnlyWhenTheFirstSupportedEntryIsWide)
{
    struct Case
    {
        std::vector<int32_t> gamuts;
        bool wideSupported;
        bool wide;
    };
    // Code 3 is the wide gamut and 0 the standard one. {0, 3} answers false although wide is
    // supported, because 0 comes first, and an empty list also answers false.
    const Case cases[] = {
        {{3, 0}, false, false}, // unsupported wide gamut, then sRGB
        {{3, 0}, true, true},   {{0, 3}, true, false},
        {{}, true, false},      {{7, 3}, true, true}, // unknown codes are skipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstSupportedGamutIsWide(c.gamuts.data(), int(c.gamuts.size()), c.wideSupported), c.wide);
}

// Without a running device only the standard gamut is supported; the
// display is asked about every other one.
TEST(SurfaceSettings, ColourGamutsTheDisplayAndDeviceSupport)
{
    // The expected answers hold only while no graphics device exists, so a device left behind by
    // another test has to stop this one.
    ASSERT_EQ(GetGfxDevicePtr(), nullptr);
    struct Case
    {
        int32_t gamut;
        bool flagged;
        bool supported;
    };
    // The standard gamut is supported whatever the flag says. Codes 3 and 5 stay unsupported even
    // when flagged, since that also takes a running device.
    const Case cases[] = {{0, false, true}, {0, true, true}, {3, false, false}, {3, true, false}, {5, true, false}};
    for (const Case& c : cases)
    {
        fake_shell::Reset();
        fake_shell::Get().deviceGenerationFlagged = c.flagged;
        EXPECT_EQ(EngineIsColorGamutSupported(c.gamut), c.supported) << c.gamut << " flagged " << c.flagged;
    }
    fake_shell::Reset();
}

// The wide-gamut answer is the device's active colour gamut.
TEST(SurfaceSettings, WideGamutIsTheActiveGamut)
{
    // Static because the lambda below captures nothing. It stays 0 all through, so the changed
    // second answer comes from installing the sources again and not from a new frame.
    static int32_t s_Frame = 0;
    GfxColorGamutSources sources;
    sources.frameCounter = [] { return s_Frame; };
    sources.gamutCount = [] { return 2; };
    // The wide gamut comes first and the standard one second, so the answer turns on whether 3 is
    // supported.
    sources.gamutAt = [](int i) { return i == 0 ? int32_t(3) : int32_t(0); };
    sources.isGamutSupported = [](int32_t) { return true; };
    SetGfxColorGamutSources(sources);
    EXPECT_TRUE(EngineIsWideColorGamut());
    sources.isGamutSupported = [](int32_t gamut) { return gamut == 0; };
    SetGfxColorGamutSources(sources);
    EXPECT_FALSE(EngineIsWideColorGamut());
    // The sources are global, so empty ones are put back for the tests that follow.
    SetGfxColorGamutSources(GfxColorGamutSources());
}

// Gives each test a real GL context, made current both for the platform and in the surface glue,
// and destroys the surfaces the test registered with Keep.
class GlSurfaceGlue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Pinned);
        std::string why;
        // Without a usable EGL the test is skipped, not failed. TearDown still runs after a skip,
        // so it has to cope with an empty list and no context.
        if (!plat::eagl::EglSurfacelessHost::Shared()->available(&why))
            GTEST_SKIP() << why;
        fake_shell::Reset();
        // Chooses the GL path, on which the surface functions below depend. The Metal tests use 4
        // here.
        fake_shell::Get().selectedApi = 3;
        ResetScreenGlue();
        ResetRenderSurfaceGlue();
        context = plat::eagl::Context::Create(3);
        ASSERT_TRUE(context);
        ASSERT_TRUE(plat::eagl::Context::SetCurrent(context.get()));
        EngineSetCurrentContextGLES(context.get());
    }
    void TearDown() override
    {
        // The surfaces go first, while the context is still current. The context itself is
        // destroyed later, with the fixture's members.
        for (RenderSurfaceBase* s : surfaces)
            EngineDestroySurface(s);
        ResetRenderSurfaceGlue();
        plat::eagl::Context::SetCurrent(nullptr);
    }
    // Notes a surface for destruction in TearDown and returns it, so that creation can be wrapped
    // in the call. A test that destroys a kept surface itself must also take it off the list, or
    // it would be destroyed twice.
    RenderSurfaceBase* Keep(RenderSurfaceBase* s)
    {
        surfaces.push_back(s);
        return s;
    }
    std::unique_ptr<plat::eagl::Context> context;
    std::vector<RenderSurfaceBase*> surfaces;
};

TEST_F(GlSurfaceGlue, BlitCopiesTheRenderedSurfaceIntoTheBackBuffer)
{
    // A 2x2 red target texture rendered at a lower size...
    GLuint texture = 0, sourceFb = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    // The default filter wants mipmaps. With only level 0 loaded the texture would be incomplete
    // and would sample as black instead of red.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // ...and a 4x4 system renderbuffer cleared to blue.
    GLuint renderbuffer = 0, systemFb = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glGenFramebuffers(1, &systemFb);
    // Bound through the glue and not with a plain GL call, so that its record of the current
    // binding stays true.
    EngineBindFramebufferGLES(0, systemFb);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // Blue is the opposite of the expected result, so pixels the blit missed show up in the blue
    // channel.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenFramebuffers(1, &sourceFb);

    // Width, height and samples. The sizes differ, so the blit has to stretch 2x2 over 4x4 and not
    // just copy.
    const RenderSurfaceDesc small{2, 2, 1}, system{4, 4, 1};
    RenderSurfaceBase* source = Keep(EngineCreateSurfaceGLES(nullptr, true, texture, 0, GL_RGBA8, &small));
    RenderSurfaceBase* color = Keep(EngineCreateSurfaceGLES(nullptr, true, 0, renderbuffer, GL_RGBA8, &system));
    RenderSurfaceBase* depth = Keep(EngineCreateEmptySurface(nullptr, false, &system));
    ASSERT_NE(depth, nullptr);
    // An empty surface carries a size but no GL object behind it.
    EXPECT_EQ(depth->glRenderbuffer, 0u);
    // Links the framebuffer to the colour surface, which is how the glue can find it again from
    // the surface alone.
    EngineRegisterFramebufferGLES(color, depth, systemFb);
    EXPECT_EQ(LookUpFramebufferGLES(color), systemFb);
    // Leaves a different framebuffer bound, so the blit has to switch to the back buffer's own.
    EngineBindFramebufferGLES(0, sourceFb);

    EngineBlitToBackBuffer(source, color, depth);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(plat::eagl::ReadRenderbufferPixels(renderbuffer, 4, 4, &pixels));
    // Four bytes per pixel, so all 16 pixels are checked, each for full red and no blue.
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ASSERT_EQ(pixels[i], 255) << i;
        ASSERT_EQ(pixels[i + 2], 0) << i;
    }
    const RenderSurfaceGlueState st = GetRenderSurfaceGlueState();
    EXPECT_EQ(st.blitWidth, 2);
    // One texel of the source, 1 / 2. It is positive here, while the Metal blit uses a negative
    // value to flip the image.
    EXPECT_FLOAT_EQ(st.blitTexelY, 0.5f);
    EXPECT_EQ(st.currentColor, color);
    // The blit's own bindings are undone: what the cache says is bound is bound.
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(GLuint(draw), systemFb);

    glDeleteFramebuffers(1, &sourceFb);
    glDeleteFramebuffers(1, &systemFb);
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(GlSurfaceGlue, RecreatedSurfacesBecomeTheBackBufferAndTheScreenSize)
{
    // Starts from a different size, so the 375 by 667 read back below must have come from the
    // recreated surface.
    EngineSetScreenSize(750, 1334, 1);
    const RenderSurfaceDesc desc{375, 667, 1};
    RenderSurfaceBase* color = Keep(EngineCreateSurfaceGLES(nullptr, true, 0, 0, GL_RGBA8, &desc));
    RenderSurfaceBase* depth = Keep(EngineCreateEmptySurface(nullptr, false, &desc));
    EngineRegisterFramebufferGLES(color, depth, 0);
    EngineSurfaceRecreated(color, depth);
    const RenderSurfaceGlueState st = GetRenderSurfaceGlueState();
    EXPECT_EQ(st.backBufferColor, color);
    EXPECT_EQ(st.backBufferDepth, depth);
    EXPECT_EQ(GetScreenGlueWidth(), 375);
    EXPECT_EQ(GetScreenGlueHeight(), 667);
    // A destroyed surface is no longer the back buffer or a target.
    EngineDestroySurface(color);
    // The colour surface was kept first, so it is the first entry. Without this line TearDown
    // would destroy it again.
    surfaces.erase(surfaces.begin());
    EXPECT_EQ(GetRenderSurfaceGlueState().backBufferColor, nullptr);
    EXPECT_EQ(GetRenderSurfaceGlueState().currentColor, nullptr);
}

// A display's surfaces going away: a camera that renders into one of them
// loses it (and falls back to the back buffer), one that renders elsewhere
// keeps its targets.
TEST_F(GlSurfaceGlue, DetachedSurfacesAreDroppedByTheCamerasThatUseThem)
{
    if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
        RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    const RenderSurfaceDesc desc{64, 32, 1};
    RenderSurfaceBase* color = Keep(EngineCreateEmptySurface(nullptr, true, &desc));
    RenderSurfaceBase* depth = Keep(EngineCreateEmptySurface(nullptr, false, &desc));
    RenderSurfaceBase* other = Keep(EngineCreateEmptySurface(nullptr, true, &desc));
    // The names of the components form a variable argument list, which the null pointer ends.
    GameObject* onDisplay = CreateGameObject("OnDisplay", "Transform", "Camera", nullptr);
    GameObject* elsewhere = CreateGameObject("Elsewhere", "Transform", "Camera", nullptr);
    Camera* a = onDisplay->QueryComponent<Camera>();
    Camera* b = elsewhere->QueryComponent<Camera>();
    a->SetTargetBuffers(nullptr, 1, &color, depth, nullptr);
    b->SetTargetBuffers(nullptr, 1, &other, nullptr, nullptr);
    // Without this check the null after the detach would prove nothing, as the target might not
    // have been set at all.
    ASSERT_EQ(a->GetTargetColorSurface(0), color);
    EngineDetachSurfaces(color, depth);
    EXPECT_EQ(a->GetTargetColorSurface(0), nullptr);
    EXPECT_EQ(a->GetTargetDepthSurface(), nullptr);
    EXPECT_EQ(b->GetTargetColorSurface(0), other);
    // The cameras go before TearDown destroys the surfaces, because the second camera still has
    // one of them as its target.
    DestroyObjectWithChecks(onDisplay);
    DestroyObjectWithChecks(elsewhere);
}

TEST_F(GlSurfaceGlue, NoExtensionsSwitchAnswersFalseForEveryName)
{
    const char* plain[] = {"player"};
    const char* none[] = {"player", "-no-extensions"};
    // Only the count passed in and the array differ between the two command lines. Each parse
    // replaces the result of the one before.
    ParseCommandLine(1, plain);
    EXPECT_TRUE(EngineHasGLESExtension("GL_EXT_discard_framebuffer"));
    EXPECT_FALSE(EngineHasGLESExtension("GL_EXT_discard")); // a prefix is not a name
    EXPECT_FALSE(EngineHasGLESExtension(""));
    ParseCommandLine(2, none);
    EXPECT_FALSE(EngineHasGLESExtension("GL_EXT_discard_framebuffer"));
    // The command line is shared by the whole process, so the switch is taken off again for later
    // tests.
    ParseCommandLine(1, plain);
}

TEST(MetalSurfaceGlue, BackBufferBlitTargetsTheNextDrawableOnceAndFlips)
{
    fake_shell::Reset();
    fake_shell::Get().selectedApi = 4;
    ResetRenderSurfaceGlue();
    // Only the addresses of these two matter. They serve as recognisable identities for the
    // drawable and the shell's surface.
    int drawable = 0, proxy = 0;
    fake_shell::Get().nextDrawable = &drawable;
    const RenderSurfaceDesc rendered{640, 360, 1}, system{1334, 750, 1};
    plat::mtl::Texture target(
        plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatBGRA8Unorm, 640, 360, false));
    plat::mtl::Texture own(
        plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatBGRA8Unorm, 1334, 750, false));
    // The shell surface is only handed back to the shell, never read here.
    auto* shellSurface = reinterpret_cast<OrvexDisplaySurfaceBase*>(&proxy);
    // Made without a shell surface, as it stands for the rendered frame. The storage format is
    // taken over from the texture.
    RenderSurfaceBase* source = EngineCreateSurfaceMetal(nullptr, &target, nullptr, &rendered, nullptr);
    EXPECT_EQ(source->storageFormat, uint32_t(plat::mtl::kPixelFormatBGRA8Unorm));
    // Has both its own texture and a link to the shell surface, so the two blits below can show
    // which one is used.
    RenderSurfaceBase* color = EngineCreateSurfaceMetal(nullptr, &own, nullptr, &system, shellSurface);
    RenderSurfaceBase* depth = EngineCreateDepthSurfaceMetal(nullptr, nullptr, nullptr, &system);

    EngineBlitToBackBuffer(source, color, depth);
    RenderSurfaceGlueState st = GetRenderSurfaceGlueState();
    // The first blit goes to the drawable the shell hands out, although the surface has a texture
    // of its own.
    EXPECT_EQ(st.lastBlitTarget, &drawable);
    EXPECT_FLOAT_EQ(st.blitTexelX, 1.0f / 640);
    // The minus sign turns the picture upside down while it is copied, with a step of one source
    // row, 1 / 360.
    EXPECT_FLOAT_EQ(st.blitTexelY, -1.0f / 360);
    // The link to the shell surface is used once; the next blit draws into
    // the surface's own texture.
    EngineBlitToBackBuffer(source, color, depth);
    EXPECT_EQ(GetRenderSurfaceGlueState().lastBlitTarget, &own);
    EXPECT_EQ(GetRenderSurfaceGlueState().blits, 2);

    // An empty surface forgets what it pointed at.
    EXPECT_EQ(EngineCreateEmptySurface(color, true, &system), color);
    EXPECT_EQ(color->metalTexture, nullptr);
    EXPECT_EQ(color->samples, 1);
    // This test has no fixture to clean up after it, so it destroys its three surfaces itself.
    for (RenderSurfaceBase* s : {source, color, depth})
        EngineDestroySurface(s);
    // With no rendering API selected no surface is made, and the caller gets null.
    fake_shell::Get().selectedApi = 0;
    EXPECT_EQ(EngineCreateEmptySurface(nullptr, true, &system), nullptr);
}
} // namespace

namespace
{
// These three are globals because the factory and hook lambdas capture nothing and can reach only
// static data. The Metal test at the end fills them in.
GfxDevice* s_MetalDevice = nullptr;
RenderSurfaceBase* s_ShellColor = nullptr;
RenderSurfaceBase* s_ShellDepth = nullptr;

TEST(DeviceContextGLES, TheDeviceStartsOnTheMainDisplaysContext)
{
    // Three distinct stand-in contexts (never dereferenced).
    alignas(8) static char a, b, c;
    auto* mainContext = reinterpret_cast<plat::eagl::Context*>(&a);
    auto* surface = reinterpret_cast<plat::eagl::Context*>(&b);
    auto* forContext = reinterpret_cast<plat::eagl::Context*>(&c);
    struct Case
    {
        const char* what;
        plat::eagl::Context *main, *surfaceGLES, *surfaceForContext;
        bool answer;
        // The context that must end up current. It is checked apart from the answer, as the last
        // row has one even though the call returns false.
        plat::eagl::Context* current;
    } cases[] = {
        {"the display's surface", mainContext, surface, forContext, true, surface},
        {"the surface for the context when the display has none", mainContext, nullptr, forContext, true, forContext},
        {"the main context before any surface", mainContext, nullptr, nullptr, true, mainContext},
        {"no main context", nullptr, surface, nullptr, false, surface},
    };
    // The order of choice is the display's surface, then the surface for the context, then the
    // main context. The returned answer depends only on whether there is a main context.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        fake_shell::Reset();
        ResetRenderSurfaceGlue();
        fake_shell::Get().mainEAGLContext = k.main;
        fake_shell::Get().mainSurfaceGLES = k.surfaceGLES;
        fake_shell::Get().mainSurfaceGLESForContext = k.surfaceForContext;
        GetPresentObjectsGLES() = {0, {0, 0}};
        EXPECT_EQ(EngineInitGLESContext(3), k.answer);
        const std::vector<std::string>& calls = fake_shell::Calls();
        // The exact list fixes the order too: rendering is initialised before a context is made
        // current, and the context is switched just once.
        EXPECT_EQ(calls, (std::vector<std::string>{"ShellInitRendering", "ShellMakeEAGLContextCurrent"}));
        EXPECT_EQ(fake_shell::Get().madeCurrent, k.current);
    }

    // The surface cached at the start is made current again, whatever the
    // shell answers later; clearing leaves no context current.
    fake_shell::Reset();
    ResetRenderSurfaceGlue();
    fake_shell::Get().mainEAGLContext = mainContext;
    fake_shell::Get().mainSurfaceGLES = surface;
    EngineInitGLESContext(3);
    // The shell would now give another surface. That the old one is made current below shows the
    // cached pointer is used.
    fake_shell::Get().mainSurfaceGLES = forContext;
    EXPECT_TRUE(EngineMainSurfaceGLES());
    EXPECT_EQ(fake_shell::Get().madeCurrent, surface);
    // Clearing goes through the same shell call as setting, with null as the context.
    EngineClearCurrentContextGLES();
    EXPECT_EQ(fake_shell::Get().madeCurrent, nullptr);
    EXPECT_EQ(fake_shell::Calls().back(), "ShellMakeEAGLContextCurrent");
    // With nothing cached, the surface for the context is fetched first.
    ResetRenderSurfaceGlue();
    fake_shell::Get().mainSurfaceGLESForContext = forContext;
    EXPECT_TRUE(EngineMainSurfaceGLES());
    EXPECT_EQ(fake_shell::Get().madeCurrent, forContext);
    fake_shell::Reset();
    ResetRenderSurfaceGlue();
}

TEST_F(GlSurfaceGlue, ThePresentObjectsAreDeletedAndForgotten)
{
    GLuint program = glCreateProgram();
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    // Names that were zero to begin with would make the checks after the release pass without
    // anything having been deleted.
    ASSERT_TRUE(program && buffers[0] && buffers[1]);
    GetPresentObjectsGLES() = {program, {buffers[0], buffers[1]}};
    EngineReleasePresentObjectsGLES();
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsBuffer(buffers[0]));
    EXPECT_FALSE(glIsBuffer(buffers[1]));
    // Besides deleting the objects, the release sets the record to zero. Old names left there
    // could be deleted again after GL has given them to new objects.
    EXPECT_EQ(GetPresentObjectsGLES().program, 0u);
    EXPECT_EQ(GetPresentObjectsGLES().buffers[0], 0u);
    EXPECT_EQ(GetPresentObjectsGLES().buffers[1], 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // An empty record deletes nothing.
    EngineReleasePresentObjectsGLES();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace

// A Metal surface made again hands the device a new frame on it: the frame
// number advances and the frame's first pass clears the back buffer (a pass
// that loaded would keep the red painted before).
TEST(MetalSurfaceGlue, ARecreatedSurfaceStartsAFrameWhoseFirstPassClears)
{
    // The Metal framework has to be listed as present before it can be loaded on the next line.
    plat::frameworks::SetPresent({"Metal"});
    ASSERT_TRUE(plat::frameworks::Load("Metal"));
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    hooks.getBackBufferMetal = [](RenderSurfaceBase** color, RenderSurfaceBase** depth)
    {
        *color = s_ShellColor;
        *depth = s_ShellDepth;
        // Answers false until the surfaces are set, which is the case while the device is being
        // created further down.
        return s_ShellColor != nullptr;
    };
    // Installed before the device is made, so that it can ask for the API and the back buffer from
    // its first use.
    SetGfxDeviceShellHooks(hooks);
    auto* metal = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
    ASSERT_NE(metal, nullptr);
    s_MetalDevice = metal;
    // Makes the general device creation return the Metal device built above, so that the test's
    // pointer and the global device are the same object.
    SetGfxDeviceFactory([] { return s_MetalDevice; });
    ASSERT_TRUE(CreateGfxDevice(0));
    ASSERT_EQ(&GetRealGfxDevice(), metal);

    auto c = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatBGRA8Unorm, 16, 16, false);
    c.usage = plat::mtl::kTextureUsageRenderTarget | plat::mtl::kTextureUsageShaderRead;
    auto d = plat::mtl::TextureDescriptor::Texture2D(plat::mtl::kPixelFormatDepth32Float_Stencil8, 16, 16, false);
    d.usage = plat::mtl::kTextureUsageRenderTarget;
    // The shared pointers must outlive the surfaces' use of the textures, as the surfaces hold
    // only raw pointers.
    std::shared_ptr<plat::mtl::Texture> colorTexture = metal->GetMetalDevice().newTexture(c);
    std::shared_ptr<plat::mtl::Texture> depthTexture = metal->GetMetalDevice().newTexture(d);
    RenderSurfaceBase color, depth;
    for (RenderSurfaceBase* s : {&color, &depth})
    {
        s->width = s->height = 16;
        s->api = 4;
    }
    color.metalTexture = colorTexture.get();
    // Marks this surface as the depth one. The colour surface keeps its default.
    depth.colorSurface = false;
    depth.metalTexture = depthTexture.get();
    // Set before the frame begins, since the back buffer hook reads these globals.
    s_ShellColor = &color;
    s_ShellDepth = &depth;

    metal->BeginFrame();
    const float red[4] = {1, 0, 0, 1};
    metal->Clear(kGfxClearColor, red, 1.0f, 0);
    // The commands have to be finished before the texture is read, or the pixels might not be
    // there yet.
    metal->FinishCommands();
    // Copies the whole texture with 64 bytes per row and returns its first pixel. The bytes lie in
    // BGRA order and are put back into RGBA.
    auto pixel = [&]
    {
        uint8_t bgra[16 * 16 * 4] = {};
        EXPECT_TRUE(colorTexture->getBytes(bgra, 16 * 4, plat::mtl::Region::Make2D(0, 0, 16, 16), 0));
        return std::vector<int>{bgra[2], bgra[1], bgra[0], bgra[3]};
    };
    EXPECT_EQ(pixel(), (std::vector<int>{255, 0, 0, 255}));

    // Read beforehand, as the recreation must advance the number by exactly one.
    const int32_t frame = metal->FrameNumber();
    EngineSurfaceRecreated(&color, &depth);
    EXPECT_EQ(metal->FrameNumber(), frame + 1);
    // A depth clear opens the frame's first pass: colour comes from the
    // back buffer's load hint, a clear to opaque black.
    metal->Clear(kGfxClearDepth, red, 1.0f, 0);
    // The clear above was given red, but its flags name only depth. Red in the pixel afterwards
    // would mean the old contents had been loaded.
    metal->FinishCommands();
    EXPECT_EQ(pixel(), (std::vector<int>{0, 0, 0, 255}));

    // A drawable-backed pair becomes the one colour target and the depth target.
    RenderSurfaceBase drawable;
    drawable.width = drawable.height = 16;
    drawable.api = 4;
    EngineSetDrawableTexture(&drawable, &depth);
    // Room for eight colour targets, all null at first. The returned count says how many are in
    // use, here one.
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* boundDepth = nullptr;
    EXPECT_EQ(GetGfxDevice().GetActiveRenderTargets(colors, &boundDepth), 1);
    EXPECT_EQ(colors[0], &drawable);
    EXPECT_EQ(boundDepth, &depth);

    // The device goes first, while the surfaces and textures it may refer to are still alive. The
    // factory and hooks are cleared after it.
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    // Both pointers lead to local variables and would dangle once the test returns.
    s_ShellColor = s_ShellDepth = nullptr;
    // Puts a list without Metal in place for whatever runs next, as the set of present frameworks
    // is global.
    plat::frameworks::SetPresent({"GameKit", "GameController"});
}
