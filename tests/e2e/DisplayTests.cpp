// The player's screen from launch to exit in this process: the device turned
// through the host script, a second screen connected and disconnected, and
// the Metal surfaces when the Metal framework is present.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalSurface.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellApi.h"
#include "Classes/main.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/screen/RenderingSurfaceGlue.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "engine/player/screen/ScreenManager.h"
#include "platform/core/ExitProcess.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/Screen.h"
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A headless player on the sample bundle with the given script, launched.
std::unique_ptr<plat::host::HeadlessHost> LaunchPlayer(const FixtureOptions& options, const std::string& script,
                                                       const char* frameworks = "")
{
    // Each launch gets a new bundle and home. The bundle, device and script are settled before the
    // host is constructed from the configuration, and the caller owns the host returned and
    // terminates it.
    const std::string bundle = MakeTempDir("bundle");
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    plat::HostConfig config = plat::HostConfig::Headless();
    config.bundle = bundle;
    config.home = MakeTempDir("home");
    // Fixes the device so that the tests can rely on a screen of 750 by 1334 pixels.
    EXPECT_TRUE(plat::DeviceProfile::Named("iPhone9,1", &config.device));
    // With no script the configuration's script path is left as it was.
    if (!script.empty())
    {
        config.script = config.home + "/script.txt";
        EXPECT_TRUE(WriteFile(config.script, script));
    }
    auto host = std::make_unique<plat::host::HeadlessHost>(config);
    // An empty list leaves the frameworks as they are. Changes have to be made before launch,
    // because the rendering API is already chosen when the tests look at it afterwards.
    if (*frameworks)
    {
        EXPECT_TRUE(plat::frameworks::ApplyList(frameworks));
    }
    // Set before prepare and launch so that the hook is already in place while the player starts.
    plat::SetExitProcessHook(&plat::ThrowingExitHook);
    std::string error;
    EXPECT_TRUE(host->prepare(&error)) << error;
    char program[] = "orvex-player";
    char* argv[] = {program, nullptr};
    ShellPreMain(1, argv);
    EXPECT_TRUE(host->launch("OrvexAppController"));
    return host;
}

TEST(e2e, RotationThroughTheHostScript)
{
    FixtureOptions options;
    options.defaultScreenOrientation = 4; // auto-rotation
    // Orientation 1 is not among those the bundle allows, so the interface is expected to hold
    // orientation 3 through both turns.
    auto host = LaunchPlayer(options, "3 rotate 1\n6 rotate 3\n");
    ScreenManager& screen = GetScreenManager();
    ASSERT_TRUE(EngineAutorotationEnabled());
    // The bundle lists only the landscape orientations: the interface
    // comes up in landscape right.
    EXPECT_EQ(screen.GetWidth(), 1334);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
    host->runTicks(2);
    EXPECT_EQ(GetAppController()->interfaceOrientation(), 3);
    OrvexAppController* app = GetAppController();
    EXPECT_EQ(app->interfaceOrientation(), 3);
    EXPECT_EQ(app->orvexView()->contentOrientation(), 3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
    EXPECT_EQ(screen.GetWidth(), 1334);
    EXPECT_EQ(screen.GetHeight(), 750);
    const OrvexDisplaySurfaceBase* s = ShellGetMainDisplaySurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layerWidth, 1334u);
    EXPECT_EQ(s->renderWidth, 1334u);
    // The engine must hold the colour buffer of the current display surface; with any other handle
    // it would draw into something that is not shown.
    EXPECT_EQ(GetRenderSurfaceGlueState().backBufferColor, s->renderColorBuffer);
    const int64_t frames = GetEngineFrameCount();

    // And back to landscape at tick 6.
    host->runTicks(4);
    EXPECT_EQ(app->interfaceOrientation(), 3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
    EXPECT_EQ(screen.GetWidth(), 1334);
    EXPECT_EQ(ShellGetMainDisplaySurface()->layerWidth, 1334u);
    // A lower bound: four ticks must give at least four frames, and extra ones are accepted.
    EXPECT_GE(GetEngineFrameCount(), frames + 4) << "frames go on across the turns";
    host->terminate();
}

TEST(e2e, SecondScreenConnectedAndDisconnected)
{
    auto host = LaunchPlayer(FixtureOptions{}, "3 screen connect 1920x1080\n6 screen disconnect 1\n");
    EXPECT_EQ(GetDisplayRecordCount(), 1);
    // The count with only the main display, kept to show later that the second screen's surfaces
    // were all given back.
    const int64_t mainSurfaces = GetRenderSurfaceGlueState().liveSurfaces;

    host->runTicks(3);
    // Fatal, because the checks below look up display 1 and use what they get.
    ASSERT_EQ(GetDisplayRecordCount(), 2);
    EXPECT_EQ(DisplayManager::Instance().displayCount(), 2u);
    // The engine reads the new display's size: its surface is built then.
    const DisplayRecord* record = EngineDisplayRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->renderingWidth, 1920);
    EXPECT_EQ(record->renderingHeight, 1080);
    EXPECT_EQ(GetScreenManager().GetDisplayRect(1), (ScreenRect{0, 0, 1920, 1080}));
    {
        // The block ends the life of this handle before the ticks that disconnect the screen, so
        // the test itself holds nothing of the display across them.
        auto external = DisplayManager::Instance().display(plat::ui::Screen::Screens().at(1).get());
        ASSERT_NE(external, nullptr);
        ASSERT_NE(external->surface(), nullptr);
        // Zero is the name of the default framebuffer in OpenGL ES, so a nonzero value shows that
        // the screen has one of its own.
        EXPECT_NE(external->surfaceGLES()->layerFramebuffer, 0u);
    }
    EXPECT_GT(GetRenderSurfaceGlueState().liveSurfaces, mainSurfaces);
    EXPECT_TRUE(GetEngineEntryPointState().firstInputFrameDone);

    // Reaches the script's disconnect at tick 6. The display count, the engine's record and the
    // surface count must then all be back where they began.
    host->runTicks(3);
    EXPECT_EQ(DisplayManager::Instance().displayCount(), 1u);
    EXPECT_EQ(EngineDisplayRecord(1), nullptr);
    EXPECT_EQ(GetRenderSurfaceGlueState().liveSurfaces, mainSurfaces) << "its surfaces are released";
    // The main display goes on presenting.
    const int64_t presents = host->presents();
    host->runTicks(2);
    // Exactly one present per tick: a missed one fails the test, and so does an extra one.
    EXPECT_EQ(host->presents(), presents + 2);
    host->terminate();
}

TEST(e2e, MetalSurfacesWhenTheFrameworkIsPresent)
{
    auto host = LaunchPlayer(FixtureOptions{}, "", "+Metal");
    ASSERT_EQ(OrvexSelectedRenderingAPI(), apiMetal);
    // With Metal selected there is no OpenGL ES context for the shell to hand out.
    EXPECT_EQ(ShellGetMainEAGLContext(), nullptr);
    const auto& main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main, nullptr);
    OrvexDisplaySurfaceMTL* s = main->surfaceMTL();
    // This launch keeps the default orientation options, and the layer is as wide as the phone's
    // short side.
    EXPECT_EQ(s->layerWidth, 750u);
    ASSERT_NE(s->proxyTextures[2], nullptr);
    EXPECT_EQ(GetRenderSurfaceGlueState().backBufferColor, s->renderColorBuffer);
    const int64_t frames = GetEngineFrameCount();
    host->runTicks(3);
    EXPECT_GE(GetEngineFrameCount(), frames + 3);
    // Metal runs behind the threaded client; its worker replayed the frames.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    // The cast gives null when the device is of another type, so the test has to stop here before
    // using it.
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->IsThreaded());
    // Three ticks ran, so fewer than three commands would mean that frames never reached the
    // worker.
    EXPECT_GE(client->GetWorker().GetCommandsRun(), 3u);
    host->terminate();
}
} // namespace
