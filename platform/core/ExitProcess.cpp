#include "platform/core/ExitProcess.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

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

std::vector<std::function<void()>>& Waits()
{
    static std::vector<std::function<void()>> waits;
    return waits;
}
} // namespace

void AddExitWait(std::function<void()> wait)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Waits().push_back(std::move(wait));
}

void RunExitWaits()
{
    for (;;)
    {
        std::function<void()> wait;
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            if (Waits().empty())
                return;
            wait = std::move(Waits().back());
            Waits().pop_back();
        }
        wait();
    }
}

void ExitProcess(int code)
{
    RunExitWaits();
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        hook = Hook();
    }
    if (hook)
        hook(code);
    // The engine's threads (jobs, loading, audio, the display's) may still be
    // running: a refusal can come from inside the start-up's settings read.
    // Static destructors and exit handlers would tear down what they use under
    // them, so the process ends without running any; nothing that must
    // outlive it is kept in one. What the standard streams hold is written.
    std::fflush(nullptr);
    _exit(code);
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
