/*
 * Gives each test a shell in its starting state and a headless host to launch it on. MakeShellHost
 * resets the state first, then builds the configuration and the host, installs the throwing
 * assertion handler and runs ShellPreMain. Since the reset also covers the fake engine, tests
 * script the engine after this call. A bundle from WriteTestBundle has to exist beforehand,
 * because its path goes into the host's configuration.
 */
#include "tests/Classes/ShellTestSupport.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/main.h"
#include "platform/core/AssertionHandler.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Device.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

void ResetRenderingStateForTests();

void ResetShellState()
{
    plat::ui::Application::Shared().reset();
    plat::ui::Device::Current().reset();
    plat::ns::RunLoop::Main().reset();
    plat::darwin::ResetMainQueue();
    HideActivityIndicator();
    HideSplashScreen();
    DisplayManager::Reset();
    ResetStatusBarSettingsForTests();
    ResetRenderingStateForTests();
    g_ShellFlags = ShellFlags{};
    KeyboardDelegate::DestroyForTests();
    // Runs last, so calls that the steps above may log at the engine are wiped as well.
    fake_engine::Reset();
}

std::unique_ptr<plat::host::HeadlessHost> MakeShellHost(const std::string& model, plat::GlMode gl,
                                                        const std::string& bundle, const std::string& systemVersion)
{
    ResetShellState();
    plat::HostConfig config = plat::HostConfig::Headless();
    EXPECT_TRUE(plat::DeviceProfile::Named(model, &config.device));
    // Without an explicit version the one from the device profile stays in force.
    if (!systemVersion.empty())
        config.device.systemVersion = systemVersion;
    config.gl = gl;
    config.bundle = bundle;
    config.home = ::testing::TempDir() + "shell-home";
    auto host = std::make_unique<plat::host::HeadlessHost>(config);
    plat::SetAssertionHandler(&plat::ThrowingAssertionHandler);
    // argv needs writable characters and a closing null pointer, so the name is a local array
    // rather than a literal.
    char name[] = "orvex-player";
    char* argv[] = {name, nullptr};
    ShellPreMain(1, argv);
    return host;
}

std::string WriteTestBundle(const plat::ns::PlistValue& info, const std::vector<std::string>& files)
{
    // Needs a running test, as current_test_info is null outside of one.
    const std::string dir =
        ::testing::TempDir() + "shell-bundle-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Two calls within one test share this folder, and the later call replaces the contents of the
    // earlier.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat::ns::WritePropertyListFile(dir + "/Info.plist", info));
    for (const std::string& f : files)
    {
        const std::filesystem::path p = dir + "/" + f;
        std::filesystem::create_directories(p.parent_path());
        // Opening the stream is enough to create the file, which stays empty.
        std::ofstream(p) << "";
    }
    return dir;
}
