// Displays and their surfaces over the recording engine fake, with real GL
// objects: the display list as screens come and go, the surface rebuild
// rules, the OpenGL ES surface shapes, the Metal surfaces, and the engine
// view's size and orientation reports.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalSurface.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "platform/core/AssertionHandler.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/HeadlessHost.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace ui = plat::ui;

// Counts exact matches in the fake engine's call log, so the text must equal a recorded call in
// full.
long Count(const std::string& call)
{
    const auto& calls = fake_engine::Calls();
    return long(std::count(calls.begin(), calls.end(), call));
}

// Starts the app on a fresh host. The framework list and the allowed APIs have to be in place
// before launch(), because the rendering API is settled by the time it returns. The caller keeps
// the host for the whole test and terminates it at the end.
std::unique_ptr<plat::host::HeadlessHost> Launch(std::vector<int> apis = {3, 2}, const char* frameworks = "",
                                                 const std::string& model = "iPhone9,1")
{
    auto host = MakeShellHost(model);
    if (*frameworks)
    {
        EXPECT_TRUE(plat::frameworks::ApplyList(frameworks));
    }
    fake_engine::Get().allowedApis = std::move(apis);
    EXPECT_TRUE(host->launch("OrvexAppController"));
    return host;
}

// Looks the main display up on each call; a test needs a launched host before it uses this.
DisplayConnection& Main()
{
    return *DisplayManager::Instance().mainDisplay();
}

TEST(Displays, SecondScreenJoinsTheListGetsASurfaceAndLeaves)
{
    auto host = Launch();
    ui::Screen* main = ui::Screen::Main().get();
    EXPECT_EQ(fake_engine::Observed().displayList, (std::vector<void*>{main}));
    // The baseline for the end of the test, when the count must be back at exactly this number.
    const int mainSurfaces = fake_engine::Observed().liveSurfaces;

    auto external = ui::Screen::Connect(1920, 1080);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(fake_engine::Observed().displayList, (std::vector<void*>{main, external.get()}));
    EXPECT_EQ(ShellGetDisplayCount(), 2);
    // This shared pointer keeps the connection alive, which matters again when the screen is
    // disconnected.
    std::shared_ptr<DisplayConnection> second = DisplayManager::Instance().display(external.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->surface(), nullptr) << "built when the engine first asks";

    int w = 0, h = 0;
    // Asking for the resolution is what builds the second display's surface and window, so the
    // checks below have to follow this call.
    ShellGetDisplayRenderingResolution(external.get(), &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    ASSERT_NE(second->surface(), nullptr);
    EXPECT_NE(second->surfaceGLES()->layerFramebuffer, 0u);
    ASSERT_NE(second->window(), nullptr);
    EXPECT_EQ(second->window()->screen(), external);
    EXPECT_GT(fake_engine::Observed().liveSurfaces, mainSurfaces);
    // The main display's context is current again after building another display.
    EXPECT_EQ(ShellGetCurrentEAGLContext(), ShellGetMainDisplaySurfaceGLES());
    ShellGetDisplaySystemResolution(nullptr, &w, &h); // nothing for no screen

    // The test's own reference has to go first. Otherwise the connection would outlive the
    // disconnect and its surfaces would still be counted as live.
    second.reset();
    ASSERT_TRUE(ui::Screen::Disconnect(1));
    EXPECT_EQ(Count("EngineDetachSurfaces"), 1);
    EXPECT_EQ(fake_engine::Observed().displayList, (std::vector<void*>{main}));
    EXPECT_EQ(ShellGetDisplayCount(), 1);
    EXPECT_EQ(fake_engine::Observed().liveSurfaces, mainSurfaces) << "the connection's surfaces are released";
    host->terminate();
}

// One row asks for a set of surface parameters and states which groups of surfaces may be built
// again beyond those of the base.
struct RebuildCase
{
    const char* name;
    RenderingSurfaceParams params;
    SurfaceBuildCounts builds; // beyond the base surface's
    uint32_t renderWidth;      // 0: the layer's
};

TEST(Displays, SurfaceRebuildRules)
{
    auto host = Launch();
    DisplayConnection& c = Main();
    const uint32_t layerW = c.surface()->layerWidth;
    ASSERT_EQ(layerW, 750u);
    // A size of -1 asks for the layer's own size, here 750 pixels wide; the second row shows that
    // 0 does the same.
    const RenderingSurfaceParams base{0, -1, -1, 0, 0, 0, 0, 0};
    const RebuildCase cases[] = {
        {"sameParameters", base, {0, 0, 0, 0}, 0},
        {"zeroWidthIsTheSystemWidth", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"smallerTarget", {0, 375, 667, 0, 0, 0, 0, 0}, {0, 1, 1, 1}, 375},
        {"fourSamples", {4, -1, -1, 0, 0, 0, 0, 0}, {0, 1, 1, 1}, 0},
        {"depthOff", {0, -1, -1, 0, 0, 0, 1, 0}, {0, 0, 1, 1}, 0},
        {"srgbAloneIsStored", {0, -1, -1, 1, 0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    };
    for (const RebuildCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Each row starts from the base parameters again, so its counts do not depend on the row
        // before. The counters are read after this call and compared as differences.
        c.recreateSurface(base);
        const SurfaceBuildCounts before = c.buildCounts();
        c.recreateSurface(k.params);
        const SurfaceBuildCounts after = c.buildCounts();
        EXPECT_EQ(after.system - before.system, k.builds.system);
        EXPECT_EQ(after.target - before.target, k.builds.target);
        EXPECT_EQ(after.depth - before.depth, k.builds.depth);
        EXPECT_EQ(after.engine - before.engine, k.builds.engine);
        EXPECT_EQ(c.surface()->renderWidth, k.renderWidth ? k.renderWidth : layerW);
        // The sRGB flag must reach the surface even in the row where nothing is rebuilt.
        EXPECT_EQ(c.surface()->srgbFormat, k.params.srgbFormat);
    }
    host->terminate();
}

// The flags tell which GL objects should exist for a sample count and size. target is the separate
// render framebuffer, msaa the multisample one, and resolved the buffer that samples are resolved
// into.
struct ShapeCase
{
    const char* name;
    int samples, width, height, noDepth;
    bool target, msaa, systemSurfaces, resolved, depthBuffer;
};

TEST(Displays, OpenGLESSurfaceShapes)
{
    auto host = Launch();
    DisplayConnection& c = Main();
    const ShapeCase cases[] = {
        {"layerSizeDrawsStraightIntoTheSystem", 0, -1, -1, 0, false, false, false, false, true},
        {"layerSizeFourSamplesResolvesIntoTheSystem", 4, -1, -1, 0, false, true, true, false, true},
        {"smallerFourSamplesResolvesIntoTheTarget", 4, 375, 667, 0, true, true, true, true, true},
        {"smallerWithoutSamples", 0, 375, 667, 0, true, false, true, false, true},
        {"noDepthGivesAnEmptyDepthSurface", 0, -1, -1, 1, false, false, false, false, false},
    };
    for (const ShapeCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Sample count, width, height and the depth switch come from the row, and the other
        // parameters stay 0. Rows follow each other on one display, so each also checks that
        // objects the previous shape needed are gone.
        c.recreateSurface({k.samples, k.width, k.height, 0, 0, 0, k.noDepth, 0});
        const OrvexDisplaySurfaceGLES* s = c.surfaceGLES();
        EXPECT_EQ(s->renderFramebuffer != 0, k.target);
        EXPECT_EQ(s->multisampleFramebuffer != 0, k.msaa);
        EXPECT_EQ(s->systemColorBuffer != nullptr, k.systemSurfaces);
        EXPECT_EQ(s->resolvedColorBuffer != nullptr, k.resolved);
        EXPECT_EQ(s->depthStencilRenderbuffer != 0, k.depthBuffer);
        // The depth surface object exists even without depth; its renderbuffer is then 0, which
        // the next check compares with the display surface.
        ASSERT_NE(s->renderDepthBuffer, nullptr);
        EXPECT_EQ(s->renderDepthBuffer->glRenderbuffer, s->depthStencilRenderbuffer);
        EXPECT_EQ(s->renderColorBuffer->width, int(s->renderWidth));
        // The engine's colour buffer reports at least one sample, so a request for 0 shows up as
        // 1.
        EXPECT_EQ(s->renderColorBuffer->samples, k.samples > 1 ? k.samples : 1);
        EXPECT_EQ(s->depthStorageFormat, kGLDepth24Stencil8);
        // Present resolves and, with a target, copies into the system buffer.
        const int blits = fake_engine::Observed().blits;
        const int64_t presents = host->presents();
        c.present();
        // A smaller target has to be copied into the system buffer, which is the one blit counted.
        // At layer size the count stays the same, with or without samples.
        EXPECT_EQ(fake_engine::Observed().blits - blits, k.target ? 1 : 0);
        EXPECT_EQ(host->presents(), presents + 1);
    }
    host->terminate();
}

TEST(Displays, WithoutMultisamplingTheSampleCountStaysZero)
{
    // OpenGL ES 2 on this driver lacks the multisample extension.
    auto host = Launch({2});
    // Confirms that the launch really chose OpenGL ES 2; the checks after it would mean little on
    // another API.
    ASSERT_EQ(OrvexSelectedRenderingAPI(), apiOpenGLES2);
    EXPECT_FALSE(g_ShellFlags.msaaSupported);
    DisplayConnection& c = Main();
    c.recreateSurface({4, 375, 667, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.surface()->sampleCount, 0);
    EXPECT_EQ(c.surfaceGLES()->multisampleFramebuffer, 0u);
    const SurfaceBuildCounts before = c.buildCounts();
    // The size matches the previous call, so the sample count is the sole difference. Both 4 and 2
    // end up as 0 here, which leaves nothing to rebuild.
    c.recreateSurface({2, 375, 667, 0, 0, 0, 0, 0});
    EXPECT_EQ(c.buildCounts().target, before.target) << "a sample change alone rebuilds nothing";
    host->terminate();
}

TEST(Displays, RequestedResolutionTakesEffectAfterThatDisplaysPresent)
{
    auto host = Launch();
    DisplayConnection& c = Main();
    // The request is only noted: the surface stays 750 wide until present() has run, so a frame
    // under way keeps its size.
    c.requestRenderingResolution({320, 480});
    EXPECT_TRUE(c.needRecreateSurface());
    EXPECT_EQ(c.surface()->renderWidth, 750u);
    c.present();
    EXPECT_FALSE(c.needRecreateSurface());
    EXPECT_EQ(c.surface()->renderWidth, 320u);
    EXPECT_EQ(c.surface()->renderHeight, 480u);
    // The requested size is still reported after it has been applied.
    EXPECT_EQ(c.requestedRenderingSize(), (plat::cg::Size{320, 480}));
    host->terminate();
}

TEST(Displays, SurfaceKindsAreChecked)
{
    auto host = Launch();
    // The launch chose OpenGL ES, so asking for the Metal surface must fail. ADD_FAILURE() is
    // reached only if the call returns normally.
    try
    {
        (void)Main().surfaceMTL();
        ADD_FAILURE() << "no assertion";
    }
    catch (const plat::AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "_surface->api == apiMetal");
    }
    try
    {
        // Launch() has already created the manager, so a second initialization is refused.
        DisplayManager::Initialize();
        ADD_FAILURE() << "no assertion";
    }
    catch (const plat::AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "[DisplayManager Initialize] called after creating handler");
    }
    host->terminate();
}

// ---------------------------------------------------------------- the engine view

class SamplesDelegate : public RenderPluginDelegate
{
public:
    // The list names two optional callbacks that this class overrides; mainDisplayInited() is
    // overridden without being listed.
    SamplesDelegate() : RenderPluginDelegate({kSelOnBeforeMainDisplaySurfaceRecreate, kSelOnFrameResolved}) {}
    void mainDisplayInited(OrvexDisplaySurfaceBase* s) override
    {
        // The base call must stay, since the test later reads mainDisplaySurface() and nothing in
        // this class sets it.
        RenderPluginDelegate::mainDisplayInited(s);
        ++inited;
    }
    // Changing the parameters before the rebuild is how a plugin shapes the surface; the test then
    // expects four samples on it.
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* p) override { p->sampleCount = 4; }
    void onFrameResolved() override { ++resolved; }
    int inited = 0;
    int resolved = 0;
};

TEST(EngineView, RenderDelegateShapesTheSurfaceAndSeesEveryFrame)
{
    auto host = MakeShellHost();
    fake_engine::Get().allowedApis = {3};
    // Launch() is not used here, so that the delegate can be set straight after the launch and
    // before the ticks that the test counts.
    ASSERT_TRUE(ui::Application::Shared().launch("OrvexAppController"));
    auto delegate = std::make_shared<SamplesDelegate>();
    GetAppController()->setRenderDelegate(delegate);
    host->runTicks(3);
    EXPECT_EQ(delegate->inited, 1);
    EXPECT_EQ(delegate->mainDisplaySurface(), Main().surface());
    EXPECT_EQ(Main().surface()->sampleCount, 4);
    EXPECT_NE(Main().surfaceGLES()->multisampleFramebuffer, 0u);
    // One resolve callback is expected for each frame the host presented, however many the three
    // ticks produce.
    EXPECT_EQ(delegate->resolved, host->presents());
    host->terminate();
}

TEST(EngineView, LayoutReportsTheSizeAndRebuildsOnlyOnChange)
{
    auto host = Launch();
    OrvexView& view = *GetAppController()->orvexView();
    const SurfaceBuildCounts before = Main().buildCounts();
    // Clearing the recorded width shows that the 750 checked below comes from this layout and not
    // from the launch.
    fake_engine::Observed().lastScreenWidth = 0;
    view.layoutSubviews();
    EXPECT_FALSE(view.shouldRecreateView());
    EXPECT_EQ(fake_engine::Observed().lastScreenWidth, 750);
    // The size has not changed, so this check must leave the system surfaces alone.
    view.recreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(Main().buildCounts().system, before.system);

    // The script lowers the resolution: the next check rebuilds at that size
    // while the system size stays the layer's.
    fake_engine::Get().requestedWidth = 375;
    fake_engine::Get().requestedHeight = 667;
    view.recreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(Main().surface()->renderWidth, 375u);
    EXPECT_EQ(Main().surface()->layerWidth, 750u);
    // After a rebuild the engine has to hold the new colour buffer, not the one it replaced.
    EXPECT_EQ(fake_engine::Observed().backBufferColor, Main().surface()->renderColorBuffer);

    // The new bounds are 667 points wide, which is 1334 pixels at this view's scale of 2. The
    // layout reports that size at once but only marks the view; didRotate() then does the rebuild
    // and clears the mark.
    view.setBounds(plat::cg::MakeRect(0, 0, 667, 375));
    view.layoutSubviews();
    EXPECT_TRUE(view.shouldRecreateView());
    EXPECT_EQ(fake_engine::Observed().lastScreenWidth, 1334);
    view.didRotate();
    EXPECT_FALSE(view.shouldRecreateView());
    EXPECT_EQ(Main().surface()->layerWidth, 1334u);
    host->terminate();
}

TEST(EngineView, AViewMadeFromAFrameAloneHasScaleOneAndTakesTouches)
{
    auto host = Launch();
    // The launch has already reported a width, so it is cleared to catch the report made by the
    // view's constructor.
    fake_engine::Observed().lastScreenWidth = 0;
    OrvexView view(plat::cg::MakeRect(0, 0, 320, 480));
    EXPECT_EQ(view.contentScaleFactor(), 1.0);
    EXPECT_TRUE(view.isMultipleTouchEnabled());
    EXPECT_TRUE(view.isExclusiveTouch());
    EXPECT_EQ(view.accessibilityTraits(), 1ull << 13);
    // The engine hears the frame's size in pixels at scale 1.
    EXPECT_EQ(fake_engine::Observed().lastScreenWidth, 320);
    host->terminate();
}

TEST(EngineView, ContentTurnsWithTheInterface)
{
    auto host = Launch();
    OrvexView& view = *GetAppController()->orvexView();
    // The first argument is the orientation being turned to, the second the one being left. The
    // content is expected to follow the first.
    view.willRotateToOrientationFromOrientation(1, 0);
    EXPECT_EQ(view.contentOrientation(), 1);
    view.willRotateToOrientationFromOrientation(3, 1);
    EXPECT_EQ(view.contentOrientation(), 3);
    view.willRotateToOrientationFromOrientation(4, 3);
    EXPECT_EQ(view.contentOrientation(), 4);
    view.willRotateToOrientationFromOrientation(7, 0); // clamped
    EXPECT_EQ(view.contentOrientation(), 1);
    host->terminate();
}

// ---------------------------------------------------------------- Metal

TEST(MetalDisplays, MetalWhenPresentElseOpenGLES)
{
    for (const char* frameworks : {"", "+Metal"})
    {
        SCOPED_TRACE(frameworks);
        // Metal comes first among the allowed APIs in both rounds. Without the framework the shell
        // has to fall through to OpenGL ES 3, so the two rounds differ only in the framework list.
        auto host = Launch({4, 3}, frameworks);
        const bool metal = *frameworks != 0;
        EXPECT_EQ(OrvexSelectedRenderingAPI(), metal ? apiMetal : apiOpenGLES3);
        EXPECT_EQ(ShellGetMetalDevice() != nullptr, metal);
        // Exactly one of the Metal device and the GL context exists in each round.
        EXPECT_EQ(ShellGetMainEAGLContext() != nullptr, !metal);
        EXPECT_EQ(GetAppController()->orvexView()->layer().className(),
                  std::string(metal ? "CAMetalLayer" : "CAEAGLLayer"));
        ASSERT_NE(Main().surface(), nullptr);
        EXPECT_EQ(Main().surface()->api, metal ? apiMetal : apiOpenGLES3);
        host->terminate();
    }
}

TEST(MetalDisplays, SurfaceTexturesFormatsAndFrames)
{
    auto host = Launch({4}, "+Metal");
    ASSERT_EQ(OrvexSelectedRenderingAPI(), apiMetal);
    DisplayConnection& c = Main();
    // This pointer is used again after every recreateSurface() below, so a rebuild has to update
    // the same surface object and not replace it.
    OrvexDisplaySurfaceMTL* s = c.surfaceMTL();
    ASSERT_NE(s->metalLayer, nullptr);
    EXPECT_EQ(s->colorStorageFormat, uint32_t(plat::mtl::kPixelFormatBGRA8Unorm));
    // Presents without waiting for a transaction, draws asynchronously, on
    // opaque black in the plain sRGB space.
    EXPECT_FALSE(s->metalLayer->presentsWithTransaction());
    EXPECT_TRUE(s->metalLayer->drawsAsynchronously());
    ASSERT_TRUE(s->metalLayer->hasBackgroundColor());
    const plat::cg::Color black = s->metalLayer->backgroundColor();
    EXPECT_EQ(std::vector<double>({black.r, black.g, black.b, black.a}), std::vector<double>({0, 0, 0, 1}));
    EXPECT_EQ(black.space, plat::cg::ColorSpace::SRGB);
    // Every proxy texture is checked, since frames may draw into any of them.
    for (const auto& proxy : s->proxyTextures)
    {
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->width(), 750u);
        EXPECT_EQ(proxy->usage(), 5u);
    }
    // At layer size without samples no separate target is made; the later rebuild at 375 by 667
    // adds one.
    EXPECT_EQ(s->targetColorRT, nullptr);
    EXPECT_EQ(s->depthTexture->pixelFormat(), uint32_t(plat::mtl::kPixelFormatDepth32Float));
    EXPECT_EQ(s->stencilTexture->pixelFormat(), uint32_t(plat::mtl::kPixelFormatStencil8));
    EXPECT_EQ(s->systemColorTexture, nullptr) << "between frames";

    // A frame renders into its proxy texture; the drawable comes at the final blit.
    ShellStartFrameRendering();
    // The engine's colour buffer and the system texture must name the same proxy during the frame,
    // or the engine would draw somewhere the final blit does not read.
    EXPECT_EQ(s->systemColorTexture, s->proxyTextures[0]);
    EXPECT_EQ(s->renderColorBuffer->metalTexture, s->proxyTextures[0].get());
    plat::mtl::Texture* drawable = ShellGetNextDrawableTexture(s);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->width(), 750u);
    EXPECT_EQ(ShellGetNextDrawableTexture(nullptr), nullptr);
    ShellEndFrameRendering();
    // Ending the frame drops the system texture again, as it was before the start.
    EXPECT_EQ(s->systemColorTexture, nullptr);

    // Wide colour with sRGB; an unsupported sample count falls back to 4.
    c.recreateSurface({3, 375, 667, 1, 1, 1, 0, 0});
    EXPECT_EQ(s->colorStorageFormat, 555u);
    EXPECT_EQ(s->metalLayer->colorSpace(), plat::cg::ColorSpace::ExtendedLinearSRGB);
    EXPECT_EQ(s->metalLayer->backgroundColor().space, plat::cg::ColorSpace::ExtendedLinearSRGB);
    EXPECT_EQ(s->metalLayer->backgroundColor().a, 1.0);
    // Wide colour without sRGB: the extended (non-linear) space.
    c.recreateSurface({3, 375, 667, 0, 1, 1, 0, 0});
    // Only the sRGB flag differs from the call before, and both the storage format and the colour
    // space have to follow it.
    EXPECT_EQ(s->colorStorageFormat, 554u);
    EXPECT_EQ(s->metalLayer->backgroundColor().space, plat::cg::ColorSpace::ExtendedSRGB);
    // Goes back to wide colour with sRGB, so the target checks that follow run on a surface that
    // has just changed format twice.
    c.recreateSurface({3, 375, 667, 1, 1, 1, 0, 0});
    EXPECT_TRUE(s->metalLayer->framebufferOnly());
    ASSERT_NE(s->targetColorRT, nullptr);
    EXPECT_EQ(s->targetColorRT->label(), "targetColorRT");
    ASSERT_NE(s->targetAAColorRT, nullptr);
    // Three samples were asked for and four are used. The depth texture has to have the same
    // count, because both are drawn to together.
    EXPECT_EQ(s->targetAAColorRT->sampleCount(), 4u);
    EXPECT_EQ(s->targetAAColorRT->usage(), 4u);
    EXPECT_EQ(s->depthTexture->sampleCount(), 4u);
    // The engine draws into the multisampled texture and names the plain target as the place its
    // samples are resolved to.
    EXPECT_EQ(s->renderColorBuffer->metalTexture, s->targetAAColorRT.get());
    EXPECT_EQ(s->renderColorBuffer->metalResolveTexture, s->targetColorRT.get());

    // With a target the present copies it into the drawable.
    const int blits = fake_engine::Observed().blits;
    c.present();
    EXPECT_EQ(fake_engine::Observed().blits, blits + 1);
    host->terminate();
}

TEST(MetalDisplays, SampleCountSupport)
{
    // Without a device the answer matches that for a device that does not respond to the query: 1
    // and 4 are accepted, 2 is not.
    EXPECT_TRUE(DeviceSupportsSampleCount(nullptr, 1));
    EXPECT_TRUE(DeviceSupportsSampleCount(nullptr, 4));
    EXPECT_FALSE(DeviceSupportsSampleCount(nullptr, 2));
    // A device that answers the query decides (this one takes 1, 2 and 4);
    // one that does not answer it is taken to support 1 and 4 only.
    auto host = Launch({4}, "+Metal");
    auto* device = static_cast<plat::mtl::Device*>(ShellGetMetalDevice());
    ASSERT_NE(device, nullptr);
    struct Row
    {
        bool responds;
        int count;
        bool supported;
    };
    // A count of 2 separates the two modes: it is accepted when the device answers and refused
    // when it does not. A count of 8 is refused in both.
    for (const Row& row : {Row{true, 2, true}, Row{true, 8, false}, Row{false, 2, false}, Row{false, 4, true},
                           Row{false, 1, true}, Row{false, 8, false}})
    {
        plat::mtl::SetRespondsToSampleCountQuery(row.responds);
        EXPECT_EQ(DeviceSupportsSampleCount(device, row.count), row.supported)
            << "responds " << row.responds << ", count " << row.count;
    }
    // The switch is set outside this test's own objects, so it is put back for the tests that run
    // later.
    plat::mtl::SetRespondsToSampleCountQuery(true);
    host->terminate();
    // The first argument selects wide colour and the second sRGB. The value 554 is the one the
    // surface test expects for wide colour without sRGB.
    EXPECT_EQ(MetalColorFormat(true, false), 554u);
    EXPECT_EQ(MetalColorFormat(false, true), uint32_t(plat::mtl::kPixelFormatBGRA8Unorm_sRGB));
}
} // namespace
