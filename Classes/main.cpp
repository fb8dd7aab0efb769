#include "Classes/main.h"

#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/iPhone_Sensors.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/Log.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Device.h"

#include <csignal>
#include <cstdio>

namespace
{
// The module-registration record; nothing registers modules in this build,
// the address is only logged.
struct RegisteredModules
{
    int count;
};
const RegisteredModules s_RegisteredModules = {0};

void ShellEarlyInit()
{
    ShellInstallExceptionLogger();
    ComputeSystemVersionFlags(plat::ui::Device::Current().systemVersion().c_str());
    std::fputs("\n", stdout);
    // A pipe or terminal has no position: engine output then goes to the system log.
    if (std::ftell(stdout) < 0)
        EngineInstallLogHandler(&ShellLogToSystemLog);
}
} // namespace

void ShellPreMain(int argc, char** argv)
{
    plat::ui::RegisterDelegateClass<OrvexAppController>("OrvexAppController");
    InitializeTimeBase();
    ShellEarlyInit();
    PlayerReadBootConfigAndArguments(argc, argv);
    plat::LogFormat("-> registered mono modules %p\n", static_cast<const void*>(&s_RegisteredModules));
    ShellSetInputDefaults();
    std::signal(SIGPIPE, SIG_IGN);
}

int OrvexMain(int argc, char** argv)
{
    ShellPreMain(argc, argv);
    return plat::ui::UIApplicationMain(argc, argv, nullptr, "OrvexAppController");
}
