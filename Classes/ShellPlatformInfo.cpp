// Paths and device facts the engine asks of the shell, and the system log.
#include "Classes/ShellApi.h"
#include "platform/core/Log.h"
#include "platform/darwin/SysInfo.h"
#include "platform/foundation/Bundle.h"

#include <exception>
#include <string>

extern "C" const char* ShellGetBundlePath(void)
{
    // A private copy made on first use and kept for the process.
    static const std::string s_Path = plat::ns::Bundle::Main()->bundlePath();
    return s_Path.c_str();
}

extern "C" int ShellGetProcessorCount(void)
{
    return plat::darwin::ProcessorCount();
}

namespace
{
std::terminate_handler s_PreviousTerminate = nullptr;

[[noreturn]] void LogUncaughtException()
{
    if (std::exception_ptr e = std::current_exception())
    {
        try
        {
            std::rethrow_exception(e);
        }
        catch (const std::exception& ex)
        {
            plat::LogFormat("Uncaught exception: %s", ex.what());
        }
        catch (...)
        {
            plat::LogLine("Uncaught exception of unknown type");
        }
    }
    if (s_PreviousTerminate)
        s_PreviousTerminate();
    std::abort();
}
}

extern "C" void ShellInstallExceptionLogger(void)
{
    std::terminate_handler previous = std::set_terminate(&LogUncaughtException);
    if (previous != &LogUncaughtException)
        s_PreviousTerminate = previous;
}

extern "C" int ShellLogToSystemLog(int, const char* format, va_list args)
{
    plat::LogFormatV(format, args);
    return 1;
}
