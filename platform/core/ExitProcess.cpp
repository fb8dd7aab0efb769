#include "platform/core/ExitProcess.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat
{
namespace
{
std::mutex g_Mutex;
std::function<void(int)>& Hook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void ExitProcess(int code)
{
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        hook = Hook();
    }
    if (hook)
        hook(code);
    std::fflush(nullptr);
    std::exit(code);
}

std::function<void(int)> SetExitProcessHook(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::function<void(int)> previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void ThrowingExitHook(int code)
{
    throw ProcessExited(code);
}
} // namespace plat
