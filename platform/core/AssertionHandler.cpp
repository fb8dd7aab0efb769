#include "platform/core/AssertionHandler.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <mutex>

namespace plat
{
namespace
{
std::mutex g_Mutex;
AssertionHandlerFn& Handler()
{
    static AssertionHandlerFn handler;
    return handler;
}
} // namespace

void AssertFail(const std::string& message, const char* file, int line)
{
    AssertionHandlerFn handler;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        handler = Handler();
    }
    if (handler)
        handler(message, file, line);
    LogLine("*** Assertion failure: " + message + " (" + (file ? file : "?") + ":" + std::to_string(line) + ")");
    std::abort();
}

AssertionHandlerFn SetAssertionHandler(AssertionHandlerFn handler)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    AssertionHandlerFn previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ThrowingAssertionHandler(const std::string& message, const char* file, int line)
{
    throw AssertionFailed(message, file, line);
}
} // namespace plat
