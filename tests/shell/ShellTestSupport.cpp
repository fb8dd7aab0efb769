/*
 * Returns the shell's process-wide state to its starting point and builds a headless host for a
 * test on top of it. MakeShellHost resets first, then fills in the configuration, constructs the
 * host and runs ShellPreMain, so flags and displays left by an earlier test in the same process
 * don't carry over.
 */
#include "tests/shell/ShellTestSupport.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/main.h"
#include "platform/core/AssertionHandler.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Device.h"
#include "tests/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

void ResetRenderingStateForTests();

void ResetShellState()
{
    plat::ui::Application::Shared().reset();
    plat::ui::Device::Current().reset();
    plat::ns::RunLoop::Main().reset();
    plat::darwin::ResetMainQueue();
    DisplayManager::Reset();
    ResetRenderingStateForTests();
    g_ShellFlags = ShellFlags{};
    KeyboardDelegate::DestroyForTests();
    fake_engine::Reset();
}

std::unique_ptr<plat::host::HeadlessHost> MakeShellHost(const std::string& model, plat::GlMode gl)
{
    ResetShellState();
    plat::HostConfig config = plat::HostConfig::Headless();
    // EXPECT_TRUE records an unknown model as a failure but lets the function go on and build the
    // host.
    EXPECT_TRUE(plat::DeviceProfile::Named(model, &config.device));
    config.gl = gl;
    config.bundle = "/nonexistent-bundle";
    config.home = ::testing::TempDir() + "shell-home";
    auto host = std::make_unique<plat::host::HeadlessHost>(config);
    plat::SetAssertionHandler(&plat::ThrowingAssertionHandler);
    char name[] = "orvex-player";
    // argv ends in a null pointer, as it does for a real main.
    char* argv[] = {name, nullptr};
    ShellPreMain(1, argv);
    return host;
}
